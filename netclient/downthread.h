#pragma once
// The download threads of the page catcher. One start makes a DownloadRun
// (a copy of the link list and the options) and one to three
// TDownLoadThreads that walk the rows, each claiming waiting rows one at a
// time under the run's mutex, fetch them over the platform's internet
// functions, save them under names made from the link and optionally turn
// saved pages into text. Everything shown (row states, progress texts, the
// overall percentage) goes out as signals, so the window and the console
// receive it on their own thread. Each one runs as a kit worker: the object
// stops and joins its job when it goes, and its end (finished) arrives on
// the object's thread.

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/text/language.h"
#include "kit/worker.h"
#include "netclient/linkrules.h"

namespace tarrivo::catcher {

// Row states besides kStatePlan. A failed row is done (it counts towards
// the overall progress); a new start tries it again.
inline constexpr const char* kStateWorking = "working";
inline constexpr const char* kStateFinish = "finish";
inline constexpr const char* kStateFailed = "failed";

// The agent name of the downloads, their time-outs and block size. Each
// block goes to the file as it is read, so memory does not grow with the
// file.
inline constexpr const char* kDownloadAgent = "ledgora";
inline constexpr std::uint32_t kDownloadTimeoutMs = 60000;
inline constexpr std::uint32_t kDownloadBlock = 64 * 1024;
// Progress texts of one thread follow each other at least this far apart
// (the first and the last always show).
inline constexpr std::chrono::milliseconds kProgressInterval{100};

// DownloadLink's results.
enum LinkResult : int {
  kDownloadOk = 0,
  kDownloadNotStarted = -1,  // stopped, no connection, unsupported address, request failed
  kDownloadReadFailed = -2,  // broken or short body
  kDownloadHttpError = -3,   // the server answered with an error status; nothing saved
  kDownloadNoFile = -4,      // the file could not be created or written
};

class DownloadRun;

// One row of the link list as the threads see it.
struct DownloadRow {
  bool ticked = false;
  QString state;  // kStatePlan, kStateWorking, kStateFinish
  QString address;
  QString fileName;
  QString text;  // the link text
};

// The options of one start.
struct DownloadOptions {
  QString saveDir;
  bool useProxy = false;
  QString proxySite;
  QString proxyPort;
  QString proxyUser;  // sent to the proxy only
  QString proxyKey;
  bool html2Text = true;
  bool useInnerText = true;
  // Limits of each download (0: none): its whole time, and the least rate
  // (bytes per second) its server must keep over a window. The catalogue's
  // defaults; ReadDownloadLimits gives the stored ones, and a caller may set
  // its own.
  std::uint32_t timeLimitMs = 0;
  std::uint32_t minRate = 0;
  std::uint32_t rateWindowMs = 0;
};

// `options` with the stored download limits.
void ReadDownloadLimits(DownloadOptions* options);

// The catcher's messages in the language file: section and keys.
inline constexpr std::string_view kDownplanTips = "Tips_Downplan";
enum DownplanText : int {
  kTextNoPages = 1,        // no page is open in the catcher's browser
  kTextNoBrowser = 2,      // the browser could not be started: %1
  kTextNoProgram = 3,      // reasons of kTextNoBrowser ...
  kTextProfileShared = 4,  // %1: the profile folder
  kTextProfileInUse = 5,
  kTextNotRun = 6,  // %1: the program
  kTextNoAnswer = 7,
  kTextPlan = 10,  // row states
  kTextWorking = 11,
  kTextFinish = 12,
  kTextFailed = 13,
  kTextChooseFolder = 20,
  kTextHttpStatus = 21,  // failures of a row; %1: the status
  kTextTimedOut = 22,
  kTextNoConnection = 23,
  kTextBroken = 24,
  kTextNoFile = 25,
  kTextBadAddress = 26,
  kTextFailedOther = 27,
};

// A row state (kStatePlan ...) as the list shows it.
QString RowStateText(const core::TLanguage& language, const QString& state);
// Why a row failed: a LinkResult and its detail (rowFailed).
QString FailureText(const core::TLanguage& language, int result, int detail);

// The progress text of a row: "<percent> % " and, with a known length,
// " [<length in KB> KB]".
QString LinkProgressText(int percent, std::int64_t length);

// What the threads of one start share: the rows and the claim mutex.
class DownloadRun {
 public:
  DownloadRun(QList<DownloadRow> rows, DownloadOptions options);

  const DownloadOptions& options() const { return options_; }
  int rowCount() const;
  // Rows ticked and waiting when the run began.
  int toDo() const { return toDo_; }
  int finished() const { return finished_; }
  int failed() const { return failed_; }
  // A copy of row `i` as it is now.
  DownloadRow row(int i) const;

 private:
  friend class TDownLoadThread;
  // The claim: one thread at a time examines and marks a row.
  mutable std::mutex claim_;
  QList<DownloadRow> rows_;
  const DownloadOptions options_;
  int toDo_ = 0;
  std::atomic<int> finished_{0};
  std::atomic<int> failed_{0};
};

class TDownLoadThread : public QObject {
  Q_OBJECT
 public:
  explicit TDownLoadThread(std::shared_ptr<DownloadRun> run, QObject* parent = nullptr);
  // Stops the thread and waits for it.
  ~TDownLoadThread() override;

  // Starts walking the rows (once; a second start while it runs does nothing).
  void start();
  // Waits until the walk has ended or `deadline` passes; true when it ended
  // (or was never started).
  bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
  bool isRunning() const { return worker_.running(); }

  // Tells the thread to stop: a transfer ends after its current block (a
  // wait for the network ends at once) and keeps its partial file; no
  // further row is claimed.
  void Stop();
  bool stopRequested() const { return stop_; }

  // Fetches one link into `directory` (created when missing). Returns a
  // LinkResult; on success savedPath() is the file written (its text
  // file when the page was converted).
  int DownloadLink(const QString& address, const QString& fileName, const QString& linkText, const QString& directory);
  QString savedPath() const { return savedPath_; }
  // After a failed DownloadLink: the server's status (kDownloadHttpError)
  // or the Internet error (InternetGetLastError) of the failing call, else 0.
  int failureDetail() const { return failureDetail_; }

 signals:
  void rowStateChanged(int row, const QString& state);
  void linkProgress(int row, const QString& text);
  void totalProgress(int percent);
  // Row `row` was saved as `path`.
  void rowSaved(int row, const QString& path);
  // Row `row` failed: a LinkResult and its detail (failureDetail).
  void rowFailed(int row, int result, int detail);
  // The walk has ended (sent on this object's thread).
  void finished();

 private:
  void Execute();
  void ShowLinkProgress(bool always);
  void ShowTotalProgress();
  bool claimNext(int index, DownloadRow* row);
  void release(int index, const char* state);

  std::shared_ptr<DownloadRun> run_;
  std::atomic<bool> stop_{false};
  // The row being downloaded and its progress.
  int row_ = -1;
  std::uint64_t received_ = 0;
  std::int64_t length_ = -1;
  int percent_ = 0;
  QString shownText_;
  std::chrono::steady_clock::time_point shownAt_{};
  QString savedPath_;
  int failureDetail_ = 0;
  // Last: joined first when the object goes, while the rest is still there.
  kit::Worker worker_;
};

}  // namespace tarrivo::catcher
