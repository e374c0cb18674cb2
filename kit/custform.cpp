/*
 * Implements a frameless top-level window that draws its own caption, caption buttons, title and
 * frame from gradient bitmaps kept sized to the window. It places a client widget below the
 * caption at the frame offsets. Mouse presses become caption-button commands, system or manual
 * window drags, and edge resizes, all routed through sysCommand, which WndProc also reaches for
 * messages from the message endpoint. A tray_ flag records the tray icon for the destructor.
 * ShowModal runs a nested event loop that the Hide event ends, and with client painting on, the
 * client area draws its labels itself through an event filter.
 */
#include "kit/custform.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "core/text/language.h"
#include "kit/custdraw.h"
#include "kit/tray.h"
#include "platform/codepage.h"

namespace tarrivo::kit {

// ---------------------------------------------------------------- client area
// The client area. In client painting mode it draws its background bitmap,
// and the labels and images placed on it are drawn by the form's own routine
// (word wrap that never splits a Chinese character) instead of their own.
class TCustForm::ClientArea : public QWidget {
 public:
  // Auto-fill stays on until client painting is switched on; after that the background bitmap is
  // drawn instead.
  explicit ClientArea(TCustForm* form) : QWidget(form), form_(form) { setAutoFillBackground(true); }

  // Only direct QLabel children are filtered. Running this on ChildPolished and on every client
  // paint also catches labels added later.
  void watchLabels() {
    for (QObject* child : children())
      if (qobject_cast<QLabel*>(child)) child->installEventFilter(this);
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ChildPolished) watchLabels();
    return QWidget::event(e);
  }

  void paintEvent(QPaintEvent*) override {
    // Without client painting nothing is drawn here, and the auto-filled background shows instead.
    if (!form_->clientPainting_) return;
    QPainter p(this);
    // The client bitmap has the whole form's size, so it is rebuilt when the form's size differs.
    // It is drawn from a source rectangle moved by kFrame and kClientTop, the client's offset in
    // the form.
    if (form_->clientBackground_.width() != form_->width() || form_->clientBackground_.height() != form_->height())
      form_->rebuildBitmaps();
    if (!form_->clientBackground_.isNull())
      p.drawImage(QPoint(0, 0), form_->clientBackground_, rect().translated(kFrame, kClientTop));
    watchLabels();
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    // Returning true stops the label's own painting, so only the form's routine draws it.
    if (e->type() == QEvent::Paint && form_->clientPainting_ && watched->parent() == this) {
      if (auto* label = qobject_cast<QLabel*>(watched)) {
        QPainter p(label);
        // The label's geometry is in client coordinates, so shifting the origin by -pos puts the
        // label's top-left at the painter's origin.
        p.translate(-label->pos());  // the routine works in client coordinates
        paintLabel(p, label);
        return true;
      }
    }
    return QWidget::eventFilter(watched, e);
  }

