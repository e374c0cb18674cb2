#include "monitor/display/maindisplay.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cstdlib>

#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "kit/msg.h"
#include "platform/paths.h"

namespace tarrivo::monitor {

namespace settings = core::settings;

namespace {

// Platforms without window shapes (the offscreen one of the tests) only
// complain about a mask.
bool shapesSupported() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

// A hint looks like one: a pale ground, a thin frame and some room.
const QString kHintStyle =
    QStringLiteral("QLabel{background:#FFFFE1;color:#000000;border:1px solid #808080;padding:1px 3px;}");

QRect screenOf(const QWidget* w) {
  const QScreen* s = w->screen();
  if (!s) s = QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 800, 600);
}

}  // namespace

TMonitorDisplay::TMonitorDisplay(QWidget* window) : QWidget(window), window_(window) {
  setObjectName(QStringLiteral("MonitorDisplay"));
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  // The painted face takes the focus the window gets when it opens, so no
  // edit shows itself selected at the start.
  setFocusPolicy(Qt::ClickFocus);
  setFocus(Qt::OtherFocusReason);
  window_->installEventFilter(this);
  hintTimer_ = new QTimer(this);
  hintTimer_->setSingleShot(true);
  connect(hintTimer_, &QTimer::timeout, this, &TMonitorDisplay::hideHint);
  painter_.BuildBackground(state_);
  applyClientSize();
}

TMonitorDisplay::~TMonitorDisplay() {
  if (window_) window_->removeEventFilter(this);
}

// --- Options ---------------------------------------------------------------------

void TMonitorDisplay::readskin() {
  // The background carries the title and the labels of the language.
  if (stateSource_) stateSource_(state_);
  options_ = ReadDisplayOptions(options_.SpeedMax);
  state_.SpeedMax = options_.SpeedMax;
  state_.AutoSize = options_.AutoSize;
  state_.DoubleMinibar = options_.DoubleMinibar;
  state_.ShowFlux = options_.ShowFlux;
  platform::makeDirectories(platform::resolvePath("skin"));
  platform::makeDirectories(platform::resolvePath("skin\\default"));
  painter_.BuildBackground(state_);
  if (window_ && !miniBarMode_ && shapesSupported()) {
    // The rounded frame of the full window: the see-through colour is cut.
    const QImage full = painter_.background().copy(0, 0, kFullWidth, kFullHeight);
    window_->setMask(kit::RegionFromBitmap(full, kWindowTransparent));
  }
  trayImages_.ApplyIconTheme(options_.UserTrayTheme);
  FormPaint();
}

void TMonitorDisplay::setTrayIconMode(int mode) {
  options_.TrayIcon = mode;
  WriteTrayIconMode(mode);
}

void TMonitorDisplay::setDisplayStyle(int style) {
  options_.DispMsgStat = style;
  WriteDispMsgStat(style);
}

void TMonitorDisplay::setShowFlux(int mode) {
  options_.ShowFlux = state_.ShowFlux = mode;
  WriteShowFlux(mode);
  if (miniBarMode_) RePaintMiniStatus();
}

void TMonitorDisplay::AutoSizeClick() {
  state_.AutoSize = options_.AutoSize = !state_.AutoSize;
  WriteAutoSize(state_.AutoSize);
  ToggleMiniBar();
}

void TMonitorDisplay::DoubleMinibarClick() {
  state_.DoubleMinibar = options_.DoubleMinibar = !state_.DoubleMinibar;
  WriteDoubleMinibar(state_.DoubleMinibar);
  ToggleMiniBar();
}

// --- Modes -----------------------------------------------------------------------

QSize TMonitorDisplay::clientSize() const {
  if (!miniBarMode_) return {kFullWidth, kFullHeight};
  return state_.DoubleMinibar ? kMiniTwoLines : kMiniOneLine;
}

