// Pictures of the report for review, in Chinese and in English, under
// renders/browser/ of the build tree: the printed listing's first page (a
// PDF page made into PNG by pdftoppm) and Dial.htm as a headless Chromium
// shows it, whose rows must carry their two background colours.
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QToolButton>

#include <cstdlib>
#include <utility>

#include "browser_fixture.h"
#include "core/settings/settings.h"
#include "history/reportbuttons.h"
#include "platform/services.h"

namespace tarrivo::history {
namespace {

// Language file and code page.
using Language = std::pair<const char*, const char*>;

// Asks the shell whether the program can be found on the path.
bool haveProgram(const std::string& name) { return std::system(("command -v " + name + " >/dev/null").c_str()) == 0; }

// Runs a command through the shell with a 120-second limit and all output discarded; returns the
// status from system(), which is 0 on success.
int run(const std::string& command) { return std::system(("timeout 120 " + command + " >/dev/null 2>&1").c_str()); }

// Wraps the text in single quotes for the shell.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Compares only the RGB bits and ignores alpha; returns at the first matching pixel.
bool hasColour(const QImage& image, QRgb colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
  return false;
}

class ReportRenders : public BrowserTest, public ::testing::WithParamInterface<Language> {
 protected:
  void SetUp() override {
    setenv("TARRIVO_ACP", GetParam().second, 1);
    setenv("TARRIVO_OPEN_CMD", "true", 1);
    platform::resetServices();
    BrowserTest::SetUp();
    env.writeFile("setting/language.ini", std::string("[Now]\nlangset=") + GetParam().first + "\n");
    namespace s = core::settings;
    // Makes out the save folder, which is where Dial.htm is expected.
    s::Write(s::OpenKey(s::root::key, {}, true), s::root::savedir, env.path("out"));
    QDir().mkpath(QStringLiteral(HISTORY_RENDER_DIR));
  }
  void TearDown() override {
    unsetenv("TARRIVO_ACP");
    // The test sets kPrintToVariable only when it prints; it is cleared here so it does not
    // outlive the test.
    unsetenv(kPrintToVariable);
    platform::resetServices();
  }
  // For example "chinese-report-" followed by `what`, inside the render folder.
  std::string renderFile(const std::string& what) const {
    return std::string(HISTORY_RENDER_DIR) + "/" + QString::fromLatin1(GetParam().first).toLower().toStdString() +
           "-report-" + what;
  }
};

TEST_P(ReportRenders, PrintedPageAndWebPage) {
  auto form = open();
  form->dtpFrom->setDate(QDate(2003, 12, 1));
  form->dtpTo->setDate(QDate(2004, 1, 31));
  select(*form, 2);
  ASSERT_GT(form->gridModel()->rowCount(), 5);

  // Printing is pictured only when pdftoppm exists. The print goes into the PDF named by
  // kPrintToVariable.
  if (haveProgram("pdftoppm")) {
    const std::string pdf = env.path("listing.pdf");
    setenv(kPrintToVariable, pdf.c_str(), 1);
    form->btnPrint->click();
    ASSERT_TRUE(env.exists("listing.pdf"));
    // Page 1 only, at 80 dpi. With -singlefile the output is renderFile("print") plus ".png", with
    // no page number added.
    ASSERT_EQ(run("pdftoppm -png -r 80 -f 1 -l 1 -singlefile " + quoted(pdf) + " " + quoted(renderFile("print"))), 0);
    EXPECT_FALSE(QImage(QString::fromStdString(renderFile("print.png"))).isNull());
  }

  form->btnHTML->click();
  ASSERT_TRUE(env.exists("out/Dial.htm"));
  if (!haveProgram("chromium")) GTEST_SKIP() << "no chromium for a picture of the page";
  const std::string png = renderFile("html.png");
  // Any older picture is removed so that a stale file cannot pass.
  std::remove(png.c_str());
  // A fixed window size and a profile folder inside the test environment.
  ASSERT_EQ(run("chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run "
                "--user-data-dir=" +
                quoted(env.path("chromium")) + " --window-size=1100,520 --screenshot=" + quoted(png) + " " +
                quoted("file://" + env.path("out/Dial.htm"))),
            0);
  const QImage page(QString::fromStdString(png));
  ASSERT_FALSE(page.isNull());
  // The two row background colours that Dial.htm must show.
  EXPECT_TRUE(hasColour(page, qRgb(0xA2, 0xD0, 0xFF)));
  EXPECT_TRUE(hasColour(page, qRgb(0xFF, 0xFF, 0xFA)));
}

INSTANTIATE_TEST_SUITE_P(Languages, ReportRenders,
                         ::testing::Values(Language{"Chinese", "936"}, Language{"English", "1252"}),
                         [](const auto& p) { return std::string(p.param.first); });

}  // namespace
}  // namespace tarrivo::history
