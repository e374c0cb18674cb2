/*
 * Shows the window where captured links are listed, ticked and downloaded. It has two notebook
 * pages: "download" holds the list, the range ticks, the save folder and both progress bars;
 * "options" holds the page and type tick lists, the proxy fields, the thread count and the text
 * options. A capture runs `CaptureLinks`, which asks `browser_` for a pipe and starts `capture_`;
 * its signals drive `eg`, and when it finishes, `fillList` and then `afterCapture` run.
 * `btnStartClick` hands a snapshot of the rows to one shared `DownloadRun` worked on by one to
 * three `TDownLoadThread`s, whose signals update the rows and `eg2`, and `ThreadFinished` cleans
 * up after the last one. Save folders are read when the window is built and written when it
 * closes.
 */
#include "catcher/downplan.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

#include "core/settings/maker.h"
#include "kit/controls.h"
#include "kit/dialogs.h"
#include "kit/langtexts.h"
#include "kit/notebook.h"
#include "kit/userguide.h"
#include "platform/browser.h"
#include "platform/codepage.h"
#include "platform/fileio.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace tarrivo::catcher {

namespace {

// The maker's site, "" when not set (nothing names it then).
std::string makerSite() { return core::MakerHomePage(); }

// Fallback text for the notice shown when a capture ends with no rows and the language file has no
// entry for it.
const char* const kNoPagesText = "抓网页的浏览器里没有打开的网页。请先在这个浏览器里打开网页，然后再获取网页链接。";

// Section "Control_Downplan": key -> control, with the control's own text
// as the default.
constexpr kit::ControlText kTexts[] = {
    {"0", "lblTitle", kit::TextRole::Caption, nullptr},
    {"1", "lblType", kit::TextRole::Caption, nullptr},
    {"2", "lblProxySite", kit::TextRole::Caption, nullptr},
    {"3", "lblProxyPort", kit::TextRole::Caption, nullptr},
    {"4", "lblProxyUser", kit::TextRole::Caption, nullptr},
    {"5", "lblProxyKey", kit::TextRole::Caption, nullptr},
    {"6", "lblThread", kit::TextRole::Caption, nullptr},
    {"7", "lblHomePage", kit::TextRole::Caption, nullptr},
    {"8", "FlatButton2", kit::TextRole::Caption, nullptr},
    {"9", "chkProxy", kit::TextRole::Caption, nullptr},
    {"10", "rbtnthread1", kit::TextRole::Caption, nullptr},
    {"11", "rbtnthread2", kit::TextRole::Caption, nullptr},
    {"12", "rbtnthread3", kit::TextRole::Caption, nullptr},
    {"13", "chkHtml2Text", kit::TextRole::Caption, nullptr},
    {"14", "chkUseInnerText", kit::TextRole::Caption, nullptr},
    {"15", "FlatCheckBox1", kit::TextRole::Caption, nullptr},
    {"16", "lblHint", kit::TextRole::Caption, nullptr},
    {"17", "lblTo", kit::TextRole::Caption, nullptr},
    {"18", "btnStop", kit::TextRole::Caption, nullptr},
    {"19", "btnStart", kit::TextRole::Caption, nullptr},
    {"20", "btnGrasp", kit::TextRole::Caption, nullptr},
    {"21", "btnOptions", kit::TextRole::Caption, nullptr},
    {"22", "lblSaveDir", kit::TextRole::Caption, nullptr},
    {"23", "FlatButton1", kit::TextRole::Caption, nullptr},
    {"24", "chkSelectAll", kit::TextRole::Caption, nullptr},
    {"25", "cbxFrom[0]", kit::TextRole::Caption, nullptr},
    {"26", "cbxTo[0]", kit::TextRole::Caption, nullptr},
    {"27", "lvDownPlan[0]", kit::TextRole::Caption, nullptr},
    {"28", "lvDownPlan[1]", kit::TextRole::Caption, nullptr},
    {"29", "lvDownPlan[2]", kit::TextRole::Caption, nullptr},
    {"30", "lvDownPlan[3]", kit::TextRole::Caption, nullptr},
    {"31", "lvDownPlan[4]", kit::TextRole::Caption, nullptr},
    {"32", "lvDownPlan[5]", kit::TextRole::Caption, nullptr},
    {"33", "lvDownPlan[6]", kit::TextRole::Caption, nullptr},
};

template <typename W>
W* named(W* w, const char* name) {
  // The object names given here are the names that `kTexts` lists, next to the notebook's own
  // names.
  w->setObjectName(QLatin1String(name));
  return w;
}

int numberIn(const QComboBox* box) {
  // Returns -1 for an empty box or text that is no whole number; " 7 " gives 7, "abc" gives -1.
  if (box->count() == 0) return -1;
  bool ok = false;
  const int n = box->currentText().trimmed().toInt(&ok);
  return ok ? n : -1;
}

// A combo box that tells before its list drops down.
class DropDownComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  // May be left empty, in which case the list simply drops down.
  std::function<void()> onDropDown;

