// The telephone tariff pages: local call tariff, long-distance standards and
// code lists (seeded from feecnty.ini / feecity.ini).
#include "config/telephone/phonepages.h"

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

#include <cstdlib>

#include "config/pages/pagefields.h"
#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "config/pages/toolboxtexts.h"
#include "config/tariff/tariffpagetexts.h"
#include "core/settings/listrows.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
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

using widgets::fieldLabel;

// Appends one top-level row whose columns 0, 1 and 2 hold code, name and price; the tree owns the
// new item.
void addCodeRow(QTreeWidget* list, const CallCodeRow& r) { new QTreeWidgetItem(list, {r.code, r.name, r.price}); }

}  // namespace

// Splits at the first '=' into code and rest, then takes the name from the rest up to the first
// '[' and the price from between that '[' and the next ']'. For example, "852 = Hong Kong
// [001.20]" gives code "852", name "Hong Kong" and price "001.20".
CallCodeRow ParseCallCodeLine(const QString& line) {
  CallCodeRow r;
  const int eq = line.indexOf('=');
  // With no '=' the whole line is the code, and name and price stay empty.
  r.code = line.left(eq < 0 ? line.size() : eq).trimmed();
  const QString rest = eq < 0 ? QString() : line.mid(eq + 1);
  const int open = rest.indexOf('[');
  r.name = rest.left(open < 0 ? rest.size() : open).trimmed();
  // With no '[' the price stays empty.
  if (open >= 0) {
    const int close = rest.indexOf(']', open);
    // With no closing ']' the price runs to the end of the line (mid with -1). Every part is
    // trimmed, so a '\r' left by CRLF line ends never reaches a field.
    r.price = rest.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
  }
  return r;
}

