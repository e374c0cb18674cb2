// The account and tariff pages: the tariff wizard, the telephone wizard,
// their lists, the holiday page, the account properties, the finish page,
// LoadAccountPages / SaveAccountPages and the tariff model files.
#include "config/tariff/tariffpages.h"
#include "core/text/language.h"

#include <QLocale>
#include <QRegularExpression>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "config/pages/pagefields.h"
#include "config/pages/pagehost.h"
#include "config/pages/pagewidgets.h"
#include "config/pages/toolboxtexts.h"
#include "config/tariff/tariffchart.h"
#include "config/tariff/tariffpagetexts.h"
#include "connection/enternet.h"
#include "connection/ras.h"
#include "core/accounts/account.h"
#include "core/accounts/tariffrecord.h"
#include "core/pricing/pricewalk.h"
#include "core/records/feefile.h"
#include "core/records/settle.h"
#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "kit/langtexts.h"
#include "kit/maskedit.h"
#include "kit/notebook.h"
#include "kit/opendialog.h"
#include "kit/savedialog.h"
#include "platform/codepage.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/ras.h"
#include "platform/system.h"

namespace tarrivo::config {

namespace {

namespace settings = core::settings;
using namespace fields;

constexpr int kMaxBags = core::kMaxPackageRows;
constexpr int kMaxFluxRows = core::kMaxFluxRows;
// The model file's section of the telephone charge.
constexpr const char* kModelPhoneSection = "Tarrivo";
const char* const kModelDir = "modal";

// A stored text as the load shows it: the no-key value when the key is
// absent (the loaders price an absent key with it), else the stored text or
// the default.
// A stored number as typed: the zeros that fill the field's places when it
// is saved ("000.110", "060") are not shown again ("0.11", "60"). Times and
// other texts stay as stored.
QString shownNumber(const QString& stored) {
  const QString t = stored.trimmed();
  static const QRegularExpression number(QStringLiteral("^[0-9 ]*(\\.[0-9 ]*)?$"));
  if (t.isEmpty() || !number.match(t).hasMatch()) return stored;
  QString n = t;
  n.remove(QLatin1Char(' '));
  // Money keeps its two decimals ("50.00"); a third place filled with a
  // zero goes ("0.110" is 0.11).
  if (const int dot = n.indexOf(QLatin1Char('.')); dot >= 0)
    while (n.size() - dot - 1 > 2 && n.endsWith(QLatin1Char('0'))) n.chop(1);
  while (n.size() > 1 && n.startsWith(QLatin1Char('0')) && n.at(1) != QLatin1Char('.')) n.remove(0, 1);
  return n.isEmpty() ? QStringLiteral("0") : n;
}

long double num(const QString& t) { return core::MoneyFromText(s(t)); }

// Price x (100 - percent) / 100 with three decimals.
QString discounted(long double price, long double percent) {
  return QString::number(static_cast<double>(price * (100 - percent) / 100), 'f', 3);
}

QTreeWidgetItem* firstOrSelected(QTreeWidget* list) {
  if (list->topLevelItemCount() == 0) return nullptr;
  const auto sel = list->selectedItems();
  return sel.isEmpty() ? list->topLevelItem(0) : sel.first();
}

QTreeWidgetItem* addRow(QTreeWidget* list, const QStringList& cols, bool checkable) {
  auto* it = new QTreeWidgetItem(list, cols);
  if (checkable) it->setCheckState(0, Qt::Unchecked);
  return it;
}

void removeFirstColumn(QTreeWidget* list, const QString& first) {
  for (int i = list->topLevelItemCount() - 1; i >= 0; --i)
    if (list->topLevelItem(i)->text(0) == first) delete list->takeTopLevelItem(i);
}

// Controls are named for their language texts (config/pages/pagewidgets.h).
using widgets::button;
using widgets::fieldLabel;
using widgets::label;
using widgets::radio;

// --- Building blocks of the pages.
struct PageBuilder {
  QWidget* page;
  QVBoxLayout* col;
  QGridLayout* grid;
  int row = 0;
  explicit PageBuilder(QWidget* p) : page(p), col(new QVBoxLayout(p)), grid(new QGridLayout) { col->addLayout(grid); }
  QLabel* title(const char* name) {
    auto* l = label(page, QString::fromLatin1(name));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    col->insertWidget(0, l);
    return l;
  }
  // `labelled`: a label named after the widget stands in front of it.
  template <typename W>
  W* add(W* w, bool labelled = false) {
    if (labelled) grid->addWidget(fieldLabel(page, w), row, 0);
    grid->addWidget(w, row, labelled ? 1 : 0, 1, labelled ? 1 : 2);
    ++row;
    return w;
  }
  void pair(QWidget* a, QWidget* b, bool labelled = false) {
    auto* h = new QHBoxLayout;
    h->addWidget(a);
    h->addWidget(b);
    h->addStretch();
    if (labelled) grid->addWidget(fieldLabel(page, a), row, 0);
    grid->addLayout(h, row, labelled ? 1 : 0, 1, labelled ? 1 : 2);
    ++row;
  }
  QHBoxLayout* buttons() {
    col->addStretch();
    auto* h = new QHBoxLayout;
    h->addStretch();
    col->addLayout(h);
    return h;
  }
};

// A list of `columns` columns; the headers come from the language file.
QTreeWidget* list(QWidget* parent, const char* name, int columns) {
  auto* l = new QTreeWidget(parent);
  l->setObjectName(name);
  l->setHeaderLabels(QStringList(columns, QString()));
  l->setRootIsDecorated(false);
  l->setMinimumHeight(90);
  return l;
}

// The text of a masked field pair such as "from"/"to" of a discount row.
QStringList discountRow(kit::TMaskEdit* t0, kit::TMaskEdit* t1, kit::TMaskEdit* rate) {
  return {norm(t0), norm(t1), norm(rate)};
}

// Discount rows <-> registry values: name end "|" percent, data start.
std::vector<core::TDiscountRow> windowRows(const QTreeWidget* list) {
  std::vector<core::TDiscountRow> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const auto* it = list->topLevelItem(i);
    rows.push_back({s(it->text(0)), s(it->text(1)), s(it->text(2))});
  }
  return rows;
}

void loadWindows(const std::vector<core::TDiscountRow>& rows, QTreeWidget* list) {
  list->clear();
  for (const core::TDiscountRow& row : rows) addRow(list, {q(row.start), q(row.end), q(row.percent)}, false);
}

}  // namespace

TTariffPages::TTariffPages(TPageHost& form) : QObject(form.hostWindow()), form_(form) {
  setObjectName("TariffPages");
  cbUser = form_.hostWindow()->findChild<QComboBox*>("cbUser");
  const core::HolidayMarkers markers = core::ReadHolidayMarkers();
  monthMarker_ = q(markers.month);
  dayMarker_ = q(markers.day);
  recordDir = [] { return core::FeeDirectory(); };
  ask = [this](const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, form_.hostWindow());
    QPushButton* yes = box.addButton(word(tariffwords::Yes), QMessageBox::YesRole);
    box.setDefaultButton(box.addButton(word(tariffwords::No), QMessageBox::NoRole));
    box.exec();
    return box.clickedButton() == yes;
  };
  buildTariffWizard();
  buildTelephoneWizard();
  buildAccountProperties();
  kit::ApplyLanguageTexts(form_.hostWindow(), form_.language(), kToolboxTextSection, TariffPageTexts());
  // The long caption breaks into lines within the page.
  widgets::wrapCaption(chkbagsover, 560);
  connect(cbUser, &QComboBox::currentIndexChanged, this, [this] { LoadAccountPages(); });
}

TTariffPages::~TTariffPages() = default;

