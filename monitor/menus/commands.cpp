/*
 * TMonitorCommands turns menu items, tray-menu ids, hot keys and window buttons into calls on the
 * CommandHost, the sibling-program launcher and the optional display. The constructor wires every
 * menu item at once. setDisplay and setConnectionBox may come later, or never: without a display,
 * option choices go straight to the settings. PopupMenu1Popup recomputes the connection captions
 * and item states before the popup opens. The dial commands call it too, so they always act on
 * fresh data. Language changes rebuild the language menu and reload the shared TLanguage.
 */
#include "monitor/menus/commands.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QWidget>

#include "core/settings/maker.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/language.h"
#include "core/text/pub.h"
#include "kit/langtexts.h"
#include "kit/tray.h"
#include "monitor/display/maindisplay.h"
#include "monitor/meter/displaywords.h"
#include "monitor/news/fetch.h"
#include "platform/codepage.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace tarrivo::monitor {

namespace settings = core::settings;

// A null host is replaced by noHost_, whose defaults do nothing, so host_ is never null. A null
// parent makes the window the owner.
TMonitorCommands::TMonitorCommands(CommandHost* host, TMonitorMenus* menus, QWidget* window, core::TLanguage* lang,
                                   QObject* parent)
    : QObject(parent ? parent : window),
      host_(host ? host : &noHost_),
      menus_(menus),
      window_(window),
      lang_(lang),
      programs_(new TSiblingPrograms(window)) {
  chinese_ = core::ChineseTexts();
  // Collapsing happens only while the main window is shown and not yet in mini-bar mode. Otherwise
  // it would toggle the mini bar back out.
  programs_->collapseToMiniBar = [this] {
    if (display_ && host_->MainWindowVisible() && !display_->MiniBarMode()) display_->ToggleMiniBar();
  };
  programs_->notice = [this](const std::string& text) { host_->ShowPopupMessage(text); };
  connectMenus();
}

void TMonitorCommands::setDisplay(TMonitorDisplay* display) {
  display_ = display;
  // A null display clears the pointer and leaves the menu check marks as they were.
  if (!display) return;
  // Called again after the skin is read: one connection only.
  connect(display, &TMonitorDisplay::buttonClicked, this, &TMonitorCommands::ButtonClick, Qt::UniqueConnection);
  display->setHintProvider([this](int b) { return ButtonHint(b); });
  // The check marks are copied from the display's state, so the menus match the skin that was just
  // read.
  const DisplayState& s = display->state();
  menus_->AutoSize1->setChecked(s.AutoSize);
  menus_->DoubleMinibar1->setChecked(s.DoubleMinibar);
  menus_->CheckShowFlux(s.ShowFlux);
  menus_->CheckTrayIconMode(display->TrayIconMode());
  menus_->CheckStyle(display->options().DispMsgStat);
}

void TMonitorCommands::setConnectionBox(QComboBox* cbIsp) { cbIsp_ = cbIsp; }

