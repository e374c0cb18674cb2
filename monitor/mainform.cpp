#include "monitor/mainform.h"
#include "kit/qtext.h"
#include "monitor/status/livestatus.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "connection/accountlist.h"
#include "core/records/feefile.h"
#include "core/records/modemlog.h"
#include "core/records/settle.h"
#include "core/settings/autostart.h"
#include "core/settings/mgmtpassword.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/datetime.h"
#include "core/text/language.h"
#include "core/text/pub.h"
#include "kit/hotkey.h"
#include "kit/msg.h"
#include "kit/notify.h"
#include "kit/sound.h"
#include "kit/tray.h"
#include "monitor/dialing/dialer.h"
#include "monitor/dialing/landiallink.h"
#include "monitor/dialing/widgetdialview.h"
#include "monitor/hotkeys.h"
#include "monitor/lan/srv2cli.h"
#include "monitor/menus/commands.h"
#include "monitor/menus/dialogs.h"
#include "monitor/meter/tickpace.h"
#include "monitor/monitorface.h"
#include "monitor/news/newsagent.h"
#include "monitor/news/newsthreads.h"
#include "monitor/news/upgrade.h"
#include "monitor/plan/planguard.h"
#include "platform/codepage.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/ras.h"
#include "platform/system.h"

namespace tarrivo::monitor {

using kit::lines;
using kit::q;

namespace settings = core::settings;

namespace {

std::string executablePath() {
  const QString path = QCoreApplication::applicationFilePath();
  if (!path.isEmpty()) return path.toStdString();
  return platform::joinPath(platform::programDir(), "tollgauge");
}

}  // namespace

double VersionNumberFromText(const std::string& versionText) {
  std::string t = core::Trim(versionText);
  const auto dot = t.find('.');
  if (dot != std::string::npos) {
    std::string rest = t.substr(dot + 1);
    rest.erase(std::remove(rest.begin(), rest.end(), '.'), rest.end());
    t = t.substr(0, dot + 1) + rest;
  }
  return core::StrToFloatDef(t, 0);
}

TMainForm::TMainForm(bool showSplash, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool) {
  FormCreate(showSplash);
}

TMainForm::~TMainForm() {
  if (timer_) timer_->stop();
  // The dial view outlives the dialer among the window's children.
  if (dialView_) dialView_->attach(nullptr);
  if (trayAdded_ && face_) face_->RemoveTray();
  unregisterHotKeys();
  delete splash_;
}

void TMainForm::progress(int value) {
  SplashProgress.push_back(value);
  if (splash_) {
    splash_->setProgress(value);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

// --- Start-up ------------------------------------------------------------------

void TMainForm::FormCreate(bool showSplash) {
  startWindowAndSplash(showSplash);
  startState();
  startRunningConnection();
  startAccountsAndTotals();
  startShowing();
  // The live state for the console and panels, once there is one to give.
  liveStatus_ = new TLiveStatusServer(meter_, this);
}

// Start-up steps 1-5: the core, the message endpoint, the root values, the
// window and the splash.
void TMainForm::startWindowAndSplash(bool showSplash) {
  // 1.
  AppPath = platform::programDir() + "/";
  meter_ = new MeterCore(this, &lang_, this);
  meter_->EditConnection().SetPendingAutoDial(false);
  meter_->EditDisplay().Options.AutoSaveStatus = true;

  // Window messages from the other programs reach the window by its class.
  endpoint_ = new kit::MessageEndpoint(this);
  connect(endpoint_, &kit::MessageEndpoint::messageReceived, this, &TMainForm::onMessage);
  endpoint_->registerClass(QString::fromLatin1(kit::kClassMainForm));

  // 2. The outside PPPoE client.
  meter_->SetEnterNet(CreatePppoeLink());

  // 3. Root key values of the first step; hot keys. (NoSrvCli and server are
  // read where the LAN window is made.)
  {
    core::RegKey root = settings::OpenKey(settings::root::key, {}, true);
    opts_.DispMsgStat = settings::Read(root, settings::root::DispMsgStat);
    settings::Write(root, settings::root::AppPath, AppPath);
    opts_.HotKey = settings::Read(root, settings::root::HotKey);
    for (std::size_t i = 0; i < kHotKeyValues.size(); ++i) opts_.hotKeys[i] = settings::Read(root, *kHotKeyValues[i]);
  }
  meter_->EditDisplay().Options.DispMsgStat = opts_.DispMsgStat;
  buildWindow();
  if (opts_.HotKey) registerHotKeys();

  // 4. The popup cleaner's list of windows it was told to spare.
  if (platform::fileExists(platform::resolvePath("setting\\popups.dat")))
    platform::DeletePrivateProfileSection("inhebited", platform::resolvePath("setting\\popups.dat"));

  // 5. Splash.
  if (showSplash) {
    splash_ = new TfrmVersion();
    splash_->show();
    splash_->raise();
  }
}

// Start-up steps 6-17: version, directories, language, the counting
// interface, the accounts and the root values.
void TMainForm::startState() {
  progress(1);
  // 6. Tray images are built by the display.
  progress(10);
  progress(20);
  // 7. The program's own version.
  progress(30);
  OwnVersion = VersionNumberFromText(platform::ownVersionText());
  progress(40);
  // 8. Running state; Windows 95 / NT 4.
  {
    platform::OSVERSIONINFOA v;
    platform::GetVersionExA(&v);
    Win95OrNT4 = v.dwMajorVersion == 4 && v.dwMinorVersion == 0;
  }
  progress(50);
  // 9. Handles.
  meter_->EditDial().SetOwnHandle(0);
  meter_->EditRecord().ClearPrograms();
  // 10. Directories.
  createDirectories();
  // 11. Lists and language: the language menu, the captions, the texts and
  // the weekday names.
  meter_->EditDisplay().Options.chinese = core::ChineseTexts();
  face_->LoadLanguage(opts_.DispMsgStat, meter_->Display().Options.chinese);
  progress(60);
  // 12. Counting interface and a first sample.
  meter_->EditTraffic().StartCountingInterface();
  // 13. Accounts.
  enumerateAccounts();
  // 14. Values of the root key.
  readStartupValues();
  // 15. First run: start with the system.
  // The Run value is kept for the other programs; the desktop's autostart
  // entry is what starts the monitor at log-in.
  if (FirstRun) core::SetStartWithSystem(true, core::MonitorProgramPath());
  progress(70);
  // 16. Hint window, counters, code page.
  meter_->EditDisplay().Options.chinese = core::ChineseTexts();
  meter_->EditTraffic().ClearIdleCounts();
  // 17.
  meter_->EditTraffic().ClearSpeedHistory();
  progress(80);
  {
    const double now = core::Time();
    meter_->EditTimes().MarkSecond(now);
    meter_->EditTraffic().ClearSpeeds();
  }
}

// Start-up steps 18-22: a connection already running, the recovery file,
// the counter baselines and the times.
void TMainForm::startRunningConnection() {
  // 18. Windows 95 and NT 4: adopt a running dial-up connection.
  const RasListed active = ActiveRasConnection();
  if (Win95OrNT4 && active.handle != 0) {
    const RasConnState st = RasConnectState(active.handle);
    meter_->EditRecord().SetDevice(st.deviceName, st.deviceType);
    if (meter_->Dial().OwnRasHandle == 0) meter_->EditDial().SetOwnHandle(active.handle);
  }
  // 19. A connection already running: its duration, plus the 4 seconds a
  // start takes.
  if (active.handle != 0) meter_->EditTraffic().SampleRunningConnection(meter_->Record().DeviceName, active.handle);
  const std::int64_t d = meter_->Traffic().Sample.duration;
  double keptDuration = 0;
  if (active.handle != 0 && d >= 1) {
    const long long seconds = (d / 1000) % 65536 + 4;
    keptDuration = (static_cast<double>(seconds) + static_cast<double>(d % 1000) / 1000.0) / core::kSecondsPerDay;
  }
  meter_->EditTimes().SetStartupDuration(keptDuration);
  // 20. Recovery.
  if (meter_->Display().Options.AutoSaveStatus) meter_->RecoverUnfinishedConnection(core::Now() - keptDuration);
  // 21. Baselines of the connection counters.
  meter_->EditTraffic().TakeStartupBaselines(active.handle != 0);
  meter_->EditDisplay().ZeroConnectionFigures();
  progress(90);
  // 22. Times.
  {
    const double now = core::Now();
    const double start = now - keptDuration;
    meter_->EditTimes().Start(start, now);
    AutostartRegistered = false;
  }
}

// Start-up steps 23-31: the connection list, the monthly settlement, the
// selected account, modem logs, and the totals reader.
void TMainForm::startAccountsAndTotals() {
  // 23. Win32s cannot run the monitor.
  {
    platform::OSVERSIONINFOA v;
    platform::GetVersionExA(&v);
    if (v.dwPlatformId == platform::VER_PLATFORM_WIN32s) {
      QMessageBox::critical(nullptr, lines(lang_.Label(12)), lines(lang_.Label(11)));
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
  }
  // 24. Is the autostart value there (for the configuration menu)?
  AutostartRegistered = core::StartWithSystemRegistered();
  // 25. The connection list.
  CBIsp->blockSignals(true);
  CBIsp->clear();
  for (const std::string& name : meter_->Accounts().ConnectionNames) {
    std::string shown = name;
    for (std::size_t at; (at = shown.find(core::kEnterNetSuffix)) != std::string::npos;)
      shown.erase(at, core::kEnterNetSuffix.size());
    CBIsp->addItem(q(shown), q(name));
  }
  // 26. Monthly settlement (not on the first run). Each settlement first
  // finishes one cut short, under the settlement lock, and leaves the files
  // alone while another program settles.
  const std::string feeDir = core::FeeDirectory();
  if (!FirstRun) {
    const int count = std::max(0, meter_->Accounts().Table.count);
    for (int i = 0; i < count; ++i) core::SettleAccount(feeDir, meter_->Accounts().AccountNames, i, false);
    core::SettlePhoneCalls(feeDir, false, [this] {
      return QMessageBox::question(this, lines(lang_.Label(164)), lines(lang_.Label(165)),
                                   QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    });
  }
  // 27. The selected connection.
  int index = opts_.cbisp;
  if (index < 0 || index >= CBIsp->count() || index >= static_cast<int>(meter_->Accounts().AccountNames.size()))
    index = 0;
  CBIsp->setCurrentIndex(CBIsp->count() > 0 ? index : -1);
  CBIsp->blockSignals(false);
  meter_->EditAccounts().SelectConnection(SelectedConnection());
  meter_->EditDisplay().PaintedAccountCount = meter_->Accounts().Table.count;
  // 28.
  if (!meter_->Accounts().AccountNames.empty()) {
    const core::RegKey first = settings::OpenKey(settings::account::key, {meter_->Accounts().AccountNames.front()});
    if (first.isOpen()) CBIspChange();
  }
  // 29. Modem logs.
  {
    const bool win9x = core::IsWin9xSystem();
    core::EnableModemLogging(true, win9x);
    core::ImportModemLogs(platform::programDir(), true, win9x);
  }
  // 30. Totals, special lists, the current account.
  meter_->EditAccounts().ClearSuiteTotals();
  meter_->LoadSpecialLists();
  {
    const int i = CBIsp->currentIndex();
    const std::string key = i >= 0 && static_cast<std::size_t>(i) < meter_->Accounts().AccountNames.size()
                                ? meter_->Accounts().AccountNames[static_cast<std::size_t>(i)]
                                : meter_->AccountKeyOf(meter_->Accounts().CurrentConnection);
    meter_->LoadAccount(key);
  }
  progress(95);
  // 31. Totals reader.
  meter_->StartReadTotals();
  progress(100);
}

// Start-up steps 32-36: the skin and first texts, the tray, the LAN window,
// news, and timer 111.
void TMainForm::startShowing() {
  // 32. Drawing bitmaps and skin; zero texts; the number panel; top-most.
  face_->LoadSkin(opts_.DispWatch);
  meter_->EditDisplay().ZeroFigures();
  // No placeholders until the first tick: the offline figures right away.
  meter_->ShowOffline();
  refreshTexts();
  face_->RepaintNumber();
  ZTopWindow();
  // 33.
  delete splash_;
  splash_ = nullptr;
  // 34. Tray icon; the browser's toolbar button.
  trayAdded_ = face_->AddTray(executablePath());
  if (!trayAdded_ || !kit::trayAvailable()) {
    // Without a notification area the task bar button is the way back.
    setWindowFlag(Qt::Tool, false);
  }
  // 35. LAN dial sharing (unless NoSrvCli): a client without a phone book
  // and without the PPPoE client, else a server.
  createLanWindow();
  // News and upgrades.
  news_ = new TNewsAgent(kit::HWND(endpoint_), OwnVersion, this);
  connect(face_, &TMonitorFace::checkNewVersionRequested, news_, [this] { news_->CheckNewVersion(); });
  connect(face_, &TMonitorFace::newsListRequested, news_, [this] { news_->ShowNewsHistory(); });
  // 36. Timer 111.
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("timer111"));
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, meter_, &MeterCore::Tick);
  pace_ = new TickPace(
      timer_,
      [this] {
        meter_->Tick();
        pace_->AfterTick();
      },
      [this] { return MayRest(); }, [this] { return dialer_->MillisecondsToScheduledDial(core::Now()); }, this);
  connect(timer_, &QTimer::timeout, pace_, &TickPace::AfterTick);
  // New texts outside a tick (a totals read, a dial notification, a LAN
  // client) are shown by the tick that follows.
  connect(meter_, &MeterCore::textsChanged, pace_, &TickPace::Wake);
  if (lanWindow_) connect(lanWindow_, &TfrmSrv2cli::lanStatusChanged, pace_, &TickPace::Wake);
  timer_->start();
}

bool TMainForm::MayRest() const {
  const ConnectionState& c = meter_->Connection();
  if (c.ConnPresent || c.WasPresent || c.PendingAutoDial || c.DisconnectRequested || !meter_->OfflineShown())
    return false;
  if (meter_->Dial().OwnRasHandle != 0 || meter_->Dial().RedialPending) return false;
  if (meter_->RecordThreadsActive() || meter_->Record().HistoryWriterBusy) return false;
  // Shown: painted each second; a popup and the hint close after their seconds.
  if (isVisible() || hint_->isVisible() || kit::MessagePopup()) return false;
  // Sources that can only be asked: the outside PPPoE client, the LAN
  // client's server; a LAN server tells its clients each second.
  if ((meter_->EnterNet() && meter_->EnterNet()->installed()) || meter_->LocalNet()) return false;
  if (lanWindow_ && (lanWindow_->IsClient() || lanWindow_->ConnectionCount() > 0)) return false;
  return true;
}

void TMainForm::createDirectories() {
  const std::string home = platform::programDir();
  for (const char* dir : {"tmp", "setting", "icons", "Fee", "URL"}) {
    const std::string path = platform::joinPath(home, dir);
    const bool existed = platform::directoryExists(path);
    if (existed) continue;
    platform::makeDirectories(path);
    if (std::string_view(dir) == "Fee") {
      core::MoveMatchingFiles(home, path, "*.phn");
      core::MoveMatchingFiles(home, path, "*.mdm");
    } else if (std::string_view(dir) == "URL") {
      core::MoveMatchingFiles(home, path, "*.his");
      core::MoveMatchingFiles(home, path, "*.idx");
    }
  }
}

void TMainForm::enumerateAccounts() {
  MeterCore& m = *meter_;
  connection::TAccountSources sources;
  const bool enterNet = m.EnterNet() && m.EnterNet()->installed();
  if (enterNet) sources.enterNet = {true, m.EnterNet()->accountNames(), m.EnterNet()->connectionNames()};
  sources.lanClient = [&m] {
    m.SetLocalNet(CreateLanClientLink());
    if (!m.LocalNet()) return core::TPseudoAccounts{};
    return core::TPseudoAccounts{true, m.LocalNet()->accountNames(), m.LocalNet()->connectionNames()};
  };
  connection::TAccountListing list = connection::BuildAccountList(sources);
  m.EditAccounts().SetListing(std::move(list.table), std::move(list.accountNames), std::move(list.connectionNames),
                              std::move(list.enterNet), std::move(list.localNet));
  if (enterNet) m.EditTraffic().CountPppoeInterface(*m.EnterNet(), false);
}

void TMainForm::readStartupValues() {
  namespace r = settings::root;
  core::RegKey root = settings::OpenKey(r::key, {}, true);
  StartupOptions& o = opts_;
  o.FirstReg = settings::Read(root, r::FirstReg);
  FirstRun = o.FirstReg;
  if (o.FirstReg) settings::Write(root, r::OnlineHide, true);
  o.TinyWin = settings::Read(root, r::TinyWin);
  settings::Write(root, r::FirstReg, false);
  o.xpos = settings::Read(root, r::xpos);
  o.ypos = settings::Read(root, r::ypos);
  o.cbisp = settings::Read(root, r::cbisp);
  o.version = settings::Read(root, r::version);
  // A store without a version comes from an installation older than any
  // that wrote one: it gets the fix as well.
  const bool versionStored = settings::Has(root, r::version);
  if (!versionStored || o.version < 1.42L) settings::Write(root, r::LOGdeleted, false);
  if (o.version < 5.0L) {
    const std::string tab = platform::resolvePath("setting\\Tab.ini");
    if (platform::fileExists(tab) && platform::GetPrivateProfileIntA("Tag", "N_Delay", -2, tab) == -2)
      platform::WritePrivateProfileStringA("Tag", "N_Delay", "20", tab);
  }
  o.onlineHide = settings::Read(root, r::OnlineHide);
  settings::Read(root, r::OnNetHide);
  settings::Write(root, r::OnNetHide, false);
  o.language = settings::Read(root, r::language);
  o.DispWatch = settings::Read(root, r::DispWatch);
  o.OnTop = settings::Read(root, r::OnTop);
  o.OnlineSHow = settings::Read(root, r::OnlineShow);
  o.AutoDial = settings::Read(root, r::AutoDial);
  o.AutoSaveStatus = settings::Read(root, r::AutoSaveStatus);
  o.AutoSize = settings::Read(root, r::AutoSize);
  o.ShowFlux = settings::Read(root, r::ShowFlux);
  o.DoubleMinibar = settings::Read(root, r::DoubleMinibar);
  o.defaultname = core::GetDefaultAccount();
  if (o.defaultname.empty() && !meter_->Accounts().AccountNames.empty()) {
    o.defaultname = meter_->Accounts().AccountNames.front();
    settings::Write(root, r::DefaultName, o.defaultname);
  }

  RunTiny1->setChecked(o.TinyWin);
  AlwaysOnTop1->setChecked(o.OnTop);
  AutoSize1->setChecked(o.AutoSize);
  DoubleMinibar1->setChecked(o.DoubleMinibar);
  ShowFluxinMiniBar1->setChecked(o.ShowFlux == 0);
  ShowIPinMiniBar1->setChecked(o.ShowFlux == 1);
  ShowIPFlux2->setChecked(o.ShowFlux == 2);
  meter_->EditDisplay().Options.OnlineSHow = o.OnlineSHow;
  meter_->EditDisplay().Options.AutoSaveStatus = o.AutoSaveStatus;
  meter_->EditConnection().SetPendingAutoDial(o.AutoDial);
  move(o.xpos, o.ypos);
}

void TMainForm::registerHotKeys() {
  for (int i = 1; i <= 6; ++i) {
    const HotKeySpec spec = ParseHotKey(opts_.hotKeys[static_cast<std::size_t>(i - 1)]);
    HotKeyAtoms[static_cast<std::size_t>(i)] = kit::GlobalAddAtomA(spec.atomText);
    HotKeyRegistered[static_cast<std::size_t>(i)] = kit::RegisterHotKey(
        kit::HWND(endpoint_), HotKeyAtoms[static_cast<std::size_t>(i)], spec.modifiers, spec.virtualKey);
  }
}

void TMainForm::unregisterHotKeys() {
  if (!opts_.HotKey) return;
  for (int i = 1; i <= 6; ++i) {
    const auto atom = HotKeyAtoms[static_cast<std::size_t>(i)];
    if (atom == 0) continue;
    kit::UnregisterHotKey(kit::HWND(endpoint_), atom);
    kit::GlobalDeleteAtom(atom);
    HotKeyAtoms[static_cast<std::size_t>(i)] = 0;
    HotKeyRegistered[static_cast<std::size_t>(i)] = false;
  }
}

void TMainForm::buildWindow() {
  setWindowTitle(QStringLiteral("Orvane-ADSL计时计费管理"));
  CBIsp = new QComboBox(this);
  CBIsp->setObjectName(QStringLiteral("CBIsp"));
  cbxDialUserName = new QComboBox(this);
  cbxDialUserName->setObjectName(QStringLiteral("cbxDialUserName"));
  cbxDialUserName->setEditable(true);
  edtPassword = new QLineEdit(this);
  edtPassword->setObjectName(QStringLiteral("edtPassword"));
  edtPassword->setEchoMode(QLineEdit::Password);
  ApplyWords(meter_->Display().Words);
  // The dial log is kept, not painted.
  lblDialLog_ = new QLabel(this);
  lblDialLog_->hide();
  connect(CBIsp, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) { CBIspChange(); });
  connect(meter_, &MeterCore::textsChanged, this, &TMainForm::refreshTexts);

  // A window of its own, owned by the main window so that it goes with it.
  hint_ = new QLabel(this, Qt::ToolTip);
  hint_->hide();

  // The painted window, PopupMenu1 (its items fill the menu fields above),
  // the commands and the tray.
  face_ = new TMonitorFace(this, &lang_, hint_);

  // Dialing and the plan work on the core's state; the dial view reads the
  // connection controls and the clock-check menu item.
  dialView_ = new WidgetDialView(this, CBIsp, cbxDialUserName, edtPassword, checkDialTime1);
  dialView_->dialLog = [this](const std::string& text) { lblDialLog_->setText(lines(text)); };
  dialView_->hideHint = [this] { hint_->hide(); };
  dialer_ = std::make_unique<TDialer>(*meter_, *this, *dialView_, lang_);
  dialView_->attach(dialer_.get());
  guard_ = std::make_unique<TPlanGuard>(*meter_, *this, lang_);
  guard_->hooks.setCaption = [this](const std::string& text) { setWindowTitle(q(text)); };
  guard_->hooks.startKeepAlive = [this](const std::string& url) { keepAlive_.start(TAccessSrvThread(url)); };
}

void TMainForm::ApplyWords(const DisplayWords& words) {
  cbxDialUserName->setToolTip(q(words[Word::kUserHint]));
  edtPassword->setToolTip(q(words[Word::kPasswordHint]));
  if (lanWindow_) lanWindow_->SetWords(words);
}

void TMainForm::refreshTexts() {
  if (face_) face_->Refresh();
}

// --- Window operations -----------------------------------------------------------

std::string TMainForm::SelectedConnection() const {
  const int i = CBIsp->currentIndex();
  if (i < 0) return core::Trim(CBIsp->currentText().toStdString());
  return core::Trim(CBIsp->itemData(i).toString().toStdString());
}

void TMainForm::ShowMainWindow() {
  if (meter_->Connection().ConnPresent) kit::PostMessageA(kit::kClassTinyTimer, kit::WM_CLOSE, 0, 0);
  showNormal();
  raise();
  activateWindow();
  ZTopWindow();
}

void TMainForm::HideToTray() {
  // Asked each time: a notification area may come or go with the session.
  if (!kit::trayAvailable()) {
    setWindowFlag(Qt::Tool, false);
    showMinimized();
    return;
  }
  hide();
  ZTopWindow();
  // The tiny window is an outside program that may not be installed here.
  if (meter_->Connection().ConnPresent && RunTiny1->isChecked() && !kit::FindWindowA(kit::kClassTinyTimer) &&
      !platform::programPathFor("tinyvane.exe").empty())
    platform::WinExec("tinyvane.exe", platform::SW_SHOW);
}

void TMainForm::ZTopWindow() {
  const bool top = AlwaysOnTop1->isChecked();
  if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == top) return;
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, top);
  if (visible) show();
}

