/*
 * Tests the file choosers ChooseProgramFile and OpenFileDialog, along with the helpers that check
 * program paths and executable files. The dialogs are modal, so each test first queues an action
 * with whenShown, then makes the call. The action finds the visible QFileDialog, reads its
 * filters, labels or listing, and then either accepts a name through choose or rejects, which lets
 * the call return. SetUp makes a folder with a "bin" subfolder and three files. TearDown closes
 * any popup, removes the TARRIVO_ACP code page and resets platform services, so one test's code
 * page does not carry into the next.
 */
#include "kit/opendialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "kit/msg.h"
#include "platform/services.h"

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

// Runs `act` on the open dialog once its modal loop runs.
void whenShown(std::function<void(QFileDialog*)> act) {
  // A zero-delay timer fires only once the dialog's modal loop is running, because the dialog call
  // blocks until it closes.
  QTimer::singleShot(0, [act] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
        // A dialog the test failed to close must not hang the run.
        QTimer::singleShot(5000, d, [d] {
          if (!d->isVisible()) return;
          ADD_FAILURE() << "the dialog stayed open";
          d->reject();
        });
        act(d);
        return;
      }
    }
    ADD_FAILURE() << "no dialog shown";
  });
}

// The names the dialog lists in `dir`, once its model has read the folder and
// `ready` holds for them (or after two seconds).
QStringList listed(QFileDialog* d, const QString& dir, const std::function<bool(const QStringList&)>& ready) {
  QStringList names;
  QElapsedTimer t;
  t.start();
  for (;;) {
    names.clear();
    // The dialog may have no proxy model. In that case the file system model is looked up among
    // its children and listed directly.
    QAbstractItemModel* model = d->proxyModel();
    auto* files =
        qobject_cast<QFileSystemModel*>(model ? d->proxyModel()->sourceModel() : d->findChild<QFileSystemModel*>());
    if (files) {
      QModelIndex parent = files->index(dir);
      if (model)
        parent = d->proxyModel()->mapFromSource(parent);
      else
        model = files;
      for (int r = 0; r < model->rowCount(parent); ++r) names << model->index(r, 0, parent).data().toString();
    }
    names.sort();
    // The listing is returned after two seconds even if `ready` never held, so a test fails with
    // what it saw instead of hanging.
    if (ready(names) || t.elapsed() > 2000) return names;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// Types `name` into the file name field and presses the accept button, as a
// user does (selectFile leaves a focused name field alone).
void choose(QFileDialog* d, const QString& name) {
  auto* field = d->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(field, nullptr);
  field->setText(name);
  // Accepting through QDialog reads the name typed into the field, as pressing the accept button
  // does.
  static_cast<QDialog*>(d)->accept();
}

class OpenDialog : public TarrivoTest {
 protected:
  void SetUp() override {
    dir = QString::fromStdString(env.path("app"));
    QDir().mkpath(dir + "/bin");
    make("tool", true);
    make("notes.txt", false);
    make("setup.exe", false);
  }
  void TearDown() override {
    CloseMessagePopup();
    unsetenv("TARRIVO_ACP");
    platform::resetServices();
  }
  void make(const QString& name, bool executable) {
    QFile f(dir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    // Only the owner's execute bit marks a file as executable. "setup.exe" lacks it whatever its
    // name says.
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
    if (executable) p |= QFile::ExeOwner;
    f.setPermissions(p);
  }
  static void useCodePage(const char* cp) {
    setenv("TARRIVO_ACP", cp, 1);
    platform::resetServices();
  }
  QString dir;
  // Filter text is made of "description|pattern" pairs. The dialog shows each pair as "description
  // (pattern)".
  const QString programFilter = QStringLiteral("程序文件(*.EXE)|*.exe|命令文件(*.com)|*.com");
};

// The caller's two filters come first, followed by the executable filter, which is selected when
// the dialog opens. Under it the listing shows "bin" and "tool". Switching to "*.exe" shows "bin"
// and "setup.exe" instead.
TEST_F(OpenDialog, TheProgramChooserListsExecutableFilesFirstAndTheCallersFilterOnRequest) {
  QStringList filters, executables, exeFiles;
  QString selected;
  whenShown([&](QFileDialog* d) {
    filters = d->nameFilters();
    selected = d->selectedNameFilter();
    executables = listed(d, dir, [](const QStringList& n) { return n.contains("tool"); });
    d->selectNameFilter(filters.front());
    exeFiles = listed(d, dir, [](const QStringList& n) { return n.contains("setup.exe") && !n.contains("tool"); });
    d->reject();
  });
  // A rejected dialog returns an empty path.
  EXPECT_EQ(ChooseProgramFile(dir, programFilter), QString());
  ASSERT_EQ(filters.size(), 3);
  EXPECT_EQ(filters[0], QString("程序文件(*.EXE) (*.exe)"));
  EXPECT_EQ(filters[1], QString("命令文件(*.com) (*.com)"));
  EXPECT_TRUE(filters[2].startsWith(ExecutableFilterText()));
  EXPECT_EQ(selected, ExecutableFilterText()) << "selected at the start";
  EXPECT_EQ(executables, QStringList({"bin", "tool"})) << "folders stay so the user can walk";
  EXPECT_EQ(exeFiles, QStringList({"bin", "setup.exe"}));
}

TEST_F(OpenDialog, TheProgramChooserTakesTheCallersFilterText) {
  QStringList filters;
  whenShown([&](QFileDialog* d) {
    filters = d->nameFilters();
    d->reject();
  });
  // The fourth argument replaces the executable filter's text. Its pattern is "*".
  ChooseProgramFile(dir, programFilter, nullptr, "所有程序");
  ASSERT_FALSE(filters.isEmpty());
  EXPECT_EQ(filters.back(), QString("所有程序 (*)"));
}

TEST_F(OpenDialog, TheProgramChooserReturnsTheChosenProgram) {
  whenShown([&](QFileDialog* d) { choose(d, "tool"); });
  EXPECT_EQ(ChooseProgramFile(dir, programFilter), dir + "/tool");
}

// A chosen path containing "|" gives an empty result and a popup with the refusal text.
TEST_F(OpenDialog, AProgramPathWithABarIsRefused) {
  make("a|b", true);
  whenShown([&](QFileDialog* d) { choose(d, "a|b"); });
  EXPECT_EQ(ChooseProgramFile(dir, programFilter), QString());
  TfrmMsg* popup = MessagePopup();
  ASSERT_NE(popup, nullptr) << "the user is told why";
  EXPECT_EQ(popup->lblWarn->text(), ProgramPathRefusedText());
}

// A bar anywhere in the path, an empty path or a blank path is refused. Windows paths and URLs
// pass, since no file is looked up.
TEST_F(OpenDialog, ProgramPathsThatTheListCanHold) {
  struct Case {
    const char* path;
    bool ok;
  } cases[] = {
      {"/usr/bin/firefox", true},
      {"C:\\Program Files\\Foxmail\\foxmail.exe", true},
      {"http://www.example.com/", true},
      {"/tmp/a|b", false},
      {"|", false},
      {"", false},
      {"   ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgramPathAcceptable(QString::fromUtf8(c.path)), c.ok) << c.path;
}

// A folder, a file without the execute bit, and a path that does not exist all give false.
TEST_F(OpenDialog, ExecutableMeansAFileWithTheExecutableBit) {
  EXPECT_TRUE(IsExecutableFile(dir + "/tool"));
  EXPECT_FALSE(IsExecutableFile(dir + "/setup.exe"));
  EXPECT_FALSE(IsExecutableFile(dir + "/bin")) << "folders are walked, not chosen";
  EXPECT_FALSE(IsExecutableFile(dir + "/missing"));
}

// The dialog opens in the given folder, only accepts existing files, and lists folders alongside
// the .txt files.
TEST_F(OpenDialog, OpenDialogListsTheFilterAndReturnsAnExistingFile) {
  make("Dial.txt", false);
  QStringList names;
  QString shownDir;
  bool existingOnly = false;
  whenShown([&](QFileDialog* d) {
    shownDir = d->directory().absolutePath();
    existingOnly = d->fileMode() == QFileDialog::ExistingFile;
    names = listed(d, dir, [](const QStringList& n) { return n.contains("Dial.txt"); });
    choose(d, "Dial.txt");
  });
  EXPECT_EQ(OpenFileDialog(dir, "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*"), dir + "/Dial.txt");
  EXPECT_EQ(shownDir, dir);
  EXPECT_TRUE(existingOnly);
  EXPECT_EQ(names, QStringList({"Dial.txt", "bin", "notes.txt"}));

  whenShown([](QFileDialog* d) { d->reject(); });
  EXPECT_EQ(OpenFileDialog(dir, "文本文件(*.txt)|*.txt"), QString());
}

TEST_F(OpenDialog, TextsFollowTheCodePage) {
  struct Case {
    const char* cp;
    // The expected window title, accept button label and file name label for each code page.
    const char* title;
    const char* accept;
    const char* fileName;
  } cases[] = {
      {"936", "打开", "打开(&O)", "文件名(&N)："},
      {"1252", "Open", "&Open", "File &name:"},
  };
  for (const Case& c : cases) {
    // Setting the variable alone is not enough. Resetting services makes the next text lookup read
    // the new code page.
    useCodePage(c.cp);
    QString title, accept, fileName;
    whenShown([&](QFileDialog* d) {
      title = d->windowTitle();
      accept = d->labelText(QFileDialog::Accept);
      fileName = d->labelText(QFileDialog::FileName);
      d->reject();
    });
    OpenFileDialog(dir, "*|*");
    EXPECT_EQ(title, QString::fromUtf8(c.title)) << c.cp;
    EXPECT_EQ(accept, QString::fromUtf8(c.accept)) << c.cp;
    EXPECT_EQ(fileName, QString::fromUtf8(c.fileName)) << c.cp;
  }
  useCodePage("1252");
  EXPECT_EQ(ExecutableFilterText(), QString("Executable files"));
  useCodePage("936");
  EXPECT_EQ(ExecutableFilterText(), QString("可执行文件"));

  QString title;
  whenShown([&](QFileDialog* d) {
    title = d->windowTitle();
    d->reject();
  });
  // The fourth argument replaces the default window title.
  OpenFileDialog(dir, "备份文件(*.fbk)|*.fbk", nullptr, "导入配置");
  EXPECT_EQ(title, QString("导入配置"));
}

}  // namespace
}  // namespace tarrivo::kit
