// The DevTools client and the catcher's window against a fake DevTools
// endpoint on loopback: page targets only, pages still loading and busy
// pages skipped, hostile lists and answers taken apart safely.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixtures/devtools_fake.h"
#include "fixtures/qt_wait.h"
#include "fixtures/testenv.h"
#include "netclient/capture.h"
#include "netclient/devtools.h"

namespace tarrivo::catcher {
namespace {

using tarrivo::testing::FakeDevTools;
using tarrivo::testing::TarrivoTest;
using tarrivo::testing::waitForEvents;

// Thirteen entries, of which only A, J and L pass: B, U and K are not pages, C and C2 are the
// browser's own pages, one page has no targetId and one has a number for it, and the bare string,
// number and null are not objects.
TEST(TargetList, OnlyPagesWithAnIdThatAreNotTheBrowsersOwn) {
  const QByteArray json = R"({"id":3,"result":{"targetInfos":[
    {"targetId":"A","type":"page","title":"A","url":"http://127.0.0.1/a"},
    {"targetId":"B","type":"service_worker","url":"http://127.0.0.1/sw.js"},
    {"targetId":"C","type":"page","url":"chrome://newtab/"},
    {"targetId":"C2","type":"page","url":"DevTools://devtools/x"},
    {"targetId":"U","type":"browser_ui","url":"chrome://omnibox-popup.top-chrome/"},
    {"type":"page","url":"http://x.test/"},
    {"targetId":7,"type":"page","url":"http://x.test/"},
    {"targetId":"J","type":"page","title":["x"],"url":{}},
    "text", 5, null,
    {"targetId":"K","type":"iframe","url":"http://127.0.0.1/k"},
    {"targetId":"L","type":"page","title":"L","url":"http://127.0.0.1/l"}
  ]}})";
  // Targets come back in the order of the list, as the indexes below rely on.
  const QList<PageTarget> t = ParseTargetList(json);
  ASSERT_EQ(t.size(), 3);
  EXPECT_EQ(t[0].id, "A");
  EXPECT_EQ(t[1].id, "J");
  EXPECT_EQ(t[1].title, "");  // fields of the wrong type read as empty
  EXPECT_EQ(t[1].url, "");
  EXPECT_EQ(t[2].id, "L");
  // Every malformed shape, from empty input to a targetInfos that is an object instead of an
  // array, yields an empty list and never a failure.
  for (const char* bad : {"", "{}", "not json", "[1,2", "{\"result\":[]}", "{\"result\":{\"targetInfos\":{}}}"})
    EXPECT_TRUE(ParseTargetList(QByteArray(bad)).isEmpty()) << bad;
}

TEST(PageReply, CompletePagesOnly) {
  // Six link entries give three links: a null text reads as empty and an entry with a third
  // element is still kept, while a numeric href, a bare string and an entry with only an href are
  // dropped.
  const auto page = ParsePageReply(QByteArray(
      R"({"id":1,"result":{"result":{"type":"object","value":{"readyState":"complete","title":"T",
          "links":[["http://a/1","one"],["http://a/2",null],[3,"x"],"y",["http://a/4"],["http://a/5","five",9]]}}}})"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title, "T");
  ASSERT_EQ(page->links.size(), 3);
  EXPECT_EQ(page->links[0].text, "one");
  EXPECT_EQ(page->links[1].text, "");
  EXPECT_EQ(page->links[2].href, "http://a/5");

  // Each reply here is refused: a page still loading or only interactive, an evaluation that
  // threw, a protocol error such as a busy page's, a value that is a string instead of an object,
  // a top level that is no object, garbage and nothing at all.
  for (
      const char* reply :
      {R"({"id":1,"result":{"result":{"type":"object","value":{"readyState":"loading","title":"T","links":[["http://a/1","x"]]}}}})",
       R"({"id":1,"result":{"result":{"type":"object","value":{"readyState":"interactive"}}}})",
       R"({"id":1,"result":{"result":{"type":"object"},"exceptionDetails":{"text":"Uncaught"}}})",
       R"({"id":1,"error":{"code":-32000,"message":"busy"}})",
       R"({"id":1,"result":{"result":{"type":"string","value":"complete"}}})", "[]", "garbage", ""})
    EXPECT_FALSE(ParsePageReply(QByteArray(reply))) << reply;
}

