#pragma once

#include <optional>
#include <string>
#include <string_view>

// The result of a multi-select open dialog: the folder, then the chosen names, each ended by a
// zero byte, the whole ended by an empty string. When one file is chosen the list holds its full
// path alone. The view covers the whole list; an end of the view counts as its closing empty
// string, so a list that lost its terminators is never read beyond.
//
// Paths may use `\` or `/` as separator, as the suite's stored paths do.

// Number of file names in the list; a list holding one full path (or nothing) counts as 1.
int CountSelectedFiles(std::string_view list);

// The index-th name of the list (1 = the first name after the folder), given the count from
// CountSelectedFiles. With a count below 2 the list is one full path and the answer is its name
// with extension. Nothing for an index outside 1 to count, or one the list does not hold.
std::optional<std::string> SelectedFileName(std::string_view list, int index, int count);

// singlePath: the text up to and including its last separator (empty without one). Otherwise
// the text is the folder entry of a multi-select list and gets a separator at its end: the kind
// it already uses (`\` when it has none); a folder that already ends in one keeps it alone.
std::string PathFolder(std::string_view text, bool singlePath);
