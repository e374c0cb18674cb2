#pragma once
// Drawing pieces of the skinned windows: colours given as Windows RGB values,
// banded gradients, the caption button glyphs, and the word wrap of painted
// labels.

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace tarrivo::kit {

// A colour written as a Windows RGB value 0xBBGGRR.
QColor colorFromRGBValue(quint32 bgr);

// The skinned windows' colours.
inline constexpr quint32 kCaptionGrey = 0xCBD3D6;  // gradient end of caption and strips
inline constexpr quint32 kClientBackground = 0xFAFAFA;
inline constexpr quint32 kFrameGrey = 0x808080;
inline constexpr quint32 kActiveTitle = 0xC08000;

// A vertical gradient of `bands` bands from `from` (top) to `to` (bottom):
// each channel is interpolated linearly and rounded, and pixels of the band
// above are scattered along every band edge so the steps do not show. The
// pattern is made 16 pixels wide and tiled across. `seed` makes it repeatable.
QImage MakeGradient(QSize size, QColor from, QColor to, int bands, quint32 seed = 1);

// The three caption button glyphs, 18 x 18, taken pixel by pixel from their
// 21 x 21 pictures (transparent outside the rounded button).
enum class CaptionGlyph { Close, Maximize, Minimize };
QImage CaptionGlyphImage(CaptionGlyph glyph);

// Breaks `text` into lines no wider than `width` as the painted labels do:
// explicit line breaks are kept; a line is filled character by character,
// and where the next character does not fit the line ends: at a blank (which
// is dropped), inside a Latin word with "-" appended, or else before the
// character. A Chinese (two-byte) character is never split. `measure` gives
// the width of a piece of text.
QStringList WrapTextToWidth(const QString& text, int width, const std::function<int(const QString&)>& measure);

}  // namespace tarrivo::kit
