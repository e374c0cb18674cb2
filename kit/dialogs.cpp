/*
 * Builds the suite's small modal windows on TCustForm. Each constructor places its controls at
 * fixed positions on Client() and centres the window on its owner, and each button sets a modal
 * result before closing. The folder chooser keeps a folder-only file system model, a tree view and
 * a path field in step. Selecting in the tree writes the field, and Enter in the field selects in
 * the tree. A pending path is scrolled back into view each time the model finishes reading a
 * folder in the background, until the user touches the tree. ShowConfirmation and ChooseFolder run
 * a window on the stack through ShowModal and read its state afterwards.
 */
#include "kit/dialogs.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/codepage.h"

namespace tarrivo::kit {

// ---------------------------------------------------------------- TfrmAbout
TfrmAbout::TfrmAbout(QWidget* owner) : TCustForm(bsDialog, owner) {
  setWindowTitle(QStringLiteral("关于……"));
  setClientSize(205, 129);
  QWidget* c = Client();

  Panel1 = new QFrame(c);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(6, 6, 193, 84);
  Panel1->setFrameShape(QFrame::Box);
  Panel1->setStyleSheet(QStringLiteral("QFrame#Panel1 { background: white; border: 1px solid #a0a0a0; }"));

  Label1 = new QLabel(Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, 6, 177, 72);
  Label1->setWordWrap(true);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont f = Label1->font();
  f.setPixelSize(13);
  Label1->setFont(f);

  Button1 = new QPushButton(QStringLiteral("确认"), c);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(65, 97, 75, 25);
  Button1->setDefault(true);
  // The result is set before close(), so the modal result reads mrOk once the window has closed.
  connect(Button1, &QPushButton::clicked, this, [this] {
    setModalResult(mrOk);
    close();
  });
  CenterWindow(this, owner);
}

void ShowConfirmation(const QString& text, const QString& caption, QWidget* owner) {
  // The box lives on the stack, so it is freed as soon as ShowModal returns. The constructor
  // already centred it, and it is centred again after the text and caption are set.
  TfrmAbout box(owner);
  box.Label1->setText(text);
  box.setWindowTitle(caption);
  CenterWindow(&box, owner);
  box.ShowModal();
}

// ---------------------------------------------------------------- TfrmOpenDirectory
TfrmOpenDirectory::TfrmOpenDirectory(QWidget* owner) : TCustForm(bsDialog, owner) {
  setWindowTitle(QStringLiteral("打开文件夹"));
  setClientSize(300, 390);
  QWidget* c = Client();

  Bevel1 = new QFrame(c);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::StyledPanel);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(8, 8, 284, 300);
  // The folder as text: shows the one chosen in the tree and takes a typed
  // path (a folder not made yet, one deep down).
  edtPath = new QLineEdit(c);
  edtPath->setObjectName(QStringLiteral("edtPath"));
  edtPath->setGeometry(8, 316, 284, 24);

  model_ = new QFileSystemModel(this);
  // AllDirs with NoDotAndDotDot lists folders only, without the . and .. entries, and Drives adds
  // drive roots where the platform has them. Read-only keeps the tree from renaming or moving
  // anything.
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setReadOnly(true);
  model_->setRootPath(QDir::rootPath());

  ShellTreeView1 = new QTreeView(Bevel1);
  ShellTreeView1->setObjectName(QStringLiteral("ShellTreeView1"));
  ShellTreeView1->setModel(model_);
  ShellTreeView1->setHeaderHidden(true);
  // Column 0 holds the name; every column from 1 up is hidden, so only the names show.
  for (int col = 1; col < model_->columnCount(); ++col) ShellTreeView1->hideColumn(col);
  ShellTreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ShellTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  // The request opens no menu. It only makes the right-clicked folder current, which also fills
  // edtPath through currentChanged. A click on empty space leaves the selection as it was.
  connect(ShellTreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QModelIndex index = ShellTreeView1->indexAt(pos);
    if (index.isValid()) ShellTreeView1->setCurrentIndex(index);
  });
  auto* layout = new QVBoxLayout(Bevel1);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(ShellTreeView1);

  btnOK = new QPushButton(QStringLiteral("确定"), c);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setGeometry(136, 352, 75, 25);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("取消"), c);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(217, 352, 75, 25);
  connect(btnOK, &QPushButton::clicked, this, &TfrmOpenDirectory::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmOpenDirectory::btnCancelClick);
  connect(ShellTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
    if (i.isValid()) edtPath->setText(QDir::toNativeSeparators(model_->filePath(i)));
  });
  connect(edtPath, &QLineEdit::returnPressed, this, [this] {
    // A typed path that is not an existing folder is ignored here, though btnOKClick still takes
    // it as it is.
    if (QFileInfo(edtPath->text()).isDir()) selectPath(edtPath->text());
  });

  // This fires each time the model finishes reading one folder. Any load can shift the rows around
  // the pending folder, so every load re-centres it until pendingPath_ is cleared.
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
    if (pendingPath_.isEmpty()) return;
    // After the view has laid the new rows out.
    QTimer::singleShot(0, this, [this, target = pendingPath_] {
      const QModelIndex index = model_->index(target);
      if (index.isValid()) ShellTreeView1->scrollTo(index, QAbstractItemView::PositionAtCenter);
    });
    (void)loaded;
  });
  // Once the user takes the tree in hand it is no longer moved for them.
  ShellTreeView1->viewport()->installEventFilter(this);
  ShellTreeView1->installEventFilter(this);
  selectPath(QDir::homePath());
  CenterWindow(this, owner);
}

