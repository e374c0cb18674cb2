// The one argument parser of the console companion, its help texts, and the
// manual page and bash completion made from the same command table.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/system.h"
#include "tools/tarrivo/commands.h"

#ifndef TARRIVO_VERSION
#define TARRIVO_VERSION "unknown"
#endif

namespace tarrivo::cli {

namespace {

std::vector<Command>& table() {
  static std::vector<Command> t;
  return t;
}

const Option kHelpOption{"--help", "", "show this help and exit"};

std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// Wraps `text` at `width` columns, each line indented by `indent` spaces.
std::string wrap(std::string_view text, std::size_t indent, std::size_t width = 79) {
  std::string out, line;
  for (const std::string& w : splitWords(text)) {
    if (!line.empty() && indent + line.size() + 1 + w.size() > width) {
      out += std::string(indent, ' ') + line + '\n';
      line.clear();
    }
    line += (line.empty() ? "" : " ") + w;
  }
  if (!line.empty()) out += std::string(indent, ' ') + line + '\n';
  return out;
}

std::string optionSpelling(const Option& o) {
  std::string s = o.name == "--help" ? "-h, --help" : o.name;
  if (!o.value.empty()) s += o.optionalValue ? " [" + o.value + "]" : " " + o.value;
  return s;
}

std::string synopsis(const Command& c) {
  std::string s = "tarrivo " + c.name;
  if (!c.options.empty()) s += " [OPTIONS]";
  if (!c.operands.empty()) s += " " + c.operands;
  return s;
}

std::vector<Option> allOptions(const Command& c) {
  std::vector<Option> all = c.options;
  all.push_back(kHelpOption);
  return all;
}

void printCommandHelp(const Command& c, std::ostream& out) {
  out << "usage: " << synopsis(c) << "\n\n" << wrap(c.brief, 2);
  if (!c.details.empty()) out << '\n' << wrap(c.details, 2);
  out << "\noptions:\n";
  for (const Option& o : allOptions(c)) {
    const std::string spelled = optionSpelling(o);
    if (spelled.size() <= 24) {
      std::string first = wrap(o.help, 0, 79 - 28);
      std::istringstream lines(first);
      std::string line;
      bool head = true;
      while (std::getline(lines, line)) {
        if (head)
          out << "  " << spelled << std::string(26 - spelled.size(), ' ') << line << '\n';
        else
          out << std::string(28, ' ') << line << '\n';
        head = false;
      }
    } else {
      out << "  " << spelled << '\n' << wrap(o.help, 28);
    }
  }
}

// Families: the first word of commands named "family sub".
std::set<std::string> families() {
  std::set<std::string> f;
  for (const Command& c : table()) {
    const auto space = c.name.find(' ');
    if (space != std::string::npos) f.insert(c.name.substr(0, space));
  }
  return f;
}

bool inFamily(const Command& c, std::string_view family) {
  return c.name.size() > family.size() && c.name.compare(0, family.size(), family) == 0 && c.name[family.size()] == ' ';
}

// The wrap above puts continuation lines at column 0; indent them.
std::string indentContinuations(const std::string& text, std::size_t indent) {
  std::string out;
  bool first = true;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    out += (first ? "" : std::string(indent, ' ')) + line + '\n';
    first = false;
  }
  return out;
}

void printCommandList(std::ostream& out, std::string_view family = {}) {
  for (const Command* c : commands()) {
    if (!family.empty() && !inFamily(*c, family)) continue;
    std::string head = c->name + (c->operands.empty() ? "" : " " + c->operands);
    if (head.size() <= 28)
      out << "  " << head << std::string(30 - head.size(), ' ') << indentContinuations(wrap(c->brief, 0, 79 - 32), 32);
    else
      out << "  " << head << '\n' << wrap(c->brief, 32);
  }
}

const char* kExitText =
    "exit status:\n"
    "  0  done\n"
    "  1  the job failed (for status --alert: a plan warning level is passed)\n"
    "  2  bad usage (unknown command or option, missing or extra operand);\n"
    "     nothing was done\n"
    "  3  nothing to act on (no monitor running, no record, no connection)\n";

const char* kEnvironmentText =
    "environment:\n"
    "  TARRIVO_HOME      the program directory (else the directory of this program;\n"
    "                    installed, $XDG_DATA_HOME/tarrivo or ~/.local/share/tarrivo)\n"
    "  TARRIVO_REGISTRY  the registry store (else <program dir>/registry.db)\n";

void printMainHelp(std::ostream& out) {
  out << "usage: tarrivo COMMAND [OPTIONS] [OPERANDS]\n"
         "       tarrivo help [COMMAND]\n"
         "       tarrivo --version\n\n"
         "The console companion of the Tarrivo suite: the suite's jobs for scripts.\n"
         "Listings are tab-separated with one header line; --json gives one JSON\n"
         "document instead. \"--\" ends the options. Paths are the working directory's.\n\n"
         "commands:\n";
  std::ostringstream list;
  printCommandList(list);
  out << list.str() << '\n' << kExitText << '\n' << kEnvironmentText;
}

void printFamilyHelp(const std::string& family, std::ostream& out) {
  out << "usage: tarrivo " << family << " COMMAND [OPTIONS] [OPERANDS]\n\ncommands:\n";
  printCommandList(out, family);
  out << "\nSee tarrivo " << family << " COMMAND --help.\n";
}

// --- Manual page -------------------------------------------------------------

// Escapes text for roff: backslashes, and a leading dot or quote.
std::string roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string manPage() {
  std::string m;
  m += ".\\\" The manual page of tarrivo, made by \"tarrivo help --man\" from the\n"
       ".\\\" command table; do not edit by hand.\n";
  m += ".TH TARRIVO 1 \"\" \"Tarrivo " + std::string(TARRIVO_VERSION) + "\" \"User Commands\"\n";
  m += ".SH NAME\ntarrivo \\- console companion of the Tarrivo dial\\-up metering suite\n";
  m += ".SH SYNOPSIS\n.B tarrivo\n.I COMMAND\n.RI [ OPTIONS ]\n.RI [ OPERANDS ]\n.br\n"
       ".B tarrivo help\n.RI [ COMMAND ]\n.br\n.B tarrivo \\-\\-version\n";
  m += ".SH DESCRIPTION\n"
       "tarrivo runs the jobs of the suite's programs from the console, for scripts and panels: "
       "it lists, prices and settles the records, prints the monitor's live state, dials and "
       "hangs up, imports and exports settings.\n.PP\n"
       "Every command takes\n.B \\-\\-help\n"
       "and prints its usage. Listings are tab\\-separated with exactly one header line of "
       "column keys and no footer unless\n.B \\-\\-totals\n"
       "is given; with\n.B \\-\\-json\n"
       "they print one JSON document instead (see the suite's docs/console.md for the schemas). "
       "The word\n.B \\-\\-\n"
       "ends the options; what follows is an operand even when it begins with a dash. "
       "Relative paths are read from the working directory.\n";
  m += ".SH COMMANDS\n";
  for (const Command* c : commands()) {
    m += ".SS \"" + roff(c->name) + (c->operands.empty() ? "" : " " + roff(c->operands)) + "\"\n";
    m += roff(c->brief) + "\n";
    if (!c->details.empty()) m += ".PP\n" + roff(c->details) + "\n";
    for (const Option& o : c->options) {
      m += ".TP\n.B " + roff(o.name);
      if (!o.value.empty()) m += o.optionalValue ? " [" + roff(o.value) + "]" : " " + roff(o.value);
      m += "\n" + roff(o.help) + "\n";
    }
  }
  m += ".SH \"EXIT STATUS\"\n"
       ".TP\n.B 0\ndone\n"
       ".TP\n.B 1\nthe job failed (for status \\-\\-alert: a plan warning level of the current account is passed)\n"
       ".TP\n.B 2\nbad usage (unknown command or option, missing or extra operand); nothing was done\n"
       ".TP\n.B 3\nnothing to act on (no monitor running, no record, no connection)\n";
  m += ".SH ENVIRONMENT\n"
       ".TP\n.B TARRIVO_HOME\nthe program directory (else the directory of the program; installed, "
       "$XDG_DATA_HOME/tarrivo or ~/.local/share/tarrivo)\n"
       ".TP\n.B TARRIVO_REGISTRY\nthe registry store (else registry.db in the program directory)\n";
  m += ".SH \"SEE ALSO\"\n.BR tollgauge (1),\n.BR toolbox (1),\n.BR browser (1)\n";
  return m;
}

// --- Bash completion ---------------------------------------------------------

std::string completionScript() {
  std::string s =
      "# bash completion for tarrivo; made by \"tarrivo help --bash-completion\"\n"
      "# from the command table, do not edit by hand.\n"
      "_tarrivo() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]}\n"
      "  local cmd=${COMP_WORDS[1]} sub=${COMP_WORDS[2]}\n"
      "  local words\n"
      "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
      "    words=\"";
  std::set<std::string> first;
  for (const Command* c : commands()) first.insert(c->name.substr(0, c->name.find(' ')));
  first.insert("help");
  std::string joined;
  for (const std::string& w : first) joined += (joined.empty() ? "" : " ") + w;
  s += joined +
       " --help --version\"\n"
       "  else\n"
       "    case \"$cmd\" in\n";
  for (const std::string& family : families()) {
    std::string subs;
    for (const Command* c : commands())
      if (inFamily(*c, family)) subs += (subs.empty() ? "" : " ") + c->name.substr(family.size() + 1);
    s += "      " + family + ")\n        if [ \"$COMP_CWORD\" -eq 2 ]; then words=\"" + subs +
         " --help\"; else\n          case \"$sub\" in\n";
    for (const Command* c : commands()) {
      if (!inFamily(*c, family)) continue;
      std::string opts;
      for (const Option& o : allOptions(*c)) opts += (opts.empty() ? "" : " ") + o.name;
      s += "            " + c->name.substr(family.size() + 1) + ") words=\"" + opts + "\" ;;\n";
    }
    s += "          esac\n        fi ;;\n";
  }
  for (const Command* c : commands()) {
    if (c->name.find(' ') != std::string::npos) continue;
    std::string opts;
    for (const Option& o : allOptions(*c)) opts += (opts.empty() ? "" : " ") + o.name;
    s += "      " + c->name + ") words=\"" + opts + "\" ;;\n";
  }
  s += "      help) words=\"" + joined +
       "\" ;;\n"
       "    esac\n"
       "  fi\n"
       "  if [[ $cur == -* || $COMP_CWORD -le 2 && -n $words && $words != --* ]]; then\n"
       "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
       "  fi\n"
       "  if [ ${#COMPREPLY[@]} -eq 0 ] && [[ $cur != -* ]]; then\n"
       "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
       "  fi\n"
       "}\n"
       "complete -o filenames -F _tarrivo tarrivo\n";
  return s;
}

const Command* findCommand(std::string_view name) {
  for (const Command& c : table())
    if (c.name == name) return &c;
  return nullptr;
}

int unknownCommand(const std::string& name) {
  std::cerr << "tarrivo: unknown command '" << name << "' (see tarrivo --help)\n";
  return kExitUsage;
}

int runHelp(const std::vector<std::string>& words) {
  if (words.empty()) {
    printMainHelp(std::cout);
    return kExitOk;
  }
  if (words.size() == 1 && words[0] == "--man") {
    std::cout << manPage();
    return kExitOk;
  }
  if (words.size() == 1 && words[0] == "--bash-completion") {
    std::cout << completionScript();
    return kExitOk;
  }
  if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
    std::cout << "usage: tarrivo help [COMMAND [SUBCOMMAND]]\n"
                 "       tarrivo help --man | --bash-completion\n\n"
                 "  Prints the help of a command, the manual page (roff) or the bash\n"
                 "  completion script.\n";
    return kExitOk;
  }
  std::string name;
  for (const std::string& w : words) name += (name.empty() ? "" : " ") + w;
  if (const Command* c = findCommand(name)) {
    printCommandHelp(*c, std::cout);
    return kExitOk;
  }
  if (words.size() == 1 && families().count(words[0])) {
    printFamilyHelp(words[0], std::cout);
    return kExitOk;
  }
  return unknownCommand(name);
}

}  // namespace

