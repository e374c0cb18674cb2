/*
 * Tests in-process window messaging. MessageEndpoint registers a class name, published as a local
 * socket at windowSocketPath. FindWindowA looks that name up in any case and returns an HWND that
 * carries the endpoint's id and the lower-cased class name. PostMessageA queues the message, so
 * messageReceived fires later on the GUI thread. Each test collects arrivals in an Inbox and pumps
 * the event loop until they come.
 */
#include "kit/winmsg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

// Collects what arrives at an endpoint and on which thread.
struct Inbox {
  // messages and threads grow together, so the same index gives a message and the thread it was
  // delivered on.
  std::vector<WindowMessage> messages;
  std::vector<QThread*> threads;
  explicit Inbox(MessageEndpoint& e) {
    QObject::connect(&e, &MessageEndpoint::messageReceived, &e, [this](quint32 m, quint64 w, qint64 l) {
      messages.push_back(WindowMessage{m, w, l});
      threads.push_back(QThread::currentThread());
    });
  }
  // Pumps the event loop in 20 ms slices, since posts are delivered only from there; true once
  // count have arrived within ms.
  bool waitFor(std::size_t count, int ms = 1000) {
    QElapsedTimer t;
    t.start();
    while (messages.size() < count && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return messages.size() >= count;
  }
};

class WindowMessages : public TarrivoTest {};

TEST_F(WindowMessages, ClassLookupIgnoresCaseAndPostsArriveLaterOnTheGuiThread) {
  MessageEndpoint window;
  Inbox inbox(window);
  EXPECT_TRUE(window.registerClass("TMainForm"));
  EXPECT_TRUE(window.isPublished());

  for (const char* spelling : {"TMainform", "tmainform", "TMAINFORM", "TMainForm"}) {
    const HWND h = FindWindowA(spelling);
    ASSERT_TRUE(h) << spelling;
    EXPECT_EQ(h.endpointId(), window.id()) << spelling;
    // Whatever the spelling, the handle carries the lower-cased class name and our endpoint's id.
    EXPECT_EQ(h.className(), "tmainform");
  }

  EXPECT_TRUE(PostMessageA(FindWindowA("tmainform"), WM_SHOWMAINWINDOW, 0, 0));
  EXPECT_TRUE(PostMessageA("TMAINFORM", WM_SETTINGSSAVED, 7, -3));
  // Checked before any event processing, while both posts are still queued.
  EXPECT_TRUE(inbox.messages.empty()) << "a posted message must not be handled inside PostMessageA";
  ASSERT_TRUE(inbox.waitFor(2));
  EXPECT_EQ(inbox.messages[0].msg, 1324u);
  EXPECT_EQ(inbox.messages[1].msg, 1424u);
  EXPECT_EQ(inbox.messages[1].wParam, 7u);
  // wParam 7 and lParam -3 come back unchanged, the negative lParam included.
  EXPECT_EQ(inbox.messages[1].lParam, -3);
  for (QThread* t : inbox.threads) EXPECT_EQ(t, QCoreApplication::instance()->thread());
}

TEST_F(WindowMessages, MissingWindowIsANoOp) {
  EXPECT_FALSE(FindWindowA("TfrmCheckMail"));
  EXPECT_FALSE(PostMessageA("TfrmCheckMail", WM_MAIL_CLOSE, 0, 0));
  EXPECT_FALSE(PostMessageA(FindWindowA("TfrmCheckMail"), WM_MAIL_CLOSE, 0, 0));
  EXPECT_FALSE(PostMessageA(HWND(), WM_CLOSE, 0, 0));
  EXPECT_FALSE(FindWindowA(""));
}

TEST_F(WindowMessages, AWindowThatIsGoneIsNotFoundAndItsHandleIsDead) {
  HWND old;
  {
    MessageEndpoint window;
    ASSERT_TRUE(window.registerClass("TfrmWorldTimer"));
    // The handle outlives the endpoint, which is destroyed at the end of this block.
    old = FindWindowA("TfrmWorldTimer");
    ASSERT_TRUE(old);
  }
  EXPECT_FALSE(FindWindowA("TfrmWorldTimer"));
  EXPECT_FALSE(PostMessageA(old, WM_CLOSECLOCK, 0, 0));
  // The name is free again for a new window.
  MessageEndpoint again;
  EXPECT_TRUE(again.registerClass("tfrmworldtimer"));
  EXPECT_TRUE(FindWindowA("TfrmWorldTimer"));
}

// Another program's window is found as soon as it is published, though it
// was looked for, and missing, just before.
TEST_F(WindowMessages, AnotherProgramsWindowIsFoundAsSoonAsItIsPublished) {
  EXPECT_FALSE(FindWindowA("TfrmTimer"));
  EXPECT_FALSE(FindWindowA("TfrmTimer"));
  QLocalServer other;
  // A plain QLocalServer listening at the window's socket path counts as a window, so lookups
  // follow what listens there, not this process's registrations.
  ASSERT_TRUE(other.listen(windowSocketPath("TfrmTimer")));
  EXPECT_TRUE(FindWindowA("TfrmTimer"));
  other.close();
  EXPECT_FALSE(FindWindowA("TfrmTimer"));
}

TEST_F(WindowMessages, UnregisteredWindowsAreReachableOnlyByHandle) {
  MessageEndpoint window;
  Inbox inbox(window);
  // A handle built straight from the endpoint reaches it with no class registered.
  EXPECT_TRUE(PostMessageA(HWND(&window), WM_USER + 102, 1, 2));
  ASSERT_TRUE(inbox.waitFor(1));
  EXPECT_EQ(inbox.messages[0].msg, WM_USER + 102);

  ASSERT_TRUE(window.registerClass("TFrmDetail"));
  window.unregisterClass();
  EXPECT_FALSE(FindWindowA("TFrmDetail"));
  // Unregistering removes the socket file as well as the name.
  EXPECT_FALSE(QFile::exists(windowSocketPath("TFrmDetail")));
}

TEST_F(WindowMessages, PostsFromOtherThreadsArriveInOrderOnTheGuiThread) {
  MessageEndpoint window;
  Inbox inbox(window);
  ASSERT_TRUE(window.registerClass("TMainform"));
  const HWND h = FindWindowA("TMainform");
  std::atomic<int> ok{0};
  std::thread worker([&] {
    // ok counts the posts that report success, sent from a thread that is not the GUI thread.
    for (int i = 0; i < 50; ++i) ok += PostMessageA(h, WM_USER + 1, WPARAM(i), 0) ? 1 : 0;
  });
  worker.join();
  EXPECT_EQ(ok.load(), 50);
  ASSERT_TRUE(inbox.waitFor(50));
  // Posts from one thread keep their order: wParam i sits at index i.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(inbox.messages[i].wParam, WPARAM(i));
  for (QThread* t : inbox.threads) EXPECT_EQ(t, QCoreApplication::instance()->thread());
}

TEST_F(WindowMessages, ASocketFileLeftBehindDoesNotCountAsAWindow) {
  // A program that was killed leaves its socket file; nobody answers there.
  const QString path = windowSocketPath("TfrmDownPlan");
  ASSERT_FALSE(path.isEmpty());
  {
    QFile f(path);
    // An empty regular file at the socket path stands for one a killed program left.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  EXPECT_FALSE(FindWindowA("TfrmDownPlan"));
  EXPECT_FALSE(PostMessageA("TfrmDownPlan", WM_CLOSE, 0, 0));
  MessageEndpoint window;
  // Registering over that leftover file succeeds.
  EXPECT_TRUE(window.registerClass("TfrmDownPlan"));
}

TEST_F(WindowMessages, SocketNamesStayInsideTheRuntimeDirectory) {
  const QString plain = windowSocketPath("TMainform");
  const QString hostile = windowSocketPath("../../etc/x");
  const QString dir = plain.left(plain.lastIndexOf('/'));
  EXPECT_TRUE(plain.endsWith("/wnd-tmainform"));
  // "../../etc/x" ends up in the same directory as a plain name, and the part after that directory
  // holds no further slash.
  EXPECT_EQ(hostile.left(hostile.lastIndexOf('/')), dir);
  EXPECT_FALSE(hostile.mid(dir.size() + 1).contains('/'));
  // Names differing only in '.' versus '_' get distinct paths, so these two do not share a socket.
  EXPECT_NE(windowSocketPath("a.b"), windowSocketPath("a_b"));
}

}  // namespace
}  // namespace tarrivo::kit
