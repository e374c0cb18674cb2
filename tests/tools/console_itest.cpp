// End to end: the conventions every command of the console companion keeps
// (help, usage errors, exit codes, "--"), its JSON listings against their
// tab-separated form, paths of the working directory, masked secrets, the
// manual page and the bash completion.
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/cli_run.h"
#include "core/records_fixture.h"
#include "fixtures/testenv.h"

namespace tarrivo::cli {
namespace {

using tarrivo::testing::table;
using tarrivo::testing::TarrivoTest;
using tarrivo::testing::TestEnv;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// rc stays -1 when the process timed out or did not exit normally.
struct Outcome {
  int rc = -1;
  std::string out, err;
};

// Runs the built tarrivo binary as a child process, by default in a scratch working directory kept
// apart from the program directory.
class ConsoleTest : public TarrivoTest {
 protected:
  void SetUp() override {
    // The working directory lies inside the scratch environment, so files a command writes there
    // can be found and checked.
    cwd_ = env.path("cwd");
    QDir().mkpath(QString::fromStdString(cwd_));
  }

  // Runs tarrivo in the scratch working directory.
  Outcome tarrivo(const QStringList& args, const QString& cwd = {}) {
    QProcess p;
    // An empty cwd means the fixture's directory; tests pass another one to check relative paths.
    p.setWorkingDirectory(cwd.isEmpty() ? QString::fromStdString(cwd_) : cwd);
    p.start(QString::fromStdString(TestEnv::binDir() + "/tarrivo"), args);
    // Closing stdin at once lets a command that reads input see end of file instead of waiting
    // until the 20-second timeout.
    p.closeWriteChannel();
    Outcome r;
    // On timeout the child is killed and reaped, and the Outcome keeps rc -1 with empty output.
    if (!p.waitForFinished(20000)) {
      p.kill();
      p.waitForFinished();
      return r;
    }
    // A crash counts as -1, so it never equals an expected exit code.
    r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
  }

  // Every file and folder below the program directory.
  std::set<QString> tree() const {
    // Full paths of every entry below home, hidden ones included; comparing two snapshots shows
    // whether a run created anything.
    std::set<QString> names;
    QDirIterator it(QString::fromStdString(env.home()), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) names.insert(it.next());
    return names;
  }

  static QJsonDocument json(const Outcome& r) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    // EXPECT rather than ASSERT because the helper returns a value; on a parse error the failure
    // names the error and prints the output.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << r.out;
    return doc;
  }

  // A JSON value as the tab-separated column writes it: numbers with the
  // decimals of the column's text.
  static std::string asColumn(const QJsonValue& v, const std::string& column) {
    // Null is written as "-" and booleans as 1 or 0.
    if (v.isNull()) return "-";
    if (v.isBool()) return v.toBool() ? "1" : "0";
    if (v.isString()) return v.toString().toStdString();
    const auto dot = column.find('.');
    // The decimals come from the TSV cell itself: for "5.1400" the dot is at 1 and the size 6, so
    // 4 decimals and 5.14 prints as "5.1400".
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(column.size() - dot - 1);
    return QString::number(v.toDouble(), 'f', decimals).toStdString();
  }

  // Every row of a listing's JSON array equals its tab-separated row, column by column.
  void expectSameRows(const Outcome& tsv, const QJsonArray& rows, const std::set<std::string>& skip = {}) {
    const auto t = table(tsv.out);
    ASSERT_FALSE(t.empty());
    const std::vector<std::string>& head = t[0];
    // The JSON array must have one entry per TSV row below the header before any cell is compared.
    ASSERT_EQ(static_cast<std::size_t>(rows.size()), t.size() - 1) << tsv.out;
    for (std::size_t i = 1; i < t.size(); ++i) {
      const QJsonObject o = rows[static_cast<int>(i - 1)].toObject();
      // Bounded by both the header and the row width, so a short row checks only the cells it has.
      for (std::size_t c = 0; c < head.size() && c < t[i].size(); ++c) {
        // Skipped columns are left out entirely, for values the two forms do not write the same
        // way.
        if (skip.count(head[c])) continue;
        const QJsonValue v = o.value(QString::fromStdString(head[c]));
        ASSERT_FALSE(v.isUndefined()) << head[c] << " missing in row " << i;
        // Each JSON field is looked up by its header name and written in the cell's own format
        // before comparing.
        EXPECT_EQ(asColumn(v, t[i][c]), t[i][c]) << head[c] << " of row " << i;
      }
    }
  }

