// The monitor's menus and commands: language loading and the language list,
// PopupMenu1 before it opens, the tray menu, hot keys, window buttons and the
// starting of the other programs (fake programs in the program directory,
// window messages recorded on the bus).

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/winreg.h"
#include "core/text/language.h"
#include "fixtures/testenv.h"
#include "kit/winmsg.h"
#include "monitor/display/maindisplay.h"
#include "monitor/menus/browserbutton.h"
#include "monitor/menus/commands.h"
#include "monitor/menus/monitormenus.h"
#include "platform/codepage.h"
#include "platform/ini.h"
#include "platform/platform_test_util.h"

namespace tarrivo::monitor {
namespace {

using tarrivo::testing::writeScript;

// Records what the commands ask of the main window.
class RecordingHost : public CommandHost {
 public:
  // Read by MainWindowVisible; tests flip it to decide which of Show and Hide is enabled.
  bool visible = true;
  // Every command without its own record, in call order, so tests can check sequences such as
  // hang-up followed by clearing the pending redial.
  std::vector<std::string> calls;
  std::vector<std::string> dialed;
  std::vector<std::string> popups;
  // -1 until DisplayStyleChanged is called, so any other value proves the style item reached the
  // host.
  int style = -1;

  bool MainWindowVisible() const override { return visible; }
  void ShowMainWindow() override { calls.push_back("show"); }
  void HideToTray() override { calls.push_back("hide"); }
  void RequestExit() override { calls.push_back("exit"); }
  void ZTopWindow() override { calls.push_back("ztop"); }
  // Records the text and reports the popup as shown every time.
  bool ShowPopupMessage(const std::string& text) override {
    popups.push_back(text);
    return true;
  }
  void DisplayStyleChanged(int s) override { style = s; }
  void DialConnection(const std::string& name) override { dialed.push_back(name); }
  void Dial() override { calls.push_back("dial"); }
  void HangUp() override { calls.push_back("hangup"); }
  void ClearRedialPending() override { calls.push_back("clear-redial-pending"); }
  void ClearRedialCount() override { calls.push_back("clear-redial-count"); }
  void CheckNewVersion() override { calls.push_back("version"); }
  void ReadHistoryNews() override { calls.push_back("news"); }
};

// A window of another program, found by its class on the message bus.
class FakeWindow {
 public:
  // Connects before registering, so no message that arrives right after registration is missed.
  // Only message numbers are kept; their parameters are ignored.
  explicit FakeWindow(const char* className) {
    QObject::connect(&endpoint, &kit::MessageEndpoint::messageReceived,
                     [this](quint32 msg, quint64, qint64) { messages.push_back(msg); });
    endpoint.registerClass(QString::fromLatin1(className));
  }
  kit::MessageEndpoint endpoint;
  std::vector<unsigned> messages;
};

// Processes events, tests `done` and sleeps 10 ms between passes. A last check after the deadline
// lets a condition met at the very end count.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// The window owns the menus, the commands and the combo box through Qt parenting. TearDown
// destroys the window, and all three with it, before `host` and `lang`, which the commands point
// to.
class MenusTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    menus = new TMonitorMenus(window.get());
    commands = new TMonitorCommands(&host, menus, window.get(), &lang);
    cbIsp = new QComboBox(window.get());
    // Index 0, 1 and 2 map to Alpha, Beta and Gamma in the checks that follow.
    for (const char* name : {"Alpha", "Beta", "Gamma"}) cbIsp->addItem(QString::fromLatin1(name));
    commands->setConnectionBox(cbIsp);
  }
  void TearDown() override { window.reset(); }

  // A program of the program directory that logs its arguments, one line per start.
  std::string fakeProgram(const std::string& name) {
    // The script appends its arguments as one line per start. A start with no arguments writes a
    // bare "\n", which is how tests see "started once, with no arguments".
    const std::string log = env.path(name + ".log");
    writeScript(env.path(name), "echo \"$@\" >> \"" + log + "\"\n");
    return log;
  }
  // An empty string means the program never ran, since the script creates the log on its first
  // start.
  std::string logOf(const std::string& name) { return env.exists(name + ".log") ? env.readFile(name + ".log") : ""; }