QString TTariffPages::connectionName() const { return cbUser->currentText(); }

QString TTariffPages::word(const kit::WordText& w) const {
  return kit::LanguageWord(form_.language(), kToolboxTipSection, w);
}

void TTariffPages::notice(const QString& text, const QString& caption) const { form_.notice(text, caption); }

// ------------------------------------------------------------------ building
// Long: the tariff wizard's pages in the order they are shown, one block per page.
void TTariffPages::buildTariffWizard() {
  kit::TNotebook* book = form_.container("nbk_isp_step2");
  auto next = [this](QWidget* p, const char* name, std::function<void()> go) {
    auto* b = button(p, name);
    connect(b, &QPushButton::clicked, this, go);
    return b;
  };
  auto back = [this](QWidget* p, const char* name) {
    auto* b = button(p, name);
    connect(b, &QPushButton::clicked, this, [this] { form_.PopPage(); });
    return b;
  };
  auto page = [book](const char* name) { return book->page(QString::fromLatin1(name)); };

  // Hidden kind boxes (they live on the menu page, never shown).
  {
    QWidget* menu = page("menu");
    chkMonth = widgets::checkBox(menu, "chkMonth");
    chkNight = widgets::checkBox(menu, "chkNight");
    chkFlux = widgets::checkBox(menu, "chkFlux");
    for (QCheckBox* c : {chkMonth, chkNight, chkFlux}) c->hide();
    auto* col = qobject_cast<QVBoxLayout*>(menu->layout());
    auto* group = new QButtonGroup(menu);
    rbtnMonthBag = radio(menu, "rbtnMonthBag");
    rbtnMonthLimited = radio(menu, "rbtnMonthLimited");
    rbtnNormal = radio(menu, "rbtnNormal");
    rbtnFlux = radio(menu, "rbtnFlux");
    int at = 2;
    for (QRadioButton* r : {rbtnMonthBag, rbtnMonthLimited, rbtnNormal, rbtnFlux}) {
      group->addButton(r);
      col->insertWidget(at++, r);
      connect(r, &QRadioButton::clicked, this, [this, r] { chooseMethod(r); });
    }
    auto* h = new QHBoxLayout;
    auto* exp = button(menu, "btnExportModel");
    auto* imp = button(menu, "btnImportModel");
    auto* start = button(menu, "btnStart");
    connect(exp, &QPushButton::clicked, this, [this] { exportModelClick(); });
    connect(imp, &QPushButton::clicked, this, [this] { importModelClick(); });
    connect(start, &QPushButton::clicked, this, [this] {
      R3DLabel1->setText(word(tariffwords::ConnectionName) + ": " + connectionName());
      goNext("nbk_isp_step2", "balance");
    });
    h->addWidget(exp);
    h->addWidget(imp);
    h->addStretch();
    h->addWidget(start);
    col->addLayout(h);
    edtUsername = new QLineEdit(menu);
    edtUsername->setObjectName("edtUsername");
    edtPassword = new QLineEdit(menu);
    edtPassword->setObjectName("edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    // Each shown with its label, the two aligned.
    auto* credentials = new QFormLayout;
    for (QLineEdit* e : {edtUsername, edtPassword}) {
      e->setReadOnly(true);
      credentials->addRow(fieldLabel(menu, e), e);
    }
    col->insertLayout(at, credentials);
    chooseMethod(rbtnMonthBag);
  }

  // Balance.
  {
    PageBuilder b(page("balance"));
    b.title("lblBalanceTitle");
    chkCanPhone = b.add(widgets::checkBox(b.page, "chkCanPhone"));
    mePedate = b.add(mask(b.page, "mePedate", kit::kMaskDigits2), true);
    chkincld = b.add(widgets::checkBox(b.page, "chkincld"));
    chkAllowBanlance = b.add(widgets::checkBox(b.page, "chkAllowBanlance"));
    SpeedButton15 = b.add(button(b.page, "SpeedButton15"));
    connect(chkCanPhone, &QCheckBox::toggled, this, [this] { chkCanPhoneClick(); });
    connect(SpeedButton15, &QPushButton::clicked, this, [this] { SpeedButton15Click(); });
    auto* h = b.buttons();
    h->addWidget(back(b.page, "btnBalanceBack"));
    h->addWidget(next(b.page, "btnBalanceNext", [this] {
      QString target;
      if (rbtnMonthBag->isChecked()) {
        chkBigMonth->setChecked(false);
        chkNight->setChecked(false);
        chkMonth->setChecked(true);
        target = "monthbag";
      } else if (rbtnMonthLimited->isChecked()) {
        chkBigMonth->setChecked(true);
        chkNight->setChecked(false);
        chkMonth->setChecked(false);
        target = "monthlimited";
      } else {
        chkBigMonth->setChecked(false);
        chkNight->setChecked(false);
        chkMonth->setChecked(false);
        target = rbtnFlux->isChecked() ? "flux_standard" : "monthNormal";
      }
      R3DLabel2->setText(chkCanPhone->isChecked()
                             ? word(tariffwords::AutoSettleDay).arg(mePedate->Text().trimmed().toInt())
                             : word(tariffwords::ManualSettle));
      goNext("nbk_isp_step2", target);
    }));
  }

  // Package kind.
  {
    PageBuilder b(page("monthbag"));
    b.title("lblMonthbagTitle");
    rbBagNormal = b.add(radio(b.page, "rbBagNormal"));
    rbBagSpecial = b.add(radio(b.page, "rbBagSpecial"));
    rbBagNormal->setChecked(true);
    connect(rbBagNormal, &QRadioButton::clicked, this, [this] { chkMonth->setChecked(true); });
    connect(rbBagSpecial, &QRadioButton::clicked, this, [this] { chkNight->setChecked(true); });
    auto* h = b.buttons();
    h->addWidget(back(b.page, "btnMonthbagBack"));
    h->addWidget(next(b.page, "btnMonthbagNext", [this] {
      if (rbBagNormal->isChecked()) {
        chkMonth->setChecked(true);
        chkNight->setChecked(false);
        goNext("nbk_isp_step2", "bag_normal");
      } else {
        chkNight->setChecked(true);
        chkMonth->setChecked(false);
        goNext("nbk_isp_step2", "bag_special");
      }
    }));
  }

  // Whole-month packages.
  {
    PageBuilder b(page("bag_normal"));
    b.title("lblBagNormalTitle");
    lvBags = b.add(list(b.page, "lvBags", 2));
    meMonth = mask(b.page, "meMonth", kit::kMask4d2);
    meHour = mask(b.page, "meHour", kit::kMaskDigits3);
    b.pair(meMonth, meHour, true);
    auto* add = button(b.page, "btnBagAdd");
    auto* del = button(b.page, "btnBagDelete");
    b.pair(add, del);
    connect(add, &QPushButton::clicked, this, [this] { addListRow(lvBags); });
    connect(del, &QPushButton::clicked, this, [this] { removeListRow(lvBags); });
    chkMonthCalc_sec = radio(b.page, "chkMonthCalc_sec");
    chkMonthCalc_min = radio(b.page, "chkMonthCalc_min");
    b.pair(chkMonthCalc_sec, chkMonthCalc_min);
    chkPhoneMonth = b.add(widgets::checkBox(b.page, "chkPhoneMonth"));
    chkmonthlow = widgets::checkBox(b.page, "chkmonthlow");
    meMinutelow = mask(b.page, "meMinutelow", kit::kMaskDigits4);
    {
      auto* h = new QHBoxLayout;
      h->addWidget(chkmonthlow);
      h->addWidget(meMinutelow);
      h->addWidget(widgets::label(b.page, "lblmeMinutelowUnit"));
      h->addStretch();
      b.grid->addLayout(h, b.row++, 0, 1, 2);
    }
    chkbagsover = b.add(widgets::checkBox(b.page, "chkbagsover"));
    connect(chkPhoneMonth, &QCheckBox::toggled, this, [this] { chkPhoneMonthClick(); });
    auto* h = b.buttons();
    h->addWidget(back(b.page, "btnBagNormalBack"));
    h->addWidget(next(b.page, "btnBagNormalNext", [this] {
      chkMonth->setChecked(true);
      chkFlux->setChecked(false);
      if (chkmonthlow->isChecked() || chkbagsover->isChecked()) {
        goNext("nbk_isp_step2", "monthNormal");
      } else {
        goNext("nbk_isp_step3", "menu");
      }
    }));
  }

  // Special-period package.
  {
    PageBuilder b(page("bag_special"));
    b.title("lblBagSpecialTitle");
    meNight0 = mask(b.page, "meNight0", kit::kMaskHHMM);
    meNight1 = mask(b.page, "meNight1", kit::kMaskHHMM);
    b.pair(meNight0, meNight1, true);
    meNightYuan = b.add(mask(b.page, "meNightYuan", kit::kMask4d2), true);
    auto* h = b.buttons();
    h->addWidget(back(b.page, "btnBagSpecialBack"));
    h->addWidget(next(b.page, "btnBagSpecialNext", [this] { goNext("nbk_isp_step2", "monthNormal"); }));
  }

  // Cap.
  {
    PageBuilder b(page("monthlimited"));
    b.title("lblLimitedTitle");
    chkBigMonth = widgets::checkBox(b.page, "chkBigMonth");
    meBigMonth = mask(b.page, "meBigMonth", kit::kMask5d2);
    b.pair(chkBigMonth, meBigMonth);
    auto* h = b.buttons();
    h->addWidget(back(b.page, "btnLimitedBack"));
    h->addWidget(next(b.page, "btnLimitedNext", [this] { goNext("nbk_isp_step3", "menu"); }));
  }

  // Ordinary time tariff.
  {
    PageBuilder b(page("monthNormal"));
    b.title("lblNormalTitle");
    meNet = mask(b.page, "meNet", kit::kMask4d3);
    Label4 = label(b.page, "Label4");
    b.pair(meNet, Label4, true);
    encounter = mask(b.page, "encounter", kit::kMaskDigits3);
    cbIhour = units(b.page, "cbIhour");
    b.pair(encounter, cbIhour, true);
    lbTimer = b.add(new QLabel(b.page));
    lbTimer->setObjectName("lbTimer");
    chkFirstNet = widgets::checkBox(b.page, "chkFirstNet");
    meFirstNet = mask(b.page, "meFirstNet", kit::kMask4d3);
    b.pair(chkFirstNet, meFirstNet);
    chkNholiday = b.add(widgets::checkBox(b.page, "chkNholiday"));
    chkFreeNet = b.add(widgets::checkBox(b.page, "chkFreeNet"));
    auto* ratio = button(b.page, "btnNormalRatio");
    auto* over = button(b.page, "btnNormalOver");
    auto* holiday = button(b.page, "btnNetHoliday");
    b.add(ratio);
    b.add(over);
    b.add(holiday);
    connect(ratio, &QPushButton::clicked, this,
            [this] { form_.container("nbk_isp_step2")->setActivePage("normal_ratio"); });
    connect(over, &QPushButton::clicked, this,
            [this] { form_.container("nbk_isp_step2")->setActivePage("normal_over"); });
    connect(holiday, &QPushButton::clicked, this, [this] { goNext("nbk_isp_step3", "holiday"); });
    auto* h = b.buttons();
    h->addWidget(back(b.page, "btnNormalBack"));
    h->addWidget(next(b.page, "btnNormalNext", [this] { goNext("nbk_isp_step3", "menu"); }));
  }

  // Discount windows of the network charge.
  buildDiscountPage(page("normal_ratio"), "lblNormalRatioTitle",
                    {"meNrt0", "meNrt1", "meNrate", "meNrYuan", kit::kMask4d3, "lvAgioNetTime", "btnNetAgioAdd",
                     "btnNetAgioDelete", "btnNormalRatioBack"},
                    {&meNrt0, &meNrt1, &meNrate, &meNrYuan, &lvAgioNetTime},
                    [this] { form_.container("nbk_isp_step2")->setActivePage("monthNormal"); });

  // Over-time price.
  {
    PageBuilder b(page("normal_over"));
    b.title("lblNormalOverTitle");
    chkNetOver = b.add(widgets::checkBox(b.page, "chkNetOver"));
    meNt = b.add(mask(b.page, "meNt", kit::kMaskDigits4), true);
    meN1 = b.add(mask(b.page, "meN1", kit::kMask4d3), true);
    auto* h = b.buttons();
    auto* ret = button(b.page, "btnNormalOverBack");
    connect(ret, &QPushButton::clicked, this,
            [this] { form_.container("nbk_isp_step2")->setActivePage("monthNormal"); });
    h->addWidget(ret);
  }

  // Traffic tariff.
  {
    PageBuilder b(page("flux_standard"));
    b.title("lblFluxTitle");
    meFluxBaseFee = b.add(mask(b.page, "meFluxBaseFee", kit::kMask4d3), true);
    meFluxBaseBytes = b.add(mask(b.page, "meFluxBaseBytes", kit::kMaskDigits5), true);
    lvFlux = b.add(list(b.page, "lvFlux", 3));
    meFlux0 = mask(b.page, "meFlux0", kit::kMaskDigits5);
    meFlux1 = mask(b.page, "meFlux1", kit::kMaskDigits5);
    b.pair(meFlux0, meFlux1, true);
    meFluxMoney = b.add(mask(b.page, "meFluxMoney", kit::kMask4d3), true);
    auto* add = button(b.page, "btnFluxAdd");
    auto* del = button(b.page, "btnFluxDelete");
    b.pair(add, del);
    connect(add, &QPushButton::clicked, this, [this] { addListRow(lvFlux); });
    connect(del, &QPushButton::clicked, this, [this] { removeListRow(lvFlux); });
    auto* h = b.buttons();
    h->addWidget(back(b.page, "btnFluxBack"));
    h->addWidget(next(b.page, "btnFluxNext", [this] { goNext("nbk_isp_step2", "finish"); }));
  }

  // Finish.
  {
    QWidget* p = page("finish");
    auto* col = new QVBoxLayout(p);
    R3DLabel1 = new QLabel(p);
    R3DLabel1->setObjectName("R3DLabel1");
    R3DLabel2 = new QLabel(p);
    R3DLabel2->setObjectName("R3DLabel2");
    col->addWidget(R3DLabel1);
    col->addWidget(R3DLabel2);
    PaintBox1 = new TTariffChart(p);
    PaintBox1->setObjectName("PaintBox1");
    PaintBox1->loadTexts(form_.language());
    PaintBox1->source = [this] {
      TariffChartData d;
      d.flux = chkFlux->isChecked();
      d.yuan = Label4->text();
      d.phonePrice = q(core::FormatMoneyText(s(mePhone->Text())));
      d.phoneUnits = withUnit(q(core::FormatMoneyText(s(edCounter->Text()))), cbPhour);
      d.phoneFirst = q(core::FormatMoneyText(s(mefirstPhone->Text())));
      d.phoneLimit = q(core::FormatMoneyText(s(mePlimited->Text())));
      d.perCall = ChkTimesTag->isChecked();
      d.phoneFirstOn = chkFirstPhone->isChecked();
      d.phoneHoliday = chkPholiday->isChecked();
      d.phoneFree = chkfreePhone->isChecked();
      d.phoneLimited = chkPLimited->isChecked();
      d.phoneWindows = lvAgioPhnTime->topLevelItemCount() > 0;
      d.netPrice = q(core::FormatMoneyText(s(meNet->Text())));
      d.netUnits = withUnit(encounter->Text().trimmed(), cbIhour);
      d.netFirst = q(core::FormatMoneyText(s(meFirstNet->Text())));
      d.netOver = chkNetOver->isChecked();
      d.netFirstOn = chkFirstNet->isChecked();
      d.netHoliday = chkNholiday->isChecked();
      d.netFree = chkFreeNet->isChecked();
      d.cap = chkBigMonth->isChecked();
      d.package = chkMonth->isChecked() || chkNight->isChecked();
      d.netWindows = lvAgioNetTime->topLevelItemCount() > 0;
      // The dial-time windows belong to the plan pages, when they are built.
      const auto* plan = form_.hostWindow()->findChild<QCheckBox*>("chkTimeLimitedPlan");
      d.timeLimitedPlan = plan != nullptr && plan->isChecked();
      return d;
    };
    col->addWidget(PaintBox1);
    col->addStretch();
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(back(p, "btnFinishBack"));
    auto* save = button(p, "btnSaveTariff");
    connect(save, &QPushButton::clicked, this, [this] { SaveAccountPages(connectionName()); });
    h->addWidget(save);
    col->addLayout(h);
  }

  // Exclusion rules and linked fields.
  connect(chkMonth, &QCheckBox::toggled, this, [this] { chkMonthClick(); });
  connect(chkBigMonth, &QCheckBox::toggled, this, [this] { chkBigMonthClick(); });
  connect(chkNight, &QCheckBox::toggled, this, [this] { chkNightClick(); });
  connect(chkFlux, &QCheckBox::toggled, this, [this] { chkFluxClick(); });
  linkDiscount(meNet, meNrate, meNrYuan);
  connect(encounter, &QLineEdit::textChanged, this, [this] {
    if (encounter->hasFocus() && encounter->Text().trimmed().isEmpty()) encounter->setText("001");
    refreshTimerLabel();
  });
  connect(cbIhour, &QComboBox::currentIndexChanged, this, [this] { refreshTimerLabel(); });
}

// Long: the telephone wizard's pages in the order they are shown, one block per page.
void TTariffPages::buildTelephoneWizard() {
  kit::TNotebook* book = form_.container("nbk_isp_step3");
  auto back = [this](QWidget* p, const char* name) {
    auto* b = button(p, name);
    connect(b, &QPushButton::clicked, this, [this] { form_.PopPage(); });
    return b;
  };
  auto toFinish = [this](QWidget* p, const char* name) {
    auto* b = button(p, name);
    connect(b, &QPushButton::clicked, this, [this] { goNext("nbk_isp_step2", "finish"); });
    return b;
  };
  // Menu.
  {
    PageBuilder b(book->page("menu"));
    b.title("lblPhoneMenuTitle");
    rbPhoneFree = b.add(radio(b.page, "rbPhoneFree"));
    rbPhoneNormal = b.add(radio(b.page, "rbPhoneNormal"));
    rbPhoneLimited = b.add(radio(b.page, "rbPhoneLimited"));
    chkfreePhone = widgets::checkBox(b.page, "chkfreePhone");
    chkfreePhone->hide();
    connect(rbPhoneFree, &QRadioButton::toggled, this, [this](bool on) { chkfreePhone->setChecked(on); });
    connect(chkfreePhone, &QCheckBox::toggled, this, [this](bool on) {
      if (on)
        rbPhoneFree->setChecked(true);
      else if (rbPhoneFree->isChecked())
        rbPhoneNormal->setChecked(true);
    });
    auto* free = b.add(button(b.page, "btnFreeNumbers"));
    connect(free, &QPushButton::clicked, this,
            [this] { form_.container("nbk_isp_step3")->setActivePage("freePhoneNumber"); });
    auto* h = b.buttons();
    h->addWidget(back(b.page, "btnPhoneMenuBack"));
    auto* next = button(b.page, "btnPhoneMenuNext");
    connect(next, &QPushButton::clicked, this, [this] {
      if (rbPhoneFree->isChecked())
        goNext("nbk_isp_step2", "finish");
      else
        goNext("nbk_isp_step3", rbPhoneLimited->isChecked() ? "b" : "a");
    });
    h->addWidget(next);
  }
  // Ordinary telephone charge.
  {
    PageBuilder b(book->page("a"));
    b.title("lblPhoneATitle");
    mePhone = mask(b.page, "mePhone", kit::kMask3d3);
    b.pair(mePhone, label(b.page, "lblmePhoneUnit"), true);
    edCounter = mask(b.page, "edCounter", kit::kMaskDigits3);
    cbPhour = units(b.page, "cbPhour");
    b.pair(edCounter, cbPhour, true);
    chkFirstPhone = widgets::checkBox(b.page, "chkFirstPhone");
    mefirstPhone = mask(b.page, "mefirstPhone", kit::kMask3d3);
    b.pair(chkFirstPhone, mefirstPhone);
    ChkTimesTag = b.add(widgets::checkBox(b.page, "ChkTimesTag"));
    chkPholiday = b.add(widgets::checkBox(b.page, "chkPholiday"));
    mePt1 = mask(b.page, "mePt1", kit::kMaskDigits2);
    mePt2 = mask(b.page, "mePt2", kit::kMaskDigits2);
    b.pair(mePt1, mePt2, true);
    auto* ratio = b.add(button(b.page, "btnPhoneRatio"));
    auto* holiday = b.add(button(b.page, "btnPhoneHoliday"));
    connect(ratio, &QPushButton::clicked, this,
            [this] { form_.container("nbk_isp_step3")->setActivePage("phone_ratio"); });
    connect(holiday, &QPushButton::clicked, this, [this] { goNext("nbk_isp_step3", "holiday"); });
    auto* h = b.buttons();
    h->addWidget(back(b.page, "btnPhoneABack"));
    h->addWidget(toFinish(b.page, "btnPhoneANext"));
  }
  // Fixed monthly telephone amount.
  {
    PageBuilder b(book->page("b"));
    b.title("lblPhoneBTitle");
    chkPLimited = widgets::checkBox(b.page, "chkPLimited");
    mePlimited = mask(b.page, "mePlimited", kit::kMask3d2);
    b.pair(chkPLimited, mePlimited);
    connect(chkPLimited, &QCheckBox::toggled, this, [this] { chkPLimitedClick(); });
    auto* h = b.buttons();
    h->addWidget(back(b.page, "btnPhoneBBack"));
    h->addWidget(toFinish(b.page, "btnPhoneBNext"));
  }
  // Telephone discount windows.
  buildDiscountPage(book->page("phone_ratio"), "lblPhoneRatioTitle",
                    {"mePrt0", "mePrt1", "mePrate", "mePrYuan", kit::kMask3d3, "lvAgioPhnTime", "btnPhoneAgioAdd",
                     "btnPhoneAgioDelete", "btnPhoneRatioBack"},
                    {&mePrt0, &mePrt1, &mePrate, &mePrYuan, &lvAgioPhnTime},
                    [this] { form_.container("nbk_isp_step3")->setActivePage("a"); });
  // Free numbers.
  {
    PageBuilder b(book->page("freePhoneNumber"));
    b.title("lblFreeNumbersTitle");
    lvSpecDial = b.add(list(b.page, "lvSpecDial", 2));
    edtNumber = mask(b.page, "edtNumber", kit::kMaskNumber8);
    edtName = new QLineEdit(b.page);
    edtName->setObjectName("edtName");
    b.pair(edtNumber, edtName, true);
    auto* add = button(b.page, "btnSpecAdd");
    auto* del = button(b.page, "btnSpecDelete");
    b.pair(add, del);
    connect(add, &QPushButton::clicked, this, [this] {
      addRow(lvSpecDial, {edtNumber->Text().trimmed(), edtName->text().trimmed()}, false);
      edtNumber->setText(QString());
      edtName->clear();
    });
    connect(del, &QPushButton::clicked, this, [this] { removeListRow(lvSpecDial); });
    auto* h = b.buttons();
    auto* ret = button(b.page, "btnSpecBack");
    connect(ret, &QPushButton::clicked, this, [this] { form_.container("nbk_isp_step3")->setActivePage("menu"); });
    h->addWidget(ret);
  }
  buildHolidayPage(book->page("holiday"));
  linkDiscount(mePhone, mePrate, mePrYuan);
}

// A discount-window page: window, percent and discounted price, the list and
// its two buttons, and the way back.
void TTariffPages::buildDiscountPage(QWidget* page, const char* title, const DiscountNames& n, const DiscountFields& f,
                                     std::function<void()> back) {
  PageBuilder b(page);
  b.title(title);
  *f.t0 = mask(page, n.t0, kit::kMaskHHMM);
  *f.t1 = mask(page, n.t1, kit::kMaskHHMM);
  b.pair(*f.t0, *f.t1, true);
  *f.rate = mask(page, n.rate, kit::kMaskDigits2);
  *f.yuan = mask(page, n.yuan, n.yuanMask);
  b.pair(*f.rate, *f.yuan, true);
  *f.list = b.add(list(page, n.list, 3));
  auto* add = button(page, n.add);
  auto* del = button(page, n.del);
  b.pair(add, del);
  connect(add, &QPushButton::clicked, this, [this, f] { addDiscountRow(*f.list, *f.t0, *f.t1, *f.rate); });
  connect(del, &QPushButton::clicked, this, [this, f] { removeDiscountRow(*f.list, *f.t0, *f.t1, *f.rate); });
  auto* ret = button(page, n.back);
  connect(ret, &QPushButton::clicked, this, std::move(back));
  b.buttons()->addWidget(ret);
}

void TTariffPages::buildHolidayPage(QWidget* page) {
  PageBuilder b(page);
  b.title("lblHolidayTitle");
  edtHolidayName = new QLineEdit(page);
  edtHolidayName->setObjectName("edtHolidayName");
  b.add(edtHolidayName, true);
  edtHolidayDate = new QDateEdit(QDate::currentDate(), page);
  edtHolidayDate->setObjectName("edtHolidayDate");
  b.add(edtHolidayDate, true);
  // The long date of the window's language.
  const QLocale dates(form_.language().Int("Language", "CharSet", 0) == 134 ? QLocale::Chinese : QLocale::English);
  edtHolidayDate->setLocale(dates);
  edtHolidayDate->setDisplayFormat(dates.dateFormat(QLocale::LongFormat));
  mehlday = b.add(mask(page, "mehlday", kit::kMaskDigits2), true);
  lvHoliday = b.add(list(page, "lvHoliday", 2));
  auto* add = button(page, "SpeedButton8");
  auto* del = button(page, "SpeedButton7");
  b.pair(add, del);
  connect(add, &QPushButton::clicked, this, [this] { addHolidays(); });
  connect(del, &QPushButton::clicked, this, [this] { removeHoliday(); });
  auto* h = b.buttons();
  auto* ret = button(page, "dxButton31");
  connect(ret, &QPushButton::clicked, this, [this] { form_.PopPage(); });
  h->addWidget(ret);
}

void TTariffPages::buildAccountProperties() {
  // The plan pages lay out the account properties (user, password, the
  // switches and the further users they store); the account pages add the
  // two buttons that create and edit the dial-up entry.
  QWidget* page = form_.container("nbk_isp_step1")->page("0");
  auto* col = qobject_cast<QBoxLayout*>(page->layout());
  if (col == nullptr) col = new QVBoxLayout(page);
  auto* create = button(page, "sbtn0");
  auto* edit = button(page, "SpeedButton14");
  // Above the stretch and the back button at the foot of the page.
  const int at = std::max(0, col->count() - 2);
  col->insertWidget(at, edit);
  col->insertWidget(at, create);
  connect(create, &QPushButton::clicked, this, [this] {
    connection::StartNewConnectionWizard();
    LoadAccountPages();
    form_.accountEntryEdited();
  });
  connect(edit, &QPushButton::clicked, this, [this] { editEntryClick(); });
}

// ------------------------------------------------------------------ rules
void TTariffPages::chooseMethod(QRadioButton* method) {
  for (QRadioButton* r : {rbtnMonthBag, rbtnMonthLimited, rbtnNormal, rbtnFlux}) {
    QFont f = r->font();
    f.setBold(r == method);
    r->setFont(f);
  }
  method->setChecked(true);
  chkFlux->setChecked(method == rbtnFlux);
}

void TTariffPages::goNext(const QString& bookName, const QString& page) {
  // The history remembers the wizard page being left.
  const QString from = form_.activePage("nbkNetWork") == "3" ? "nbk_isp_step3" : "nbk_isp_step2";
  form_.PushPage(from);
  if (bookName == "nbk_isp_step3")
    form_.showNetworkStep(3);
  else
    form_.showNetworkStep(2);
  form_.container(bookName)->setActivePage(page);
  if (page == "finish") PaintBox1->update();
}

void TTariffPages::chkMonthClick() {
  if (chkMonth->isChecked()) {
    chkBigMonth->setChecked(false);
    chkNight->setChecked(false);
  }
  const bool on = chkMonth->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{chkMonthCalc_min, chkMonthCalc_sec, meMonth, meHour, chkPhoneMonth,
                                                    chkmonthlow, meMinutelow})
    w->setEnabled(on);
}

