/*
 * Emulates a process-local atom table and global hot keys on X11. Atoms live in a mutex-guarded
 * map from atom to name and reference count, are handed out from 0xC000 upward, and have their
 * names compared through normalizeClassName. A registration maps a virtual key to a keysym and
 * then to a keycode of the current keyboard. It grabs that keycode with its modifiers on every
 * root window under each Caps Lock and Num Lock combination. The single HotKeyTable is owned by
 * the application and installed as its native event filter; it turns matching X key presses into
 * WM_HOTKEY posted to the registering window.
 */
#include "kit/hotkey.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "platform/log.h"

#include <map>
#include <mutex>
#include <vector>

namespace tarrivo::kit {

// ---------------------------------------------------------------- atoms
namespace {

// references counts adds not yet matched by deletes; the entry is erased when it falls to zero.
struct AtomEntry {
  std::string name;
  int references = 0;
};

// The mutex guards every read and write of byAtom.
struct AtomTable {
  std::mutex mutex;
  std::map<ATOM, AtomEntry> byAtom;
};

// A function-local static, built on first use, so atom calls made while other files are statically
// initialised still find a constructed table.
AtomTable& atoms() {
  static AtomTable table;
  return table;
}

// Two names that normalise alike share one atom.
bool sameName(std::string_view a, std::string_view b) { return normalizeClassName(a) == normalizeClassName(b); }

}  // namespace

// An existing name gets its count raised and its atom back. A new name takes the lowest unused
// value from 0xC000 to 0xFFFF. 0 answers an empty or overlong name and a full table.
ATOM GlobalAddAtomA(std::string_view name) {
  // Windows accepts names of 1 to 255 characters.
  if (name.empty() || name.size() > 255) return 0;
  AtomTable& t = atoms();
  std::lock_guard lock(t.mutex);
  // This is a linear search, because the map is keyed by atom and not by name.
  for (auto& [atom, entry] : t.byAtom) {
    if (sameName(entry.name, name)) {
      ++entry.references;
      return atom;
    }
  }
  // The counter is unsigned rather than ATOM: a 16-bit counter would wrap from 0xFFFF to 0, and
  // the loop would never end.
  for (unsigned a = 0xC000; a <= 0xFFFF; ++a) {
    if (!t.byAtom.count(static_cast<ATOM>(a))) {
      t.byAtom[static_cast<ATOM>(a)] = AtomEntry{std::string(name), 1};
      return static_cast<ATOM>(a);
    }
  }
  return 0;
}

// Looks the name up without touching any reference count; 0 when no entry matches.
ATOM GlobalFindAtomA(std::string_view name) {
  AtomTable& t = atoms();
  std::lock_guard lock(t.mutex);
  for (const auto& [atom, entry] : t.byAtom)
    if (sameName(entry.name, name)) return atom;
  return 0;
}

// An unknown atom comes back unchanged. A known one loses a reference, and 0 is returned whether
// or not the entry was erased.
ATOM GlobalDeleteAtom(ATOM atom) {
  AtomTable& t = atoms();
  std::lock_guard lock(t.mutex);
  auto it = t.byAtom.find(atom);
  if (it == t.byAtom.end()) return atom;
  if (--it->second.references <= 0) t.byAtom.erase(it);
  return 0;
}

// Gives an empty string for an unknown atom; the name is returned by value while the lock is held.
std::string GlobalGetAtomNameA(ATOM atom) {
  AtomTable& t = atoms();
  std::lock_guard lock(t.mutex);
  auto it = t.byAtom.find(atom);
  return it == t.byAtom.end() ? std::string() : it->second.name;
}

// ---------------------------------------------------------------- key mapping
std::uint32_t keysymForVirtualKey(UINT vk) {
  if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';  // X names letters by their lower case
  if (vk >= '0' && vk <= '9') return vk;
  // Relies on F1 to F24 being consecutive both as virtual keys and as keysyms: VK_F5 (0x74) gives
  // 0xFFBE + 4 = 0xFFC2.
  if (vk >= VK_F1 && vk <= VK_F24) return 0xFFBE + (vk - VK_F1);
  // The same offset rule covers the ten keypad digits: VK_NUMPAD3 (0x63) gives 0xFFB0 + 3.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return 0xFFB0 + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_BACK:
      return 0xFF08;
    case VK_TAB:
      return 0xFF09;
    case VK_RETURN:
      return 0xFF0D;
    case VK_PAUSE:
      return 0xFF13;
    case VK_ESCAPE:
      return 0xFF1B;
    case VK_SPACE:
      return 0x0020;
    case VK_PRIOR:
      return 0xFF55;
    case VK_NEXT:
      return 0xFF56;
    case VK_END:
      return 0xFF57;
    case VK_HOME:
      return 0xFF50;
    case VK_LEFT:
      return 0xFF51;
    case VK_UP:
      return 0xFF52;
    case VK_RIGHT:
      return 0xFF53;
    case VK_DOWN:
      return 0xFF54;
    case VK_SNAPSHOT:
      return 0xFF61;
    case VK_INSERT:
      return 0xFF63;
    case VK_DELETE:
      return 0xFFFF;
    case VK_MULTIPLY:
      return 0xFFAA;
    case VK_ADD:
      return 0xFFAB;
    case VK_SUBTRACT:
      return 0xFFAD;
    case VK_DECIMAL:
      return 0xFFAE;
    case VK_DIVIDE:
      return 0xFFAF;
    // Any other key has no keysym, so RegisterHotKey refuses it.
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- grabs
namespace {

// Only these bits of a key press's state decide a match, so held lock keys and mouse buttons are
// ignored.
constexpr std::uint16_t kRelevantMods = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// Caps Lock and Num Lock must not stop a hot key, so every combination of
// them is grabbed too.
constexpr std::uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// MOD_NOREPEAT and any unknown bits are dropped.
std::uint16_t xModifiers(UINT mods) {
  std::uint16_t m = 0;
  if (mods & MOD_ALT) m |= XCB_MOD_MASK_1;
  if (mods & MOD_CONTROL) m |= XCB_MOD_MASK_CONTROL;
  if (mods & MOD_SHIFT) m |= XCB_MOD_MASK_SHIFT;
  if (mods & MOD_WIN) m |= XCB_MOD_MASK_4;
  return m;
}

// Returns nullptr unless a QGuiApplication runs on the xcb platform and the caller is on its
// thread, so grabs and ungrabs happen only on the GUI thread.
xcb_connection_t* x11Connection() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  if (QThread::currentThread() != app->thread()) return nullptr;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// Returns one root per screen, so the combination is grabbed on every screen.
std::vector<xcb_window_t> rootWindows(xcb_connection_t* c) {
  std::vector<xcb_window_t> roots;
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
    roots.push_back(it.data->root);
  return roots;
}

// keycode and xmods are what was grabbed and what key presses are matched against; modifiers and
// vk only build the lParam of WM_HOTKEY.
struct HotKey {
  HWND window;
  int id;
  UINT modifiers;
  UINT vk;
  xcb_keycode_t keycode;
  std::uint16_t xmods;
};

class HotKeyTable : public QObject, public QAbstractNativeEventFilter {
 public:
  // Created lazily as a child of the running application, which deletes it. The QPointer then goes
  // null, so a later application gets a fresh table. Returns nullptr before any application
  // exists.
  static HotKeyTable* instance() {
    static QPointer<HotKeyTable> table;
    if (!table && QCoreApplication::instance()) {
      table = new HotKeyTable(QCoreApplication::instance());
      QCoreApplication::instance()->installNativeEventFilter(table);
    }
    return table;
  }

  // Refuses, in this order: no X connection, a window with endpoint 0, the same window and id
  // already registered, no keysym, no keycode on the current keyboard map, the same keycode and
  // modifiers already held here, and any grab the server refuses.
  bool add(const HWND& window, int id, UINT modifiers, UINT vk) {
    xcb_connection_t* c = x11Connection();
    if (!c) {
      // Said once: a Wayland session (or no display) grabs no global keys.
      if (!toldNoGrab_) {
        toldNoGrab_ = true;
        platform::logWarning("hotkey", "global hot keys cannot be grabbed on the \"" +
                                           QGuiApplication::platformName().toStdString() +
                                           "\" display; they stay unregistered");
      }
      return false;
    }
    if (window.endpointId() == 0) return false;
    const std::uint16_t xmods = xModifiers(modifiers);
    for (const HotKey& k : keys_) {
      if (k.window.endpointId() == window.endpointId() && k.id == id) return false;
    }
    const std::uint32_t sym = keysymForVirtualKey(vk);
    if (!sym) return false;
    // The key-symbol table is fetched for this call and freed at once, so keyboard-map changes
    // affect only later registrations.
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c);
    if (!syms) return false;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, sym);
    // Only the first keycode carrying the keysym is grabbed.
    const xcb_keycode_t code = (codes && codes[0] != XCB_NO_SYMBOL) ? codes[0] : 0;
    free(codes);
    xcb_key_symbols_free(syms);
    if (!code) return false;
    for (const HotKey& k : keys_)
      if (k.keycode == code && k.xmods == xmods) return false;

    // Checked grabs: another client holding the combination answers BadAccess.
    std::vector<std::pair<xcb_window_t, std::uint16_t>> grabbed;
    bool ok = true;
    // Each root gets four grabs, one per lock combination; the first refusal stops both loops.
    for (xcb_window_t root : rootWindows(c)) {
      for (std::uint16_t lock : kLockVariants) {
        xcb_void_cookie_t cookie =
            xcb_grab_key_checked(c, 1, root, xmods | lock, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* err = xcb_request_check(c, cookie)) {
          free(err);
          ok = false;
          break;
        }
        // Records each successful grab so that a later refusal undoes exactly these.
        grabbed.emplace_back(root, xmods | lock);
      }
      if (!ok) break;
    }
    if (!ok) {
      // Rolls back, so a refused registration leaves no partial grab.
      for (const auto& [root, m] : grabbed) xcb_ungrab_key(c, code, root, m);
      xcb_flush(c);
      return false;
    }
    xcb_flush(c);
    // The key is stored only after every grab succeeded.
    keys_.push_back(HotKey{window, id, modifiers, vk, code, xmods});
    return true;
  }

  // Ungrabs only when an X connection is reachable from this thread, but erases the entry either
  // way. Returns false only for an unknown window and id pair.
  bool remove(const HWND& window, int id) {
    for (auto it = keys_.begin(); it != keys_.end(); ++it) {
      if (it->window.endpointId() != window.endpointId() || it->id != id) continue;
      if (xcb_connection_t* c = x11Connection()) {
        for (xcb_window_t root : rootWindows(c))
          for (std::uint16_t lock : kLockVariants) xcb_ungrab_key(c, it->keycode, root, it->xmods | lock);
        xcb_flush(c);
      }
      keys_.erase(it);
      return true;
    }
    return false;
  }

  // Consumes a key press whose keycode and relevant modifiers equal a registered key, and posts
  // WM_HOTKEY for the first such key. Every other event passes on.
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (keys_.empty() || eventType != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    // Masking with 0x7F clears the bit X sets on events sent by another client, so those key
    // presses match too.
    if ((ev->response_type & 0x7F) != XCB_KEY_PRESS) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
    const std::uint16_t mods = key->state & kRelevantMods;
    for (const HotKey& k : keys_) {
      if (k.keycode != key->detail || k.xmods != mods) continue;
      // lParam packs the modifiers into the low word and the key into the high word: MOD_CONTROL
      // with 'A' gives 0x00410002.
      PostMessageA(k.window, WM_HOTKEY, static_cast<WPARAM>(k.id),
                   static_cast<LPARAM>(((k.vk & 0xFFFF) << 16) | (k.modifiers & 0xFFFF)));
      return true;
    }
    return false;
  }

 private:
  // Keeps the no-grab warning to once per table.
  bool toldNoGrab_ = false;
  explicit HotKeyTable(QObject* parent) : QObject(parent) {}

  std::vector<HotKey> keys_;
};

}  // namespace

// False before an application exists, or when add refuses.
bool RegisterHotKey(const HWND& window, int id, UINT modifiers, UINT vk) {
  HotKeyTable* table = HotKeyTable::instance();
  return table && table->add(window, id, modifiers, vk);
}

bool UnregisterHotKey(const HWND& window, int id) {
  HotKeyTable* table = HotKeyTable::instance();
  return table && table->remove(window, id);
}

// Reports the first condition add checks, as seen from the calling thread.
bool hotKeysAvailable() { return x11Connection() != nullptr; }

}  // namespace tarrivo::kit
