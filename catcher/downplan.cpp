#include "catcher/downplan.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <cmath>

#include "core/maker.h"
#include "kit/controls.h"
#include "kit/dialogs.h"
#include "kit/langtexts.h"
#include "kit/notebook.h"
#include "platform/browser.h"
#include "platform/codepage.h"
#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace tarrivo::catcher {

namespace {

constexpr const char* kApplicationTitle = "Havrel-Sitehaul";
// The maker's site, "" when not set (nothing names it then).
std::string makerSite() { return core::MakerHomePage(); }

const char* const kNoPagesText = "没有找到打开的IE网页!\r你必须正在使用IE浏览\r一个网页，然后才能捕\r获并下载网页！";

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
W* place(W* w, const char* name, int x, int y, int width, int height) {
  w->setObjectName(QLatin1String(name));
  w->setGeometry(x, y, width, height);
  return w;
}

QLabel* label(QWidget* parent, const char* name, const char* text, int x, int y, int width, int height = 18) {
  return place(new QLabel(QString::fromUtf8(text), parent), name, x, y, width, height);
}

int numberIn(const QComboBox* box) {
  if (box->count() == 0) return -1;
  bool ok = false;
  const int n = box->currentText().trimmed().toInt(&ok);
  return ok ? n : -1;
}

// A combo box that tells before its list drops down.
class DropDownComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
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
  if (!platform::readWholeFile(platform::resolvePath(kDownDirFile), &bytes)) return {};
  QStringList dirs;
  for (const QString& line : QString::fromStdString(platform::textFromFile(bytes)).split(QLatin1Char('\n'))) {
    const QString dir = line.trimmed();
    if (!dir.isEmpty()) dirs << dir;
  }
  return dirs;
}

bool WriteSaveDirs(const QStringList& dirs) {
  QString text;
  for (const QString& d : dirs) text += d + QLatin1Char('\n');
  const std::string target = platform::resolvePath(kDownDirFile);
  return platform::writeFileReplacing(target, text.toStdString(), platform::fileModeOr(target, 0644), true);
}

TfrmDownPlan::TfrmDownPlan(QWidget* parent) : kit::TCustForm(bsDialog, parent) { FormCreate(); }

TfrmDownPlan::~TfrmDownPlan() {
  stopThreads();
  if (noPagesBox_) delete noPagesBox_.data();
}

void TfrmDownPlan::FormCreate() {
  setObjectName(QStringLiteral("frmDownPlan"));
  const QString site = QString::fromStdString(makerSite());
  setWindowTitle(site.isEmpty() ? QString::fromUtf8(kApplicationTitle)
                                : QString::fromUtf8(kApplicationTitle) + QStringLiteral("（") + site + QStringLiteral("）"));
  setClientSize(451, 356);
  setClientPainting(true);

  Notebook1 = new kit::TNotebook(QStringList{QStringLiteral("download"), QStringLiteral("options")}, Client());
  Notebook1->setObjectName(QStringLiteral("Notebook1"));
  Notebook1->setGeometry(0, 0, 451, 356);
  createDownloadPage(Notebook1->page(QStringLiteral("download")));
  createOptionsPage(Notebook1->page(QStringLiteral("options")));

  capture_ = new LinkCapture(this);
  connect(capture_, &LinkCapture::pageStarted, this, [this](int) {
    eg->setRange(0, 100);
    eg->setValue(0);
  });
  connect(capture_, &LinkCapture::linkAdded, this, [this](int i, int n) {
    int percent = n > 0 ? static_cast<int>(std::lround(100.0 * i / n)) : 0;
    if (eg->value() >= 100) eg->setValue(0);
    if (percent != eg->value()) eg->setValue(percent);
  });
  connect(capture_, &LinkCapture::finished, this, [this](const QString&) {
    fillList(capture_->result());
    afterCapture();
  });

  Notebook1->setActivePage(QStringLiteral("download"));
  applyTexts();
  // The remembered folders; without any, the "download" folder of the
  // program directory.
  cbxSaveDir->addItems(ReadSaveDirs());
  if (cbxSaveDir->count() > 0) {
    cbxSaveDir->setCurrentIndex(0);
  } else {
    cbxSaveDir->setEditText(QString::fromStdString(platform::programDir()) + QStringLiteral("/download/"));
  }
  btnOptions->setEnabled(false);
  btnStart->setEnabled(false);
  btnStop->setEnabled(false);
  registerWindowClass(QString::fromLatin1(kit::kClassDownPlan));
}

