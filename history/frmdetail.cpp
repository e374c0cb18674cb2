/*
 * Builds and runs the history browser. On the left is a tree of record sets, accounts and month
 * files; on the right, a record grid with period and display controls; on another page, the
 * analysis with the month-end forecast. Choosing a tree node forms a query in TreeView1Change.
 * startRead then hands it to a TReadGridRec thread whose rows reach the model through queued
 * signals, and FinishReading takes the totals, deletes the reader, sorts and feeds the analysis.
 * While reader_ is set, new reads are refused and closing is refused. Column layout and display
 * choices live in the browse settings key.
 */
#include "history/frmdetail.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <future>

#include "core/records/feefile.h"
#include "core/settings/settings.h"
#include "core/text/datetime.h"
#include "core/text/language.h"
#include "core/text/pub.h"
#include "history/analysispage.h"
#include "history/editorpage.h"
#include "history/forecastview.h"
#include "history/gridmodel.h"
#include "history/historyicons.h"
#include "history/maintenance.h"
#include "history/readgridrec.h"
#include "history/reportbuttons.h"
#include "kit/dialogs.h"
#include "kit/langtexts.h"
#include "kit/msg.h"
#include "kit/notebook.h"
#include "kit/qtext.h"
#include "kit/userguide.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace tarrivo::history {

namespace {

using namespace core;
namespace hs = core::settings::browse;

// Each tree item stores its NodeKind under kItemKind. Under kItemValue it stores the set number,
// the account index or the month file name, depending on the kind.
constexpr int kItemKind = Qt::UserRole;
constexpr int kItemValue = Qt::UserRole + 1;
constexpr unsigned kPickerColour = 0x9BF3FB;
// The text of the label that replaces the grid while a read or a sort is running.
constexpr const char* kRefreshingText = "正在刷新历史记录，请稍候……";

// The caption keys of the columns in section "Tips_History" (-1: fixed text).
constexpr std::array<int, kHistoryColumnCount> kCaptionKeys = {6,  8,  7,  10, 13, 17, 12, 16, 18, 19,
                                                               22, 14, 15, 20, 21, 26, 25, 63, 64, -1};

using kit::q;

// Splits a TDateTime through DecodeDate. fromQDate is its inverse through EncodeDate, so the
// pickers and the stored periods exchange plain year, month and day.
QDate toQDate(TDateTime d) {
  int y = 0, m = 0, day = 0;
  DecodeDate(d, &y, &m, &day);
  return QDate(y, m, day);
}

TDateTime fromQDate(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }

// An enabled picker gets the highlight background. A disabled one loses its style sheet and falls
// back to the default look.
void colourPicker(QDateEdit* picker, bool enabled) {
  picker->setEnabled(enabled);
  picker->setStyleSheet(enabled ? QStringLiteral("QDateEdit { background: %1; }").arg(BgrColor(kPickerColour).name())
                                : QString());
}

// The default widths by column, before the stored ones.
std::array<int, kHistoryColumnCount> defaultWidths() {
  // Every column starts 60 wide. The two mark columns start at -1, which applyWidths turns into
  // hidden columns.
  std::array<int, kHistoryColumnCount> w{};
  w.fill(60);
  w[kColStartTag] = w[kColStopTag] = -1;
  w[kColStartDate] = w[kColStopDate] = 270;
  w[kColConnect] = 160;
  w[kColServerIp] = w[kColLocalIp] = 200;
  return w;
}

}  // namespace

// Creates tmp under the program folder. The fee and URL folders are created only when missing, and
// only in the call that creates a folder are the matching files moved into it from the program
// folder; an existing folder gets no files moved in.
void PrepareProgramFolders() {
  const std::string home = platform::programDir();
  platform::makeDirectories(platform::joinPath(home, "tmp"));
  const std::string fee = platform::resolvePath(kFeeDirName);
  if (!platform::directoryExists(fee) && platform::makeDirectories(fee)) MoveMatchingFiles(home, fee, "*.fic");
  const std::string url = platform::resolvePath("URL");
  if (!platform::directoryExists(url) && platform::makeDirectories(url)) {
    for (const char* mask : {"*.his", "*.idx", "*.knd", "*.lst"}) MoveMatchingFiles(home, url, mask);
  }
}

TfrmDetail::TfrmDetail(std::vector<std::string> accountNames, QWidget* parent)
    : kit::TCustForm(bsSizeable, parent), accountNames_(std::move(accountNames)) {
  setObjectName(QStringLiteral("frmDetail"));
  // FormCreate, step 1 and 2: the account table and the settlement day.
  accounts_.count = static_cast<std::int32_t>(std::min<std::size_t>(accountNames_.size(), kMaxAccounts));
  for (int i = 0; i < accounts_.count; ++i)
    accounts_.slot[static_cast<std::size_t>(i)].accountName = accountNames_[static_cast<std::size_t>(i)];
  // Starts as the average over all accounts. TreeView1Change recomputes it for each chosen node.
  settlementDay_ = AverageSettlementDay(accountNames_);
  phoneCharged_ = AnyPhoneCharged(accountNames_);

  // The model must exist before buildControls, which puts it on the grid.
  model_ = new THistoryGridModel(this);
  buildControls();
  // The editor is created after buildControls, because its parent is the notebook's Editor page.
  editor_ = new TEditorPage(accountNames_, Notebook1->page(QStringLiteral("Editor")));
  maintenance_ = new THistoryMaintenance(*this, {btnBackup, btnRestore, btnCorrect}, this);
  reports_ = new TReportButtons(*this, {btnText, btnHTML, btnPrint}, this);
  // The filter is application-wide so that eventFilter can swallow tool tips of any widget in this
  // window. The destructor removes it.
  qApp->installEventFilter(this);
  // Texts are loaded once the controls and the editor exist, because they are written into both.
  // The help action that follows needs the loaded language.
  LoadLanguageTexts();
  QAction* help = kit::AddHelpAction(this, language_);
  help->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
  btnHelp->setDefaultAction(help);
  PrepareProgramFolders();
  // Columns are placed from the stored positions and widths before the window shows. showEvent
  // does it again on the first show unless a read has started.
  LayoutGridColumns(false);

  const std::string version = platform::ownVersionText();
  kit::ApplyProgramTitle(this, language_, ProgramTitle::kBrowser, version);

  // readSettings sets the period pickers that a read may use. buildTree then lists the sets,
  // accounts and month files in the loaded language.
  readSettings();
  buildTree();
  endpoint()->registerClass(QString::fromLatin1(kit::kClassDetail));

  // The window fills the available desktop less 100 pixels each way, but is never smaller than 718
  // by 470, and is centred on it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desk = screen->availableGeometry();
    resize(std::max(718, desk.width() - 100), std::max(470, desk.height() - 100));
    move(desk.center() - rect().center());
  } else {
    setClientSize(718, 470);
  }
  // Selecting the first set runs TreeView1Change through currentItemChanged, which starts reading
  // the current records.
  TreeView1->setCurrentItem(setNode(0));
  Notebook1->setActivePage(QStringLiteral("Table"));
}