std::vector<CallCodeRow> ReadCallCodeSeed(const QString& path) {
  std::vector<CallCodeRow> rows;
  QFile f(path);
  // A file that cannot be opened gives an empty list, not an error.
  if (!f.open(QIODevice::ReadOnly)) return rows;
  const QByteArray bytes = f.readAll();
  const QString text =
      q(platform::textFromFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
  // Lines are split on '\n' only.
  for (const QString& line : text.split('\n')) {
    // Only blank lines are skipped; a line of text without '=' still becomes a row, holding only a
    // code.
    if (line.trimmed().isEmpty()) continue;
    rows.push_back(ParseCallCodeLine(line));
  }
  return rows;
}

// --- The local tariff.

TLocalCallPage::TLocalCallPage(QWidget* parent) : QWidget(parent) {
  setObjectName("localCallPage");
  auto* col = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  col->addLayout(g);
  // The stretch holds the grid at the top of the page.
  col->addStretch();
  // The next grid row, shared with `line` by reference; each call to `line` takes one row and
  // advances it.
  int row = 0;
  // A row: the label of `labelled` (when given), then the widgets.
  auto line = [&](QWidget* labelled, std::initializer_list<QWidget*> widgets) {
    // Column 0 holds the label made for the given widget; rows without one leave column 0 empty,
    // and their widgets go in column 1.
    if (labelled != nullptr) g->addWidget(fieldLabel(this, labelled), row, 0);
    auto* h = new QHBoxLayout;
    for (QWidget* w : widgets) h->addWidget(w);
    h->addStretch();
    g->addLayout(h, row++, 1);
  };
  mePphone = fields::mask(this, "mePphone", kit::kMask3d2);
  edPcounter = fields::mask(this, "edPcounter", kit::kMaskDigits3);
  cblphour = units(this, "cblphour");
  line(mePphone, {mePphone, new QLabel("/", this), edPcounter, cblphour});
  chkFirstCall = new QCheckBox(this);
  chkFirstCall->setObjectName("chkFirstCall");
  meFirstCall = fields::mask(this, "meFirstCall", kit::kMask3d2);
  line(nullptr, {chkFirstCall, meFirstCall});
  mePpt1 = fields::mask(this, "mePpt1", kit::kMaskDigits3);
  mePpt2 = fields::mask(this, "mePpt2", kit::kMaskDigits3);
  line(mePpt1, {mePpt1, mePpt2});
  mePprt0 = fields::mask(this, "mePprt0", kit::kMaskHHMM);
  mePprt1 = fields::mask(this, "mePprt1", kit::kMaskHHMM);
  mePprate = fields::mask(this, "mePprate", kit::kMaskDigits2);
  line(mePprt0, {mePprt0, mePprt1, mePprate});
  chklocal = new QCheckBox(this);
  chklocal->setObjectName("chklocal");
  line(nullptr, {chklocal});
  mepday = fields::mask(this, "mepday", kit::kMaskDigits2);
  chkbphone = new QCheckBox(this);
  chkbphone->setObjectName("chkbphone");
  line(mepday, {chkbphone, mepday});
  // A non-empty entry that reads as 0 (such as "00", or text toInt cannot parse) becomes "01". An
  // empty entry is left so the user can type again. The reset fires textChanged once more with
  // "01", which is not 0, so it does not loop.
  connect(mepday, &QLineEdit::textChanged, this, [this] {
    const QString t = mepday->Text().trimmed();
    if (!t.isEmpty() && t.toInt() == 0) mepday->setText("01");
  });
}

// --- The long-distance tariffs.

TLongDistancePage::TLongDistancePage(QWidget* parent) : QWidget(parent) {
  setObjectName("longDistancePage");
  auto* col = new QVBoxLayout(this);
  cbxPhone = new QComboBox(this);
  cbxPhone->setObjectName("cbxPhone");
  // Index 0 is international and index 1 domestic (see kind()); the texts are left empty here.
  cbxPhone->addItems({QString(), QString()});  // international, domestic
  col->addWidget(cbxPhone);
  lvCountry = new QTreeWidget(this);
  lvCountry->setObjectName("lvCountry");
  // Three columns in the order code, name, price, as addCodeRow and codeRows use them.
  lvCountry->setHeaderLabels({QString(), QString(), QString()});
  lvCountry->setRootIsDecorated(false);
  // Stretch factor 1 gives the code list all spare height.
  col->addWidget(lvCountry, 1);
  auto* h = new QHBoxLayout;
  edtCncode = new QLineEdit(this);
  edtCncode->setObjectName("edtCncode");
  edtCnName = new QLineEdit(this);
  edtCnName->setObjectName("edtCnName");
  edFee = fields::mask(this, "edFee", kit::kMask3d2);
  auto* add = new QPushButton(this);
  add->setObjectName("SpeedButton24");
  auto* take = new QPushButton(this);
  take->setObjectName("SpeedButton25");
  for (QWidget* w : std::initializer_list<QWidget*>{edtCncode, edtCnName, edFee, add, take}) h->addWidget(w);
  col->addLayout(h);
  edtSearch = new QLineEdit(this);
  edtSearch->setObjectName("edtSearch");
  col->addWidget(edtSearch);
  auto* g = new QGridLayout;
  col->addLayout(g);
  pWhile = fields::mask(this, "pWhile", kit::kMaskDigits3);
  cbdphour = units(this, "cbdphour");
  edTb1 = fields::mask(this, "edTb1", kit::kMaskHHMM);
  edTe1 = fields::mask(this, "edTe1", kit::kMaskHHMM);
  edAgio1 = fields::mask(this, "edAgio1", kit::kMaskDigits2);
  edTb2 = fields::mask(this, "edTb2", kit::kMaskHHMM);
  edTe2 = fields::mask(this, "edTe2", kit::kMaskHHMM);
  edAgio2 = fields::mask(this, "edAgio2", kit::kMaskDigits2);
  chkHoliday = new QCheckBox(this);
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
    // The checkbox row has no label; every other row is labelled after its first field.
    if (widgets.front() != chkHoliday) g->addWidget(fieldLabel(this, widgets.front()), r, 0);
    auto* line = new QHBoxLayout;
    for (QWidget* w : widgets) line->addWidget(w);
    line->addStretch();
    g->addLayout(line, r++, 1);
  }
  connect(add, &QPushButton::clicked, this, &TLongDistancePage::SpeedButton24Click);
  connect(take, &QPushButton::clicked, this, &TLongDistancePage::SpeedButton25Click);
  connect(edtSearch, &QLineEdit::textChanged, this, &TLongDistancePage::edtSearchChange);
  // The index change is only passed on as kindChosen, and the page keeps its contents.
  // TPhoneTariffPages saves the old kind and loads the new one.
  connect(cbxPhone, &QComboBox::currentIndexChanged, this, &TLongDistancePage::kindChosen);
}

