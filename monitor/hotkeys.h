#pragma once
// The monitor's global hot keys: the stored text form is shared with the
// configuration program (core/settings/hotkeytext.h).

#include "core/settings/hotkeytext.h"

namespace tarrivo::monitor {

using core::HotKeySpec;
using core::kHotKeyValues;
using core::MOD_ALT;
using core::MOD_CONTROL;
using core::MOD_SHIFT;
using core::ParseHotKey;
using core::VK_F1;

}  // namespace tarrivo::monitor