 private:
  static void paintLabel(QPainter& p, QLabel* label) {
    const QRect box = label->geometry();
    const QRect inner = label->contentsRect().translated(box.topLeft());
    const QPixmap pm = label->pixmap();
    if (!pm.isNull()) {  // an image control: copied at its place
      if (label->hasScaledContents())
        p.drawPixmap(inner, pm);
      else
        p.drawPixmap(inner.topLeft(), pm);
      return;
    }
    if (label->autoFillBackground()) p.fillRect(box, label->palette().color(label->backgroundRole()));
    p.save();
    p.setFont(label->font());
    p.setPen(label->palette().color(label->foregroundRole()));
    p.setClipRect(box);
    const QFontMetrics fm(label->font());
    const QString text = label->text();
    QStringList lines;
    // Wrapping runs only for word-wrapped labels whose text is wider than the contents box.
    // Otherwise only explicit \r\n or \n breaks split the text into lines.
    if (label->wordWrap() && fm.horizontalAdvance(text) > inner.width()) {
      lines = WrapTextToWidth(text, inner.width(), [&fm](const QString& s) { return fm.horizontalAdvance(s); });
    } else {
      QString t = text;
      lines = t.replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    }
    const Qt::Alignment align = label->alignment();
    const int total = fm.height() * int(lines.size());
    int y = inner.top();
    // Vertical alignment applies to the whole block. Three lines of 15 pixels in a 60-pixel box
    // start 7 pixels down when centred, since (60 - 45) / 2 = 7.
    if (align & Qt::AlignVCenter)
      y = inner.top() + (inner.height() - total) / 2;
    else if (align & Qt::AlignBottom)
      y = inner.bottom() + 1 - total;
    for (const QString& line : lines) {
      const QRect lineBox(inner.left(), y, inner.width(), fm.height());
      // Each line keeps only the label's horizontal alignment and is drawn as a single line in a
      // box one font height tall.
      p.drawText(lineBox, int(align & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine, line);
      y += fm.height();
    }
    p.restore();
  }

  TCustForm* form_;
};

// ---------------------------------------------------------------- construction
TCustForm::TCustForm(TFormBorderStyle borderStyle, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), borderStyle_(borderStyle) {
  endpoint_ = new MessageEndpoint(this);
  // Each message from the endpoint is handed to WndProc, so close and system commands sent from
  // outside follow the same path as the caption buttons.
  connect(endpoint_, &MessageEndpoint::messageReceived, this,
          [this](quint32 msg, quint64 w, qint64 l) { WndProc(msg, w, l); });
  client_ = new ClientArea(this);
  closeGlyph_ = CaptionGlyphImage(CaptionGlyph::Close);
  maximizeGlyph_ = CaptionGlyphImage(CaptionGlyph::Maximize);
  minimizeGlyph_ = CaptionGlyphImage(CaptionGlyph::Minimize);
  setMouseTracking(true);
  // The minimum width leaves room for the three caption buttons, the menu area, both frames and 16
  // more pixels. The minimum height keeps the caption, the bottom frame and one client row.
  setMinimumSize(3 * (kButtonSize + kButtonGap) + kMenuHeight + 2 * kFrame + 16, kClientTop + kFrame + 1);
  move(100, 100);
  resize(320, 240);
  // Client geometry and bitmaps are set up here so the first paint finds them already sized.
  layoutClient();
  rebuildBitmaps();
}

TCustForm::~TCustForm() {
  if (tray_) removetray();
}

void TCustForm::setClientSize(int width, int height) {
  // The window grows by one frame on each side horizontally, and by the caption and the bottom
  // frame vertically.
  resize(width + 2 * kFrame, height + kClientTop + kFrame);
  layoutClient();
}

void TCustForm::layoutClient() {
  // Clamped at zero for windows smaller than their own caption and frame.
  client_->setGeometry(kFrame, kClientTop, std::max(0, ClientWidth()), std::max(0, ClientHeight()));
}

bool TCustForm::hasSizeButtons() const {
  return borderStyle_ != bsNone && borderStyle_ != bsToolWindow && borderStyle_ != bsSizeToolWin;
}

bool TCustForm::registerWindowClass(const QString& className) {
  QString name = className;
  // An empty name falls back to the runtime class name without its namespace; for example,
  // "tarrivo::kit::TCustForm" gives "TCustForm".
  if (name.isEmpty()) {
    name = QString::fromLatin1(metaObject()->className());
    const int colon = name.lastIndexOf(QLatin1String("::"));
    if (colon >= 0) name = name.mid(colon + 2);
  }
  return endpoint_->registerClass(name);
}

// ---------------------------------------------------------------- bitmaps
void TCustForm::rebuildBitmaps() const {
  // Widths are kept at least 1 because MakeGradient returns a null image for an empty size. Each
  // bitmap has its own seed, so their scatter patterns differ. The client background runs from one
  // colour to the same colour, so all its bands match.
  const int w = std::max(1, width());
  const QColor grey = colorFromRGBValue(kCaptionGrey);
  captionBackground_ = MakeGradient(QSize(w, kCaptionHeight + 5), grey, Qt::white, 16, 1);
  innerStrip_ = MakeGradient(QSize(std::max(1, w - 5), 5), Qt::white, grey, 16, 2);
  thinStrip_ = MakeGradient(QSize(std::max(1, w - 4), 3), Qt::white, grey, 8, 3);
  const QColor back = colorFromRGBValue(kClientBackground);
  clientBackground_ = MakeGradient(QSize(w, std::max(1, height())), back, back, 32, 4);
}

// ---------------------------------------------------------------- caption
QFont TCustForm::captionFont() {
  const bool chinese = core::ChineseTexts();
  const QStringList wanted = chinese
                                 ? QStringList{QStringLiteral("隶书"),
                                               QStringLiteral("LiSu"),
                                               QStringLiteral("STLiti"),
                                               QStringLiteral("AR PL UKai CN"),
                                               QStringLiteral("AR PL UKai TW"),
                                               QStringLiteral("Noto Serif CJK SC"),
                                               QStringLiteral("WenQuanYi Zen Hei"),
                                               QStringLiteral("WenQuanYi Micro Hei"),
                                               QStringLiteral("Noto Sans CJK SC")}
                                 : QStringList{QStringLiteral("Comic Sans MS"),   QStringLiteral("Comic Neue"),
                                               QStringLiteral("Comic Relief"),    QStringLiteral("DejaVu Sans"),
                                               QStringLiteral("Liberation Sans"), QStringLiteral("WenQuanYi Micro Hei"),
                                               QStringLiteral("Noto Sans CJK SC")};
  // The designed face comes first; behind it the installed faces of the same
  // role, so a system without it still shows the title (Chinese included).
  QStringList families{wanted.front()};
  // The first wanted face is added unconditionally; the rest are added only if installed, in list
  // order, so the font falls back through them.
  const QStringList installed = QFontDatabase::families();
  for (int i = 1; i < wanted.size(); ++i)
    if (installed.contains(wanted[i], Qt::CaseInsensitive)) families << wanted[i];
  QFont f;
  f.setFamilies(families);
  f.setPointSize(11);
  f.setBold(true);
  return f;
}

QRect TCustForm::captionButtonRect(CaptionHit button) const {
  // Buttons are placed right to left from r: Close, then Maximize, then Minimize, each kButtonSize
  // wide with kButtonGap between them. A QRect built from two points includes both corners.
  const int r = ClientWidth() - kBorder;
  switch (button) {
    case CaptionHit::Close:
      return QRect(QPoint(r - kButtonSize, 0), QPoint(r, kCaptionHeight));
    case CaptionHit::Maximize:
      return QRect(QPoint(r - 2 * kButtonSize - kButtonGap, 0), QPoint(r - kButtonSize - kButtonGap, kCaptionHeight));
    case CaptionHit::Minimize:
      return QRect(QPoint(r - 3 * kButtonSize - 2 * kButtonGap, 0),
                   QPoint(r - 2 * kButtonSize - kButtonGap, kCaptionHeight));
    default:
      return {};
  }
}

TCustForm::CaptionHit TCustForm::captionHitTest(QPoint pos) const {
  // Points outside the window, or below the strip above the client area, hit nothing.
  if (pos.x() < 0 || pos.x() >= width() || pos.y() < 0 || pos.y() >= kClientTop) return CaptionHit::None;
  // Buttons are tested only in rows up to kCaptionHeight. The rest of the strip above the client
  // area counts as caption.
  if (pos.y() <= kCaptionHeight) {
    if (captionButtonRect(CaptionHit::Close).contains(pos)) return CaptionHit::Close;
    // Maximize and Minimize are hit only for styles that draw them, matching paintCaption.
    if (hasSizeButtons()) {
      if (captionButtonRect(CaptionHit::Maximize).contains(pos)) return CaptionHit::Maximize;
      if (captionButtonRect(CaptionHit::Minimize).contains(pos)) return CaptionHit::Minimize;
    }
  }
  return CaptionHit::Caption;
}

void TCustForm::paintCaption(QPainter& p) const {
  const int w = width();
  const int h = height();
  // A hidden window gets its resize event only when shown.
  if (captionBackground_.width() != w || clientBackground_.height() != std::max(1, h)) rebuildBitmaps();
  // The caption gradient goes first, then the inner and thin strips over it; glyphs, title and
  // frame are drawn on top afterwards.
  p.drawImage(QPoint(0, 0), captionBackground_);
  p.drawImage(QPoint(2, 2), innerStrip_);
  p.drawImage(QPoint(2, kCaptionHeight), thinStrip_);

  const int glyphY = (kCaptionHeight - kButtonSize) / 2 + 3;
  const int r = ClientWidth() - kBorder;
  p.drawImage(QPoint(r - kButtonSize, glyphY), closeGlyph_);
  // leftmost is the left edge of the leftmost drawn button. The title is clipped two pixels short
  // of it.
  int leftmost = r - kButtonSize;
  if (hasSizeButtons()) {
    p.drawImage(QPoint(r - 2 * kButtonSize - kButtonGap, glyphY), maximizeGlyph_);
    p.drawImage(QPoint(r - 3 * kButtonSize - 2 * kButtonGap, glyphY), minimizeGlyph_);
    leftmost = r - 3 * kButtonSize - 2 * kButtonGap;
  }

  // The title, three times: silver, white up-left of it, then the title
  // colour between the two.
  const QString title = windowTitle();
  if (!title.isEmpty()) {
    p.save();
    const QFont f = captionFont();
    p.setFont(f);
    const QFontMetrics fm(f);
    const int x = kMenuHeight + kBorder + 1;
    const int y = (kCaptionHeight - fm.height()) / 2 + 2;
    // For example, x = 40 and leftmost = 200 give a text width of 200 - 4 - 38 = 158, and longer
    // titles are elided with an ellipsis.
    const int textWidth = std::max(0, leftmost - 4 - (x - 2));
    p.setClipRect(QRect(0, 0, leftmost - 2, kClientTop));
    auto draw = [&](int tx, int ty, const QColor& c) {
      p.setPen(c);
      p.drawText(QRect(tx, ty, textWidth, fm.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                 fm.elidedText(title, Qt::ElideRight, textWidth));
    };
    draw(x, y, QColor(0xC0, 0xC0, 0xC0));
    draw(x - 2, y - 2, Qt::white);
    // This last pass sits one pixel left of and above the silver pass. It uses the title colour
    // while the window is active and grey otherwise.
    draw(kMenuHeight + kBorder, y - 1, active_ ? colorFromRGBValue(kActiveTitle) : QColor(0x80, 0x80, 0x80));
    p.restore();
  }

  // Frame: grey around the window and 3 pixels inside below the caption,
  // white between the two.
  const QColor frame = colorFromRGBValue(kFrameGrey);
  // White two-pixel bands along the left, right and bottom edges below the caption sit between the
  // outer grey rectangle and the inner one.
  p.fillRect(QRect(1, kClientTop - 1, 2, h - kClientTop), Qt::white);
  p.fillRect(QRect(w - 3, kClientTop - 1, 2, h - kClientTop), Qt::white);
  p.fillRect(QRect(1, h - 3, w - 2, 2), Qt::white);
  p.setPen(frame);
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(0, 0, w - 1, h - 1));
  p.drawRect(QRect(QPoint(3, kClientTop - 1), QPoint(w - 4, h - 4)));
}

QImage TCustForm::renderCaption() const {
  QImage img(size(), QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  paintCaption(p);
  return img;
}

void TCustForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintCaption(p);
}

void TCustForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutClient();
  rebuildBitmaps();
  update();
}

