/*
 * Checks that once InstallQtMessageLog has run, Qt's own warnings, qCritical messages and messages
 * in a custom category all reach the suite's log. Each log line is the level, the program name
 * with its pid in brackets, the category and the text. The test installs the handler twice,
 * provokes a connect warning from Qt by passing null objects, and then searches the log for one
 * expected line per case.
 */
#include "kit/qtlog.h"

#include <QLoggingCategory>
#include <QObject>

#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "fixtures/testenv.h"

namespace {
// The category's name appears as the area part of the log line.
Q_LOGGING_CATEGORY(lcCatcherTest, "tarrivo.catcher")
}  // namespace

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

class QtMessageLog : public TarrivoTest {};

TEST_F(QtMessageLog, QtsOwnMessagesGoIntoTheSuitesLog) {
  InstallQtMessageLog();
  InstallQtMessageLog();  // a second entry in one process changes nothing
  // A warning from inside Qt itself, in one of Qt's logging categories.
  QObject::connect(static_cast<QObject*>(nullptr), SIGNAL(destroyed()), static_cast<QObject*>(nullptr),
                   SLOT(deleteLater()));
  qCritical("the platform plugin could not be loaded");
  qCWarning(lcCatcherTest) << "page list unreadable";

  const std::string log = env.readFile("tarrivo.log");
  // For example, pid 4242 gives kit_tests[4242] followed by one space.
  const std::string self = "kit_tests[" + std::to_string(getpid()) + "] ";
  struct Case {
    const char* level;
    const char* area;
    const char* text;
  };
  // Levels are padded to five characters, so WARN carries a trailing space. A qCritical without a
  // category is logged under the area qt.
  const Case cases[] = {
      {"WARN ", "qt.core.qobject.connect", "QObject::connect: "},
      {"ERROR", "qt", "the platform plugin could not be loaded"},
      {"WARN ", "tarrivo.catcher", "page list unreadable"},
  };
  for (const auto& c : cases) {
    const std::string line = std::string(c.level) + " " + self + c.area + ": " + c.text;
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin:\n" << log;
  }
}

}  // namespace
}  // namespace tarrivo::kit