  std::string cwd_;
};

// The commands `tarrivo --help` lists, each with whether it needs an operand.
std::map<std::string, bool> listedCommands(const std::string& help) {
  // Maps each command name, with its subcommand word if it has one, to whether it needs an
  // operand.
  std::map<std::string, bool> commands;
  std::istringstream in(help);
  std::string line;
  bool inList = false;
  // Two spaces, one or two lowercase words, optional operand text, then two or more spaces and the
  // description.
  static const QRegularExpression entry(QStringLiteral("^  ([a-z]+(?: [a-z]+)?)(?: (\\S.*?))?(?:  +.*)?$"));
  while (std::getline(in, line)) {
    if (line == "commands:") {
      inList = true;
      continue;
    }
    if (!inList) continue;
    // Parsing stops at the first blank line after "commands:".
    if (line.empty()) break;
    // A third leading space marks a wrapped description, not a new command.
    if (line.size() > 3 && line[2] == ' ') continue;  // a continuation line
    const auto m = entry.match(QString::fromStdString(line));
    if (!m.hasMatch()) continue;
    const QString operands = m.captured(2).trimmed();
    // An operand is required only when text is present and does not start with "[": a line "  ras
    // dial ENTRY   dial" gives "ras dial" → true, and one with "[FILE]" gives false.
    commands[m.captured(1).toStdString()] = !operands.isEmpty() && !operands.startsWith(QLatin1Char('['));
  }
  return commands;
}

// Takes the command list from the program's own help and checks every listed command for help,
// usage errors and exit codes.
TEST_F(ConsoleTest, EveryCommandKeepsTheConventions) {
  const Outcome help = tarrivo({"--help"});
  ASSERT_EQ(help.rc, 0);
  const auto commands = listedCommands(help.out);
  // The families and the single commands the suite has (the list itself comes
  // from the program, so a new command is covered the day it is added).
  std::vector<const char*> families = {"backup",   "config export", "forecast",   "history", "price",
                                       "ras dial", "ras list",      "ras status", "records", "reg export",
                                       "restore",  "settings",      "status"};
#ifdef TARRIVO_NETCLIENT
  families.insert(families.end(), {"daytime", "fetch", "links"});
#endif
  // Each expected family must appear in the help; the loop below then covers whatever the help
  // lists.
  for (const char* c : families) EXPECT_TRUE(commands.count(c)) << c << " not listed";

  // Snapshot before the loop, so the comparison after it proves help and usage errors wrote
  // nothing below home.
  const std::set<QString> before = tree();
  for (const auto& [name, needsOperand] : commands) {
    // Splitting makes "ras dial" two arguments, as a user would type them.
    QStringList words = QString::fromStdString(name).split(QLatin1Char(' '));
    SCOPED_TRACE(name);

    const Outcome usage = tarrivo(words + QStringList{"--help"});
    EXPECT_EQ(usage.rc, 0);
    EXPECT_THAT(usage.out, StartsWith("usage: tarrivo " + name));
    EXPECT_THAT(usage.out, HasSubstr("-h, --help"));
    EXPECT_EQ(usage.err, "");
    // "help <command>" must print exactly the command's own --help text.
    const Outcome viaHelp = tarrivo(QStringList{"help"} + words);
    EXPECT_EQ(viaHelp.rc, 0);
    EXPECT_EQ(viaHelp.out, usage.out);

    // The extra operand "x" makes the unknown option the only error, not a missing operand.
    const Outcome unknown = tarrivo(words + QStringList{"--no-such-option", "x"});
    // Usage errors exit with 2 and print nothing on stdout.
    EXPECT_EQ(unknown.rc, 2);
    EXPECT_THAT(unknown.err, HasSubstr("unknown option '--no-such-option'"));
    EXPECT_EQ(unknown.out, "");

    // Only commands whose help shows a required operand are run bare.
    if (needsOperand) {
      const Outcome missing = tarrivo(words);
      EXPECT_EQ(missing.rc, 2);
      EXPECT_THAT(missing.err, HasSubstr("missing operand"));
      EXPECT_EQ(missing.out, "");
    }
  }
  EXPECT_EQ(tree(), before) << "help and usage errors create nothing";

  const Outcome version = tarrivo({"--version"});
  EXPECT_EQ(version.rc, 0);
  EXPECT_THAT(version.out, ::testing::MatchesRegex("tarrivo [0-9]+(\\.[0-9]+)+\n"));
  // Unknown commands and subcommands are usage errors as well.
  EXPECT_EQ(tarrivo({"frobnicate"}).rc, 2);
  EXPECT_EQ(tarrivo({"ras", "frobnicate"}).rc, 2);
  // Running with no arguments is also a usage error.
  EXPECT_EQ(tarrivo({}).rc, 2);
  // An option's value is checked as well; a bad one is a usage error too.
  EXPECT_EQ(tarrivo({"fetch", "--threads", "9", "http://127.0.0.1:9/"}).rc, 2);
  // An option missing its value exits 2 too.
  EXPECT_EQ(tarrivo({"forecast", "--at"}).rc, 2);
}

TEST_F(ConsoleTest, DoubleDashEndsTheOptions) {
  testing::writePricingPeriod(env);
  // After "--" a word with dashes is a file name.
  const Outcome r = tarrivo({"records", "--", "--help"});
  // 1 is a runtime error, unlike the usage code 2: "--help" was taken as a record file name.
  EXPECT_EQ(r.rc, 1);
  EXPECT_THAT(r.err, HasSubstr("cannot open record file --help"));
  // Options before it still count.
  const Outcome j = tarrivo({"records", "--json", "--", env.path("Fee/ThisMon.fic").c_str()});
  // Options before "--" still apply, so the output parses as a JSON array.
  EXPECT_EQ(j.rc, 0);
  EXPECT_TRUE(json(j).isArray());
}

TEST_F(ConsoleTest, JsonListingsHoldTheFiguresOfTheirColumns) {
  env.importRegistry(testing::kPricingRegistry);
  testing::writePricingPeriod(env);

  const QStringList files{QString::fromStdString(env.path("Fee/ThisMon.fic")),
                          QString::fromStdString(env.path("Fee/AutoGet.fic"))};
  const Outcome records = tarrivo(QStringList{"records"} + files);
  ASSERT_EQ(records.rc, 0);
  // Both forms run on the same two record files, so rows line up by index.
  const QJsonArray recordRows = json(tarrivo(QStringList{"records", "--json"} + files)).array();
  // An unreadable record has only its place in the table.
  const auto t = table(records.out);
  // Row 3 of the table is the third record, which JSON index 2 must also mark as not readable.
  ASSERT_EQ(t[3][2], "unreadable");
  EXPECT_FALSE(recordRows[2].toObject()["readable"].toBool());
  QJsonArray readable;
  // Starts the filtered TSV with the header line only.
  std::string readableTsv = records.out.substr(0, records.out.find('\n') + 1);
  // Rebuilds the TSV from readable rows only and takes the JSON entry of the same index, so both
  // sides keep their pairing.
  for (std::size_t i = 1; i < t.size(); ++i) {
    if (t[i].size() < 3 || t[i][2] == "unreadable") continue;
    readable.append(recordRows[static_cast<int>(i - 1)]);
    std::string line;
    for (const std::string& c : t[i]) line += (line.empty() ? "" : "\t") + c;
    readableTsv += line + "\n";
  }
  expectSameRows(Outcome{0, readableTsv, ""}, readable);
  // Times with their zone.
  EXPECT_THAT(recordRows[0].toObject()["dialled"].toString().toStdString(),
              ::testing::MatchesRegex("2004-03-01T10:00:00[+-][0-9][0-9]:[0-9][0-9]"));

  const Outcome price = tarrivo({"price"});
  ASSERT_EQ(price.rc, 0);
  const QJsonObject priced = json(tarrivo({"price", "--json"})).object();
  expectSameRows(price, priced["records"].toArray());
  // The last row is a data row dated "2004-03-15", not a total.
  EXPECT_EQ(table(price.out).back()[0], "2004-03-15") << "no footer unless asked";
  const auto withTotal = table(tarrivo({"price", "--totals"}).out);
  // --totals adds a "total" row whose fee carries four decimals.
  EXPECT_EQ(withTotal.back(), (std::vector<std::string>{"total", "5.1400"}));
  EXPECT_DOUBLE_EQ(priced["total_fee"].toDouble(), 5.14);

  const Outcome forecast = tarrivo({"forecast", "--at", "2004-03-15T12:00"});
  ASSERT_EQ(forecast.rc, 0) << forecast.err;
  // The forecast, low and high columns are left out of the comparison.
  expectSameRows(forecast, json(tarrivo({"forecast", "--json", "--at", "2004-03-15T12:00"})).array(),
                 {"forecast", "low", "high"});

  const Outcome settings = tarrivo({"settings", "alice[16300]\\plan"});
  ASSERT_EQ(settings.rc, 0);
  expectSameRows(settings, json(tarrivo({"settings", "--json", "alice[16300]\\plan"})).array());

  const Outcome history = tarrivo({"history", "--current"});
  ASSERT_EQ(history.rc, 0);
  const QJsonObject h = json(tarrivo({"history", "--current", "--json"})).object();
  const QJsonArray hrows = h["rows"].toArray();
  const auto ht = table(history.out);
  // History is compared by hand because its JSON is an object with "rows", not a bare array.
  ASSERT_EQ(static_cast<std::size_t>(hrows.size()), ht.size() - 1);
  for (std::size_t i = 1; i < ht.size(); ++i) {
    for (std::size_t c = 0; c < ht[0].size(); ++c) {
      const QJsonValue v = hrows[static_cast<int>(i - 1)].toObject()[QString::fromStdString(ht[0][c])];
      // Cells are trimmed because numeric columns may be padded.
      const std::string cell = QString::fromStdString(ht[i][c]).trimmed().toStdString();
      // Numbers are compared as doubles, so the cell's decimals do not matter.
      if (v.isDouble()) {
        EXPECT_DOUBLE_EQ(v.toDouble(), std::stod(cell)) << ht[0][c];
      } else if (!v.toString().contains(QLatin1Char('T'))) {
        // String values containing "T" are skipped; the rest must match the raw cell.
        EXPECT_EQ(v.toString().toStdString(), ht[i][c]) << ht[0][c];
      }
    }
  }
  // The history JSON must also carry a non-empty totals text.
  EXPECT_FALSE(h["totals"].toString().isEmpty());
}

TEST_F(ConsoleTest, RelativePathsAreTheWorkingDirectorys) {
  testing::writePricingPeriod(env);
  const QString elsewhere = QString::fromStdString(env.path("elsewhere"));
  QDir().mkpath(elsewhere);
  ASSERT_EQ(tarrivo({"config", "export", "out.fbk"}, elsewhere).rc, 0);
  // The export lands in the working directory that was passed, not the program directory.
  EXPECT_TRUE(QFile::exists(elsewhere + "/out.fbk"));
  EXPECT_FALSE(env.exists("out.fbk")) << "not the program directory";
  // Importing the same relative name from there must succeed too.
  EXPECT_EQ(tarrivo({"config", "import", "out.fbk"}, elsewhere).rc, 0);

  const Outcome backup = tarrivo({"backup", "saved"}, elsewhere);
  ASSERT_EQ(backup.rc, 0) << backup.err;
  // The backup folder is also made relative to the working directory.
  EXPECT_TRUE(QFile::exists(elsewhere + "/saved/ThisMon.fic"));
  EXPECT_FALSE(env.exists("saved"));
  const Outcome restore = tarrivo({"restore", "saved"}, elsewhere);
  EXPECT_EQ(restore.rc, 0) << restore.err;
  // Restoring from a folder that does not exist is a runtime error, 1.
  EXPECT_EQ(tarrivo({"restore", "nothing-here"}, elsewhere).rc, 1);
  // The failed restore must not create the folder it was given, in either place.
  EXPECT_FALSE(QFile::exists(elsewhere + "/nothing-here"));
  EXPECT_FALSE(env.exists("nothing-here"));
}

TEST_F(ConsoleTest, RegistryExportMasksSecretsUnlessAsked) {
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n\"password\"=\"stored-hash\"\n"
      "\"xpos\"=dword:00000032\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo\\alice[16300]\\MultiUser]\n\"bob\"=hex:9d,9e\n");
  // Without --with-secrets the export masks secret values.
  const Outcome masked = tarrivo({"reg", "export"});
  ASSERT_EQ(masked.rc, 0);
  // A string value and a hex value alike become "***".
  EXPECT_THAT(masked.out, HasSubstr("\"password\"=\"***\""));
  EXPECT_THAT(masked.out, HasSubstr("\"bob\"=\"***\""));
  // Values that are not secret are exported unchanged.
  EXPECT_THAT(masked.out, HasSubstr("\"xpos\"=dword:00000032"));
  EXPECT_THAT(masked.out, ::testing::Not(HasSubstr("stored-hash")));
  // With --with-secrets the original string and hex forms come back.
  const Outcome full = tarrivo({"reg", "export", "--with-secrets"});
  EXPECT_THAT(full.out, HasSubstr("\"password\"=\"stored-hash\""));
  EXPECT_THAT(full.out, HasSubstr("\"bob\"=hex:9d,9e"));
}

