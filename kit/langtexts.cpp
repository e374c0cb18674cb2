/*
 * Puts language-file texts onto a window's controls through TextSlot getter and setter pairs.
 * ApplyLanguageTexts splits each entry's control string into an object name and an optional item
 * index, then finds that object under the window. It picks a slot by role: tool tip, placeholder,
 * item text or caption. When the entry has no default, the slot's current text is the fallback, so
 * a key missing from the file leaves the control as it was. The other functions set the window
 * font, the program title and Qt's own translations from the same language.
 */
#include "kit/langtexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBox>
#include <QTranslator>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "platform/log.h"

namespace tarrivo::kit {

namespace {

// Reading and writing one text of a control.
struct TextSlot {
  // The lambdas capture raw control pointers, so a slot must be used while its control lives;
  // ApplyLanguageTexts uses each one at once.
  std::function<QString()> get;
  std::function<void(const QString&)> set;
};

// "name[3]" -> ("name", 3); "name" -> ("name", -1); a bad index -> ("", -1).
std::pair<QString, int> splitItem(std::string_view control) {
  const QString full = QString::fromUtf8(control.data(), static_cast<qsizetype>(control.size()));
  // Without a trailing ']' the whole string is the name, even if it contains '['.
  if (!full.endsWith(QLatin1Char(']'))) return {full, -1};
  const qsizetype open = full.lastIndexOf(QLatin1Char('['));
  bool ok = false;
  // open must be above 0, so "[3]" with no name is bad rather than meaning the window. The index
  // is the text between the brackets: for "tabs[12]", open is 4 and the size is 8, so mid(5, 2)
  // gives "12".
  const int index = open > 0 ? full.mid(open + 1, full.size() - open - 2).toInt(&ok) : -1;
  // A non-numeric or negative index, or a ']' with no '[', gives an empty name, which
  // ApplyLanguageTexts reports as missing.
  if (!ok || index < 0) return {QString(), -1};
  return {full.left(open), index};
}

// Classes are tried in order, so the specific widget views are tested before QAbstractItemView
// would catch them. An index past the count gives no slot. For tree, table and other views, i is a
// header column, not a row.
std::optional<TextSlot> itemSlot(QObject* o, int i) {
  if (auto* tabs = qobject_cast<QTabBar*>(o)) {
    if (i >= tabs->count()) return std::nullopt;
    return TextSlot{[tabs, i] { return tabs->tabText(i); }, [tabs, i](const QString& t) { tabs->setTabText(i, t); }};
  }
  if (auto* tabs = qobject_cast<QTabWidget*>(o)) {
    if (i >= tabs->count()) return std::nullopt;
    return TextSlot{[tabs, i] { return tabs->tabText(i); }, [tabs, i](const QString& t) { tabs->setTabText(i, t); }};
  }
  if (auto* bar = qobject_cast<QToolBox*>(o)) {
    if (i >= bar->count()) return std::nullopt;
    return TextSlot{[bar, i] { return bar->itemText(i); }, [bar, i](const QString& t) { bar->setItemText(i, t); }};
  }
  if (auto* box = qobject_cast<QComboBox*>(o)) {
    if (i >= box->count()) return std::nullopt;
    return TextSlot{[box, i] { return box->itemText(i); }, [box, i](const QString& t) { box->setItemText(i, t); }};
  }
  if (auto* list = qobject_cast<QListWidget*>(o)) {
    if (i >= list->count()) return std::nullopt;
    return TextSlot{[list, i] { return list->item(i)->text(); },
                    [list, i](const QString& t) { list->item(i)->setText(t); }};
  }
  if (auto* tree = qobject_cast<QTreeWidget*>(o)) {
    if (i >= tree->columnCount()) return std::nullopt;
    return TextSlot{[tree, i] { return tree->headerItem()->text(i); },
                    [tree, i](const QString& t) { tree->headerItem()->setText(i, t); }};
  }
  if (auto* table = qobject_cast<QTableWidget*>(o)) {
    if (i >= table->columnCount()) return std::nullopt;
    // A table column may have no header item yet: reading it gives an empty text, and writing
    // creates the item.
    return TextSlot{[table, i] {
                      const QTableWidgetItem* item = table->horizontalHeaderItem(i);
                      return item ? item->text() : QString();
                    },
                    [table, i](const QString& t) {
                      if (QTableWidgetItem* item = table->horizontalHeaderItem(i))
                        item->setText(t);
                      else
                        table->setHorizontalHeaderItem(i, new QTableWidgetItem(t));
                    }};
  }
  // Any other item view writes its header through the model, which may ignore setHeaderData.
  if (auto* view = qobject_cast<QAbstractItemView*>(o); view && view->model()) {
    QAbstractItemModel* model = view->model();
    if (i >= model->columnCount()) return std::nullopt;
    return TextSlot{[model, i] { return model->headerData(i, Qt::Horizontal).toString(); },
                    [model, i](const QString& t) { model->setHeaderData(i, Qt::Horizontal, t); }};
  }
  return std::nullopt;
}

// The window is matched first, so its caption is always its title, whatever class it is.
std::optional<TextSlot> captionSlot(QObject* o, QWidget* window) {
  if (o == window) {
    return TextSlot{[window] { return window->windowTitle(); },
                    [window](const QString& t) { window->setWindowTitle(t); }};
  }
  // This branch covers push buttons, check boxes and radio buttons; for a QLineEdit the caption is
  // its contents.
  if (auto* b = qobject_cast<QAbstractButton*>(o))
    return TextSlot{[b] { return b->text(); }, [b](const QString& t) { b->setText(t); }};
  if (auto* l = qobject_cast<QLabel*>(o))
    return TextSlot{[l] { return l->text(); }, [l](const QString& t) { l->setText(t); }};
  if (auto* g = qobject_cast<QGroupBox*>(o))
    return TextSlot{[g] { return g->title(); }, [g](const QString& t) { g->setTitle(t); }};
  if (auto* m = qobject_cast<QMenu*>(o))
    return TextSlot{[m] { return m->title(); }, [m](const QString& t) { m->setTitle(t); }};
  if (auto* a = qobject_cast<QAction*>(o))
    return TextSlot{[a] { return a->text(); }, [a](const QString& t) { a->setText(t); }};
  if (auto* e = qobject_cast<QLineEdit*>(o))
    return TextSlot{[e] { return e->text(); }, [e](const QString& t) { e->setText(t); }};
  return std::nullopt;
}

// QAction comes first because it is not a QWidget; every widget has a tool tip.
std::optional<TextSlot> hintSlot(QObject* o) {
  if (auto* a = qobject_cast<QAction*>(o))
    return TextSlot{[a] { return a->toolTip(); }, [a](const QString& t) { a->setToolTip(t); }};
  if (auto* w = qobject_cast<QWidget*>(o))
    return TextSlot{[w] { return w->toolTip(); }, [w](const QString& t) { w->setToolTip(t); }};
  return std::nullopt;
}

std::optional<TextSlot> placeholderSlot(QObject* o) {
  if (auto* e = qobject_cast<QLineEdit*>(o))
    return TextSlot{[e] { return e->placeholderText(); }, [e](const QString& t) { e->setPlaceholderText(t); }};
  return std::nullopt;
}

// An empty name, or the window's own object name, means the window. Otherwise this gives the first
// descendant of that name at any depth, or nullptr.
QObject* findControl(QWidget* window, const QString& name) {
  if (name.isEmpty() || window->objectName() == name) return window;
  return window->findChild<QObject*>(name);
}

}  // namespace

AppliedTexts ApplyLanguageTexts(QWidget* window, const core::TLanguage& language, std::string_view section,
                                std::span<const ControlText> texts) {
  AppliedTexts result;
  if (!window) return result;
  for (const ControlText& entry : texts) {
    const auto [name, item] = splitItem(entry.control);
    // An empty name from a non-empty control string is a malformed "name[i]", not the window, so
    // no control is looked up.
    QObject* control = name.isEmpty() && !entry.control.empty() ? nullptr : findControl(window, name);
    std::optional<TextSlot> slot;
    if (control) {
      // Hint and Placeholder ignore any item index; only Caption turns an index into an item slot.
      if (entry.role == TextRole::Hint)
        slot = hintSlot(control);
      else if (entry.role == TextRole::Placeholder)
        slot = placeholderSlot(control);
      else if (item >= 0)
        slot = itemSlot(control, item);
      else
        slot = captionSlot(control, window);
    }
    if (!slot) {
      // The raw control string, index included, is what gets reported.
      result.missingControls << QString::fromUtf8(entry.control.data(), static_cast<qsizetype>(entry.control.size()));
      continue;
    }
    // With no default, the control's own text is the fallback, so a missing key writes back what
    // was already shown.
    const std::string fallback = entry.def ? std::string(entry.def) : slot->get().toStdString();
    slot->set(QString::fromStdString(language.Text(section, entry.key, fallback)));
    // Counts every entry that had a slot, whether its text came from the file or from the
    // fallback.
    ++result.applied;
  }
  return result;
}

QString LanguageWord(const core::TLanguage& language, std::string_view section, const WordText& word) {
  // A null def becomes an empty string before the lookup.
  return QString::fromStdString(language.Text(section, word.key, word.def ? word.def : ""));
}

void ApplyLanguageFont(QWidget* window, const core::TLanguage& language) {
  if (!window) return;
  // The face name is trimmed and uses "Arial" as its fallback; an empty name leaves the font
  // alone.
  const QString name = QString::fromStdString(language.Text("language", "FontName", "Arial")).trimmed();
  if (name.isEmpty()) return;
  QFont f = window->font();
  QStringList families = f.families();
  if (families.isEmpty()) families << f.family();
  // Removing before prepending keeps the face once and at the front, with the earlier faces behind
  // it: {"Noto Sans", "SimSun"} with "SimSun" becomes {"SimSun", "Noto Sans"}.
  families.removeAll(name);
  families.prepend(name);
  f.setFamilies(families);
  window->setFont(f);
}

void ApplyProgramTitle(QWidget* window, const core::TLanguage& language, core::ProgramTitle program,
                       std::string_view version) {
  // The desktop appends the display name to a title that does not end in it.
  QGuiApplication::setApplicationDisplayName(QString::fromStdString(core::ProductName(language)));
  // The display name is set even when window is null.
  if (window) window->setWindowTitle(QString::fromStdString(core::ProgramWindowTitle(language, program, version)));
}

// Each call removes the translators it installed earlier and installs at most one new one, so
// calling again after a switch never stacks them.
void InstallQtTranslations() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  // Settles the stored language before ChineseTexts is read below.
  core::SettleLanguageChoice();
  static constexpr const char* kName = "tarrivoQtTranslations";
  // Finds earlier translators by their object name among the application's direct children.
  for (QTranslator* old : app->findChildren<QTranslator*>(QLatin1String(kName), Qt::FindDirectChildrenOnly)) {
    QCoreApplication::removeTranslator(old);
    delete old;
  }
  // Qt's built-in texts are English; Chinese needs its translation.
  if (!core::ChineseTexts()) return;
  // Parented to the application so that the next call's findChildren finds it.
  auto* translator = new QTranslator(app);
  translator->setObjectName(QLatin1String(kName));
  // QTranslator::load tries qtbase_zh_CN and shorter locale suffixes in Qt's translations
  // directory.
  if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    platform::logInfo("language", "Qt's Chinese translations are not installed (qt6-translations-l10n)");
    // A failed load leaves Qt's English texts in place.
    delete translator;
  }
}

}  // namespace tarrivo::kit
