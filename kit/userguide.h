#pragma once
// Help in every program: the user guide of the current language, opened
// through the desktop (core::OpenUserGuide), from a help button, a Help
// item and the F1 key of each program's window.

#include <QString>

#include <string>

#include "core/text/language.h"

class QAction;
class QWidget;

namespace tarrivo::kit {

// The caption of the help controls ("帮助" / "Help"), key 3 of
// "Tips_Desktop" in `language`, else the built-in one of the chosen file.
QString HelpCaption(const core::TLanguage& language);

// Opens a document or a web address through the desktop's opener
// (platform::ShellExecuteA: an argument vector, never a shell). When the
// opener is missing, the popup says so. True when it was started.
bool OpenWithDesktop(const std::string& target);

// "<what> is not installed." ("Tips_Desktop" key 1 of the current language)
// in the message popup, and a log line.
void ShowNotInstalled(const std::string& what);

// Opens the user guide. When the guide or the desktop's opener is missing,
// the message popup says so ("Tips_Desktop" key 1 of the current language)
// and the log keeps a line. True when the guide was opened.
bool OpenUserGuide();

// A "Help" action of `window`, captioned HelpCaption(language), with F1 as
// its shortcut anywhere in the window; triggering it opens the user guide.
// The action belongs to the window (it is added to it, so F1 works while it
// is neither in a menu nor on a button).
QAction* AddHelpAction(QWidget* window, const core::TLanguage& language);

}  // namespace tarrivo::kit
