// Renders the browser into PNG files under the build tree
// (renders/browser/<language>-*.png) so its look can be reviewed, in Chinese
// and in English: the tree with the month files, and a grid with rows of
// every kind in both fee styles and both date styles; the Editor page and
// the progress display of a backup.
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>

#include <ostream>

#include "browser_fixture.h"
#include "core/records/feefile.h"
#include "history/analysispage.h"
#include "history/maintenance.h"
#include "kit/dialogs.h"
#include "platform/services.h"

namespace tarrivo::history {
namespace {

// The language file name and the code page that goes into TARRIVO_ACP.
struct Language {
  const char* name;  // language file
  const char* acp;   // code page
};

// Makes gtest print a case by its language name.
void PrintTo(const Language& l, std::ostream* os) { *os << l.name; }

class BrowserRenders : public BrowserTest, public ::testing::WithParamInterface<Language> {
 protected:
  void SetUp() override {
    // The code page is set and the services are reset before the fixture's own SetUp, so the form
    // it opens uses this code page.
    setenv("TARRIVO_ACP", GetParam().acp, 1);
    platform::resetServices();
    BrowserTest::SetUp();
    // The language choice, written as the settings file the form reads when it opens.
    env.writeFile("setting/language.ini", std::string("[Now]\nlangset=") + GetParam().name + "\n");
    // A night window at half price gives discounted network fees.
    env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\AgioNetTime]
"07:00|50"="21:00"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\Phone]
"chkfreephone"=hex:00,00,00,00
)");
    using testing::historyRecord;
    // These records are appended to what ThisMon.fic already holds. They are an evening session, a
    // telephone call to a number, a morning session, a 17½-hour session with large byte counts, a
    // day-long one, one of carol's, and one that ends before it starts.
    core::FeeRecordBytes big = historyRecord(2004, 1, 17, 9, 0, 0, 10, 20, 0);
    core::TFeeRecord huge = testing::pricingRecord(2004, 1, 18, 1, 0, 0, 18, 30, 0, "alice[16300]", 2000000);
    huge.bytesReceived = 600000000;
    huge.bytesSent = 90000000;
    huge.serverAddress = "none";
    core::TFeeRecord week = testing::pricingRecord(2004, 1, 19, 8, 0, 0, 15, 0, 0, "alice[16300]", 56000);
    core::TFeeRecord three = testing::pricingRecord(2004, 1, 19, 16, 0, 0, 19, 30, 0, "carol[16900]", 48000);
    // Ends the day before it starts: listed for the correction.
    core::TFeeRecord backwards = testing::pricingRecord(2004, 1, 20, 9, 0, 0, 9, 40, 0, "alice[16300]", 48000);
    backwards.endDate = core::EncodeDate(2004, 1, 19);
    env.writeFile(
        "Fee/ThisMon.fic",
        env.readFile("Fee/ThisMon.fic") +
            testing::historyBytes({historyRecord(2004, 1, 17, 21, 30, 0, 23, 45, 0),
                                   historyRecord(2004, 1, 17, 22, 0, 0, 22, 10, 0, "88001234", core::kLinePhoneCall),
                                   big, core::EncodeFeeRecord(huge), core::EncodeFeeRecord(week),
                                   core::EncodeFeeRecord(three), core::EncodeFeeRecord(backwards)}));
    QDir().mkpath(QStringLiteral(HISTORY_RENDER_DIR));
  }
  void TearDown() override {
    // Undoes the code page and resets the services, so the next test starts without it.
    unsetenv("TARRIVO_ACP");
    platform::resetServices();
  }

  static void save(QWidget& form, const QString& name) {
    const QImage image = form.grab().toImage();
    EXPECT_FALSE(image.isNull());
    // Files are named "<language in lower case>-<name>.png", for example chinese-editor.png.
    const QString file = QString::fromLatin1(GetParam().name).toLower() + "-" + name + ".png";
    EXPECT_TRUE(image.save(QStringLiteral(HISTORY_RENDER_DIR "/") + file)) << file.toStdString();
  }
};

TEST_P(BrowserRenders, TreeAndGridInEveryStyle) {
  const std::vector<std::string> accounts = {"alice[16300]", "dave[16200]"};
  auto form = open(&accounts);
  form->resize(1280, 560);
  form->show();
  // The period read covers December and January.
  form->dtpFrom->setDate(QDate(2003, 12, 1));
  form->dtpTo->setDate(QDate(2004, 1, 31));
  // Two fee styles times two date styles give four pictures. The period read is redone after each
  // change of fee style.
  for (int fee = 0; fee < 2; ++fee) {
    form->cbxFeeStyle->setCurrentIndex(fee);
    select(*form, 2);
    ASSERT_GT(form->gridModel()->rowCount(), 10);
    for (int date = 0; date < 2; ++date) {
      form->cbxDateShowStyle->setCurrentIndex(date);
      save(*form, QStringLiteral("periods-fee%1-date%2").arg(fee).arg(date));
    }
  }
  // A select with a second index opens a single month file.
  select(*form, 1, 1);
  save(*form, QStringLiteral("month-file"));
  // The other views: current, telephone calls, network records.
  form->cbxFeeStyle->setCurrentIndex(0);
  // Sets 0, 3 and 4 are the current, telephone and network views.
  for (const auto& [set, name] : {std::pair{0, "current"}, std::pair{3, "phone"}, std::pair{4, "network"}}) {
    select(*form, set);
    ASSERT_GT(form->gridModel()->rowCount(), 0) << name;
    save(*form, QLatin1String(name));
  }
}

