/*
 * Builds the news history dialog: a read-only, row-selecting list with time and message columns
 * above a right-aligned close button, filled from the local news store during construction.
 * Execute creates a new instance for each call, and that instance deletes itself when closed.
 */
#include "monitor/news/frmnews.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/text/datetime.h"
#include "core/text/pub.h"
#include "kit/qtext.h"
#include "monitor/news/newsstore.h"

namespace tarrivo::monitor {

using kit::q;

TfrmNews::TfrmNews(QWidget* parent) : kit::TCustForm(bsDialog, parent), words_(CurrentWords()) {
  setWindowTitle(q(words_[Word::kNewsCaption]));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setClientSize(460, 280);

  auto* layout = new QVBoxLayout(Client());
  layout->setContentsMargins(8, 8, 8, 8);
  lvNews = new QTreeWidget(Client());
  lvNews->setColumnCount(2);
  lvNews->setHeaderLabels({q(words_[Word::kNewsTime]), q(words_[Word::kNewsMessage])});
  lvNews->setRootIsDecorated(false);
  lvNews->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvNews->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Widens the time column to fit a date and time text.
  lvNews->header()->resizeSection(0, 140);
  layout->addWidget(lvNews);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnClose = new QPushButton(q(words_[Word::kClose]), Client());
  buttons->addWidget(btnClose);
  layout->addLayout(buttons);
  connect(btnClose, &QPushButton::clicked, this, [this] {
    // Sets an OK result before closing the modal window.
    setModalResult(kit::mrOk);
    close();
  });
  // Called last, once lvNews exists.
  FormCreate();
}

void TfrmNews::FormCreate() {
  // Clearing first lets FormCreate be called again to refresh the list.
  lvNews->clear();
  const auto items = NewsHistory();
  if (items.empty()) {
    // An empty store shows one placeholder row stamped with the current date and time.
    const core::TDateTime now = core::Now();
    const std::string time = core::DateToYMDText(now) + " " + core::TimeToHMSText(now);
    new QTreeWidgetItem(lvNews, {QString::fromStdString(time), q(words_[Word::kNoNews])});
  } else {
    for (const NewsItem& item : items)
      new QTreeWidgetItem(lvNews, {QString::fromStdString(item.key), QString::fromStdString(item.text)});
  }
  // Rows sort as text on the key column.
  lvNews->sortItems(0, Qt::AscendingOrder);
}

void TfrmNews::Execute(QWidget* owner) {
  auto* window = new TfrmNews(owner);
  window->setAttribute(Qt::WA_DeleteOnClose);
  kit::CenterWindow(window, owner);
  // With WA_DeleteOnClose set, the window frees itself after it is closed.
  window->ShowModal();
}

}  // namespace tarrivo::monitor
