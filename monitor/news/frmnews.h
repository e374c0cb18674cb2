#pragma once
// TfrmNews ("历史消息"): the list of the news items received so far, opened
// modally from the menu item "查看消息列表".

#include "kit/custform.h"
#include "monitor/meter/displaywords.h"

class QPushButton;
class QTreeWidget;

namespace tarrivo::monitor {

class TfrmNews : public kit::TCustForm {
  Q_OBJECT
 public:
  explicit TfrmNews(QWidget* parent = nullptr);

  // Fills the list from "tmp\news.ini": one row (time, text) per item with a
  // text, sorted by time; one row "没有新的消息!" with the current time when
  // there is none.
  void FormCreate();

  // Opens the window modally, centred, on top; it frees itself when closed.
  static void Execute(QWidget* owner);

  QTreeWidget* lvNews = nullptr;
  QPushButton* btnClose = nullptr;

 private:
  DisplayWords words_;
};

}  // namespace tarrivo::monitor