int Option::words() const { return value.empty() ? 0 : static_cast<int>(splitWords(value).size()); }

bool Invocation::has(std::string_view option) const {
  return std::any_of(given.begin(), given.end(), [&](const Given& g) { return g.option == option; });
}

std::string Invocation::value(std::string_view option, std::string fallback) const {
  for (auto it = given.rbegin(); it != given.rend(); ++it)
    if (it->option == option && !it->words.empty()) return it->words.front();
  return fallback;
}

std::vector<std::string> Invocation::values(std::string_view option) const {
  std::vector<std::string> out;
  for (const Given& g : given)
    if (g.option == option) out.insert(out.end(), g.words.begin(), g.words.end());
  return out;
}

CommandRegistration::CommandRegistration(Command command) { table().push_back(std::move(command)); }

std::vector<const Command*> commands() {
  std::vector<const Command*> out;
  for (const Command& c : table()) out.push_back(&c);
  std::sort(out.begin(), out.end(), [](const Command* a, const Command* b) { return a->name < b->name; });
  return out;
}

int UsageError(const Command& command, const std::string& message) {
  std::cerr << "tarrivo " << command.name << ": " << message << "\nusage: " << synopsis(command) << "\n(see tarrivo "
            << command.name << " --help)\n";
  return kExitUsage;
}

