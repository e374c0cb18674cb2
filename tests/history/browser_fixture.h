#pragma once
// The browser on the year-end records: a window of the test's own program
// directory (shipped language files copied in), and a wait for its reads.

#include <QTreeWidget>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "connection/accountlist.h"
#include "core/history_fixture.h"
#include "fixtures/qt_wait.h"
#include "fixtures/testenv.h"
#include "history/frmdetail.h"
#include "history/gridmodel.h"

namespace tarrivo::history {

// Holds a backup or restore's worker after file `at` until released, at the
// latest when the gate goes (so a failed test never leaves it waiting).
class CopyGate {
 public:
  explicit CopyGate(std::size_t at) : state_(std::make_shared<State>()) { state_->at = at; }
  ~CopyGate() { release(); }
  CopyGate(const CopyGate&) = delete;
  CopyGate& operator=(const CopyGate&) = delete;

  // For THistoryMaintenance::copiedFile.
  std::function<void(std::size_t, std::size_t)> hook() const {
    return [state = state_](std::size_t done, std::size_t) {
      std::unique_lock<std::mutex> l(state->lock);
      if (done == state->at) state->go.wait(l, [&] { return state->released; });
    };
  }
  void release() {
    {
      std::lock_guard<std::mutex> l(state_->lock);
      state_->released = true;
    }
    state_->go.notify_all();
  }

 private:
  struct State {
    std::mutex lock;
    std::condition_variable go;
    bool released = false;
    std::size_t at = 0;
  };
  std::shared_ptr<State> state_;
};

class BrowserTest : public testing::TarrivoTest {
 protected:
  void SetUp() override {
    env.copyProgramData();
    testing::writeHistoryYearEnd(env);
  }

  // The machine's account list unless one is given.
  std::unique_ptr<TfrmDetail> open(const std::vector<std::string>* accounts = nullptr) {
    auto form = std::make_unique<TfrmDetail>(accounts ? *accounts : connection::BuildMachineAccountList().accountNames);
    form->askDamaged = [this](const QString&) {
      ++damagedAsked;
      return damagedAnswer;
    };
    EXPECT_TRUE(waitRead(*form));
    return form;
  }

  static bool waitRead(TfrmDetail& form) {
    return testing::waitForEvents([&] { return !form.isReading(); });
  }

  // Selects a set (0 to 4) or a child of it and waits for the read.
  static void select(TfrmDetail& form, int set, int child = -1) {
    QTreeWidgetItem* node = form.setNode(set);
    ASSERT_NE(node, nullptr);
    if (child >= 0) {
      ASSERT_LT(child, node->childCount());
      node = node->child(child);
    }
    if (form.TreeView1->currentItem() == node)
      form.dxButton1Click();
    else
      form.TreeView1->setCurrentItem(node);
    ASSERT_TRUE(waitRead(form));
  }

  int damagedAsked = 0;
  core::DamagedChoice damagedAnswer = core::DamagedChoice::kSkipRecord;
};

}  // namespace tarrivo::history
