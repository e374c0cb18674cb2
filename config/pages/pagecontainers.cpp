/*
 * Creates the named notebooks that pages are placed in. addTabbedNotebook stacks a tab strip over
 * such a notebook, and gives the parent a vertical layout first when it has none, because both
 * widgets are added to that layout.
 */
#include "config/pages/pagecontainers.h"

#include "kit/notebook.h"

namespace tarrivo::config {

kit::TNotebook* addNotebook(QWidget* parent, const QString& name, const QStringList& pages) {
  auto* book = new kit::TNotebook(pages, parent);
  book->setObjectName(name);
  if (parent->layout() != nullptr) parent->layout()->addWidget(book);
  return book;
}

kit::TNotebook* addTabbedNotebook(QWidget* parent, const QString& stripName, const QString& bookName,
                                  const QStringList& pages, bool namedPages) {
  if (parent->layout() == nullptr) new QVBoxLayout(parent);
  auto* strip = new kit::TTabStrip(parent);
  strip->setObjectName(stripName);
  // The strip gets one empty caption per page, so it has as many tabs as the notebook has pages.
  strip->setCaptions(QStringList(pages.size(), QString()));
  parent->layout()->addWidget(strip);
  auto* book = addNotebook(parent, bookName, pages);
  strip->bindNotebook(book, namedPages ? pages : QStringList());
  return book;
}

}  // namespace tarrivo::config
