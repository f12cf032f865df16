#pragma once

#include <cstdint>
#include <string_view>

// The desktop shell's "execute": a program runs directly, a document goes to the program its
// file-type registration names (handed over by DDE when the registration says so), anything else
// (an unregistered document, a folder, a URL such as "mailto:") goes to the desktop's opener.
// No shell ever interprets a path or a parameter text.
namespace platform {

// Results at or below 32 are errors, with the desktop's numbers.
constexpr std::int32_t ShellSuccess = 42;
constexpr std::int32_t ShellStartFailed = 0; // the program could not be started
constexpr std::int32_t ShellFileNotFound = 2;
constexpr std::int32_t ShellPathNotFound = 3; // the working folder is missing
constexpr std::int32_t ShellAccessDenied = 5; // the named program is not executable
constexpr std::int32_t ShellDdeTimeout = 28;
constexpr std::int32_t ShellDdeFailed = 29;
constexpr std::int32_t ShellNoAssociation = 31;

// How long a started program has to register its DDE service before the hand-over gives up.
constexpr int ShellDdeStartWaitMs = 10000;

// Opens, prints or explores a document or starts a program the way the desktop shell does.
// Results follow the desktop convention: above 32 is success; 2 file not found, 31 no
// association, 0 out of resources (or another error code at or below 32).
//
// The verb is "open" when empty and matched ignoring case. An executable file (found through
// resolveProgramPath) gets the parameter text as one argument; a registered document gets it
// where its command says "%*". The directory, when given, is the started program's working
// folder and the first place a relative file is looked for. The show command reaches the
// started program as its show value. The opener is QK_XDG_OPEN when set, else xdg-open.
std::int32_t shellExecute(std::string_view verb, std::string_view file,
                          std::string_view parameters, std::string_view directory,
                          std::int32_t showCommand);

} // namespace platform
