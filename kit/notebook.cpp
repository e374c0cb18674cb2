/*
 * TNotebook keeps page names parallel to the stacked widgets and re-emits currentChanged as
 * pageChanged, adding the name. TTabStrip maps each tab to a page name and keeps itself and a
 * bound notebook in step both ways: a tab change calls setActivePage, and a pageChanged selects
 * the matching tab. The syncing_ flag keeps each side's echo from feeding back while the other
 * side is being updated.
 */
#include "kit/notebook.h"

namespace tarrivo::kit {

// ---------------------------------------------------------------- TNotebook
TNotebook::TNotebook(QWidget* parent) : QStackedWidget(parent) {
  connect(this, &QStackedWidget::currentChanged, this, [this](int index) {
    // The index check covers -1, which is emitted when the stack becomes empty and gives an empty
    // name.
    emit pageChanged(index, index >= 0 && index < names_.size() ? names_[index] : QString());
  });
}

TNotebook::TNotebook(const QStringList& pageNames, QWidget* parent) : TNotebook(parent) {
  for (const QString& name : pageNames) addPage(name);
  if (count() > 0) setCurrentIndex(0);
}

QWidget* TNotebook::addPage(const QString& name) {
  // Names are matched without case, so names_ never holds two names that differ only in case.
  if (QWidget* existing = page(name)) return existing;
  auto* p = new QWidget;
  p->setObjectName(name);
  // The name goes in first: adding the first page makes it the current one.
  names_ << name;
  addWidget(p);
  return p;
}

int TNotebook::pageIndex(const QString& name) const {
  for (int i = 0; i < names_.size(); ++i)
    if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QWidget* TNotebook::page(const QString& name) const {
  const int i = pageIndex(name);
  return i < 0 ? nullptr : widget(i);
}

QString TNotebook::ActivePage() const {
  const int i = currentIndex();
  return i >= 0 && i < names_.size() ? names_[i] : QString();
}

bool TNotebook::setActivePage(const QString& name) { return setPageIndex(pageIndex(name)); }

bool TNotebook::setPageIndex(int index) {
  if (index < 0 || index >= count()) return false;
  setCurrentIndex(index);
  return true;
}

// ---------------------------------------------------------------- TTabStrip
TTabStrip::TTabStrip(QWidget* parent) : QTabBar(parent) {
  setExpanding(false);
  setDrawBase(true);
  connect(this, &QTabBar::currentChanged, this, &TTabStrip::tabSelected);
}

TTabStrip::TTabStrip(const QStringList& captions, QWidget* parent) : TTabStrip(parent) { setCaptions(captions); }

void TTabStrip::setCaptions(const QStringList& captions) {
  // Removing and adding tabs emits currentChanged; the flag keeps those from moving the notebook,
  // and the selected tab shows its page once afterwards.
  syncing_ = true;
  while (count() > 0) removeTab(count() - 1);
  for (const QString& c : captions) addTab(c);
  syncing_ = false;
  if (count() > 0) tabSelected(currentIndex());
}

void TTabStrip::bindNotebook(TNotebook* notebook, const QStringList& pageNames) {
  // Rebinding drops the old connection, so a previous notebook no longer moves this strip.
  if (pageConnection_) disconnect(pageConnection_);
  notebook_ = notebook;
  pageNames_ = pageNames;
  if (!notebook) return;
  pageConnection_ =
      connect(notebook, &TNotebook::pageChanged, this, [this](int, const QString& name) { pageShown(name); });
  if (currentIndex() >= 0) tabSelected(currentIndex());
}

void TTabStrip::showTab(int index) {
  if (index < 0 || index >= count()) return;
  // setCurrentIndex on the tab already selected emits nothing, so the page is shown directly.
  if (index != currentIndex())
    setCurrentIndex(index);  // shows the page through currentChanged
  else
    tabSelected(index);
}

QString TTabStrip::pageNameOfTab(int index) const {
  if (index < 0) return {};
  // Tabs beyond the given names map to an empty name; without names, tab 2 maps to "2".
  if (!pageNames_.isEmpty()) return index < pageNames_.size() ? pageNames_[index] : QString();
  return QString::number(index);
}

int TTabStrip::tabOfPage(const QString& name) const {
  for (int i = 0; i < count(); ++i)
    if (pageNameOfTab(i).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TTabStrip::tabSelected(int index) {
  // notebook_ is a QPointer, so a deleted notebook reads as unbound.
  if (syncing_ || !notebook_ || index < 0) return;
  syncing_ = true;
  notebook_->setActivePage(pageNameOfTab(index));
  syncing_ = false;
}

void TTabStrip::pageShown(const QString& name) {
  if (syncing_) return;
  const int tab = tabOfPage(name);
  // A page without a tab, or one whose tab is already selected, leaves the strip as it is.
  if (tab < 0 || tab == currentIndex()) return;
  syncing_ = true;
  setCurrentIndex(tab);
  syncing_ = false;
}

}  // namespace tarrivo::kit
