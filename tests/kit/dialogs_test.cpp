/*
 * Tests the folder chooser, the confirmation box and the note window. Both ChooseFolder and
 * ShowConfirmation block in a modal loop, so each test first calls whenShown, whose queued
 * callback runs inside that loop to read the dialog's texts and then close it. The fixture's
 * TearDown clears the code-page variable and the cached platform services, so one test's language
 * setting does not leak into the next.
 */
#include "kit/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "platform/services.h"

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

// Runs `act` on the first visible top-level window of type T once the modal
// loop runs.
template <typename T>
void whenShown(std::function<void(T*)> act) {
  // A zero-delay timer fires only once an event loop spins, which here is the modal loop of the
  // dialog call that follows, so whenShown must be called before that blocking call.
  QTimer::singleShot(0, [act] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // Hidden windows of the same type are skipped, so leftover dialogs from earlier calls are
      // never picked.
      if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
        act(t);
        return;
      }
    }
    // ADD_FAILURE is non-fatal, so it can be used inside a lambda that returns void.
    ADD_FAILURE() << "no window shown";
  });
}

class SmallDialogs : public TarrivoTest {
 protected:
  void TearDown() override {
    // resetServices must follow unsetenv so that services built from the override are rebuilt
    // without it.
    unsetenv("TARRIVO_ACP");
    platform::resetServices();
  }
};

TEST_F(SmallDialogs, CancellingTheFolderChooserReturnsEmptyText) {
  QString seenCaption;
  whenShown<TfrmOpenDirectory>([&](TfrmOpenDirectory* d) {
    seenCaption = d->windowTitle();
    d->btnCancel->click();
  });
  // Cancel yields an empty QString, and the argument becomes the window caption.
  EXPECT_EQ(ChooseFolder("选择保存目录"), QString());
  EXPECT_EQ(seenCaption, QString("选择保存目录"));

  // Closing the window by its caption counts as cancel as well.
  whenShown<TfrmOpenDirectory>([](TfrmOpenDirectory* d) { d->close(); });
  // Closing the window by its caption is the second cancel path, checked with a second modal call.
  EXPECT_EQ(ChooseFolder("x"), QString());
}

TEST_F(SmallDialogs, TheFolderChooserReturnsTheSelectedFolder) {
  const QString dir = QString::fromStdString(env.path("URL"));
  // The folder is created first so that selectPath has a real directory to select.
  QDir().mkpath(dir);
  whenShown<TfrmOpenDirectory>([dir](TfrmOpenDirectory* d) {
    d->selectPath(dir);
    d->btnOK->click();
  });
  EXPECT_EQ(ChooseFolder("打开文件夹"), dir);
}

TEST_F(SmallDialogs, TheFolderChooserListsFoldersOnly) {
  env.writeFile("a-file.txt", "x");
  QDir().mkpath(QString::fromStdString(env.path("Fee")));
  TfrmOpenDirectory d;
  // The tree's model must be a QFileSystemModel; its filter must hold AllDirs and not Files.
  auto* model = qobject_cast<QFileSystemModel*>(d.ShellTreeView1->model());
  ASSERT_NE(model, nullptr);
  EXPECT_FALSE(model->filter() & QDir::Files);
  EXPECT_TRUE(model->filter() & QDir::AllDirs);
  // A dialog built directly, without a caption, shows the default title and button texts.
  EXPECT_EQ(d.windowTitle(), QString("打开文件夹"));
  EXPECT_EQ(d.btnOK->text(), QString("确定"));
  EXPECT_EQ(d.btnCancel->text(), QString("取消"));
}

TEST_F(SmallDialogs, FolderChooserSpeaksEnglishOutsideCodePage936) {
  setenv("TARRIVO_ACP", "1252", 1);
  // Services are reset after setenv so that the dialog reads the 1252 setting.
  platform::resetServices();
  QString ok, cancel, caption;
  whenShown<TfrmOpenDirectory>([&](TfrmOpenDirectory* d) {
    ok = d->btnOK->text();
    cancel = d->btnCancel->text();
    caption = d->windowTitle();
    d->btnCancel->click();
  });
  // The return value is not checked; only the texts the callback captured are compared below.
  ChooseFolder("Choose");
  EXPECT_EQ(ok, QString("Sure!"));
  EXPECT_EQ(cancel, QString("Cancel"));
  EXPECT_EQ(caption, QString("Choose"));
}

TEST_F(SmallDialogs, ConfirmationShowsTextAndCaptionUntilConfirmed) {
  QString text, caption;
  QSize client;
  whenShown<TfrmAbout>([&](TfrmAbout* a) {
    text = a->Label1->text();
    caption = a->windowTitle();
    // ClientWidth/ClientHeight are read while the box is open, since it is freed once
    // ShowConfirmation returns.
    client = QSize(a->ClientWidth(), a->ClientHeight());
    EXPECT_EQ(a->Button1->text(), QString("确认"));
    EXPECT_TRUE(a->Label1->wordWrap());
    EXPECT_EQ(a->Label1->font().pixelSize(), 13);
    a->Button1->click();
  });
  // The text comes first and the caption second.
  ShowConfirmation("备份完成！", "注意！");
  EXPECT_EQ(text, QString("备份完成！"));
  EXPECT_EQ(caption, QString("注意！"));
  EXPECT_EQ(client, QSize(205, 129));
  // Freed afterwards.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TfrmAbout*>(w), nullptr);
}

TEST_F(SmallDialogs, NoteWindowShowsItsTextReadOnly) {
  TfrmNote note;
  EXPECT_EQ(note.windowTitle(), QString("属性"));
  EXPECT_EQ(QSize(note.ClientWidth(), note.ClientHeight()), QSize(476, 192));
  // The markup must show literally, because the label uses PlainText rather than rich text.
  note.setText("<b>不是网页</b>");
  EXPECT_EQ(note.StaticText1->text(), QString("<b>不是网页</b>"));
  EXPECT_EQ(note.StaticText1->textFormat(), Qt::PlainText);
  // The label fills the whole 476×192 client area on a white background.
  EXPECT_EQ(note.StaticText1->geometry(), QRect(0, 0, 476, 192));
  EXPECT_EQ(note.StaticText1->palette().color(QPalette::Window), QColor(Qt::white));
}

}  // namespace
}  // namespace tarrivo::kit
