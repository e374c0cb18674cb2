// tarrivo links: the rows the page catcher captures, one per line,
// tab-separated: page title, link text, address. The console starts a
// browser of its own (headless, a private temporary profile), opens the
// given addresses, waits until each page is complete and captures them as
// the catcher's window does.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <iostream>

#include "core/settings/settings.h"
#include "core/text/language.h"
#include "netclient/capture.h"
#include "tools/tarrivo/commands.h"
#include "tools/tarrivo/json.h"
#include "tools/tarrivo/qtconsole.h"

namespace tarrivo::cli {
namespace {

namespace settings = core::settings;

constexpr int kRetryMs = 200;

// Keeps a text on its line of a tab-separated table.
std::string cell(const QString& text) {
  std::string out = text.toStdString();
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

void printRows(const Invocation& inv, const catcher::LinkCollector& rows) {
  if (inv.has("--json")) {
    JsonWriter j;
    j.beginArray();
    for (const catcher::CapturedLink& row : rows.rows())
      j.beginObject()
          .key("title")
          .string(row.title.toStdString())
          .key("text")
          .string(row.text.toStdString())
          .key("address")
          .string(row.address.toStdString())
          .endObject();
    j.endArray();
    std::cout << j.text();
  } else {
    std::cout << "title\ttext\taddress\n";
    for (const catcher::CapturedLink& row : rows.rows())
      std::cout << cell(row.title) << '\t' << cell(row.text) << '\t' << cell(row.address) << '\n';
  }
}

int links(const Invocation& inv) {
  int timeoutMs = 0, rc = kExitOk;
  if (!TimeoutMs(inv, settings::ReadValue(settings::console::LinksTimeout), &timeoutMs, &rc)) return rc;
  QStringList urls;
  for (const std::string& a : inv.operands) {
    QUrl url(QString::fromStdString(a), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return UsageError(inv, "not an address: " + a);
    // As the document names itself: a host alone has the path "/".
    if (!url.host().isEmpty() && url.path().isEmpty()) url.setPath(QStringLiteral("/"));
    urls << url.toString(QUrl::FullyEncoded);
  }

  ConsoleApplication console;
  QCoreApplication& app = console.app();
  core::TLanguage language;
  language.LoadCurrent("Chinese");
  // A profile of this run only, private to this user; removed afterwards.
  QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/tarrivo-links-XXXXXX"));
  if (!profile.isValid()) {
    std::cerr << "tarrivo: no temporary folder for the browser's profile\n";
    return kExitFailed;
  }
  {
    catcher::CatcherBrowser browser;
    platform::BrowserOptions options;
    options.headless = true;
    options.profileDir = (profile.path() + QStringLiteral("/chromium")).toStdString();
    options.url = urls.first().toStdString();
    browser.setOptions(options);
    catcher::LinkCapture capture;
    QElapsedTimer waited;
    const auto complete = [&] {
      for (const QString& u : urls)
        if (!capture.pageUrls().contains(u)) return false;
      return true;
    };
    QObject::connect(&capture, &catcher::LinkCapture::finished, &app, [&](const QString& error) {
      if (error.isEmpty() && !complete() && waited.elapsed() < timeoutMs && browser.isOpen()) {
        QTimer::singleShot(kRetryMs, &app, [&] { capture.start(browser.pipe()); });
        return;
      }
      if (!error.isEmpty()) {
        std::cerr << "tarrivo: " << error.toStdString() << "\n";
        rc = kExitFailed;
      } else if (!complete()) {
        std::cerr << "tarrivo: not every page was complete within " << timeoutMs << " ms\n";
        rc = kExitFailed;
      }
      // A failure prints what was captured, and nothing when nothing was.
      if (rc == kExitOk || !capture.result().rows().isEmpty()) printRows(inv, capture.result());
      app.quit();
    });
    // The browser itself may not answer at all.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &app, [&] {
      std::cerr << "tarrivo: the browser did not answer within " << timeoutMs << " ms\n";
      rc = kExitFailed;
      app.quit();
    });
    browser.ensure([&](catcher::DevToolsPipe* pipe, const catcher::CatcherBrowser::Failure& failure) {
      if (!pipe) {
        std::cerr << "tarrivo: " << catcher::BrowserFailureText(language, failure).toStdString() << "\n";
        rc = kExitFailed;
        app.quit();
        return;
      }
      for (qsizetype i = 1; i < urls.size(); ++i) browser.openTab(urls[i]);
      waited.start();
      capture.start(pipe);
    });
    // The page wait and a little more for the browser's start and the last capture.
    guard.start(timeoutMs + 5000);
    app.exec();
  }
  return rc;
}

const CommandRegistration reg{Command{"links",
                                      "URL...",
                                      "the links of these pages as the page catcher lists them: title, text, address",
                                      "The console starts a headless browser of its own on a private temporary "
                                      "profile, opens the addresses and waits until every page is complete.",
                                      {JsonOption(), TimeoutOption("LinksTimeout")},
                                      1,
                                      -1,
                                      links}};

}  // namespace
}  // namespace tarrivo::cli