  // Separators become "-" so a whole menu layout can be compared as one vector.
  std::vector<std::string> texts(QMenu* menu) {
    std::vector<std::string> out;
    for (QAction* a : menu->actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return out;
  }

  RecordingHost host;
  core::TLanguage lang;
  std::unique_ptr<QWidget> window;
  TMonitorMenus* menus = nullptr;
  TMonitorCommands* commands = nullptr;
  QComboBox* cbIsp = nullptr;
};

// --- Language ----------------------------------------------------------------------

TEST_F(MenusTest, NoLanguageFileGivesSystemDesignCaptionsAndEmptyNotices) {
  // With no language files there is only the "System" entry and every label and tip is empty. The
  // captions are the built-in ones, and the title, weekday names, font and character set take
  // fixed values.
  const LanguageResult r = commands->LoadStartLanguage(0, false);
  EXPECT_FALSE(r.loaded);
  EXPECT_EQ(menus->languageNames(), std::vector<std::string>{"System"});
  EXPECT_TRUE(menus->muLanguage->actions().front()->isChecked() == false);
  EXPECT_TRUE(menus->muLanguage->menuAction()->isVisible());  // the user can switch
  // Covers every label index up to 166 and every main tip up to 69.
  for (int n = 0; n <= 166; ++n) EXPECT_EQ(lang.Label(n), "") << n;
  for (int n = 0; n <= 69; ++n) EXPECT_EQ(lang.TipsMain(n), "") << n;
  EXPECT_EQ(menus->ShowWindows1->text(), QStringLiteral("Show Window"));
  EXPECT_EQ(menus->exit1->text(), QStringLiteral("Quit!"));
  EXPECT_EQ(menus->ShowIPFlux2->text(), QStringLiteral("Show Ip&&Flux"));  // "&" kept as a letter
  // Style items are numbered from 1 in their captions, so Style[0] reads "Style 1".
  EXPECT_EQ(menus->Style[0]->text(), QStringLiteral("Style 1"));
  EXPECT_EQ(menus->Style[7]->text(), QStringLiteral("Style 8"));
  EXPECT_EQ(menus->Style[8]->text(), QStringLiteral("月流量+日流量+次流量"));
  // The first argument of LoadStartLanguage selects the checked style item: 0 here checks
  // Style[0].
  EXPECT_TRUE(menus->Style[0]->isChecked());
  EXPECT_EQ(r.title, "Tarrivo");  // the product name without a language file
  EXPECT_EQ(r.weekdayNames[0], "星期日");
  EXPECT_EQ(r.fontName, "Arial");
  EXPECT_EQ(r.charSet, 1);
  EXPECT_EQ(ApplicationTitle(lang, true), "Tarrivo");
}

// With the shipped files, `true` loads Chinese and style 6 is checked. Switching to English
// rewrites the captions, the weekday names and the tips, and stores the choice in language.ini.
TEST_F(MenusTest, ShippedLanguagesLoadAndSwitch) {
  env.copyProgramData();
  LanguageResult r = commands->LoadStartLanguage(6, true);
  ASSERT_TRUE(r.loaded);
  EXPECT_EQ(menus->languageNames(), (std::vector<std::string>{"Chinese", "English"}));
  EXPECT_TRUE(menus->muLanguage->actions()[0]->isChecked());
  EXPECT_EQ(menus->ShowWindows1->text(), QStringLiteral("显示主窗口"));
  EXPECT_EQ(menus->Connect1->menuAction()->text(), QStringLiteral("拨号上网"));
  EXPECT_TRUE(menus->Style[6]->isChecked());
  // The style caption comes from the language file's section text, so it tracks whatever that file
  // holds.
  EXPECT_EQ(menus->Style[6]->text(), QString::fromStdString(lang.Text("nbk_sys_step2", 183)));
  EXPECT_EQ(r.weekdayNames[6], "星期六");
  // One product name per language, from the language file.
  EXPECT_EQ(r.title, "Tarrivo 计时计费管理");
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Tarrivo 计时计费管理"));
  EXPECT_FALSE(lang.Label(50).empty());
  // The connection box's tooltip is main tip 21 of the loaded language.
  EXPECT_EQ(cbIsp->toolTip().toStdString(), lang.TipsMain(21));

  r = commands->SwitchLanguage("English");
  EXPECT_EQ(platform::GetPrivateProfileStringA("Now", "langset", "", env.path("setting/language.ini")), "English");
  EXPECT_EQ(menus->ShowWindows1->text(), QStringLiteral("Show Window"));
  EXPECT_EQ(menus->TranficLight1->text(), QStringLiteral("Tranfic Light"));
  EXPECT_EQ(r.weekdayNames[0], "Sunday");
  EXPECT_TRUE(menus->muLanguage->actions()[1]->isChecked());
  EXPECT_EQ(lang.TipsMain(9), "Dial to the Internet");
}

// --- PopupMenu1 ------------------------------------------------------------------------

TEST_F(MenusTest, DefaultDialMinusOneTakesTheConnectionAtDefaultIsp) {
  // DefaultDial "-1" means "the connection at index DefaultISP", here 2, which is Gamma. LastDial
  // names Beta directly.
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n\"DefaultDial\"=\"-1\"\n"
      "\"DefaultISP\"=dword:00000002\n\"LastDial\"=\"Beta\"\n");
  commands->PopupMenu1Popup();
  EXPECT_EQ(menus->SpeedDial1->text(), QStringLiteral("Gamma"));
  EXPECT_EQ(menus->ReDial1->text(), QStringLiteral("Beta"));
  // Last dialed is marked "# " and default "* " in the connection submenu; the other entries keep
  // their plain names.
  EXPECT_EQ(texts(menus->Connect1), (std::vector<std::string>{"Alpha", "# Beta", "* Gamma"}));