void TCustForm::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  update();
}

void TCustForm::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange) {
    // active_ selects the title colour in paintCaption.
    active_ = isActiveWindow();
    update();
  } else if (e->type() == QEvent::WindowTitleChange) {
    update();
  }
  QWidget::changeEvent(e);
}

bool TCustForm::event(QEvent* e) {
  // The base handler runs first, so closed is emitted only after the close event was accepted. A
  // Hide ends a running ShowModal loop.
  const bool result = QWidget::event(e);
  if (e->type() == QEvent::Close && e->isAccepted()) emit closed();
  if (e->type() == QEvent::Hide && modalLoop_) modalLoop_->quit();
  return result;
}

// ---------------------------------------------------------------- mouse
Qt::Edges TCustForm::resizeEdgesAt(QPoint pos) const {
  // Only the sizeable styles resize, and not while the window is maximized.
  if (borderStyle_ != bsSizeable && borderStyle_ != bsSizeToolWin) return {};
  if (maximized_ || isMaximized()) return {};
  Qt::Edges edges;
  if (pos.x() < kFrame) edges |= Qt::LeftEdge;
  if (pos.x() >= width() - kFrame) edges |= Qt::RightEdge;
  if (pos.y() >= height() - kFrame) edges |= Qt::BottomEdge;
  // The top edge is only the top two rows, which leaves the rest of the caption for dragging and
  // the buttons.
  if (pos.y() < 2) edges |= Qt::TopEdge;
  return edges;
}

