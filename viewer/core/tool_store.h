#pragma once

#include <string>
#include <string_view>

// The user tools' registry key, Applications\Tools under the suite's root: one text value per
// tool, named by its menu name, holding the program's path, or the path, a bar and the
// parameters. The viewer opens the key but never makes it; every change answers whether the
// store took it, so the editor shows only what was saved.
namespace toolstore {

inline constexpr std::string_view ToolsKeyPath = "Korvath32\\Applications\\Tools";

// The value text of a tool: the path alone when the parameters are empty.
std::string ToolValueText(std::string_view path, std::string_view parameters);

// Writes the tool's value (a text with its terminating zero) under the name. False when the key
// is missing or does not take the write.
bool WriteTool(std::string_view name, std::string_view value);

// Gives the tool a new name with the value. The value is written under the new name before the
// old one goes, so a refused write leaves the old tool as it was. A new name that differs only in
// letter case names the same value in the store (names are compared ignoring case there, and the
// first spelling stays), so it is removed and written again under the new spelling once a write
// has shown that the key takes writes; should that last write fail, the old name gets the value
// back. False when the tool could not be stored under its new name.
bool RenameTool(std::string_view oldName, std::string_view newName, std::string_view value);

// Deletes the tool's value. False when the key is missing or the deletion is refused; a value
// that is already gone counts as removed.
bool RemoveTool(std::string_view name);

} // namespace toolstore