void TfrmDownPlan::createDownloadPage(QWidget* page) {
  lblHint = label(page, "lblHint", "请选择相关链接进行下载", 8, 4, 300);
  chkSelectAll = place(new QCheckBox(QStringLiteral("选择范围:"), page), "chkSelectAll", 8, 26, 84, 20);
  cbxFrom = place(new QComboBox(page), "cbxFrom", 94, 25, 60, 22);
  lblTo = label(page, "lblTo", "～", 158, 27, 16);
  cbxTo = place(new QComboBox(page), "cbxTo", 176, 25, 60, 22);
  cbxFrom->addItem(QStringLiteral("0"));
  cbxTo->addItem(QStringLiteral("0"));
  FlatCheckBox1 = place(new QCheckBox(QStringLiteral("所有链接"), page), "FlatCheckBox1", 248, 26, 90, 20);
  btnOptions = place(new QPushButton(QStringLiteral("高级选项"), page), "btnOptions", 359, 24, 84, 24);

  lvDownPlan = place(new QTreeWidget(page), "lvDownPlan", 8, 54, 435, 196);
  lvDownPlan->setRootIsDecorated(false);
  lvDownPlan->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvDownPlan->setUniformRowHeights(true);
  lvDownPlan->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("主页"), QStringLiteral("链接标题"),
                               QStringLiteral("类别"), QStringLiteral("状态"), QStringLiteral("链接地址"),
                               QStringLiteral("文件名")});
  const int widths[colCount] = {52, 90, 110, 44, 44, 160, 90};
  for (int c = 0; c < colCount; ++c) lvDownPlan->setColumnWidth(c, widths[c]);

  btnGrasp = place(new QPushButton(QStringLiteral("获取网页链接"), page), "btnGrasp", 8, 258, 110, 24);
  eg = place(new QProgressBar(page), "eg", 126, 263, 317, 14);
  lblSaveDir = label(page, "lblSaveDir", "保存在", 8, 292, 44);
  auto* saveDir = new DropDownComboBox(page);
  saveDir->onDropDown = [this] { cbxSaveDirDropDown(); };
  cbxSaveDir = place(saveDir, "cbxSaveDir", 54, 289, 349, 22);
  cbxSaveDir->setEditable(true);
  cbxSaveDir->setInsertPolicy(QComboBox::NoInsert);
  FlatButton1 = place(new QPushButton(QStringLiteral("..."), page), "FlatButton1", 407, 288, 36, 24);
  eg2 = place(new QProgressBar(page), "eg2", 8, 325, 259, 14);
  btnStart = place(new QPushButton(QStringLiteral("开始下载"), page), "btnStart", 271, 320, 84, 26);
  btnStop = place(new QPushButton(QStringLiteral("取消下载"), page), "btnStop", 359, 320, 84, 26);
  for (QProgressBar* g : {eg, eg2}) {
    g->setRange(0, 100);
    g->setValue(0);
    g->setTextVisible(false);
  }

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
  lblTitle = label(page, "lblTitle", "选择下载网页:", 8, 4, 200);
  chklstTitle = place(new QListWidget(page), "chklstTitle", 8, 24, 214, 150);
  lblType = label(page, "lblType", "选择下载类别:", 229, 4, 200);
  chklstType = place(new QListWidget(page), "chklstType", 229, 24, 214, 150);

  chkProxy = place(new QCheckBox(QStringLiteral("使用代理服务器"), page), "chkProxy", 8, 182, 200, 20);
  lblProxySite = label(page, "lblProxySite", "代理服务器:", 8, 208, 80);
  edtProxySite = place(new QLineEdit(page), "edtProxySite", 90, 206, 200, 20);
  lblProxyPort = label(page, "lblProxyPort", "端口:", 300, 208, 40);
  edtProxyPort = place(new QLineEdit(page), "edtProxyPort", 342, 206, 60, 20);
  lblProxyUser = label(page, "lblProxyUser", "用户名:", 8, 234, 80);
  edtProxyUser = place(new QLineEdit(page), "edtProxyUser", 90, 232, 120, 20);
  lblProxyKey = label(page, "lblProxyKey", "密码:", 220, 234, 64);
  edtProxyKey = place(new QLineEdit(page), "edtProxyKey", 286, 232, 116, 20);
  edtProxyKey->setEchoMode(QLineEdit::Password);

  lblThread = label(page, "lblThread", "下载线程数:", 8, 262, 80);
  rbtnthread1 = place(new QRadioButton(QStringLiteral("1个"), page), "rbtnthread1", 90, 260, 56, 20);
  rbtnthread2 = place(new QRadioButton(QStringLiteral("2个"), page), "rbtnthread2", 150, 260, 56, 20);
  rbtnthread3 = place(new QRadioButton(QStringLiteral("3个"), page), "rbtnthread3", 210, 260, 56, 20);
  rbtnthread3->setChecked(true);
  chkHtml2Text = place(new QCheckBox(QStringLiteral("网页自动保存为纯文本"), page), "chkHtml2Text", 8, 288, 210, 20);
  chkHtml2Text->setChecked(true);
  chkUseInnerText =
      place(new QCheckBox(QStringLiteral("使用链接标题做为文件名"), page), "chkUseInnerText", 222, 288, 221, 20);
  chkUseInnerText->setChecked(true);
  lblHomePage =
      place(new kit::TRHttpLabel(QStringLiteral("点击这里访问我们的网站"), page), "lblHomePage", 8, 324, 200, 18);
  FlatButton2 = place(new QPushButton(QStringLiteral("返  回"), page), "FlatButton2", 359, 320, 84, 26);

  connect(FlatButton2, &QPushButton::clicked, this, &TfrmDownPlan::FlatButton2Click);
  connect(lblHomePage, &kit::TRHttpLabel::clicked, this,
          [] { platform::ShellExecuteA("open", std::string("IEXPLORE.EXE"), makerSite(), {}); });
  lblHomePage->setVisible(!makerSite().empty());
  // A tick in either list sets the rows of the pages and types.
  for (QListWidget* list : {chklstTitle, chklstType})
    connect(list, &QListWidget::itemChanged, this, &TfrmDownPlan::chklstTitleClickCheck);
}

