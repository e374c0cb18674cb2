#pragma once
// The images of the tray icon (the main window's image list): 32 x 32
// pixels, transparent colour silver. The design-time images come first:
//   0 idle and offline, 1 and 2 activity (no data received / data received),
//   3 idle warning, 4 dialing, 5 and 6 authentication, 7 keep-alive,
//   8 to 10 spare (offline with a cross, and copies of 1 and 2),
//   11 to 15 the frames of the dialing animation;
// then the 36 traffic-light images, one per (upload level, download level).
// An icon theme replaces images by index; "Default" brings the built-in
// ones back.

#include <QIcon>
#include <QImage>

#include <array>
#include <string>
#include <vector>

namespace tarrivo::monitor {

inline constexpr int kTrayImageSize = 32;
inline constexpr int kDesignImageCount = 16;
inline constexpr int kTrafficLightCount = 36;
// Index keys "0" to "50" of a theme file name the images a theme may replace.
inline constexpr int kThemeKeyLast = 50;

class TrayImageList {
 public:
  // The design-time images followed by the 36 traffic lights (their indexes
  // kept in the 6 x 6 table).
  TrayImageList();

  int count() const { return static_cast<int>(images_.size()); }
  // The image as stored (silver where transparent); a null image for an
  // index out of range.
  QImage image(int index) const;
  // The icon made from the image, silver see-through.
  QIcon icon(int index) const;
  // The index of the traffic-light image for (upload level, download level),
  // each 0..5 (clamped).
  int TrafficLightImage(int upLevel, int downLevel) const;

  // Applies the icon theme `theme`: "Default" (any case) restores the
  // built-in images; another name reads "icons\<theme>\<theme>.ini",
  // section "ICON", keys "0" to "50": the file name of the icon for that
  // index (relative to the theme's directory); "Default" keeps the built-in
  // image, a file that does not exist or does not load is skipped.
  // Returns the number of images replaced.
  int ApplyIconTheme(const std::string& theme);
  const std::string& theme() const { return theme_; }

  // A traffic-light image: silver ground, a rectangle (2,2)-(31,31) with a
  // red pen and a blue cross-hatched brush, a yellow bar x 4..15 from
  // y 30 - 5 * up to y 28 and a lime bar x 18..29 from y 30 - 5 * down.
  static QImage BuildTrafficLight(int upLevel, int downLevel);
  // Design-time image `index` (0..15).
  static QImage BuildDesignImage(int index);

 private:
  std::vector<QImage> images_;
  // The icons made of the images so far (the tray takes one a second).
  mutable std::vector<QIcon> icons_;
  std::vector<QImage> builtin_;
  std::array<std::array<int, 6>, 6> lightIndex_{};
  std::string theme_ = "Default";
};

}  // namespace tarrivo::monitor
