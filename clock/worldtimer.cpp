#include "clock/worldtimer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "kit/controls.h"
#include "platform/log.h"

namespace tarrivo::clock {

namespace {
const QString kNoTime = QStringLiteral("--:--:--");
const QString kNoServer = QStringLiteral("....");
}  // namespace

TfrmWorldTimer::TfrmWorldTimer(TimerSettings settings, bool startTimer, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), settings_(std::move(settings)) {
  FormCreate(startTimer);
}

TfrmWorldTimer::~TfrmWorldTimer() = default;

void TfrmWorldTimer::FormCreate(bool startTimer) {
  setObjectName(QStringLiteral("frmWorldTimer"));
  setWindowTitle(QStringLiteral("World Timer"));
  setWindowOpacity(kAlpha / 255.0);

  R3DLabel1 = new kit::TR3DLabel(kNoTime, this);
  R3DLabel1->setObjectName(QStringLiteral("R3DLabel1"));
  R3DLabel1->setFrontColor(Qt::white);
  R3DLabel1->setBackColor(kShapeBrush);
  R3DLabel1->setWordWrap(true);
  R3DLabel1->setTransparent(true);
  R3DLabel1->setAttribute(Qt::WA_TransparentForMouseEvents);  // the whole strip drags

  // Height 15; room for eight digits; above the lower right corner of the
  // work area.
  const int h = 15;
  const int w = 8 * fontMetrics().horizontalAdvance(QLatin1Char('8'));
  setFixedSize(w, h);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect work = screen->availableGeometry();
    move(work.right() + 1 - w - 25, work.bottom() + 1 - h - 2);
  }
  R3DLabel1->setGeometry(0, 0, w - 2, h);
  setLabelColor(kUnknownColor);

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
  NMDayTime1->start(QString::fromStdString(settings_.url), kQueryTimeoutMs);
}

void TfrmWorldTimer::onReply(const QByteArray& reply) {
  shownTime_ = ShownTimeOfReply(std::string_view(reply.constData(), static_cast<std::size_t>(reply.size())),
                                settings_.offsetSeconds());
  setLabelColor(shownTime_ ? kKnownColor : kUnknownColor);
  queryRunning_ = false;
  // The time shows as soon as it is known; the ticks count on from there.
  showTime();
  emit queryFinished();
}

void TfrmWorldTimer::onFailure() {
  // The time stays as it was; the strip says the server was not reached
  // until the next tick.
  queryRunning_ = false;
  R3DLabel1->setText(kNoServer);
  emit queryFinished();
}

void TfrmWorldTimer::showTime() { R3DLabel1->setText(shownTime_ ? FormatTimeOfDay(*shownTime_) : kNoTime); }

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