void TTariffPages::chkBigMonthClick() {
  if (chkBigMonth->isChecked()) {
    chkNight->setChecked(false);
    chkMonth->setChecked(false);
  }
  meBigMonth->setEnabled(chkBigMonth->isChecked());
  if (!chkBigMonth->isChecked()) {
    chkMonthClick();
    chkNightClick();
  }
}

void TTariffPages::chkNightClick() {
  if (chkNight->isChecked()) {
    chkBigMonth->setChecked(false);
    chkMonth->setChecked(false);
  }
  for (QWidget* w : {meNight0, meNight1, meNightYuan}) w->setEnabled(chkNight->isChecked());
}

void TTariffPages::chkFluxClick() {
  if (!chkFlux->isChecked()) return;
  rbPhoneFree->setChecked(true);
  chkFreeNet->setChecked(true);
}

void TTariffPages::chkPhoneMonthClick() {
  if (chkPhoneMonth->isChecked() && rbPhoneFree->isChecked()) rbPhoneNormal->setChecked(true);
}

void TTariffPages::chkCanPhoneClick() {
  mePedate->setEnabled(chkCanPhone->isChecked());
  SpeedButton15->setEnabled(!chkCanPhone->isChecked());
}

void TTariffPages::chkPLimitedClick() { mePlimited->setEnabled(chkPLimited->isChecked()); }