TEST_P(BrowserRenders, EditorPageAndBackupProgress) {
  // Stored supplements, one of them negative, so the Editor page shows filled cells.
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]]
"pastTime"="01:30:00"
"pastFee"="12.50"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\dave[16200]]
"pastTime"="- 00:20:00"
)");
  const std::vector<std::string> accounts = {"alice[16300]", "dave[16200]"};
  auto form = open(&accounts);
  form->resize(900, 420);
  form->show();
  form->btnTimer->click();
  save(*form, QStringLiteral("editor"));

  // A backup held after its second file shows its progress.
  THistoryMaintenance* m = form->maintenance();
  // No delay and no dialogs. The gate holds the worker after its second copied file, so the dialog
  // can be pictured at value 2.
  m->progressDelayMs = 0;
  m->chooseFolder = [this](const QString&) { return QString::fromStdString(env.path("backup")); };
  m->notify = [](const QString&, const QString&) {};
  CopyGate gate(2);
  m->copiedFile = gate.hook();
  form->btnBackup->click();
  ASSERT_TRUE(testing::waitForEvents(
      [&] { return m->progressDialog() && m->progressDialog()->isVisible() && m->progressDialog()->value() == 2; }));
  save(*m->progressDialog(), QStringLiteral("progress"));
  // The gate is released only after the picture; the test then waits for the worker to finish.
  gate.release();
  ASSERT_TRUE(testing::waitForEvents([&] { return !m->busy(); }));

  // The folder chooser of backup and restore, with its path field.
  kit::TfrmOpenDirectory chooser(form.get());
  // The chooser is prepared as backup prepares it: with the backup title from the language (the
  // given Chinese text as fallback) and the backup path in its field.
  kit::PrepareFolderChooser(
      chooser, QString::fromStdString(form->language().Text("Tips_History", 190, "请选择要做为备份的磁盘")),
      QString::fromStdString(env.path("backup")));
  chooser.show();
  // Lets the shown dialog lay itself out before the grab.
  QCoreApplication::processEvents();
  save(chooser, QStringLiteral("folder-chooser"));
}

// The Report page: each bar chart below the analysis, and the whole analysis
// (text, pies and settings tables) as one picture.
TEST_P(BrowserRenders, ReportPageInEveryChart) {
  // Plan, month, telephone-discount and internet settings for three accounts, so the analysis has
  // settings tables to draw.
  env.importRegistry(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\plan]
"chkNowFee"=hex:01,00,00,00
"chkMonthtime"=hex:01,00,00,00
"chkIdlesse"=hex:01,00,00,00
"chkHangup"=hex:01,00,00,00

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\alice[16300]\AgioPhoneTime]
"06:00|60"="22:00"

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\dave[16200]\Month]
"chkMonth"=hex:01,00,00,00
"chkBigMonth"=hex:01,00,00,00

[HKEY_LOCAL_MACHINE\Software\Velquor\Tarrivo\carol[16900]\Internet]
"chkNight"=hex:01,00,00,00
)");
  const std::vector<std::string> accounts = {"alice[16300]", "dave[16200]", "carol[16900]"};
  auto form = open(&accounts);
  form->resize(1280, 720);
  form->show();
  form->dtpFrom->setDate(QDate(2003, 12, 1));
  form->dtpTo->setDate(QDate(2004, 1, 31));
  select(*form, 2);
  // Runs the analysis directly, so the Report page has content.
  form->btnAnalyseClick();
  // One file suffix per chart mode, in button order.
  static constexpr const char* kModes[kChartModeCount] = {"hours",      "weekfee",    "monthfee",  "monthtime",
                                                          "monthdials", "monthbytes", "monthyield"};
  for (int m = 0; m < kChartModeCount; ++m) {
    form->analysisPage->chartButtons[static_cast<std::size_t>(m)]->click();
    save(*form, QStringLiteral("report-") + QLatin1String(kModes[m]));
  }
  // PaintBox2 holds the whole analysis and is grabbed as one picture.
  const QImage page = form->analysisPage->PaintBox2->grab().toImage();
  EXPECT_TRUE(page.save(QStringLiteral(HISTORY_RENDER_DIR "/") + QString::fromLatin1(GetParam().name).toLower() +
                        QStringLiteral("-report-page.png")));
}

INSTANTIATE_TEST_SUITE_P(Languages, BrowserRenders,
                         ::testing::Values(Language{"Chinese", "936"}, Language{"English", "1252"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tarrivo::history
