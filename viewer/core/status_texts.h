#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The texts of the main window's status bar and of the About box, apart from the widgets that
// show them.

// "No data", "1 line total", "%d lines total"; a negative count counts as 0.
std::string LineCountText(std::int32_t lines);
// "Page %d": the printed page that holds the top line.
std::string PageNumberText(std::int32_t topLine);
// "Config: " and the loaded test's configuration name; "None" when there is none.
std::string ConfigNameText(const char *configName);
// "Tested on: month/day/year at hour:minute" from the loaded values of the date and time
// channels.
std::string TestedOnText(float month, float day, float year, float hour, float minute);

// The first line, from 1 to lineCount, that isDataLine accepts (comment lines are not); 0 when
// there is none. The date and time are read from that line.
std::int32_t FirstDataLine(std::int32_t lineCount,
                           const std::function<bool(std::int32_t line)> &isDataLine);

// The About box's two lines: the viewer's version and the lowest library version it accepts.
std::string AboutVersionText(const char *label);
std::string AboutLibraryText(const char *label);