void TMonitorCommands::connectMenus() {
  TMonitorMenus& m = *menus_;
  connect(m.PopupMenu1, &QMenu::aboutToShow, this, &TMonitorCommands::PopupMenu1Popup);
  connect(m.ShowWindows1, &QAction::triggered, this, [this] { host_->ShowMainWindow(); });
  connect(m.HideWindows1, &QAction::triggered, this, [this] { host_->HideToTray(); });
  connect(&m, &TMonitorMenus::connectionChosen, this,
          [this](const QString& caption) { host_->DialConnection(ConnectionFromCaption(caption.toStdString())); });
  connect(m.SpeedDial1, &QAction::triggered, this, &TMonitorCommands::SpeedDial1Click);
  connect(m.ReDial1, &QAction::triggered, this, &TMonitorCommands::ReDial1Click);
  connect(m.hangup1, &QAction::triggered, this, &TMonitorCommands::hangup1Click);
  connect(m.Clerkess1, &QAction::triggered, this, &TMonitorCommands::Clerkess1Click);
  connect(m.tool1, &QAction::triggered, this, &TMonitorCommands::tool1Click);
  connect(m.CheckNewMail1, &QAction::triggered, this, &TMonitorCommands::CheckNewMail1Click);
  connect(m.N9, &QAction::triggered, this, &TMonitorCommands::N9Click);
  connect(m.Editor1, &QAction::triggered, this, &TMonitorCommands::EditorClick);
  connect(m.AlwaysOnTop1, &QAction::triggered, this, &TMonitorCommands::AlwaysOnTop1Click);
  // The nine style items pass their index 0 to 8 as the style. The index is captured by value, so
  // each lambda keeps its own number.
  for (int i = 0; i < 9; ++i)
    connect(m.Style[static_cast<std::size_t>(i)], &QAction::triggered, this, [this, i] { StyleClick(i); });
  // Either way the radio mark is set by hand, because the choice may have come from the display or
  // from the settings path.
  connect(m.TranficLight1, &QAction::triggered, this, [this] {
    if (display_)
      display_->setTrayIconMode(0);
    else
      WriteTrayIconMode(0);
    menus_->CheckTrayIconMode(0);
  });
  connect(m.SpeedLight1, &QAction::triggered, this, [this] {
    if (display_)
      display_->setTrayIconMode(1);
    else
      WriteTrayIconMode(1);
    menus_->CheckTrayIconMode(1);
  });
  // With a display, the display toggles its own state and the mark is re-read from it rather than
  // trusting `on`. Without one, the action's new check state is written as is.
  connect(m.AutoSize1, &QAction::triggered, this, [this](bool on) {
    if (display_) {
      display_->AutoSizeClick();
      menus_->AutoSize1->setChecked(display_->state().AutoSize);
    } else {
      WriteAutoSize(on);
    }
  });
  connect(m.DoubleMinibar1, &QAction::triggered, this, [this](bool on) {
    if (display_) {
      display_->DoubleMinibarClick();
      menus_->DoubleMinibar1->setChecked(display_->state().DoubleMinibar);
    } else {
      WriteDoubleMinibar(on);
    }
  });
  // Shared by the three mini-bar items, which pass modes 0, 1 and 2 in menu order.
  auto flux = [this](int mode) {
    if (display_)
      display_->setShowFlux(mode);
    else
      WriteShowFlux(mode);
    menus_->CheckShowFlux(mode);
  };
  connect(m.ShowFluxinMiniBar1, &QAction::triggered, this, [flux] { flux(0); });
  connect(m.ShowIPinMiniBar1, &QAction::triggered, this, [flux] { flux(1); });
  connect(m.ShowIPFlux2, &QAction::triggered, this, [flux] { flux(2); });
  connect(m.RunTiny1, &QAction::triggered, this, &TMonitorCommands::RunTiny1Click);
  // checkDialTime1 only keeps its check mark (read by the dial command).
  connect(m.Search1, &QAction::triggered, this, &TMonitorCommands::sbnSearchClick);
  connect(m.ReadHistoryNews1, &QAction::triggered, this, [this] { host_->ReadHistoryNews(); });
  connect(m.CheckNewVersion1, &QAction::triggered, this, [this] { host_->CheckNewVersion(); });
  connect(m.homepage1, &QAction::triggered, this, [this] { programs_->HomePage(); });
  connect(m.MailtoAuthor1, &QAction::triggered, this, [this] { programs_->MailToAuthor(); });
  connect(m.exit1, &QAction::triggered, this, [this] { host_->RequestExit(); });
  connect(&m, &TMonitorMenus::languageChosen, this,
          [this](const QString& name) { SwitchLanguage(name.toStdString()); });
}

// --- Connections ---------------------------------------------------------------------

std::vector<std::string> TMonitorCommands::connectionTexts() const {
  std::vector<std::string> names;
  // Without a connection box the list is empty, and the submenu gets no connection items.
  if (!cbIsp_) return names;
  for (int i = 0; i < cbIsp_->count(); ++i) names.push_back(cbIsp_->itemText(i).toStdString());
  return names;
}

