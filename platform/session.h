#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Every named object of the suite (shared segments, mutexes, windows, sockets, the DDE service)
// lives in a session: a private folder named by QK_SESSION, so that two sessions (or two tests)
// never meet. The settings store is a separate file named by QK_REGISTRY.
namespace platform {

// The session folder, created with mode 0700 on first use. Throws std::runtime_error when the
// folder cannot be made or belongs to another user (its objects could then be tampered with).
std::filesystem::path sessionDir();

// A subfolder of the session folder (created 0700), e.g. "shm" or "mutex".
std::filesystem::path sessionSubdir(std::string_view name);

// A short hash of the session folder: prefixes names that live outside it (POSIX shared memory).
std::string sessionTag();

// The settings store file: QK_REGISTRY, else $XDG_CONFIG_HOME/korvath32/registry.sqlite, else
// <home>/.config/korvath32/registry.sqlite, the home folder being $HOME or, when that is unset,
// the password database's. Relative XDG_CONFIG_HOME and HOME count as unset. Empty when no home
// folder is known. Asking makes nothing: the store makes its folder when it is first opened.
std::filesystem::path registryPath();

// A name made safe to use as one file name inside the session: bytes that have a path meaning or
// are not printable are escaped, so "a/../b" can never leave the folder.
std::string sessionFileName(std::string_view objectName);

} // namespace platform
