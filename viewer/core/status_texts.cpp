/*
 * Builds short display texts from plain values and finds the first data line of a test.
 */
#include "viewer/core/status_texts.h"

#include "viewer/core/display_groups.h"
#include "viewer/core/version_check.h"

#include <cstdio>

std::string LineCountText(std::int32_t lines)
{
    if (lines <= 0)
        return "No data";
    if (lines == 1)
        return "1 line total";
    return std::to_string(lines) + " lines total";
}

std::string PageNumberText(std::int32_t topLine)
{
    return "Page " + std::to_string(PrintedPageOfLine(topLine));
}

std::string ConfigNameText(const char *configName)
{
    // A string cannot be built from a null pointer, so null is replaced before the texts are
    // joined.
    return std::string("Config: ") + (configName != nullptr ? configName : "None");
}

std::string TestedOnText(float month, float day, float year, float hour, float minute)
{
    // Wide enough for any float in these fields (a value of 1e38 takes 39 characters).
    char text[256];
    // The values are rounded to whole numbers and padded with blanks, not zeros: minute 5 shows as
    // " 5".
    std::snprintf(text, sizeof text, "Tested on: %2.0f/%2.0f/%4.0f at %2.0f:%2.0f", month, day,
                  year, hour, minute);
    return text;
}

std::int32_t FirstDataLine(std::int32_t lineCount,
                           const std::function<bool(std::int32_t line)> &isDataLine)
{
    // Lines count from 1, which leaves 0 free to mean that none was found; a count of 0 or less
    // never calls isDataLine.
    for (std::int32_t line = 1; line <= lineCount; ++line) {
        if (isDataLine(line))
            return line;
    }
    return 0;
}

std::string AboutVersionText(const char *label)
{
    // A null label counts as empty, and the text then starts with the blank.
    return std::string(label != nullptr ? label : "") + " 5.2.0";
}

std::string AboutLibraryText(const char *label)
{
    return std::string(label != nullptr ? label : "") + " " + MinimumLibraryMajor + "."
            + MinimumLibraryMinor + "." + MinimumLibraryPatch;
}
