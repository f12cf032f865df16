/*
 * Builds the caption and the sectioned text of a message box from the caller's pieces and shows
 * it. The closing contact line is fixed at build time, and compilation stops when the build does
 * not define it.
 */
#include "support/problem_box.h"

#include "platform/message_box.h"

#include <string>

// A setting of the deployment, given by the build (support/CMakeLists.txt).
#ifndef QK_SERVICE_CONTACT
#error "QK_SERVICE_CONTACT must be defined by the build"
#endif

std::string_view serviceContactLine()
{
    return QK_SERVICE_CONTACT;
}

namespace {

std::string problemBoxCaption(std::string_view title, int errorCode)
{
    std::string caption(title);
    // Only 0 means that there is no code to show; a negative one appears with its sign, so "Print"
    // and -5 give "Print - Error Code: -5".
    if (errorCode != 0)
        caption += " - Error Code: " + std::to_string(errorCode);
    return caption;
}

std::string problemBoxText(std::string_view problem, std::string_view details,
                           std::string_view solution)
{
    std::string text = "PROBLEM:\n";
    text += problem;
    text += "\n\nDETAILS:\n";
    text += details;
    text += "\n\nSOLUTION:\n";
    text += solution;
    text += "\n\n";
    text += serviceContactLine();
    return text;
}

} // namespace

void ShowProblemBox(std::string_view title, std::string_view problem, std::string_view details,
                    std::string_view solution, std::uint32_t style, int errorCode)
{
    // The flag is or-ed in, so the bits the caller chose are kept.
    platform::messageBox(problemBoxText(problem, details, solution),
                         problemBoxCaption(title, errorCode), style | platform::MB_TASKMODAL);
}
