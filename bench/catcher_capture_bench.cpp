// Capture of one page with 5 000 links: the list rules alone, the reading
// of the page's answer, and the whole round through a DevTools endpoint on
// loopback (list, socket, evaluation, rows). Reported per link.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include "fixtures/devtools_fake.h"
#include "netclient/capture.h"
#include "netclient/devtools.h"
#include "netclient/linkrules.h"

namespace {

using namespace tarrivo::catcher;

// Builds one page of 5 000 links and times three stages of capturing it: the list rules of
// LinkCollector alone, ParsePageReply on a complete reply message, and a whole LinkCapture through
// FakeDevTools. Each stage takes its links from pageLinks(), and the whole capture expects 4 500
// rows, one per distinct address.
constexpr int kLinks = 5000;

// For i = 9 the index becomes 4, so the address of link 4 appears twice; 500 of the 5 000 links
// repeat another.
QList<QPair<QString, QString>> pageLinks() {
  QList<QPair<QString, QString>> links;
  for (int i = 0; i < kLinks; ++i) {
    // Every tenth address repeats an earlier one, as menus do.
    const int n = i % 10 == 9 ? i - 5 : i;
    // The padded, two-line text lets the rules trim and join whitespace on every link.
    links.append({QStringLiteral("http://127.0.0.1/section%1/page%2.html?id=%3").arg(n % 40).arg(n).arg(n),
                  QStringLiteral("  Article number %1\n about something  ").arg(n)});
  }
  return links;
}

PageLinks page() {
  PageLinks p;
  p.title = QStringLiteral("Five thousand links");
  for (const auto& l : pageLinks()) p.links.append({l.first, l.second});
  return p;
}

void BM_CollectorRules(benchmark::State& state) {
  const PageLinks p = page();
  for (auto _ : state) {
    // A fresh collector each iteration, so the rows of the last round do not mark these links as
    // already seen.
    LinkCollector c;
    c.addPage(p);
    benchmark::DoNotOptimize(c.rows().size());
  }
  state.SetItemsProcessed(state.iterations() * kLinks);
}
BENCHMARK(BM_CollectorRules)->Unit(benchmark::kMillisecond);

void BM_ReadPageAnswer(benchmark::State& state) {
  const QJsonObject value = tarrivo::testing::FakeDevTools::completePage("Five thousand links", pageLinks());
  // The page's value sits inside the reply as id, then result, then result with type "object" and
  // its value; only the parsing is timed, not this building.
  const QByteArray message =
      QJsonDocument(QJsonObject{{"id", 1},
                                {"result", QJsonObject{{"result", QJsonObject{{"type", "object"}, {"value", value}}}}}})
          .toJson(QJsonDocument::Compact);
  for (auto _ : state) {
    auto parsed = ParsePageReply(message);
    benchmark::DoNotOptimize(parsed->links.size());
  }
  state.SetItemsProcessed(state.iterations() * kLinks);
}
BENCHMARK(BM_ReadPageAnswer)->Unit(benchmark::kMillisecond);

void BM_CaptureThroughDevTools(benchmark::State& state) {
  tarrivo::testing::FakeDevTools fake;
  fake.addPage({"big",
                "Five thousand links",
                "http://127.0.0.1/big",
                tarrivo::testing::FakeDevTools::completePage("Five thousand links", pageLinks()),
                {},
                false,
                "page"});
  // One pipe serves every iteration; each capture starts anew over it.
  DevToolsPipe pipe(fake.takeBrowserFd());
  for (auto _ : state) {
    LinkCapture capture;
    bool done = false;
    QObject::connect(&capture, &LinkCapture::finished, [&done](const QString&) { done = true; });
    capture.start(&pipe);
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // 5000 - 5000 / 10 = 4500, the links left once the 500 repeats are dropped.
    if (capture.result().rows().size() != kLinks - kLinks / 10) state.SkipWithError("wrong row count");
  }
  state.SetItemsProcessed(state.iterations() * kLinks);
}
BENCHMARK(BM_CaptureThroughDevTools)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // LinkCapture depends on Qt's event loop, so the application must exist before any benchmark
  // runs.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
