#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

// The main window's menu, accelerators and tool bar as tables, and the builders that make Qt
// menus, shortcuts and tool-bar buttons of them. Every item, key and button hands its command id
// to the trigger; commands that are not available are shown disabled.
namespace mainmenu {

enum class EntryKind {
    Popup, // opens a popup; the entries up to its End belong to it
    End,
    Command,
    Separator,
};

struct MenuEntry
{
    EntryKind kind = EntryKind::Command;
    const char *caption = ""; // with its access-key ampersand and a tab before the key text
    int id = 0; // the command; for a popup the string id of its status-bar hint (0: none)
};

// The pieces of a menu table.
constexpr MenuEntry popup(const char *caption, int hintId = 0)
{
    return {EntryKind::Popup, caption, hintId};
}
constexpr MenuEntry end()
{
    return {EntryKind::End, "", 0};
}
constexpr MenuEntry item(const char *caption, int id)
{
    return {EntryKind::Command, caption, id};
}
constexpr MenuEntry bar()
{
    return {EntryKind::Separator, "", 0};
}

// The whole menu bar in order: File, View, Tools and Help.
std::span<const MenuEntry> MainMenuEntries();

struct Accelerator
{
    int key = 0; // a Qt key combination (QKeyCombination::toCombined())
    int id = 0;
};

std::span<const Accelerator> AcceleratorTable();

struct ToolBarButton
{
    int id = 0; // 0 is a separator
    // The glyph: a short text. Empty for a button whose string-table text has a tool tip of
    // its own (after its line break), which is then the label: a word such as "View" alone
    // would read as the menu of that name.
    const char *label = "";
};

// Left to right; the ten page buttons (2300 to 2309) form an exclusive group.
// The text a button shows: its label, or its tool tip where the label is empty.
std::string ToolBarButtonText(const ToolBarButton &button);
std::span<const ToolBarButton> ToolBarButtons();

// The command's string-table text before its line break (the status-bar hint) and after it
// (the tool tip; the whole text when it has no line break). Empty for an id without text.
std::string CommandHint(int id);
std::string CommandToolTip(int id);

// Texts compared as the menus sort them: byte by byte with ASCII letters in either case.
int CompareIgnoringCase(std::string_view a, std::string_view b);

// The Tools popup's user programs: item texts "&name", sorted by name ignoring case, each with
// the id 3900 + its place in the registry's order (names that compare equal keep that order).
// Only the first 100 names in that order are listed, so every id lies in 3900 to 3999.
struct ToolItem
{
    std::string text;
    int id = 0;
};
std::vector<ToolItem> SortedToolItems(const std::vector<std::string> &names);

// The names of the tools under Applications\Tools in the registry's order; none when the key is
// missing.
std::vector<std::string> ReadToolNames();
// A tool's value text, whatever its length, up to its first zero byte; nothing when the key or
// the value is missing, cannot be read or is not a text.
std::optional<std::string> ReadToolValue(std::string_view name);
// The item text of a tool item as its bytes ("&name"); empty for any other action.
std::string ToolItemText(const QAction *action);

using Trigger = std::function<void(int id)>;
using IsAvailable = std::function<bool(int id)>;

// Fills the menu bar with the entries; every command item is registered under its id in
// actions, checkable when `checkable` says so.
void BuildMenu(QMenuBar *bar, std::span<const MenuEntry> entries, const Trigger &trigger,
               const IsAvailable &available, const IsAvailable &checkable,
               std::map<int, QAction *> &actions);
// The keys as shortcuts of the window.
void InstallAccelerators(QWidget *window, std::span<const Accelerator> keys,
                         const Trigger &trigger);

// Fills the menu bar; every command item is registered under its id in actions (a page item
// 2300 to 2309 and the check-marked items are checkable).
void BuildMainMenu(QMenuBar *bar, const Trigger &trigger, const IsAvailable &available,
                   std::map<int, QAction *> &actions);

// The accelerators as shortcuts of the window.
void InstallAccelerators(QWidget *window, const Trigger &trigger);

// Fills the tool bar; the ten page buttons go to screenButtons, the first one down.
void BuildToolBarButtons(QToolBar *toolBar, const Trigger &trigger, const IsAvailable &available,
                         std::span<QAction *, 10> screenButtons);

// The Tools popup of the menu bar (its third), or null.
QMenu *ToolsMenu(QMenuBar *bar);
// Every item after the popup's first two goes; the tools follow in order.
void RebuildToolsMenu(QMenu *tools, const std::vector<ToolItem> &items, const Trigger &trigger);

} // namespace mainmenu