void TTariffPages::refreshTimerLabel() { lbTimer->setText(withUnit(encounter->Text().trimmed(), cbIhour)); }

QString TTariffPages::withUnit(const QString& count, const QComboBox* unit) const {
  return word(tariffwords::CountWithUnit).arg(count, unitText(unit).trimmed());
}

// Typing a percent sets the discounted price and the reverse; typing the
// price refreshes the discounted price. Nothing happens while the price is 0.
void TTariffPages::linkDiscount(kit::TMaskEdit* price, kit::TMaskEdit* percent, kit::TMaskEdit* yuan) {
  connect(percent, &QLineEdit::textChanged, this, [price, percent, yuan] {
    const long double p = num(price->Text());
    if (!percent->hasFocus() || p <= 0) return;
    yuan->setText(discounted(p, num(percent->Text())));
  });
  connect(yuan, &QLineEdit::textChanged, this, [price, percent, yuan] {
    const long double p = num(price->Text());
    if (!yuan->hasFocus() || p <= 0) return;
    const long double rate = 100 - num(yuan->Text()) / p * 100;
    percent->setText(QString::number(static_cast<long long>(std::llround(static_cast<double>(rate)))));
  });
  connect(price, &QLineEdit::textChanged, this, [price, percent, yuan] {
    const long double p = num(price->Text());
    if (!price->hasFocus() || p <= 0) return;
    yuan->setText(discounted(p, num(percent->Text())));
  });
}