TEST_F(ConsoleTest, StatusWithoutAMonitorHasNothingToActOn) {
  for (const QStringList& args : {QStringList{"status"}, QStringList{"status", "--json"},
                                  QStringList{"status", "--alert"}, QStringList{"status", "--oneline"}}) {
    const Outcome r = tarrivo(args);
    // With no monitor running, every output form exits 3 and prints only the error.
    EXPECT_EQ(r.rc, 3) << args.join(' ').toStdString();
    EXPECT_THAT(r.err, HasSubstr("no monitor is running"));
    EXPECT_EQ(r.out, "");
  }
  // --json and --oneline together are a usage error, 2, checked apart from the no-monitor case.
  EXPECT_EQ(tarrivo({"status", "--json", "--oneline"}).rc, 2);
}

TEST_F(ConsoleTest, ManualPageRendersWithoutWarningsAndNamesEveryCommand) {
  const QString page = QStringLiteral(TARRIVO_MANUAL_DIR "/tarrivo.1");
  ASSERT_TRUE(QFile::exists(page));
  QProcess groff;
  // -ww turns on all warnings and -z discards the output, so stderr holds only warnings.
  groff.start(QStringLiteral("groff"), {"-ww", "-man", "-Tutf8", "-z", page});
  ASSERT_TRUE(groff.waitForFinished(20000));
  EXPECT_EQ(groff.exitCode(), 0);
  EXPECT_EQ(groff.readAllStandardError().toStdString(), "") << "groff warnings";
  QProcess lexgrog;
  // lexgrog reads the page's NAME section; its output must name the program and its summary.
  lexgrog.start(QStringLiteral("lexgrog"), {page});
  ASSERT_TRUE(lexgrog.waitForFinished(20000));
  EXPECT_EQ(lexgrog.exitCode(), 0) << lexgrog.readAllStandardError().toStdString();
  EXPECT_THAT(lexgrog.readAllStandardOutput().toStdString(), HasSubstr("tarrivo - console companion"));

  // The page is the program's own help: every command is in it.
  QFile f(page);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const std::string text = f.readAll().toStdString();
  // Every command from the live help must have its own subsection heading in the page.
  for (const auto& [name, needsOperand] : listedCommands(tarrivo({"--help"}).out))
    EXPECT_THAT(text, HasSubstr(".SS \"" + name)) << name;
  // The installed page must equal "help --man" byte for byte.
  EXPECT_EQ(text, tarrivo({"help", "--man"}).out) << "the installed page is the current one";
}