std::string TMonitorCommands::currentConnectionName() const {
  if (!cbIsp_) return {};
  const int i = cbIsp_->currentIndex();
  // The item's data keeps the full name where the shown text was shortened.
  if (i >= 0) {
    const QString full = cbIsp_->itemData(i).toString();
    if (!full.isEmpty()) return core::Trim(full.toStdString());
  }
  return core::Trim(cbIsp_->currentText().toStdString());
}

// A DefaultDial that differs from its declared default wins. Otherwise DefaultISP indexes the box:
// with three items, index 2 gives the third text. With two items, or with no box, the result is
// empty.
std::string TMonitorCommands::DefaultConnection() const {
  const core::RegKey root = settings::OpenKey(settings::root::key, {}, true);
  const std::string dial = settings::Read(root, settings::root::DefaultDial);
  if (dial != settings::root::DefaultDial.def) return dial;
  const int index = settings::Read(root, settings::root::DefaultISP);
  if (cbIsp_ && index >= 0 && index < cbIsp_->count()) return cbIsp_->itemText(index).toStdString();
  return {};
}

std::string TMonitorCommands::LastConnection() const {
  const std::string current = cbIsp_ ? cbIsp_->currentText().toStdString() : std::string();
  // LastDial when stored; otherwise the box's current text, or empty without a box.
  return settings::ReadOr(settings::OpenKey(settings::root::key, {}, true), settings::root::LastDial, current);
}

// Runs on every opening, and also from SpeedDial1Click and ReDial1Click, so it must stay free of
// side effects beyond refreshing the menus.
void TMonitorCommands::PopupMenu1Popup() {
  const bool visible = host_->MainWindowVisible();
  menus_->ShowWindows1->setEnabled(!visible);
  menus_->HideWindows1->setEnabled(visible);
  const std::string def = DefaultConnection();
  const std::string last = LastConnection();
  menus_->RebuildConnections(connectionTexts(), def, last);
  // The default and the last connection are often the same one: the words
  // of the tray menu's items say which item is which.
  auto caption = [this](int tip, const std::string& name) {
    const std::string words = lang_ ? lang_->TipsMain(tip) : std::string();
    return QString::fromStdString(words.empty() ? name : words + "[" + name + "]")
        .replace(QLatin1Char('&'), QStringLiteral("&&"));
  };
  menus_->SpeedDial1->setText(caption(37, def));
  // The plain name goes into the item data, which is what the click reads, so the decorated
  // caption never reaches DialConnection.
  menus_->SpeedDial1->setData(QString::fromStdString(def));
  menus_->ReDial1->setText(caption(38, last));
  menus_->ReDial1->setData(QString::fromStdString(last));
  // The tiny window is an outside program: its option only where it exists.
  menus_->RunTiny1->setEnabled(!platform::programPathFor("tinyvane.exe").empty());
  // The maker's items only with an address; news and upgrade say when off.
  menus_->homepage1->setVisible(!core::MakerHomePage().empty());
  menus_->MailtoAuthor1->setVisible(!core::MakerMail().empty());
  {
    const std::string off = lang_ ? lang_->Text("Tips_Desktop", 2, " (off: no server set)") : " (off: no server set)";
    const MakerHosts hosts = ReadMakerHosts();
    // The "off" mark is stripped before it is re-added, so repeated openings do not stack it. The
    // news item stays enabled even without a server.
    for (auto [action, on] : {std::pair{menus_->ReadHistoryNews1, !hosts.news.empty()},
                              std::pair{menus_->CheckNewVersion1, !hosts.upgrade.empty()}}) {
      QString text = action->text();
      const QString mark = QString::fromStdString(off);
      if (text.endsWith(mark)) text.chop(mark.size());
      action->setText(on ? text : text + mark);
      action->setEnabled(on || action == menus_->ReadHistoryNews1);  // stored news stay readable
    }
  }
  // Without a notification area the tray menu's commands (the history views
  // among them) are offered here.
  QMenu* popup = menus_->PopupMenu1;
  // Direct child menus named TrayMenu are taken out of the popup and deleted later, before a new
  // one may be added below.
  for (QMenu* old : popup->findChildren<QMenu*>(QStringLiteral("TrayMenu"), Qt::FindDirectChildrenOnly)) {
    popup->removeAction(old->menuAction());
    old->deleteLater();
  }
  if (!kit::trayAvailable()) {
    const core::TLanguage none;
    QMenu* tray = TMonitorMenus::BuildTrayMenu(lang_ ? *lang_ : none, def, last, popup);
    const std::string title = lang_ ? lang_->Text("Tips_Desktop", 0, "Tray commands") : std::string("Tray commands");
    tray->setTitle(QString::fromStdString(title));
    // Only leaf actions that carry an id are connected. Here the ids run through WMCommand at
    // once, without the owner window.
    for (QAction* a : tray->findChildren<QAction*>()) {
      if (!a->data().isValid() || a->isSeparator() || a->menu()) continue;
      const unsigned id = a->data().toUInt();
      connect(a, &QAction::triggered, this, [this, id] { WMCommand(id); });
    }
    popup->insertMenu(menus_->exit1, tray);
  }
}

