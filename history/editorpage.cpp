/*
 * Backs the Editor page. Each account's pre-metering fee and time are kept in its settings key
 * under pastFee and pastTime. LoadSupplement turns them into grid text with the Supplement*Text
 * forms. cellChanged checks each edit against the Acceptable patterns and puts back the last
 * accepted text when one is refused, and SaveSupplement parses the cells and writes them back.
 * TEditorCellDelegate paints every cell itself, drawing the fixed header row and account column
 * differently from the value cells.
 */
#include "history/editorpage.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "core/settings/settings.h"
#include "core/text/pub.h"
#include "history/celldraw.h"
#include "history/reportbuttons.h"
#include "kit/langtexts.h"
#include "kit/msg.h"
#include "kit/qtext.h"

namespace tarrivo::history {

namespace {

namespace acc = core::settings::account;

constexpr int kColumnWidth = 180;
constexpr int kRowHeight = 18;
// Windows colour values (0xBBGGRR).
constexpr unsigned kHeaderFill = 0xF9F7F4;
constexpr unsigned kHeaderInk = 0xAC6320;
constexpr unsigned kCellFill = 0x67D8F3;

constexpr const char* kNoteText =
    "在使用网费清单进行计费前,你可能已经上网了一段时间,请将未被记录的上网时间和费用填写在这里,"
    "以便与使用本软件后的计费记录进行累计。（按“回车”键或点击相应空格进行编辑。）";
constexpr const char* kWarningText = "如果不需要对未被计录的时段和费用进行计费修正,请不要填写本栏,以免产生计费错误。";

using kit::q;

}  // namespace

// The sign is removed before formatting and put back as a prefix, so -3,725 seconds becomes "- "
// followed by the text for 3,725.
std::string SupplementTimeText(long long seconds) {
  const std::string hms = core::SecondsToHHMMSS(seconds < 0 ? -seconds : seconds);
  return seconds < 0 ? "- " + hms : hms;
}

std::string SupplementFeeText(long double amount) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2Lf", amount);
  const std::string t = text;
  return t == "-0.00" ? "0.00" : t;  // a tiny negative amount is no amount
}

long long SupplementTimeSeconds(const std::string& text) { return core::HMSTextToSeconds(text); }

bool SupplementTimeAcceptable(const QString& text) {
  // An optional minus with spaces, 1 to 6 hour digits, then minutes and seconds of one or two
  // digits below 60: "- 1:5:09" passes, "1:60:00" and "12:30" do not. The expression is static, so
  // it is compiled once.
  static const QRegularExpression time(QStringLiteral("^(-\\s*)?\\d{1,6}:[0-5]?\\d:[0-5]?\\d$"));
  const QString t = text.trimmed();
  return t.isEmpty() || time.match(t).hasMatch();
}

bool SupplementFeeAcceptable(const QString& text) {
  // An optional sign, then up to nine whole digits with an optional fraction, or only a fraction:
  // "12." and ".5" pass, "1e3" and "1,5" do not.
  static const QRegularExpression amount(QStringLiteral("^[-+]?(\\d{1,9}(\\.\\d*)?|\\.\\d+)$"));
  const QString t = text.trimmed();
  return t.isEmpty() || amount.match(t).hasMatch();
}

long double SupplementFeeAmount(const std::string& text) {
  const long double v = core::StrToExtendedDef(text, 0);
  // An infinite or NaN result becomes 0, the same as an unreadable text.
  return std::isfinite(static_cast<double>(v)) ? v : 0;
}

