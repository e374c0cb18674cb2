#pragma once
// The maker's addresses and the user guide. The addresses are settings,
// empty unless the user or a distributor sets them; the monitor's Help menu
// hides the items whose address is empty.

#include <string>

namespace tarrivo::core {

// The settings "MakerHomePage" and "MakerMail" (a "mailto:" is added to a
// bare address); "" when not set.
std::string MakerHomePage();
std::string MakerMail();

// The user guide of the current language: "help/guide.<zh|en>.html" of the
// program directory (the shipped data), the English one when the current
// language's is missing; "" when there is none.
std::string UserGuidePath();

// Opens the user guide of the current language with the desktop's opener
// (platform::ShellExecuteA). "" when it opened; else what is missing: the
// guide ("help/guide.html") or the opener ("xdg-open").
std::string OpenUserGuide();

}  // namespace tarrivo::core