void TMonitorCommands::SpeedDial1Click() {
  // The caption is the default connection as it is now, also when the menu
  // was never opened (hot key, tray menu).
  PopupMenu1Popup();
  // The refresh just before this line makes the data hold the current default connection.
  host_->DialConnection(ConnectionFromCaption(menus_->SpeedDial1->data().toString().toStdString()));
}

void TMonitorCommands::ReDial1Click() {
  PopupMenu1Popup();
  host_->DialConnection(ConnectionFromCaption(menus_->ReDial1->data().toString().toStdString()));
}

void TMonitorCommands::hangup1Click() {
  // Hang-up also drops any pending redial, so a dropped line is not dialed again.
  host_->HangUp();
  host_->ClearRedialPending();
}

// --- Programs ------------------------------------------------------------------------

void TMonitorCommands::Clerkess1Click() { programs_->StartHistoryBrowser(); }

// The toolbox gets the full connection name from the item data, not the possibly shortened text.
void TMonitorCommands::tool1Click() { programs_->StartToolbox(currentConnectionName()); }

void TMonitorCommands::CheckNewMail1Click() { programs_->CheckMail(false); }

void TMonitorCommands::CheckMailSilently() { programs_->CheckMail(true); }

// The clock item's mark follows what ToggleClock returns, not the item's own toggled state.
void TMonitorCommands::N9Click() { menus_->N9->setChecked(programs_->ToggleClock()); }

void TMonitorCommands::sbnhomeClick() { programs_->TogglePopupCleaner(); }

void TMonitorCommands::sbnphoneClick() {
  // Without a loaded language the popup shows an empty text.
  if (!programs_->StartPhoneDialer()) host_->ShowPopupMessage(lang_ ? lang_->Label(51) : std::string());
}

void TMonitorCommands::sbnSearchClick() { programs_->Help(); }

void TMonitorCommands::EditorClick() { programs_->StartEditor(); }

void TMonitorCommands::OpenHistoryView(unsigned id) {
  // Ids outside the history range are ignored. If the browser does not start, nothing is posted.
  if (id < kTrayHistoryFirst || id > kTrayHistoryLast) return;
  if (!programs_->StartHistoryBrowser()) return;
  // The message number is offset by the id's place in the range: kTrayHistoryFirst + 2 posts
  // WM_DETAILVIEW_FIRST + 2.
  programs_->PostWhenPresent(kClassHistory, kit::WM_DETAILVIEW_FIRST + (id - kTrayHistoryFirst));
}

// --- Options --------------------------------------------------------------------------

