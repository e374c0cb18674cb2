/*
 * Keeps one QSystemTrayIcon per pair of window endpoint and icon id, in a table that lives under
 * the application object, and maps the NIM_* calls onto it. Shell_NotifyIconA sends each call to
 * add, modify or remove. Add and modify pass the NOTIFYICONDATAA through apply, which copies only
 * the fields its uFlags name, except that adding always sets an icon. Clicks on an icon reach the
 * owning window as a posted callback message, through one connection that apply replaces each time
 * NIF_MESSAGE is given.
 */
#include "kit/tray.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>

#include <map>
#include <utility>

#include "platform/codepage.h"

namespace tarrivo::kit {

namespace {

class TrayTable : public QObject {
 public:
  // The QPointer turns null if the application object, the table's parent, is destroyed, so a
  // later call builds a new table under the next application; with no application there is no
  // table, and callers answer false or null.
  static TrayTable* instance() {
    static QPointer<TrayTable> table;
    if (!table && QCoreApplication::instance()) table = new TrayTable(QCoreApplication::instance());
    return table;
  }

  using Key = std::pair<std::uint64_t, UINT>;
  struct Entry {
    QSystemTrayIcon* icon = nullptr;
    UINT callback = 0;
    QMetaObject::Connection activation;
  };

  QSystemTrayIcon* find(const HWND& w, UINT id) {
    auto it = icons_.find(Key{w.endpointId(), id});
    return it == icons_.end() ? nullptr : it->second.icon;
  }

  bool add(const NOTIFYICONDATAA& d) {
    const Key key{d.hWnd.endpointId(), d.uID};
    // Endpoint 0 means a handle with no window of this process (a null one, or one known only by
    // class name), so the icon would have nowhere to post clicks; a key already present refuses a
    // second add.
    if (key.first == 0 || icons_.count(key)) return false;
    Entry e;
    e.icon = new QSystemTrayIcon(this);
    icons_[key] = e;
    // apply runs after the entry is stored because it looks the entry up again by key; adding
    // forces an icon even without NIF_ICON, so a new icon always has an image (the application's
    // when hIcon is null).
    apply(d, true);
    icons_[key].icon->show();
    return true;
  }

  bool modify(const NOTIFYICONDATAA& d) {
    if (!find(d.hWnd, d.uID)) return false;
    apply(d, false);
    return true;
  }

  bool remove(const NOTIFYICONDATAA& d) {
    auto it = icons_.find(Key{d.hWnd.endpointId(), d.uID});
    if (it == icons_.end()) return false;
    it->second.icon->hide();
    // Deleting the icon also ends its activation connection, since the icon is its sender.
    delete it->second.icon;
    icons_.erase(it);
    return true;
  }

 private:
  explicit TrayTable(QObject* parent) : QObject(parent) {}

  void apply(const NOTIFYICONDATAA& d, bool adding) {
    // Called only after the key is in the table (add stores it first, modify checks it first), so
    // this lookup never creates an entry.
    Entry& e = icons_[Key{d.hWnd.endpointId(), d.uID}];
    if ((d.uFlags & NIF_ICON) || adding) e.icon->setIcon(d.hIcon.isNull() ? applicationIcon() : d.hIcon);
    if (d.uFlags & NIF_TIP) {
      // The design ends the tip's lines with "\r" (or "\r\n").
      QString tip = QString::fromStdString(trayTipText(d.szTip));
      // For example "Up\r\nDown\r" becomes "Up\nDown\n".
      tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
      e.icon->setToolTip(tip);
    }
    if (d.uFlags & NIF_MESSAGE) {
      e.callback = d.uCallbackMessage;
      // Dropping the earlier connection keeps one handler per icon, so a repeated NIF_MESSAGE does
      // not post each click twice.
      QObject::disconnect(e.activation);
      const HWND window = d.hWnd;
      const UINT id = d.uID;
      const UINT callback = d.uCallbackMessage;
      e.activation = connect(e.icon, &QSystemTrayIcon::activated, this,
                             [window, id, callback](QSystemTrayIcon::ActivationReason reason) {
                               UINT mouse = 0;
                               switch (reason) {
                                 case QSystemTrayIcon::Trigger:
                                   mouse = WM_LBUTTONDOWN;
                                   break;
                                 case QSystemTrayIcon::Context:
                                   mouse = WM_RBUTTONDOWN;
                                   break;
                                 case QSystemTrayIcon::DoubleClick:
                                   mouse = WM_LBUTTONDBLCLK;
                                   break;
                                 case QSystemTrayIcon::MiddleClick:
                                   mouse = WM_MBUTTONDOWN;
                                   break;
                                 // Any other reason, such as Unknown, posts nothing.
                                 default:
                                   return;
                               }
                               PostMessageA(window, callback, id, static_cast<LPARAM>(mouse));
                             });
    }
  }

  std::map<Key, Entry> icons_;
};

}  // namespace

bool Shell_NotifyIconA(UINT message, const NOTIFYICONDATAA& data) {
  TrayTable* table = TrayTable::instance();
  if (!table) return false;
  switch (message) {
    case NIM_ADD:
      return table->add(data);
    case NIM_MODIFY:
      return table->modify(data);
    case NIM_DELETE:
      return table->remove(data);
    default:
      return false;
  }
}

bool trayAvailable() { return QCoreApplication::instance() && QSystemTrayIcon::isSystemTrayAvailable(); }

QSystemTrayIcon* trayIconOf(const HWND& window, UINT id) {
  TrayTable* table = TrayTable::instance();
  return table ? table->find(window, id) : nullptr;
}

std::string trayTipText(const std::string& tip) { return tip; }

QIcon applicationIcon() {
  const QIcon appIcon = QApplication::windowIcon();
  if (!appIcon.isNull()) return appIcon;
  // A program without an icon of its own still needs a visible tray image.
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
  p.setBrush(QColor(0x00, 0x80, 0xC0));
  p.drawEllipse(QRectF(2.5, 2.5, 27, 27));
  p.setPen(QPen(Qt::white, 3));
  p.drawLine(QPointF(10, 10), QPointF(22, 10));
  p.drawLine(QPointF(16, 10), QPointF(16, 24));
  p.end();
  return QIcon(pm);
}

}  // namespace tarrivo::kit