// The filter goes first so that no events reach a window being destroyed.
TfrmDetail::~TfrmDetail() {
  qApp->removeEventFilter(this);
  if (reader_) {
    *closing_ = true;
    reader_->Terminate();
    reader_->wait();
  }
}

// Long: the window's controls from top to bottom (tool bar, filters, grid, status bar), one block each.
void TfrmDetail::buildControls() {
  auto* outer = new QVBoxLayout(Client());
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* bar = new QToolBar(Client());
  // Each tool button gets its object name, text beside its icon and a flat look. LoadLanguageTexts
  // later finds buttons by these object names to replace their texts.
  auto tool = [&](const char* name, const QString& text, HistoryPicture picture) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setIcon(HistoryIcon(picture));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
  };
  btnReport = tool("btnReport", QStringLiteral("报表"), HistoryPicture::kReport);
  btnAnalyse = tool("btnAnalyse", QStringLiteral("分析"), HistoryPicture::kAnalyse);
  btnTimer = tool("btnTimer", QStringLiteral("补时"), HistoryPicture::kTimer);
  btnCorrect = tool("btnCorrect", QStringLiteral("校正"), HistoryPicture::kCorrect);
  btnPrint = tool("btnPrint", QStringLiteral("打印"), HistoryPicture::kPrint);
  btnHTML = tool("btnHTML", QStringLiteral("网页"), HistoryPicture::kHtml);
  btnText = tool("btnText", QStringLiteral("文本"), HistoryPicture::kText);
  // Help: its action (caption, F1) comes with the language texts.
  btnHelp = new QToolButton(bar);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  btnHelp->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnHelp->setAutoRaise(true);
  bar->addWidget(btnHelp);
  outer->addWidget(bar);

  // The page names given here are the ones setActivePage and page look up elsewhere in this
  // window.
  Notebook1 =
      new kit::TNotebook({QStringLiteral("Table"), QStringLiteral("Report"), QStringLiteral("Editor")}, Client());
  Notebook1->setObjectName(QStringLiteral("Notebook1"));
  outer->addWidget(Notebook1, 1);
  connect(btnReport, &QToolButton::clicked, this, &TfrmDetail::btnReportClick);
  connect(btnAnalyse, &QToolButton::clicked, this, &TfrmDetail::btnAnalyseClick);
  connect(btnTimer, &QToolButton::clicked, this, [this] { Notebook1->setActivePage(QStringLiteral("Editor")); });

  QWidget* report = Notebook1->page(QStringLiteral("Report"));
  auto* reportLayout = new QVBoxLayout(report);
  reportLayout->setContentsMargins(0, 0, 0, 0);
  analysisPage = new TAnalysisPage(language_, accountNames_, report);
  reportLayout->addWidget(analysisPage);
  // The month-end forecast below the analysis, worked out when first shown.
  auto* forecastView = new TForecastView(report);
  QVBoxLayout* analysisContent = analysisPage->scrollContentLayout();
  // Inserted before the last item of the analysis scroll content, so that item stays last.
  analysisContent->insertWidget(analysisContent->count() - 1, forecastView);
  // The view is not visible during construction, so Refresh only stores the names here. The
  // forecast is worked out when the Report page first shows it.
  forecastView->Refresh(accountNames_);

  QWidget* table = Notebook1->page(QStringLiteral("Table"));
  auto* split = new QSplitter(Qt::Horizontal, table);
  auto* tableLayout = new QHBoxLayout(table);
  tableLayout->setContentsMargins(0, 0, 0, 0);
  tableLayout->addWidget(split);

  // Left: the tree above the period panel.
  auto* left = new QWidget(split);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(2, 2, 2, 2);
  TreeView1 = new QTreeWidget(left);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);  // TreeView1Editing refuses
  leftLayout->addWidget(TreeView1, 1);
  // Builds a label and a calendar picker on one row of the left panel and returns both through the
  // reference parameters.
  auto periodRow = [&](QLabel*& label, const char* labelName, const QString& text, QDateEdit*& picker,
                       const char* name) {
    auto* row = new QHBoxLayout;
    label = new QLabel(text, left);
    label->setObjectName(QString::fromLatin1(labelName));
    picker = new QDateEdit(left);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    row->addWidget(label);
    row->addWidget(picker, 1);
    leftLayout->addLayout(row);
    return row;
  };
  periodRow(lblFrom, "lblFrom", QStringLiteral("从"), dtpFrom, "dtpFrom");
  periodRow(lblTo, "lblTo", QStringLiteral("到"), dtpTo, "dtpTo");
  auto* sortRow = new QHBoxLayout;
  lblSortType = new QLabel(QStringLiteral("排序显示"), left);
  lblSortType->setObjectName(QStringLiteral("lblSortType"));
  cbxSortType = new QComboBox(left);
  cbxSortType->setObjectName(QStringLiteral("cbxSortType"));
  cbxSortType->addItems({QStringLiteral("升序"), QStringLiteral("降序")});
  sortRow->addWidget(lblSortType);
  sortRow->addWidget(cbxSortType, 1);
  leftLayout->addLayout(sortRow);
  dxButton2 = new QPushButton(QStringLiteral("自定义项目"), left);
  dxButton2->setObjectName(QStringLiteral("dxButton2"));
  btnBackup = new QPushButton(QStringLiteral("导出"), left);
  btnBackup->setObjectName(QStringLiteral("btnBackup"));
  btnRestore = new QPushButton(QStringLiteral("导入"), left);
  btnRestore->setObjectName(QStringLiteral("btnRestore"));
  for (QPushButton* b : {dxButton2, btnBackup, btnRestore}) leftLayout->addWidget(b);

  // Right: the grid, the summary line and the display bar.
  auto* right = new QWidget(split);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(2, 2, 2, 2);
  gridPanel = new QStackedWidget(right);
  StringGrid1 = new QTableView(gridPanel);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  auto* header = new THistoryHeader(StringGrid1);
  StringGrid1->setHorizontalHeader(header);
  StringGrid1->setModel(model_);
  StringGrid1->verticalHeader()->setDefaultSectionSize(15);
  StringGrid1->verticalHeader()->setMinimumSectionSize(15);
  StringGrid1->verticalHeader()->hide();
  StringGrid1->horizontalHeader()->setDefaultSectionSize(60);
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Mouse tracking makes the view emit entered as the pointer moves over cells. That fills
  // memDetail with the account summary of the row under the pointer.
  StringGrid1->setMouseTracking(true);
  StringGrid1->setWordWrap(false);
  // The delegate draws from drawContext_, so texts and display style changed there show on the
  // next repaint.
  StringGrid1->setItemDelegate(new THistoryCellDelegate(&drawContext_, header, StringGrid1));
  // The grid, the header and their viewports are all filtered. Enter on the grid opens the detail,
  // a right click on the header sorts, and a right click on the cells opens the menu.
  StringGrid1->installEventFilter(this);
  StringGrid1->viewport()->installEventFilter(this);
  header->installEventFilter(this);
  header->viewport()->installEventFilter(this);
  lblRefreshing = new QLabel(QString::fromUtf8(kRefreshingText), gridPanel);
  lblRefreshing->setObjectName(QStringLiteral("lblRefreshing"));
  lblRefreshing->setAlignment(Qt::AlignCenter);
  // The stack's two pages are the grid and the refreshing label. Reads and sorts switch between
  // them.
  gridPanel->addWidget(StringGrid1);
  gridPanel->addWidget(lblRefreshing);
  rightLayout->addWidget(gridPanel, 1);
  memDetail = new QLineEdit(QStringLiteral("总计:"), right);
  memDetail->setObjectName(QStringLiteral("memDetail"));
  memDetail->setReadOnly(true);
  rightLayout->addWidget(memDetail);
  auto* showBar = new QHBoxLayout;
  auto* lblDate = new QLabel(QStringLiteral("日期显示方式"), right);
  lblDate->setObjectName(QStringLiteral("lblDateShowStyle"));
  cbxDateShowStyle = new QComboBox(right);
  cbxDateShowStyle->setObjectName(QStringLiteral("cbxDateShowStyle"));
  cbxDateShowStyle->addItems({QStringLiteral("每条记录都要显示日期"), QStringLiteral("仅每日第一条记录显示日期")});
  auto* lblFee = new QLabel(QStringLiteral("金额显示方式"), right);
  lblFee->setObjectName(QStringLiteral("lblFeeStyle"));
  cbxFeeStyle = new QComboBox(right);
  cbxFeeStyle->setObjectName(QStringLiteral("cbxFeeStyle"));
  cbxFeeStyle->addItems({QStringLiteral("按“分”"), QStringLiteral("按“厘”")});
  dxButton1 = new QPushButton(QStringLiteral("刷新"), right);
  dxButton1->setObjectName(QStringLiteral("dxButton1"));
  chkNote = new QCheckBox(QStringLiteral("提示"), right);
  chkNote->setObjectName(QStringLiteral("chkNote"));
  showBar->addWidget(lblDate);
  showBar->addWidget(cbxDateShowStyle);
  showBar->addWidget(lblFee);
  showBar->addWidget(cbxFeeStyle);
  showBar->addStretch(1);
  showBar->addWidget(dxButton1);
  showBar->addWidget(chkNote);
  rightLayout->addLayout(showBar);
  // Only the grid side grows when the window is resized.
  split->setStretchFactor(1, 1);
  // Room for the month nodes' labels with their dates.
  split->setSizes({290, 800});

  StatusBar1 = new QStatusBar(Client());
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  statusPanel0 = new QLabel(StatusBar1);
  statusPanel1 = new QLabel(StatusBar1);
  statusPanel0->setMinimumWidth(500);
  statusPanel1->setMinimumWidth(150);
  StatusBar1->addWidget(statusPanel0, 1);
  StatusBar1->addPermanentWidget(statusPanel1);
  outer->addWidget(StatusBar1);

  // The menu holds the reset entry and the grid-line switch. addColumnMenuEntries later appends
  // one checkable entry per column after the separator.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  N1_old = PopupMenu1->addAction(QStringLiteral("默认状态"));
  N1_old->setObjectName(QStringLiteral("N1_old"));
  menGridLine_old = PopupMenu1->addAction(QStringLiteral("显示网格"));
  menGridLine_old->setObjectName(QStringLiteral("menGridLine_old"));
  menGridLine_old->setCheckable(true);
  menGridLine_old->setChecked(true);
  PopupMenu1->addSeparator();
  connect(N1_old, &QAction::triggered, this, &TfrmDetail::N1_oldClick);
  connect(menGridLine_old, &QAction::triggered, this, &TfrmDetail::menGridLine_oldClick);
  connect(PopupMenu1, &QMenu::aboutToShow, this, &TfrmDetail::PopupMenu1Popup);

  connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { TreeView1Change(); });
  connect(dxButton1, &QPushButton::clicked, this, &TfrmDetail::dxButton1Click);
  connect(dxButton2, &QPushButton::clicked, this, &TfrmDetail::dxButton2Click);
  connect(chkNote, &QCheckBox::toggled, this, &TfrmDetail::chkNoteClick);
  connect(StringGrid1, &QTableView::doubleClicked, this, &TfrmDetail::StringGrid1DblClick);
  connect(StringGrid1, &QTableView::entered, this,
          [this](const QModelIndex& index) { memDetail->setText(SummaryText(index.row())); });
  // The moveSection calls in LayoutGridColumns also emit sectionMoved. positionsApplying_ stops
  // those from being stored as user moves.
  connect(header, &QHeaderView::sectionMoved, this, [this] {
    if (!positionsApplying_) StringGrid1ColumnMoved();
  });
  // The date display style only changes drawing, so a repaint is enough and no read is needed.
  connect(cbxDateShowStyle, &QComboBox::currentIndexChanged, this, [this](int index) {
    drawContext_.dateShowStyle = index;
    StringGrid1->viewport()->update();
  });
}

