#pragma once

#include <cstdint>
#include <string_view>

// The suite's problem box: what went wrong, the details and what to do about it, followed by
// the line that says whom to ask for help.

// The service-contact line chosen when the suite was built (QK_SERVICE_CONTACT).
std::string_view serviceContactLine();

// Shows the box, captioned "<title> - Error Code: <code>" (the title alone for code 0),
// task-modal with the caller's style and without an owner window. The answer is not handed
// back: the box only informs.
void ShowProblemBox(std::string_view title, std::string_view problem, std::string_view details,
                    std::string_view solution, std::uint32_t style, int errorCode);