// ------------------------------------------------------------------ lists
void TTariffPages::addListRow(QTreeWidget* l) {
  if (l == lvBags) {
    const QString fee = q(core::FormatMoneyText(s(meMonth->Text())));
    const QString hours = q(core::FormatMoneyText(s(meHour->Text())));
    removeFirstColumn(l, fee);
    if (l->topLevelItemCount() >= kMaxBags) {
      notice(word(tariffwords::BagsFull), word(tariffwords::BagsFullCaption));
      return;
    }
    addRow(l, {fee, hours}, true);
  } else if (l == lvFlux) {
    const QString from = norm(meFlux0);
    removeFirstColumn(l, from);
    if (l->topLevelItemCount() >= kMaxFluxRows) {
      notice(word(tariffwords::FluxFull), word(tariffwords::FluxFullCaption));
      return;
    }
    addRow(l, {from, norm(meFlux1), norm(meFluxMoney)}, true);
  }
}

void TTariffPages::removeListRow(QTreeWidget* l) {
  QTreeWidgetItem* it = firstOrSelected(l);
  if (it == nullptr) return;
  if (l == lvBags) {
    meMonth->setText(it->text(0));
    meHour->setText(it->text(1));
  } else if (l == lvFlux) {
    meFlux0->setText(it->text(0));
    meFlux1->setText(it->text(1));
    meFluxMoney->setText(it->text(2));
  } else if (l == lvSpecDial) {
    edtNumber->setText(it->text(0));
    edtName->setText(it->text(1));
  }
  delete it;
}

