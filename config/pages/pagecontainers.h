#pragma once
// The containers pages are placed in: named notebooks, a tab strip over a
// notebook, and a page widget filling the container page it is placed in.

#include <QLayout>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

namespace tarrivo::kit {
class TNotebook;
}

namespace tarrivo::config {

// A notebook named `name` with one empty page per name, added to the layout
// of `parent` when it has one.
kit::TNotebook* addNotebook(QWidget* parent, const QString& name, const QStringList& pages);
// A tab strip named `stripName` over a notebook `bookName` whose pages are
// the tabs' pages: named as the tabs when `namedPages`, else "0", "1", ...
kit::TNotebook* addTabbedNotebook(QWidget* parent, const QString& stripName, const QString& bookName,
                                  const QStringList& pages, bool namedPages);

// Puts `page`, created as a child of the container page it stands in, over
// the whole of that page; the page's own layout keeps its margins.
template <typename Page>
Page* placePage(Page* page) {
  QWidget* slot = page->parentWidget();
  auto* col = new QVBoxLayout(slot);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(page);
  return page;
}

}  // namespace tarrivo::config