class DevToolsCaptureTest : public TarrivoTest {
 protected:
  struct Outcome {
    QString error;
    int pages = 0;
    QList<CapturedLink> rows;
  };
  // Runs one LinkCapture over a pipe on the fake's browser end and waits for its finished signal;
  // the outcome holds that signal's first argument as the error, the pages read and the collected
  // rows. pageTimeoutMs defaults to 3000.
  Outcome capture(FakeDevTools& fake, int pageTimeoutMs = 3000) {
    LinkCapture c;
    c.setPageTimeout(pageTimeoutMs);
    QSignalSpy done(&c, &LinkCapture::finished);
    DevToolsPipe pipe(fake.takeBrowserFd());
    c.start(&pipe);
    // EXPECT rather than ASSERT: a capture that never finishes is reported, yet the outcome is
    // still filled, with an empty error since no signal arrived.
    EXPECT_TRUE(waitForEvents([&] { return done.count() > 0; }));
    Outcome o;
    if (!done.isEmpty()) o.error = done.first().first().toString();
    o.pages = c.pagesRead();
    o.rows = c.result().rows();
    return o;
  }
};

// Five targets: two complete pages, one still loading, one busy and one service worker; only p1
// and p3 count as pages read.
TEST_F(DevToolsCaptureTest, ReadsCompletePagesInListOrderAndSkipsTheRest) {
  FakeDevTools fake;
  fake.addPage({"p1",
                "One",
                "http://127.0.0.1/1",
                FakeDevTools::completePage("One", {{"http://127.0.0.1/shared", "S"}, {"http://127.0.0.1/a", "A"}}),
                {},
                false,
                "page"});
  // Still loading: its link /never must not appear among the rows.
  fake.addPage({"loading",
                "Two",
                "http://127.0.0.1/2",
                QJsonObject{{"readyState", "loading"},
                            {"title", "Two"},
                            {"links", QJsonArray{QJsonArray{"http://127.0.0.1/never", "N"}}}},
                {},
                false,
                "page"});
  // Busy's reply is never a complete page; it is contacted and detached but adds no rows.
  fake.addPage({"busy", "Busy", "http://127.0.0.1/b", {}, {}, true, "page"});
  // A service worker with a complete page behind it: it is never contacted, since it is no page.
  fake.addPage({"worker",
                "W",
                "http://127.0.0.1/w",
                FakeDevTools::completePage("W", {{"http://127.0.0.1/worker", "W"}}),
                {},
                false,
                "service_worker"});
  fake.addPage({"p3",
                "Three",
                "http://127.0.0.1/3",
                FakeDevTools::completePage("Three", {{"http://127.0.0.1/shared", "S3"}, {"http://127.0.0.1/b", "B"}}),
                {},
                false,
                "page"});

  // Captures with a 500 ms page timeout, a sixth of the default.
  const Outcome o = capture(fake, 500);
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.pages, 2);
  ASSERT_EQ(o.rows.size(), 3);
  EXPECT_EQ(o.rows[0].address, "http://127.0.0.1/shared");
  EXPECT_EQ(o.rows[0].title, "One");
  EXPECT_EQ(o.rows[1].address, "http://127.0.0.1/a");
  EXPECT_EQ(o.rows[2].address, "http://127.0.0.1/b");
  EXPECT_EQ(o.rows[2].title, "Three");
  // Non-pages are never attached to; the busy page was asked, then let go
  // of (nothing closes it or navigates it).
  EXPECT_EQ(fake.contacted(), QStringList({"p1", "loading", "busy", "p3"}));
  // Detaching may lag the finished signal, so the test waits for one detach per contacted page.
  EXPECT_TRUE(waitForEvents([&] { return fake.detached().size() == 4; }));
  // No other protocol method is ever sent, which is how the test shows that nothing closes or
  // navigates a page.
  for (const QString& m : fake.methods())
    EXPECT_TRUE(
        QStringList({"Target.getTargets", "Target.attachToTarget", "Runtime.evaluate", "Target.detachFromTarget"})
            .contains(m))
        << m.toStdString();
}

