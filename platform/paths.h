#pragma once
// Where the suite's files live.

#include <string>
#include <string_view>

namespace tarrivo::platform {

// The program directory: TARRIVO_HOME when set, else the directory of the
// running executable, unless the programs are installed (below). No
// trailing separator.
//
// Installed programs keep no data beside them: when the executable's folder
// holds the install's note (kInstallNote, naming the shipped data folder) or
// cannot be written, the program directory is userProgramDir(). It is made
// 0700 on first use and receives a copy of every shipped file it lacks
// (each start, so files a newer install ships appear too); shipped files are
// only ever read. The note, not the permission bits, decides for an install
// run by root or copied into a staging folder, whose folders are writable.
std::string programDir();

// The directory of the running executable ("." when it cannot be told).
const std::string& executableDir();
// The running executable's full path, links resolved ("" when it cannot be told).
const std::string& executablePath();

// The file an install writes beside its programs: one line, the folder of
// the shipped data (relative to the programs' folder, or absolute).
inline constexpr std::string_view kInstallNote = "shipped-data";

// The user's home folder: $HOME, else the password database's; "" when
// neither names an absolute path.
std::string userHomeDir();

// Whether the running programs are an installed copy (the install's note
// beside them, or a folder they cannot write), whose program directory is
// per user; false for a build or an unpacked copy beside its data.
bool installedCopy();

// The per-user program directory of installed programs:
// $XDG_DATA_HOME/tarrivo, else ~/.local/share/tarrivo; "" when no home
// folder is known.
std::string userProgramDir();

// The shipped data an installed program directory is filled from: the
// folder the install's note names, else <programs>/../../share/tarrivo;
// "" when there is none or the programs are not installed.
std::string shippedDataDir();

// Copies every file below `shipped` that `dir` lacks (names compared
// without case, as resolvePath finds them) into `dir`; existing files are
// never replaced, and a file another program copies at the same moment is
// taken as it is. Files get the shipped permission bits plus the owner's
// write bit. False when a file could not be copied.
bool fillFromShippedData(const std::string& dir, const std::string& shipped);

// Resolves a stored path ("setting\language.ini", "Fee\ThisMon.fic"):
// backslashes become "/", an absolute path is kept, a relative one is taken
// against the program directory. File names there compare without case, as
// the programs were written for: each existing component of a relative path
// takes the spelling found on disk (the first match in byte order when
// several spellings exist), so "fee\thismon.fic" finds "Fee/ThisMon.fic".
// From the first missing component on, the spelling given is kept, and that
// is the spelling new files and folders get.
std::string resolvePath(std::string_view path);

// `relative` ("\" or "/" separators) below the existing folder `dir`, each
// existing component taking its spelling on disk as resolvePath does: a
// name inside a stored folder ("ThisMon.fic" in the record folder, a
// language file in "setting") found however a case-blind copy spelt it.
std::string resolveIn(std::string_view dir, std::string_view relative);

// Joins a directory and a name with one "/" (backslashes in either become "/").
std::string joinPath(std::string_view dir, std::string_view name);

// The registry store: TARRIVO_REGISTRY, else <program dir>/registry.db.
std::string registryPath();

// Per-user, per-program-directory runtime directory (created 0700 on demand):
// $XDG_RUNTIME_DIR/tarrivo-<hash of program dir>, else /tmp/tarrivo-<uid>-<hash>.
// When that place is not a private directory of this user (another user made
// it first, or a link stands there), the runtime directory is
// <user cache>/tarrivo/run-<hash of host and program dir> ($XDG_CACHE_HOME,
// else ~/.cache); once that fallback exists it is used from then on, so that
// all programs keep meeting in one place. "" only when no private directory
// can be had at all: callers must then refuse what needs it (a lock that
// cannot be taken is never "nobody else").
std::string runtimeDir();
// The local socket at which the running monitor answers with its live state
// (in the runtime directory; empty when that is unusable).
std::string liveStatusSocketPath();

// Where named mutexes and exclusive locks live: "<program dir>/.locks", a
// private folder of the program directory itself, so that every program of
// that directory takes the same lock files however it was started (with or
// without XDG_RUNTIME_DIR, TARRIVO_HOME spelt "<dir>/." or through a link).
// When the program directory cannot hold it (read-only), the folder
// /tmp/tarrivo-<uid>-locks-<device>-<inode of the program directory>, which
// again depends on nothing but the directory itself. "" when neither is a
// private directory of this user: callers refuse what needs a lock.
std::string lockDir();

// One spelling of a path for lock names: the real path of its longest
// existing head, the rest lexically normalised ("a/./b", links and ".."
// of existing folders all give the same text).
std::string canonicalPath(std::string_view path);

// Stand-in for GetWindowsDirectoryA: TARRIVO_WINDIR when set, else
// <program dir>/windows (modem logs of the Windows 9x line are found there).
std::string windowsDir();

// Keeps `name` inside `dir`: strips directory parts, "..", NUL and control
// characters from a name that came from outside input. Characters Windows
// refuses in names (<>:"|?*) become "_"; surrounding blanks and trailing
// dots go; at most 255 bytes. Empty when nothing usable is left.
std::string safeFileName(std::string_view name);

// These three take a path as resolvePath does (relative to the program
// directory, "\" as separator). fileExists is true for anything that is not
// a directory.
bool fileExists(std::string_view path);
bool directoryExists(std::string_view path);
// Creates the directory and its parents; true when it exists afterwards.
bool makeDirectories(std::string_view path);

}  // namespace tarrivo::platform
