#pragma once
// The small pictures of the history browser: the record tree's nodes (each
// with its picture for the selected node) and the tool bar's buttons. Drawn
// here, so that the browser needs no picture files.

#include <QIcon>

namespace tarrivo::history {

enum class HistoryPicture {
  // The tree: root, record sets, accounts, month files.
  kRoot,
  kSet,
  kAccount,
  kMonth,
  // The tool bar.
  kReport,
  kAnalyse,
  kTimer,
  kCorrect,
  kPrint,
  kHtml,
  kText,
};

// The picture at 16 x 16 (and 32 x 32); tree nodes also carry their
// selected form (the root a lit book, the others an open folder).
QIcon HistoryIcon(HistoryPicture picture);

}  // namespace tarrivo::history
