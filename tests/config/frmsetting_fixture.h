#pragma once
// The configuration window built over a test's own program directory, with
// an account list of the test's choosing and notices collected, not shown.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "config/frmsetting.h"
#include "fixtures/testenv.h"

namespace tarrivo::config {

inline void pump(int ms = 20) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Connections named `names`, accounts "user<i>[<i>]"; a LAN client when
// `lanClient` (its pseudo-account is the only one then).
inline connection::TAccountListing Listing(const std::vector<std::string>& names, bool lanClient = false) {
  connection::TAccountListing l;
  for (std::size_t i = 0; i < names.size(); ++i) {
    l.connectionNames.push_back(names[i]);
    l.accountNames.push_back("user" + std::to_string(i) + "[" + std::to_string(i) + "]");
    l.table.slot[i].accountName = l.accountNames.back();
  }
  l.localNet.present = lanClient;
  return l;
}

class FrmSettingTest : public tarrivo::testing::TarrivoTest {
 protected:
  void SetUp() override { env.copyProgramData(); }
  TFrmSetting& open(const QStringList& args = {"a"}, std::vector<std::string> names = {"Demo ISP", "Second", "Third"},
                    bool lanClient = false) {
    form_ =
        std::make_unique<TFrmSetting>(SettingSources{args, [names, lanClient] { return Listing(names, lanClient); }});
    form_->notify = [this](const QString& text, const QString& caption) { notices_ << caption + ":" + text; };
    form_->show();
    pump();
    return *form_;
  }
  void close() {
    form_->close();
    pump();
  }
  template <typename T>
  T* child(const char* name) const {
    T* w = form_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void click(const char* name) { child<QAbstractButton>(name)->click(); }

  std::unique_ptr<TFrmSetting> form_;
  QStringList notices_;
};

}  // namespace tarrivo::config