QString TfrmDetail::tipsHistory(int key) const { return q(language_.Text("Tips_History", key)); }
QString TfrmDetail::tipsMessage(int key) const { return q(language_.Text("Tips_Message", key)); }

// Columns take captions from their keys in kCaptionKeys. The column with key -1 gets its word
// through LanguageWord, which carries a built-in default.
QString TfrmDetail::caption(int column) const {
  const int key = kCaptionKeys[static_cast<std::size_t>(column)];
  const QString text = key < 0 ? kit::LanguageWord(language_, "Tips_History", {"151", "网时累计"}) : tipsHistory(key);
  // Without a language file the key keeps the captions distinct.
  return text.isEmpty() ? q(std::string(HistoryColumnKey(column))) : text;
}

void TfrmDetail::LoadLanguageTexts() {
  // Reloads the current language on every call, and everything below is rewritten from it.
  language_.LoadCurrent("Chinese");
  kit::ApplyLanguageFont(this, language_);
  // Each entry pairs a key in section control_history with the object name whose text that key
  // sets.
  static constexpr kit::ControlText kTexts[] = {
      {"0", "btnTimer"},
      {"1", "btnHTML"},
      {"2", "btnText"},
      {"3", "btnCorrect"},
      {"5", "lblFrom"},
      {"6", "lblTo"},
      {"10", "N1_old"},
      {"11", "menGridLine_old"},
      {"18", "btnReport"},
      {"19", "btnAnalyse"},
      {"23", "lblSortType"},
      // The browser's own controls that the section has no key for otherwise.
      {"100", "btnPrint"},
      {"101", "dxButton2"},
      {"102", "btnBackup"},
      {"103", "btnRestore"},
      {"104", "lblDateShowStyle"},
      {"105", "lblFeeStyle"},
      {"106", "dxButton1"},
      {"107", "chkNote"},
      {"108", "cbxSortType[0]"},
      {"109", "cbxSortType[1]"},
      {"110", "cbxDateShowStyle[0]"},
      {"111", "cbxDateShowStyle[1]"},
      {"112", "cbxFeeStyle[0]"},
      {"113", "cbxFeeStyle[1]"},
      {"114", "lblRefreshing"},
      {"115", "memDetail"},
  };
  kit::ApplyLanguageTexts(this, language_, "control_history", kTexts);
  // The editor, the analysis page and the forecast view take the same language, so one reload
  // keeps every page in step.
  if (editor_) editor_->LoadLanguageTexts(language_);
  analysisPage->LoadLanguageTexts();
  // findChild searches the whole child tree, so it reaches the forecast view inside the analysis
  // page.
  if (auto* forecastView = findChild<TForecastView*>()) forecastView->SetLanguage(language_);
  btnTimer->setToolTip(q(BackslashToLineBreak(language_.Text("Tips_History", 68))));
  btnCorrect->setToolTip(q(BackslashToLineBreak(language_.Text("Tips_History", 69))));
  btnText->setToolTip(kit::LanguageWord(language_, "Tips_History", {"241", "把列表写成文本文件 Dial.txt 并打开它"}));
  btnHTML->setToolTip(kit::LanguageWord(language_, "Tips_History", {"242", "把列表写成网页 Dial.htm 并打开它"}));
  btnPrint->setToolTip(kit::LanguageWord(language_, "Tips_History", {"243", "在默认打印机上打印列表"}));
  // Captions are rebuilt for every column in logical order. The menu entries and the detail text
  // take them from the model.
  QStringList captions;
  for (int c = 0; c < kHistoryColumnCount; ++c) captions << caption(c);
  model_->setCaptions(captions);
  // The grid is laid out for a small font: the date columns are drawn 190
  // wide and rows are 15 high.
  QFont gridFont = StringGrid1->font();
  gridFont.setPixelSize(10);
  StringGrid1->setFont(gridFont);
  drawContext_.packageText = tipsHistory(4);
  drawContext_.capText = tipsHistory(5);
  drawContext_.totalByteNone = tipsHistory(67);
  auto word = [this](const kit::WordText& w) { return kit::LanguageWord(language_, "Tips_History", w); };
  drawContext_.discountMark = word({"145", " (优惠)"});
  drawContext_.withinBase = word({"146", "基本流量"});
  drawContext_.needsCorrection = word({"220", "需校正"});
  // The hint's %1 takes the correction button's text. That text must already come from the
  // language, which ApplyLanguageTexts above has done.
  model_->setCorrectionHint(word({"221", "这条记录的结束早于开始：没有计费，也不计入合计。点击“%1”按钮可以校正它。"})
                                .arg(btnCorrect->text()));
  if (auto* header = qobject_cast<THistoryHeader*>(StringGrid1->horizontalHeader())) {
    header->dialWord = word({"147", "拨号"});
    header->onlineWord = word({"148", "上网"});
    header->hangupWord = word({"149", "挂断"});
    header->offlineWord = word({"150", "下网"});
  }
  drawContext_.accountNames = accountNames_;
  // Given to the draw context as a test of whether an account still has a settings key.
  drawContext_.accountKeyExists = [](const std::string& name) {
    return settings::OpenKey(settings::account::key, {name}).isOpen();
  };
}