void TTariffPages::addDiscountRow(QTreeWidget* l, kit::TMaskEdit* t0, kit::TMaskEdit* t1, kit::TMaskEdit* rate) {
  const QStringList row = discountRow(t0, t1, rate);
  for (int i = 0; i < l->topLevelItemCount(); ++i) {
    const auto* it = l->topLevelItem(i);
    if (it->text(0) != row[0] && it->text(1) == row[1] && it->text(2) == row[2]) {
      notice(word(tariffwords::SameWindow), word(tariffwords::SameWindowCaption));
      return;
    }
  }
  removeFirstColumn(l, row[0]);
  addRow(l, row, false);
}

void TTariffPages::removeDiscountRow(QTreeWidget* l, kit::TMaskEdit* t0, kit::TMaskEdit* t1, kit::TMaskEdit* rate) {
  QTreeWidgetItem* it = firstOrSelected(l);
  if (it == nullptr) return;
  t0->setText(it->text(0));
  t1->setText(it->text(1));
  rate->setText(it->text(2));
  delete it;
}

void TTariffPages::addHolidays() {
  int days = mehlday->Text().trimmed().toInt();
  if (mehlday->Text().trimmed().isEmpty()) {
    mehlday->setText("1");
    days = 1;
  }
  const QString name = edtHolidayName->text().trimmed();
  const QDate first = edtHolidayDate->date();
  for (int i = 0; i < days; ++i) {
    const QDate d = first.addDays(i);
    const QString text = QString("%1").arg(d.month(), 2, 10, QChar('0')) + monthMarker_ +
                         QString("%1").arg(d.day(), 2, 10, QChar('0')) + dayMarker_;
    addRow(lvHoliday, {name, text}, false);
  }
}

void TTariffPages::removeHoliday() {
  QTreeWidgetItem* it = firstOrSelected(lvHoliday);
  if (it == nullptr) return;
  edtHolidayName->setText(it->text(0));
  const QString date = it->text(1);
  const int month = date.left(2).toInt();
  const int at = date.indexOf(monthMarker_);
  const int day = at < 0 ? 0 : date.mid(at + monthMarker_.size(), 2).toInt();
  const QDate d(QDate::currentDate().year(), month, day);
  if (d.isValid()) edtHolidayDate->setDate(d);
  delete it;
}

void TTariffPages::editEntryClick() {
  // The connection whose user the account page shows (the plan pages' choice).
  const std::string name = s(form_.accountPageConnection());
  const std::size_t suffix = name.find(core::kEnterNetSuffix);
  if (suffix == std::string::npos) {
    platform::RasEditPhonebookEntryA(form_.hostWindow(), {}, name);
    LoadAccountPages();
    form_.accountEntryEdited();
    return;
  }
  // EnterNet edits its own profile; the closing bracket belongs to the switch.
  const connection::TEnterNet enterNet;
  if (!enterNet.installed()) return;
  platform::WinExec("\"" + enterNet.installDir + "app\\EnterNet.exe\" -Properties -session=" + name.substr(0, suffix) +
                    "]");
}

void TTariffPages::SpeedButton15Click() {
  const QString text = form_.Tip(16) + connectionName() + form_.Tip(17);
  const QString caption = word(tariffwords::SettleCaption);
  const bool yes = ask ? ask(text, caption) : false;
  if (!yes) return;
  const core::TAccountCredentials c =
      core::GetAccountCredentials(s(connectionName()), form_.accounts().enterNet, form_.accounts().localNet);
  const std::string account = core::MakeAccountName(c.userName, c.phoneNumber);
  const int index = core::FindAccountIndex(account, form_.accounts().accountNames);
  const std::string dir = recordDir();
  core::SettleAccount(dir, form_.accounts().accountNames, std::max(index, 0), true);
  core::SettlePhoneCalls(dir, true, {});
  notice(form_.Word(toolboxwords::SettleDone).arg(connectionName()), caption);
}

