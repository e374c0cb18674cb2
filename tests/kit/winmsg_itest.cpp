// Window messages between two processes: the test binary and kit_peer.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>

#include <csignal>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "kit/winmsg.h"
#include "kitpeer.h"

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

// Records every messageReceived of an endpoint in arrival order; the endpoint is the connection's
// context, so the lambda runs in the endpoint's thread.
struct Received {
  std::vector<WindowMessage> list;
  explicit Received(MessageEndpoint& e) {
    QObject::connect(&e, &MessageEndpoint::messageReceived, &e, [this](quint32 m, quint64 w, qint64 l) {
      list.push_back({m, w, l});
    });
  }
  // Messages arrive only through the event loop, so this pumps it in 10 ms slices until n have
  // come or ms have passed, and returns whether n came.
  bool waitFor(std::size_t n, int ms) {
    QElapsedTimer t;
    t.start();
    while (list.size() < n && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return list.size() >= n;
  }
};

class WindowMessagesBetweenPrograms : public TarrivoTest {};

TEST_F(WindowMessagesBetweenPrograms, APostReachesTheWindowOfAnotherProgramWithinASecond) {
  // Starts kit_peer listening under the class TMainform and waits for its ready line before
  // looking the window up.
  Peer peer({"listen", "TMainform"});
  ASSERT_EQ(peer.waitLine("ready"), "ready 1");

  // Registered as TMainform, looked up as tmainFORM: the lookup ignores case across processes.
  const HWND h = FindWindowA("tmainFORM");
  ASSERT_TRUE(h);
  // A handle to a window in another process carries endpoint id 0.
  EXPECT_EQ(h.endpointId(), 0u) << "the window lives in the other process";
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(PostMessageA(h, WM_SHOWMAINWINDOW, 0, 0));
  EXPECT_EQ(peer.waitLine("msg", 1000), "msg 1324 0 0");
  // The whole round trip, from post to the peer's printed line, must take under a second.
  EXPECT_LT(t.elapsed(), 1000);

  // Several posts keep their order; parameters travel whole.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(PostMessageA("TMAINFORM", WM_USER + 7, WPARAM(i), -LPARAM(i) - 1));
  // lParam is -i - 1, so the posts carry -1 to -20 and the sign must survive; the peer's lines
  // must come in posting order.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(peer.waitLine("msg", 5000), QString("msg 1031 %1 %2").arg(i).arg(-i - 1));

  ASSERT_TRUE(PostMessageA(h, WM_CLOSE, 0, 0));
  // WM_CLOSE makes the peer print the message and then exit.
  EXPECT_EQ(peer.waitLine("msg", 5000), "msg 16 0 0");
  EXPECT_TRUE(peer.finished(5000));
  // Its window is gone with it: the post is a no-op now.
  EXPECT_FALSE(FindWindowA("TMainform"));
  EXPECT_FALSE(PostMessageA(h, WM_CLOSE, 0, 0));
}

TEST_F(WindowMessagesBetweenPrograms, AnotherProgramReachesOurWindowByClassInAnyCase) {
  MessageEndpoint window;
  Received got(window);
  ASSERT_TRUE(window.registerClass("TFrmDetail"));

  QElapsedTimer t;
  t.start();
  // Asks kit_peer to post three messages to our class, spelled in lower case; the test expects
  // wParam to run 0, 1, 2 and the peer to report 3 posted.
  Peer poster({"post", "tfrmdetail", QString::number(WM_DETAILVIEW_FIRST + 2), "0", "0", "3"});
  ASSERT_TRUE(got.waitFor(3, 3000));
  EXPECT_EQ(got.list[0].msg, 1327u);
  EXPECT_EQ(got.list[0].wParam, 0u);
  EXPECT_EQ(got.list[2].wParam, 2u);
  EXPECT_EQ(poster.waitLine("posted"), "posted 3");

  // A lookup from another process finds our registration in upper case.
  Peer finder({"find", "TFRMDETAIL"});
  EXPECT_EQ(finder.waitLine("found"), "found");
}

TEST_F(WindowMessagesBetweenPrograms, PostingToAMissingWindowIsANoOp) {
  Peer poster({"post", "TfrmTimer", "1824", "0", "0"});
  // Nothing listens under TfrmTimer, so the peer reports 0 posted and exits with 1.
  EXPECT_EQ(poster.waitLine("posted"), "posted 0");
  EXPECT_TRUE(poster.finished(3000));
  EXPECT_EQ(poster.exitCode(), 1);
  Peer finder({"find", "TfrmTimer"});
  EXPECT_EQ(finder.waitLine("missing"), "missing");
}

TEST_F(WindowMessagesBetweenPrograms, OneProgramHoldsAClassAndAKilledOneLeavesNothingBehind) {
  {
    Peer first({"listen", "TfrmWorldTimer"});
    ASSERT_EQ(first.waitLine("ready"), "ready 1");
    // A second program cannot take the published name over.
    MessageEndpoint second;
    EXPECT_FALSE(second.registerClass("TfrmWorldTimer"));
    // Unregistering the endpoint whose registration failed must leave the first program's name in
    // place, which the post below checks.
    second.unregisterClass();
    // Messages still go to the first program.
    ASSERT_TRUE(PostMessageA("TfrmWorldTimer", WM_CLOSECLOCK, 0, 0));
    EXPECT_EQ(first.waitLine("msg", 3000), "msg 1725 0 0");
    // Kills without cleanup, so the socket file may stay behind.
    first.killHard();
  }
  // Killed: its socket file may remain, but nobody answers there.
  EXPECT_FALSE(FindWindowA("TfrmWorldTimer"));
  EXPECT_FALSE(PostMessageA("TfrmWorldTimer", WM_CLOSECLOCK, 0, 0));
  // A new program can take the name the killed one left.
  Peer next({"listen", "TfrmWorldTimer"});
  ASSERT_EQ(next.waitLine("ready"), "ready 1");
  ASSERT_TRUE(PostMessageA("TfrmWorldTimer", WM_CLOSECLOCK, 1, 0));
  EXPECT_EQ(next.waitLine("msg", 3000), "msg 1725 1 0");
}

TEST_F(WindowMessagesBetweenPrograms, AfterARestartOfThePeerPostsReachTheNewWindow) {
  // The kept connection to the old window must not swallow the first post
  // to its successor.
  {
    Peer first({"listen", "TfrmCheckMail"});
    ASSERT_EQ(first.waitLine("ready"), "ready 1");
    ASSERT_TRUE(PostMessageA("TfrmCheckMail", WM_MAIL_CHECKNOW, 0, 0));
    EXPECT_EQ(first.waitLine("msg", 3000), "msg 1625 0 0");
    ASSERT_TRUE(PostMessageA("TfrmCheckMail", WM_MAIL_CLOSE, 0, 0));
    EXPECT_EQ(first.waitLine("msg", 3000), "msg 1626 0 0");
    first.killHard();
  }
  // The successor listens under the same class; the post right after must reach it, though the
  // earlier posts went to the killed peer.
  Peer second({"listen", "TfrmCheckMail"});
  ASSERT_EQ(second.waitLine("ready"), "ready 1");
  ASSERT_TRUE(PostMessageA("TfrmCheckMail", WM_MAIL_SETTINGSCHANGED, 0, 0));
  EXPECT_EQ(second.waitLine("msg", 3000), "msg 1627 0 0");
}

TEST_F(WindowMessagesBetweenPrograms, GarbageOnTheSocketIsDroppedAndTheWindowKeepsWorking) {
  Peer peer({"listen", "TfrmPopvanes"});
  ASSERT_EQ(peer.waitLine("ready"), "ready 1");
  {
    QLocalSocket s;
    s.connectToServer(windowSocketPath("TfrmPopvanes"));
    ASSERT_TRUE(s.waitForConnected(1000));
    // Sends 100 bytes of 'x' that do not form a message.
    s.write(QByteArray(100, 'x'));
    s.waitForBytesWritten(1000);
    s.waitForDisconnected(1000);  // the window hangs up on it
  }
  // After that connection is dropped, the window still takes a regular post within a second.
  ASSERT_TRUE(PostMessageA("TfrmPopvanes", WM_POPVANE_CLOSE, 0, 0));
  EXPECT_EQ(peer.waitLine("msg", 1000), "msg 1525 0 0");
}

}  // namespace
}  // namespace tarrivo::kit
