#pragma once

#include <string>
#include <string_view>
#include <vector>

// Starting a user tool of the Tools menu: the program by its path, the parameter text split into
// its arguments, never handed to a shell.

// The parameter text as arguments, by one rule: blanks (bytes 1 to 32) separate arguments, a
// double quote opens or closes a group in which blanks belong to the argument, and the quotes
// themselves are dropped. There is no escape character, so a quote is never part of an
// argument; "" gives an empty argument, a group left open runs to the end of the text, and
// a"b c"d is the one argument "ab cd".
std::vector<std::string> SplitToolParameters(std::string_view parameters);

// Starts the program (its stored path, read as the platform reads stored program paths) with
// the parameters split as above and the show value of a normal window, without waiting for it.
// False when no program is found or it cannot be started.
bool StartToolProgram(std::string_view program, std::string_view parameters);
