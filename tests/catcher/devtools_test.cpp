// The DevTools client and the catcher's window against a fake DevTools
// endpoint on loopback: page targets only, pages still loading and busy
// pages skipped, hostile lists and answers taken apart safely.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "catcher/capture.h"
#include "catcher/devtools.h"
#include "fixtures/devtools_fake.h"
#include "fixtures/qt_wait.h"
#include "fixtures/testenv.h"

namespace tarrivo::catcher {
namespace {

using tarrivo::testing::FakeDevTools;
using tarrivo::testing::TarrivoTest;
using tarrivo::testing::waitForEvents;

TEST(TargetList, OnlyLoopbackPagesOfTheSamePort) {
  const quint16 port = 9222;
  const QByteArray json = R"([
    {"id":"A","type":"page","title":"A","url":"http://127.0.0.1/a","webSocketDebuggerUrl":"ws://127.0.0.1:9222/devtools/page/A"},
    {"id":"B","type":"service_worker","url":"http://127.0.0.1/sw.js","webSocketDebuggerUrl":"ws://127.0.0.1:9222/devtools/page/B"},
    {"id":"C","type":"page","url":"chrome://newtab/","webSocketDebuggerUrl":"ws://127.0.0.1:9222/devtools/page/C"},
    {"id":"D","type":"page","url":"http://x.test/","webSocketDebuggerUrl":"ws://203.0.113.9:9222/devtools/page/D"},
    {"id":"E","type":"page","url":"http://x.test/","webSocketDebuggerUrl":"ws://127.0.0.1:9223/devtools/page/E"},
    {"id":"F","type":"page","url":"http://x.test/","webSocketDebuggerUrl":"wss://127.0.0.1:9222/devtools/page/F"},
    {"id":"G","type":"page","url":"http://x.test/","webSocketDebuggerUrl":"ws://u:p@127.0.0.1:9222/devtools/page/G"},
    {"id":"H","type":"page","url":"http://x.test/","webSocketDebuggerUrl":"ws://127.0.0.1:9222/devtools/browser/H"},
    {"id":"I","type":"page","url":"http://x.test/"},
    {"id":7,"type":"page","title":["x"],"url":{},"webSocketDebuggerUrl":"ws://127.0.0.1:9222/devtools/page/J"},
    "text", 5, null,
    {"id":"K","type":"iframe","url":"http://127.0.0.1/k","webSocketDebuggerUrl":"ws://127.0.0.1:9222/devtools/page/K"},
    {"id":"L","type":"page","title":"L","url":"http://127.0.0.1/l","webSocketDebuggerUrl":"ws://127.0.0.1:9222/devtools/page/L"}
  ])";
  const QList<PageTarget> t = ParseTargetList(json, port);
  ASSERT_EQ(t.size(), 3);
  EXPECT_EQ(t[0].id, "A");
  EXPECT_EQ(t[1].id, "");  // fields of the wrong type read as empty
  EXPECT_EQ(t[1].title, "");
  EXPECT_EQ(t[2].id, "L");
  for (const char* bad : {"", "{}", "not json", "[1,2", "{\"a\":[]}"})
    EXPECT_TRUE(ParseTargetList(bad, port).isEmpty()) << bad;
}

TEST(PageReply, CompletePagesOnly) {
  const auto page = ParsePageReply(
      R"({"id":1,"result":{"result":{"type":"object","value":{"readyState":"complete","title":"T",
          "links":[["http://a/1","one"],["http://a/2",null],[3,"x"],"y",["http://a/4"],["http://a/5","five",9]]}}}})");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title, "T");
  ASSERT_EQ(page->links.size(), 3);
  EXPECT_EQ(page->links[0].text, "one");
  EXPECT_EQ(page->links[1].text, "");
  EXPECT_EQ(page->links[2].href, "http://a/5");

  for (
      const char* reply :
      {R"({"id":1,"result":{"result":{"type":"object","value":{"readyState":"loading","title":"T","links":[["http://a/1","x"]]}}}})",
       R"({"id":1,"result":{"result":{"type":"object","value":{"readyState":"interactive"}}}})",
       R"({"id":1,"result":{"result":{"type":"object"},"exceptionDetails":{"text":"Uncaught"}}})",
       R"({"id":2,"result":{"result":{"type":"object","value":{"readyState":"complete","links":[]}}}})",
       R"({"id":1,"error":{"code":-32000,"message":"busy"}})",
       R"({"id":1,"result":{"result":{"type":"string","value":"complete"}}})", "[]", "garbage", ""})
    EXPECT_FALSE(ParsePageReply(reply)) << reply;
}

class DevToolsCaptureTest : public TarrivoTest {
 protected:
  struct Outcome {
    QString error;
    int pages = 0;
    QList<CapturedLink> rows;
  };
  Outcome capture(FakeDevTools& fake, int pageTimeoutMs = 3000) {
    LinkCapture c;
    c.setPageTimeout(pageTimeoutMs);
    QSignalSpy done(&c, &LinkCapture::finished);
    c.start(fake.port());
    EXPECT_TRUE(waitForEvents([&] { return done.count() > 0; }));
    Outcome o;
    if (!done.isEmpty()) o.error = done.first().first().toString();
    o.pages = c.pagesRead();
    o.rows = c.result().rows();
    return o;
  }
};