  // Traced in order: speed dial gives Gamma and redial gives Beta. The submenu item gives Beta
  // without its mark. Hot key 1 dials the default, Gamma, and hot key 2 the last, Beta.
  commands->SpeedDial1Click();
  commands->ReDial1Click();
  menus->Connect1->actions()[1]->trigger();  // "# Beta"
  commands->HotKey(1);
  commands->HotKey(2);
  EXPECT_EQ(host.dialed, (std::vector<std::string>{"Gamma", "Beta", "Beta", "Gamma", "Beta"}));
}

// With no stored values, the default resolves to DefaultISP 0 and the last connection to the box's
// current text. A DefaultDial other than "-1" is used as the name itself, even when it is not in
// the list and DefaultISP is out of range.
TEST_F(MenusTest, DefaultAndLastConnectionDefaults) {
  cbIsp->setCurrentIndex(1);
  EXPECT_EQ(commands->DefaultConnection(), "Alpha");  // DefaultDial "-1", DefaultISP 0
  EXPECT_EQ(commands->LastConnection(), "Beta");      // the current CBIsp text
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n\"DefaultDial\"=\"My ISP\"\n"
      "\"DefaultISP\"=dword:00000009\n");
  EXPECT_EQ(commands->DefaultConnection(), "My ISP");
}

// When the default and the last connection are the same, the two items
// still read differently: the words of the tray menu say which is which.
TEST_F(MenusTest, SpeedDialAndRedialItemsSayWhatTheyDo) {
  env.copyProgramData();
  env.importRegistry(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n\"DefaultDial\"=\"Beta\"\n"
      "\"LastDial\"=\"Beta\"\n");
  // For both languages, loading and switching must give the two items different prefixes from main
  // tips 37 and 38, each followed by the bracketed name. Both then dial Beta, four calls in all.
  for (bool chinese : {true, false}) {
    commands->LoadStartLanguage(0, chinese);
    commands->SwitchLanguage(chinese ? "Chinese" : "English");
    commands->PopupMenu1Popup();
    EXPECT_NE(menus->SpeedDial1->text(), menus->ReDial1->text());
    EXPECT_EQ(menus->SpeedDial1->text().toStdString(), lang.TipsMain(37) + "[Beta]");
    EXPECT_EQ(menus->ReDial1->text().toStdString(), lang.TipsMain(38) + "[Beta]");
    commands->SpeedDial1Click();
    commands->ReDial1Click();
  }
  EXPECT_EQ(host.dialed, (std::vector<std::string>{"Beta", "Beta", "Beta", "Beta"}));
}

