// The shape of the programs' sources: within each program folder (and the
// programs' engines below them) files and sub-folders include each other
// without a loop, and no function there or in the registry store grows past
// about a screen and a half without a reason written beside it. The parts of
// core/ include only the parts they declare, without a loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tarrivo {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = TARRIVO_SOURCE_DIR;
// Every program's folder, the console's, and the programs' engines.
const std::vector<std::string> kProgramFolders = {"monitor", "config",        "history",  "catcher",
                                                  "clock",   "tools/tarrivo", "netclient"};
constexpr int kLongFunction = 100;  // lines, head to closing brace

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool isSource(const fs::path& p) { return p.extension() == ".cpp" || p.extension() == ".h"; }

// Source files below `dir`, as paths relative to the source root.
std::vector<std::string> sourcesBelow(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(kSource / dir))
    if (e.is_regular_file() && isSource(e.path())) out.push_back(fs::relative(e.path(), kSource).generic_string());
  std::sort(out.begin(), out.end());
  return out;
}

// The includes of `text` that name a file below `folder`.
std::vector<std::string> includesWithin(const std::string& text, const std::string& folder) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re", std::regex::multiline);
  std::vector<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), include), end; it != end; ++it) {
    const std::string name = (*it)[1];
    if (name.rfind(folder + "/", 0) == 0) out.push_back(name);
  }
  return out;
}

// A loop of the graph (empty when there is none), as its nodes in order.
std::vector<std::string> findLoop(const std::map<std::string, std::set<std::string>>& edges) {
  std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
  std::vector<std::string> path, loop;
  std::function<bool(const std::string&)> visit = [&](const std::string& n) {
    state[n] = 1;
    path.push_back(n);
    if (auto it = edges.find(n); it != edges.end()) {
      for (const auto& m : it->second) {
        if (state[m] == 1) {
          loop.assign(std::find(path.begin(), path.end(), m), path.end());
          loop.push_back(m);
          return true;
        }
        if (state[m] == 0 && visit(m)) return true;
      }
    }
    path.pop_back();
    state[n] = 2;
    return false;
  };
  for (const auto& [n, _] : edges)
    if (state[n] == 0 && visit(n)) break;
  return loop;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : " -> ") + x;
  return s;
}

// The include graphs of the files and of the sub-folders of `folder`.
struct IncludeGraphs {
  std::map<std::string, std::set<std::string>> files, folders;
};

IncludeGraphs includeGraphs(const std::string& folder) {
  IncludeGraphs g;
  for (const auto& file : sourcesBelow(folder)) {
    const std::string from = fs::path(file).parent_path().generic_string();
    g.files[file];
    g.folders[from];
    for (const auto& inc : includesWithin(slurp(kSource / file), folder)) {
      g.files[file].insert(inc);
      const std::string to = fs::path(inc).parent_path().generic_string();
      if (to != from) g.folders[from].insert(to);
    }
  }
  return g;
}

TEST(MonitorSourceShape, IncludesOfTheMonitorMakeNoLoop) {
  const IncludeGraphs g = includeGraphs("monitor");
  ASSERT_GT(g.files.size(), 20u);
  EXPECT_EQ(joined(findLoop(g.files)), "") << "files include each other in a loop";
  EXPECT_EQ(joined(findLoop(g.folders)), "") << "folders include each other in a loop";
}

TEST(ProgramSourceShape, IncludesOfEachProgramMakeNoLoop) {
  for (const auto& folder : kProgramFolders) {
    SCOPED_TRACE(folder);
    const IncludeGraphs g = includeGraphs(folder);
    ASSERT_FALSE(g.files.empty());
    EXPECT_EQ(joined(findLoop(g.files)), "") << "files include each other in a loop";
    EXPECT_EQ(joined(findLoop(g.folders)), "") << "folders include each other in a loop";
  }
}