void TfrmDownPlan::applyTexts() {
  language_.LoadCurrent("Chinese");
  kit::ApplyLanguageFont(this, language_);
  kit::ApplyLanguageTexts(this, language_, kDownplanSection, kTexts);
}

void TfrmDownPlan::btnGraspClick() {
  chkSelectAll->setChecked(false);
  CaptureLinks(0);
}

void TfrmDownPlan::CaptureLinks(quint16 port) {
  if (capturing_) return;
  capturing_ = true;
  btnGrasp->setEnabled(false);
  Notebook1->setActivePage(QStringLiteral("download"));
  if (port != 0) {
    startCapture(port);
    return;
  }
  if (const quint16 running = RunningBrowserPort()) {
    startCapture(running);
    return;
  }
  // Starting the browser takes a while: off the window's thread, and given
  // up when the window goes meanwhile.
  starter_.start(
      [this](const kit::StopFlag& stop) {
        platform::BrowserOptions options;
        options.cancel = &stop;
        browserPort_ = static_cast<quint16>(platform::EnsureBrowser(options).port);
      },
      this, [this] { startCapture(browserPort_); });
}

void TfrmDownPlan::startCapture(quint16 port) {
  if (port == 0) {
    fillList(LinkCollector());
    afterCapture();
    return;
  }
  capture_->start(port);
}