// Show and Hide are enabled according to host visibility at the moment the menu is about to open,
// not when the item is triggered.
TEST_F(MenusTest, ShowAndHideFollowTheWindow) {
  host.visible = false;
  commands->PopupMenu1Popup();
  EXPECT_TRUE(menus->ShowWindows1->isEnabled());
  EXPECT_FALSE(menus->HideWindows1->isEnabled());
  host.visible = true;
  commands->PopupMenu1Popup();
  EXPECT_FALSE(menus->ShowWindows1->isEnabled());
  EXPECT_TRUE(menus->HideWindows1->isEnabled());
  menus->HideWindows1->trigger();
  menus->exit1->trigger();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"hide", "exit"}));
}

// --- Tray menu -----------------------------------------------------------------------

TEST_F(MenusTest, TrayMenuItemsIdsAndSeparators) {
  // The tray menu is built from the language with Gamma as default and Beta as last. Actions carry
  // numeric ids in their data, with the history submenu in the middle and exit last.
  env.copyProgramData();
  ASSERT_TRUE(lang.Load(core::LanguageFilePath("Chinese")));
  std::unique_ptr<QMenu> menu(TMonitorMenus::BuildTrayMenu(lang, "Gamma", "Beta"));
  std::vector<std::string> items;
  QMenu* history = nullptr;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator())
      items.push_back("-");
    else if (a->menu())
      items.push_back("sub"), history = a->menu();
    else
      items.push_back(std::to_string(a->data().toUInt()));
  }
  // Ids in display order; "sub" is the history submenu and "-" a separator.
  EXPECT_EQ(items, (std::vector<std::string>{"103", "104", "105", "-", "sub", "-", "102", "101", "110", "-", "100"}));
  ASSERT_NE(history, nullptr);
  std::vector<std::string> sub;
  for (QAction* a : history->actions()) sub.push_back(a->isSeparator() ? "-" : std::to_string(a->data().toUInt()));
  EXPECT_EQ(sub, (std::vector<std::string>{"160", "-", "161", "162", "163", "164", "165", "166"}));
  // The first two items follow the argument order of BuildTrayMenu: default first, then last.
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), lang.TipsMain(37) + "[Gamma]");
  EXPECT_EQ(menu->actions()[1]->text().toStdString(), lang.TipsMain(38) + "[Beta]");
  EXPECT_EQ(menu->actions()[8]->text(), QStringLiteral("查看消息列表"));
  EXPECT_EQ(history->menuAction()->text().toStdString(), lang.TipsMain(40));
  EXPECT_EQ(history->actions()[3]->text().toStdString(), lang.TipsMain(42));
}

// Item 161 starts the browser with no arguments. Message 1326 is held until a window of the
// expected class registers. Once it runs, item 166 posts 1331 at once and starts nothing, so the
// log still shows one start.
TEST_F(MenusTest, TrayItem161StartsTheBrowserAndPosts1326) {
  fakeProgram("browser");
  ASSERT_TRUE(commands->WMCommand(161));
  ASSERT_TRUE(pumpUntil([&] { return !logOf("browser").empty(); })) << "browser.exe was not started";
  // The browser's window appears a moment later; the message waits for it.
  FakeWindow detail("TFrmDetail");
  ASSERT_TRUE(pumpUntil([&] { return !detail.messages.empty(); }));
  EXPECT_EQ(detail.messages, std::vector<unsigned>{1326});

  // With the browser running nothing starts again; the view is posted at once.
  ASSERT_TRUE(commands->WMCommand(166));
  ASSERT_TRUE(pumpUntil([&] { return detail.messages.size() == 2; }));
  EXPECT_EQ(detail.messages.back(), 1331u);
  EXPECT_EQ(logOf("browser"), "\n");
}

