#include "history/readgridrec.h"

#include <algorithm>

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

HistoryBatch TReadGridRec::takeRows() {
  std::lock_guard lock(mutex_);
  return std::exchange(pending_, {});
}

void TReadGridRec::flush(bool always) {
  if (local_.rows.empty() || (!always && local_.rows.size() < kBatchRows)) return;
  bool wasEmpty = false;
  {
    std::lock_guard lock(mutex_);
    wasEmpty = pending_.rows.empty();
    pending_.expectedRows = std::max(pending_.expectedRows, local_.expectedRows);
    if (pending_.rows.empty()) {
      pending_.rows = std::move(local_.rows);
    } else {
      pending_.rows.insert(pending_.rows.end(), local_.rows.begin(), local_.rows.end());
    }
    for (std::string& t : local_.texts) pending_.texts.push_back(std::move(t));
  }
  local_.rows.clear();
  local_.rows.reserve(kBatchRows);
  local_.texts.clear();
  local_.expectedRows = 0;
  // One notice per handover the window has not taken yet.
  if (wasEmpty) emit rowsPending();
}

void TReadGridRec::run() {
  local_.expectedRows = core::HistoryRecordsAtMost(query_, options_.recordDir);
  local_.rows.reserve(kBatchRows);
  std::size_t textsSeen = 1;  // the empty text every copy starts with
  totals_ = core::RunHistoryQuery(query_, options_, accounts_,
                                  [&](core::HistoryFigures&& row, const core::HistoryStrings& texts) {
                                    // The texts the row reaches that the grid has not seen go with it.
                                    for (; textsSeen < texts.size(); ++textsSeen)
                                      local_.texts.push_back(texts[static_cast<std::uint32_t>(textsSeen)]);
                                    local_.rows.push_back(row);
                                    flush(false);
                                  });
  flush(true);
}

}  // namespace tarrivo::history