bool TfrmOpenDirectory::eventFilter(QObject* watched, QEvent* e) {
  // Press, wheel and key events on the tree or its viewport drop the pending path. The event is
  // never consumed; it is passed on to the base filter.
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
      pendingPath_.clear();
      break;
    default:
      break;
  }
  return TCustForm::eventFilter(watched, e);
}

QString TfrmOpenDirectory::selectedPath() const {
  const QModelIndex index = ShellTreeView1->currentIndex();
  // This is empty when nothing is current.
  return index.isValid() ? QDir::toNativeSeparators(model_->filePath(index)) : QString();
}

void TfrmOpenDirectory::selectPath(const QString& path) {
  // A path the model cannot index changes nothing, not even pendingPath_.
  const QModelIndex index = model_->index(path);
  if (!index.isValid()) return;
  ShellTreeView1->setCurrentIndex(index);
  ShellTreeView1->expand(index);
  ShellTreeView1->scrollTo(index);
  // The tree is read in the background; bring the folder into view again
  // once the folders around it are known.
  pendingPath_ = model_->filePath(index);
}

void TfrmOpenDirectory::btnOKClick() {
  const QString typed = edtPath->text().trimmed();
  // Typed text wins over the tree, since a folder that does not exist yet can only be typed.
  // cleanPath folds . and .. and drops redundant and trailing separators, so /home/u/a/../b/
  // becomes /home/u/b. Whether the folder exists is not checked.
  Result = typed.isEmpty() ? selectedPath() : QDir::cleanPath(typed);
  setModalResult(mrOk);
  close();
}

void TfrmOpenDirectory::btnCancelClick() {
  // Cancel empties Result, so the caller sees no folder.
  Result.clear();
  setModalResult(mrCancel);
  close();
}

void PrepareFolderChooser(TfrmOpenDirectory& chooser, const QString& title, const QString& start) {
  // start is used only when it names an existing folder; otherwise the home folder chosen in the
  // constructor stays selected.
  if (!start.isEmpty() && QFileInfo(start).isDir()) chooser.selectPath(start);
  // Outside code page 936, the caption and both buttons get English texts.
  if (platform::GetACP() != 936) {
    chooser.setWindowTitle(QStringLiteral("Find a folder!"));
    chooser.btnOK->setText(QStringLiteral("Sure!"));
    chooser.btnCancel->setText(QStringLiteral("Cancel"));
  }
  // The caller's title is set last, so it is the caption shown whatever the code page.
  chooser.setWindowTitle(title);
}

QString ChooseFolder(const QString& title, QWidget* owner, const QString& start) {
  TfrmOpenDirectory chooser(owner);
  PrepareFolderChooser(chooser, title, start);
  // Result is cleared before showing. A close by the caption, which calls neither button slot,
  // therefore returns an empty string.
  chooser.Result.clear();
  chooser.ShowModal();
  return chooser.Result;
}

// ---------------------------------------------------------------- TfrmNote
TfrmNote::TfrmNote(QWidget* owner) : TCustForm(bsDialog, owner) {
  setWindowTitle(QStringLiteral("属性"));
  setClientSize(476, 192);
  StaticText1 = new QLabel(Client());
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setGeometry(0, 0, 476, 192);
  // autoFillBackground makes the label paint its white Window colour itself across the whole
  // client, including the 4-pixel margin.
  StaticText1->setAutoFillBackground(true);
  QPalette pal = StaticText1->palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::black);
  StaticText1->setPalette(pal);
  StaticText1->setWordWrap(true);
  StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  StaticText1->setMargin(4);
  StaticText1->setTextFormat(Qt::PlainText);
  // The text can be selected and copied with the mouse but not edited. Because the format is plain
  // text, any markup in it is shown literally.
  StaticText1->setTextInteractionFlags(Qt::TextSelectableByMouse);
  CenterWindow(this, owner);
}

void TfrmNote::setText(const QString& text) { StaticText1->setText(text); }

}  // namespace tarrivo::kit
