// One price per connection: over three months of two settlement days, a
// package, a cap, traffic tiers, priced phone lines and imported calls,
// every record costs the same in `tarrivo price`, in each view of
// `tarrivo history` (also a period that starts inside a billing period) and
// in the browser's grid; and every running column of the grid is the sum of
// the rows shown above it, after every sort.
#include <QDate>
#include <QDateEdit>

#include <cmath>
#include <map>

#include "browser_fixture.h"
#include "core/cli_run.h"
#include "core/figures_fixture.h"
#include "core/history/historyquery.h"
#include "core/text/pub.h"

namespace tarrivo::history {
namespace {

using Table = std::vector<std::vector<std::string>>;

class FiguresTest : public testing::TarrivoTest {
 protected:
  void SetUp() override {
    env.copyProgramData();
    testing::writeFiguresRecords(env);
  }
};

std::string trim(const std::string& s) { return core::Trim(s); }

double number(const std::string& s) {
  try {
    return std::stod(trim(s));
  } catch (...) {
    ADD_FAILURE() << "not a number: '" << s << "'";
    return 0;
  }
}

// "2004-01-22 09:00:00|alice[16300]": a record by its start and account.
std::string rowKey(const std::vector<std::string>& cells) {
  return cells[core::kColStartDate].substr(0, 19) + "|" + trim(cells[core::kColConnect]);
}

// The data rows of a `history` listing (keys and totals line taken off).
Table historyRows(std::vector<std::string> args) {
  args.push_back("--totals");
  const testing::CommandRun r = testing::tarrivo(args);
  EXPECT_EQ(r.rc, 0) << r.out;
  Table t = testing::table(r.out);
  if (t.size() < 2) return {};
  t.erase(t.begin());
  t.pop_back();
  return t;
}

struct Price {
  double total = 0, net = 0;
};

// What `tarrivo price` charges for every record of the files, by record.
std::map<std::string, Price> priceOf(const std::vector<std::string>& files) {
  std::vector<std::string> args = {"price"};
  args.insert(args.end(), files.begin(), files.end());
  const testing::CommandRun r = testing::tarrivo(args);
  EXPECT_EQ(r.rc, 0) << r.out;
  std::map<std::string, Price> fees;
  const Table t = testing::table(r.out);
  for (std::size_t i = 1; i < t.size(); ++i) {
    if (t[i].size() < 10) continue;  // the total line
    const std::string key = t[i][0] + " " + t[i][1] + "|" + trim(t[i][2]);
    EXPECT_EQ(fees.count(key), 0u) << "two records with one key: " << key;
    fees[key] = {number(t[i][9]), number(t[i][8])};
  }
  return fees;
}

// Every row's total fee is the price's (its network charge alone in the
// network records), to the cent shown.
void expectPrices(const Table& rows, const std::map<std::string, Price>& price, const std::string& view,
                  bool netOnly = false) {
  SCOPED_TRACE(view);
  EXPECT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const auto it = price.find(rowKey(row));
    ASSERT_NE(it, price.end()) << rowKey(row);
    const double expected = netOnly ? it->second.net : it->second.total;
    EXPECT_NEAR(number(row[core::kColTotalFee]), expected, 0.005 + 1e-9) << rowKey(row);
    if (netOnly) {
      EXPECT_EQ(trim(row[core::kColPhoneFee]), "0.00") << rowKey(row);
      EXPECT_EQ(row[core::kColNetFee], row[core::kColTotalFee]) << rowKey(row);
    }
  }
}

// Each running column equals the sum of the rows shown down to it.
void expectRunningColumns(const Table& rows, const std::string& view) {
  SCOPED_TRACE(view);
  double fee = 0;
  long long bytes = 0, seconds = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    fee += number(r[core::kColTotalFee]);
    // A call's traffic cell holds the pricing note: it moves no bytes.
    const std::string b = trim(r[core::kColBytes]);
    if (!b.empty() && (std::isdigit(static_cast<unsigned char>(b[0])) != 0)) bytes += std::stoll(b);
    seconds += core::HMSTextToSeconds(r[core::kColNDelay]);
    // The fee cells are rounded to the cent: their sum may differ from the
    // running fee by half a cent a row.
    EXPECT_NEAR(number(r[core::kColCountFee]), fee, 0.005 * static_cast<double>(i + 1) + 1e-9) << "row " << i;
    EXPECT_EQ(std::stoll(trim(r[core::kColTotalByte])), bytes / 1000) << "row " << i;
    EXPECT_EQ(core::HMSTextToSeconds(r[core::kColAddupTime]), seconds) << "row " << i;
  }
}