// --- The values behind the pages: the telephone part of the backup file's
// form (core/formats/backupfile.h), read and written by core. The long-distance
// kind not on screen waits there; the local tariff and the kind on screen
// are their controls.

namespace {

// Kind 1 maps to the domestic section and list; any other kind maps to the international ones.
const char* standardSection(int kind) { return kind == 1 ? "0086_standard" : "Country_standard"; }
std::size_t codeList(int kind) { return kind == 1 ? core::kFbkDomesticArea : core::kFbkForeignArea; }
// The only sections the telephone pages own; Take and Give copy values of these sections and leave
// all others alone.
bool telephoneSection(std::string_view section) {
  return section == "0086_standard" || section == "Country_standard" || section == "local";
}

}  // namespace

namespace {

PhoneBinding number(kit::TMaskEdit* e) {
  // Reading normalizes the text through NormalizeNumberText, while writing puts the stored text in
  // as it is.
  return PhoneBinding{[e] { return core::NormalizeNumberText(s(e->Text())); },
                      [e](const std::string& v) { e->setText(q(v)); }};
}
PhoneBinding box(QCheckBox* c) {
  // Only exactly "1" checks the box; any other text, empty included, unchecks it.
  return PhoneBinding{[c] { return std::string(c->isChecked() ? "1" : "0"); },
                      [c](const std::string& v) { c->setChecked(v == "1"); }};
}
PhoneBinding unit(QComboBox* c) {
  // The unit index is stored as decimal text; text atoi cannot read gives index 0.
  return PhoneBinding{[c] { return std::to_string(unitIndex(c)); },
                      [c](const std::string& v) { setUnit(c, std::atoi(v.c_str())); }};
}
PhoneBinding keyed(const char* key, PhoneBinding b) {
  b.key = key;
  return b;
}

}  // namespace

// Each call builds fresh closures over this page's controls, so they are valid only while the page
// lives.
std::vector<PhoneBinding> TLocalCallPage::bindings() const {
  return {
      keyed("times", number(edPcounter)),
      keyed("fees", number(mePphone)),
      keyed("FirstCall", number(meFirstCall)),
      keyed("agioSDelay", number(mePpt1)),
      keyed("agioEDelay", number(mePpt2)),
      keyed("agioSitem", number(mePprt0)),
      keyed("agioEitem", number(mePprt1)),
      keyed("agioRate", number(mePprate)),
      keyed("chkfirstCall", box(chkFirstCall)),
      keyed("agioHoliday", box(chklocal)),
      keyed("cblphour", unit(cblphour)),
      keyed("day", PhoneBinding{[this] { return std::to_string(std::max(norm(mepday).toInt(), 1)); },
                                [this](const std::string& v) { mepday->setText(q(v)); }}),
      keyed("balance", box(chkbphone)),
  };
}

