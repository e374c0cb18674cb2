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

using widgets::fieldLabel;

void addCodeRow(QTreeWidget* list, const CallCodeRow& r) { new QTreeWidgetItem(list, {r.code, r.name, r.price}); }

}  // namespace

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

TPhoneTariffPages::TPhoneTariffPages(TPageHost& form) : QObject(form.hostWindow()), form_(form) {
  setObjectName("PhoneTariffPages");
  kit::TNotebook* book = form_.container("nbk_phn_step2");
  buildLocalPage(book->page("0"));
  buildLongDistancePage(book->page("1"));
  kit::ApplyLanguageTexts(form_.hostWindow(), form_.language(), kToolboxTextSection, PhonePageTexts());
}

void TPhoneTariffPages::buildLocalPage(QWidget* page) {
  auto* col = new QVBoxLayout(page);
  auto* g = new QGridLayout;
  col->addLayout(g);
  col->addStretch();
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
  line(mePphone, {mePphone, new QLabel("/", page), edPcounter, cblphour});
  chkFirstCall = new QCheckBox(page);
  chkFirstCall->setObjectName("chkFirstCall");
  meFirstCall = mask(page, "meFirstCall", kit::kMask3d2);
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
  connect(mepday, &QLineEdit::textChanged, this, [this] {
    const QString t = mepday->Text().trimmed();
    if (!t.isEmpty() && t.toInt() == 0) mepday->setText("01");
  });
}

void TPhoneTariffPages::buildLongDistancePage(QWidget* page) {
  auto* col = new QVBoxLayout(page);
  cbxPhone = new QComboBox(page);
  cbxPhone->setObjectName("cbxPhone");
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
    if (widgets.front() != chkHoliday) g->addWidget(fieldLabel(page, widgets.front()), r, 0);
    auto* line = new QHBoxLayout;
    for (QWidget* w : widgets) line->addWidget(w);
    line->addStretch();
    g->addLayout(line, r++, 1);
  }
  connect(add, &QPushButton::clicked, this, [this] { SpeedButton24Click(); });
  connect(take, &QPushButton::clicked, this, [this] { SpeedButton25Click(); });
  connect(edtSearch, &QLineEdit::textChanged, this, [this] { edtSearchChange(); });
  // The kind leaving the screen is kept until the window closes.
  connect(cbxPhone, &QComboBox::currentIndexChanged, this, [this](int index) {
    keepShown();
    showKind(index);
  });
}

// --- The values behind the pages: the telephone part of the backup file's
// form (core/backupfile.h), read and written by core. The long-distance
// kind not on screen waits there; the local tariff and the kind on screen
// are their controls.

namespace {

const char* standardSection(int kind) { return kind == 1 ? "0086_standard" : "Country_standard"; }
std::size_t codeList(int kind) { return kind == 1 ? core::kFbkDomesticArea : core::kFbkForeignArea; }
bool telephoneSection(std::string_view section) {
  return section == "0086_standard" || section == "Country_standard" || section == "local";
}

}  // namespace

std::vector<TPhoneTariffPages::Binding> TPhoneTariffPages::bindings(const char* section) const {
  auto number = [](kit::TMaskEdit* e) {
    return Binding{[e] { return core::NormalizeNumberText(s(e->Text())); },
                   [e](const std::string& v) { e->setText(q(v)); }};
  };
  auto box = [](QCheckBox* c) {
    return Binding{[c] { return std::string(c->isChecked() ? "1" : "0"); },
                   [c](const std::string& v) { c->setChecked(v == "1"); }};
  };
  auto unit = [](QComboBox* c) {
    return Binding{[c] { return std::to_string(unitIndex(c)); },
                   [c](const std::string& v) { setUnit(c, std::atoi(v.c_str())); }};
  };
  std::vector<Binding> b;
  auto add = [&](const char* key, Binding x) {
    x.key = key;
    b.push_back(std::move(x));
  };
  if (std::string_view(section) == "local") {
    add("times", number(edPcounter));
    add("fees", number(mePphone));
    add("FirstCall", number(meFirstCall));
    add("agioSDelay", number(mePpt1));
    add("agioEDelay", number(mePpt2));
    add("agioSitem", number(mePprt0));
    add("agioEitem", number(mePprt1));
    add("agioRate", number(mePprate));
    add("chkfirstCall", box(chkFirstCall));
    add("agioHoliday", box(chklocal));
    add("cblphour", unit(cblphour));
    add("day", Binding{[this] { return std::to_string(std::max(norm(mepday).toInt(), 1)); },
                       [this](const std::string& v) { mepday->setText(q(v)); }});
    add("balance", box(chkbphone));
    return b;
  }
  add("Pwhile", number(pWhile));
  add("timeStart1", number(edTb1));
  add("timeStop1", number(edTe1));
  add("everyDayAgio", number(edAgio1));
  add("timeStart2", number(edTb2));
  add("timeStop2", number(edTe2));
  add("SpecialDayAgio", number(edAgio2));
  add("chkHoliday", box(chkHoliday));
  add("cbdphour", unit(cbdphour));
  return b;
}