void TMonitorDisplay::applyClientSize() {
  const QSize size = clientSize();
  if (window_) {
    window_->setFixedSize(size);
    if (!shapesSupported()) {
    } else if (miniBarMode_) {
      window_->clearMask();
    } else {
      const QImage full = painter_.background().copy(0, 0, kFullWidth, kFullHeight);
      window_->setMask(kit::RegionFromBitmap(full, kWindowTransparent));
    }
  }
  setGeometry(QRect(QPoint(0, 0), size));
  raise();
  layoutControls();
}

void TMonitorDisplay::ToggleMiniBar() {
  if (!window_ || !window_->isVisible()) return;
  hideHint();
  hot_ = pressed_ = -1;
  if (stateSource_) stateSource_(state_);
  if (miniBarMode_) {
    miniBarMode_ = false;
    painter_.RestoreTop(52);
    applyClientSize();
    painter_.PaintFull(state_);
  } else {
    miniBarMode_ = true;
    painter_.RestoreTop(23);
    applyClientSize();
    painter_.RePaintMiniStatus(state_, clientSize(), true);
    int x = 0, y = 0;
    ReadMiniBarPosition(x, y);
    window_->move(x, y);
  }
  painted_ = state_;
  paintedMini_ = miniBarMode_;
  paintedValid_ = true;
  update();
  emit miniBarModeChanged(miniBarMode_);
}

// --- Painting ----------------------------------------------------------------------

void TMonitorDisplay::request(int parts, bool now, bool force) {
  pendingParts_ |= parts;
  forcePaint_ = forcePaint_ || force;
  if (now) {
    if (!flushPaint()) repaint();
    return;
  }
  // Nobody sees a hidden window: what was asked for waits until it is shown
  // (the filter of its Show event asks again), so a hidden window's tick
  // queues nothing.
  if (window_ && !window_->isVisible()) return;
  if (paintQueued_) return;
  paintQueued_ = true;
  QMetaObject::invokeMethod(
      this, [this] { flushPaint(); }, Qt::QueuedConnection);
}

bool TMonitorDisplay::flushPaint() {
  paintQueued_ = false;
  if (!pendingParts_) return false;
  // Nobody sees a hidden window: it is painted when it is shown.
  if (window_ && !window_->isVisible()) return false;
  if (stateSource_) stateSource_(state_);
  knowLastDialStatus();
  const bool mini = miniBarMode_;
  const int visible = mini ? kMiniPart : (kNumberPart | kSpeedPart);
  const int parts = forcePaint_ ? visible : (pendingParts_ & visible);
  const bool changed = forcePaint_ || !paintedValid_ || paintedMini_ != mini || !(painted_ == state_);
  pendingParts_ = 0;
  forcePaint_ = false;
  if (!parts || !changed) return false;
  if (mini) {
    painter_.RePaintMiniStatus(state_, clientSize(), true);
    if (hot_ >= kMenuButton) painter_.PaintButton(hot_, clientSize(), true, true, pressed_ == hot_);
  } else {
    if (parts & kSpeedPart) painter_.RepaintSpeed(state_);
    if (parts & kNumberPart) painter_.RepaintNumber(state_);
  }
  ++paintCount_;
  // A part not asked for may still show the older state.
  paintedValid_ = parts == visible;
  paintedMini_ = mini;
  painted_ = state_;
  // Shown at once: the paint is already gathered to one per pass of the
  // event loop, and a posted update would take one more pass.
  repaint();
  return true;
}

void TMonitorDisplay::RePaintMiniStatus(bool now) {
  if (clientSize().height() > 46) return;
  request(kMiniPart, now, false);
}

// The offline panel shows the last-dial status kept in the store until the
// core has one. Only the core writes that value (and hands it over in its
// texts as well), so one read is enough: no store read every second.
void TMonitorDisplay::knowLastDialStatus() {
  if (state_.online || !state_.texts.LastDialStatus.empty() || lastDialStatusRead_) return;
  lastDialStatusRead_ = true;
  state_.texts.LastDialStatus = settings::ReadValue(settings::root::LastDialStatus);
}

