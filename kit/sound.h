#pragma once
// PlaySoundA over Qt Multimedia. Sounds always play in the background: the
// call returns at once and never holds up the window thread. One sound plays
// at a time; a new one replaces it. A missing or unreadable file plays
// nothing and answers false (no default sound).

#include <string_view>

#include "kit/winmsg.h"

namespace tarrivo::kit {

inline constexpr UINT SND_SYNC = 0x0000;  // played in the background all the same
inline constexpr UINT SND_ASYNC = 0x0001;
inline constexpr UINT SND_NODEFAULT = 0x0002;
inline constexpr UINT SND_MEMORY = 0x0004;  // not supported: answers false
inline constexpr UINT SND_LOOP = 0x0008;
inline constexpr UINT SND_NOSTOP = 0x0010;
inline constexpr UINT SND_PURGE = 0x0040;
inline constexpr UINT SND_NOWAIT = 0x2000;
inline constexpr UINT SND_FILENAME = 0x20000;

// `sound`: a file path; a relative one (backslashes allowed) is taken against
// the program directory. Empty: stops the sound that plays. With SND_NOSTOP
// a sound that still plays is kept and the call answers false.
bool PlaySoundA(std::string_view sound, void* module, UINT flags);

// True while a sound started by PlaySoundA plays.
bool isSoundPlaying();

}  // namespace tarrivo::kit