std::vector<PhoneBinding> TLongDistancePage::bindings() const {
  return {
      keyed("Pwhile", number(pWhile)),          keyed("timeStart1", number(edTb1)),   keyed("timeStop1", number(edTe1)),
      keyed("everyDayAgio", number(edAgio1)),   keyed("timeStart2", number(edTb2)),   keyed("timeStop2", number(edTe2)),
      keyed("SpecialDayAgio", number(edAgio2)), keyed("chkHoliday", box(chkHoliday)), keyed("cbdphour", unit(cbdphour)),
  };
}

// Every index but 1, including -1 for an empty box, counts as international.
int TLongDistancePage::kind() const { return cbxPhone->currentIndex() == 1 ? 1 : 0; }

std::vector<core::FbkRow> TLongDistancePage::codeRows() const {
  std::vector<core::FbkRow> rows;
  for (int i = 0; i < lvCountry->topLevelItemCount(); ++i) {
    const auto* it = lvCountry->topLevelItem(i);
    // The code and name are trimmed, and the price goes through norm, in list order.
    rows.push_back({s(it->text(0).trimmed()), s(it->text(1).trimmed()), s(norm(it->text(2)))});
  }
  return rows;
}

void TLongDistancePage::setCodeRows(const std::vector<core::FbkRow>& rows) {
  // Clears first, so the list holds exactly `rows`.
  lvCountry->clear();
  for (const core::FbkRow& r : rows) addCodeRow(lvCountry, {q(r[0]), q(r[1]), q(r[2])});
}

// --- The values behind both pages.

TPhoneTariffPages::TPhoneTariffPages(TLocalCallPage& local, TLongDistancePage& longDistance, QObject* parent)
    : QObject(parent), local_(local), longDistance_(longDistance) {
  // The kind leaving the screen is kept until the window closes.
  connect(&longDistance_, &TLongDistancePage::kindChosen, this, [this](int kind) {
    // The order matters: shownKind_ still names the kind on screen, so keepShown files the old
    // controls under it. With showKind first, the new kind's stored values would be overwritten by
    // the old kind's controls.
    keepShown();
    showKind(kind);
  });
}

void TPhoneTariffPages::keepShown() {
  // Writes every long-distance control and the whole code list under the kind on screen.
  for (const PhoneBinding& b : longDistance_.bindings()) values_.set(standardSection(shownKind_), b.key, b.get());
  values_.lists[codeList(shownKind_)] = longDistance_.codeRows();
}

void TPhoneTariffPages::showKind(int index) {
  // Anything but 1 becomes 0.
  shownKind_ = index == 1 ? 1 : 0;
  for (const PhoneBinding& b : longDistance_.bindings())
    if (const auto& v = values_.value(standardSection(shownKind_), b.key)) b.set(*v);
  const auto& rows = values_.lists[codeList(shownKind_)];
  // A kind with no stored list shows an empty list.
  longDistance_.setCodeRows(rows ? *rows : std::vector<core::FbkRow>{});
}

void TPhoneTariffPages::LoadTelephoneTariffs() {
  const core::TBackup stored = core::ReadBackupFromRegistry();
  // The values are cleared so that only what is on screen and what the registry holds go into
  // them.
  values_ = core::TBackup{};
  TakeTelephoneTariffs(stored);
  // `loaded_` becomes the full telephone state just after loading; SaveOnClose compares against
  // it.
  loaded_ = core::TBackup{};
  GiveTelephoneTariffs(loaded_);
}

void TPhoneTariffPages::TakeTelephoneTariffs(const core::TBackup& from) {
  // What is on screen first goes into the values, so that what the file
  // does not carry stays as shown.
  keepShown();
  // The local tariff is snapshotted too, so local keys that `from` lacks keep their on-screen
  // values.
  for (const PhoneBinding& b : local_.bindings()) values_.set("local", b.key, b.get());
  const auto& all = core::FbkValues();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (telephoneSection(all[i].section) && from.values[i]) values_.values[i] = from.values[i];
  for (int kind : {0, 1})
    if (const auto& rows = from.lists[codeList(kind)]; rows && !rows->empty()) values_.lists[codeList(kind)] = rows;
  for (const PhoneBinding& b : local_.bindings())
    if (const auto& v = values_.value("local", b.key)) b.set(*v);
  // Puts the values back on the controls, and the long-distance page shows the kind chosen on it.
  showKind(longDistance_.kind());
}

