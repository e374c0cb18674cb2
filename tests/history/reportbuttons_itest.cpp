// The report buttons of the browser: "文本" and "网页" write the files that
// `tarrivo report` writes for the same view and open them with the desktop's
// program (a recorder here); "打印" prints the fixed-width listing into a
// PDF read back with pdftotext; failures are told, not taken for success.
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QPrinterInfo>
#include <QToolButton>

#include <sys/stat.h>

#include <cstdio>
#include <sstream>

#include <gmock/gmock.h>

#include "browser_fixture.h"
#include "core/cli_run.h"
#include "core/settings/settings.h"
#include "history/reportbuttons.h"
#include "kit/msg.h"
#include "platform/services.h"

namespace tarrivo::history {
namespace {

using ::testing::HasSubstr;

std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

bool haveProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null").c_str()) == 0;
}

// The file without the line that carries the time it was made.
std::string withoutTimeLine(const std::string& text, const std::string& timeMark) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line))
    if (line.find(timeMark) == std::string::npos) out += line + "\n";
  return out;
}

class ReportButtonsTest : public BrowserTest {
 protected:
  void SetUp() override {
    // Record files keep their short texts in the ANSI code page: Chinese names need 936.
    setenv("TARRIVO_ACP", "936", 1);
    platform::resetServices();
    BrowserTest::SetUp();
    // A phone-book entry gives alice's account its plain name; a Chinese account of its own.
    env.writeFile("rasphone.pbk", "[电信拨号]\nPhoneNumber=16300\nUserName=alice\nDevice=sim\n");
    env.writeFile("Fee/ThisMon.fic",
                  env.readFile("Fee/ThisMon.fic") +
                      testing::historyBytes({testing::historyRecord(2004, 1, 7, 9, 0, 0, 9, 40, 0, "张三<&>[16900]")}));
    openLog = env.path("opened.log");
    env.writeFile("open.sh", "#!/bin/sh\necho \"$@\" >> '" + openLog + "'\n");
    ::chmod(env.path("open.sh").c_str(), 0755);
    setenv("TARRIVO_OPEN_CMD", env.path("open.sh").c_str(), 1);
    unsetenv(kPrintToVariable);
    platform::resetServices();
  }
  void TearDown() override {
    unsetenv(kPrintToVariable);
    unsetenv("TARRIVO_ACP");
    platform::resetServices();
    kit::CloseMessagePopup();
  }

  void setSaveDir(const std::string& dir) {
    namespace s = core::settings;
    s::Write(s::OpenKey(s::root::key, {}, true), s::root::savedir, dir);
  }

  std::unique_ptr<TfrmDetail> openPeriod() {
    auto form = open();
    form->dtpFrom->setDate(QDate(2004, 1, 1));
    form->dtpTo->setDate(QDate(2004, 1, 31));
    select(*form, 2);
    return form;
  }

  // The opener's log once it holds a whole line: the file exists as soon as
  // the recorder opens it, before it has written anything.
  std::string opened() {
    const auto log = [&] { return env.exists("opened.log") ? env.readFile("opened.log") : std::string(); };
    testing::waitForEvents([&] {
      const std::string text = log();
      return !text.empty() && text.back() == '\n';
    });
    return log();
  }

  std::string openLog;
};

TEST_F(ReportButtonsTest, FilesEqualTheConsoleAndOpen) {
  setSaveDir(env.path("reports\\out"));  // made when missing
  auto form = openPeriod();
  ASSERT_GT(form->gridModel()->rowCount(), 5);
  ASSERT_TRUE(form->btnText->isEnabled());

  form->btnText->click();
  const std::string text = env.path("reports/out/Dial.txt");
  ASSERT_TRUE(env.exists("reports/out/Dial.txt"));
  EXPECT_EQ(opened(), text + "\n");
  form->btnHTML->click();
  ASSERT_TRUE(env.exists("reports/out/Dial.htm"));
  testing::waitForEvents([&] { return env.readFile("opened.log").find("Dial.htm") != std::string::npos; });
  EXPECT_EQ(env.readFile("opened.log"), text + "\n" + env.path("reports/out/Dial.htm") + "\n");

  for (const char* kind : {"--text", "--html"}) {
    const testing::CommandRun run =
        testing::tarrivo({"report", kind, "--period", "2004-01-01", "2004-01-31", "--out", env.path("console")});
    ASSERT_EQ(run.rc, 0) << run.out;
    const std::string name = std::string(kind) == "--text" ? "Dial.txt" : "Dial.htm";
    EXPECT_EQ(run.out, env.path("console/" + name) + "\n");
    const std::string button = env.readFile("reports/out/" + name), console = env.readFile("console/" + name);
    EXPECT_EQ(withoutTimeLine(button, "制表时间"), withoutTimeLine(console, "制表时间")) << name;
    EXPECT_NE(withoutTimeLine(button, "制表时间"), button);
  }
  // A relative --out is a folder of the shell's working directory.
  env.writeFile("work/.keep", "");
  commandOutput("cd '" + env.path("work") + "' && '" + testing::TestEnv::binDir() +
                "/tarrivo' report --text --period 2004-01-01 2004-01-31 --out rel 2>/dev/null");
  EXPECT_TRUE(env.exists("work/rel/Dial.txt"));
  EXPECT_FALSE(env.exists("rel"));
  // Plain names in the text file, escaped names in the page.
  const std::string txt = env.readFile("reports/out/Dial.txt");
  EXPECT_THAT(txt, HasSubstr("\t电信拨号\t"));
  EXPECT_THAT(txt, HasSubstr("\t张三<&>[16900]\t"));
  const std::string htm = env.readFile("reports/out/Dial.htm");
  EXPECT_THAT(htm, HasSubstr(">张三&lt;&amp;&gt;[16900]</td>"));
  EXPECT_THAT(htm, HasSubstr("<tr><td bgcolor=\"#A2D0FF\">2003-12-31 23:50:00 | 23:50:00</td>"));
  EXPECT_THAT(htm, HasSubstr("<tr><td bgcolor=\"#FFFFFA\">2004-01-05 08:00:00"));
  EXPECT_TRUE(form->reportButtons()->lastNotice().isEmpty());
}

