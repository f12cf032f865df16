#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class MX610;

// Loading a specification file (.CST) into the controller's constants 77 to 99.

// Answers of LoadSpecificationFile besides the controller's own.
namespace specload {
inline constexpr int CannotOpen = 7;
inline constexpr int WrongKind = 10;
inline constexpr int ShortFile = 11;
inline constexpr int NotValid = 12;
inline constexpr int OtherConfiguration = 13;
// A constant that is not a finite number (NaN or infinite): the controller's number format
// cannot hold it, so the file is refused before anything is sent.
inline constexpr int NotANumber = 14;
} // namespace specload

// The kind must be 9; the file is checked by the library against the live configuration
// (QKValidateFile), its first 120 bytes read, and with the live data paused each constant
// 77 to 99 set in turn (QKSetConstant, repeated while busy up to 15 more times 200 ms apart).
// 0 when all 23 were set; 10 another kind, 13 a file of another configuration, 12 any other
// invalid file, 7 cannot open, 11 short, 14 a constant that is not a finite number, else the
// first answer of QKSetConstant that is not 0. The binding null: the viewer's own; the wait
// empty: the thread sleeps.
int LoadSpecificationFile(int kind, const std::string &path, const MX610 *binding = nullptr,
                          const std::function<void(std::chrono::milliseconds)> &wait = {});
