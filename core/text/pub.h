#pragma once
// Common helpers shared by every program: OS and file helpers, text helpers,
// time and duration texts, each in a header of its own. None keeps state;
// none reports an error.

#include "core/text/pub_system.h"
#include "core/text/pub_text.h"
#include "core/text/pub_time.h"
