#include "clock/worldtimer.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTime>
#include <QTimer>

#include <algorithm>

#include "kit/controls.h"
#include "kit/langtexts.h"
#include "kit/userguide.h"
#include "platform/codepage.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace tarrivo::clock {

namespace {
const QString kNoTime = QStringLiteral("--:--:--");
const QString kNoServer = QStringLiteral("....");

// The clock's texts, section "Tips_Clock" (built-in: the Chinese ones).
constexpr const char* kClockSection = "Tips_Clock";
enum ClockWord {
  kWordShows = 2,      // %1 the server, %2 the offset
  kWordUnchanged = 3,  // it never changes the computer's clock
  kWordSettings = 4,   // %1 the settings file
  kWordNoReply = 5,    // %1 the server
  kWordAsking = 6,     // %1 the server
  kWordOwnZone = 7,    // after the offset when it is the machine's own
};

// A bottom panel that the desktop does not announce as such would be
// covered by a strip placed at the very bottom: keep clear of the height
// panels usually have.
constexpr int kUnannouncedPanel = 48;

// The long time format of a locale without its time zone name ("t").
QString longTimeFormat(const QLocale& locale) {
  const QString f = locale.timeFormat(QLocale::LongFormat);
  QString out;
  bool quoted = false;
  for (const QChar c : f) {
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (!quoted && c == QLatin1Char('t')) continue;
    out += c;
  }
  return out.trimmed();
}

// "UTC+08:00".
QString offsetText(long long seconds) {
  const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
  const long long a = seconds < 0 ? -seconds : seconds;
  return QStringLiteral("UTC%1%2:%3")
      .arg(sign)
      .arg(a / 3600, 2, 10, QLatin1Char('0'))
      .arg(a / 60 % 60, 2, 10, QLatin1Char('0'));
}
}  // namespace

TfrmWorldTimer::TfrmWorldTimer(TimerSettings settings, bool startTimer, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), settings_(std::move(settings)) {
  FormCreate(startTimer);
}

TfrmWorldTimer::~TfrmWorldTimer() = default;

void TfrmWorldTimer::FormCreate(bool startTimer) {
  setObjectName(QStringLiteral("frmWorldTimer"));
  language_.LoadCurrent("Chinese");
  // The time in the language's own form: Chinese, else this machine's
  // locale (English where the machine itself is set to Chinese).
  const bool chinese = language_.loaded() ? language_.Int("Language", "CharSet", 1) == 134 : platform::GetACP() == 936;
  if (chinese)
    locale_ = QLocale(QLocale::Chinese, QLocale::China);
  else if (QLocale::system().language() == QLocale::Chinese || QLocale::system().language() == QLocale::C)
    locale_ = QLocale(QLocale::English, QLocale::UnitedStates);
  else
    locale_ = QLocale::system();
  timeFormat_ = longTimeFormat(locale_);
  if (timeFormat_.isEmpty()) timeFormat_ = QStringLiteral("HH:mm:ss");
  kit::ApplyProgramTitle(this, language_, core::ProgramTitle::kClock);
  setWindowOpacity(kAlpha / 255.0);
  // Help: the strip's right-click menu, and F1 while it has the focus.
  actHelp = kit::AddHelpAction(this, language_);
  setContextMenuPolicy(Qt::ActionsContextMenu);

  R3DLabel1 = new kit::TR3DLabel(kNoTime, this);
  R3DLabel1->setObjectName(QStringLiteral("R3DLabel1"));
  R3DLabel1->setFrontColor(Qt::white);
  R3DLabel1->setBackColor(kShapeBrush);
  R3DLabel1->setWordWrap(true);
  R3DLabel1->setTransparent(true);
  R3DLabel1->setAttribute(Qt::WA_TransparentForMouseEvents);  // the whole strip drags

  // Height 15; room for the longest time of the format; above the lower
  // right corner of the work area.
  const int h = 15;
  int w = 8 * fontMetrics().horizontalAdvance(QLatin1Char('8'));
  for (const int sample : {23 * 3600 + 58 * 60 + 58, 20 * 3600 + 58 * 60 + 58, 8 * 3600 + 58 * 60 + 58})
    w = std::max(w, fontMetrics().horizontalAdvance(TimeText(sample)) + 6);
  setFixedSize(w, h);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect work = screen->availableGeometry();
    const int clear = work == screen->geometry() ? kUnannouncedPanel : 0;
    move(work.right() + 1 - w - 25, work.bottom() + 1 - h - 2 - clear);
  }
  R3DLabel1->setGeometry(0, 0, w - 2, h);
  setLabelColor(kUnknownColor);
  updateHint(QString());

  NMDayTime1 = new DaytimeQuery(this);
  connect(NMDayTime1, &DaytimeQuery::replied, this, &TfrmWorldTimer::onReply);
  connect(NMDayTime1, &DaytimeQuery::failed, this, [this](DaytimeQuery::Failure, const QString& message) {
    platform::logInfo("clock", message.toStdString());
    onFailure();
  });

  endpoint_ = new kit::MessageEndpoint(this);
  connect(endpoint_, &kit::MessageEndpoint::messageReceived, this,
          [this](quint32 msg, quint64, qint64) { WndProc(msg); });
  endpoint_->registerClass(QString::fromLatin1(kit::kClassWorldTimer));

  timer_ = new QTimer(this);
  timer_->setInterval(kTimerPeriodMs);
  connect(timer_, &QTimer::timeout, this, &TfrmWorldTimer::TimerTick);
  if (startTimer) timer_->start();
}