void TMonitorDisplay::RepaintNumber(bool now) { request(kNumberPart, now, false); }

void TMonitorDisplay::RepaintSpeed(bool now) { request(kSpeedPart, now, false); }

void TMonitorDisplay::RepaintMinSpeed(bool now) {
  if (!miniBarMode_) return;
  request(kMiniPart, now, false);
}

void TMonitorDisplay::FormPaint() { request(kAllParts, false, true); }

void TMonitorDisplay::paintEvent(QPaintEvent*) {
  if (firstPaint_) {
    firstPaint_ = false;
    // The watch panel: the window opens as the mini bar (unless something
    // made it the mini bar meanwhile, which a toggle would undo).
    if (dispWatch_ && !miniBarMode_)
      QTimer::singleShot(0, this, [this] {
        if (!miniBarMode_) ToggleMiniBar();
      });
  }
  QPainter p(this);
  const QSize size = clientSize();
  p.drawImage(QPoint(0, 0), painter_.work(), QRect(QPoint(0, 0), size));
}

// --- Controls and hints --------------------------------------------------------------

void TMonitorDisplay::setControls(const std::vector<QWidget*>& controls) {
  controls_.clear();
  for (QWidget* w : controls) {
    if (!w) continue;
    // The controls sit at fixed places of the painted window, not in a layout.
    if (QWidget* parent = w->parentWidget(); parent && parent->layout()) parent->layout()->removeWidget(w);
    controls_.emplace_back(w);
  }
  layoutControls();
}

void TMonitorDisplay::layoutControls() {
  static const QRect places[] = {{8, 188, 118, 20}, {130, 188, 88, 20}, {222, 188, 90, 20}};
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    QWidget* w = controls_[i];
    if (!w) continue;
    if (i < std::size(places)) w->setGeometry(places[i]);
    w->setVisible(!miniBarMode_);
    w->raise();
  }
}

void TMonitorDisplay::setHintWindow(QLabel* hint) {
  hint_ = hint;
  if (hint) {
    hint->setStyleSheet(kHintStyle);
    ownHint_.reset();
  }
}

void TMonitorDisplay::showHint(int button, QPoint globalPos) {
  if (button < 0 || !hintProvider_) {
    hideHint();
    return;
  }
  const QString text = hintProvider_(button);
  if (text.isEmpty()) {
    hideHint();
    return;
  }
  QLabel* label = hint_;
  if (!label) {
    if (!ownHint_) {
      ownHint_ = std::make_unique<QLabel>(nullptr, Qt::ToolTip);
      ownHint_->setObjectName(QStringLiteral("MonitorHint"));
      ownHint_->setStyleSheet(kHintStyle);
    }
    label = ownHint_.get();
    hintTimer_->start(5000);
  }
  hintButton_ = button;
  label->setText(text);
  label->adjustSize();
  // Below the cursor.
  label->move(globalPos + QPoint(0, 20));
  label->show();
}

void TMonitorDisplay::hideHint() {
  hintButton_ = -1;
  if (hint_) hint_->hide();
  if (ownHint_) ownHint_->hide();
}

// --- Mouse ------------------------------------------------------------------------

void TMonitorDisplay::setHot(int button) {
  if (button == hot_) return;
  const QSize size = clientSize();
  const int old = hot_;
  hot_ = button;
  if (miniBarMode_) {
    painter_.RePaintMiniStatus(state_, size, true);
    if (hot_ >= 0) painter_.PaintButton(hot_, size, true, true, pressed_ == hot_);
  } else {
    if (old >= 0) painter_.PaintButton(old, size, false, false, false);
    if (hot_ >= 0) painter_.PaintButton(hot_, size, false, true, pressed_ == hot_);
  }
  update();
}

