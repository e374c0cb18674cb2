#pragma once
// The monitor's menus: the window's popup menu `PopupMenu1` with every item
// under its design name, the hidden language list `muLanguage`, and the
// tray menu that is built anew for every right click. The captions come
// from the language file (LoadLanguage); the commands behind the items are
// TMonitorCommands'.

#include <QObject>
#include <QString>

#include <array>
#include <string>
#include <vector>

#include "core/text/language.h"

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

namespace tarrivo::monitor {

// Command ids of the tray menu (they come back as WM_COMMAND).
inline constexpr unsigned kTrayExit = 100;
inline constexpr unsigned kTrayCheckVersion = 101;
inline constexpr unsigned kTrayMail = 102;
inline constexpr unsigned kTraySpeedDial = 103;
inline constexpr unsigned kTrayRedial = 104;
inline constexpr unsigned kTrayHangUp = 105;
inline constexpr unsigned kTrayNews = 110;
inline constexpr unsigned kTrayHistoryFirst = 160;  // 160 to 166: the history views
inline constexpr unsigned kTrayHistoryLast = 166;

// What a language file sets besides the captions.
struct LanguageResult {
  bool loaded = false;  // the file existed
  std::string title;    // the application title
  std::string fontName = "Arial";
  int charSet = 1;
  std::array<std::string, 7> weekdayNames;  // Sunday to Saturday
};

// The application title: with code page 936 always "Orvane-ADSL计时计费管理
// (豪华)", otherwise key 0 of "Control_main" (default "Ledgora-Tollbook")
// followed by the title suffix of the language ("(豪华)").
std::string ApplicationTitle(const core::TLanguage& lang, bool chinese);

class TMonitorMenus : public QObject {
  Q_OBJECT
 public:
  // Builds PopupMenu1 (owned by `window`) with the built-in captions.
  explicit TMonitorMenus(QWidget* window);

  QMenu* PopupMenu1 = nullptr;
  QAction* ShowWindows1 = nullptr;
  QAction* HideWindows1 = nullptr;
  QMenu* Connect1 = nullptr;  // rebuilt before the menu opens
  QAction* SpeedDial1 = nullptr;
  QAction* ReDial1 = nullptr;
  QAction* hangup1 = nullptr;
  QAction* Clerkess1 = nullptr;
  QAction* tool1 = nullptr;
  QAction* CheckNewMail1 = nullptr;
  QAction* N9 = nullptr;
  QAction* Editor1 = nullptr;
  QMenu* Display1 = nullptr;
  QAction* AlwaysOnTop1 = nullptr;
  QMenu* WatchStatus1 = nullptr;
  std::array<QAction*, 9> Style{};  // Style11 .. Style81, Style91: styles 0 to 8
  QMenu* icons1 = nullptr;
  QAction* TranficLight1 = nullptr;
  QAction* SpeedLight1 = nullptr;
  QMenu* MiniBar1 = nullptr;
  QAction* AutoSize1 = nullptr;
  QAction* DoubleMinibar1 = nullptr;
  QMenu* ShowIPFlux1 = nullptr;
  QAction* ShowFluxinMiniBar1 = nullptr;
  QAction* ShowIPinMiniBar1 = nullptr;
  QAction* ShowIPFlux2 = nullptr;
  QMenu* Options1 = nullptr;
  QAction* RunTiny1 = nullptr;
  QAction* checkDialTime1 = nullptr;
  QMenu* muLanguage = nullptr;  // hidden: the language files as radio items
  QMenu* Help1 = nullptr;
  QAction* Search1 = nullptr;
  QAction* ReadHistoryNews1 = nullptr;
  QAction* CheckNewVersion1 = nullptr;
  QAction* homepage1 = nullptr;
  QAction* MailtoAuthor1 = nullptr;
  QAction* exit1 = nullptr;

  // Lists the language files "setting\*.ln" into muLanguage ("System" when
  // there is none), the current one (compared without case) checked.
  void BuildLanguageMenu(const std::string& current);
  std::vector<std::string> languageNames() const;

  // Loads the language file `file` into `lang` and sets the captions of the
  // menu items and the style items, and checks the style of `dispMsgStat`.
  // A missing file leaves every caption at its design text.
  LanguageResult LoadLanguage(core::TLanguage& lang, const std::string& file, int dispMsgStat, bool chinese);

  // Checks the style item of `style` (0 to 8).
  void CheckStyle(int style);
  // Checks the mini bar content item of ShowFlux `mode` (0 to 2).
  void CheckShowFlux(int mode);
  // Checks the icon mode item (0 "Tranfic Light", 1 "Speed Light").
  void CheckTrayIconMode(int mode);

  // Rebuilds the connection submenu: one item per name, the default one
  // prefixed "* " and the last one "# ".
  void RebuildConnections(const std::vector<std::string>& names, const std::string& defaultName,
                          const std::string& lastName);

  // The tray menu (owned by the caller); every item carries its command id
  // as data. Captions: key 37 + "[" + default + "]", key 38 + "[" + last +
  // "]", key 39, the history submenu (key 40: items 160 = key 40 and 161 to
  // 166 = keys 41 to 46), key 66, key 67, the news list (the caption of
  // ReadHistoryNews1, "Control_main" key 22, "查看消息列表"), key 69.
  static QMenu* BuildTrayMenu(const core::TLanguage& lang, const std::string& defaultName, const std::string& lastName,
                              QWidget* parent = nullptr);

 signals:
  // A connection item of the submenu was chosen (its caption).
  void connectionChosen(const QString& caption);
  // A language item was chosen.
  void languageChosen(const QString& name);

 private:
  QAction* item(QMenu* menu, const char* name, const char* caption, bool checkable = false);
  QMenu* submenu(QMenu* menu, const char* name, const char* caption);

  QWidget* window_;
  QActionGroup* styleGroup_ = nullptr;
  QActionGroup* fluxGroup_ = nullptr;
  QActionGroup* iconGroup_ = nullptr;
  QActionGroup* languageGroup_ = nullptr;
};

// Removes a leading "* " or "# " (the default and last marks) and blanks.
std::string ConnectionFromCaption(const std::string& caption);

}  // namespace tarrivo::monitor