void TfrmWorldTimer::WndProc(kit::UINT msg) {
  if (msg == kit::WM_CLOSECLOCK) close();
}

void TfrmWorldTimer::TimerTick() {
  const int interval = shownTime_ ? kKnownInterval : kUnknownInterval;
  if (queryRunning_ || counter_ < 0 || counter_ <= interval) {
    ++counter_;
    if (shownTime_) shownTime_ = (*shownTime_ + 1) % kSecondsPerDay;
    showTime();
    return;
  }
  QueryServerTime();
  counter_ = 0;
}

void TfrmWorldTimer::QueryServerTime() {
  queryRunning_ = true;
  if (!shownTime_) updateHint(word(kWordAsking, "正在询问时间服务器 %1……").arg(QString::fromStdString(settings_.url)));
  NMDayTime1->start(QString::fromStdString(settings_.url), kQueryTimeoutMs);
}

void TfrmWorldTimer::onReply(const QByteArray& reply) {
  shownTime_ = ShownTimeOfReply(std::string_view(reply.constData(), static_cast<std::size_t>(reply.size())),
                                settings_.offsetSeconds());
  // The strip only stays green: the log says what came instead of a time.
  if (!shownTime_)
    platform::logInfo("clock", "time server " + settings_.url + " answered without a time: \"" +
                                   reply.left(80).simplified().toStdString() + "\"");
  setLabelColor(shownTime_ ? kKnownColor : kUnknownColor);
  queryRunning_ = false;
  updateHint(QString());
  // The time shows as soon as it is known; the ticks count on from there.
  showTime();
  emit queryFinished();
}

void TfrmWorldTimer::onFailure() {
  // The time stays as it was; the strip says the server was not reached
  // until the next tick.
  queryRunning_ = false;
  R3DLabel1->setText(kNoServer);
  updateHint(word(kWordNoReply, "时间服务器 %1 没有回应").arg(QString::fromStdString(settings_.url)));
  emit queryFinished();
}

void TfrmWorldTimer::showTime() { R3DLabel1->setText(shownTime_ ? TimeText(*shownTime_) : kNoTime); }

QString TfrmWorldTimer::TimeText(int seconds) const {
  seconds = ((seconds % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
  return locale_.toString(QTime(seconds / 3600, seconds / 60 % 60, seconds % 60), timeFormat_);
}

QString TfrmWorldTimer::word(int key, const char* chinese) const {
  const std::string text = language_.Text(kClockSection, key, chinese);
  return QString::fromStdString(text.empty() ? std::string(chinese) : text);
}

void TfrmWorldTimer::updateHint(const QString& state) {
  QString offset = offsetText(settings_.offsetSeconds());
  if (settings_.machineOffset) offset += QLatin1Char(' ') + word(kWordOwnZone, "（本机时区）");
  QStringList lines;
  if (!state.isEmpty()) lines << state;
  lines
      << word(kWordShows, "显示时间服务器 %1 的时间，已换算为 %2。").arg(QString::fromStdString(settings_.url), offset)
      << word(kWordUnchanged, "本机的时钟不会被更改。")
      << word(kWordSettings, "设置文件：%1").arg(QString::fromStdString(platform::resolvePath(kTimerIni)));
  setToolTip(lines.join(QLatin1Char('\n')));
}

void TfrmWorldTimer::setLabelColor(const QColor& c) {
  labelColor_ = c;
  R3DLabel1->setFontColor(c);
}

QString TfrmWorldTimer::LabelText() const { return R3DLabel1->text(); }

QColor TfrmWorldTimer::LabelColor() const { return labelColor_; }

void TfrmWorldTimer::paintEvent(QPaintEvent*) {
  // Shape1: a rectangle filling the window.
  QPainter p(this);
  p.setPen(kShapePen);
  p.setBrush(kShapeBrush);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmWorldTimer::closeEvent(QCloseEvent* e) {
  timer_->stop();
  NMDayTime1->abort();
  queryRunning_ = false;
  e->accept();
  emit ended();
}

// The strip has no caption: a press anywhere drags it.
void TfrmWorldTimer::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  dragging_ = true;
  dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TfrmWorldTimer::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_ && (e->buttons() & Qt::LeftButton)) move(e->globalPosition().toPoint() - dragOffset_);
}

void TfrmWorldTimer::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) dragging_ = false;
}

}  // namespace tarrivo::clock