// Rebuilds the tree from scratch. It holds the root, then five set nodes in fixed order, with
// account nodes under sets 0 and 2 and one node per month file under set 1. setNode and WndProc
// rely on this order.
void TfrmDetail::buildTree() {
  static constexpr const char* kSetDefaults[] = {"Current Records", "History Records", "Periods Records",
                                                 "Phone Records", "Dial to Net Records"};
  TreeView1->clear();
  auto* root = new QTreeWidgetItem(TreeView1, {QStringLiteral("HISTORY")});
  root->setData(0, kItemKind, static_cast<int>(NodeKind::kRoot));
  root->setIcon(0, HistoryIcon(HistoryPicture::kRoot));
  for (int set = 0; set < 5; ++set) {
    const QString text = q(language_.Text("control_history", 24 + set, kSetDefaults[set]));
    // A set's caption falls back to its built-in default when the language gives empty text.
    auto* node = new QTreeWidgetItem(root, {text.isEmpty() ? QString::fromLatin1(kSetDefaults[set]) : text});
    node->setData(0, kItemKind, static_cast<int>(NodeKind::kSet));
    node->setIcon(0, HistoryIcon(HistoryPicture::kSet));
    node->setData(0, kItemValue, set);
    if (set == 0 || set == 2) {
      for (std::size_t i = 0; i < accountNames_.size(); ++i) {
        auto* a = new QTreeWidgetItem(node, {q(accountNames_[i])});
        a->setData(0, kItemKind, static_cast<int>(NodeKind::kAccount));
        a->setIcon(0, HistoryIcon(HistoryPicture::kAccount));
        a->setData(0, kItemValue, static_cast<int>(i));
      }
    } else if (set == 1) {
      // A month file is named by its billing month; its records may lie in
      // the month after, so the label also says which dates it holds.
      const QString heldDates =
          kit::LanguageWord(language_, "Tips_History", {"236", "记录的日期：%1 至 %2（文件以结算月份命名）"});
      for (const std::string& file : MonthFileNames(FeeDirectory())) {
        QString label = q(MonthNodeText(file));
        QString hint;
        // The date span is added only when RecordFileDates finds one. Otherwise the node shows the
        // month alone and has an empty tool tip.
        if (const auto span = RecordFileDates(platform::joinPath(FeeDirectory(), file))) {
          const QString from = q(DateToYMDText(span->from)), to = q(DateToYMDText(span->to));
          label += QStringLiteral(" %1 ~ %2").arg(from, to);
          hint = QString(heldDates).arg(from, to);
        }
        auto* m = new QTreeWidgetItem(node, {label});
        m->setData(0, kItemKind, static_cast<int>(NodeKind::kMonth));
        m->setIcon(0, HistoryIcon(HistoryPicture::kMonth));
        m->setData(0, kItemValue, q(file));
        m->setToolTip(0, hint);
      }
    }
  }
  TreeView1->expandAll();
}

