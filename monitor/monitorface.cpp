/*
 * Builds the monitor's painted display, menus and commands over the main form, and passes calls
 * both ways: the metering core's display requests go to them, and the commands' CommandHost calls
 * go back to the form or the core. The constructor creates the display, points the form's menu
 * fields at the built items, and connects hot keys, language loads and mini-bar changes. Start-up
 * loads the language, then the skin, then adds the tray. languageLoaded rereads the skin only if
 * LoadSkin has already run. FillState copies the core's texts, speed history and options into the
 * display's state when the display paints, and each core access first checks that a meter exists.
 */
#include "monitor/monitorface.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "core/text/language.h"
#include "kit/tray.h"
#include "monitor/display/maindisplay.h"
#include "monitor/display/monitortray.h"
#include "monitor/mainform.h"
#include "monitor/menus/browserbutton.h"
#include "monitor/menus/commands.h"
#include "platform/system.h"

namespace tarrivo::monitor {

TMonitorFace::TMonitorFace(TMainForm* form, core::TLanguage* lang, QLabel* hint)
    : QObject(form), form_(form), lang_(lang) {
  display_ = new TMonitorDisplay(form);
  // The display takes the core's texts when it paints, once per pass of
  // the event loop, however many repaints were asked for meanwhile.
  display_->setStateSource([this](DisplayState&) { FillState(); });
  display_->setControls({form->CBIsp, form->cbxDialUserName, form->edtPassword});
  display_->setHintWindow(hint);

  menus_ = new TMonitorMenus(form);
  // Each menu field of the form now refers to the item TMonitorMenus built, so form code using
  // those fields acts on these menus.
  form->PopupMenu1 = menus_->PopupMenu1;
  form->AlwaysOnTop1 = menus_->AlwaysOnTop1;
  form->RunTiny1 = menus_->RunTiny1;
  form->AutoSize1 = menus_->AutoSize1;
  form->DoubleMinibar1 = menus_->DoubleMinibar1;
  form->ShowFluxinMiniBar1 = menus_->ShowFluxinMiniBar1;
  form->ShowIPinMiniBar1 = menus_->ShowIPinMiniBar1;
  form->ShowIPFlux2 = menus_->ShowIPFlux2;
  form->checkDialTime1 = menus_->checkDialTime1;
  form->exit1 = menus_->exit1;

  // The face itself is the commands' CommandHost, so menu and tray commands come back through the
  // overrides below.
  commands_ = new TMonitorCommands(this, menus_, form, lang, this);
  commands_->setConnectionBox(form->CBIsp);
  commands_->setDisplay(display_);
  // Without a native endpoint the commands get no owner window.
  if (form->endpoint()) commands_->setOwnerWindow(kit::HWND(form->endpoint()));
  connect(form, &TMainForm::hotKeyPressed, commands_, &TMonitorCommands::HotKey);
  connect(commands_, &TMonitorCommands::languageLoaded, this, &TMonitorFace::languageLoaded);
  // The mini bar follows the display; the core keeps the flag as well.
  connect(display_, &TMonitorDisplay::miniBarModeChanged, this, [this](bool mini) {
    if (form_->meter()) form_->meter()->EditConnection().SetMiniBarMode(mini);
    // Leaving the mini bar repaints the numbers, the speed and the mini status so the full window
    // shows current texts.
    if (!mini) Refresh();
  });
}

TMonitorFace::~TMonitorFace() = default;

// --- Start-up --------------------------------------------------------------------

LanguageResult TMonitorFace::LoadLanguage(int dispMsgStat, bool chinese) {
  // The title and words are applied in languageLoaded, which the constructor connected to the
  // commands' languageLoaded signal.
  return commands_->LoadStartLanguage(dispMsgStat, chinese);
}

void TMonitorFace::languageLoaded(const LanguageResult& r) {
  title_ = r.title;
  MeterCore* m = form_->meter();
  if (m) m->EditAccounts().SetWeekdayNames({r.weekdayNames.begin(), r.weekdayNames.end()});
  // The chosen file decides whether the built-in texts are Chinese.
  if (m) m->EditDisplay().Options.chinese = core::ChineseTexts();
  // With no meter the words are built as Chinese; the core gets a copy, while the face and the
  // display share one pointer.
  auto words = std::make_shared<const DisplayWords>(*lang_, m ? m->Display().Options.chinese : true);
  if (m) m->EditDisplay().Words = *words;
  words_ = words;
  display_->state().words = words;
  display_->state().title = title_;
  form_->ApplyWords(*words);
  // The title is part of the background.
  if (skinLoaded_) {
    display_->readskin();
    Refresh();
  }
}

void TMonitorFace::LoadSkin(bool dispWatch) {
  display_->readskin();
  skinLoaded_ = true;
  // The core's speed scale comes from the skin just read.
  if (MeterCore* m = form_->meter()) m->EditDisplay().Options.SpeedMax = display_->SpeedMax();
  display_->setDispWatch(dispWatch);
  // The check marks follow the options just read.
  commands_->setDisplay(display_);
  // The state is filled before the first paint so it shows the core's texts, not empty ones.
  FillState();
  display_->FormPaint();
}

bool TMonitorFace::AddTray(const std::string& executablePath) {
  versionText_ = platform::ownVersionText();
  tray_ = std::make_unique<TMonitorTray>(kit::HWND(form_->endpoint()), &display_->trayImages());
  // Without a language the tip is just the version suffix.
  const bool added = tray_->Addtray((lang_ ? lang_->Label(3) : std::string()) + "9.00");
  RegisterBrowserButton(executablePath, title_, title_, kit::applicationIcon());
  return added;
}

void TMonitorFace::RemoveTray() {
  if (tray_) tray_->removetray();
}

// --- Display ---------------------------------------------------------------------

void TMonitorFace::FillState() {
  DisplayState& s = display_->state();
  const MeterCore* m = form_->meter();
  // Without a meter the state keeps whatever it held.
  if (!m) return;
  const std::string lastDial = s.texts.LastDialStatus;
  s.texts = m->Display().Texts;
  // The last-dial status read from the store stays until the core has one.
  if (s.texts.LastDialStatus.empty()) s.texts.LastDialStatus = lastDial;
  s.speedHistory = m->Traffic().SpeedHistory;
  s.SpeedMax = m->Display().Options.SpeedMax;
  s.chinese = m->Display().Options.chinese;
  s.chkFlux = m->Accounts().Tariff.fluxOn;
  s.accountKey = m->Accounts().MeteredKey;
  s.title = title_;
  s.words = words_;
  // An empty version text, as before AddTray, leaves the state's version unchanged.
  if (!versionText_.empty()) s.versionText = versionText_;
}

void TMonitorFace::RepaintNumber() { display_->RepaintNumber(); }

void TMonitorFace::RepaintSpeed() { display_->RepaintSpeed(); }

void TMonitorFace::RePaintMiniStatus() { display_->RePaintMiniStatus(); }

void TMonitorFace::SetPainterOnline(bool online) { display_->state().online = online; }

void TMonitorFace::SwitchToMiniBar() {
  // The core clears its flag first, so the window always ends as the mini bar.
  display_->setMiniBarMode(form_->meter() ? form_->meter()->Connection().MiniBarMode : false);
  // Filling first gives the mini bar the core's current texts before it toggles.
  FillState();
  if (!display_->MiniBarMode()) display_->ToggleMiniBar();
}

bool TMonitorFace::MiniBarShown() const { return display_->MiniBarMode(); }

int TMonitorFace::TrayIconMode() const { return display_->TrayIconMode(); }

int TMonitorFace::TrafficLightImage(int upLevel, int downLevel) const {
  return display_->TrafficLightImage(upLevel, downLevel);
}

void TMonitorFace::ModifyTray(const std::string& tip, bool useImage, int imageIndex) {
  if (tray_) tray_->modifyTray(tip, useImage, imageIndex);
}

void TMonitorFace::Refresh() {
  // The texts changed: what shows them is painted anew (if they differ).
  display_->RepaintNumber();
  display_->RepaintSpeed();
  display_->RePaintMiniStatus();
}

// --- Messages ---------------------------------------------------------------------

bool TMonitorFace::WndProc(kit::UINT msg, kit::WPARAM wParam, kit::LPARAM lParam) {
  switch (msg) {
    // Tray callbacks are always reported as handled; WM_COMMAND counts as handled only when the
    // commands recognise it.
    case kit::WM_TRAYNOTIFY:
      commands_->TrayNotify(lParam);
      return true;
    case WM_COMMAND:
      return commands_->WMCommand(static_cast<unsigned>(wParam));
    default:
      return false;
  }
}

// --- CommandHost --------------------------------------------------------------------

bool TMonitorFace::MainWindowVisible() const { return form_->isVisible(); }
void TMonitorFace::ShowMainWindow() { form_->ShowMainWindow(); }
void TMonitorFace::HideToTray() { form_->HideToTray(); }
void TMonitorFace::RequestExit() { form_->RequestExit(); }
void TMonitorFace::ZTopWindow() { form_->ZTopWindow(); }
bool TMonitorFace::ShowPopupMessage(const std::string& text) { return form_->ShowPopupMessage(text); }

void TMonitorFace::DisplayStyleChanged(int style) {
  // Only the core's option changes; nothing is repainted here.
  if (MeterCore* m = form_->meter()) m->EditDisplay().Options.DispMsgStat = style;
}

void TMonitorFace::DialConnection(const std::string& name) {
  QComboBox* cb = form_->CBIsp;
  const int found = cb->findText(QString::fromStdString(name), Qt::MatchExactly);
  cb->blockSignals(true);
  // An unknown name selects the first entry, or nothing when the box is empty; signals are blocked
  // so the change handler runs once, explicitly, before the dial.
  cb->setCurrentIndex(found >= 0 ? found : (cb->count() > 0 ? 0 : -1));
  cb->blockSignals(false);
  form_->CBIspChange();
  form_->sbnconnectClick();
}

void TMonitorFace::Dial() { form_->sbnconnectClick(); }
void TMonitorFace::HangUp() { form_->sbnhangupClick(); }

// Without a meter, the cancel and the reset are silently skipped.
void TMonitorFace::ClearRedialPending() {
  if (MeterCore* m = form_->meter()) m->EditDial().CancelRedial();
}

void TMonitorFace::ClearRedialCount() {
  if (MeterCore* m = form_->meter()) m->EditDial().ResetRedialCount();
}

}  // namespace tarrivo::monitor
