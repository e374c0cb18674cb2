/*
 * Derives an icon name from the executable's file name and writes that icon beside the program if
 * the file is missing. It then fills the browser's toolbar-button extension key, using the title
 * for both the button and the menu text, and the icon path for both icons. It returns the icon
 * path whether or not the file was written.
 */
#include "monitor/menus/browserbutton.h"

#include <QImage>
#include <QPixmap>

#include "core/settings/settings.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "platform/paths.h"

namespace tarrivo::monitor {

namespace settings = core::settings;

std::string RegisterBrowserButton(const std::string& executablePath, const std::string& title, const std::string& hint,
                                  const QIcon& icon) {
  // When the path has no separator, npos + 1 wraps to 0 and the whole string is kept. For example,
  // "C:\apps\Tool.EXE" gives "Tool.EXE", and the case-insensitive test below cuts it to "Tool".
  std::string name = executablePath.substr(executablePath.find_last_of("/\\") + 1);
  if (name.size() > 4 && core::SameTextNoCase(std::string_view(name).substr(name.size() - 4), ".exe"))
    name.resize(name.size() - 4);
  // The name is empty only when the path is empty or ends in a separator. A bare ".exe" is not
  // cut, because its size is not above 4.
  if (name.empty()) name = "tollgauge";
  const std::string iconPath = platform::joinPath(platform::programDir(), name + ".ico");
  // An existing icon file is left untouched. A null icon writes nothing, but the key still points
  // at the path.
  if (!platform::fileExists(iconPath) && !icon.isNull()) {
    const QImage image = icon.pixmap(32, 32).toImage();
    image.save(QString::fromStdString(iconPath), "ICO");
  }

  namespace button = settings::browserbutton;
  const core::RegKey key = settings::OpenKey(button::key, {}, true);
  settings::Write(key, button::ButtonText, title);
  settings::Write(key, button::DefaultVisible, "yes");
  settings::Write(key, button::Exec, executablePath);
  settings::Write(key, button::HotIcon, iconPath);
  settings::Write(key, button::Icon, iconPath);
  settings::Write(key, button::MenuText, title);
  settings::Write(key, button::MenuStatusBar, hint + " " + executablePath);
  settings::Write(key, button::script, "");
  settings::Write(key, button::CLSID, kBrowserButtonClsid);
  settings::Write(key, button::ClsidExtension, kBrowserButtonExtension);
  return iconPath;
}

}  // namespace tarrivo::monitor
