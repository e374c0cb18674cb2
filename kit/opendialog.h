#pragma once
// OpenFileDialog: the open dialog beside SaveFileDialog, and the program
// chooser built on it. Programs on this system rarely end in ".exe", so the
// chooser also offers every file with the executable bit.

#include <QSortFilterProxyModel>
#include <QString>

class QFileDialog;
class QWidget;

namespace tarrivo::kit {

// Shows the open dialog in `initialDir` with `filter` (the form SaveFileDialog
// takes: "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*") over `owner`; `title`
// empty gives "打开" (English "Open" outside code page 936). Only an existing
// file can be chosen. The chosen path, or empty when cancelled.
QString OpenFileDialog(const QString& initialDir, const QString& filter, QWidget* owner = nullptr,
                       const QString& title = {});

// The program chooser: the open dialog with the caller's `filter` followed by
// the executable-files filter, which is selected at the start. Its
// description is `executableText` (a language text), or the built-in
// ExecutableFilterText() when that is empty. A chosen path that the program
// list cannot hold (ProgramPathAcceptable) is refused with a popup notice
// and gives empty text, as a cancel does.
QString ChooseProgramFile(const QString& initialDir, const QString& filter, QWidget* owner = nullptr,
                          const QString& executableText = {});

// Whether a program path may go into the program list, whose stored rows
// separate their columns with "|": false for a path holding "|" (and for an
// empty one).
bool ProgramPathAcceptable(const QString& path);
// The notice shown when a path is refused.
QString ProgramPathRefusedText();
// "可执行文件", or "Executable files" outside code page 936.
QString ExecutableFilterText();

// Whether a file counts as executable for the chooser: a file (not a folder)
// whose executable bit is set for this user.
bool IsExecutableFile(const QString& path);

// The dialog as the two functions above set it up, for callers that need to
// adjust it before showing it. `executableText` non-empty adds the
// executable-files filter and selects it.
void SetUpOpenDialog(QFileDialog& dialog, const QString& initialDir, const QString& filter, const QString& title,
                     const QString& executableText = {});

// Hides every file that is not executable while the dialog's executable-files
// filter is the selected one; folders always stay, so the user can walk.
class ExecutableFileFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit ExecutableFileFilter(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
  void setActive(bool on);
  bool isActive() const { return active_; }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  bool active_ = false;
};

}  // namespace tarrivo::kit