// Hang-up also clears a pending redial, the mail item posts 1625 to the mail checker's window, and
// an unknown id returns false.
TEST_F(MenusTest, TrayCommandsReachTheirTargets) {
  FakeWindow mail("TfrmCheckMail");
  for (unsigned id : {kTrayHangUp, kTrayCheckVersion, kTrayNews, kTrayMail, kTrayExit})
    EXPECT_TRUE(commands->WMCommand(id));
  EXPECT_FALSE(commands->WMCommand(999));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"hangup", "clear-redial-pending", "version", "news", "exit"}));
  ASSERT_TRUE(pumpUntil([&] { return !mail.messages.empty(); }));
  EXPECT_EQ(mail.messages, std::vector<unsigned>{1625});
}

// --- Programs ----------------------------------------------------------------------

TEST_F(MenusTest, PasswordIsAskedOnlyWhenTheBrowserMustStart) {
  fakeProgram("browser");
  env.importRegistry("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Velquor\\Tarrivo]\n\"password\"=\"secret\"\n");
  int asked = 0;
  bool answer = false;
  commands->programs().passwordCheck = [&] {
    ++asked;
    // The check runs while the dialog flag is set, so a second request during it can see that a
    // prompt is already open.
    EXPECT_TRUE(commands->programs().passwordDialogOpen());
    return answer;
  };
  commands->Clerkess1Click();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(logOf("browser"), "");  // refused: nothing starts

  answer = true;
  commands->HotKey(5);
  EXPECT_EQ(asked, 2);
  ASSERT_TRUE(pumpUntil([&] { return !logOf("browser").empty(); }));

  // Running already: no password prompt, nothing started.
  FakeWindow detail("TfrmDetail");
  commands->Clerkess1Click();
  EXPECT_EQ(asked, 2);
}

// Starting the browser from button 3 also folds the shown display into mini-bar mode.
TEST_F(MenusTest, StartingTheBrowserCollapsesTheShownWindow) {
  fakeProgram("browser");
  window->show();
  auto* display = new TMonitorDisplay(window.get());
  commands->setDisplay(display);
  ASSERT_FALSE(display->MiniBarMode());
  commands->ButtonClick(3);
  EXPECT_TRUE(display->MiniBarMode());
  ASSERT_TRUE(pumpUntil([&] { return !logOf("browser").empty(); }));
}

// Hot key 4 starts the toolbox with "a" and the current connection's name, Gamma at index 2, and
// tells the running cleaner window with 1524.
TEST_F(MenusTest, ToolboxGetsTheCurrentConnectionAndThePopupCleanerIsTold) {
  fakeProgram("toolbox");
  FakeWindow cleaner("TfrmPopvanes");
  cbIsp->setCurrentIndex(2);
  commands->HotKey(4);
  ASSERT_TRUE(pumpUntil([&] { return !logOf("toolbox").empty(); }));
  EXPECT_EQ(logOf("toolbox"), "a Gamma\n");
  ASSERT_TRUE(pumpUntil([&] { return !cleaner.messages.empty(); }));
  EXPECT_EQ(cleaner.messages, std::vector<unsigned>{1524});
}

// With no corrector running, button 2 checks N9 and starts it with "-ledgora". With its window
// present, unchecking N9 posts 1725 to close it rather than starting another.
TEST_F(MenusTest, ClockCorrectorStartsOrCloses) {
  fakeProgram("clockmend");
  commands->ButtonClick(2);
  EXPECT_TRUE(menus->N9->isChecked());
  ASSERT_TRUE(pumpUntil([&] { return !logOf("clockmend").empty(); }));
  EXPECT_EQ(logOf("clockmend"), "-ledgora\n");
  FakeWindow clock("TfrmWorldTimer");
  menus->N9->trigger();
  EXPECT_FALSE(menus->N9->isChecked());
  ASSERT_TRUE(pumpUntil([&] { return !clock.messages.empty(); }));
  EXPECT_EQ(clock.messages, std::vector<unsigned>{1725});
}

