// tarrivo links: the rows the page catcher captures from the suite's
// browser, one per line, tab-separated: page title, link text, address.
#include <QCoreApplication>
#include <QTimer>

#include <iostream>

#include "catcher/capture.h"
#include "core/settings.h"
#include "tools/tarrivo/commands.h"
#include "tools/tarrivo/json.h"
#include "tools/tarrivo/qtconsole.h"

namespace tarrivo::cli {
namespace {

namespace settings = core::settings;

// Keeps a text on its line of a tab-separated table.
std::string cell(const QString& text) {
  std::string out = text.toStdString();
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

int links(const Invocation& inv) {
  int timeoutMs = 0, rc = kExitOk;
  if (!TimeoutMs(inv, settings::ReadValue(settings::console::LinksTimeout), &timeoutMs, &rc)) return rc;
  quint16 port = 0;
  if (inv.has("--port")) {
    bool ok = false;
    const uint n = QString::fromStdString(inv.value("--port")).toUInt(&ok);
    if (!ok || n == 0 || n > 65535) return UsageError(inv, "--port needs a port number");
    port = static_cast<quint16>(n);
  }
  if (port == 0) port = catcher::RunningBrowserPort();
  if (port == 0) {
    std::cerr << "tarrivo: the suite's browser is not running\n";
    return kExitNothing;
  }

  ConsoleApplication console;
  QCoreApplication& app = console.app();
  catcher::LinkCapture capture;
  capture.setPageTimeout(timeoutMs);
  QObject::connect(&capture, &catcher::LinkCapture::finished, &app, [&](const QString& error) {
    if (!error.isEmpty()) {
      std::cerr << "tarrivo: " << error.toStdString() << "\n";
      rc = kExitFailed;
    } else if (capture.pagesRead() == 0) {
      std::cerr << "tarrivo: no complete page is open in the browser\n";
      rc = kExitNothing;
    }
    // A failure prints what was captured, and nothing when nothing was.
    if (rc != kExitOk && capture.result().rows().isEmpty()) {
      app.quit();
      return;
    }
    if (inv.has("--json")) {
      JsonWriter j;
      j.beginArray();
      for (const catcher::CapturedLink& row : capture.result().rows())
        j.beginObject().key("title").string(row.title.toStdString()).key("text").string(row.text.toStdString())
            .key("address").string(row.address.toStdString()).endObject();
      j.endArray();
      std::cout << j.text();
    } else {
      std::cout << "title\ttext\taddress\n";
      for (const catcher::CapturedLink& row : capture.result().rows())
        std::cout << cell(row.title) << '\t' << cell(row.text) << '\t' << cell(row.address) << '\n';
    }
    app.quit();
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &app, [&] {
    std::cerr << "tarrivo: the browser did not answer within " << timeoutMs << " ms\n";
    rc = kExitFailed;
    app.quit();
  });
  capture.start(port);
  guard.start(timeoutMs);
  app.exec();
  return rc;
}

const CommandRegistration reg{
    Command{"links", "", "the links of the browser's pages as the page catcher lists them: title, text, address", "",
            {{"--port", "PORT", "the browser's DevTools port (default: the suite's running browser)"}, JsonOption(),
             TimeoutOption("LinksTimeout")},
            0, 0, links}};

}  // namespace
}  // namespace tarrivo::cli