TEST_F(DevToolsCaptureTest, HostileAnswers) {
  FakeDevTools fake;
  // Fifty links whose addresses end in CRLF and whose texts hold a tab, a newline, a control
  // character and 900 more characters, on a page whose title is 2000 characters long.
  QJsonArray many;
  for (int i = 0; i < 50; ++i)
    many.append(
        QJsonArray{QStringLiteral("http://127.0.0.1/%1\r\n").arg(i), QString("x\ty\nz\x01") + QString(900, 'w')});
  fake.addPage({"many",
                QString(2000, 'T'),
                "http://127.0.0.1/m",
                QJsonObject{{"readyState", "complete"}, {"title", QString(2000, 'T')}, {"links", many}},
                {},
                false,
                "page"});
  // This page's reply is raw bytes that are neither UTF-8 nor JSON.
  fake.addPage({"junk", "J", "http://127.0.0.1/j", {}, QByteArray("\xff\xfe not json at all"), false, "page"});
  // An answer with id 99 matches no pending call, so its link never becomes a row.
  fake.addPage(
      {"wrongid",
       "W",
       "http://127.0.0.1/w",
       {},
       R"({"id":99,"result":{"result":{"value":{"readyState":"complete","links":[["http://127.0.0.1/no","no"]]}}}})",
       false,
       "page"});
  // Fields of the wrong type, a number for the title and a string for links; the page adds no
  // rows.
  fake.addPage({"types",
                "T",
                "http://127.0.0.1/t",
                QJsonObject{{"readyState", "complete"}, {"title", 5}, {"links", "not a list"}},
                {},
                false,
                "page"});
  const Outcome o = capture(fake, 500);
  EXPECT_EQ(o.error, "");
  // Only the fifty links of the first page become rows; the other three pages add none and raise
  // no error.
  ASSERT_EQ(o.rows.size(), 50);
  // The trailing CRLF is gone from the address.
  EXPECT_EQ(o.rows[0].address, "http://127.0.0.1/0");
  EXPECT_EQ(o.rows[0].title.size(), kMaxTitleLength);
  // Tab and newline each turn into a space, so the text begins with "x y z".
  EXPECT_TRUE(o.rows[0].text.startsWith("x y z"));
  EXPECT_FALSE(o.rows[0].text.contains('\t'));
  EXPECT_LE(o.rows[0].text.size(), kMaxLinkTextLength);
}

TEST_F(DevToolsCaptureTest, AListThatCannotBeReadEndsTheCapture) {
  FakeDevTools fake;
  // getTargets answers with a string: the capture ends quietly, with no error and no rows.
  fake.setListResult(QJsonValue("this is no list"));
  Outcome o = capture(fake);
  EXPECT_EQ(o.error, "");
  EXPECT_TRUE(o.rows.isEmpty());

  // The browser went away: an error, no rows.
  FakeDevTools gone;
  DevToolsPipe pipe(gone.takeBrowserFd());
  // The fake's end of the pipe is closed before the capture starts, so the very first call fails.
  gone.closePipe();
  LinkCapture c;
  QSignalSpy done(&c, &LinkCapture::finished);
  c.start(&pipe);
  ASSERT_TRUE(waitForEvents([&] { return done.count() > 0; }));
  // This time finished carries a non-empty error message.
  EXPECT_FALSE(done.first().first().toString().isEmpty());
  EXPECT_TRUE(c.result().rows().isEmpty());
}

TEST_F(DevToolsCaptureTest, AnEndlessMessageClosesThePipe) {
  int pair[2];
  // pair[0] goes to the pipe; the test writes raw bytes into pair[1].
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  DevToolsPipe pipe(pair[0]);
  QSignalSpy closed(&pipe, &DevToolsPipe::closed);
  bool answered = false;
  // The callback records whether the pending call was answered with an empty object.
  pipe.call("Browser.getVersion", {}, {}, [&](const QJsonObject& m) { answered = m.isEmpty(); });
  // More than the limit without the NUL that ends a message.
  const std::string block(1 << 20, 'x');
  // Counts bytes sent in 1 MiB blocks of 'x' with no NUL, until more than kMaxMessageBytes in
  // total have gone out.
  qint64 sent = 0;
  ASSERT_TRUE(waitForEvents(
      [&] {
        while (sent <= DevToolsPipe::kMaxMessageBytes) {
          // Non-blocking, so a full socket buffer returns at once and the event loop can drain the
          // pipe; MSG_NOSIGNAL keeps a write after the pipe has closed from raising SIGPIPE.
          const ssize_t n = ::send(pair[1], block.data(), block.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
          // A full buffer or a closed peer hands control back to waitForEvents, which calls this
          // again until closed is seen or 20 s pass.
          if (n <= 0) return closed.count() > 0;
          sent += n;
        }
        return closed.count() > 0;
      },
      20000));
  EXPECT_TRUE(answered);  // the pending call is answered empty
  EXPECT_FALSE(pipe.isOpen());
  ::close(pair[1]);
}

}  // namespace
}  // namespace tarrivo::catcher
