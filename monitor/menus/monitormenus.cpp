/*
 * Builds the monitor's popup menu tree and later swaps in the captions from a language file,
 * finding each action by its design object name through the key table below. The constructor must
 * run first: it creates PopupMenu1, its submenus and the exclusive QActionGroups (styles, icon
 * mode, mini bar content, languages), so only one item of each group is checked. The connection
 * and language submenus are emptied and refilled on request, and each of their items stores its
 * caption or name as data and re-emits it through a signal when chosen. The tray menu is static
 * and separate: it is built from the language alone, and each item carries a command id as data.
 */
#include "monitor/menus/monitormenus.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QWidget>

#include "core/accounts/account.h"
#include "core/text/pub.h"
#include "kit/langtexts.h"
#include "monitor/meter/displaywords.h"

namespace tarrivo::monitor {

namespace {

// Menu texts keep "&" as a letter, not as a mnemonic mark.
QString menuText(const std::string& s) {
  QString t = QString::fromStdString(s);
  // A caption such as "Show Ip&Flux" becomes "Show Ip&&Flux", which Qt draws as one "&" instead of
  // underlining the F.
  t.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return t;
}

// One row maps a key of section "Control_main" to the object name of the action it retitles, with
// the design caption as the fallback passed to lang.Text.
struct Caption {
  int key;
  const char* item;
  const char* def;
};

// Captions of "Control_main": key, menu item, design caption.
constexpr Caption kCaptions[] = {
    {1, "ShowWindows1", "Show Window"},
    {2, "HideWindows1", "Hide Window"},
    {3, "hangup1", "Hang Up"},
    {4, "Connect1", "Dial to Net"},
    {5, "Clerkess1", "History"},
    {6, "Display1", "Display"},
    {7, "tool1", "ToolBox"},
    {8, "Search1", "How to..."},
    {9, "homepage1", "Visit My Home"},
    {10, "exit1", "Quit!"},
    {11, "AlwaysOnTop1", "Stay on Top!"},
    {12, "AutoSize1", "Auto Zoom"},
    {13, "CheckNewMail1", "Check Email"},
    {14, "MailtoAuthor1", "Mail to Author"},
    {15, "muLanguage", "Language"},
    {16, "Options1", "Options"},
    {17, "icons1", "Speed Style"},
    {18, "MiniBar1", "Mini Bar"},
    {19, "TranficLight1", "Tranfic Light"},
    {20, "SpeedLight1", "Speed Light"},
    {21, "WatchStatus1", "Watch Status"},
    {22, "ReadHistoryNews1", "查看消息列表"},
    {23, "CheckNewVersion1", "Check New Version!"},
    {24, "checkDialTime1", "Check the Dial Timer"},
    {25, "N9", "Correct Clock"},
    {26, "Help1", "Help"},
    {27, "ShowIPFlux1", "Show Additions in MiniBar"},
    {28, "ShowFluxinMiniBar1", "Show Flux"},
    {29, "ShowIPinMiniBar1", "Show Ip"},
    {30, "ShowIPFlux2", "Show Ip&Flux"},
    {31, "DoubleMinibar1", "Double Minibar"},
    {32, "RunTiny1", "Run Tiny Window When in Tray"},
};

// Style items: their "nbk_sys_step2" keys (Style91's caption is a word of
// the monitor's own section).
constexpr std::array<int, 8> kStyleKeys = {7, 8, 9, 10, 11, 12, 183, 184};

}  // namespace

// One product name per language, from the language file (the edition is
// not part of it).
std::string ApplicationTitle(const core::TLanguage& lang, bool) {
  // The second parameter is not read. The title depends only on the language.
  return core::ProgramWindowTitle(lang, core::ProgramTitle::kMonitor);
}

std::string ConnectionFromCaption(const std::string& caption) {
  std::string c = core::Trim(caption);
  // rfind(..., 0) == 0 is a starts-with test. Only one mark is removed, so "  * Home " trims to "*
  // Home" and then to "Home", while "* # x" gives "# x".
  if (c.rfind("* ", 0) == 0 || c.rfind("# ", 0) == 0) c = core::Trim(c.substr(2));
  return c;
}

// The order of the calls is the order of the menu. Every object name set here is what LoadLanguage
// matches against kCaptions. The menus belong to `window` and the action groups to this object.
TMonitorMenus::TMonitorMenus(QWidget* window) : QObject(window), window_(window) {
  PopupMenu1 = new QMenu(window);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  QMenu* m = PopupMenu1;
  ShowWindows1 = item(m, "ShowWindows1", "Show Window");
  HideWindows1 = item(m, "HideWindows1", "Hide Window");
  m->addSeparator();
  Connect1 = submenu(m, "Connect1", "Dial to Net");
  SpeedDial1 = item(m, "SpeedDial1", "Speed Dial");
  ReDial1 = item(m, "ReDial1", "ReDial");
  hangup1 = item(m, "hangup1", "Hang Up");
  m->addSeparator();
  Clerkess1 = item(m, "Clerkess1", "History");
  tool1 = item(m, "tool1", "ToolBox");
  CheckNewMail1 = item(m, "CheckNewMail1", "Check Email");
  N9 = item(m, "N9", "Correct Clock", true);
  Editor1 = item(m, "Editor1", "Editor");
  m->addSeparator();

  Display1 = submenu(m, "Display1", "Display");
  AlwaysOnTop1 = item(Display1, "AlwaysOnTop1", "Stay on Top!", true);
  WatchStatus1 = submenu(Display1, "WatchStatus1", "Watch Status");
  styleGroup_ = new QActionGroup(this);
  // There are nine items, styles 0 to 8. For i = 2 the name is "Style31", the caption is "Style 3"
  // and the data is 2. Only i = 8 ("Style91") takes its caption from the monitor's own words.
  // These items bypass item() and have no kCaptions rows, so LoadLanguage retitles them through
  // kStyleKeys.
  for (int i = 0; i < 9; ++i) {
    const std::string name = "Style" + std::to_string(i + 1) + "1";
    const std::string caption = i < 8 ? "Style " + std::to_string(i + 1) : DisplayWords()[Word::kStyle91];
    QAction* a = WatchStatus1->addAction(menuText(caption));
    a->setObjectName(QString::fromStdString(name));
    a->setCheckable(true);
    a->setData(i);
    styleGroup_->addAction(a);
    Style[static_cast<std::size_t>(i)] = a;
  }
  icons1 = submenu(Display1, "icons1", "Speed Style");
  iconGroup_ = new QActionGroup(this);
  TranficLight1 = item(icons1, "TranficLight1", "Tranfic Light", true);
  SpeedLight1 = item(icons1, "SpeedLight1", "Speed Light", true);
  // Grouping makes the two icon modes exclusive, which matches CheckTrayIconMode's 0 or 1.
  iconGroup_->addAction(TranficLight1);
  iconGroup_->addAction(SpeedLight1);

  MiniBar1 = submenu(m, "MiniBar1", "Mini Bar");
  AutoSize1 = item(MiniBar1, "AutoSize1", "Auto Zoom", true);
  DoubleMinibar1 = item(MiniBar1, "DoubleMinibar1", "Double Minibar", true);
  ShowIPFlux1 = submenu(MiniBar1, "ShowIPFlux1", "Show Additions in MiniBar");
  fluxGroup_ = new QActionGroup(this);
  ShowFluxinMiniBar1 = item(ShowIPFlux1, "ShowFluxinMiniBar1", "Show Flux", true);
  ShowIPinMiniBar1 = item(ShowIPFlux1, "ShowIPinMiniBar1", "Show Ip", true);
  ShowIPFlux2 = item(ShowIPFlux1, "ShowIPFlux2", "Show Ip&Flux", true);
  for (QAction* a : {ShowFluxinMiniBar1, ShowIPinMiniBar1, ShowIPFlux2}) fluxGroup_->addAction(a);

  Options1 = submenu(m, "Options1", "Options");
  RunTiny1 = item(Options1, "RunTiny1", "Run Tiny Window When in Tray", true);
  checkDialTime1 = item(Options1, "checkDialTime1", "Check the Dial Timer", true);

  muLanguage = submenu(m, "muLanguage", "Language");
  // The language submenu starts empty, and BuildLanguageMenu fills it.
  languageGroup_ = new QActionGroup(this);

  m->addSeparator();
  Help1 = submenu(m, "Help1", "Help");
  Search1 = item(Help1, "Search1", "How to...");
  ReadHistoryNews1 = item(Help1, "ReadHistoryNews1", "查看消息列表");
  CheckNewVersion1 = item(Help1, "CheckNewVersion1", "Check New Version!");
  homepage1 = item(Help1, "homepage1", "Visit My Home");
  MailtoAuthor1 = item(Help1, "MailtoAuthor1", "Mail to Author");
  m->addSeparator();
  exit1 = item(m, "exit1", "Quit!");
}

QAction* TMonitorMenus::item(QMenu* menu, const char* name, const char* caption, bool checkable) {
  QAction* a = menu->addAction(menuText(caption));
  a->setObjectName(QLatin1String(name));
  a->setCheckable(checkable);
  return a;
}

// The name is set on both the QMenu and its menuAction, so the recursive findChildren in
// LoadLanguage finds the submenu's title action, and its setText retitles the submenu.
QMenu* TMonitorMenus::submenu(QMenu* menu, const char* name, const char* caption) {
  QMenu* sub = menu->addMenu(menuText(caption));
  sub->setObjectName(QLatin1String(name));
  sub->menuAction()->setObjectName(QLatin1String(name));
  return sub;
}

void TMonitorMenus::BuildLanguageMenu(const std::string& current) {
  // actions() returns a copy of the list, so removing items inside the loop is fine. deleteLater
  // defers destruction to the event loop, so an item whose triggered handler is still running is
  // not destroyed under it.
  for (QAction* a : muLanguage->actions()) {
    languageGroup_->removeAction(a);
    muLanguage->removeAction(a);
    a->deleteLater();
  }
  for (const std::string& name : core::ListLanguageNames()) {
    QAction* a = muLanguage->addAction(menuText(name));
    a->setCheckable(true);
    a->setData(QString::fromStdString(name));
    // The current language is checked without regard to case, so "english" matches a file named
    // "English".
    a->setChecked(core::SameTextNoCase(name, current));
    languageGroup_->addAction(a);
    connect(a, &QAction::triggered, this, [this, a] { emit languageChosen(a->data().toString()); });
  }
}

std::vector<std::string> TMonitorMenus::languageNames() const {
  std::vector<std::string> names;
  // The names are read back from the item data in menu order. The list is empty before
  // BuildLanguageMenu has run.
  for (const QAction* a : muLanguage->actions()) names.push_back(a->data().toString().toStdString());
  return names;
}

LanguageResult TMonitorMenus::LoadLanguage(core::TLanguage& lang, const std::string& file, int dispMsgStat,
                                           bool chinese) {
  LanguageResult r;
  r.loaded = lang.Load(file);
  // The char set and the font are read whether or not r.loaded is true.
  r.charSet = lang.Int("Language", "CharSet", 1);
  r.fontName = lang.Text("language", "FontName", "Arial");
  r.title = ApplicationTitle(lang, chinese);

  // Every item and submenu action carries its design name.
  const QList<QAction*> all = PopupMenu1->findChildren<QAction*>();
  // Every table row is compared with every action. SpeedDial1 and ReDial1 have no row and keep
  // their design captions, and Editor1 gets its caption from "Tips_main" just below.
  for (const Caption& c : kCaptions) {
    for (QAction* a : all)
      if (a->objectName() == QLatin1String(c.item)) a->setText(menuText(lang.Text("Control_main", c.key, c.def)));
  }
  for (std::size_t i = 0; i < kStyleKeys.size(); ++i)
    Style[i]->setText(menuText(lang.Text("nbk_sys_step2", kStyleKeys[i], "Style " + std::to_string(i + 1))));
  Editor1->setText(menuText(lang.Text("Tips_main", 11, "Editor")));
  // The ninth style caption is read again with the loaded language, since the constructor used
  // DisplayWords() without it.
  Style[8]->setText(menuText(DisplayWords(lang, chinese)[Word::kStyle91]));
  CheckStyle(dispMsgStat);

  const auto defaults = core::DefaultWeekdayNames();
  for (int i = 0; i < 7; ++i)
    r.weekdayNames[static_cast<std::size_t>(i)] =
        lang.Text("pnl_ISP_Step4", 11 + i, defaults[static_cast<std::size_t>(i)]);
  if (window_) {
    QFont f = window_->font();
    // An empty font name keeps the window's current family.
    if (!r.fontName.empty()) f.setFamily(QString::fromStdString(r.fontName));
    window_->setFont(f);
    kit::ApplyProgramTitle(window_, lang, core::ProgramTitle::kMonitor);
  }
  return r;
}

void TMonitorMenus::CheckStyle(int style) {
  // Each item is checked exactly when its index equals `style`, so style 8 checks the Style91
  // item.
  for (int i = 0; i < 9; ++i) Style[static_cast<std::size_t>(i)]->setChecked(i == style);
}

void TMonitorMenus::CheckShowFlux(int mode) {
  // Mode 0 is flux, 1 is IP and 2 is both.
  ShowFluxinMiniBar1->setChecked(mode == 0);
  ShowIPinMiniBar1->setChecked(mode == 1);
  ShowIPFlux2->setChecked(mode == 2);
}

void TMonitorMenus::CheckTrayIconMode(int mode) {
  TranficLight1->setChecked(mode == 0);
  SpeedLight1->setChecked(mode == 1);
}

void TMonitorMenus::RebuildConnections(const std::vector<std::string>& names, const std::string& defaultName,
                                       const std::string& lastName) {
  for (QAction* a : Connect1->actions()) {
    Connect1->removeAction(a);
    a->deleteLater();
  }
  for (const std::string& name : names) {
    std::string caption = name;
    // The default mark wins when a name is both the default and the last one, so with default "A"
    // and last "A" the caption is "* A". The marked caption is also stored as data, so receivers
    // of connectionChosen use ConnectionFromCaption to get the name back.
    if (name == defaultName)
      caption = "* " + name;
    else if (name == lastName)
      caption = "# " + name;
    QAction* a = Connect1->addAction(menuText(caption));
    a->setData(QString::fromStdString(caption));
    connect(a, &QAction::triggered, this, [this, a] { emit connectionChosen(a->data().toString()); });
  }
}

QMenu* TMonitorMenus::BuildTrayMenu(const core::TLanguage& lang, const std::string& defaultName,
                                    const std::string& lastName, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("TrayMenu"));
  // The id is stored as the action's data, which is how the caller tells the chosen command.
  auto add = [](QMenu* m, unsigned id, const std::string& caption) {
    QAction* a = m->addAction(menuText(caption));
    a->setData(id);
    return a;
  };
  add(menu, kTraySpeedDial, lang.TipsMain(37) + "[" + defaultName + "]");
  add(menu, kTrayRedial, lang.TipsMain(38) + "[" + lastName + "]");
  add(menu, kTrayHangUp, lang.TipsMain(39));
  menu->addSeparator();
  QMenu* history = menu->addMenu(menuText(lang.TipsMain(40)));
  history->setObjectName(QStringLiteral("TrayHistory"));
  add(history, kTrayHistoryFirst, lang.TipsMain(40));
  history->addSeparator();
  for (unsigned id = kTrayHistoryFirst + 1; id <= kTrayHistoryLast; ++id)
    add(history, id, lang.TipsMain(static_cast<int>(41 + id - (kTrayHistoryFirst + 1))));
  menu->addSeparator();
  add(menu, kTrayMail, lang.TipsMain(66));
  add(menu, kTrayCheckVersion, lang.TipsMain(67));
  // The news item shares its caption key with ReadHistoryNews1.
  add(menu, kTrayNews, lang.Text("Control_main", 22, "查看消息列表"));
  menu->addSeparator();
  add(menu, kTrayExit, lang.TipsMain(69));
  return menu;
}

}  // namespace tarrivo::monitor
