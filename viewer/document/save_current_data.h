#pragma once

#include <cstdint>
#include <string>

class MX610;
class QWidget;

// Saves the data recorded in the controller as a QKD file in the suite's Temp folder, for the
// overlay and the playback of the current test. name: in, the file's name without folder and
// extension; out (on success only), the path of the QKD file to use. With system type 99 (no
// live controller) the active system's "Example Memory Data" file stands for the recorded data
// and is itself the result.
//
// 0 saved; -1 the data could not be loaded (the command object's message is shown, caption
// "Unable to Load Stored Data"); -2 the raw data file could not be written (or the Temp folder
// is not set); -3 the QKD file could not be built from it. After -2 and -3 no QKD file of that
// name is left behind and a box says what failed. The raw ".DDF" file stays in the Temp folder.
// The live data is paused for the whole of it.
std::int16_t SaveCurrentDataToFile(std::string &name, const MX610 &binding, QWidget *owner);

// The loaded test written as the raw recorded-data file rawPath, then built into the QKD file
// qkdPath: 0, or RawWriteFailed / BuildFailed after a box that says what failed, with no QKD
// file of that path left behind. A box has the caption "Stored data error".
std::int16_t WriteLoadedTestAsQKD(const MX610 &binding, const std::string &rawPath,
                                  const std::string &qkdPath);

namespace savecurrent {
inline constexpr std::int16_t LoadFailed = -1;
inline constexpr std::int16_t RawWriteFailed = -2;
inline constexpr std::int16_t BuildFailed = -3;
} // namespace savecurrent