// Reselecting set 0 after the rebuild starts a fresh read of current records.
void TfrmDetail::RefreshTree() {
  buildTree();
  TreeView1->setCurrentItem(setNode(0));
}

// Returns null for any set outside the root's children, including when the tree is empty.
QTreeWidgetItem* TfrmDetail::setNode(int set) const {
  QTreeWidgetItem* root = TreeView1->topLevelItem(0);
  return root && set >= 0 && set < root->childCount() ? root->child(set) : nullptr;
}

void TfrmDetail::readSettings() {
  RegKey key = settings::OpenKey(hs::key, {}, true);
  // Counts uses of the browser. Hints stay on for the first nine uses regardless of the stored
  // switch.
  const int uses = settings::Read(key, hs::new_use_times) + 1;
  settings::Write(key, hs::new_use_times, uses);
  chkNote->setChecked(uses < 10 || settings::Read(key, hs::detail_says));
  // Called directly because setChecked emits toggled only on a change, and hintsOn_ must match the
  // box either way.
  chkNoteClick();
  // Stored indexes are clamped to the two entries of each combo box.
  cbxDateShowStyle->setCurrentIndex(std::clamp(settings::Read(key, hs::DateShowStyle), 0, 1));
  // Set explicitly because the index-changed handler does not run when the index stays at 0.
  drawContext_.dateShowStyle = cbxDateShowStyle->currentIndex();
  cbxSortType->setCurrentIndex(std::clamp(settings::Read(key, hs::Detail_SortType), 0, 1));
  // The fee style always starts at its first entry. writeSettings does not store it.
  cbxFeeStyle->setCurrentIndex(0);
  applyGridLines(settings::Read(key, hs::GridLine));
  // The stored period, worked out for today, fills both pickers, which start enabled.
  const HistoryPeriod period = StoredHistoryPeriod(Today());
  dtpFrom->setDate(toQDate(period.from));
  dtpTo->setDate(toQDate(period.to));
  colourPicker(dtpFrom, true);
  colourPicker(dtpTo, true);
}

void TfrmDetail::writeSettings() {
  RegKey key = settings::OpenKey(hs::key, {}, true);
  settings::Write(key, hs::detail_says, chkNote->isChecked());
  settings::Write(key, hs::DateShowStyle, cbxDateShowStyle->currentIndex());
  settings::Write(key, hs::Detail_SortType, cbxSortType->currentIndex());
  settings::Write(key, hs::GridLine, menGridLine_old->isChecked());
  // The period is stored as TDateTime values converted to double.
  settings::Write(key, hs::datefrom, static_cast<double>(fromQDate(dtpFrom->date())));
  settings::Write(key, hs::dateto, static_cast<double>(fromQDate(dtpTo->date())));
  writeWidths();
}

void TfrmDetail::applyGridLines(bool on) {
  menGridLine_old->setChecked(on);
  StringGrid1->setShowGrid(on);
}

// Gives, for each logical column, its visual position in the header.
ColumnPositions TfrmDetail::FindGridColumns() const {
  ColumnPositions p{};
  for (int c = 0; c < kHistoryColumnCount; ++c)
    p[static_cast<std::size_t>(c)] = StringGrid1->horizontalHeader()->visualIndex(c);
  return p;
}

// A hidden column is recorded as -1, the same mark that defaultWidths and applyWidths use.
std::array<int, kHistoryColumnCount> TfrmDetail::currentWidths() const {
  std::array<int, kHistoryColumnCount> w{};
  for (int c = 0; c < kHistoryColumnCount; ++c)
    w[static_cast<std::size_t>(c)] = StringGrid1->isColumnHidden(c) ? -1 : StringGrid1->columnWidth(c);
  return w;
}

void TfrmDetail::applyWidths(const std::array<int, kHistoryColumnCount>& widths) {
  for (int c = 0; c < kHistoryColumnCount; ++c) {
    int w = widths[static_cast<std::size_t>(c)];
    // The date columns are drawn 190 wide, the mark columns at most 15.
    if (w >= 0 && (c == kColStartDate || c == kColStopDate)) w = 190;
    if (w > 15 && (c == kColStartTag || c == kColStopTag)) w = 15;
    StringGrid1->setColumnHidden(c, w < 0);
    if (w >= 0) StringGrid1->setColumnWidth(c, w);
  }
}

// Widths are stored under each column's visual position rather than its logical index, which is
// how LayoutGridColumns reads them back.
void TfrmDetail::writeWidths() {
  RegKey key = settings::OpenKey(hs::key, {}, true);
  const std::array<int, kHistoryColumnCount> w = currentWidths();
  const ColumnPositions p = FindGridColumns();
  for (int c = 0; c < kHistoryColumnCount; ++c)
    settings::Write(key, hs::Grid_col, w[static_cast<std::size_t>(c)],
                    {std::to_string(p[static_cast<std::size_t>(c)])});
}

// Clears the grid and then places the columns. A reset first writes the default positions and
// widths to the settings. Either way the positions are read back, and each column takes the width
// stored at its position when there is one.
void TfrmDetail::LayoutGridColumns(bool reset) {
  model_->clear();
  std::array<int, kHistoryColumnCount> widths = defaultWidths();
  ColumnPositions positions = DefaultColumnPositions();
  RegKey key = settings::OpenKey(hs::key, {}, true);
  if (reset) {
    WriteColumnPositions(positions);
    for (int c = 0; c < kHistoryColumnCount; ++c)
      settings::Write(key, hs::Grid_col, widths[static_cast<std::size_t>(c)], {std::to_string(c)});
  }
  positions = ReadColumnPositions();
  for (int c = 0; c < kHistoryColumnCount; ++c) {
    const std::string n = std::to_string(positions[static_cast<std::size_t>(c)]);
    if (settings::Has(key, hs::Grid_col, {n}))
      widths[static_cast<std::size_t>(c)] = settings::Read(key, hs::Grid_col, {n});
  }
  // Without phone charging, the four phone columns are hidden whatever was stored.
  if (!phoneCharged_) {
    for (int c : {kColPDelay, kColPMin, kColPhoneFee, kColPTimes}) widths[static_cast<std::size_t>(c)] = -1;
  }
  // Apply positions: visual index p takes the column placed there.
  positionsApplying_ = true;
  QHeaderView* header = StringGrid1->horizontalHeader();
  // Fills visual positions from 0 upward, moving the column assigned to each position into it.
  // Earlier positions are already final, so with a permutation each move only shifts later
  // sections. For positions {2, 0, 1}, column 1 moves to 0, then column 2 to 1, and column 0 ends
  // at 2.
  for (int pos = 0; pos < kHistoryColumnCount; ++pos) {
    for (int c = 0; c < kHistoryColumnCount; ++c) {
      if (positions[static_cast<std::size_t>(c)] == pos) {
        header->moveSection(header->visualIndex(c), pos);
        break;
      }
    }
  }
  positionsApplying_ = false;
  applyWidths(widths);
}

