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

#include "catcher/capture.h"
#include "core/language.h"
#include "tools/tarrivo/commands.h"
#include "tools/tarrivo/qtconsole.h"

namespace tarrivo::cli {
namespace {

const char* kUsage = "usage: tarrivo links URL...\n";
// How long the pages may take to be complete.
constexpr int kLoadTimeoutMs = 30000;
constexpr int kRetryMs = 200;

int links(const Args& args) {
  QStringList urls;
  for (const std::string& a : args) {
    QUrl url(QString::fromStdString(a), QUrl::StrictMode);
    if (a.starts_with("-") || !url.isValid() || url.scheme().isEmpty()) {
      std::cerr << kUsage;
      return 2;
    }
    // As the document names itself: a host alone has the path "/".
    if (!url.host().isEmpty() && url.path().isEmpty()) url.setPath(QStringLiteral("/"));
    urls << url.toString(QUrl::FullyEncoded);
  }
  if (urls.isEmpty()) {
    std::cerr << kUsage;
    return 2;
  }

  ConsoleApplication console;
  QCoreApplication& app = console.app();
  core::TLanguage language;
  language.LoadCurrent("Chinese");
  // A profile of this run only, private to this user; removed afterwards.
  QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/tarrivo-links-XXXXXX"));
  if (!profile.isValid()) {
    std::cerr << "tarrivo: no temporary folder for the browser's profile\n";
    return 1;
  }
  int rc = 0;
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
      if (error.isEmpty() && !complete() && waited.elapsed() < kLoadTimeoutMs && browser.isOpen()) {
        QTimer::singleShot(kRetryMs, &app, [&] { capture.start(browser.pipe()); });
        return;
      }
      if (!error.isEmpty()) {
        std::cerr << "tarrivo: " << error.toStdString() << "\n";
        rc = 1;
      } else if (!complete()) {
        std::cerr << "tarrivo: not every page was complete in time\n";
        rc = 1;
      }
      for (const catcher::CapturedLink& row : capture.result().rows())
        std::cout << row.title.toStdString() << '\t' << row.text.toStdString() << '\t' << row.address.toStdString()
                  << '\n';
      app.quit();
    });
    browser.ensure([&](catcher::DevToolsPipe* pipe, const catcher::CatcherBrowser::Failure& failure) {
      if (!pipe) {
        std::cerr << "tarrivo: " << catcher::BrowserFailureText(language, failure).toStdString() << "\n";
        rc = 1;
        app.quit();
        return;
      }
      for (qsizetype i = 1; i < urls.size(); ++i) browser.openTab(urls[i]);
      waited.start();
      capture.start(pipe);
    });
    app.exec();
  }
  return rc;
}

const CommandRegistration reg{
    {"links", "  links URL...                 links of these pages as the page catcher lists them\n", links}};

}  // namespace
}  // namespace tarrivo::cli