TEST_F(FiguresTest, EveryViewGivesEachRecordOnePrice) {
  const std::vector<std::string> all = {env.path("Fee/fee200401.fic"), env.path("Fee/fee200402.fic"),
                                        env.path("Fee/AutoGet.fic"), env.path("Fee/ThisMon.fic")};
  const std::map<std::string, Price> price = priceOf(all);
  ASSERT_EQ(price.size(), 8u + 10u + 2u + 11u);
  // The open period as `tarrivo price` lists it by default: its own records only.
  const std::map<std::string, Price> open = priceOf({});
  EXPECT_EQ(open.size(), 13u);
  for (const auto& [key, fee] : open) EXPECT_NEAR(fee.total, price.at(key).total, 1e-9) << key;

  const Table current = historyRows({"history", "--current"});
  EXPECT_EQ(current.size(), 13u);
  expectPrices(current, price, "current");
  expectRunningColumns(current, "current");
  const Table january = historyRows({"history", "--month", "fee200401.fic"});
  EXPECT_EQ(january.size(), 8u);
  expectPrices(january, price, "fee200401");
  const Table february = historyRows({"history", "--month", "fee200402.fic"});
  EXPECT_EQ(february.size(), 10u);
  expectPrices(february, price, "fee200402");
  expectRunningColumns(february, "fee200402");
  // From inside alice's period (01-21 to 02-20) and bob's (01-05 to 02-04);
  // records may start one day before the period.
  const Table period = historyRows({"history", "--period", "2004-01-25", "2004-03-10"});
  EXPECT_EQ(period.size(), 20u);
  expectPrices(period, price, "period");
  expectRunningColumns(period, "period");

  // The browser's grid: the same rows, and after each sort the running
  // columns follow the rows shown.
  auto form = std::make_unique<TfrmDetail>(testing::figuresAccounts());
  ASSERT_TRUE(testing::waitForEvents([&] { return !form->isReading(); }));
  auto select = [&](int set, int child) {
    QTreeWidgetItem* node = form->setNode(set);
    ASSERT_NE(node, nullptr);
    if (child >= 0) {
      ASSERT_LT(child, node->childCount());
      node = node->child(child);
    }
    if (form->TreeView1->currentItem() == node)
      form->dxButton1Click();
    else
      form->TreeView1->setCurrentItem(node);
    ASSERT_TRUE(testing::waitForEvents([&] { return !form->isReading(); }));
  };
  struct View {
    const char* name;
    int set, child;
    const Table* console;
  };
  form->dtpFrom->setDate(QDate(2004, 1, 25));
  form->dtpTo->setDate(QDate(2004, 3, 10));
  for (const View& v :
       {View{"current", 0, -1, &current}, View{"fee200401", 1, 0, &january}, View{"fee200402", 1, 1, &february},
        View{"period", 2, -1, &period}, View{"phone", 3, -1, nullptr}, View{"network", 4, -1, nullptr}}) {
    SCOPED_TRACE(v.name);
    select(v.set, v.child);
    const Table shown = form->shownRows();
    if (v.console) {
      EXPECT_EQ(shown, *v.console) << "the grid shows what the console lists";
    }
    expectPrices(shown, price, std::string("grid ") + v.name, v.set == 4);
    expectRunningColumns(shown, std::string("grid ") + v.name);
    for (int column : {core::kColTotalFee, core::kColConnect, core::kColBytes, core::kColNDelay}) {
      form->SortGrid(column);
      expectRunningColumns(form->shownRows(),
                           std::string(v.name) + " sorted by " + std::string(core::HistoryColumnKey(column)));
    }
  }
}

}  // namespace
}  // namespace tarrivo::history