void TfrmDetail::addColumnMenuEntries() {
  // Adds one entry per column in the current visual order, carrying its logical index. Showing a
  // column gives it 15 or 50 pixels, and every toggle stores the widths at once.
  for (int pos = 0; pos < kHistoryColumnCount; ++pos) {
    const int c = StringGrid1->horizontalHeader()->logicalIndex(pos);
    QAction* a = PopupMenu1->addAction(model_->captions().value(c));
    a->setCheckable(true);
    a->setData(c);
    columnActions_ << a;
    connect(a, &QAction::triggered, this, [this, a, c](bool on) {
      a->setChecked(on);
      StringGrid1->setColumnHidden(c, !on);
      if (on) StringGrid1->setColumnWidth(c, c == kColStartTag || c == kColStopTag ? 15 : 50);
      writeWidths();
    });
  }
  // Ticks the new entries to match the current hidden state.
  PopupMenu1Popup();
}

void TfrmDetail::PopupMenu1Popup() {
  for (QAction* a : columnActions_) a->setChecked(!StringGrid1->isColumnHidden(a->data().toInt()));
}

void TfrmDetail::showEvent(QShowEvent* e) {
  kit::TCustForm::showEvent(e);
  // Runs only on the first show, so the column entries are never added twice.
  if (activated_) return;
  activated_ = true;
  // FormActivate, the first time: the layout again and the column entries.
  if (!reader_) LayoutGridColumns(false);
  addColumnMenuEntries();
}

void TfrmDetail::N1_oldClick() { LayoutGridColumns(true); }

void TfrmDetail::menGridLine_oldClick() { applyGridLines(menGridLine_old->isChecked()); }

void TfrmDetail::dxButton1Click() { TreeView1Change(); }

// Runs act at once when no read is running. Otherwise it runs act once, on the next readFinished.
// The shared connection lets the slot disconnect itself, and using context as the receiver drops
// the call if context is destroyed first.
void TfrmDetail::whenIdle(QObject* context, const std::function<void()>& act) {
  if (!isReading()) {
    act();
    return;
  }
  auto once = std::make_shared<QMetaObject::Connection>();
  *once = connect(this, &TfrmDetail::readFinished, context, [once, act] {
    QObject::disconnect(*once);
    act();
  });
}

const core::HistoryTable& TfrmDetail::listedRows() const { return model_->table(); }

void TfrmDetail::showStatus(const QString& text, int ms) { StatusBar1->showMessage(text, ms); }

// Opens the menu just below the button's left edge.
void TfrmDetail::dxButton2Click() { PopupMenu1->popup(dxButton2->mapToGlobal(QPoint(0, dxButton2->height()))); }

void TfrmDetail::btnReportClick() { Notebook1->setActivePage(QStringLiteral("Table")); }

void TfrmDetail::btnAnalyseClick() { Notebook1->setActivePage(QStringLiteral("Report")); }

void TfrmDetail::chkNoteClick() {
  // Hints show only while the switch is on (the window's tool tips are
  // swallowed in eventFilter otherwise).
  hintsOn_ = chkNote->isChecked();
}

void TfrmDetail::TreeView1Change() {
  QTreeWidgetItem* node = TreeView1->currentItem();
  Notebook1->setActivePage(QStringLiteral("Table"));
  // Every node change shows the table page and scrolls the analysis back to its top.
  analysisPage->ScrollBox1->verticalScrollBar()->setValue(0);  // a new set's analysis starts at its top
  if (!node) return;
  // The status line names the node, prefixed by its parent unless that parent is the root.
  QString status = tipsHistory(136);
  if (node->parent() && node->parent() != TreeView1->topLevelItem(0))
    status += node->parent()->text(0) + QStringLiteral(" -> ");
  statusPanel0->setText(status + node->text(0));

  const auto kind = static_cast<NodeKind>(node->data(0, kItemKind).toInt());
  // A set node's own value is its set number. Other nodes take their parent's value, and the root,
  // which has no parent, gets -1.
  const int set = kind == NodeKind::kSet ? node->data(0, kItemValue).toInt()
                                         : (node->parent() ? node->parent()->data(0, kItemValue).toInt() : -1);
  // The root reads nothing and only lays the columns out again.
  if (kind == NodeKind::kRoot) {
    LayoutGridColumns(false);
    return;
  }
  // Set 0 reads the current records with the pickers greyed out.
  if (kind == NodeKind::kSet && set == 0) {
    settlementDay_ = AverageSettlementDay(accountNames_);
    colourPicker(dtpFrom, false);
    colourPicker(dtpTo, false);
    LayoutGridColumns(false);
    ReadCurrentRecords();
    return;
  }
  // Month nodes and the set 1 node read one month file. A month node first records which file into
  // monthFile_.
  if (kind == NodeKind::kMonth || (kind == NodeKind::kSet && set == 1)) {
    settlementDay_ = AverageSettlementDay(accountNames_);
    colourPicker(dtpFrom, false);
    colourPicker(dtpTo, false);
    LayoutGridColumns(false);
    if (kind == NodeKind::kMonth) monthFile_ = node->data(0, kItemValue).toString().toStdString();
    ReadMonthFile();
    return;
  }
  // Sets 2 to 4 and the account nodes.
  const bool periodMode = !(kind == NodeKind::kAccount && set == 0);
  colourPicker(dtpFrom, periodMode);
  colourPicker(dtpTo, periodMode);
  LayoutGridColumns(false);
  HistoryQuery q;
  // Indexed by set number; sets 1 and 2 both map to the periods selection. An account node then
  // replaces the selection with the account's name.
  static constexpr std::string_view kSetSelection[] = {kSelectCurrent, kSelectPeriods, kSelectPeriods, kSelectPhone,
                                                       kSelectNet};
  q.selection = std::string(kSetSelection[std::clamp(set, 0, 4)]);
  if (kind == NodeKind::kAccount) {
    const int index = node->data(0, kItemValue).toInt();
    q.selection = accountNames_[static_cast<std::size_t>(index)];
    // An account node uses its own settlement day, and any other node uses the average over all
    // accounts.
    settlementDay_ = AccountSettlementDay(q.selection);
  } else {
    settlementDay_ = AverageSettlementDay(accountNames_);
  }
  // Stored so that ReadPeriod builds on this query.
  lastQuery_ = q;
  ReadPeriod(periodMode);
}

void TfrmDetail::ReadCurrentRecords() { startRead(HistoryQuery{}); }