// Each program starts once; later requests go to its window. The cleaner gets WM_CLOSE on a second
// click, and the silent check posts 1625 to the mail window.
TEST_F(MenusTest, PopupCleanerAndMailCheck) {
  fakeProgram("popvane");
  fakeProgram("mailvane");
  commands->ButtonClick(5);
  commands->ButtonClick(7);
  ASSERT_TRUE(pumpUntil([&] { return !logOf("popvane").empty() && !logOf("mailvane").empty(); }));
  EXPECT_EQ(logOf("mailvane"), "-a\n");
  FakeWindow cleaner("TfrmPopvanes");
  FakeWindow mail("TfrmCheckMail");
  commands->ButtonClick(5);
  commands->CheckMailSilently();
  ASSERT_TRUE(pumpUntil([&] { return !cleaner.messages.empty() && !mail.messages.empty(); }));
  EXPECT_EQ(cleaner.messages, std::vector<unsigned>{kit::WM_CLOSE});
  EXPECT_EQ(mail.messages, std::vector<unsigned>{1625});
  EXPECT_EQ(logOf("popvane"), "\n");  // started once only
}

TEST_F(MenusTest, MissingProgramsSimplyDoNotStart) {
  // Neither the suite's programs nor the desktop's opener or mail program.
  tarrivo::testing::ScopedEnv vars;
  vars.set("PATH", env.path("nothing"));
  vars.set("TARRIVO_OPEN_CMD", env.path("nothing/xdg-open"));
  // Buttons 3 to 6 fail without any notice. Only the mail button, the guide and the editor report
  // what is missing, in that order.
  for (int b : {3, 4, 5, 6}) commands->ButtonClick(b);
  EXPECT_FALSE(commands->programs().StartCatcher());
  EXPECT_TRUE(host.popups.empty());
  // What has a desktop equivalent, and the user guide, say what is missing.
  commands->ButtonClick(7);
  commands->ButtonClick(8);
  EXPECT_FALSE(commands->programs().StartEditor());
  EXPECT_EQ(host.popups, (std::vector<std::string>{"xdg-email is not installed.", "help/guide.html is not installed.",
                                                   "xdg-open is not installed."}));
}

// With no Dialer.exe in the windows directory, button 9 shows label 51. Once the script exists it
// starts, and no further notice appears.
TEST_F(MenusTest, PhoneDialerFromTheWindowsDirectoryOrLabel51) {
  env.copyProgramData();
  commands->LoadStartLanguage(0, true);
  commands->ButtonClick(9);
  ASSERT_EQ(host.popups.size(), 1u);
  EXPECT_EQ(host.popups[0], lang.Label(51));
  EXPECT_FALSE(host.popups[0].empty());

  std::filesystem::create_directories(env.path("windows"));
  writeScript(env.path("windows/Dialer.exe"), "echo started >> \"$TARRIVO_HOME/dialer.log\"\n");
  commands->ButtonClick(9);
  ASSERT_TRUE(pumpUntil([&] { return !logOf("dialer").empty(); }));
  EXPECT_EQ(host.popups.size(), 1u);
}

// Button 0 resets the redial count before dialing. Button 1 hangs up. Hot key 3 hangs up and
// clears a pending redial.
TEST_F(MenusTest, WindowButtonsAndHotKeys) {
  commands->ButtonClick(0);
  commands->ButtonClick(1);
  commands->ButtonClick(kHideButton);
  commands->ButtonClick(kExitButton);
  commands->HotKey(3);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"clear-redial-count", "dial", "hangup", "hide", "exit", "hangup",
                                                  "clear-redial-pending"}));
}

