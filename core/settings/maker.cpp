/*
 * Reads the maker's home page and mail address from the root settings, and finds and opens the
 * user guide. The current language's guide is tried before the English one.
 */
#include "core/settings/maker.h"

#include "core/settings/settings.h"
#include "core/text/language.h"
#include "core/text/pub.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace tarrivo::core {

std::string MakerHomePage() { return Trim(settings::ReadValue(settings::root::MakerHomePage)); }

std::string MakerMail() {
  std::string mail = Trim(settings::ReadValue(settings::root::MakerMail));
  if (mail.empty() || mail.rfind("mailto:", 0) == 0) return mail;
  return "mailto:" + mail;
}

std::string UserGuidePath() {
  // In English the list is "en" twice, so the same path is checked a second time before giving up.
  for (const char* lang : {ChineseTexts() ? "zh" : "en", "en"}) {
    std::string path = platform::resolvePath(std::string("help\\guide.") + lang + ".html");
    if (platform::fileExists(path)) return path;
  }
  return {};
}

std::string OpenUserGuide() {
  const std::string guide = UserGuidePath();
  if (guide.empty()) return "help/guide.html";
  if (!platform::ShellExecuteA("open", guide, "", "", platform::SW_SHOWNORMAL)) return "xdg-open";
  return {};
}

}  // namespace tarrivo::core
