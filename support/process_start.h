#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Starting one of the suite's programs and waiting until it is ready for requests. The program
// is named by its path and gets its arguments as a list, so a folder with blanks in the path or
// an argument with quotes never changes what is started; no shell sees either.

// Results of CreateProcessAndWait. The first three are the input-idle wait's own results with
// the desktop system's numbers; the start failure lies outside the 32-bit range of those, so no
// wait result can be mistaken for it.
inline constexpr std::int64_t WAIT_OBJECT_0 = 0; // the program waits for input
inline constexpr std::int64_t WAIT_TIMEOUT = 258; // it runs but has not yet waited
inline constexpr std::int64_t WAIT_FAILED = 0xFFFFFFFF; // it ended without ever waiting
inline constexpr std::int64_t PROCESS_START_FAILED = -1; // it could not be started at all

// An infinite time-out: wait as long as the program runs.
inline constexpr std::uint32_t INFINITE_WAIT = 0xFFFFFFFF;

// Starts the program with the arguments and the show value, in the caller's folder and with the
// caller's environment, then waits at most timeoutMs for it to first wait for messages. The
// program path may be stored as the suite stores it (with '\' and ".exe"). A program that never
// reads messages gives WAIT_TIMEOUT once the time is up. The started program runs on after the
// call; it is collected when it ends, never left as a zombie.
std::int64_t CreateProcessAndWait(std::string_view programPath,
                                  const std::vector<std::string> &arguments,
                                  std::uint16_t showCommand, std::uint32_t timeoutMs);