void TfrmDetail::ReadMonthFile() {
  HistoryQuery q;
  q.selection = std::string(kSelectPeriods);
  q.singleFile = true;
  q.monthFile = monthFile_;
  startRead(q);
}

void TfrmDetail::ReadPeriod(bool withDates) {
  // Starts from lastQuery_. Without dates, period is false and from and to are left as they were.
  HistoryQuery q = lastQuery_;
  q.period = withDates;
  if (withDates) {
    q.from = fromQDate(dtpFrom->date());
    q.to = fromQDate(dtpTo->date());
  }
  startRead(q);
}

void TfrmDetail::startRead(HistoryQuery query) {
  statusPanel1->setText(tipsMessage(77));
  // Only one reader exists at a time. A read asked for during another is refused with a message.
  if (reader_) {
    kit::ShowMessagePopup(tipsMessage(78) + QLatin1Char('\n') + tipsMessage(79));
    return;
  }
  lastQuery_ = query;
  HistoryReadOptions options = MachineHistoryOptions(accountNames_);
  // The fee style is fixed for the whole read and also given to the model for display.
  options.feeStyle = cbxFeeStyle->currentIndex() == 1 ? FeeStyle::kMils : FeeStyle::kCents;
  model_->setFeeStyle(options.feeStyle);
  options.phoneCharged = phoneCharged_;
  // The question is asked on the window's thread while the reader waits;
  // a window going meanwhile ends the wait (it waits for the reader).
  options.onDamaged = [this, closing = closing_](const std::string& file) {
    auto answer = std::make_shared<std::promise<DamagedChoice>>();
    std::future<DamagedChoice> chosen = answer->get_future();
    // The question runs queued on the window's thread while the reader thread polls the answer
    // every 50 ms. Once closing_ is set, the reader thread stops waiting and answers skip all
    // itself. askDamaged, when set, replaces the message box.
    QMetaObject::invokeMethod(
        this, [this, answer, file] { answer->set_value(askDamaged ? askDamaged(q(file)) : askUser(q(file))); },
        Qt::QueuedConnection);
    while (chosen.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
      if (*closing) return DamagedChoice::kSkipAll;
    return chosen.get();
  };
  // The reader takes the query and options, plus the current account table, which FinishReading
  // copies back from it.
  reader_ = new TReadGridRec(std::move(query), std::move(options), accounts_, this);
  // Rows arrive in batches through rowsPending, queued onto the window's thread.
  connect(reader_, &TReadGridRec::rowsPending, this, &TfrmDetail::takeRows, Qt::QueuedConnection);
  // Queued: FinishReading deletes the reader, which sends finished.
  connect(reader_, &TReadGridRec::finished, this, &TfrmDetail::FinishReading, Qt::QueuedConnection);
  // The grid is hidden and the model cleared before the thread starts, so the new rows never land
  // after old ones.
  HideGrid();
  reader_->start();
}

void TfrmDetail::HideGrid() {
  gridPanel->setCurrentWidget(lblRefreshing);
  model_->clear();
}

void TfrmDetail::takeRows() {
  // A queued rowsPending can arrive after FinishReading has deleted the reader, and this check
  // turns it into a no-op.
  if (reader_) model_->appendRows(reader_->takeRows());
}

void TfrmDetail::FinishReading() {
  if (!reader_) return;
  // Any rows still pending are taken before the totals are read and the reader is deleted.
  takeRows();
  totals_ = reader_->totals();
  accounts_ = reader_->accounts();
  delete reader_;
  reader_ = nullptr;
  gridPanel->setCurrentWidget(StringGrid1);
  totalsText_ = q(HistoryTotalsText(totals_, language_));
  statusPanel1->setText(tipsHistory(62));
  // The totals are appended to the status text that names the node.
  statusPanel0->setText(statusPanel0->text() + QLatin1Char(';') + totalsText_);
  if (totals_.needsCorrection > 0) {
    // Records that end before they start are listed (marked) but not
    // priced; the correction repairs them.
    const QString said =
        kit::LanguageWord(language_, "Tips_History",
                          {"222", "%1 条记录的结束早于开始（红色标出），未计入合计；点击“%2”按钮可以校正。"})
            .arg(totals_.needsCorrection)
            .arg(btnCorrect->text());
    statusPanel0->setText(statusPanel0->text() + QLatin1Char(' ') + said);
    kit::ShowMessagePopup(said, kNoticeMs);
  }
  memDetail->clear();
  // Every read ends sorted by start date in the chosen direction, and the analysis gets the
  // totals.
  SortGrid(kColStartDate);
  analysisPage->setRead(totals_, settlementDay_);
  // readFinished releases the actions that whenIdle queued.
  emit readFinished();
}

DamagedChoice TfrmDetail::askUser(const QString& file) {
  QMessageBox box(QMessageBox::Warning, windowTitle(),
                  tipsMessage(96) + QLatin1Char('\n') + file + QLatin1Char('\n') + tipsHistory(141),
                  QMessageBox::NoButton, this);
  // Empty language texts fall back to English button captions. Any result other than the first two
  // buttons counts as skip all.
  QPushButton* record = box.addButton(tipsHistory(142).isEmpty() ? QStringLiteral("Skip record") : tipsHistory(142),
                                      QMessageBox::AcceptRole);
  QPushButton* wholeFile = box.addButton(tipsHistory(143).isEmpty() ? QStringLiteral("Skip file") : tipsHistory(143),
                                         QMessageBox::RejectRole);
  box.addButton(tipsHistory(144).isEmpty() ? QStringLiteral("Skip all") : tipsHistory(144),
                QMessageBox::DestructiveRole);
  box.setDefaultButton(record);
  box.exec();
  if (box.clickedButton() == record) return DamagedChoice::kSkipRecord;
  if (box.clickedButton() == wholeFile) return DamagedChoice::kSkipFile;
  return DamagedChoice::kSkipAll;
}

void TfrmDetail::SortGrid(int column) {
  // An empty grid or an out-of-range column is ignored, including the -1 that logicalIndexAt gives
  // for a click past the last section.
  if (model_->rowCount() == 0 || column < 0 || column >= kHistoryColumnCount) return;
  // The refreshing label covers the grid during the sort, and the grid comes back only if it was
  // showing before.
  const bool shown = gridPanel->currentWidget() == StringGrid1;
  gridPanel->setCurrentWidget(lblRefreshing);
  model_->sortBy(column, cbxSortType->currentIndex() == 1);
  if (shown) gridPanel->setCurrentWidget(StringGrid1);
}

void TfrmDetail::StringGrid1ColumnMoved() {
  // A user move stores both the new positions and the widths, because widths are keyed by
  // position.
  WriteColumnPositions(FindGridColumns());
  writeWidths();
}

// Returns the rows in model order, with cells in the header's visual order; hidden columns are
// included.
std::vector<std::vector<std::string>> TfrmDetail::shownRows() const {
  std::vector<std::vector<std::string>> out;
  QHeaderView* header = StringGrid1->horizontalHeader();
  for (int r = 0; r < model_->rowCount(); ++r) {
    std::vector<std::string> cells;
    for (int pos = 0; pos < kHistoryColumnCount; ++pos) cells.push_back(model_->cell(r, header->logicalIndex(pos)));
    out.push_back(std::move(cells));
  }
  return out;
}

QString TfrmDetail::DetailText(int displayRow) const {
  if (displayRow < 0 || displayRow >= model_->rowCount()) return {};
  QString text;
  int entry = 0;
  QHeaderView* header = StringGrid1->horizontalHeader();
  const QString skip9 = tipsHistory(9), skip11 = tipsHistory(11);
  for (int pos = 0; pos < kHistoryColumnCount; ++pos) {
    const int c = header->logicalIndex(pos);
    const QString cap = model_->captions().value(c);
    // Mark columns and the columns whose captions equal texts 9 and 11 are left out. The emptiness
    // checks stop a missing text from matching an empty caption.
    if (c == kColStartTag || c == kColStopTag || (!skip9.isEmpty() && cap == skip9) ||
        (!skip11.isEmpty() && cap == skip11))
      continue;
    ++entry;
    text += QStringLiteral(" ■") + q(PadSpaces(cap.toStdString(), 9)) + QStringLiteral(": ") +
            q(PadSpaces(model_->cell(displayRow, c), 20)) + QStringLiteral("  ");
    // A line break follows entries 1, 3, 5 and so on, so the first entry stands alone and the
    // later ones come in pairs.
    if (entry % 2 == 1) text += QLatin1Char('\n');
  }
  return text + QStringLiteral("※") + statusPanel0->text();
}

QString TfrmDetail::SummaryText(int displayRow) const {
  // Falls back to the overall totals for a row outside the grid, an unknown account, or an index
  // beyond kMaxAccounts.
  if (displayRow < 0 || displayRow >= model_->rowCount()) return totalsText_;
  const std::string account = Trim(model_->cell(displayRow, kColConnect));
  const int index = FindAccountIndex(account, accountNames_);
  if (index < 0 || index >= kMaxAccounts) return totalsText_;
  const HistoryAccountTotals& a = totals_.accounts[static_cast<std::size_t>(index)];
  auto fee = [](long double v) { return QString::number(static_cast<double>(v), 'f', 2); };
  // The browser's own unit and label texts (Tips_History 137 to 139); the
  // monitor's Tips_Message 40 to 42 mean other things.
  return tipsMessage(71) + QLatin1Char(':') + q(account) + QLatin1Char(' ') + tipsMessage(66) + QLatin1Char(':') +
         fee(a.phoneFee) + tipsHistory(137) + QLatin1Char(';') + tipsMessage(62) + QLatin1Char(':') +
         q(SecondsToCnDuration(a.phoneMinutes * 60)) + QStringLiteral("; ") + tipsMessage(67) + QLatin1Char(':') +
         fee(a.netFee) + tipsHistory(139) + QLatin1Char(';') + tipsMessage(63) + QLatin1Char(':') +
         q(SecondsToCnDuration(a.netSeconds)) + QStringLiteral("; ") + tipsHistory(138) + QLatin1Char(':') +
         q(SecondsToHHMMSS(a.extraSeconds));
}

void TfrmDetail::StringGrid1DblClick() {
  const int row = StringGrid1->currentIndex().row();
  if (row < 0) return;
  // The note window is created once and reused. ShowModal blocks until it closes.
  if (!note_) {
    note_ = new kit::TfrmNote(this);
    note_->setWindowTitle(kit::LanguageWord(language_, "Tips_History", {"244", "记录详情"}));
  }
  note_->setText(DetailText(row));
  note_->ShowModal();
}

bool TfrmDetail::eventFilter(QObject* watched, QEvent* e) {
  // With hints off, tool tips are swallowed for any widget in this window. Other windows keep
  // theirs.
  if (e->type() == QEvent::ToolTip && !hintsOn_) {
    const auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->window() == this) return true;
  }
  // Until the grid exists, only the tool-tip rule applies.
  if (!StringGrid1) return kit::TCustForm::eventFilter(watched, e);
  QHeaderView* header = StringGrid1->horizontalHeader();
  if (e->type() == QEvent::KeyPress && watched == StringGrid1) {
    const auto* k = static_cast<QKeyEvent*>(e);
    // Enter or Return on the grid opens the same detail window as a double click.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      StringGrid1DblClick();
      return true;
    }
  }
  if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
    const auto* m = static_cast<QMouseEvent*>(e);
    if (watched == header->viewport()) {
      // A right click on the header sorts by the column under the pointer instead of showing a
      // context menu.
      SortGrid(header->logicalIndexAt(m->position().toPoint()));
      return true;
    }
    if (watched == StringGrid1->viewport()) {
      // Opens the menu 150 pixels to the right of the click.
      PopupMenu1->popup(m->globalPosition().toPoint() + QPoint(150, 0));
      return true;
    }
  }
  return kit::TCustForm::eventFilter(watched, e);
}

