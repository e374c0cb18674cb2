// tarrivo fetch: the page catcher's download of the given addresses, with
// its threads, file names and page-to-text conversion; one line per file.
#include <QCoreApplication>
#include <QString>

#include <iostream>
#include <memory>

#include "catcher/downthread.h"
#include "catcher/pagetext.h"
#include "platform/paths.h"
#include "tools/tarrivo/commands.h"
#include "tools/tarrivo/qtconsole.h"

namespace tarrivo::cli {
namespace {

const char* kUsage = "usage: tarrivo fetch [--threads N] [--dir D] [--text] URL...\n";

int fetch(const Args& args) {
  int threads = 3;
  QString dir = QString::fromStdString(platform::programDir()) + QStringLiteral("/download/");
  bool text = false;
  QList<catcher::DownloadRow> rows;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--threads" && i + 1 < args.size()) {
      const std::string& n = args[++i];
      if (n != "1" && n != "2" && n != "3") {
        std::cerr << "tarrivo: --threads takes 1, 2 or 3\n";
        return 2;
      }
      threads = n[0] - '0';
    } else if (a == "--dir" && i + 1 < args.size()) {
      dir = QString::fromStdString(args[++i]);
    } else if (a == "--text") {
      text = true;
    } else if (a.starts_with("--")) {
      std::cerr << kUsage;
      return 2;
    } else {
      rows.append({true, QString::fromLatin1(catcher::kStatePlan), QString::fromStdString(a),
                   QString::fromStdString(catcher::MakeFileName(a)), QString()});
    }
  }
  if (rows.isEmpty()) {
    std::cerr << kUsage;
    return 2;
  }

  ConsoleApplication console;
  QCoreApplication& app = console.app();
  catcher::DownloadOptions options;
  options.saveDir = dir;
  options.html2Text = text;
  options.useInnerText = false;
  catcher::ReadDownloadLimits(&options);
  core::TLanguage language;
  language.LoadCurrent("Chinese");
  auto run = std::make_shared<catcher::DownloadRun>(rows, options);
  std::vector<std::unique_ptr<catcher::TDownLoadThread>> workers;
  int ended = 0;
  QList<QString> progress(rows.size());
  for (int k = 0; k < threads; ++k) {
    auto t = std::make_unique<catcher::TDownLoadThread>(run);
    // Lines are printed on the main thread, one whole line per file.
    QObject::connect(t.get(), &catcher::TDownLoadThread::linkProgress, &app,
                     [&progress](int row, const QString& shown) { progress[row] = shown; });
    QObject::connect(t.get(), &catcher::TDownLoadThread::rowSaved, &app,
                     [&rows, &progress](int row, const QString& path) {
                       std::cout << progress[row].toStdString() << "  " << rows[row].address.toStdString() << " -> "
                                 << path.toStdString() << std::endl;
                     });
    QObject::connect(t.get(), &catcher::TDownLoadThread::rowFailed, &app,
                     [&rows, &language](int row, int result, int detail) {
                       std::cerr << rows[row].address.toStdString() << ": "
                                 << catcher::FailureText(language, result, detail).toStdString() << std::endl;
                     });
    QObject::connect(t.get(), &catcher::TDownLoadThread::finished, &app, [&] {
      if (++ended == threads) app.quit();
    });
    workers.push_back(std::move(t));
  }
  for (auto& t : workers) t->start();
  app.exec();
  workers.clear();

  int failed = 0;
  for (int r = 0; r < run->rowCount(); ++r) {
    const QString state = run->row(r).state;
    if (state == QLatin1String(catcher::kStateFinish)) continue;
    // A failed row has said why already.
    if (state != QLatin1String(catcher::kStateFailed)) std::cerr << rows[r].address.toStdString() << ": not downloaded\n";
    ++failed;
  }
  return failed == 0 ? 0 : 1;
}

const CommandRegistration reg{{"fetch",
                               "  fetch [--threads N] [--dir D] [--text] URL...\n"
                               "                               download as the page catcher does (--text: pages "
                               "also as text)\n",
                               fetch}};

}  // namespace
}  // namespace tarrivo::cli