TEST_F(ReportButtonsTest, NothingWithoutRowsOrWhereNothingCanBeWritten) {
  setSaveDir(env.path("out"));
  auto form = open();
  select(*form, 1, 0);  // a month file
  ASSERT_GE(form->setNode(1)->childCount(), 3);
  select(*form, 1, 2);  // fee200401.fic is empty
  ASSERT_EQ(form->gridModel()->rowCount(), 0);
  form->btnText->click();
  form->btnHTML->click();
  EXPECT_FALSE(env.exists("out"));
  EXPECT_EQ(testing::tarrivo({"report", "--text", "--month", "fee200401.fic"}).rc, 1);
  EXPECT_FALSE(env.exists("out"));

  // A file stands where the folder should be: told, and nothing opened.
  env.writeFile("blocked", "x");
  setSaveDir(env.path("blocked/out"));
  select(*form, 0);
  ASSERT_GT(form->gridModel()->rowCount(), 0);
  form->btnHTML->click();
  EXPECT_THAT(form->reportButtons()->lastNotice().toStdString(),
              HasSubstr("无法写入报表文件：" + env.path("blocked/out/Dial.htm")));
  ASSERT_NE(kit::MessagePopup(), nullptr);
  EXPECT_FALSE(env.exists("opened.log"));
  const testing::CommandRun run = testing::tarrivo({"report", "--html"}, true);
  EXPECT_EQ(run.rc, 1);
  EXPECT_THAT(run.out, HasSubstr("cannot create the folder of " + env.path("blocked/out/Dial.htm")));
  // Selectors as `history` takes them; a kind is required.
  EXPECT_EQ(testing::tarrivo({"report", "--current"}).rc, 2);
  EXPECT_EQ(testing::tarrivo({"report", "--text", "--html"}).rc, 2);
}

TEST_F(ReportButtonsTest, PrintsTheListing) {
  if (!haveProgram("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  auto form = openPeriod();
  const std::string pdf = env.path("listing.pdf");
  setenv(kPrintToVariable, pdf.c_str(), 1);
  form->btnPrint->click();
  ASSERT_TRUE(env.exists("listing.pdf"));
  const std::string layout = commandOutput("pdftotext -layout '" + pdf + "' -");
  EXPECT_THAT(layout, HasSubstr("上网费用清单"));
  EXPECT_THAT(layout, HasSubstr("开始时间|"));
  EXPECT_THAT(layout, HasSubstr("网费累计 | 网时累计"));
  EXPECT_THAT(layout, HasSubstr("Orvane reported"));
  // The rows' cells line up: the separators stand at the same places on
  // every row (the reader keeps the page's positions, not every blank).
  std::istringstream in(layout);
  std::string line, bars;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.rfind("200", 0) != 0) continue;
    std::string at;
    for (std::size_t i = 0; i < line.size(); ++i)
      if (line[i] == '|') at += std::to_string(i) + ",";
    if (rows++ == 0) bars = at;
    EXPECT_EQ(at, bars) << line;
    if (line.rfind("2004-01-05 10:00:00", 0) == 0) {
      std::string words;  // blanks squeezed
      for (char c : line)
        if (c != ' ' || (!words.empty() && words.back() != ' ')) words += c;
      EXPECT_EQ(words,
                "2004-01-05 10:00:00 |2004-01-05 11:01:10 | 00:59:00| 01:01:10| 63| 21| 0.00| 3.10| 6.10| 02:01:10");
    }
  }
  EXPECT_EQ(rows, 8);

  // Without a PDF and without a printer, a popup says so.
  unsetenv(kPrintToVariable);
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a printer";
  form->btnPrint->click();
  EXPECT_EQ(form->reportButtons()->lastNotice(), QStringLiteral("没有可用的打印机，无法打印。"));
}

}  // namespace
}  // namespace tarrivo::history