// Most hints are main tips of the loaded language. Button 2 reuses N9's caption, and button 5
// changes with the language. No button is left without a hint.
TEST_F(MenusTest, ButtonHintsComeFromTheLanguageFile) {
  env.copyProgramData();
  commands->LoadStartLanguage(0, true);
  EXPECT_EQ(commands->ButtonHint(0).toStdString(), lang.TipsMain(9));
  EXPECT_EQ(commands->ButtonHint(3).toStdString(), lang.TipsMain(8));
  EXPECT_EQ(commands->ButtonHint(kExitButton).toStdString(), lang.TipsMain(19));
  EXPECT_EQ(commands->ButtonHint(2), QStringLiteral("校正时钟"));   // the caption of N9
  EXPECT_EQ(commands->ButtonHint(5), QStringLiteral("IE过滤器!"));  // code page 936
  for (int b = 0; b < kButtonCount; ++b) EXPECT_FALSE(commands->ButtonHint(b).isEmpty()) << b;
  commands->LoadStartLanguage(0, false);
  EXPECT_EQ(commands->ButtonHint(5), QStringLiteral("IE-Popup Cleaner!"));
}

// Each display item writes its setting at once. Style 8 goes to DispMsgStat and to the host, and
// the speed light sets the tray icon and unchecks the traffic light. The IP item sets ShowFlux in
// both the store and the display, and TinyWin follows RunTiny1's check. AutoSize switches to the
// mini bar, and AlwaysOnTop asks the host to raise the window.
TEST_F(MenusTest, DisplayOptionItemsWriteTheirValues) {
  window->show();
  auto* display = new TMonitorDisplay(window.get());
  commands->setDisplay(display);
  menus->Style[8]->trigger();
  menus->SpeedLight1->trigger();
  menus->ShowIPinMiniBar1->trigger();
  menus->RunTiny1->trigger();
  const core::RegKey root = core::RegKey::root({}, false);
  EXPECT_EQ(root.integer("DispMsgStat", -1), 8);
  EXPECT_EQ(host.style, 8);
  EXPECT_EQ(core::RegKey::root("Skin", false).integer("TrayIcon", -1), 1);
  EXPECT_TRUE(menus->SpeedLight1->isChecked());
  EXPECT_FALSE(menus->TranficLight1->isChecked());
  EXPECT_EQ(root.integer("ShowFlux", -1), 1);
  EXPECT_EQ(display->state().ShowFlux, 1);
  EXPECT_EQ(root.boolean("TinyWin", true), menus->RunTiny1->isChecked());
  menus->AutoSize1->trigger();
  EXPECT_TRUE(menus->AutoSize1->isChecked());
  EXPECT_TRUE(display->MiniBarMode());
  EXPECT_TRUE(root.boolean("AutoSize", false));
  menus->AlwaysOnTop1->trigger();
  EXPECT_EQ(host.calls.back(), "ztop");
}

// Registering writes an icon file next to the program and fills the browser button key. The menu
// status bar text is the hint followed by a space and the program path, and the script value is
// empty.
TEST_F(MenusTest, BrowserToolbarButtonValues) {
  const std::string exe = env.home() + "/tollgauge";
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::blue);
  const std::string icon = RegisterBrowserButton(exe, "Orvane-ADSL计时计费管理 (豪华)",
                                                 "Orvane-ADSL计时计费管理 (豪华)", QIcon(QPixmap::fromImage(img)));
  EXPECT_EQ(icon, env.home() + "/tollgauge.ico");
  EXPECT_TRUE(env.exists("tollgauge.ico"));
  const core::RegKey key(platform::HKEY_LOCAL_MACHINE, kBrowserButtonKey, false);
  ASSERT_TRUE(key.isOpen());
  EXPECT_EQ(key.text("ButtonText"), "Orvane-ADSL计时计费管理 (豪华)");
  EXPECT_EQ(key.text("Default Visible"), "yes");
  EXPECT_EQ(key.text("Exec"), exe);
  EXPECT_EQ(key.text("Icon"), icon);
  EXPECT_EQ(key.text("HotIcon"), icon);
  EXPECT_EQ(key.text("MenuText"), "Orvane-ADSL计时计费管理 (豪华)");
  EXPECT_EQ(key.text("MenuStatusBar"), "Orvane-ADSL计时计费管理 (豪华) " + exe);
  EXPECT_EQ(key.text("script", "x"), "");
  EXPECT_EQ(key.text("CLSID"), "{1FBA04EE-3024-11D2-8F1F-0000F87ABD16}");
  EXPECT_EQ(key.text("ClsidExtension"), "{57E91B47-F1EA-11D1-B792-444553540000}");
  // An existing icon file is left alone.
  env.writeFile("tollgauge.ico", "mine");
  RegisterBrowserButton(exe + ".exe", "t", "h", QIcon(QPixmap::fromImage(img)));
  EXPECT_EQ(env.readFile("tollgauge.ico"), "mine");
}