 protected:
  void showPopup() override {
    if (onDropDown) onDropDown();
    QComboBox::showPopup();
  }
};

}  // namespace

QStringList ReadSaveDirs() {
  std::string bytes;
  // A missing or unreadable file gives an empty list, so the caller falls back to its default
  // folder.
  if (!platform::readWholeFile(platform::resolvePath(kDownDirFile), &bytes)) return {};
  QStringList dirs;
  for (const QString& line : QString::fromStdString(platform::textFromFile(bytes)).split(QLatin1Char('\n'))) {
    const QString dir = line.trimmed();
    // Blank lines are dropped, so "a\n\n  b \n" gives "a" and "b".
    if (!dir.isEmpty()) dirs << dir;
  }
  return dirs;
}

bool WriteSaveDirs(const QStringList& dirs) {
  QString text;
  // Every folder, the last included, ends with a newline, in the form that `ReadSaveDirs` splits
  // on.
  for (const QString& d : dirs) text += d + QLatin1Char('\n');
  const std::string target = platform::resolvePath(kDownDirFile);
  // On failure the warning is logged and false is returned; the window closes either way.
  if (platform::writeFileReplacing(target, text.toStdString(), platform::fileModeOr(target, 0644), true)) return true;
  platform::logWarning("catcher", "the list of download folders was not saved: " + target);
  return false;
}

TfrmDownPlan::TfrmDownPlan(QWidget* parent) : kit::TCustForm(bsSizeable, parent) { FormCreate(); }

TfrmDownPlan::~TfrmDownPlan() {
  // Threads are stopped and joined before the widgets they signal are destroyed.
  stopThreads();
  // `noPagesBox_` is a QPointer; it is null once the notice has been closed, because the notice
  // deletes itself on close.
  if (noPagesBox_) delete noPagesBox_.data();
}

void TfrmDownPlan::FormCreate() {
  setObjectName(QStringLiteral("frmDownPlan"));
  // Both pages must exist before `applyTexts`, and the size is worked out only after it, because
  // the texts of the language set the widths.
  setClientPainting(true);

  Notebook1 = new kit::TNotebook(QStringList{QStringLiteral("download"), QStringLiteral("options")}, Client());
  Notebook1->setObjectName(QStringLiteral("Notebook1"));
  auto* client = new QVBoxLayout(Client());
  client->setContentsMargins(0, 0, 0, 0);
  client->addWidget(Notebook1);
  createDownloadPage(Notebook1->page(QStringLiteral("download")));
  createOptionsPage(Notebook1->page(QStringLiteral("options")));

  capture_ = new LinkCapture(this);
  browser_ = new CatcherBrowser(this);
  connect(capture_, &LinkCapture::pageStarted, this, [this](int) {
    // Each page of a capture starts the bar over at 0 of 100.
    eg->setRange(0, 100);
    eg->setValue(0);
  });
  connect(capture_, &LinkCapture::linkAdded, this, [this](int i, int n) {
    // The bar shows links done out of the page's total: i = 3 of n = 8 gives lround(37.5) = 38,
    // and n = 0 gives 0.
    int percent = n > 0 ? static_cast<int>(std::lround(100.0 * i / n)) : 0;
    // A bar left full by the previous page is reset before this page's first value.
    if (eg->value() >= 100) eg->setValue(0);
    if (percent != eg->value()) eg->setValue(percent);
  });
  connect(capture_, &LinkCapture::finished, this, [this](const QString&) {
    // The error text is not used; `afterCapture` shows the notice only when the list ends up
    // empty.
    fillList(capture_->result());
    afterCapture(QString::fromStdString(language_.Text(kDownplanTips, kTextNoPages, kNoPagesText)));
  });

  Notebook1->setActivePage(QStringLiteral("download"));
  applyTexts();
  // Help: the button beside the options, and F1 anywhere in the window.
  QAction* help = kit::AddHelpAction(this, language_);
  btnHelp->setText(help->text());
  connect(btnHelp, &QPushButton::clicked, help, &QAction::trigger);
  // Laid out for the texts of the language: the design's size at least,
  // larger where the texts need it; the window resizes and maximises.
  const QSize needed = Client()->layout()->minimumSize();
  // The frame lies on both sides and at the bottom; the caption area adds `kClientTop` above.
  setMinimumSize(needed.width() + 2 * kFrame, needed.height() + kClientTop + kFrame);
  // Wide enough for the whole caption at first (it is cut only when the
  // user makes the window narrower).
  // (the caption's text runs from after the menu space to before the three
  // buttons, with a few pixels' margin on either side).
  const int captionWidth = kMenuHeight + 3 * kBorder + 3 * kButtonSize + 2 * kButtonGap + 24 +
                           QFontMetrics(captionFont()).horizontalAdvance(windowTitle()) - 2 * kFrame;
  // The width is the largest of 451, the layout's need and the caption's width, and the height is
  // at least 356.
  setClientSize(std::max({451, needed.width(), captionWidth}), std::max(356, needed.height()));
  // The remembered folders; without any, the "download" folder of the
  // program directory.
  cbxSaveDir->addItems(ReadSaveDirs());
  if (cbxSaveDir->count() > 0) {
    // The first remembered folder is the one offered.
    cbxSaveDir->setCurrentIndex(0);
  } else {
    cbxSaveDir->setEditText(QString::fromStdString(platform::programDir()) + QStringLiteral("/download/"));
  }
  // These stay off until a capture yields rows (see `afterCapture`).
  btnOptions->setEnabled(false);
  btnStart->setEnabled(false);
  btnStop->setEnabled(false);
  registerWindowClass(QString::fromLatin1(kit::kClassDownPlan));
}

