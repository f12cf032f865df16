#pragma once

#include "qklib/export.h"

#include <cstdint>

// Builds a QKD file from a raw recorded-data file: the configuration the data were recorded
// with (the .cfa file that the data header names, in the active system's "Config" folder, or
// the controller's current one), the comments (the given file, else comments.txt in the active
// "System" folder), the raw data and the active test group's channel order.
//
// The file is written new beside the target and renamed over it only once it is complete, so a
// failed build never leaves a partial file and an existing target stays as it was.
//
// 0 built; 1 the QKD file cannot be created or written; 2 the raw data file cannot be read or
// holds no configuration name; 3 the configuration cannot be had or is not a valid record (the
// path buffer then holds "<name as read>.cfa" or "from Remote"; a name that could reach
// outside the "Config" folder is refused the same way); 4 the comments file cannot be opened.
// After a build, a record "Received file <path>" is queued for the system log, and with
// `notify` set and the active system's "Archeon" value "on" the test database manager is told
// (or, when none is registered, started).
//
// The path buffer must have room for the 12-character texts above and their terminator.
QK_EXPORT std::int32_t QKBuildQKDFile(char *qkdPath, const char *rawPath, std::int32_t fromFile,
                                      std::int32_t notify, const char *commentsPath);
