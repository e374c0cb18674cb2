#pragma once
// TReadGridRec: the reader thread of the history browser. It runs the
// history query and hands the rows to the window in batches; the window
// takes them on its own thread (rowsPending), and the totals and the
// accounts' running totals once the thread has finished.

#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "core/historyquery.h"

namespace tarrivo::history {

class TReadGridRec : public QThread {
  Q_OBJECT
 public:
  // Rows handed over at once (the grid is hidden while they arrive).
  static constexpr std::size_t kBatchRows = 4096;

  TReadGridRec(core::HistoryQuery query, core::HistoryReadOptions options, core::TAccountList accounts,
               QObject* parent = nullptr);
  ~TReadGridRec() override;

  // Asks the thread to stop between records.
  void Terminate() { terminate_ = true; }
  // The rows read since the last call.
  std::vector<core::HistoryRow> takeRows();
  // Valid after the thread finished.
  const core::HistoryTotals& totals() const { return totals_; }
  const core::TAccountList& accounts() const { return accounts_; }

 signals:
  void rowsPending();

 protected:
  void run() override;

 private:
  void flush(bool always);

  core::HistoryQuery query_;
  core::HistoryReadOptions options_;
  core::TAccountList accounts_;
  core::HistoryTotals totals_;
  std::atomic<bool> terminate_{false};
  std::vector<core::HistoryRow> local_;  // reader thread only
  std::mutex mutex_;
  std::vector<core::HistoryRow> pending_;  // guarded by mutex_
};

}  // namespace tarrivo::history
