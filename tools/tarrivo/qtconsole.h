#pragma once
// The Qt application of the commands that run Qt's event loop (network
// queries of the clock and the page catcher).

#include <QCoreApplication>

namespace tarrivo::cli {

class ConsoleApplication {
 public:
  ConsoleApplication() : app_(argc_, argv_) {}
  QCoreApplication& app() { return app_; }

 private:
  int argc_ = 1;  // the application keeps references to these
  char name_[8] = "tarrivo";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication app_;
};

}  // namespace tarrivo::cli