void TMainForm::RequestExit() {
  if (meter_->Dial().OwnRasHandle != 0 && !meter_->Connection().NetConnected) {
    ShowPopupMessage(meter_->Display().Words[Word::kDialingNoExit]);
    return;
  }
  if (JudgeExit()) {
    closeAllowed_ = true;
    close();
  }
}

bool TMainForm::JudgeExit() {
  const std::string password = core::ReadManagementPassword();
  if (!settings::ReadValue(settings::root::PrgExit)) return true;
  TfrmClose dialog;
  dialog.setObjectName(QStringLiteral("TfrmClose"));
  dialog.Keywrd = password;
  const bool top = AlwaysOnTop1->isChecked();
  if (top) {
    AlwaysOnTop1->setChecked(false);
    ZTopWindow();
  }
  dialog.ShowModal();
  if (top) {
    AlwaysOnTop1->setChecked(true);
    ZTopWindow();
  }
  return dialog.ExitCode0;
}

void TMainForm::CloseMainWindow() {
  closeAllowed_ = true;
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TMainForm::closeEvent(QCloseEvent* e) {
  if (!closeAllowed_) {
    // The close box hides the window to the tray.
    e->ignore();
    HideToTray();
    return;
  }
  closeAllowed_ = false;
  if (!FormClose()) {
    e->ignore();
    return;
  }
  e->accept();
  closed_ = true;
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TMainForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (pace_) pace_->Wake();
}

void TMainForm::CloseOnSystemRequest() {
  if (closed_) return;
  closeAllowed_ = true;
  close();
  if (!closed_) QTimer::singleShot(1000, this, &TMainForm::CloseOnSystemRequest);
}

bool TMainForm::FormClose() {
  // 1.
  if (meter_->Record().HistoryWriterBusy) {
    ShowPopupMessage(lang_.Label(153));
    return false;
  }
  // 2. Hang up first and wait until the record is written and the totals read.
  if (meter_->Connection().WasPresent && settings::ReadValue(settings::root::OfflineExit)) {
    // A totals read still under way would clear the flag before this
    // connection's end: let it finish first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (meter_->RecordThreadsActive() && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    meter_->EditRecord().WaitingForConnectionEnd = true;
    sbnhangupClick();
    while (meter_->Record().WaitingForConnectionEnd && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  // 3.
  timer_->stop();
  delete pace_;  // no rest ends in a tick any more
  pace_ = nullptr;
  // 4.
  {
    core::RegKey root = settings::OpenKey(settings::root::key, {}, true);
    settings::Write(root, settings::root::version, 9.00L);
    settings::Write(root, settings::root::cbisp, CBIsp->currentIndex());
    settings::Write(root, settings::root::OnTop, AlwaysOnTop1->isChecked());
  }
  // 5.
  if (trayAdded_) {
    face_->RemoveTray();
    trayAdded_ = false;
  }
  hint_->hide();
  CloseSiblingWindows();
  meter_->SetEnterNet(nullptr);
  meter_->SetLocalNet(nullptr);
  // 6.
  unregisterHotKeys();
  endpoint_->unregisterClass();
  return true;
}

void TMainForm::CloseSiblingWindows() {
  kit::PostMessageA(kit::kClassCheckMail, kit::WM_MAIL_CLOSE, 0, 0);
  kit::PostMessageA(kit::kClassPopvanes, kit::WM_POPVANE_CLOSE, 0, 0);
  kit::PostMessageA(kit::kClassWorldTimer, kit::WM_CLOSECLOCK, 0, 0);
  kit::PostMessageA(kit::kClassTinyTimer, kit::WM_CLOSE, 0, 0);
}

bool TMainForm::ShowPopupMessage(const std::string& text) {
  if (inPopup_) return false;
  inPopup_ = true;
  // The desktop's notification service shows the notice too (it keeps a
  // history and reaches a user away from the corner of the screen), unless
  // the user keeps only the suite's popup.
  if (!text.empty() && !settings::ReadValue(settings::root::OwnPopupOnly))
    kit::DesktopNotify(QApplication::applicationDisplayName(), windowTitle(), lines(text));
  // The tick closes the popup after its seconds.
  if (pace_) pace_->Wake();
  const bool ok = kit::ShowMessagePopup(lines(text));
  inPopup_ = false;
  return ok;
}

void TMainForm::CBIspChange() { dialer_->CBIspChange(); }

void TMainForm::sbnconnectClick() { dialer_->sbnconnectClick(); }

void TMainForm::sbnhangupClick() { dialer_->sbnhangupClick(); }

// --- Messages ------------------------------------------------------------------

void TMainForm::onMessage(quint32 msg, quint64 wParam, qint64 lParam) {
  // Whatever another program asks (show, new settings, a dial) is followed
  // by the tick.
  if (pace_) pace_->Wake();
  WndProc(msg, wParam, lParam);
}

void TMainForm::WndProc(kit::UINT msg, kit::WPARAM wParam, kit::LPARAM lParam) {
  switch (msg) {
    case kit::WM_SHOWMAINWINDOW:
      ShowMainWindow();
      break;
    case kit::WM_SETTINGSSAVED: {
      const auto creds = core::GetAccountCredentials(SelectedConnection(), meter_->Accounts().EnterNetAccounts,
                                                     meter_->Accounts().LocalNetAccounts);
      const std::string key = core::Trim(creds.userName) + "[" + core::Trim(creds.phoneNumber) + "]";
      if (key == meter_->Accounts().MeteredKey) meter_->LoadAccount(key);
      break;
    }
    case kit::WM_CLOSE:
      RequestExit();
      break;
    case kit::WM_HOTKEY:
      for (int i = 1; i <= 6; ++i)
        if (HotKeyAtoms[static_cast<std::size_t>(i)] != 0 &&
            static_cast<kit::WPARAM>(HotKeyAtoms[static_cast<std::size_t>(i)]) == wParam)
          emit hotKeyPressed(i);
      break;
    case WM_NEWSARRIVED:
      if (news_) {
        const std::string text = news_->NewsToShow();
        if (!text.empty()) ShowPopupMessage(text);
      }
      break;
    case kit::WM_TRAYNOTIFY:
      // Left button: the main window; right button: the tray menu.
      face_->WndProc(msg, wParam, lParam);
      break;
    case WM_DELETE_RECOVERY:
      meter_->OnDeleteRecoveryFile();
      break;
    case WM_CONNECTION_END:
      meter_->OnConnectionEnded();
      break;
    default:
      // WM_COMMAND of the tray menu.
      if (face_) face_->WndProc(msg, wParam, lParam);
      break;
  }
}

// --- MeterHost -----------------------------------------------------------------

bool TMainForm::AskYesNo(const std::string& caption, const std::string& text) {
  return QMessageBox::question(this, lines(caption), lines(text), QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void TMainForm::TickPopupLife(int messageDisplaySeconds) {
  if (kit::MessagePopup()) {
    if (++popupTicks_ >= messageDisplaySeconds) {
      kit::CloseMessagePopup();
      popupTicks_ = 0;
    }
  } else {
    popupTicks_ = 0;
  }
}

void TMainForm::TickHintLife() {
  if (!hint_->isVisible()) {
    hintTicks_ = -1;
    return;
  }
  if (++hintTicks_ >= 10) {
    hint_->hide();
    hintTicks_ = -1;
  }
}

void TMainForm::AppendDialLog(const std::string& text) {
  QString log = lblDialLog_->text() + lines(text);
  // Keep the last lines only.
  const QStringList parts = log.split(QLatin1Char('\n'));
  if (parts.size() > 6) log = parts.mid(parts.size() - 6).join(QLatin1Char('\n'));
  lblDialLog_->setText(log);
}

void TMainForm::ModifyTray(const std::string& tip, bool useImage, int imageIndex) {
  if (trayAdded_) face_->ModifyTray(tip, useImage, imageIndex);
}

void TMainForm::Play(int event) { guard_->Play(event); }

bool TMainForm::WindowExists(const std::string& className) const {
  return static_cast<bool>(kit::FindWindowA(className));
}

void TMainForm::PostToWindow(const std::string& className, unsigned message) {
  kit::PostMessageA(className, message, 0, 0);
}

// --- Display (TMonitorFace) ---------------------------------------------------------

void TMainForm::RepaintNumber() { face_->RepaintNumber(); }
void TMainForm::RepaintSpeed() { face_->RepaintSpeed(); }
void TMainForm::RePaintMiniStatus() { face_->RePaintMiniStatus(); }
void TMainForm::SetPainterOnline(bool online) { face_->SetPainterOnline(online); }
void TMainForm::SwitchToMiniBar() { face_->SwitchToMiniBar(); }
bool TMainForm::MiniBarShown() const { return face_->MiniBarShown(); }
int TMainForm::TrayIconMode() const { return face_->TrayIconMode(); }
int TMainForm::TrafficLightImage(int upLevel, int downLevel) const {
  return face_->TrafficLightImage(upLevel, downLevel);
}
void TMainForm::CheckMailSilently() { face_->commands()->CheckMailSilently(); }

// --- Dialing and the plan (TDialer, TPlanGuard) --------------------------------------

bool TMainForm::CheckTimeLimitedPlan(const std::string& accountKey, double timeOfDay) {
  return guard_->CheckTimeLimitedPlan(accountKey, timeOfDay);
}
void TMainForm::TickPlanChecks() { guard_->TickPlanChecks(); }
void TMainForm::TickPlanLimits() { guard_->TickPlanLimits(); }
void TMainForm::ScheduleCheck(bool connectionPresent, double now) { dialer_->ScheduleCheck(connectionPresent, now); }
void TMainForm::RedialStep() { dialer_->RedialStep(); }
void TMainForm::ConnectionOver() { guard_->ConnectionOver(); }

}  // namespace tarrivo::monitor

namespace tarrivo::monitor {

// --- LAN dial sharing (TfrmSrv2cli) and news (TNewsAgent) ---------------------------

void TMainForm::createLanWindow() {
  TfrmSrv2cli::Options options;
  // Tests keep the server on loopback; the monitor listens on every address.
  const QByteArray listen = qgetenv("TARRIVO_LAN_LISTEN");
  if (!listen.isEmpty()) {
    const QHostAddress address(QString::fromLatin1(listen));
    if (!address.isNull()) options.listenAddress = address;
  }
  options.words = meter_->Display().Words;
  lanWindow_ = TfrmSrv2cli::CreateFromSettings(meter_->LocalNet() != nullptr, this, options);
  if (!lanWindow_) return;
  lanLink_ = std::make_unique<LanDialLink>(lanWindow_);
  dialer_->setLan(lanLink_.get());
  // A client's "online" / "offline" runs the dial and hang-up buttons.
  connect(lanWindow_, &TfrmSrv2cli::dialRequested, this, [this] { sbnconnectClick(); });
  connect(lanWindow_, &TfrmSrv2cli::hangUpRequested, this, [this] { sbnhangupClick(); });
  connect(lanWindow_, &TfrmSrv2cli::popupRequested, this,
          [this](const QString& text) { ShowPopupMessage(text.toStdString()); });
  connect(lanWindow_, &TfrmSrv2cli::lanStatusChanged, this, [this](const QString& text) {
    meter_->EditDisplay().Texts.LanStatusText = text.toStdString();
    refreshTexts();
  });
  // The server's dial progress is the client's dial-state text.
  connect(lanWindow_, &TfrmSrv2cli::dialStateText, this, [this](const QString& text) {
    meter_->EditDisplay().Texts.StatusText = text.toStdString();
    refreshTexts();
  });
  connect(lanWindow_, &TfrmSrv2cli::serverAddressChanged, this, [this](const QString& address) {
    meter_->EditDisplay().Texts.ServerIpText = address.left(50).toStdString();
  });
}

bool TMainForm::LanWindowExists() const { return lanWindow_ != nullptr; }
bool TMainForm::IsLanServer() const { return lanWindow_ && !lanWindow_->IsClient(); }
bool TMainForm::LanServerOnline() const { return lanWindow_ && lanWindow_->ServerOnline(); }

void TMainForm::LanHousekeeping() {
  if (!lanWindow_) return;
  lanWindow_->Tick();
  meter_->EditDisplay().Texts.LanStatusText = lanWindow_->LanStatusText();
}

void TMainForm::LanSend(const std::string& command, const std::string& text) {
  if (lanWindow_) lanWindow_->SendToClients(command, text);
}

bool TMainForm::NewsThreadRunning() const { return news_ && news_->NewsThreadRunning(); }
void TMainForm::StartNewsThread() {
  if (news_) news_->StartNewsThread();
}

}  // namespace tarrivo::monitor
