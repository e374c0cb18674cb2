// tarrivo links: the rows the page catcher captures from the suite's
// browser, one per line, tab-separated: page title, link text, address.
#include <QCoreApplication>

#include <iostream>

#include "catcher/capture.h"
#include "tools/tarrivo/commands.h"
#include "tools/tarrivo/qtconsole.h"

namespace tarrivo::cli {
namespace {

const char* kUsage = "usage: tarrivo links [--port PORT]\n";

int links(const Args& args) {
  quint16 port = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--port" && i + 1 < args.size()) {
      bool ok = false;
      const uint n = QString::fromStdString(args[++i]).toUInt(&ok);
      if (!ok || n == 0 || n > 65535) {
        std::cerr << "tarrivo: --port needs a port number\n";
        return 2;
      }
      port = static_cast<quint16>(n);
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (port == 0) port = catcher::RunningBrowserPort();
  if (port == 0) {
    std::cerr << "tarrivo: the suite's browser is not running\n";
    return 1;
  }

  ConsoleApplication console;
  QCoreApplication& app = console.app();
  catcher::LinkCapture capture;
  int rc = 0;
  QObject::connect(&capture, &catcher::LinkCapture::finished, &app, [&](const QString& error) {
    if (!error.isEmpty()) {
      std::cerr << "tarrivo: " << error.toStdString() << "\n";
      rc = 1;
    } else if (capture.pagesRead() == 0) {
      std::cerr << "tarrivo: no complete page is open in the browser\n";
      rc = 1;
    }
    for (const catcher::CapturedLink& row : capture.result().rows())
      std::cout << row.title.toStdString() << '\t' << row.text.toStdString() << '\t' << row.address.toStdString()
                << '\n';
    app.quit();
  });
  capture.start(port);
  app.exec();
  return rc;
}

const CommandRegistration reg{
    {"links", "  links [--port PORT]          links of the browser's pages as the page catcher lists them\n", links}};

}  // namespace
}  // namespace tarrivo::cli
