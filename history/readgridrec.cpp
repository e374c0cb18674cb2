#include "history/readgridrec.h"

namespace tarrivo::history {

TReadGridRec::TReadGridRec(core::HistoryQuery query, core::HistoryReadOptions options, core::TAccountList accounts,
                           QObject* parent)
    : QObject(parent), query_(std::move(query)), options_(std::move(options)), accounts_(std::move(accounts)) {
  options_.terminate = &terminate_;
}

TReadGridRec::~TReadGridRec() {
  Terminate();
  wait();
}

// The query watches terminate_ (Terminate may come before the start).
void TReadGridRec::start() {
  worker_.start([this](const kit::StopFlag&) { run(); }, this, [this] { emit finished(); });
}

std::vector<core::HistoryRow> TReadGridRec::takeRows() {
  std::lock_guard lock(mutex_);
  return std::exchange(pending_, {});
}

void TReadGridRec::flush(bool always) {
  if (local_.empty() || (!always && local_.size() < kBatchRows)) return;
  bool wasEmpty = false;
  {
    std::lock_guard lock(mutex_);
    wasEmpty = pending_.empty();
    if (wasEmpty) {
      pending_ = std::move(local_);
    } else {
      pending_.insert(pending_.end(), std::make_move_iterator(local_.begin()), std::make_move_iterator(local_.end()));
    }
  }
  local_.clear();
  // One notice per handover the window has not taken yet.
  if (wasEmpty) emit rowsPending();
}

void TReadGridRec::run() {
  totals_ = core::RunHistoryQuery(query_, options_, accounts_, [this](core::HistoryRow&& row) {
    local_.push_back(std::move(row));
    flush(false);
  });
  flush(true);
}

}  // namespace tarrivo::history
