// A program's parts reach their window through the small host interface the
// window implements, never by including the window: a part can then be made
// without the window, and the window's header changes without rebuilding
// every part.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tarrivo {
namespace {

namespace fs = std::filesystem;

// A window, the folder of its parts, and the files there allowed to include
// it (the window itself and the program's start).
struct WindowParts {
  std::string window;
  std::string folder;
  std::vector<std::string> owners;
};

const std::vector<WindowParts> kWindows = {
    {"history/frmdetail.h", "history", {"history/frmdetail.h", "history/frmdetail.cpp", "history/app/main.cpp"}},
};

// Whether `text` includes `header` (quoted include, any spacing).
bool includes(const std::string& text, const std::string& header) {
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re", std::regex::multiline);
  for (std::sregex_iterator it(text.begin(), text.end(), include), end; it != end; ++it)
    if ((*it)[1] == header) return true;
  return false;
}

TEST(WindowParts, TheCheckSeesAnInclude) {
  EXPECT_TRUE(includes("#include \"history/frmdetail.h\"\n", "history/frmdetail.h"));
  EXPECT_TRUE(includes("x\n  #  include \"history/frmdetail.h\"\n", "history/frmdetail.h"));
  EXPECT_FALSE(includes("#include \"history/browserhost.h\"\n", "history/frmdetail.h"));
  EXPECT_FALSE(includes("// see history/frmdetail.h\n", "history/frmdetail.h"));
}

TEST(WindowParts, NoPartIncludesItsWindow) {
  const fs::path source = TARRIVO_SOURCE_DIR;
  for (const WindowParts& w : kWindows) {
    ASSERT_TRUE(fs::exists(source / w.window)) << w.window;
    std::size_t parts = 0;
    for (const auto& e : fs::recursive_directory_iterator(source / w.folder)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string file = fs::relative(e.path(), source).generic_string();
      if (std::find(w.owners.begin(), w.owners.end(), file) != w.owners.end()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      EXPECT_FALSE(includes(text.str(), w.window)) << file << " includes its window " << w.window;
      ++parts;
    }
    EXPECT_GT(parts, 0u) << w.folder;
  }
}

}  // namespace
}  // namespace tarrivo
