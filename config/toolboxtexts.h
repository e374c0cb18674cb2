#pragma once
// The texts of the configuration window's controls (language section
// "Control_ToolBox"), with the built-in Chinese defaults.

#include <array>

#include "kit/langtexts.h"

namespace tarrivo::config {

inline constexpr const char* kToolboxTextSection = "Control_ToolBox";
// Messages and texts put together at run time.
inline constexpr const char* kToolboxTipSection = "Tips_ToolBox";
extern const std::array<kit::ControlText, 134> kToolboxTexts;

}  // namespace tarrivo::config