void TfrmDownPlan::createDownloadPage(QWidget* page) {
  lblHint = named(new QLabel(QStringLiteral("请选择相关链接进行下载"), page), "lblHint");
  chkSelectAll = named(new QCheckBox(QStringLiteral("选择范围:"), page), "chkSelectAll");
  cbxFrom = named(new QComboBox(page), "cbxFrom");
  lblTo = named(new QLabel(QStringLiteral("～"), page), "lblTo");
  cbxTo = named(new QComboBox(page), "cbxTo");
  // Before any capture, both range boxes hold "0", so a range tick selects no row.
  cbxFrom->addItem(QStringLiteral("0"));
  cbxTo->addItem(QStringLiteral("0"));
  for (QComboBox* box : {cbxFrom, cbxTo}) {
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setMinimumWidth(60);
  }
  FlatCheckBox1 = named(new QCheckBox(QStringLiteral("所有链接"), page), "FlatCheckBox1");
  btnOptions = named(new QPushButton(QStringLiteral("高级选项"), page), "btnOptions");
  btnHelp = named(new QPushButton(page), "btnHelp");

  lvDownPlan = named(new QTreeWidget(page), "lvDownPlan");
  lvDownPlan->setRootIsDecorated(false);
  lvDownPlan->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvDownPlan->setUniformRowHeights(true);
  lvDownPlan->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("主页"), QStringLiteral("链接标题"),
                               QStringLiteral("类别"), QStringLiteral("状态"), QStringLiteral("链接地址"),
                               QStringLiteral("文件名")});
  // One width per column, in the order of the header labels above.
  const int widths[colCount] = {52, 90, 110, 64, 90, 160, 90};
  for (int c = 0; c < colCount; ++c) lvDownPlan->setColumnWidth(c, widths[c]);
  // The address takes what a wider window gives.
  lvDownPlan->header()->setStretchLastSection(true);

  btnGrasp = named(new QPushButton(QStringLiteral("获取网页链接"), page), "btnGrasp");
  eg = named(new QProgressBar(page), "eg");
  lblSaveDir = named(new QLabel(QStringLiteral("保存在"), page), "lblSaveDir");
  auto* saveDir = new DropDownComboBox(page);
  // Before the list drops down, a typed folder that is not yet an item is added.
  saveDir->onDropDown = [this] { cbxSaveDirDropDown(); };
  cbxSaveDir = named(saveDir, "cbxSaveDir");
  cbxSaveDir->setEditable(true);
  // Enter adds nothing by itself; `cbxSaveDirDropDown` adds folders and skips those already
  // listed.
  cbxSaveDir->setInsertPolicy(QComboBox::NoInsert);
  cbxSaveDir->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbxSaveDir->setMinimumContentsLength(20);
  cbxSaveDir->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  FlatButton1 = named(new QPushButton(QStringLiteral("..."), page), "FlatButton1");
  FlatButton1->setFixedWidth(36);
  eg2 = named(new QProgressBar(page), "eg2");
  btnStart = named(new QPushButton(QStringLiteral("开始下载"), page), "btnStart");
  btnStop = named(new QPushButton(QStringLiteral("取消下载"), page), "btnStop");
  for (QProgressBar* g : {eg, eg2}) {
    g->setRange(0, 100);
    g->setValue(0);
    g->setTextVisible(false);
    g->setFixedHeight(14);
    g->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

  // Rows top to bottom; the list takes the height a larger window gives.
  auto* rows = new QVBoxLayout(page);
  rows->setContentsMargins(8, 4, 8, 8);
  rows->setSpacing(6);
  rows->addWidget(lblHint);
  auto* range = new QHBoxLayout;
  range->addWidget(chkSelectAll);
  range->addWidget(cbxFrom);
  range->addWidget(lblTo);
  range->addWidget(cbxTo);
  range->addSpacing(12);
  range->addWidget(FlatCheckBox1);
  range->addStretch(1);
  range->addWidget(btnOptions);
  range->addWidget(btnHelp);
  rows->addLayout(range);
  rows->addWidget(lvDownPlan, 1);
  auto* grasp = new QHBoxLayout;
  grasp->addWidget(btnGrasp);
  grasp->addWidget(eg, 1);
  rows->addLayout(grasp);
  auto* folder = new QHBoxLayout;
  folder->addWidget(lblSaveDir);
  folder->addWidget(cbxSaveDir, 1);
  folder->addWidget(FlatButton1);
  rows->addLayout(folder);
  auto* start = new QHBoxLayout;
  start->addWidget(eg2, 1);
  start->addWidget(btnStart);
  start->addWidget(btnStop);
  rows->addLayout(start);

  connect(btnGrasp, &QPushButton::clicked, this, &TfrmDownPlan::btnGraspClick);
  connect(btnOptions, &QPushButton::clicked, this, &TfrmDownPlan::btnOptionsClick);
  connect(chkSelectAll, &QCheckBox::clicked, this, &TfrmDownPlan::chkSelectAllClick);
  connect(FlatCheckBox1, &QCheckBox::clicked, this, &TfrmDownPlan::FlatCheckBox1Click);
  connect(FlatButton1, &QPushButton::clicked, this, &TfrmDownPlan::FlatButton1Click);
  connect(btnStart, &QPushButton::clicked, this, &TfrmDownPlan::btnStartClick);
  connect(btnStop, &QPushButton::clicked, this, &TfrmDownPlan::btnStopClick);
  // Leaving the box keeps its folder among the items, as dropping it down does.
  connect(cbxSaveDir->lineEdit(), &QLineEdit::editingFinished, this, &TfrmDownPlan::cbxSaveDirDropDown);
}

