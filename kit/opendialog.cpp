/*
 * Builds the suite's Open dialogs on Qt's own QFileDialog, with the title and labels in Chinese or
 * English as core::ChineseTexts says and the filters from qtNameFilters. Choosing a program adds
 * an "executable files" filter whose narrowing is done by a proxy model that hides files that are
 * not executable. ChooseProgramFile runs such a dialog and refuses any path containing "|" with a
 * message popup. runOpenDialog answers the first selected file, or an empty string when the dialog
 * is cancelled.
 */
#include "kit/opendialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QStringList>

#include "core/text/language.h"
#include "kit/msg.h"
#include "kit/savedialog.h"
#include "platform/codepage.h"

namespace tarrivo::kit {

namespace {

bool chinese() { return core::ChineseTexts(); }

// The Qt form of the executable-files filter: every name, narrowed by the
// proxy model.
QString executableNameFilter(const QString& text) { return text + QStringLiteral(" (*)"); }

}  // namespace

bool IsExecutableFile(const QString& path) {
  const QFileInfo info(path);
  // Checking isDir as well keeps directories, which can carry an execute bit, from passing.
  return info.exists() && !info.isDir() && info.isExecutable();
}

void ExecutableFileFilter::setActive(bool on) {
  // Skips refiltering when the state does not change.
  if (active_ == on) return;
  active_ = on;
  invalidateFilter();
}

bool ExecutableFileFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (!active_) return true;
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (!files) return true;
  const QModelIndex index = files->index(sourceRow, 0, sourceParent);
  // Directories always stay visible, so the user can still move through folders while the filter
  // is on.
  if (files->isDir(index)) return true;
  const QFileInfo info = files->fileInfo(index);
  return !info.isDir() && info.isExecutable();
}

bool ProgramPathAcceptable(const QString& path) {
  // A blank or whitespace-only path, and any path containing "|", are refused.
  return !path.trimmed().isEmpty() && !path.contains(QLatin1Char('|'));
}

QString ProgramPathRefusedText() {
  return chinese() ? QStringLiteral("程序路径中不能含有“|”字符，请换一个程序或改名后再选。")
                   : QStringLiteral("A program path cannot contain \"|\". Choose another program or rename it.");
}

QString ExecutableFilterText() { return chinese() ? QStringLiteral("可执行文件") : QStringLiteral("Executable files"); }

void SetUpOpenDialog(QFileDialog& dialog, const QString& initialDir, const QString& filter, const QString& title,
                     const QString& executableText) {
  // The Qt dialog, not the desktop's: the executable-files filter lives in its
  // model, and its texts follow the code page.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // Filters show their descriptions only, as the suite's filter texts already name
  // the patterns ("文本文件(*.txt)").
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  const bool zh = chinese();
  dialog.setWindowTitle(!title.isEmpty() ? title : zh ? QStringLiteral("打开") : QStringLiteral("Open"));
  // Only the name field's label takes a keyboard mnemonic.
  dialog.setLabelText(QFileDialog::LookIn, zh ? QStringLiteral("查找范围：") : QStringLiteral("Look in:"));
  dialog.setLabelText(QFileDialog::FileName, zh ? QStringLiteral("文件名(&N)：") : QStringLiteral("File &name:"));
  dialog.setLabelText(QFileDialog::FileType, zh ? QStringLiteral("文件类型：") : QStringLiteral("Files of type:"));
  dialog.setLabelText(QFileDialog::Accept, zh ? QStringLiteral("打开(&O)") : QStringLiteral("&Open"));
  dialog.setLabelText(QFileDialog::Reject, zh ? QStringLiteral("取消") : QStringLiteral("Cancel"));

  // Backslashes become slashes; a directory that does not exist leaves the dialog's default
  // directory.
  const QString dir = QDir::fromNativeSeparators(initialDir);
  if (!dir.isEmpty() && QDir(dir).exists()) dialog.setDirectory(dir);

  QStringList filters = qtNameFilters(filter);
  if (executableText.isEmpty()) {
    // An empty filter list leaves Qt's default filter in place.
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    return;
  }
  const QString executable = executableNameFilter(executableText);
  filters << executable;
  // The dialog owns the proxy, so it lives exactly as long as the dialog.
  auto* proxy = new ExecutableFileFilter(&dialog);
  dialog.setProxyModel(proxy);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(executable);
  proxy->setActive(true);
  // The filter box of the Qt dialog follows both the user and
  // selectNameFilter; filterSelected covers a dialog built without it.
  const int executableIndex = static_cast<int>(filters.size()) - 1;
  // If the Qt dialog has no combo box with this object name, only filterSelected switches the
  // proxy.
  if (auto* box = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
    QObject::connect(box, &QComboBox::currentIndexChanged, proxy,
                     [proxy, executableIndex](int index) { proxy->setActive(index == executableIndex); });
  QObject::connect(&dialog, &QFileDialog::filterSelected, proxy, [proxy, executable, executableText](const QString& f) {
    // Both the full filter and its bare description are accepted as the executable choice.
    proxy->setActive(f == executable || f == executableText);
  });
}

namespace {

QString runOpenDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.front();
}

}  // namespace

QString OpenFileDialog(const QString& initialDir, const QString& filter, QWidget* owner, const QString& title) {
  QFileDialog dialog(owner);
  SetUpOpenDialog(dialog, initialDir, filter, title);
  return runOpenDialog(dialog);
}

QString ChooseProgramFile(const QString& initialDir, const QString& filter, QWidget* owner,
                          const QString& executableText) {
  QFileDialog dialog(owner);
  // An empty text falls back to the localized default, so a program chooser always offers the
  // executable filter.
  SetUpOpenDialog(dialog, initialDir, filter, {}, executableText.isEmpty() ? ExecutableFilterText() : executableText);
  const QString chosen = runOpenDialog(dialog);
  // Cancelling answers empty without showing a popup.
  if (chosen.isEmpty()) return {};
  if (!ProgramPathAcceptable(chosen)) {
    ShowMessagePopup(ProgramPathRefusedText());
    return {};
  }
  return chosen;
}

}  // namespace tarrivo::kit