// ------------------------------------------------------------------ load / save
// Long: one line per stored value of the account, one block per registry key.
void TTariffPages::LoadAccountPages() {
  const core::TAccountCredentials c =
      core::GetAccountCredentials(s(connectionName()), form_.accounts().enterNet, form_.accounts().localNet);
  edtUsername->setText(q(c.userName));
  edtPassword->setText(q(c.password));
  const std::string account = core::MakeAccountName(c.userName, c.phoneNumber);
  const core::TTariffRecord r = core::LoadTariffRecord(account);
  auto shown = [](const std::string& stored) { return shownNumber(q(stored)); };

  mePhone->setText(shown(r.phoneRate));
  mefirstPhone->setText(shown(r.firstPhoneRate));
  mePt1->setText(shown(r.phoneThreshold1));
  mePt2->setText(shown(r.phoneThreshold2));
  mePrate->setText(shown(r.phoneDiscount));
  mePrt0->setText(shown(r.phoneDiscountStart));
  mePrt1->setText(shown(r.phoneDiscountEnd));
  edCounter->setText(shown(r.phoneUnitCount));
  setUnit(cbPhour, r.phoneUnitKind);
  chkPholiday->setChecked(r.phoneHoliday);
  chkFirstPhone->setChecked(r.firstPhoneOn);
  ChkTimesTag->setChecked(r.countByCalls);
  chkfreePhone->setChecked(r.freePhone);
  mePlimited->setText(shown(r.phoneQuota));
  chkPLimited->setChecked(r.phoneQuotaOn);
  if (!chkfreePhone->isChecked()) (chkPLimited->isChecked() ? rbPhoneLimited : rbPhoneNormal)->setChecked(true);
  if (const long double price = num(mePhone->Text()); price > 0)
    mePrYuan->setText(discounted(price, num(mePrate->Text())));

  meNet->setText(shown(r.netRate));
  meFirstNet->setText(shown(r.firstNetRate));
  meNt->setText(shown(r.netThreshold));
  meN1->setText(shown(r.netRate2));
  meNrate->setText(shown(r.netDiscount));
  meNrt0->setText(shown(r.netDiscountStart));
  meNrt1->setText(shown(r.netDiscountEnd));
  meNightYuan->setText(norm(shown(r.nightFee)));
  meNight0->setText(shown(r.nightStart));
  meNight1->setText(shown(r.nightEnd));
  encounter->setText(shown(r.netUnitCount));
  setUnit(cbIhour, r.netUnitKind);
  chkFirstNet->setChecked(r.firstNetOn);
  chkNholiday->setChecked(r.netHoliday);
  chkFreeNet->setChecked(r.freeNet);
  chkNetOver->setChecked(r.netOverTimeOn);
  chkNight->setChecked(r.nightOn);
  if (const long double price = num(meNet->Text()); price > 0)
    meNrYuan->setText(discounted(price, num(meNrate->Text())));
  refreshTimerLabel();

  loadedDay_ = r.settleDay;
  mePedate->setText(QString::number(loadedDay_));
  chkCanPhone->setChecked(r.settlePhone);
  chkincld->setChecked(r.settleIncluded);

  chkmonthlow->setChecked(r.minimumOn);
  meMinutelow->setText(shown(r.minimumMinutes));
  chkMonth->setChecked(r.monthPackageOn);
  chkPhoneMonth->setChecked(r.packageIncludesPhone);
  chkbagsover->setChecked(r.beyondPackage);
  lvBags->clear();
  for (const core::TPackageRow& row : r.packages)
    addRow(lvBags, {shown(row.fee), shown(row.hours)}, true)->setCheckState(0, row.on ? Qt::Checked : Qt::Unchecked);
  (r.countBySeconds ? chkMonthCalc_sec : chkMonthCalc_min)->setChecked(true);
  meBigMonth->setText(shown(r.cap));
  chkBigMonth->setChecked(r.capOn);

  chkFlux->setChecked(r.fluxOn);
  meFluxBaseFee->setText(shown(r.fluxBaseFee));
  meFluxBaseBytes->setText(shown(r.fluxBaseAmount));
  lvFlux->clear();
  for (const core::TFluxRow& row : r.fluxTiers) {
    if (row.gap) continue;
    addRow(lvFlux, {q(row.from), q(row.to), q(row.price)}, true)
        ->setCheckState(0, QString::fromStdString(row.on).trimmed() == "1" ? Qt::Checked : Qt::Unchecked);
  }
  loadWindows(r.netWindows, lvAgioNetTime);
  loadWindows(r.phoneWindows, lvAgioPhnTime);
  lvSpecDial->clear();
  for (const core::TNamedRow& row : r.specialDials) addRow(lvSpecDial, {q(row.name), q(row.data)}, false);
  lvHoliday->clear();
  for (const core::TNamedRow& row : r.holidays) addRow(lvHoliday, {q(row.data), q(row.name)}, false);

  chkPLimitedClick();
  chkCanPhoneClick();
  chkMonthClick();
  chkNightClick();
  chkBigMonthClick();
  PaintBox1->update();
  shown_ = recordFromControls();
  shownAccount_ = account;
}

// Long: one line per stored value, one block per key, in the order LoadAccountPages reads them.
core::TTariffRecord TTariffPages::recordFromControls() const {
  core::TTariffRecord r;
  r.phoneRate = s(norm(mePhone));
  r.firstPhoneRate = s(norm(mefirstPhone));
  r.phoneThreshold1 = s(norm(mePt1));
  r.phoneThreshold2 = s(norm(mePt2));
  r.phoneDiscount = s(norm(mePrate));
  r.phoneDiscountStart = s(norm(mePrt0));
  r.phoneDiscountEnd = s(norm(mePrt1));
  r.phoneUnitCount = s(norm(edCounter));
  r.phoneUnitKind = unitIndex(cbPhour);
  r.phoneHoliday = chkPholiday->isChecked();
  r.firstPhoneOn = chkFirstPhone->isChecked();
  r.countByCalls = ChkTimesTag->isChecked();
  r.freePhone = chkfreePhone->isChecked();
  r.phoneQuota = s(norm(mePlimited));
  r.phoneQuotaOn = chkPLimited->isChecked();

  r.netRate = s(norm(meNet));
  r.firstNetRate = s(norm(meFirstNet));
  r.netThreshold = s(norm(meNt));
  r.netRate2 = s(norm(meN1));
  r.netDiscount = s(norm(meNrate));
  r.netDiscountStart = s(norm(meNrt0));
  r.netDiscountEnd = s(norm(meNrt1));
  r.nightFee = s(norm(meNightYuan));
  r.nightStart = s(norm(meNight0));
  r.nightEnd = s(norm(meNight1));
  r.netUnitCount = s(norm(encounter));
  r.netUnitKind = unitIndex(cbIhour);
  r.firstNetOn = chkFirstNet->isChecked();
  r.netHoliday = chkNholiday->isChecked();
  r.freeNet = chkFreeNet->isChecked();
  r.netOverTimeOn = chkNetOver->isChecked();
  r.nightOn = chkNight->isChecked();

  // An empty settlement day is the first of the month.
  r.settleDay = mePedate->Text().trimmed().isEmpty() ? 1 : mePedate->Text().trimmed().toInt();
  r.settlePhone = chkCanPhone->isChecked();
  r.settleIncluded = chkincld->isChecked();

  r.minimumOn = chkmonthlow->isChecked();
  r.minimumMinutes = s(norm(meMinutelow));
  r.monthPackageOn = chkMonth->isChecked();
  r.packageIncludesPhone = chkPhoneMonth->isChecked();
  r.beyondPackage = chkbagsover->isChecked();
  for (int i = 0; i < lvBags->topLevelItemCount() && i < kMaxBags; ++i) {
    const auto* it = lvBags->topLevelItem(i);
    r.packages.push_back({s(it->text(0)), s(it->text(1)), it->checkState(0) == Qt::Checked});
  }
  r.countBySeconds = chkMonthCalc_sec->isChecked();
  r.cap = s(norm(meBigMonth));
  r.capOn = chkBigMonth->isChecked();

  r.fluxOn = chkFlux->isChecked();
  r.fluxBaseFee = s(norm(meFluxBaseFee));
  r.fluxBaseAmount = s(norm(meFluxBaseBytes));
  for (int i = 0; i < lvFlux->topLevelItemCount(); ++i) {
    const auto* it = lvFlux->topLevelItem(i);
    r.fluxTiers.push_back(
        {it->checkState(0) == Qt::Checked ? "1" : "0", s(it->text(0)), s(it->text(1)), s(it->text(2))});
  }
  r.phoneWindows = windowRows(lvAgioPhnTime);
  r.netWindows = windowRows(lvAgioNetTime);
  for (int i = 0; i < lvHoliday->topLevelItemCount(); ++i)
    r.holidays.push_back({s(lvHoliday->topLevelItem(i)->text(1)), s(lvHoliday->topLevelItem(i)->text(0))});
  for (int i = 0; i < lvSpecDial->topLevelItemCount(); ++i)
    r.specialDials.push_back(
        {s(lvSpecDial->topLevelItem(i)->text(0).trimmed()), s(lvSpecDial->topLevelItem(i)->text(1).trimmed())});
  return r;
}