void TfrmDownPlan::createOptionsPage(QWidget* page) {
  lblTitle = named(new QLabel(QStringLiteral("选择下载网页:"), page), "lblTitle");
  chklstTitle = named(new QListWidget(page), "chklstTitle");
  lblType = named(new QLabel(QStringLiteral("选择下载类别:"), page), "lblType");
  chklstType = named(new QListWidget(page), "chklstType");

  chkProxy = named(new QCheckBox(QStringLiteral("使用代理服务器"), page), "chkProxy");
  lblProxySite = named(new QLabel(QStringLiteral("代理服务器:"), page), "lblProxySite");
  edtProxySite = named(new QLineEdit(page), "edtProxySite");
  lblProxyPort = named(new QLabel(QStringLiteral("端口:"), page), "lblProxyPort");
  edtProxyPort = named(new QLineEdit(page), "edtProxyPort");
  edtProxyPort->setMaximumWidth(80);
  lblProxyUser = named(new QLabel(QStringLiteral("用户名:"), page), "lblProxyUser");
  edtProxyUser = named(new QLineEdit(page), "edtProxyUser");
  lblProxyKey = named(new QLabel(QStringLiteral("密码:"), page), "lblProxyKey");
  edtProxyKey = named(new QLineEdit(page), "edtProxyKey");
  edtProxyKey->setEchoMode(QLineEdit::Password);

  lblThread = named(new QLabel(QStringLiteral("下载线程数:"), page), "lblThread");
  rbtnthread1 = named(new QRadioButton(QStringLiteral("1个"), page), "rbtnthread1");
  rbtnthread2 = named(new QRadioButton(QStringLiteral("2个"), page), "rbtnthread2");
  rbtnthread3 = named(new QRadioButton(QStringLiteral("3个"), page), "rbtnthread3");
  // Defaults: three threads, pages also saved as plain text, and link titles used as file names.
  rbtnthread3->setChecked(true);
  chkHtml2Text = named(new QCheckBox(QStringLiteral("网页自动保存为纯文本"), page), "chkHtml2Text");
  chkHtml2Text->setChecked(true);
  chkUseInnerText = named(new QCheckBox(QStringLiteral("使用链接标题做为文件名"), page), "chkUseInnerText");
  chkUseInnerText->setChecked(true);
  lblHomePage = named(new kit::TRHttpLabel(QStringLiteral("点击这里访问我们的网站"), page), "lblHomePage");
  FlatButton2 = named(new QPushButton(QStringLiteral("返  回"), page), "FlatButton2");

  auto* rows = new QVBoxLayout(page);
  rows->setContentsMargins(8, 4, 8, 8);
  rows->setSpacing(6);
  auto* lists = new QGridLayout;
  lists->addWidget(lblTitle, 0, 0);
  lists->addWidget(lblType, 0, 1);
  lists->addWidget(chklstTitle, 1, 0);
  lists->addWidget(chklstType, 1, 1);
  lists->setRowStretch(1, 1);
  rows->addLayout(lists, 1);
  rows->addWidget(chkProxy);
  auto* proxy = new QGridLayout;
  proxy->addWidget(lblProxySite, 0, 0);
  proxy->addWidget(edtProxySite, 0, 1);
  proxy->addWidget(lblProxyPort, 0, 2);
  proxy->addWidget(edtProxyPort, 0, 3);
  proxy->addWidget(lblProxyUser, 1, 0);
  proxy->addWidget(edtProxyUser, 1, 1);
  proxy->addWidget(lblProxyKey, 1, 2);
  proxy->addWidget(edtProxyKey, 1, 3);
  proxy->setColumnStretch(1, 1);
  rows->addLayout(proxy);
  auto* threads = new QHBoxLayout;
  threads->addWidget(lblThread);
  threads->addWidget(rbtnthread1);
  threads->addWidget(rbtnthread2);
  threads->addWidget(rbtnthread3);
  threads->addStretch(1);
  rows->addLayout(threads);
  auto* text = new QHBoxLayout;
  text->addWidget(chkHtml2Text);
  text->addWidget(chkUseInnerText);
  text->addStretch(1);
  rows->addLayout(text);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblHomePage);
  bottom->addStretch(1);
  bottom->addWidget(FlatButton2);
  rows->addLayout(bottom);

  connect(FlatButton2, &QPushButton::clicked, this, &TfrmDownPlan::FlatButton2Click);
  connect(lblHomePage, &kit::TRHttpLabel::clicked, this,
          [] { platform::ShellExecuteA("open", std::string("IEXPLORE.EXE"), makerSite(), {}); });
  // With no maker site, the label is hidden and can never be clicked.
  lblHomePage->setVisible(!makerSite().empty());
  // A tick in either list sets the rows of the pages and types.
  for (QListWidget* list : {chklstTitle, chklstType})
    connect(list, &QListWidget::itemChanged, this, &TfrmDownPlan::chklstTitleClickCheck);
}

