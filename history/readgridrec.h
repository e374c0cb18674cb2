#pragma once
// TReadGridRec: the reader of the history browser. It runs the history
// query as a kit worker and hands the rows to the window in batches; the
// window takes them on its own thread (rowsPending), and the totals and the
// accounts' running totals once the read has finished (finished, sent on
// the reader's thread). The reader stops and joins its job when it goes.

#include <QObject>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "core/history/historyquery.h"
#include "history/gridmodel.h"
#include "kit/worker.h"

namespace tarrivo::history {

class TReadGridRec : public QObject {
  Q_OBJECT
 public:
  // Rows handed over at once (the grid is hidden while they arrive).
  static constexpr std::size_t kBatchRows = 4096;

  TReadGridRec(core::HistoryQuery query, core::HistoryReadOptions options, core::TAccountList accounts,
               QObject* parent = nullptr);
  ~TReadGridRec() override;

  // Starts the read (once; a second start while it runs does nothing).
  void start();
  // Waits for the read to end.
  void wait() { worker_.join(); }
  bool isRunning() const { return worker_.running(); }
  // Asks the read to stop between records.
  void Terminate() { terminate_ = true; }
  // The rows read since the last call.
  HistoryBatch takeRows();
  // Valid after the read finished.
  const core::HistoryTotals& totals() const { return totals_; }
  const core::TAccountList& accounts() const { return accounts_; }

 signals:
  void rowsPending();
  void finished();

 private:
  void run();
  void flush(bool always);

  core::HistoryQuery query_;
  core::HistoryReadOptions options_;
  core::TAccountList accounts_;
  core::HistoryTotals totals_;
  std::atomic<bool> terminate_{false};
  HistoryBatch local_;  // reader thread only
  std::mutex mutex_;
  HistoryBatch pending_;  // guarded by mutex_
  // Last: joined first when the reader goes, while the rest is still there.
  kit::Worker worker_;
};

}  // namespace tarrivo::history
