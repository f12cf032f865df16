#pragma once

#include <string_view>

// The texts of the error codes 0 to 9 that the processing of QKD files shares (reading,
// checking and comparing the files, memory); each job adds its own codes from 10 on.
namespace fileerrors {

// Empty for a code outside 0 to 9.
std::string_view SharedErrorText(int code);

} // namespace fileerrors