void TfrmDetail::WndProc(kit::UINT msg, kit::WPARAM wParam, kit::LPARAM lParam) {
  if (msg == kit::WM_DETAILVIEW_FIRST) {
    show();
    raise();
    activateWindow();
  } else if (msg > kit::WM_DETAILVIEW_FIRST && msg < kit::WM_DETAILVIEW_LAST) {
    show();
    raise();
    // A message between FIRST and LAST selects set msg - FIRST - 1, so FIRST + 3 selects set 2.
    // Reselecting the current node calls TreeView1Change directly, because setCurrentItem would
    // emit nothing.
    if (QTreeWidgetItem* node = setNode(static_cast<int>(msg - kit::WM_DETAILVIEW_FIRST - 1))) {
      if (TreeView1->currentItem() == node)
        TreeView1Change();
      else
        TreeView1->setCurrentItem(node);
    }
  } else if (msg == kit::WM_DETAILVIEW_LAST) {
    show();
    raise();
    Notebook1->setActivePage(QStringLiteral("Report"));
  } else {
    kit::TCustForm::WndProc(msg, wParam, lParam);
  }
}

void TfrmDetail::closeEvent(QCloseEvent* e) {
  if (reader_ || maintenance_->busy()) {
    e->ignore();  // a running read, copy or correction keeps the window
    return;
  }
  // The settings and the editor's supplement are saved only when the close goes ahead.
  writeSettings();
  editor_->SaveSupplement();
  kit::TCustForm::closeEvent(e);
}

}  // namespace tarrivo::history
