/*
 * Gives each window a Help action on F1 that opens the user guide. When the guide or the desktop
 * opener is missing, it logs this and tells the user in the message popup, worded by the current
 * language file.
 */
#include "kit/userguide.h"

#include <QAction>
#include <QWidget>

#include "core/settings/maker.h"
#include "kit/msg.h"
#include "platform/log.h"
#include "platform/system.h"

namespace tarrivo::kit {

QString HelpCaption(const core::TLanguage& language) {
  // The built-in caption follows the Chinese-texts setting and is used only when the language
  // lacks key 3.
  const char* builtIn = core::ChineseTexts() ? "帮助" : "Help";
  return QString::fromStdString(language.Text("Tips_Desktop", 3, builtIn));
}

void ShowNotInstalled(const std::string& what) {
  platform::logWarning("desktop", what + " is not installed; the command does nothing");
  core::TLanguage language;
  language.LoadCurrent("Chinese");
  std::string text = language.Text("Tips_Desktop", 1, "%1 is not installed.");
  // Only the first "%1" is replaced: "%1 is not installed." with "xdg-open" gives "xdg-open is not
  // installed."
  if (const std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, what);
  ShowMessagePopup(QString::fromStdString(text));
}

bool OpenWithDesktop(const std::string& target) {
  if (platform::ShellExecuteA("open", target, "", "", platform::SW_SHOWNORMAL)) return true;
  ShowNotInstalled("xdg-open");
  return false;
}

bool OpenUserGuide() {
  // An empty answer means the guide was opened; otherwise it names what is missing.
  const std::string missing = core::OpenUserGuide();
  if (missing.empty()) return true;
  ShowNotInstalled(missing);
  return false;
}

QAction* AddHelpAction(QWidget* window, const core::TLanguage& language) {
  auto* help = new QAction(HelpCaption(language), window);
  help->setObjectName(QStringLiteral("actHelp"));
  help->setShortcut(QKeySequence::HelpContents);
  help->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(help, &QAction::triggered, window, [] { OpenUserGuide(); });
  window->addAction(help);
  return help;
}

}  // namespace tarrivo::kit
