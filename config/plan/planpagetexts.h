#pragma once
// The texts of the plan, sound, schedule, program and mail pages (language
// section "Control_ToolBox", keys from 1801 on), with the built-in
// Chinese defaults.

#include <array>

#include "kit/langtexts.h"

namespace tarrivo::config {

extern const std::array<kit::ControlText, 135> kPlanPageTexts;

}  // namespace tarrivo::config
