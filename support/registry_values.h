#pragma once

#include "platform/registry.h"

#include <cstdint>
#include <string>
#include <string_view>

// The one way the suite's programs read and write their settings below the suite root key
// "Korvath32" of the classes root. A reader passes its default in the buffer: when the value is
// missing and the write-default flag is set, the default is stored, so whichever program reads a
// missing value first stores its own default.

// The suite root key, below the classes root.
inline constexpr std::string_view SuiteRootKey = "Korvath32";

// The viewer's own values, below the suite root; the printer reads the print values there too.
inline constexpr std::string_view OstrelSettingsKey = "Applications\\Ostrel";

// Reads or writes one value. Without a root key the key is "Korvath32\<subkey>" below the classes
// root; with one, subkeyOrPath is taken below that key unchanged. The key is created when
// missing.
// Read: the value's bytes replace the buffer when the value exists, is of the asked type and
// holds at most size bytes; a missing value is written from the buffer (its first size bytes at
// most, which the buffer then holds) when writeDefault is set. When another process stores the
// missing value first, its value is the one read. On failure the buffer is left as it was. On a
// read-only store a read still finds existing values; a missing one then gives false.
// Write: stores the buffer's first size bytes at most as a value of the type.
bool SuiteRegistryValue(const platform::RegistryKey *rootKey, std::string_view subkeyOrPath,
                        std::string_view valueName, std::string &buffer, bool read,
                        std::uint32_t size, std::uint32_t type, bool writeDefault);

// Reads a string value below the suite root into text, which holds the default on entry. size is
// the most the caller takes, terminator included: a value that does not fit, or of another type,
// or missing without writeDefault, gives false and an empty text. The default written is the text
// and one terminator. A stored value reads as its text up to the first terminator.
bool GetSuiteRegString(std::string_view subkey, std::string_view valueName, std::string &text,
                       std::uint32_t size, bool writeDefault);

// Writes the text (up to a terminator in it) and one terminator as a string value.
bool SetSuiteRegString(std::string_view subkey, std::string_view valueName, std::string_view text);

// Reads a binary value of at most size bytes into data, which holds the default on entry. On
// success data holds the stored bytes (callers check the length they need); on failure data is
// left as it was.
bool GetSuiteRegBinary(std::string_view subkey, std::string_view valueName, std::string &data,
                       std::uint32_t size, bool writeDefault);

// Writes the bytes as a binary value.
bool SetSuiteRegBinary(std::string_view subkey, std::string_view valueName, std::string_view data);

// Like GetSuiteRegString, for a key path taken unchanged below any open root key.
bool GetRegStringUnderRoot(const platform::RegistryKey &rootKey, std::string_view path,
                           std::string_view valueName, std::string &text, std::uint32_t size,
                           bool writeDefault);
