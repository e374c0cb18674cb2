#pragma once
// Built-in texts of the helper pages (optimisation, favourites, web filter):
// the design's Chinese text, and an English one for systems whose ANSI code
// page is not 936.

#include <QString>
#include <QWidget>

#include <span>

namespace tarrivo::config {

struct PageText {
  const char* control;  // object name; "name[i]" is column i of a list
  const char* chinese;
  const char* english;
};

bool ChineseTexts();
// The text by code page.
QString PageTextOf(const char* chinese, const char* english);
// Puts every text of `texts` on the controls below `root` (labels, buttons,
// check boxes, group boxes, list column headers).
void ApplyPageTexts(QWidget* root, std::span<const PageText> texts);

}  // namespace tarrivo::config