bool ParseInvocation(const Command& command, const std::vector<std::string>& words, Invocation* out, int* exitCode) {
  Invocation inv;
  inv.command = &command;
  bool optionsEnded = false;
  auto fail = [&](const std::string& message) {
    *exitCode = UsageError(command, message);
    return false;
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (optionsEnded || w == "-" || w.empty() || w[0] != '-') {
      inv.operands.push_back(w);
      continue;
    }
    if (w == "--") {
      optionsEnded = true;
      continue;
    }
    if (w == "--help" || w == "-h") {
      printCommandHelp(command, std::cout);
      *exitCode = kExitOk;
      return false;
    }
    std::string name = w;
    std::optional<std::string> attached;
    if (const auto eq = w.find('='); w.starts_with("--") && eq != std::string::npos) {
      name = w.substr(0, eq);
      attached = w.substr(eq + 1);
    }
    const auto it =
        std::find_if(command.options.begin(), command.options.end(), [&](const Option& o) { return o.name == name; });
    if (it == command.options.end()) return fail("unknown option '" + name + "'");
    Invocation::Given g{name, {}};
    const int n = it->words();
    if (n == 0) {
      if (attached) return fail("option '" + name + "' takes no value");
    } else if (attached) {
      if (n != 1) return fail("option '" + name + "' takes " + it->value);
      g.words.push_back(*attached);
    } else if (it->optionalValue) {
      if (i + 1 < words.size() && !words[i + 1].starts_with("-")) g.words.push_back(words[++i]);
    } else {
      if (i + static_cast<std::size_t>(n) >= words.size()) return fail("option '" + name + "' needs " + it->value);
      for (int k = 0; k < n; ++k) g.words.push_back(words[++i]);
    }
    inv.given.push_back(std::move(g));
  }
  const int count = static_cast<int>(inv.operands.size());
  if (count < command.minOperands)
    return fail(command.operands.empty() ? "missing operand" : "missing operand " + command.operands);
  if (command.maxOperands >= 0 && count > command.maxOperands)
    return fail("unexpected operand '" + inv.operands[static_cast<std::size_t>(command.maxOperands)] + "'");
  *out = std::move(inv);
  return true;
}

