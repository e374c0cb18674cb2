#include "monitor/menus/browserbutton.h"

#include <QImage>
#include <QPixmap>

#include "core/pub.h"
#include "core/winreg.h"
#include "platform/paths.h"

namespace tarrivo::monitor {

std::string RegisterBrowserButton(const std::string& executablePath, const std::string& title,
                                  const std::string& hint, const QIcon& icon) {
  std::string name = executablePath.substr(executablePath.find_last_of("/\\") + 1);
  if (name.size() > 4 && core::SameTextNoCase(std::string_view(name).substr(name.size() - 4), ".exe"))
    name.resize(name.size() - 4);
  if (name.empty()) name = "tollgauge";
  const std::string iconPath = platform::joinPath(platform::programDir(), name + ".ico");
  if (!platform::fileExists(iconPath) && !icon.isNull()) {
    const QImage image = icon.pixmap(32, 32).toImage();
    image.save(QString::fromStdString(iconPath), "ICO");
  }

  const core::RegKey key(platform::HKEY_LOCAL_MACHINE, kBrowserButtonKey, true);
  key.setText("ButtonText", title);
  key.setText("Default Visible", "yes");
  key.setText("Exec", executablePath);
  key.setText("HotIcon", iconPath);
  key.setText("Icon", iconPath);
  key.setText("MenuText", title);
  key.setText("MenuStatusBar", hint + " " + executablePath);
  key.setText("script", "");
  key.setText("CLSID", kBrowserButtonClsid);
  key.setText("ClsidExtension", kBrowserButtonExtension);
  return iconPath;
}

}  // namespace tarrivo::monitor