// The parts of core/ and the parts each may include, as core/CMakeLists.txt
// declares them ("part:used,used", joined by "+").
std::map<std::string, std::set<std::string>> declaredCoreParts() {
  std::map<std::string, std::set<std::string>> parts;
  std::stringstream all(TARRIVO_CORE_PARTS);
  for (std::string entry; std::getline(all, entry, '+');) {
    const std::size_t colon = entry.find(':');
    std::set<std::string>& uses = parts[entry.substr(0, colon)];
    std::stringstream list(colon == std::string::npos ? std::string() : entry.substr(colon + 1));
    for (std::string used; std::getline(list, used, ',');) uses.insert(used);
  }
  return parts;
}

TEST(CoreSourceShape, EachPartIncludesOnlyThePartsItDeclares) {
  const auto parts = declaredCoreParts();
  ASSERT_GT(parts.size(), 1u);
  for (const auto& e : fs::directory_iterator(kSource / "core")) {
    const std::string name = e.path().filename().string();
    if (e.is_directory())
      EXPECT_TRUE(parts.count(name)) << "core/" << name << " is no part declared in core/CMakeLists.txt";
    else if (isSource(e.path()) || e.path().extension() == ".def")
      ADD_FAILURE() << "core/" << name << " belongs to no part; it goes into the part of its subject";
  }
  for (const auto& [part, uses] : parts)
    for (const auto& file : sourcesBelow("core/" + part))
      for (const auto& inc : includesWithin(slurp(kSource / file), "core")) {
        const std::string to = inc.substr(5, inc.find('/', 5) - 5);
        EXPECT_TRUE(to == part || uses.count(to))
            << file << " includes " << inc << ": core/" << part << " does not declare that part";
      }
  const IncludeGraphs g = includeGraphs("core");
  EXPECT_EQ(joined(findLoop(g.files)), "") << "files include each other in a loop";
  EXPECT_EQ(joined(findLoop(g.folders)), "") << "parts include each other in a loop";
}

// The text with comments, string and character literals blanked (line
// breaks kept), so braces can be counted.
std::string codeOnly(const std::string& s) {
  std::string out = s;
  size_t i = 0;
  auto blank = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && k < out.size(); ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  bool lineStart = true;
  while (i < s.size()) {
    if (s[i] == '\n') {
      lineStart = true;
      ++i;
      continue;
    }
    if (lineStart && s[i] == '#') {
      // A preprocessor line (with its continuations) is no code here.
      size_t e = i;
      while (e < s.size() && s[e] != '\n') e += s[e] == '\\' ? 2 : 1;
      blank(i, e);
      i = e;
      continue;
    }
    if (s[i] != ' ' && s[i] != '\t') lineStart = false;
    if (s.compare(i, 2, "//") == 0) {
      size_t e = s.find('\n', i);
      if (e == std::string::npos) e = s.size();
      blank(i, e);
      i = e;
    } else if (s.compare(i, 2, "/*") == 0) {
      size_t e = s.find("*/", i + 2);
      e = e == std::string::npos ? s.size() : e + 2;
      blank(i, e);
      i = e;
    } else if (s[i] == 'R' && i + 1 < s.size() && s[i + 1] == '"' &&
               (i == 0 || !std::isalnum(static_cast<unsigned char>(s[i - 1])))) {
      const size_t open = s.find('(', i);
      const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
      size_t e = s.find(close, open);
      e = e == std::string::npos ? s.size() : e + close.size();
      blank(i, e);
      i = e;
    } else if (s[i] == '"' || (s[i] == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1]))))) {
      // A quote after a hex digit is a digit separator (1'000), not a literal.
      const char q = s[i];
      size_t e = i + 1;
      while (e < s.size() && s[e] != q && s[e] != '\n') e += s[e] == '\\' ? 2 : 1;
      blank(i, e + 1);
      i = e + 1;
    } else {
      ++i;
    }
  }
  return out;
}