void TfrmDownPlan::fillList(const LinkCollector& result) {
  lvDownPlan->setUpdatesEnabled(false);
  {
    const QSignalBlocker b1(chklstTitle);
    const QSignalBlocker b2(chklstType);
    lvDownPlan->clear();
    chklstTitle->clear();
    chklstType->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(result.rows().size());
    int number = 0;
    for (const CapturedLink& row : result.rows()) {
      auto* item =
          new QTreeWidgetItem(QStringList{QString::number(++number), row.title, row.text,
                                          QString::fromLatin1(kStatePlan), QString(), row.address, row.fileName});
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

void TfrmDownPlan::afterCapture() {
  capturing_ = false;
  btnGrasp->setEnabled(true);
  const int n = rowCount();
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
  if (n == 0) showNoPages();
  emit captureFinished();
}

void TfrmDownPlan::showNoPages() {
  if (noPagesBox_) delete noPagesBox_.data();
  QString text = QString::fromUtf8(kNoPagesText);
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  auto* box =
      new QMessageBox(QMessageBox::Information, QString::fromUtf8(kApplicationTitle), text, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  noPagesBox_ = box;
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
  int first = numberIn(cbxFrom);
  int last = numberIn(cbxTo);
  if (first > last) std::swap(first, last);
  const bool on = chkSelectAll->isChecked();
  for (int n = std::max(first, 1); n <= last && n <= rowCount(); ++n) setRowChecked(n - 1, on);
}

void TfrmDownPlan::FlatCheckBox1Click() {
  const bool on = FlatCheckBox1->isChecked();
  for (int r = 0; r < rowCount(); ++r) setRowChecked(r, on);
}

void TfrmDownPlan::cbxSaveDirDropDown() {
  const QString dir = cbxSaveDir->currentText().trimmed();
  if (!dir.isEmpty() && cbxSaveDir->findText(dir, Qt::MatchExactly) < 0) {
    const QSignalBlocker block(cbxSaveDir);
    cbxSaveDir->addItem(dir);
    cbxSaveDir->setEditText(dir);
  }
}

void TfrmDownPlan::FlatButton1Click() {
  const QString dir = kit::ChooseFolder(QStringLiteral("请指定存放文件夹"), this);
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
  return o;
}

void TfrmDownPlan::btnStartClick() {
  if (rowCount() == 0 || downloading()) return;
  QString dir = cbxSaveDir->currentText().trimmed();
  if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\'))) dir += QLatin1Char('/');
  cbxSaveDir->setEditText(dir);
  eg2->setRange(0, 100);
  eg2->setValue(0);

  QList<DownloadRow> rows;
  rows.reserve(rowCount());
  for (int r = 0; r < rowCount(); ++r)
    rows.append({rowChecked(r), cell(r, colState), cell(r, colAddress), cell(r, colFileName), cell(r, colText)});
  auto run = std::make_shared<DownloadRun>(std::move(rows), downloadOptions());
  if (run->toDo() == 0) return;

  btnStart->setEnabled(false);
  btnGrasp->setEnabled(false);
  btnOptions->setEnabled(false);
  setListEditable(false);
  run_ = run;
  threadsEnded_ = 0;
  const int count = rbtnthread1->isChecked() ? 1 : rbtnthread2->isChecked() ? 2 : 3;
  for (int k = 0; k < count; ++k) {
    auto* t = new TDownLoadThread(run_, this);
    t->setObjectName(QStringLiteral("TdownThread%1").arg(k + 1));
    connect(t, &TDownLoadThread::rowStateChanged, this,
            [this](int row, const QString& state) { lvDownPlan->topLevelItem(row)->setText(colState, state); });
    connect(t, &TDownLoadThread::linkProgress, this,
            [this](int row, const QString& text) { lvDownPlan->topLevelItem(row)->setText(colProgress, text); });
    connect(t, &TDownLoadThread::totalProgress, eg2, &QProgressBar::setValue);
    connect(t, &TDownLoadThread::finished, this, &TfrmDownPlan::ThreadFinished);
    threads_ << t;
  }
  for (TDownLoadThread* t : threads_) t->start();
}

void TfrmDownPlan::btnStopClick() {
  for (TDownLoadThread* t : threads_) t->Stop();
}

void TfrmDownPlan::ThreadFinished() {
  if (++threadsEnded_ < threads_.size()) return;
  for (TDownLoadThread* t : threads_) {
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
    item->setFlags(on ? item->flags() | Qt::ItemIsUserCheckable : item->flags() & ~Qt::ItemIsUserCheckable);
  }
}

void TfrmDownPlan::stopThreads() {
  for (TDownLoadThread* t : threads_) t->Stop();
  for (TDownLoadThread* t : threads_) t->wait();
  qDeleteAll(threads_);
  threads_.clear();
}

void TfrmDownPlan::closeEvent(QCloseEvent* e) {
  QStringList dirs;
  for (int i = 0; i < cbxSaveDir->count(); ++i) dirs << cbxSaveDir->itemText(i);
  WriteSaveDirs(dirs);
  // Downloads in progress keep the window.
  if (downloading() && !btnStart->isEnabled() && rowCount() > 0) {
    e->ignore();
    return;
  }
  kit::TCustForm::closeEvent(e);
}

int TfrmDownPlan::rowCount() const { return lvDownPlan->topLevelItemCount(); }

bool TfrmDownPlan::rowChecked(int row) const {
  return lvDownPlan->topLevelItem(row)->checkState(colNumber) == Qt::Checked;
}

void TfrmDownPlan::setRowChecked(int row, bool on) {
  lvDownPlan->topLevelItem(row)->setCheckState(colNumber, on ? Qt::Checked : Qt::Unchecked);
}

QString TfrmDownPlan::cell(int row, Column column) const { return lvDownPlan->topLevelItem(row)->text(column); }

}  // namespace tarrivo::catcher