// Controls whose outside program is not part of the suite use the desktop's
// equivalent, or say that it is not installed.
TEST_F(MenusTest, OutsideProgramsFallBackToTheDesktop) {
  env.copyProgramData();
  const std::string opener = fakeProgram("opener");
  tarrivo::testing::ScopedEnv vars;
  vars.set("TARRIVO_OPEN_CMD", env.path("opener"));
  // The editor item: the desktop's editor opens the notes file.
  menus->Editor1->trigger();
  ASSERT_TRUE(pumpUntil([&] { return logOf("opener").find("notes.txt") != std::string::npos; })) << logOf("opener");
  // The notes file is created under tmp before the opener is asked to show it.
  EXPECT_TRUE(env.exists("tmp/notes.txt"));
  // Help: the user guide of the chosen language (Chinese here).
  menus->Search1->trigger();
  ASSERT_TRUE(pumpUntil([&] { return logOf("opener").find("guide.zh.html") != std::string::npos; })) << logOf("opener");
  // Mail: without the suite's checker, the desktop's mail program...
  std::filesystem::create_directories(env.path("bin"));
  writeScript(env.path("bin/xdg-email"), "echo \"$@\" >> \"" + env.path("xdg-email.log") + "\"\n");
  vars.set("PATH", env.path("bin"));
  commands->ButtonClick(7);
  ASSERT_TRUE(pumpUntil([&] { return env.exists("xdg-email.log"); }));
  EXPECT_TRUE(host.popups.empty());
  // ...and when there is none, a notice says so.
  vars.set("PATH", env.path("nothing"));
  commands->ButtonClick(7);
  ASSERT_EQ(host.popups.size(), 1u);
  EXPECT_NE(host.popups[0].find("xdg-email"), std::string::npos) << host.popups[0];
  // The background check never opens a window.
  commands->CheckMailSilently();
  EXPECT_EQ(host.popups.size(), 1u);
}

// The maker's items need an address; news and upgrade say when they are off.
TEST_F(MenusTest, HelpItemsFollowTheirSettings) {
  QMetaObject::invokeMethod(menus->PopupMenu1, "aboutToShow");
  EXPECT_FALSE(menus->homepage1->isVisible());
  EXPECT_FALSE(menus->MailtoAuthor1->isVisible());
  EXPECT_FALSE(menus->CheckNewVersion1->isEnabled());
  // While no upgrade server is set, the item is disabled and says why in its caption.
  EXPECT_TRUE(menus->CheckNewVersion1->text().endsWith(QStringLiteral(" (off: no server set)")));
  core::RegKey root = core::RegKey::root({}, true);
  root.setText("MakerHomePage", "http://home.test.lan/");
  root.setText("UpgradeServer", "up.test.lan");
  QMetaObject::invokeMethod(menus->PopupMenu1, "aboutToShow");
  EXPECT_TRUE(menus->homepage1->isVisible());
  EXPECT_FALSE(menus->MailtoAuthor1->isVisible());
  EXPECT_TRUE(menus->CheckNewVersion1->isEnabled());
  EXPECT_FALSE(menus->CheckNewVersion1->text().contains(QStringLiteral("(off")));
}

}  // namespace
}  // namespace tarrivo::monitor