struct LongFunction {
  std::string file;
  int line;
  int length;
};

// Functions longer than the limit without a "// Long: <reason>" comment in
// the comment lines right above them.
std::vector<LongFunction> longFunctions(const std::string& file) {
  const std::string text = slurp(kSource / file);
  const std::string code = codeOnly(text);
  std::vector<std::string> lines;
  {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  static const std::regex container(
      R"(^\s*(template\s*<.*>\s*)?(namespace\b|class\b|struct\b|union\b|enum\b|extern\s))");
  static const std::regex bodyEnd(R"((\)|\bconst|\boverride|\bnoexcept|\bfinal|\bmutable|\btry|->.*)\s*$)");
  static const std::regex accessLabel(
      R"(^\s*(public|protected|private|signals|public\s+slots|private\s+slots|protected\s+slots)\s*$)");
  enum Kind { kContainer, kFunction, kBlock };
  struct Open {
    Kind kind;
    int line;
  };
  std::vector<Open> stack;
  std::vector<LongFunction> out;
  std::string head;
  int headLine = -1, line = 1;
  bool afterInit = false;  // a member's brace initialiser just closed
  auto atContainerScope = [&] {
    for (const auto& o : stack)
      if (o.kind != kContainer) return false;
    return true;
  };
  for (char c : code) {
    if (c == '\n') {
      ++line;
      head += ' ';
      continue;
    }
    if (c == '{') {
      Kind kind = kBlock;
      if (atContainerScope()) {
        if (std::regex_search(head, container))
          kind = kContainer;
        else if (head.find('(') != std::string::npos && (afterInit || std::regex_search(head, bodyEnd)))
          kind = kFunction;
      }
      stack.push_back({kind, headLine < 0 ? line : headLine});
      if (kind != kBlock) head.clear(), headLine = -1;
      afterInit = false;
      continue;
    }
    if (c == '}') {
      if (stack.empty()) continue;
      const Open o = stack.back();
      stack.pop_back();
      if (o.kind == kFunction && line - o.line + 1 > kLongFunction) {
        bool reason = false;
        for (int k = o.line - 2; k >= 0 && k < static_cast<int>(lines.size()); --k) {
          const auto first = lines[k].find_first_not_of(' ');
          if (first == std::string::npos || lines[k].compare(first, 2, "//") != 0) break;
          if (lines[k].compare(first, 8, "// Long:") == 0) reason = true;
        }
        if (!reason) out.push_back({file, o.line, line - o.line + 1});
      }
      // A brace initialiser at class or namespace scope (a member's in a
      // constructor's list) continues the head it is part of.
      if (o.kind != kBlock) head.clear(), headLine = -1;
      afterInit = o.kind == kBlock && atContainerScope();
      continue;
    }
    if (c == ';' || (c == ':' && std::regex_search(head, accessLabel))) {
      if (atContainerScope()) head.clear(), headLine = -1;
      continue;
    }
    if (c != ' ' && c != '\t' && c != '\r') {
      if (headLine < 0 && atContainerScope()) headLine = line;
      afterInit = false;
    }
    if (atContainerScope()) head += c;
  }
  return out;
}

TEST(ProgramSourceShape, NoLongFunctionWithoutAReason) {
  std::vector<std::string> files;
  for (const auto& folder : kProgramFolders) {
    const auto below = sourcesBelow(folder);
    files.insert(files.end(), below.begin(), below.end());
  }
  for (const auto& e : fs::directory_iterator(kSource / "platform"))
    if (isSource(e.path()) && e.path().filename().string().rfind("registry", 0) == 0)
      files.push_back(fs::relative(e.path(), kSource).generic_string());
  for (const auto& file : files)
    for (const auto& f : longFunctions(file))
      ADD_FAILURE() << f.file << ":" << f.line << ": " << f.length
                    << " lines; split it or say why beside it (// Long: ...)";
}

}  // namespace
}  // namespace tarrivo
