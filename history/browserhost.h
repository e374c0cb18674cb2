#pragma once
// What the browser's parts (the maintenance buttons, the report buttons) ask
// of the window that holds them. The parts get their own buttons when they
// are made and reach the window only through this, so a part can be made
// and tested without the whole window.

#include <QString>

#include <functional>

class QAbstractButton;
class QObject;
class QWidget;

namespace tarrivo::core {
class HistoryTable;
class TLanguage;
}  // namespace tarrivo::core

namespace tarrivo::history {

class TBrowserHost {
 public:
  virtual ~TBrowserHost() = default;

  // The window the parts' dialogs belong to (their parent and title).
  virtual QWidget* dialogParent() = 0;
  virtual const core::TLanguage& language() const = 0;
  // A read is filling the grid: it has not listed every row yet.
  virtual bool isReading() const = 0;
  // Runs `act` now when no read runs, else once the running read has ended
  // (not at all when `context` has gone by then).
  virtual void whenIdle(QObject* context, const std::function<void()>& act) = 0;
  // The rows the grid lists, in its order.
  virtual const core::HistoryTable& listedRows() const = 0;
  // A notice on the window's status line for `ms` milliseconds.
  virtual void showStatus(const QString& text, int ms) = 0;
  // Builds the tree again (the month files may have changed) and reads the
  // current records.
  virtual void RefreshTree() = 0;
  // Reads the records the tree's current node lists again.
  virtual void rereadRecords() = 0;
};

// The buttons a part answers, as the window made them.
struct TMaintenanceButtons {
  QAbstractButton* backup = nullptr;   // "导出"
  QAbstractButton* restore = nullptr;  // "导入"
  QAbstractButton* correct = nullptr;  // "校正"
};

struct TReportButtonSet {
  QAbstractButton* text = nullptr;   // "文本"
  QAbstractButton* html = nullptr;   // "网页"
  QAbstractButton* print = nullptr;  // "打印"
};

}  // namespace tarrivo::history