void TfrmDownPlan::applyTexts() {
  // Texts, font and title all come from the loaded language, so this runs once both pages are
  // built.
  language_.LoadCurrent("Chinese");
  kit::ApplyProgramTitle(this, language_, core::ProgramTitle::kCatcher);
  kit::ApplyLanguageFont(this, language_);
  kit::ApplyLanguageTexts(this, language_, kDownplanSection, kTexts);
}

void TfrmDownPlan::btnGraspClick() {
  // The range tick is cleared because the capture replaces the rows it applied to.
  chkSelectAll->setChecked(false);
  CaptureLinks();
}

void TfrmDownPlan::CaptureLinks() {
  // `capturing_` is cleared only in `afterCapture`, on both the success and the failure path.
  if (capturing_) return;
  capturing_ = true;
  btnGrasp->setEnabled(false);
  Notebook1->setActivePage(QStringLiteral("download"));
  // The browser is started on first use; a start that fails says why at once.
  browser_->ensure([this](DevToolsPipe* pipe, const CatcherBrowser::Failure& failure) {
    if (!pipe) {
      // An empty collector still runs `fillList`, so a failed start clears any earlier rows, and
      // its notice then explains the failure.
      fillList(LinkCollector());
      afterCapture(BrowserFailureText(language_, failure));
      return;
    }
    capture_->start(pipe);
  });
}