TEST_F(ConsoleTest, BashCompletionCompletesCommandsAndOptions) {
  const QString script = QStringLiteral(TARRIVO_MANUAL_DIR "/tarrivo.bash-completion");
  ASSERT_TRUE(QFile::exists(script));
  auto complete = [&](const QString& line) {
    // The line is split on single spaces into COMP_WORDS, with COMP_CWORD at the last word:
    // "tarrivo ras d" gives three words and COMP_CWORD=2.
    const QStringList words = line.split(QLatin1Char(' '));
    QString array;
    for (const QString& w : words) array += QStringLiteral(" '%1'").arg(w);
    QProcess bash;
    // A bash without startup files sources the script, calls _tarrivo and prints COMPREPLY joined
    // by spaces.
    bash.start(QStringLiteral("bash"),
               {"--norc", "--noprofile", "-c",
                QStringLiteral("source '%1'; COMP_WORDS=(%2); COMP_CWORD=%3; _tarrivo; echo \"${COMPREPLY[*]}\"")
                    .arg(script, array)
                    .arg(words.size() - 1)});
    bash.waitForFinished(10000);
    // The completion function must not write errors.
    EXPECT_EQ(bash.readAllStandardError().toStdString(), "");
    return bash.readAllStandardOutput().trimmed().toStdString();
  };
  EXPECT_EQ(complete("tarrivo ra"), "ras");
  EXPECT_EQ(complete("tarrivo st"), "status");
  // Several matches come back space-separated in the order the function puts them in.
  EXPECT_EQ(complete("tarrivo ras d"), "delete dial");
  // Options are completed per command, including subcommands such as "ras status".
  EXPECT_EQ(complete("tarrivo price --t"), "--totals");
  EXPECT_EQ(complete("tarrivo status --o"), "--oneline");
  EXPECT_EQ(complete("tarrivo ras status --j"), "--json");
}

}  // namespace
}  // namespace tarrivo::cli