TEST_F(DevToolsCaptureTest, ReadsCompletePagesInListOrderAndSkipsTheRest) {
  FakeDevTools fake;
  fake.addPage({"p1",
                "One",
                "http://127.0.0.1/1",
                FakeDevTools::completePage("One", {{"http://127.0.0.1/shared", "S"}, {"http://127.0.0.1/a", "A"}}),
                {},
                false,
                "page",
                {}});
  fake.addPage({"loading",
                "Two",
                "http://127.0.0.1/2",
                QJsonObject{{"readyState", "loading"},
                            {"title", "Two"},
                            {"links", QJsonArray{QJsonArray{"http://127.0.0.1/never", "N"}}}},
                {},
                false,
                "page",
                {}});
  fake.addPage({"busy", "Busy", "http://127.0.0.1/b", {}, {}, true, "page", {}});
  fake.addPage({"worker",
                "W",
                "http://127.0.0.1/w",
                FakeDevTools::completePage("W", {{"http://127.0.0.1/worker", "W"}}),
                {},
                false,
                "service_worker",
                {}});
  fake.addPage({"elsewhere",
                "E",
                "http://127.0.0.1/e",
                FakeDevTools::completePage("E", {{"http://127.0.0.1/e", "E"}}),
                {},
                false,
                "page",
                "ws://192.0.2.1:9/devtools/page/elsewhere"});
  fake.addPage({"p3",
                "Three",
                "http://127.0.0.1/3",
                FakeDevTools::completePage("Three", {{"http://127.0.0.1/shared", "S3"}, {"http://127.0.0.1/b", "B"}}),
                {},
                false,
                "page",
                {}});

  const Outcome o = capture(fake, 500);
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.pages, 2);
  ASSERT_EQ(o.rows.size(), 3);
  EXPECT_EQ(o.rows[0].address, "http://127.0.0.1/shared");
  EXPECT_EQ(o.rows[0].title, "One");
  EXPECT_EQ(o.rows[1].address, "http://127.0.0.1/a");
  EXPECT_EQ(o.rows[2].address, "http://127.0.0.1/b");
  EXPECT_EQ(o.rows[2].title, "Three");
  // Non-pages and sockets elsewhere are never contacted; the busy page was
  // asked, then left alone (nothing closes it).
  EXPECT_EQ(fake.contacted(), QStringList({"p1", "loading", "busy", "p3"}));
  for (const QString& m : fake.methods()) EXPECT_EQ(m, "Runtime.evaluate");
}

TEST_F(DevToolsCaptureTest, HostileAnswers) {
  FakeDevTools fake;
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
                "page",
                {}});
  fake.addPage({"junk", "J", "http://127.0.0.1/j", {}, QByteArray("\xff\xfe not json at all"), false, "page", {}});
  fake.addPage(
      {"wrongid",
       "W",
       "http://127.0.0.1/w",
       {},
       R"({"id":99,"result":{"result":{"value":{"readyState":"complete","links":[["http://127.0.0.1/no","no"]]}}}})",
       false,
       "page",
       {}});
  fake.addPage({"types",
                "T",
                "http://127.0.0.1/t",
                QJsonObject{{"readyState", "complete"}, {"title", 5}, {"links", "not a list"}},
                {},
                false,
                "page",
                {}});
  const Outcome o = capture(fake, 500);
  EXPECT_EQ(o.error, "");
  ASSERT_EQ(o.rows.size(), 50);
  EXPECT_EQ(o.rows[0].address, "http://127.0.0.1/0");
  EXPECT_EQ(o.rows[0].title.size(), kMaxTitleLength);
  EXPECT_TRUE(o.rows[0].text.startsWith("x y z"));
  EXPECT_FALSE(o.rows[0].text.contains('\t'));
  EXPECT_LE(o.rows[0].text.size(), kMaxLinkTextLength);
}

TEST_F(DevToolsCaptureTest, AListThatCannotBeReadEndsTheCapture) {
  FakeDevTools fake;
  fake.setRawList("this is no list");
  Outcome o = capture(fake);
  EXPECT_EQ(o.error, "");
  EXPECT_TRUE(o.rows.isEmpty());

  // Nothing listens: an error, no rows.
  quint16 deadPort = 0;
  {
    FakeDevTools gone;
    deadPort = gone.port();
  }
  LinkCapture c;
  QSignalSpy done(&c, &LinkCapture::finished);
  c.start(deadPort);
  ASSERT_TRUE(waitForEvents([&] { return done.count() > 0; }));
  EXPECT_FALSE(done.first().first().toString().isEmpty());
  EXPECT_TRUE(c.result().rows().isEmpty());
}

}  // namespace
}  // namespace tarrivo::catcher