void TMonitorCommands::AlwaysOnTop1Click() { host_->ZTopWindow(); }

// The item's check state is written directly as the TinyWin setting.
void TMonitorCommands::RunTiny1Click() { settings::WriteValue(settings::root::TinyWin, menus_->RunTiny1->isChecked()); }

// dispMsgStat_ is kept so that a later language load uses the chosen style.
void TMonitorCommands::StyleClick(int style) {
  if (display_)
    display_->setDisplayStyle(style);
  else
    WriteDispMsgStat(style);
  menus_->CheckStyle(style);
  dispMsgStat_ = style;
  host_->DisplayStyleChanged(style);
}

// --- Dispatch -----------------------------------------------------------------------

bool TMonitorCommands::WMCommand(unsigned id) {
  // False tells the caller the id is not a tray command, so it can handle the message itself.
  switch (id) {
    case kTraySpeedDial:
      SpeedDial1Click();
      return true;
    case kTrayRedial:
      ReDial1Click();
      return true;
    case kTrayHangUp:
      hangup1Click();
      return true;
    case kTrayMail:
      CheckNewMail1Click();
      return true;
    case kTrayCheckVersion:
      host_->CheckNewVersion();
      return true;
    case kTrayNews:
      host_->ReadHistoryNews();
      return true;
    case kTrayExit:
      host_->RequestExit();
      return true;
    default:
      if (id >= kTrayHistoryFirst && id <= kTrayHistoryLast) {
        OpenHistoryView(id);
        return true;
      }
      return false;
  }
}

// Only ids 1 to 6 act; any other hot key is ignored.
void TMonitorCommands::HotKey(int id) {
  switch (id) {
    case 1:
      SpeedDial1Click();
      break;
    case 2:
      ReDial1Click();
      break;
    case 3:
      hangup1Click();
      break;
    case 4:
      tool1Click();
      break;
    case 5:
      Clerkess1Click();
      break;
    case 6:
      CheckNewMail1Click();
      break;
    default:
      break;
  }
}

void TMonitorCommands::ButtonClick(int button) {
  switch (button) {
    case 0:
      // Only the window's dial button resets the redial count. The menu and hot-key dials go
      // through DialConnection instead.
      host_->ClearRedialCount();
      host_->Dial();
      break;
    case 1:
      host_->HangUp();
      break;
    case 2:
      N9Click();
      break;
    case 3:
      Clerkess1Click();
      break;
    case 4:
      tool1Click();
      break;
    case 5:
      sbnhomeClick();
      break;
    case 6:
      programs_->StartCatcher();
      break;
    case 7:
      CheckNewMail1Click();
      break;
    case 8:
      sbnSearchClick();
      break;
    case 9:
      sbnphoneClick();
      break;
    case kMenuButton:
      ShowPopupMenu();
      break;
    case kHideButton:
      host_->HideToTray();
      break;
    case kMiniBarButton:
      if (display_) display_->ToggleMiniBar();
      break;
    case kExitButton:
      host_->RequestExit();
      break;
    default:
      break;
  }
}

QString TMonitorCommands::ButtonHint(int button) const {
  auto tip = [this](int key) { return lang_ ? QString::fromStdString(lang_->TipsMain(key)) : QString(); };
  switch (button) {
    case 0:
      return tip(9);
    case 1:
      return tip(10);
    case 2:
      // The clock hint is the menu item's text with its doubled ampersands turned back into single
      // ones.
      return menus_->N9->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
    case 3:
      return tip(8);
    case 4:
      return tip(12);
    case 5:
      return QString::fromStdString(WordText(lang_, Word::kPopupCleanerHint, chinese_));
    case 6:
      return tip(14);
    case 7:
      return tip(15);
    case 8:
      return tip(16);
    case 9:
      return tip(13);
    case kMenuButton:
      return tip(20);
    case kHideButton:
      return tip(17);
    case kMiniBarButton:
      return tip(18);
    case kExitButton:
      return tip(19);
    default:
      return {};
  }
}

