// tarrivo fetch: the page catcher's download of the given addresses, with
// its threads, file names and page-to-text conversion; one line per file.
#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <iostream>
#include <memory>

#include "core/settings/settings.h"
#include "netclient/downthread.h"
#include "netclient/pagetext.h"
#include "platform/paths.h"
#include "tools/tarrivo/commands.h"
#include "tools/tarrivo/json.h"
#include "tools/tarrivo/qtconsole.h"

namespace tarrivo::cli {
namespace {

namespace settings = core::settings;

int fetch(const Invocation& inv) {
  int timeoutMs = 0, rc = kExitOk;
  if (!TimeoutMs(inv, settings::ReadValue(settings::console::FetchTimeout), &timeoutMs, &rc)) return rc;
  int threads = 3;
  if (inv.has("--threads")) {
    const std::string n = inv.value("--threads");
    // Only the exact words 1, 2 or 3 pass, so "03" or "4" is a usage error; the single digit is
    // then turned into its number.
    if (n != "1" && n != "2" && n != "3") return UsageError(inv, "--threads takes 1, 2 or 3");
    threads = n[0] - '0';
  }
  // --dir is resolved from the working directory; the default is the download folder of the
  // program directory.
  const QString dir = inv.has("--dir") ? QString::fromStdString(CommandLinePath(inv.value("--dir")))
                                       : QString::fromStdString(platform::programDir()) + QStringLiteral("/download/");
  const bool json = inv.has("--json");
  QList<catcher::DownloadRow> rows;
  // One row per operand, each starting in the plan state with a file name made from its address.
  for (const std::string& a : inv.operands)
    rows.append({true, QString::fromLatin1(catcher::kStatePlan), QString::fromStdString(a),
                 QString::fromStdString(catcher::MakeFileName(a)), QString()});

  ConsoleApplication console;
  QCoreApplication& app = console.app();
  catcher::DownloadOptions options;
  options.saveDir = dir;
  options.html2Text = inv.has("--text");
  options.useInnerText = false;
  catcher::ReadDownloadLimits(&options);
  // No single download may outlast the command's own limit.
  const auto commandLimit = static_cast<std::uint32_t>(timeoutMs);
  // A stored limit of zero or above the command's is replaced, e.g. a stored 120000 ms with
  // --timeout 30 becomes 30000 ms.
  if (options.timeLimitMs == 0 || options.timeLimitMs > commandLimit) options.timeLimitMs = commandLimit;
  core::TLanguage language;
  // Loaded only to give FailureText its wording for the error lines.
  language.LoadCurrent("Chinese");
  // All threads share this one run, so its rows are the one record of each address's final state
  // read after the loop ends.
  auto run = std::make_shared<catcher::DownloadRun>(rows, options);
  std::vector<std::unique_ptr<catcher::TDownLoadThread>> workers;
  int ended = 0;
  // Indexed by row; written only in slots whose context is the application object, so they run on
  // the main thread and need no lock.
  QList<QString> progress(rows.size());
  QList<QString> saved(rows.size());
  if (!json) std::cout << "progress\taddress\tfile" << std::endl;
  for (int k = 0; k < threads; ++k) {
    auto t = std::make_unique<catcher::TDownLoadThread>(run);
    // Lines are printed on the main thread, one whole line per file.
    QObject::connect(t.get(), &catcher::TDownLoadThread::linkProgress, &app,
                     [&progress](int row, const QString& shown) { progress[row] = shown; });
    // In tab-separated mode the line is printed when a file is saved, with the last progress text
    // seen for that row.
    QObject::connect(t.get(), &catcher::TDownLoadThread::rowSaved, &app, [&, json](int row, const QString& path) {
      saved[row] = path;
      if (!json)
        std::cout << progress[row].trimmed().toStdString() << '\t' << rows[row].address.toStdString() << '\t'
                  << path.toStdString() << std::endl;
    });
    QObject::connect(t.get(), &catcher::TDownLoadThread::rowFailed, &app,
                     [&rows, &language](int row, int result, int detail) {
                       std::cerr << rows[row].address.toStdString() << ": "
                                 << catcher::FailureText(language, result, detail).toStdString() << std::endl;
                     });
    // The event loop ends only after every thread has sent finished, also after a timeout.
    QObject::connect(t.get(), &catcher::TDownLoadThread::finished, &app, [&] {
      if (++ended == threads) app.quit();
    });
    workers.push_back(std::move(t));
  }
  // The whole run's time limit: the threads stop after their current block.
  bool timedOut = false;
  QTimer limit;
  limit.setSingleShot(true);
  // On the run's limit each thread is told to stop; they still end through their finished signals,
  // which quit the loop.
  QObject::connect(&limit, &QTimer::timeout, &app, [&] {
    timedOut = true;
    for (auto& t : workers) t->Stop();
  });
  for (auto& t : workers) t->start();
  limit.start(timeoutMs);
  app.exec();
  // The threads are destroyed only after the loop has ended.
  workers.clear();

  int failed = 0;
  JsonWriter j;
  if (json) j.beginArray();
  // Success is read from each row's final state, not from the signals: only the finish state
  // counts as done.
  for (int r = 0; r < run->rowCount(); ++r) {
    const QString state = run->row(r).state;
    const bool done = state == QLatin1String(catcher::kStateFinish);
    if (json) {
      j.beginObject().key("address").string(rows[r].address.toStdString()).key("saved").boolean(done);
      j.key("file");
      // The file is null for rows not done, and for done rows whose saved path never arrived.
      if (done && !saved[r].isEmpty())
        j.string(saved[r].toStdString());
      else
        j.null();
      j.key("progress").string(progress[r].trimmed().toStdString()).endObject();
    }
    if (done) continue;
    // A failed row has said why already.
    if (state != QLatin1String(catcher::kStateFailed))
      std::cerr << rows[r].address.toStdString() << ": not downloaded\n";
    // Both failed and unfinished rows count towards the exit status.
    ++failed;
  }
  if (json) {
    j.endArray();
    std::cout << j.text();
  }
  // Printed only when the limit fired and some row is still not done.
  if (timedOut && failed > 0) std::cerr << "tarrivo: the downloads did not end within " << timeoutMs << " ms\n";
  return failed == 0 ? kExitOk : kExitFailed;
}

// At least one address and no upper limit, as maxOperands -1 skips the count check.
const CommandRegistration reg{
    Command{"fetch",
            "URL...",
            "download as the page catcher does, one line per file saved: progress, address, file",
            "",
            {{"--threads", "N", "download with 1, 2 or 3 threads (default: 3)"},
             {"--dir", "DIR", "save into DIR (default: download/ of the program directory)"},
             {"--text", "", "pages also as text"},
             JsonOption(),
             TimeoutOption("FetchTimeout")},
            1,
            -1,
            fetch}};

}  // namespace
}  // namespace tarrivo::cli