int RunCommandLine(const std::vector<std::string>& words) {
  if (words.empty()) {
    printMainHelp(std::cerr);
    return kExitUsage;
  }
  const std::string& first = words[0];
  if (first == "--help" || first == "-h") {
    printMainHelp(std::cout);
    return kExitOk;
  }
  if (first == "--version") {
    std::cout << "tarrivo " << platform::ownVersionText() << '\n';
    return kExitOk;
  }
  if (first == "help") return runHelp(std::vector<std::string>(words.begin() + 1, words.end()));
  std::size_t used = 1;
  const Command* command = findCommand(first);
  if (!command && families().count(first)) {
    if (words.size() < 2) {
      printFamilyHelp(first, std::cerr);
      return kExitUsage;
    }
    if (words[1] == "--help" || words[1] == "-h") {
      printFamilyHelp(first, std::cout);
      return kExitOk;
    }
    command = findCommand(first + " " + words[1]);
    if (!command) return unknownCommand(first + " " + words[1]);
    used = 2;
  }
  if (!command) return unknownCommand(first);
  Invocation inv;
  int rc = kExitOk;
  if (!ParseInvocation(*command,
                       std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(used), words.end()), &inv,
                       &rc))
    return rc;
  return command->run(inv);
}

int ReportFailedReads(const std::vector<std::string>& files) {
  for (const std::string& f : files) std::cerr << "tarrivo: reading " << f << " stopped on an I/O error\n";
  return files.empty() ? kExitOk : kExitFailed;
}

std::string CommandLinePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

bool TimeoutMs(const Invocation& inv, int storedSeconds, int* ms, int* exitCode) {
  if (!inv.has("--timeout")) {
    *ms = std::max(storedSeconds, 1) * 1000;
    return true;
  }
  const std::string text = inv.value("--timeout");
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(seconds > 0) || seconds > 86400) {
    *exitCode = UsageError(inv, "--timeout takes a number of seconds (above 0, at most 86400)");
    return false;
  }
  *ms = std::max(1, static_cast<int>(seconds * 1000));
  return true;
}

Option TimeoutOption(std::string_view setting) {
  return Option{"--timeout", "SECONDS",
                "give up after this many seconds (default: the value " + std::string(setting) +
                    " of the key Console, else its default)"};
}

Option JsonOption() { return Option{"--json", "", "print one JSON document instead of tab-separated lines"}; }

}  // namespace tarrivo::cli