void TCustForm::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(e);
    return;
  }
  const QPoint pos = e->position().toPoint();
  if (const Qt::Edges edges = resizeEdgesAt(pos); edges && windowHandle()) {
    // If the system resize does not start, the press falls through to the caption hit test.
    if (windowHandle()->startSystemResize(edges)) return;
  }
  switch (captionHitTest(pos)) {
    case CaptionHit::Close:
      sysCommand(SC_CLOSE);
      return;
    case CaptionHit::Maximize:
      toggleMaximized(false);
      return;
    case CaptionHit::Minimize:
      sysCommand(SC_MINIMIZE);
      return;
    case CaptionHit::Caption:
      // The drag starts once the mouse moves, so a double click still arrives.
      pressed_ = true;
      dragging_ = false;
      pressPos_ = pos;
      pressGlobal_ = e->globalPosition().toPoint();
      pressWindowPos_ = this->pos();
      return;
    default:
      QWidget::mousePressEvent(e);
  }
}

void TCustForm::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (pressed_ && (e->buttons() & Qt::LeftButton)) {
    const QPoint delta = e->globalPosition().toPoint() - pressGlobal_;
    // Dragging starts only after the Manhattan distance from the press reaches the application's
    // start-drag distance.
    if (!dragging_ && delta.manhattanLength() >= QApplication::startDragDistance()) {
      dragging_ = true;
      if (windowHandle() && windowHandle()->startSystemMove()) {
        pressed_ = false;  // the window system moves it from here
        return;
      }
    }
    // Manual fallback when the system move is unavailable: the window follows the mouse by the
    // same delta it has moved since the press.
    if (dragging_) move(pressWindowPos_ + delta);
    return;
  }
  const Qt::Edges edges = resizeEdgesAt(pos);
  // Opposite corners share a diagonal cursor: bottom-left and top-right use SizeBDiag, while
  // bottom-right and top-left use SizeFDiag.
  if ((edges & Qt::LeftEdge && edges & Qt::BottomEdge) || (edges & Qt::RightEdge && edges & Qt::TopEdge))
    setCursor(Qt::SizeBDiagCursor);
  else if ((edges & Qt::RightEdge && edges & Qt::BottomEdge) || (edges & Qt::LeftEdge && edges & Qt::TopEdge))
    setCursor(Qt::SizeFDiagCursor);
  else if (edges & (Qt::LeftEdge | Qt::RightEdge))
    setCursor(Qt::SizeHorCursor);
  else if (edges & (Qt::TopEdge | Qt::BottomEdge))
    setCursor(Qt::SizeVerCursor);
  else
    unsetCursor();
  QWidget::mouseMoveEvent(e);
}