void TMonitorDisplay::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint pos = e->position().toPoint();
  hideHint();
  const int b = ButtonAt(pos, clientSize(), miniBarMode_);
  if (b >= 0) {
    pressed_ = b;
    hot_ = -1;
    setHot(b);
    return;
  }
  if (InDragArea(pos, clientSize().width())) {
    dragging_ = true;
    pressGlobal_ = e->globalPosition().toPoint();
    pressWindowPos_ = window_->pos();
  }
}

void TMonitorDisplay::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (dragging_) {
    window_->move(pressWindowPos_ + (e->globalPosition().toPoint() - pressGlobal_));
    return;
  }
  const int b = ButtonAt(pos, clientSize(), miniBarMode_);
  if (pressed_ < 0) setHot(b);
  if (b != hintButton_) showHint(b, e->globalPosition().toPoint());
}

void TMonitorDisplay::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (dragging_) {
    dragging_ = false;
    // Only a move that changed the place is stored.
    if (window_->pos() != pressWindowPos_) WriteWindowPosition(window_->x(), window_->y());
    return;
  }
  const int b = pressed_;
  pressed_ = -1;
  if (b < 0) return;
  const int now = ButtonAt(e->position().toPoint(), clientSize(), miniBarMode_);
  hot_ = -1;
  setHot(now);
  if (now == b) emit buttonClicked(b);
}

void TMonitorDisplay::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint pos = e->position().toPoint();
  if (ButtonAt(pos, clientSize(), miniBarMode_) >= 0) {
    // A quick second click on a button is a click of its own.
    mousePressEvent(e);
    return;
  }
  if (InDoubleClickArea(pos, clientSize().width())) {
    dragging_ = false;
    ToggleMiniBar();
  }
}

void TMonitorDisplay::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  if (miniBarMode_ && state_.AutoSize) ToggleMiniBar();
}

void TMonitorDisplay::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  setHot(-1);
  hideHint();
  CheckMouseLeave(QCursor::pos());
}

void TMonitorDisplay::CheckMouseLeave(QPoint globalPos) {
  if (miniBarMode_ || !state_.AutoSize || !window_ || !window_->isVisible()) return;
  const QRect client(window_->mapToGlobal(QPoint(0, 0)), clientSize());
  // A leave into one of the window's own controls is no leave.
  if (!client.contains(globalPos)) ToggleMiniBar();
}

// --- Window moves ------------------------------------------------------------------

QPoint TMonitorDisplay::SnapToScreenEdges(const QRect& frame, const QRect& screen) {
  QPoint pos = frame.topLeft();
  if (std::abs(frame.left() - screen.left()) < 4) pos.setX(screen.left());
  if (std::abs(frame.top() - screen.top()) < 4) pos.setY(screen.top());
  if (std::abs((screen.right() + 1) - (frame.right() + 1)) < 5) pos.setX(screen.right() + 1 - frame.width());
  if (std::abs((screen.bottom() + 1) - (frame.bottom() + 1)) < 5) pos.setY(screen.bottom() + 1 - frame.height());
  return pos;
}

void TMonitorDisplay::snapWindow() {
  if (snapping_ || !window_) return;
  const QPoint snapped = SnapToScreenEdges(window_->frameGeometry(), screenOf(window_));
  if (snapped == window_->frameGeometry().topLeft()) return;
  snapping_ = true;
  window_->move(snapped);
  snapping_ = false;
}

bool TMonitorDisplay::eventFilter(QObject* watched, QEvent* e) {
  if (watched == window_) {
    switch (e->type()) {
      case QEvent::Move:
        snapWindow();
        break;
      case QEvent::Resize:
        if (geometry() != QRect(QPoint(0, 0), clientSize())) setGeometry(QRect(QPoint(0, 0), clientSize()));
        break;
      case QEvent::Show:
        // What was asked for while hidden.
        if (pendingParts_) request(0, false, false);
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace tarrivo::monitor