void TPhoneTariffPages::GiveTelephoneTariffs(core::TBackup& into) {
  // Snapshots the screen first, so `into` carries edits not yet filed.
  keepShown();
  for (const PhoneBinding& b : local_.bindings()) values_.set("local", b.key, b.get());
  const auto& all = core::FbkValues();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (telephoneSection(all[i].section)) into.values[i] = values_.values[i];
  for (int kind : {0, 1}) into.lists[codeList(kind)] = values_.lists[codeList(kind)];
}

bool TPhoneTariffPages::SaveOnClose() {
  core::TBackup telephone;
  GiveTelephoneTariffs(telephone);
  // Only what was edited since the load, and what the store does not hold.
  const core::TBackup changed = core::ChangedBackupPart(telephone, loaded_);
  // Nothing differs from the baseline, so nothing is written and the save counts as done.
  if (!core::CarriesAnything(changed)) return true;
  // On a failed write `loaded_` is kept, so the next call tries the same changes again.
  if (!core::WriteBackupToRegistry(changed)) return false;
  loaded_ = telephone;
  return true;
}

void TLongDistancePage::SpeedButton24Click() {
  const QString code = edtCncode->text().trimmed();
  // Rows with the same code are removed, going backwards so indexes stay valid. Adding a code
  // already listed therefore replaces it and moves it to the end. The match is exact against the
  // trimmed entry, and an empty code is accepted.
  for (int i = lvCountry->topLevelItemCount() - 1; i >= 0; --i)
    if (lvCountry->topLevelItem(i)->text(0) == code) delete lvCountry->takeTopLevelItem(i);
  addCodeRow(lvCountry, {code, edtCnName->text().trimmed(), norm(edFee)});
  edtCncode->clear();
  edtCnName->clear();
  edFee->setText(QString::fromLatin1(kFeeCleared));
}

void TLongDistancePage::SpeedButton25Click() {
  // An empty list does nothing.
  if (lvCountry->topLevelItemCount() == 0) return;
  const auto sel = lvCountry->selectedItems();
  // Takes the first selected row, else the top row. Its values move into the entry fields so it
  // can be edited and added again, and deleting the item removes it from the tree.
  QTreeWidgetItem* it = sel.isEmpty() ? lvCountry->topLevelItem(0) : sel.first();
  edtCncode->setText(it->text(0));
  edtCnName->setText(it->text(1));
  edFee->setText(it->text(2));
  delete it;
}

// A code that starts with the text (any case), else a name that holds it.
void TLongDistancePage::edtSearchChange() {
  const QString t = edtSearch->text().trimmed();
  // An empty search changes nothing.
  if (t.isEmpty()) return;
  QTreeWidgetItem* match = nullptr;
  // The first pass matches a code that starts with the text, ignoring case. For example, "85"
  // finds code "852" before any name is looked at.
  for (int i = 0; i < lvCountry->topLevelItemCount() && match == nullptr; ++i)
    if (lvCountry->topLevelItem(i)->text(0).startsWith(t, Qt::CaseInsensitive)) match = lvCountry->topLevelItem(i);
  // The second pass looks for the text inside names, case-sensitively. A match only fills the
  // entry fields; the list selection is untouched.
  for (int i = 0; i < lvCountry->topLevelItemCount() && match == nullptr; ++i)
    if (lvCountry->topLevelItem(i)->text(1).contains(t)) match = lvCountry->topLevelItem(i);
  if (match == nullptr) return;
  edtCncode->setText(match->text(0));
  edtCnName->setText(match->text(1));
  edFee->setText(match->text(2));
}

}  // namespace tarrivo::config