void TCustForm::mouseReleaseEvent(QMouseEvent* e) {
  pressed_ = false;
  dragging_ = false;
  QWidget::mouseReleaseEvent(e);
}

void TCustForm::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const int r = ClientWidth() - kBorder;
  // A left double click in the caption rows, left of the button area minus an 8-pixel margin,
  // toggles maximize for styles that have size buttons.
  if (e->button() == Qt::LeftButton && hasSizeButtons() && pos.y() >= 0 && pos.y() <= kCaptionHeight &&
      pos.x() < r - 3 * kButtonSize - 8) {
    toggleMaximized(true);
    return;
  }
  // A double click on a caption button acts as a second press of it.
  const CaptionHit hit = captionHitTest(pos);
  if (e->button() == Qt::LeftButton && hit != CaptionHit::Caption && hit != CaptionHit::None) {
    mousePressEvent(e);
    return;
  }
  QWidget::mouseDoubleClickEvent(e);
}

void TCustForm::toggleMaximized(bool byDoubleClick) {
  // maximized_ is the form's own flag and is flipped before acting. Both branches end in
  // showMaximized or showNormal.
  maximized_ = !maximized_;
  if (byDoubleClick) {
    if (maximized_)
      showMaximized();
    else
      showNormal();
  } else {
    sysCommand(maximized_ ? SC_MAXIMIZE : SC_RESTORE);
  }
  rebuildBitmaps();
  update();
}

void TCustForm::sysCommand(UINT command) {
  switch (command) {
    case SC_CLOSE:
      close();
      break;
    case SC_MAXIMIZE:
      showMaximized();
      break;
    case SC_RESTORE:
      showNormal();
      break;
    case SC_MINIMIZE:
      showMinimized();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- messages
void TCustForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      close();
      break;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are masked off, as Win32 WM_SYSCOMMAND values use
      // them internally.
      sysCommand(static_cast<UINT>(wParam & 0xFFF0));
      break;
    case WM_TRAYNOTIFY:
      trayCallback(lParam);
      break;
    default:
      break;
  }
}

