// Global hot keys on a private X server (Xvfb): registration, a combination
// taken by another program, and a key press reaching the window as WM_HOTKEY.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "kit/hotkey.h"

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

class Process {
 public:
  Process(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    proc_.setProgram(program);
    proc_.setArguments(args);
    proc_.setProcessEnvironment(env);
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc_.start();
  }
  ~Process() {
    proc_.closeWriteChannel();
    proc_.terminate();
    if (!proc_.waitForFinished(2000)) {
      proc_.kill();
      proc_.waitForFinished(2000);
    }
  }
  QString waitLine(const QString& prefix, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    for (;;) {
      for (int i = 0; i < lines_.size(); ++i)
        if (lines_[i].startsWith(prefix)) return lines_.takeAt(i);
      if (t.elapsed() > ms || proc_.state() == QProcess::NotRunning) {
        while (proc_.canReadLine()) lines_ << QString::fromUtf8(proc_.readLine()).trimmed();
        for (int i = 0; i < lines_.size(); ++i)
          if (lines_[i].startsWith(prefix)) return lines_.takeAt(i);
        return {};
      }
      proc_.waitForReadyRead(50);
      while (proc_.canReadLine()) lines_ << QString::fromUtf8(proc_.readLine()).trimmed();
    }
  }

 private:
  QProcess proc_;
  QStringList lines_;
};

class HotKeysOnX11 : public TarrivoTest {
 protected:
  void SetUp() override {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    // Xvfb picks a free display and writes its number to standard output.
    server_ = std::make_unique<Process>(
        xvfb, QStringList{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"},
        QProcessEnvironment::systemEnvironment());
    const QString number = server_->waitLine("", 10000);
    if (number.isEmpty()) GTEST_SKIP() << "Xvfb did not start";
    display_ = ":" + number;
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("QT_QPA_PLATFORM", "xcb");
    env_.insert("DISPLAY", display_);
  }

  std::unique_ptr<Process> peer(UINT mods, UINT vk, int id) {
    return std::make_unique<Process>(
        QStringLiteral(KIT_PEER_PATH),
        QStringList{"hotkey", QString::number(mods), QString::number(vk), QString::number(id)}, env_);
  }

  std::unique_ptr<Process> server_;
  QString display_;
  QProcessEnvironment env_;
};

// Sends a key press as the X server would deliver it to `window`.
bool sendKeyPress(const QString& display, xcb_window_t window, std::uint32_t keysym, std::uint16_t state) {
  xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
  if (!c || xcb_connection_has_error(c)) return false;
  xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c);
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, keysym);
  const xcb_keycode_t code = codes ? codes[0] : 0;
  free(codes);
  xcb_key_symbols_free(syms);
  if (!code) {
    xcb_disconnect(c);
    return false;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_key_press_event_t ev;
  std::memset(&ev, 0, sizeof ev);
  ev.response_type = XCB_KEY_PRESS;
  ev.detail = code;
  ev.time = XCB_CURRENT_TIME;
  ev.root = screen->root;
  ev.event = window;
  ev.child = XCB_NONE;
  ev.state = state;
  ev.same_screen = 1;
  xcb_send_event(c, 0, window, XCB_EVENT_MASK_KEY_PRESS, reinterpret_cast<const char*>(&ev));
  // A round trip: the server has handled the event before we hang up.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
  return true;
}

TEST_F(HotKeysOnX11, RegisteredKeyArrivesAsWmHotkeyAndATakenCombinationIsRefused) {
  auto first = peer(MOD_CONTROL, VK_F1 + 10, 7);
  const QStringList reg = first->waitLine("registered").split(' ');
  ASSERT_EQ(reg.value(1), "1") << "Ctrl+F11 could not be registered";
  const xcb_window_t window = reg.value(2).toUInt();
  ASSERT_NE(window, 0u);

  // Another program cannot take the same combination.
  auto second = peer(MOD_CONTROL, VK_F1 + 10, 8);
  EXPECT_EQ(second->waitLine("registered").split(' ').value(1), "0");
  // A different one is free.
  auto third = peer(MOD_ALT | MOD_SHIFT, 'K', 9);
  EXPECT_EQ(third->waitLine("registered").split(' ').value(1), "1");

  // Ctrl+F11, with Caps Lock on as well: both count.
  ASSERT_TRUE(sendKeyPress(display_, window, 0xFFC8, XCB_MOD_MASK_CONTROL));
  EXPECT_EQ(first->waitLine("hotkey"), QString("hotkey 7 %1").arg((0x7A << 16) | MOD_CONTROL));
  ASSERT_TRUE(sendKeyPress(display_, window, 0xFFC8, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK));
  EXPECT_EQ(first->waitLine("hotkey"), QString("hotkey 7 %1").arg((0x7A << 16) | MOD_CONTROL));
  // F11 alone or with other modifiers is not the hot key.
  ASSERT_TRUE(sendKeyPress(display_, window, 0xFFC8, 0));
  ASSERT_TRUE(sendKeyPress(display_, window, 0xFFC8, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));
  EXPECT_EQ(first->waitLine("hotkey", 500), QString());
}

}  // namespace
}  // namespace tarrivo::kit