void TfrmDownPlan::fillList(const LinkCollector& result) {
  lvDownPlan->setUpdatesEnabled(false);
  {
    // Blocked so that clearing and adding checkable items does not fire `itemChanged` and re-run
    // `chklstTitleClickCheck` for every item.
    const QSignalBlocker b1(chklstTitle);
    const QSignalBlocker b2(chklstType);
    lvDownPlan->clear();
    chklstTitle->clear();
    chklstType->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(result.rows().size());
    int number = 0;
    for (const CapturedLink& row : result.rows()) {
      auto* item = new QTreeWidgetItem(
          QStringList{QString::number(++number), row.title, row.text, QString(), QString(), row.address, row.fileName});
      setItemState(item, QString::fromLatin1(kStatePlan));
      // The tick sits in the number column; `rowChecked` and `setRowChecked` read and write it
      // there.
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(colNumber, Qt::Unchecked);
      items << item;
    }
    lvDownPlan->addTopLevelItems(items);
    for (const QString& t : result.titles()) {
      auto* item = new QListWidgetItem(t, chklstTitle);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
    }
    for (const QString& t : result.types()) {
      auto* item = new QListWidgetItem(t, chklstType);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
    }
  }
  lvDownPlan->setUpdatesEnabled(true);
}

void TfrmDownPlan::afterCapture(const QString& notice) {
  capturing_ = false;
  btnGrasp->setEnabled(true);
  const int n = rowCount();
  // The capture bar ends full when links were found, empty otherwise.
  eg->setValue(n > 0 ? eg->maximum() : 0);
  // With 5 rows, both boxes list 1 to 5, "from" shows 1 and "to" shows 5. With no rows, the boxes
  // keep their earlier items.
  if (n > 0) {
    cbxFrom->clear();
    cbxTo->clear();
    for (int i = 1; i <= n; ++i) {
      cbxFrom->addItem(QString::number(i));
      cbxTo->addItem(QString::number(i));
    }
    cbxFrom->setCurrentIndex(0);
    cbxTo->setCurrentIndex(n - 1);
  }
  btnOptions->setEnabled(n > 0);
  btnStart->setEnabled(n > 0);
  btnStop->setEnabled(n > 0);
  if (n == 0) showNotice(notice);
  emit captureFinished();
}

void TfrmDownPlan::showNotice(const QString& text) {
  // Only one notice is open at a time: a new capture's notice replaces the old one.
  if (noPagesBox_) delete noPagesBox_.data();
  auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  noPagesBox_ = box;
  // `open` is window-modal and returns at once, so the capture's callback is not blocked.
  box->open();
}

void TfrmDownPlan::btnOptionsClick() { Notebook1->setActivePage(QStringLiteral("options")); }

void TfrmDownPlan::FlatButton2Click() { Notebook1->setActivePage(QStringLiteral("download")); }

void TfrmDownPlan::chklstTitleClickCheck() {
  // A row ends ticked exactly when its page and its type are both ticked.
  for (int t = 0; t < chklstTitle->count(); ++t) {
    const QString title = chklstTitle->item(t)->text();
    const bool titleOn = chklstTitle->item(t)->checkState() == Qt::Checked;
    for (int r = 0; r < rowCount(); ++r) {
      if (cell(r, colTitle) != title) continue;
      const QString ext = FileTypeOf(cell(r, colFileName));
      for (int k = 0; k < chklstType->count(); ++k)
        if (chklstType->item(k)->text() == ext) setRowChecked(r, chklstType->item(k)->checkState() == Qt::Checked);
      if (!titleOn) setRowChecked(r, false);
    }
  }
}

