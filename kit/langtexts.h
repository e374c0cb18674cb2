#pragma once
// Puts the texts of a language-file section onto a window's controls: each
// key of the section names one control (by object name) and what of it the
// text becomes. A key the file lacks leaves the control's own text, or gives
// the built-in default named for it.

#include <QStringList>

#include <span>
#include <string_view>

#include "core/text/language.h"

class QWidget;

namespace tarrivo::kit {

enum class TextRole {
  Caption,      // the text of a button, label, check box, group box, menu item or
                // action; the window's title for the window itself; the text of
                // item i for "name[i]" (tab, combo box item, tool box page, list
                // column header)
  Hint,         // the tool tip
  Placeholder,  // the grey text an empty line edit shows
};

struct ControlText {
  std::string_view key;      // key in the section ("0", "18", ...)
  std::string_view control;  // object name; "" is the window; "name[i]" is item i of it
  TextRole role = TextRole::Caption;
  // The text when the file lacks the key; null keeps what the control shows.
  const char* def = nullptr;
};

struct AppliedTexts {
  int applied = 0;              // texts put on a control
  QStringList missingControls;  // controls named by the table but not found
};

// A text that belongs to no control (a message, a caption put together at
// run time): its key and the built-in text used when the file lacks it.
struct WordText {
  std::string_view key;
  const char* def = "";
};

// The text of `word` in `section`, or its built-in text.
QString LanguageWord(const core::TLanguage& language, std::string_view section, const WordText& word);

// Applies `texts` from `section` of `language` to `window` and the controls
// below it. A language that is not loaded gives every control its default.
AppliedTexts ApplyLanguageTexts(QWidget* window, const core::TLanguage& language, std::string_view section,
                                std::span<const ControlText> texts);

// Gives `window` the program's title from the language file (section
// "Product") and makes the product name the application's display name, so
// that the desktop's task list names the program in the same language.
void ApplyProgramTitle(QWidget* window, const core::TLanguage& language, core::ProgramTitle program,
                       std::string_view version = {});

// The window's font from the language file: section "language", key
// "FontName" (default "Arial"), ahead of the faces the window already uses so
// that characters missing from it still show. "CharSet" selects nothing here:
// texts are Unicode.
void ApplyLanguageFont(QWidget* window, const core::TLanguage& language);

// The language of every program of the suite, decided in one place: with
// no stored choice the locale's language is stored (core::
// SettleLanguageChoice), and Qt's own texts (the buttons of its standard
// dialogs) follow the chosen language file through Qt's translations.
// Called once a program's application exists and again after a switch.
void InstallQtTranslations();

}  // namespace tarrivo::kit