TEditorPage::TEditorPage(std::vector<std::string> accountNames, QWidget* parent)
    : QWidget(parent), accountNames_(std::move(accountNames)) {
  setObjectName(QStringLiteral("EditorPage"));
  // A parent without a layout gets a zero-margin one that this page fills; a parent that already
  // has a layout must place the page itself.
  if (parent && !parent->layout()) {
    auto* host = new QVBoxLayout(parent);
    host->setContentsMargins(0, 0, 0, 0);
    host->addWidget(this);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  lblEditorNote = new QLabel(QString::fromUtf8(kNoteText), this);
  lblEditorNote->setObjectName(QStringLiteral("lblEditorNote"));
  lblEditorNote->setWordWrap(true);
  layout->addWidget(lblEditorNote);

  // One extra row holds the headers.
  StringGrid2 = new QTableWidget(static_cast<int>(accountNames_.size()) + 1, 3, this);
  StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
  StringGrid2->horizontalHeader()->hide();
  StringGrid2->verticalHeader()->hide();
  StringGrid2->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
  StringGrid2->verticalHeader()->setMinimumSectionSize(kRowHeight);
  StringGrid2->verticalHeader()->setDefaultSectionSize(kRowHeight);
  StringGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
  // A click on a cell edits it, as does "Return" (eventFilter) or typing.
  StringGrid2->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                               QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
  StringGrid2->setItemDelegate(new TEditorCellDelegate(StringGrid2));
  StringGrid2->installEventFilter(this);
  // Every cell gets an item, so the later item() calls need no null check; header and account
  // cells are only enabled, neither editable nor selectable.
  for (int r = 0; r < StringGrid2->rowCount(); ++r) {
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem;
      // The header row and the account names are not edited.
      if (r == 0 || c == kColAccount) item->setFlags(Qt::ItemIsEnabled);
      StringGrid2->setItem(r, c, item);
    }
  }
  for (std::size_t i = 0; i < accountNames_.size(); ++i)
    StringGrid2->item(static_cast<int>(i) + 1, kColAccount)->setText(q(accountNames_[i]));
  // Indexed directly by grid row; entry 0, the header row, stays unused.
  accepted_.resize(accountNames_.size() + 1);
  // Default refusal handler; tests replace refuse to catch the message.
  refuse = [](const QString& why) { kit::ShowMessagePopup(why, kNoticeMs); };
  // This is connected before LoadSupplement runs below, so the loaded texts pass through
  // cellChanged and become the accepted values; otherwise accepted_ would stay empty and a refused
  // edit would put back an empty cell.
  connect(StringGrid2, &QTableWidget::itemChanged, this, &TEditorPage::cellChanged);
  layout->addWidget(StringGrid2, 1);

  lblEditorWarning = new QLabel(QString::fromUtf8(kWarningText), this);
  lblEditorWarning->setObjectName(QStringLiteral("lblEditorWarning"));
  lblEditorWarning->setWordWrap(true);
  layout->addWidget(lblEditorWarning);

  LoadSupplement();
}

// Must run before any edit can be refused, because feeRefused_ and timeRefused_ hold the %1
// templates cellChanged fills, and they stay empty until here.
void TEditorPage::LoadLanguageTexts(const core::TLanguage& language) {
  auto word = [&](const kit::WordText& w) { return kit::LanguageWord(language, "control_history", w); };
  StringGrid2->item(0, kColAccount)->setText(word({"7", "帐号名称"}));
  StringGrid2->item(0, kColFee)->setText(word({"8", "已产生费用(单位：元)"}));
  StringGrid2->item(0, kColTime)->setText(word({"9", "已用时间(格式：HH:MM:SS)"}));
  lblEditorNote->setText(word({"21", kNoteText}));
  lblEditorWarning->setText(word({"22", kWarningText}));
  auto tip = [&](const kit::WordText& w) { return kit::LanguageWord(language, "Tips_History", w); };
  feeRefused_ = tip({"237", "“%1”不是有效的费用，请输入如 12.50 的金额；原值已保留。"});
  timeRefused_ = tip({"238", "“%1”不是有效的时间，请按“时:分:秒”输入（分和秒小于 60）；原值已保留。"});
}

