#pragma once
// The small shared windows: the confirmation box (the "about" box reused to
// confirm a finished action), the folder chooser and the note window.

#include <QString>

#include "kit/custform.h"

class QFileSystemModel;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace tarrivo::kit {

// Confirmation box: caption "关于……", client 205 x 129, a white panel with
// the word-wrapping Label1 (13-pixel type) and the button "确认".
class TfrmAbout : public TCustForm {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* owner = nullptr);
  QFrame* Panel1 = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* Button1 = nullptr;
};

// Shows the confirmation box modally with `text` and `caption`, centred on
// `owner` (the active window when null), and frees it afterwards.
void ShowConfirmation(const QString& text, const QString& caption, QWidget* owner = nullptr);

// Folder chooser: caption "打开文件夹", a folder tree (folders only, from the
// file system root, the user's home folder selected at the start, right
// click selects) in a frame, and the buttons "确定" and "取消".
class TfrmOpenDirectory : public TCustForm {
  Q_OBJECT
 public:
  explicit TfrmOpenDirectory(QWidget* owner = nullptr);

  QFrame* Bevel1 = nullptr;
  QTreeView* ShellTreeView1 = nullptr;
  QLineEdit* edtPath = nullptr;  // the chosen folder as text; a typed path is taken as it is
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  // The chosen folder after "确定", empty after "取消" or a close.
  QString Result;

  QString selectedPath() const;
  void selectPath(const QString& path);

 public slots:
  void btnOKClick();
  void btnCancelClick();

 private:
  bool eventFilter(QObject* watched, QEvent* e) override;
  QFileSystemModel* model_ = nullptr;
  QString pendingPath_;  // shown once its folder has been read
};

// Shows the folder chooser modally with `title` as caption, opened at
// `start` (the home folder when it is empty or no folder); the chosen
// folder, or empty when cancelled. On a code page other than 936 the
// window's own texts are English.
QString ChooseFolder(const QString& title, QWidget* owner = nullptr, const QString& start = {});
// What ChooseFolder does to the chooser before showing it.
void PrepareFolderChooser(TfrmOpenDirectory& chooser, const QString& title, const QString& start);

// Note window: caption "属性", client 476 x 192, a white read-only text
// filling it. The caller sets the text and shows it modally.
class TfrmNote : public TCustForm {
  Q_OBJECT
 public:
  explicit TfrmNote(QWidget* owner = nullptr);
  QLabel* StaticText1 = nullptr;
  void setText(const QString& text);
};

}  // namespace tarrivo::kit