void TPhoneTariffPages::keepShown() {
  for (const Binding& b : bindings(standardSection(shownKind_)))
    values_.set(standardSection(shownKind_), b.key, b.get());
  std::vector<core::FbkRow> rows;
  for (int i = 0; i < lvCountry->topLevelItemCount(); ++i) {
    const auto* it = lvCountry->topLevelItem(i);
    rows.push_back({s(it->text(0).trimmed()), s(it->text(1).trimmed()), s(norm(it->text(2)))});
  }
  values_.lists[codeList(shownKind_)] = rows;
}

void TPhoneTariffPages::showKind(int index) {
  shownKind_ = index == 1 ? 1 : 0;
  for (const Binding& b : bindings(standardSection(shownKind_)))
    if (const auto& v = values_.value(standardSection(shownKind_), b.key)) b.set(*v);
  lvCountry->clear();
  if (const auto& rows = values_.lists[codeList(shownKind_)])
    for (const core::FbkRow& r : *rows) addCodeRow(lvCountry, {q(r[0]), q(r[1]), q(r[2])});
}

void TPhoneTariffPages::LoadTelephoneTariffs() {
  const core::TBackup stored = core::ReadBackupFromRegistry();
  values_ = core::TBackup{};
  TakeTelephoneTariffs(stored);
  loaded_ = core::TBackup{};
  GiveTelephoneTariffs(loaded_);
}

void TPhoneTariffPages::TakeTelephoneTariffs(const core::TBackup& from) {
  // What is on screen first goes into the values, so that what the file
  // does not carry stays as shown.
  keepShown();
  for (const Binding& b : bindings("local")) values_.set("local", b.key, b.get());
  const auto& all = core::FbkValues();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (telephoneSection(all[i].section) && from.values[i]) values_.values[i] = from.values[i];
  for (int kind : {0, 1})
    if (const auto& rows = from.lists[codeList(kind)]; rows && !rows->empty()) values_.lists[codeList(kind)] = rows;
  for (const Binding& b : bindings("local"))
    if (const auto& v = values_.value("local", b.key)) b.set(*v);
  showKind(cbxPhone->currentIndex());
}

void TPhoneTariffPages::GiveTelephoneTariffs(core::TBackup& into) {
  keepShown();
  for (const Binding& b : bindings("local")) values_.set("local", b.key, b.get());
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
  if (!core::CarriesAnything(changed)) return true;
  if (!core::WriteBackupToRegistry(changed)) return false;
  loaded_ = telephone;
  return true;
}

void TPhoneTariffPages::SpeedButton24Click() {
  const QString code = edtCncode->text().trimmed();
  for (int i = lvCountry->topLevelItemCount() - 1; i >= 0; --i)
    if (lvCountry->topLevelItem(i)->text(0) == code) delete lvCountry->takeTopLevelItem(i);
  addCodeRow(lvCountry, {code, edtCnName->text().trimmed(), norm(edFee)});
  edtCncode->clear();
  edtCnName->clear();
  edFee->setText(QString::fromLatin1(kFeeCleared));
}

void TPhoneTariffPages::SpeedButton25Click() {
  if (lvCountry->topLevelItemCount() == 0) return;
  const auto sel = lvCountry->selectedItems();
  QTreeWidgetItem* it = sel.isEmpty() ? lvCountry->topLevelItem(0) : sel.first();
  edtCncode->setText(it->text(0));
  edtCnName->setText(it->text(1));
  edFee->setText(it->text(2));
  delete it;
}

// A code that starts with the text (any case), else a name that holds it.
void TPhoneTariffPages::edtSearchChange() {
  const QString t = edtSearch->text().trimmed();
  if (t.isEmpty()) return;
  QTreeWidgetItem* match = nullptr;
  for (int i = 0; i < lvCountry->topLevelItemCount() && match == nullptr; ++i)
    if (lvCountry->topLevelItem(i)->text(0).startsWith(t, Qt::CaseInsensitive)) match = lvCountry->topLevelItem(i);
  for (int i = 0; i < lvCountry->topLevelItemCount() && match == nullptr; ++i)
    if (lvCountry->topLevelItem(i)->text(1).contains(t)) match = lvCountry->topLevelItem(i);
  if (match == nullptr) return;
  edtCncode->setText(match->text(0));
  edtCnName->setText(match->text(1));
  edFee->setText(match->text(2));
}

}  // namespace tarrivo::config
