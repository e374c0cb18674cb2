// The telephone tariff pages: local call tariff, long-distance standards and
// code lists (seeded from feecnty.ini / feecity.ini).
#include "config/phonepages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/frmsetting.h"
#include "config/pagefields.h"
#include "config/pagewidgets.h"
#include "config/tariffpagetexts.h"
#include "config/toolboxtexts.h"
#include "core/listrows.h"
#include "core/pub.h"
#include "core/settings.h"
#include "core/winreg.h"
#include "kit/langtexts.h"
#include "kit/maskedit.h"
#include "kit/notebook.h"
#include "platform/codepage.h"
#include "platform/paths.h"

namespace tarrivo::config {

namespace {

namespace settings = core::settings;
using namespace fields;

// The price field after a code was added.
const char* const kFeeCleared = "000.00";

// The declarations of one long-distance kind.
struct Kind {
  // list is the key whose values hold the code list, one value per code with data "name[price]".
  // standard holds the single fields below. seed is the file that fills the list when the list key
  // cannot be opened.
  const settings::SettingKey* list;
  const settings::SettingKey* standard;
  const char* seed;
  // The two time windows, their agio rates, the unit count, the unit selector index and the
  // holiday box. loadKind and saveKind read and write each of these under the standard key.
  const settings::TimeTextSetting *tb1, *te1, *tb2, *te2;
  const settings::IntTextSetting *agio1, *agio2, *units;
  const settings::IntegerSetting* unitKind;
  const settings::BooleanSetting* holiday;
};

// Index 1 picks the domestic declarations. Every other index, including the -1 of a selector with
// nothing chosen, picks the international ones, in the same order as cbxPhone's two items.
const Kind& kind(int index) {
  namespace i = settings::international;
  namespace d = settings::domestic;
  static const Kind kinds[2] = {
      {&settings::internationalarea::key, &i::key, "feecnty.ini", &i::timeStart1, &i::timeStop1, &i::timeStart2,
       &i::timeStop2, &i::everyDayAgio, &i::SpecialDayAgio, &i::Pwhile, &i::cbdphour, &i::chkHoliday},
      {&settings::domesticarea::key, &d::key, "feecity.ini", &d::timeStart1, &d::timeStop1, &d::timeStart2,
       &d::timeStop2, &d::everyDayAgio, &d::SpecialDayAgio, &d::Pwhile, &d::cbdphour, &d::chkHoliday}};
  return kinds[index == 1 ? 1 : 0];
}

using widgets::fieldLabel;

// The text of setting v under k, with v.def passed as the fallback.
QString stored(const core::RegKey& k, const settings::Setting& v) { return q(k.text(v.name, v.def)); }

// The row's columns are code, name and price, which is the layout that saveKind and the edit
// buttons read back by column index.
void addCodeRow(QTreeWidget* list, const CallCodeRow& r) { new QTreeWidgetItem(list, {r.code, r.name, r.price}); }

}  // namespace

// Turns a seed line "code=name[price]" into a row. For "001=Name[0.80]", rest is "Name[0.80]",
// open is 4 and close is 9, so the price is mid(5, 4), which gives "0.80". A line without '=' is
// all code. A missing ']' lets the price run to the end of the line.
CallCodeRow ParseCallCodeLine(const QString& line) {
  CallCodeRow r;
  const int eq = line.indexOf('=');
  r.code = line.left(eq < 0 ? line.size() : eq).trimmed();
  const QString rest = eq < 0 ? QString() : line.mid(eq + 1);
  const int open = rest.indexOf('[');
  r.name = rest.left(open < 0 ? rest.size() : open).trimmed();
  if (open >= 0) {
    const int close = rest.indexOf(']', open);
    r.price = rest.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
  }
  return r;
}

// An unreadable file gives an empty list. The bytes are decoded by platform::textFromFile, and
// lines that are blank after trimming are skipped.
std::vector<CallCodeRow> ReadCallCodeSeed(const QString& path) {
  std::vector<CallCodeRow> rows;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return rows;
  const QByteArray bytes = f.readAll();
  const QString text =
      q(platform::textFromFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
  for (const QString& line : text.split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    rows.push_back(ParseCallCodeLine(line));
  }
  return rows;
}

// Builds both pages into pages "0" and "1" of the container "nbk_phn_step2". The language texts
// are applied last, because they find the controls by object name, so the controls must exist by
// then.
TPhoneTariffPages::TPhoneTariffPages(TFrmSetting& form) : QObject(&form), form_(form) {
  setObjectName("PhoneTariffPages");
  kit::TNotebook* book = form_.container("nbk_phn_step2");
  buildLocalPage(book->page("0"));
  buildLongDistancePage(book->page("1"));
  kit::ApplyLanguageTexts(&form_, form_.language(), kToolboxTextSection, PhonePageTexts());
}

// Lays the local tariff fields out in a two-column grid: a label in column 0 when the row has one,
// and the row's widgets packed to the left in column 1.
void TPhoneTariffPages::buildLocalPage(QWidget* page) {
  auto* col = new QVBoxLayout(page);
  auto* g = new QGridLayout;
  col->addLayout(g);
  col->addStretch();
  // Each call to line takes the next grid row.
  int row = 0;
  // A row: the label of `labelled` (when given), then the widgets.
  auto line = [&](QWidget* labelled, std::initializer_list<QWidget*> widgets) {
    if (labelled != nullptr) g->addWidget(fieldLabel(page, labelled), row, 0);
    auto* h = new QHBoxLayout;
    for (QWidget* w : widgets) h->addWidget(w);
    h->addStretch();
    g->addLayout(h, row++, 1);
  };
  mePphone = mask(page, "mePphone", kit::kMask3d2);
  edPcounter = mask(page, "edPcounter", kit::kMaskDigits3);
  cblphour = units(page, "cblphour");
  // The row's label is named after mePphone, the first field, and the unit selector picks hours,
  // minutes or seconds for the edPcounter count.
  line(mePphone, {mePphone, new QLabel("/", page), edPcounter, cblphour});
  chkFirstCall = new QCheckBox(page);
  chkFirstCall->setObjectName("chkFirstCall");
  meFirstCall = mask(page, "meFirstCall", kit::kMask3d2);
  // The check box carries its own caption, so this row has no label.
  line(nullptr, {chkFirstCall, meFirstCall});
  mePpt1 = mask(page, "mePpt1", kit::kMaskDigits3);
  mePpt2 = mask(page, "mePpt2", kit::kMaskDigits3);
  line(mePpt1, {mePpt1, mePpt2});
  mePprt0 = mask(page, "mePprt0", kit::kMaskHHMM);
  mePprt1 = mask(page, "mePprt1", kit::kMaskHHMM);
  mePprate = mask(page, "mePprate", kit::kMaskDigits2);
  line(mePprt0, {mePprt0, mePprt1, mePprate});
  chklocal = new QCheckBox(page);
  chklocal->setObjectName("chklocal");
  line(nullptr, {chklocal});
  mepday = mask(page, "mepday", kit::kMaskDigits2);
  chkbphone = new QCheckBox(page);
  chkbphone->setObjectName("chkbphone");
  line(mepday, {chkbphone, mepday});
  // A day that reads zero becomes "01", while an empty field is left alone. This setText raises
  // textChanged again, but "01" reads as 1, so it does not loop.
  connect(mepday, &QLineEdit::textChanged, this, [this] {
    const QString t = mepday->Text().trimmed();
    if (!t.isEmpty() && t.toInt() == 0) mepday->setText("01");
  });
}

void TPhoneTariffPages::buildLongDistancePage(QWidget* page) {
  auto* col = new QVBoxLayout(page);
  cbxPhone = new QComboBox(page);
  cbxPhone->setObjectName("cbxPhone");
  // Item 0 is international and item 1 is domestic, the indices that kind() maps.
  cbxPhone->addItems({QString(), QString()});  // international, domestic
  col->addWidget(cbxPhone);
  lvCountry = new QTreeWidget(page);
  lvCountry->setObjectName("lvCountry");
  lvCountry->setHeaderLabels({QString(), QString(), QString()});
  lvCountry->setRootIsDecorated(false);
  col->addWidget(lvCountry, 1);
  auto* h = new QHBoxLayout;
  edtCncode = new QLineEdit(page);
  edtCncode->setObjectName("edtCncode");
  edtCnName = new QLineEdit(page);
  edtCnName->setObjectName("edtCnName");
  edFee = mask(page, "edFee", kit::kMask3d2);
  auto* add = new QPushButton(page);
  // SpeedButton24 adds the edit fields as a row, and SpeedButton25 takes the selected row back
  // into them.
  add->setObjectName("SpeedButton24");
  auto* take = new QPushButton(page);
  take->setObjectName("SpeedButton25");
  for (QWidget* w : std::initializer_list<QWidget*>{edtCncode, edtCnName, edFee, add, take}) h->addWidget(w);
  col->addLayout(h);
  edtSearch = new QLineEdit(page);
  edtSearch->setObjectName("edtSearch");
  col->addWidget(edtSearch);
  auto* g = new QGridLayout;
  col->addLayout(g);
  pWhile = mask(page, "pWhile", kit::kMaskDigits3);
  cbdphour = units(page, "cbdphour");
  edTb1 = mask(page, "edTb1", kit::kMaskHHMM);
  edTe1 = mask(page, "edTe1", kit::kMaskHHMM);
  edAgio1 = mask(page, "edAgio1", kit::kMaskDigits2);
  edTb2 = mask(page, "edTb2", kit::kMaskHHMM);
  edTe2 = mask(page, "edTe2", kit::kMaskHHMM);
  edAgio2 = mask(page, "edAgio2", kit::kMaskDigits2);
  chkHoliday = new QCheckBox(page);
  chkHoliday->setObjectName("chkHoliday");
  // Each row but the last has a label named after its first field.
  const std::vector<QWidget*> rows[] = {
      {pWhile, cbdphour},
      {edTb1, edTe1, edAgio1},
      {edTb2, edTe2, edAgio2},
      {chkHoliday},
  };
  int r = 0;
  for (const auto& widgets : rows) {
    // The holiday box has no label.
    if (widgets.front() != chkHoliday) g->addWidget(fieldLabel(page, widgets.front()), r, 0);
    auto* line = new QHBoxLayout;
    for (QWidget* w : widgets) line->addWidget(w);
    line->addStretch();
    g->addLayout(line, r++, 1);
  }
  connect(add, &QPushButton::clicked, this, [this] { SpeedButton24Click(); });
  connect(take, &QPushButton::clicked, this, [this] { SpeedButton25Click(); });
  connect(edtSearch, &QLineEdit::textChanged, this, [this] { edtSearchChange(); });
  // The kind leaving the screen is saved before the chosen one is shown.
  connect(cbxPhone, &QComboBox::currentIndexChanged, this, [this](int index) {
    saveKind(shownKind_);
    loadKind(index);
  });
}

// Text fields get the stored text or its default. The unit index goes through setUnit, so a stored
// value outside 0 to 2 shows as minutes. The day is read as a number.
void TPhoneTariffPages::LoadLocalCallTariff() {
  namespace v = settings::local;
  const core::RegKey k = settings::OpenKey(v::key, {}, true);
  edPcounter->setText(stored(k, v::times));
  setUnit(cblphour, settings::Read(k, v::cblphour));
  mePphone->setText(stored(k, v::fees));
  chkFirstCall->setChecked(settings::Read(k, v::chkFirstCall));
  meFirstCall->setText(stored(k, v::FirstCall));
  mePpt1->setText(stored(k, v::agioSDelay));
  mePpt2->setText(stored(k, v::agioEDelay));
  mePprt0->setText(stored(k, v::agioSitem));
  mePprt1->setText(stored(k, v::agioEitem));
  mePprate->setText(stored(k, v::agioRate));
  chklocal->setChecked(settings::Read(k, v::agioHoliday));
  mepday->setText(QString::number(settings::Read(k, v::Day)));
  chkbphone->setChecked(settings::Read(k, v::canDay));
}

void TPhoneTariffPages::SaveLocalCallTariff() {
  namespace v = settings::local;
  const core::RegKey k = settings::OpenKey(v::key, {}, true);
  // When the key cannot be opened nothing is written and the on-screen values are lost.
  if (!k.isOpen()) return;
  // Each masked field is stored through norm, so blanks left in a mask are stored as zeros.
  settings::Write(k, v::times, s(norm(edPcounter)));
  settings::Write(k, v::cblphour, unitIndex(cblphour));
  settings::Write(k, v::fees, s(norm(mePphone)));
  settings::Write(k, v::chkFirstCall, chkFirstCall->isChecked());
  settings::Write(k, v::FirstCall, s(norm(meFirstCall)));
  settings::Write(k, v::agioSDelay, s(norm(mePpt1)));
  settings::Write(k, v::agioEDelay, s(norm(mePpt2)));
  settings::Write(k, v::agioSitem, s(norm(mePprt0)));
  settings::Write(k, v::agioEitem, s(norm(mePprt1)));
  settings::Write(k, v::agioRate, s(norm(mePprate)));
  settings::Write(k, v::agioHoliday, chklocal->isChecked());
  // The day is stored as an integer: "07" is stored as 7.
  settings::Write(k, v::Day, norm(mepday).toInt());
  settings::Write(k, v::canDay, chkbphone->isChecked());
}

// Fills the list and the standard fields for kind index, and records which kind is now shown so
// the next switch saves the right one.
void TPhoneTariffPages::loadKind(int index) {
  const Kind& kd = kind(index);
  shownKind_ = index == 1 ? 1 : 0;
  lvCountry->clear();
  // Each value is named by its code. Its data is split at the first '[' into name and price, in
  // the same way as the part after '=' in ParseCallCodeLine.
  if (core::RegKey list = settings::OpenKey(*kd.list); list.isOpen()) {
    for (const platform::RegValue& v : platform::RegListValues(list.handle())) {
      const QString data = q(list.text(v.name));
      const int open = data.indexOf('[');
      const int close = data.indexOf(']', open < 0 ? 0 : open);
      addCodeRow(lvCountry, {q(v.name), data.left(open < 0 ? data.size() : open),
                             open < 0 ? QString() : data.mid(open + 1, close < 0 ? -1 : close - open - 1)});
    }
  } else {
    // First use: the key is created and the list shows the shipped codes;
    // they are stored with the next save.
    settings::OpenKey(*kd.list, {}, true);
    // The seed file is looked for beside the program. If it cannot be read, the list simply stays
    // empty.
    const QString seed = q(platform::resolvePath(platform::joinPath(platform::programDir(), kd.seed)));
    for (const CallCodeRow& r : ReadCallCodeSeed(seed)) addCodeRow(lvCountry, r);
  }
  // The standard fields are read whether or not the list existed, with defaults for any value not
  // yet set.
  const core::RegKey k = settings::OpenKey(*kd.standard, {}, true);
  pWhile->setText(stored(k, *kd.units));
  setUnit(cbdphour, settings::Read(k, *kd.unitKind));
  edTb1->setText(stored(k, *kd.tb1));
  edTe1->setText(stored(k, *kd.te1));
  edAgio1->setText(stored(k, *kd.agio1));
  edTb2->setText(stored(k, *kd.tb2));
  edTe2->setText(stored(k, *kd.te2));
  edAgio2->setText(stored(k, *kd.agio2));
  chkHoliday->setChecked(settings::Read(k, *kd.holiday));
}

// Writes the list and the standard fields of kind index. The caller must pass the kind that is on
// screen, since the list widget holds only one kind at a time.
void TPhoneTariffPages::saveKind(int index) {
  const Kind& kd = kind(index);
  // The whole list in one change.
  std::vector<platform::RegValue> values;
  for (int i = 0; i < lvCountry->topLevelItemCount(); ++i) {
    const auto* it = lvCountry->topLevelItem(i);
    // The value's data is rebuilt as "name[price]", with the name trimmed and the price passed
    // through norm.
    const std::string data = core::ListRowData(s(it->text(1).trimmed() + "[" + norm(it->text(2)) + "]"));
    values.push_back({s(it->text(0).trimmed()), platform::REG_SZ, std::vector<std::uint8_t>(data.begin(), data.end())});
  }
  // Rows deleted on screen are gone from the key after this, because the list key receives the
  // whole new set of values at once.
  settings::OpenKey(*kd.list, {}, true).replaceValues(values);
  const core::RegKey k = settings::OpenKey(*kd.standard, {}, true);
  settings::Write(k, *kd.units, s(norm(pWhile)));
  settings::Write(k, *kd.unitKind, unitIndex(cbdphour));
  settings::Write(k, *kd.tb1, s(norm(edTb1)));
  settings::Write(k, *kd.te1, s(norm(edTe1)));
  settings::Write(k, *kd.agio1, s(norm(edAgio1)));
  settings::Write(k, *kd.tb2, s(norm(edTb2)));
  settings::Write(k, *kd.te2, s(norm(edTe2)));
  settings::Write(k, *kd.agio2, s(norm(edAgio2)));
  settings::Write(k, *kd.holiday, chkHoliday->isChecked());
}

void TPhoneTariffPages::SaveOnClose() {
  // With item 1 shown only SaveDomesticTariffs runs, with item 0 only SaveCountryTariffs runs, and
  // with no item chosen (-1) both run. The local tariff is saved in every case.
  if (cbxPhone->currentIndex() != 0) SaveDomesticTariffs();
  SaveLocalCallTariff();
  if (cbxPhone->currentIndex() != 1) SaveCountryTariffs();
}

// Adding a code replaces any row with exactly that code, so each code appears at most once. The
// loop walks backwards so that taking a row out does not shift the rows still to be checked.
void TPhoneTariffPages::SpeedButton24Click() {
  const QString code = edtCncode->text().trimmed();
  for (int i = lvCountry->topLevelItemCount() - 1; i >= 0; --i)
    if (lvCountry->topLevelItem(i)->text(0) == code) delete lvCountry->takeTopLevelItem(i);
  addCodeRow(lvCountry, {code, edtCnName->text().trimmed(), norm(edFee)});
  edtCncode->clear();
  edtCnName->clear();
  // The fee field is reset to "000.00" so the next code starts with a cleared price.
  edFee->setText(QString::fromLatin1(kFeeCleared));
}

void TPhoneTariffPages::SpeedButton25Click() {
  // With an empty list there is nothing to take.
  if (lvCountry->topLevelItemCount() == 0) return;
  const auto sel = lvCountry->selectedItems();
  // The first selected row is taken, or the first row when nothing is selected. Its texts go into
  // the edit fields and the row is deleted, so a changed entry is put back with the add button.
  QTreeWidgetItem* it = sel.isEmpty() ? lvCountry->topLevelItem(0) : sel.first();
  edtCncode->setText(it->text(0));
  edtCnName->setText(it->text(1));
  edFee->setText(it->text(2));
  delete it;
}

// A code that starts with the text (any case), else a name that holds it.
void TPhoneTariffPages::edtSearchChange() {
  // Empty search text leaves the fields as they are.
  const QString t = edtSearch->text().trimmed();
  if (t.isEmpty()) return;
  QTreeWidgetItem* match = nullptr;
  // Code prefixes are tried first, ignoring case. Only when none matches are the names searched,
  // and that search is case-sensitive.
  for (int i = 0; i < lvCountry->topLevelItemCount() && match == nullptr; ++i)
    if (lvCountry->topLevelItem(i)->text(0).startsWith(t, Qt::CaseInsensitive)) match = lvCountry->topLevelItem(i);
  for (int i = 0; i < lvCountry->topLevelItemCount() && match == nullptr; ++i)
    if (lvCountry->topLevelItem(i)->text(1).contains(t)) match = lvCountry->topLevelItem(i);
  // The match is copied into the edit fields. The list's selection is not changed.
  if (match == nullptr) return;
  edtCncode->setText(match->text(0));
  edtCnName->setText(match->text(1));
  edFee->setText(match->text(2));
}

}  // namespace tarrivo::config
