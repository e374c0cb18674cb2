#pragma once
// TNotebook: a stack of named pages showing one at a time (the page
// containers of the configuration window, the history browser's Notebook1),
// and TTabStrip: a row of tabs bound to a notebook, each tab showing the page
// of its name.

#include <QPointer>
#include <QStackedWidget>
#include <QStringList>
#include <QTabBar>

namespace tarrivo::kit {

class TNotebook : public QStackedWidget {
  Q_OBJECT
 public:
  explicit TNotebook(QWidget* parent = nullptr);
  // A notebook with one empty page per name, the first one showing.
  explicit TNotebook(const QStringList& pageNames, QWidget* parent = nullptr);

  // Appends an empty page named `name` and answers it (its object name is
  // the page name). A name already present answers the existing page.
  QWidget* addPage(const QString& name);
  // The page names in order.
  const QStringList& Pages() const { return names_; }
  // Page names compare without regard to case; -1 / null when unknown.
  int pageIndex(const QString& name) const;
  QWidget* page(const QString& name) const;
  QWidget* page(int index) const { return widget(index); }

  // The name of the page showing ("" when there is none).
  QString ActivePage() const;
  // Shows the page named `name`; an unknown name changes nothing and
  // answers false.
  bool setActivePage(const QString& name);
  int PageIndex() const { return currentIndex(); }
  // Shows page `index`; an index out of range changes nothing.
  bool setPageIndex(int index);

 signals:
  // The page showing changed (by name or by index).
  void pageChanged(int index, const QString& name);

 private:
  QStringList names_;
};

// A tab strip whose tabs show pages of a notebook. Tab i shows the page named
// pageNames[i], or, when no names are given, the page named by the decimal
// index of the tab ("0", "1", ...). Selecting a tab (click, keys, code) shows
// its page; showing a bound page by other means selects its tab; a page
// without a tab leaves the selection as it is.
class TTabStrip : public QTabBar {
  Q_OBJECT
 public:
  explicit TTabStrip(QWidget* parent = nullptr);
  // Tabs with these captions.
  explicit TTabStrip(const QStringList& captions, QWidget* parent = nullptr);

  void setCaptions(const QStringList& captions);
  // Binds the strip to `notebook` (null unbinds) and shows the page of the
  // selected tab.
  void bindNotebook(TNotebook* notebook, const QStringList& pageNames = {});
  TNotebook* notebook() const { return notebook_; }
  // Selects tab `index` and shows its page, also when the tab was already
  // selected and the notebook shows another page.
  void showTab(int index);
  // The page name tab `index` shows.
  QString pageNameOfTab(int index) const;
  // The tab that shows page `name` (compared without case), or -1.
  int tabOfPage(const QString& name) const;

 private:
  void tabSelected(int index);
  void pageShown(const QString& name);

  QPointer<TNotebook> notebook_;
  QStringList pageNames_;
  QMetaObject::Connection pageConnection_;
  bool syncing_ = false;
};

}  // namespace tarrivo::kit