void TfrmDownPlan::chkSelectAllClick() {
  // The range is inclusive and 1-based, and a reversed range is swapped: "from 7 to 3" ticks rows
  // 3 to 7. An empty "from" box (-1) starts at 1, an empty "to" box selects nothing, and numbers
  // past the list are cut at `rowCount`.
  int first = numberIn(cbxFrom);
  int last = numberIn(cbxTo);
  if (first > last) std::swap(first, last);
  const bool on = chkSelectAll->isChecked();
  for (int n = std::max(first, 1); n <= last && n <= rowCount(); ++n) setRowChecked(n - 1, on);
}

void TfrmDownPlan::FlatCheckBox1Click() {
  // Ticks or unticks every row, whatever range is set.
  const bool on = FlatCheckBox1->isChecked();
  for (int r = 0; r < rowCount(); ++r) setRowChecked(r, on);
}

void TfrmDownPlan::cbxSaveDirDropDown() {
  const QString dir = cbxSaveDir->currentText().trimmed();
  // The match is exact, so "d:/down" and "D:/down" are kept as two items.
  if (!dir.isEmpty() && cbxSaveDir->findText(dir, Qt::MatchExactly) < 0) {
    const QSignalBlocker block(cbxSaveDir);
    cbxSaveDir->addItem(dir);
    // Restores the typed text in the edit field after the item has been added.
    cbxSaveDir->setEditText(dir);
  }
}

void TfrmDownPlan::FlatButton1Click() {
  const QString dir = kit::ChooseFolder(
      QString::fromStdString(language_.Text(kDownplanTips, kTextChooseFolder, "请指定存放文件夹")), this);
  // A cancelled choice returns empty and leaves the box as it was.
  if (dir.isEmpty()) return;
  cbxSaveDir->setEditText(dir);
  cbxSaveDirDropDown();
}

DownloadOptions TfrmDownPlan::downloadOptions() const {
  DownloadOptions o;
  o.saveDir = cbxSaveDir->currentText().trimmed();
  o.useProxy = chkProxy->isChecked();
  o.proxySite = edtProxySite->text();
  o.proxyPort = edtProxyPort->text();
  o.proxyUser = edtProxyUser->text();
  o.proxyKey = edtProxyKey->text();
  o.html2Text = chkHtml2Text->isChecked();
  o.useInnerText = chkUseInnerText->isChecked();
  // The remaining fields of the options come from `ReadDownloadLimits`.
  ReadDownloadLimits(&o);
  return o;
}

void TfrmDownPlan::btnStartClick() {
  // A second start while threads are running is ignored.
  if (rowCount() == 0 || downloading()) return;
  QString dir = cbxSaveDir->currentText().trimmed();
  // A separator is added only when missing: "D:/down" becomes "D:/down/", while "D:\down\" stays
  // as it is.
  if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\'))) dir += QLatin1Char('/');
  cbxSaveDir->setEditText(dir);
  eg2->setRange(0, 100);
  eg2->setValue(0);

  QList<DownloadRow> rows;
  rows.reserve(rowCount());
  for (int r = 0; r < rowCount(); ++r)
    rows.append({rowChecked(r), rowState(r), cell(r, colAddress), cell(r, colFileName), cell(r, colText)});
  auto run = std::make_shared<DownloadRun>(std::move(rows), downloadOptions());
  // When the run has nothing to do, nothing changes on screen and no thread starts.
  if (run->toDo() == 0) return;
  // Rows that failed before are tried again: they wait once more.
  for (int r = 0; r < rowCount(); ++r)
    if (rowState(r) == QLatin1String(kStateFailed)) {
      setItemState(lvDownPlan->topLevelItem(r), QString::fromLatin1(kStatePlan));
      lvDownPlan->topLevelItem(r)->setText(colProgress, QString());
    }

  btnStart->setEnabled(false);
  btnGrasp->setEnabled(false);
  btnOptions->setEnabled(false);
  // Ticks are locked while threads work, so the snapshot and the list cannot drift apart.
  setListEditable(false);
  run_ = run;
  threadsEnded_ = 0;
  // Any state other than one or two threads means three.
  const int count = rbtnthread1->isChecked() ? 1 : rbtnthread2->isChecked() ? 2 : 3;
  for (int k = 0; k < count; ++k) {
    // Every thread gets the same `run_`, which hands out the rows between them.
    auto* t = new TDownLoadThread(run_, this);
    t->setObjectName(QStringLiteral("TdownThread%1").arg(k + 1));
    connect(t, &TDownLoadThread::rowStateChanged, this,
            [this](int row, const QString& state) { setItemState(lvDownPlan->topLevelItem(row), state); });
    // A failed row shows why, where its progress was.
    connect(t, &TDownLoadThread::rowFailed, this, [this](int row, int result, int detail) {
      lvDownPlan->topLevelItem(row)->setText(colProgress, FailureText(language_, result, detail));
    });
    connect(t, &TDownLoadThread::linkProgress, this,
            [this](int row, const QString& text) { lvDownPlan->topLevelItem(row)->setText(colProgress, text); });
    connect(t, &TDownLoadThread::totalProgress, eg2, &QProgressBar::setValue);
    connect(t, &TDownLoadThread::finished, this, &TfrmDownPlan::ThreadFinished);
    threads_ << t;
  }
  // Started only after all connections are made, so no early signal is lost.
  for (TDownLoadThread* t : threads_) t->start();
}