void TEditorPage::LoadSupplement() {
  for (std::size_t i = 0; i < accountNames_.size(); ++i) {
    // Opened without creating it, unlike the write in SaveSupplement.
    const core::RegKey key = core::settings::OpenKey(acc::key, {accountNames_[i]});
    const long long seconds = SupplementTimeSeconds(core::settings::Read(key, acc::pastTime));
    const long double amount = core::settings::Read(key, acc::pastFee);
    const int row = static_cast<int>(i) + 1;
    StringGrid2->item(row, kColFee)->setText(q(SupplementFeeText(amount)));
    StringGrid2->item(row, kColTime)->setText(q(SupplementTimeText(seconds)));
  }
}

void TEditorPage::cellChanged(QTableWidgetItem* item) {
  const int row = item->row(), column = item->column();
  // Ignores the header row, rows beyond accepted_, the account column, and the itemChanged raised
  // by the put-back below.
  if (restoring_ || row <= 0 || row >= static_cast<int>(accepted_.size()) || column == kColAccount) return;
  QString& kept = accepted_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  const QString typed = item->text();
  const bool fine = column == kColFee ? SupplementFeeAcceptable(typed) : SupplementTimeAcceptable(typed);
  if (fine) {
    // kept is a reference, so this updates accepted_.
    kept = typed;
    return;
  }
  // A value that would be stored as 0 without a word is refused: the old
  // one stays and the user is told why.
  restoring_ = true;
  item->setText(kept);
  restoring_ = false;
  // The cell already shows the old value when the notice appears; %1 becomes the refused text.
  if (refuse) refuse((column == kColFee ? feeRefused_ : timeRefused_).arg(typed));
}

void TEditorPage::SaveSupplement() {
  // Moving off the current cell commits an open editor's text.
  StringGrid2->setCurrentIndex(QModelIndex());
  for (std::size_t i = 0; i < accountNames_.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    const long double amount = SupplementFeeAmount(StringGrid2->item(row, kColFee)->text().toStdString());
    const long long seconds = SupplementTimeSeconds(StringGrid2->item(row, kColTime)->text().toStdString());
    // An account without stored settings gets none made for an empty supplement.
    if (seconds == 0 && SupplementFeeText(amount) == "0.00" &&
        !core::settings::OpenKey(acc::key, {accountNames_[i]}).isOpen())
      continue;
    const core::RegKey key = core::settings::OpenKey(acc::key, {accountNames_[i]}, true);
    core::settings::Write(key, acc::pastFee, SupplementFeeText(amount));
    core::settings::Write(key, acc::pastTime, SupplementTimeText(seconds));
  }
}

bool TEditorPage::eventFilter(QObject* watched, QEvent* e) {
  // "Return" opens the current cell for editing (while a cell is edited its
  // editor has the keys).
  if (watched == StringGrid2 && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    const QModelIndex current = StringGrid2->currentIndex();
    // Header and account cells lack ItemIsEditable, so Return on them falls through to the default
    // handling.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid() &&
        (current.flags() & Qt::ItemIsEditable)) {
      StringGrid2->edit(current);
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void TEditorCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QRect r = option.rect;
  const QString text = index.data(Qt::DisplayRole).toString();
  painter->save();
  painter->setFont(option.font);
  auto ink = [&](const QColor& colour, int dx, int dy) {
    painter->setPen(colour);
    painter->drawText(r.translated(dx, dy), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  };
  // Later passes cover earlier ones: fixed cells draw gray text, then white two pixels down-right,
  // then the ink one pixel down-right; value cells draw silver, then blue one pixel off. No
  // selection or focus is drawn.
  if (index.row() == 0 || index.column() == TEditorPage::kColAccount) {
    painter->fillRect(r, BgrColor(kHeaderFill));
    ink(Qt::gray, 0, 0);
    ink(Qt::white, 2, 2);
    ink(BgrColor(kHeaderInk), 1, 1);
  } else {
    painter->fillRect(r, BgrColor(kCellFill));
    ink(QColor(0xC0, 0xC0, 0xC0), 0, 0);
    ink(Qt::blue, 1, 1);
  }
  painter->restore();
}

}  // namespace tarrivo::history