// Both right-button down and up open the menu; the guard keeps the second one from opening a
// second menu while the first is still running.
void TMonitorCommands::TrayNotify(kit::LPARAM mouse) {
  // A callback that arrives while one is handled (the menu is modal) is dropped.
  if (inTrayCallback_) return;
  inTrayCallback_ = true;
  if (mouse == kit::WM_RBUTTONDOWN || mouse == kit::WM_RBUTTONUP)
    ShowTrayMenu();
  else if (mouse == kit::WM_LBUTTONDOWN)
    host_->ShowMainWindow();
  inTrayCallback_ = false;
}

void TMonitorCommands::ShowTrayMenu() {
  const core::TLanguage none;
  // A default TLanguage stands in when no language is set. The menu is built fresh each time with
  // the current default and last connections.
  QMenu* menu = TMonitorMenus::BuildTrayMenu(lang_ ? *lang_ : none, DefaultConnection(), LastConnection(), window_);
  for (QAction* a : menu->findChildren<QAction*>()) {
    if (!a->data().isValid() || a->isSeparator() || a->menu()) continue;
    const unsigned id = a->data().toUInt();
    // With an owner handle the id is posted as WM_COMMAND, so it runs later from the window's
    // message loop, after the menu has closed.
    connect(a, &QAction::triggered, this, [this, id] {
      // The command comes back to the main window as WM_COMMAND.
      if (owner_)
        kit::PostMessageA(owner_, WM_COMMAND, id, 0);
      else
        WMCommand(id);
    });
  }
  // The window is activated first so the menu can take focus. exec blocks until the menu closes,
  // and only then is the menu scheduled for deletion.
  if (window_) window_->activateWindow();
  menu->exec(QCursor::pos());
  menu->deleteLater();
}

void TMonitorCommands::ShowPopupMenu() {
  // Without a window, the popup opens at the cursor instead.
  const QPoint at = window_ ? window_->pos() + QPoint(5, 5) : QCursor::pos();
  menus_->PopupMenu1->popup(at);
}

// --- Language ---------------------------------------------------------------------------

LanguageResult TMonitorCommands::SwitchLanguage(const std::string& name) {
  // The choice is stored and chinese_ refreshed before loading, so applyLanguage and the Qt
  // translations see the new language.
  core::StoreLanguageChoice(name);
  chinese_ = core::ChineseTexts();
  kit::InstallQtTranslations();
  return applyLanguage(name);
}

// Start-up takes the style and Chinese flag from the caller instead of reading them. The current
// language falls back to "Chinese(GB-T)".
LanguageResult TMonitorCommands::LoadStartLanguage(int dispMsgStat, bool chinese) {
  dispMsgStat_ = dispMsgStat;
  chinese_ = chinese;
  core::SettleLanguageChoice();
  return applyLanguage(core::CurrentLanguageName("Chinese(GB-T)"));
}

// The language menu with `name` checked, its file loaded into the window's
// texts (a scratch copy when there is none) and the list tip it names.
LanguageResult TMonitorCommands::applyLanguage(const std::string& name) {
  menus_->BuildLanguageMenu(name);
  core::TLanguage scratch;
  // Without a shared TLanguage, the file is loaded into a scratch copy that is dropped on return.
  // Only the tooltip, the not-installed text and the result survive.
  core::TLanguage& lang = lang_ ? *lang_ : scratch;
  const LanguageResult r = menus_->LoadLanguage(lang, core::LanguageFilePath(name), dispMsgStat_, chinese_);
  if (cbIsp_) cbIsp_->setToolTip(QString::fromStdString(lang.TipsMain(21)));
  // The launcher's message for a missing program takes the loaded text, with "%1 is not
  // installed." as the fallback.
  programs_->notInstalledText = lang.Text("Tips_Desktop", 1, "%1 is not installed.");
  emit languageLoaded(r);
  return r;
}

}  // namespace tarrivo::monitor