void TfrmDownPlan::btnStopClick() {
  // Only asks the threads to stop; the cleanup happens in `ThreadFinished` when the last one ends.
  for (TDownLoadThread* t : threads_) t->Stop();
}

void TfrmDownPlan::ThreadFinished() {
  // Each thread reports once; only the last of `threads_.size()` ends goes on.
  if (++threadsEnded_ < threads_.size()) return;
  for (TDownLoadThread* t : threads_) {
    // The thread has already finished, so `wait` returns at once; `deleteLater` avoids deleting
    // the sender inside its own signal.
    t->wait();
    t->deleteLater();
  }
  threads_.clear();
  run_.reset();
  btnStart->setEnabled(true);
  btnGrasp->setEnabled(true);
  btnOptions->setEnabled(btnStart->isEnabled());
  setListEditable(true);
  emit downloadsFinished();
}

void TfrmDownPlan::setListEditable(bool on) {
  for (int r = 0; r < rowCount(); ++r) {
    QTreeWidgetItem* item = lvDownPlan->topLevelItem(r);
    // Removing the checkable flag stops the user from changing ticks; the check state itself is
    // kept.
    item->setFlags(on ? item->flags() | Qt::ItemIsUserCheckable : item->flags() & ~Qt::ItemIsUserCheckable);
  }
}

void TfrmDownPlan::stopThreads() {
  for (TDownLoadThread* t : threads_) t->Stop();
  // All threads are asked to stop before any is waited on, so they wind down together.
  for (TDownLoadThread* t : threads_) t->wait();
  // Deleted directly, since nothing runs in them any more after `wait`.
  qDeleteAll(threads_);
  threads_.clear();
}

void TfrmDownPlan::closeEvent(QCloseEvent* e) {
  QStringList dirs;
  // The folders are saved on every close attempt, including one that is refused below.
  for (int i = 0; i < cbxSaveDir->count(); ++i) dirs << cbxSaveDir->itemText(i);
  WriteSaveDirs(dirs);
  // Downloads in progress keep the window.
  if (downloading() && !btnStart->isEnabled() && rowCount() > 0) {
    e->ignore();
    return;
  }
  kit::TCustForm::closeEvent(e);
}

// Row numbers are top-level item indexes; the list has no child items.
int TfrmDownPlan::rowCount() const { return lvDownPlan->topLevelItemCount(); }

bool TfrmDownPlan::rowChecked(int row) const {
  return lvDownPlan->topLevelItem(row)->checkState(colNumber) == Qt::Checked;
}

void TfrmDownPlan::setRowChecked(int row, bool on) {
  lvDownPlan->topLevelItem(row)->setCheckState(colNumber, on ? Qt::Checked : Qt::Unchecked);
}

QString TfrmDownPlan::cell(int row, Column column) const { return lvDownPlan->topLevelItem(row)->text(column); }

QString TfrmDownPlan::rowState(int row) const {
  // The state key is kept in the item's UserRole data, apart from its shown text, so comparisons
  // such as the one with `kStateFailed` do not depend on the language.
  return lvDownPlan->topLevelItem(row)->data(colState, Qt::UserRole).toString();
}

void TfrmDownPlan::setItemState(QTreeWidgetItem* item, const QString& state) {
  item->setData(colState, Qt::UserRole, state);
  // The shown text is the language's wording of the state key.
  item->setText(colState, RowStateText(language_, state));
}

}  // namespace tarrivo::catcher
