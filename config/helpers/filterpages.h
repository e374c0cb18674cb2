#pragma once
// The web filter pages of the configuration window (container `nbk_filter`):
// the four keyword lists, the two switches and the popups that are never
// closed. Loaded with the system options, saved when the window closes,
// only into their files under setting/.

#include <QWidget>

#include <string>
#include <vector>

#include "core/formats/webfilter.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace tarrivo::kit {
class TNotebook;
}

namespace tarrivo::config {

class TWebFilterPage : public QWidget {
  Q_OBJECT
 public:
  // The lists in the tabbed notebook `nbk_filter`, the switches below it.
  explicit TWebFilterPage(QWidget* parent = nullptr);

  void LoadWebFilter();
  // Writes what changed since loading; names each file it could not write.
  core::TSaveStatus SaveWebFilter();

 public slots:
  void dxButton47Click();

 private:
  struct Memo {
    QPlainTextEdit* edit = nullptr;
    std::vector<std::string> core::TWebFilterRecord::*list;
  };
  std::vector<std::string> linesOf(const QPlainTextEdit* edit) const;

  std::vector<Memo> memos_;
  QPlainTextEdit* memShowPopups = nullptr;
  QCheckBox* chkIEpopup = nullptr;
  QCheckBox* chkRealTimeIE = nullptr;
  QTreeWidget* lvPopups = nullptr;
  QPushButton* dxButton47 = nullptr;
  // What was loaded, the lists as their memos give them back.
  core::TWebFilterRecord loaded_;
  bool popupsEdited_ = false;
};

}  // namespace tarrivo::config