void TTariffPages::SaveAccountPages(const QString& connection) {
  const core::TAccountCredentials c =
      core::GetAccountCredentials(s(connection), form_.accounts().enterNet, form_.accounts().localNet);
  const std::string account = core::MakeAccountName(c.userName, c.phoneNumber);
  if (core::Trim(account).empty() || account == "[]") return;
  const core::TTariffRecord r = recordFromControls();
  // Only what was edited since the pages showed this account is written.
  const core::TTariffRecord* before = account == shownAccount_ ? &shown_ : nullptr;
  const core::TSaveStatus status =
      core::SaveTariffRecord(account, c.phoneNumber, r, {loadedDay_, chkAllowBanlance->isChecked()}, before);
  loadedDay_ = r.settleDay;
  if (status.ok()) {
    shown_ = r;
    shownAccount_ = account;
  }
  if (!status.ok()) {
    notice(form_.Word(toolboxwords::NotSaved).arg("\n" + q(status.describe())), form_.Word(toolboxwords::ErrorCaption));
    return;
  }
  // The notice is Chinese whenever the chosen language file is.
  if (core::ChineseTexts())
    notice(QString::fromUtf8(tariffwords::kSavedChinese), QString::fromUtf8(tariffwords::kSavedCaptionChinese));
  else
    notice(word(tariffwords::Saved), word(tariffwords::SavedCaption));
}

// ------------------------------------------------------------------ models
namespace {

struct ModelText {
  const char* section;
  const char* key;
  kit::TMaskEdit* TTariffPages::*field;
  const char* def;
};
struct ModelFlag {
  const char* section;
  const char* key;
  QCheckBox* TTariffPages::*field;
  bool def;
};

}  // namespace

// The fields a tariff model file carries.
struct TariffModelFields {
  static constexpr ModelText kModelTexts[] = {
      {"netfee", "timecount", &TTariffPages::encounter, "003"},
      {"netfee", "standardfee", &TTariffPages::meNet, "000.000"},
      {"netfee", "startdiscounttime", &TTariffPages::meNrt0, "00:00"},
      {"netfee", "StopDiscountTime", &TTariffPages::meNrt1, "00:00"},
      {"netfee", "DiscountPercent", &TTariffPages::meNrate, "50"},
      {"netfee", "OverTime", &TTariffPages::meNt, "000"},
      {"netfee", "OverTimeFee", &TTariffPages::meN1, "00.00"},
      {"netfee", "topmost", &TTariffPages::meBigMonth, "0000.00"},
      {"netfee", "limited1", &TTariffPages::meMonth, "0000.00"},
      {"netfee", "Fee1", &TTariffPages::meHour, "000"},
      {kModelPhoneSection, "TimeCount", &TTariffPages::edCounter, "003"},
      {kModelPhoneSection, "StandardFee", &TTariffPages::mePhone, "000.000"},
      {kModelPhoneSection, "StartDiscountTime", &TTariffPages::mePrt0, "00:00"},
      {kModelPhoneSection, "StopDiscountTime", &TTariffPages::mePrt1, "00:00"},
      {kModelPhoneSection, "DiscountPercent", &TTariffPages::mePrate, "50"},
      {kModelPhoneSection, "StartDiscountSection", &TTariffPages::mePt1, "00"},
      {kModelPhoneSection, "StopDiscountSection", &TTariffPages::mePt2, "00"},
      {kModelPhoneSection, "CheckoutDay", &TTariffPages::mePedate, "30"},
  };
  static constexpr ModelFlag kModelFlags[] = {
      {"netfee", "ChkNetOverTime", &TTariffPages::chkNetOver, false},
      {"netfee", "FreeFee", &TTariffPages::chkFreeNet, false},
      {"netfee", "Holiday", &TTariffPages::chkNholiday, true},
      {"netfee", "Chktopmost", &TTariffPages::chkBigMonth, false},
      {"netfee", "ChkRent", &TTariffPages::chkMonth, false},
      {kModelPhoneSection, "FreeFee", &TTariffPages::chkfreePhone, false},
      {kModelPhoneSection, "Holiday", &TTariffPages::chkPholiday, false},
      {kModelPhoneSection, "Checkout", &TTariffPages::chkCanPhone, true},
      {kModelPhoneSection, "Together", &TTariffPages::chkincld, true},
  };
};

namespace {

void writeModelList(platform::IniFile& ini, const char* section, const QTreeWidget* l) {
  ini.removeSection(section);
  for (int i = 0; i < l->topLevelItemCount(); ++i) {
    const auto* it = l->topLevelItem(i);
    ini.write(section, std::to_string(i), s(it->text(0) + "," + it->text(1) + "," + it->text(2)));
  }
}

// Each value is split at its first two commas into start, end and percent.
void readModelList(const platform::IniFile& ini, const char* section, QTreeWidget* l) {
  l->clear();
  for (const auto& [key, value] : ini.entries(section)) {
    const QString text = q(ini.read(section, key));
    const QStringList parts = text.split(',');
    addRow(l, {parts.value(0), parts.value(1), parts.mid(2).join(',')}, false);
  }
}

}  // namespace

bool TTariffPages::ExportTariffModel(const QString& path) const {
  platform::IniFile ini(s(path));
  for (const ModelText& m : TariffModelFields::kModelTexts) ini.write(m.section, m.key, s(norm(this->*m.field)));
  for (const ModelFlag& m : TariffModelFields::kModelFlags)
    ini.write(m.section, m.key, (this->*m.field)->isChecked() ? "1" : "0");
  ini.write("netfee", "timekind", std::to_string(unitIndex(cbIhour)));
  ini.write(kModelPhoneSection, "timeKind", std::to_string(unitIndex(cbPhour)));
  writeModelList(ini, "NetAgioItems", lvAgioNetTime);
  writeModelList(ini, "PhnAgioItems", lvAgioPhnTime);
  return ini.save();
}

// An unreadable file reads as empty: every field takes the model's default.
void TTariffPages::ImportTariffModel(const QString& path) {
  const platform::IniFile ini(s(path));
  for (const ModelText& m : TariffModelFields::kModelTexts)
    (this->*m.field)->setText(q(ini.read(m.section, m.key, m.def)));
  for (const ModelFlag& m : TariffModelFields::kModelFlags)
    (this->*m.field)->setChecked(ini.readInt(m.section, m.key, m.def ? 1 : 0) != 0);
  setUnit(cbIhour, ini.readInt("netfee", "timekind", 0));
  setUnit(cbPhour, ini.readInt(kModelPhoneSection, "timeKind", 0));
  readModelList(ini, "NetAgioItems", lvAgioNetTime);
  readModelList(ini, "PhnAgioItems", lvAgioPhnTime);
  chkCanPhoneClick();
  refreshTimerLabel();
}

void TTariffPages::exportModelClick() {
  const QString dir = q(platform::joinPath(platform::programDir(), kModelDir));
  QDir().mkpath(dir);
  QString name = kit::SaveFileDialog(dir, form_.Tip(18) + "(*.mdl)|*.mdl", QString(), form_.hostWindow());
  if (name.trimmed().isEmpty()) return;
  if (QFileInfo(name).suffix().isEmpty()) name += ".mdl";
  ExportTariffModel(name);
}

void TTariffPages::importModelClick() {
  const QString dir = q(platform::joinPath(platform::programDir(), kModelDir));
  QDir().mkpath(dir);
  const QString name = kit::OpenFileDialog(dir, form_.Tip(18) + "(*.mdl)|*.mdl", form_.hostWindow());
  if (name.isEmpty()) return;
  ImportTariffModel(name);
}

}  // namespace tarrivo::config
