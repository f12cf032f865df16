/*
 * Turns a shared error code into its fixed English text; the views point at string literals, so
 * they stay valid for the whole run.
 */
#include "processing/file_error_texts.h"

namespace fileerrors {

std::string_view SharedErrorText(int code)
{
    switch (code) {
    case 0:
        return "No error.";
    case 1:
        return "Error reading file.";
    case 2:
        return "Invalid file type (not an *.QKD file).";
    case 3:
        return "Invalid QKD version.";
    case 4:
        return "Error opening file.";
    case 5:
        return "DDF version numbers do not match.";
    case 6:
        return "DDF record sizes do not match.";
    case 7:
        return "Configurations (*.CFA'S) do not match.";
    case 8:
        return "Could not allocate memory.";
    case 9:
        return "Could not lock memory.";
    default:
        // The empty view lets a caller recognise a code that has no shared text.
        return {};
    }
}

} // namespace fileerrors