void TCustForm::trayCallback(LPARAM mouse) {
  // Guards against re-entry while a tray action, such as the popup menu, is still running.
  if (inTrayCallback_) return;
  inTrayCallback_ = true;
  // Right button down opens the popup menu and left button down restores the window; other mouse
  // messages are ignored.
  if (mouse == WM_RBUTTONDOWN)
    showIconPopupMenu();
  else if (mouse == WM_LBUTTONDOWN)
    RestoreCustForm();
  inTrayCallback_ = false;
}

// ---------------------------------------------------------------- tray
bool TCustForm::Addtray(const QString& tip) {
  NOTIFYICONDATAA d;
  d.hWnd = Handle();
  d.uID = kTrayId;
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  d.uCallbackMessage = WM_TRAYNOTIFY;
  d.hIcon = applicationIcon();
  d.szTip = tip.toStdString();
  // On failure tray_ stays false, so the destructor does not try to remove the icon.
  if (!Shell_NotifyIconA(NIM_ADD, d)) return false;
  tray_ = true;
  // Without a notification area the task bar button is the way back to the
  // window, so it stays.
  if (trayAvailable() && windowType() != Qt::Tool) {
    const bool visible = isVisible();
    setWindowFlag(Qt::Tool, true);
    if (visible) show();
  }
  return true;
}

bool TCustForm::removetray() {
  NOTIFYICONDATAA d;
  d.hWnd = Handle();
  d.uID = kTrayId;
  const bool ok = Shell_NotifyIconA(NIM_DELETE, d);
  tray_ = false;
  return ok;
}

bool TCustForm::modifyTray(const QString& tip) { return modifyTray(tip, applicationIcon()); }

bool TCustForm::modifyTray(const QString& tip, const QIcon& icon) {
  // Refused when there is no tray icon, or while another update is running.
  if (inTrayUpdate_ || !tray_) return false;
  inTrayUpdate_ = true;
  NOTIFYICONDATAA d;
  d.hWnd = Handle();
  d.uID = kTrayId;
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  d.uCallbackMessage = WM_TRAYNOTIFY;
  d.hIcon = icon;
  d.szTip = tip.toStdString();
  const bool ok = Shell_NotifyIconA(NIM_MODIFY, d);
  inTrayUpdate_ = false;
  return ok;
}

void TCustForm::RestoreCustForm() {
  show();
  // After show, the restore command returns a minimized or maximized window to normal before it is
  // raised and activated.
  sysCommand(SC_RESTORE);
  raise();
  activateWindow();
}

void TCustForm::showIconPopupMenu() {}

// ---------------------------------------------------------------- modal
int TCustForm::ShowModal() {
  modalResult_ = mrNone;
  // self turns null if the form is deleted while the loop runs.
  QPointer<TCustForm> self(this);
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  QEventLoop loop;
  modalLoop_ = &loop;
  // The loop is entered only if the form became visible, since only its Hide event quits the loop.
  if (isVisible()) loop.exec(QEventLoop::DialogExec);
  // A deleted form returns mrCancel without touching its members.
  if (!self) return mrCancel;
  modalLoop_ = nullptr;
  setWindowModality(Qt::NonModal);
  // A window closed without a result, for example through its close button, reports mrCancel.
  if (modalResult_ == mrNone) modalResult_ = mrCancel;
  return modalResult_;
}

void TCustForm::setModalResult(int result) {
  modalResult_ = result;
  // Any result other than mrNone closes a modal form, and the Hide that follows ends the loop in
  // ShowModal.
  if (result != mrNone && modalLoop_) close();
}

void TCustForm::setClientPainting(bool on) {
  clientPainting_ = on;
  client_->setAutoFillBackground(!on);
  static_cast<ClientArea*>(client_)->watchLabels();
  client_->update();
}

}  // namespace tarrivo::kit

namespace tarrivo::kit {
// Centres on the owner's top-level window, or else on the active window unless that is the window
// itself. A hidden or absent anchor gives the primary screen's available area instead. For a 1920
// x 1080 area at the origin and a 400 x 300 window, the top-left goes to (959, 539) - (200, 150) =
// (759, 389).
void CenterWindow(QWidget* window, QWidget* owner) {
  if (!window) return;
  QWidget* anchor = owner ? owner->window() : QApplication::activeWindow();
  if (anchor == window) anchor = nullptr;
  QRect area;
  if (anchor && anchor->isVisible())
    area = anchor->frameGeometry();
  else if (QScreen* s = QGuiApplication::primaryScreen())
    area = s->availableGeometry();
  if (!area.isValid()) return;
  window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}
}  // namespace tarrivo::kit
