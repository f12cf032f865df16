/*
 * Holds the main window's menu, accelerators and tool bar as tables and turns them into Qt actions
 * and shortcuts that pass a command id to one trigger. Hints and tool tips come from the string
 * table by the same id. The user's tools take a separate path: ReadToolNames lists them,
 * SortedToolItems gives them ids and order, and RebuildToolsMenu puts them behind the fixed items
 * of the Tools popup, so BuildMainMenu must have run before ToolsMenu can find it.
 */
#include "viewer/resources/main_menu.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/tool_command.h"
#include "viewer/resources/menu_keys.h"
#include "viewer/resources/string_table.h"

#include "platform/qt/windows1252.h"
#include "platform/registry.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>

namespace mainmenu {
namespace {

// clang-format off
constexpr MenuEntry Menu[] = {
    popup("&File"),
        popup("&Current Test", menuhint::CurrentTest),
            item("&View\tF3", cmd::CM_VIEWCURRENT),
            item("&Save\tF4", cmd::CM_SAVECURRENT),
            item("S&ave && View\tF5", cmd::CM_SAVEANDVIEW),
            bar(),
            item("&Print\tF6", cmd::CM_PRINTCURRENT),
            item("Sa&ve && Print\tF7", cmd::CM_SAVEANDPRINT),
            bar(),
            item("&Overlay\tF9", cmd::CM_OVERLAYCURRENT),
            item("Save && Overla&y\tF11", cmd::CM_SAVEANDOVERLAY),
            bar(),
            item("Playbac&k\tP", cmd::CM_PLAYBACKCURRENT),
        end(),
        popup("&Saved Test", menuhint::SavedTest),
            item("&View\tShift+F3", cmd::CM_VIEWSAVED),
            item("&Print\tShift+F6", cmd::CM_PRINTSAVED),
            bar(),
            item("&Overlay\tShift+F9", cmd::CM_OVERLAYSAVED),
            bar(),
            item("&Playback\tShift+P", cmd::CM_PLAYBACKSAVED),
        end(),
        bar(),
        item("Save &As...", cmd::CM_SAVEAS),
        bar(),
        item("E&xport...\tAlt+X", cmd::CM_EXPORT),
        item("C&ustomer Data Pack...", cmd::CM_CUSTOMERDATAPACK),
        bar(),
        item("&Print\tCtrl+P", cmd::CM_PRINT),
        item("P&rint Setup...", cmd::CM_PRINTSETUP),
        bar(),
        popup("A&verage", menuhint::Average),
            item("&Columns", cmd::CM_AVERAGECOLUMNS),
            item("&Tests...", cmd::CM_AVERAGETESTS),
            bar(),
            item("Prompt to delete files", cmd::CM_PROMPTDELETEFILES),
        end(),
        item("&Post Process...", cmd::CM_POSTPROCESS),
        bar(),
        item("&Lumaro...", cmd::CM_LUMARO),
        item("Lumaro S&etup...", cmd::CM_LUMAROSETUP),
        bar(),
        item("Test &Description\tF10", cmd::CM_TESTDESCRIPTION),
        popup("&Preferences", menuhint::Preferences),
            item("&Channel order", cmd::CM_CHANNELORDER),
            bar(),
            popup("Prompt before saving", menuhint::PromptBeforeSaving),
                item("Test data file&name", cmd::CM_PROMPTBEFORESAVE),
                item("Data&base information", cmd::CM_PROMPTDATABASE),
            end(),
            item("Prompt before printing", cmd::CM_PROMPTBEFOREPRINT),
            item("Plot when viewing", cmd::CM_PLOTWHENVIEWING),
            item("Auto-open after saving", cmd::CM_AUTOOPEN),
            item("Auto-overlay after saving", cmd::CM_AUTOOVERLAY),
            bar(),
            item("&Auto data refresh", cmd::CM_AUTODATAREFRESH),
        end(),
        bar(),
        item("E&xit\tAlt+F4", cmd::CM_EXIT),
    end(),
    popup("&View"),
        item("&Tool Bar", cmd::CM_VIEWTOOLBAR),
        item("&Status Bar", cmd::CM_VIEWSTATUSBAR),
        bar(),
        item("&Plot", cmd::CM_PLOT),
        item("&Tile Vertical\tCtrl+i", cmd::CM_TILEVERTICAL),
        bar(),
        item("&Current Data", cmd::CM_CURRENTDATA),
        item("&Database", cmd::CM_DATABASE),
        item("Co&mmunications", cmd::CM_COMMUNICATIONS),
        bar(),
        item("Screen 1\t1", cmd::CM_SCREEN_FIRST),
        item("Screen 2\t2", cmd::CM_SCREEN_FIRST + 1),
        item("Screen 3\t3", cmd::CM_SCREEN_FIRST + 2),
        item("Screen 4\t4", cmd::CM_SCREEN_FIRST + 3),
        item("Screen 5\t5", cmd::CM_SCREEN_FIRST + 4),
        item("Screen 6\t6", cmd::CM_SCREEN_FIRST + 5),
        item("Screen 7\t7", cmd::CM_SCREEN_FIRST + 6),
        item("Screen 8\t8", cmd::CM_SCREEN_FIRST + 7),
        item("Screen 9\t9", cmd::CM_SCREEN_FIRST + 8),
        item("Screen 10\t0", cmd::CM_SCREEN_FIRST + 9),
    end(),
    popup("&Tools"),
        item("&Configure...", cmd::CM_TOOLSCONFIGURE),
        bar(),
    end(),
    popup("&Help"),
        item("&Contents and Index\tF1", cmd::CM_HELPCONTENTS),
        item("&Using Windows Help", cmd::CM_HELPUSING),
        bar(),
        popup("&Korvath on the Web"),
            item("&What's New", cmd::CM_WEBWHATSNEW),
            item("&Product Information", cmd::CM_WEBPRODUCTINFO),
            bar(),
            item("Frequently Asked &Questions", cmd::CM_WEBFAQ),
            item("Technical &Support", cmd::CM_WEBSUPPORT),
            bar(),
            item("&Korvath Corporation Home Page", cmd::CM_WEBHOME),
        end(),
        bar(),
        item("&About", cmd::CM_ABOUT),
    end(),
};

// A letter key stands for both of its cases, as the table's "P" and "p" do.
const Accelerator Keys[] = {
    {key(Qt::Key_F3), cmd::CM_VIEWCURRENT},
    {key(Qt::Key_F4), cmd::CM_SAVECURRENT},
    {key(Qt::Key_F5), cmd::CM_SAVEANDVIEW},
    {key(Qt::Key_F6), cmd::CM_PRINTCURRENT},
    {key(Qt::Key_F7), cmd::CM_SAVEANDPRINT},
    {key(Qt::Key_F8), cmd::CM_SAVEPRINTANDVIEW},
    {key(Qt::Key_F9), cmd::CM_OVERLAYCURRENT},
    {key(Qt::Key_F11), cmd::CM_SAVEANDOVERLAY},
    {key(Qt::Key_P), cmd::CM_PLAYBACK_TB},
    {key(Shift, Qt::Key_P), cmd::CM_PLAYBACK_TB},
    {key(Shift, Qt::Key_F3), cmd::CM_VIEWSAVED},
    {key(Shift, Qt::Key_F6), cmd::CM_PRINTSAVED},
    {key(Shift, Qt::Key_F9), cmd::CM_OVERLAYSAVED},
    {key(Alt, Qt::Key_X), cmd::CM_EXPORT},
    {key(Shift, Qt::Key_F5), cmd::CM_CUSTOMERDATAPACK},
    {key(Ctrl, Qt::Key_P), cmd::CM_PRINT},
    {key(Qt::Key_F10), cmd::CM_TESTDESCRIPTION},
    {key(Ctrl, Qt::Key_I), cmd::CM_TILEVERTICAL},
    {key(Qt::Key_1), cmd::CM_SCREEN_FIRST},
    {key(Qt::Key_2), cmd::CM_SCREEN_FIRST + 1},
    {key(Qt::Key_3), cmd::CM_SCREEN_FIRST + 2},
    {key(Qt::Key_4), cmd::CM_SCREEN_FIRST + 3},
    {key(Qt::Key_5), cmd::CM_SCREEN_FIRST + 4},
    {key(Qt::Key_6), cmd::CM_SCREEN_FIRST + 5},
    {key(Qt::Key_7), cmd::CM_SCREEN_FIRST + 6},
    {key(Qt::Key_8), cmd::CM_SCREEN_FIRST + 7},
    {key(Qt::Key_9), cmd::CM_SCREEN_FIRST + 8},
    {key(Qt::Key_0), cmd::CM_SCREEN_FIRST + 9},
    {key(Qt::Key_F1), cmd::CM_HELPCONTENTS},
    {key(Qt::Key_R), cmd::CM_RECORDLINE},
    {key(Shift, Qt::Key_R), cmd::CM_RECORDLINE},
    {key(Alt, Qt::Key_A), cmd::CM_PLOTTOGGLEALL},
    {key(Ctrl, Qt::Key_A), cmd::CM_PLOTCLEARALL},
    {key(Qt::Key_M), cmd::CM_PLOTMAXIMUMS},
    {key(Shift, Qt::Key_M), cmd::CM_PLOTMAXIMUMS},
    {key(Shift, Qt::Key_F2), cmd::CM_PLOTCOMPAREMODE},
    {key(Qt::Key_F12), cmd::CM_PLOTCOLORMODE},
    {key(Alt, Qt::Key_Z), cmd::CM_PLOTZOOM},
    {key(Qt::Key_Q), cmd::CM_CONTEXTMENU},
    {key(Shift, Qt::Key_Q), cmd::CM_CONTEXTMENU},
    {key(Alt, Qt::Key_F4), cmd::CM_EXIT},
};

// All ten page ids have to appear here: BuildToolBarButtons fills screenButtons from this table,
// and a page left out would leave its slot unwritten.
constexpr ToolBarButton Buttons[] = {
    {cmd::CM_VIEWCURRENT_TB, ""},
    {cmd::CM_VIEWSAVED_TB, ""},
    {cmd::CM_SAVEANDVIEW_TB, ""},
    {cmd::CM_PLAYBACK_TB, ""},
    {0, ""},
    {cmd::CM_PRINT, "Print"},
    {0, ""},
    {cmd::CM_PLOT, "Plot"},
    {cmd::CM_COLUMNS_TB, ""},
    {0, ""},
    {cmd::CM_CHANNELORDER, "Channels"},
    {cmd::CM_TESTDESCRIPTION, "Notes"},
    {0, ""},
    {cmd::CM_SCREEN_FIRST, "1"},
    {cmd::CM_SCREEN_FIRST + 1, "2"},
    {cmd::CM_SCREEN_FIRST + 2, "3"},
    {cmd::CM_SCREEN_FIRST + 3, "4"},
    {cmd::CM_SCREEN_FIRST + 4, "5"},
    {cmd::CM_SCREEN_FIRST + 5, "6"},
    {cmd::CM_SCREEN_FIRST + 6, "7"},
    {cmd::CM_SCREEN_FIRST + 7, "8"},
    {cmd::CM_SCREEN_FIRST + 8, "9"},
    {cmd::CM_SCREEN_FIRST + 9, "10"},
    {0, ""},
    {0, ""},
    {cmd::CM_CURRENTDATA_TB, ""},
    {cmd::CM_DATABASE_TB, ""},
};
// clang-format on

// Items that carry a check mark when their setting is on.
bool isCheckable(int id)
{
    // BuildMainMenu passes this to BuildMenu as the checkable test, so a new setting's command
    // must be added here before its item can show a mark.
    switch (id) {
    case cmd::CM_VIEWTOOLBAR:
    case cmd::CM_VIEWSTATUSBAR:
    case cmd::CM_AUTODATAREFRESH:
    case cmd::CM_PLOT:
    case cmd::CM_PROMPTDELETEFILES:
    case cmd::CM_PROMPTBEFOREPRINT:
    case cmd::CM_AUTOOPEN:
    case cmd::CM_AUTOOVERLAY:
    case cmd::CM_PLOTWHENVIEWING:
    case cmd::CM_PROMPTBEFORESAVE:
    case cmd::CM_PROMPTDATABASE:
        return true;
    default:
        // The page items are recognised by their id range instead of one by one.
        return id >= cmd::CM_SCREEN_FIRST && id <= cmd::CM_SCREEN_LAST;
    }
}

bool initiallyChecked(int id)
{
    // Only the two bars start with a mark; the other checkable items, the pages among them, start
    // without one.
    return id == cmd::CM_VIEWTOOLBAR || id == cmd::CM_VIEWSTATUSBAR;
}

QString qtText(std::string_view text)
{
    // Captions, hints and tool names are Windows-1252 bytes; reading them as UTF-8 would garble
    // characters above 127.
    return platform::qt::fromWindows1252(text);
}

void describe(QAction *action, int id)
{
    // The id travels with the action, so code that holds only the action can still tell its
    // command.
    action->setData(id);
    const std::string hint = CommandHint(id);
    if (!hint.empty())
        action->setStatusTip(qtText(hint));
}

// Path below the classes root. Names and values are both read from this one key, so a listed name
// can be looked up again.
constexpr std::string_view ToolsKey = "Korvath32\\Applications\\Tools";
// A tool item keeps its text's own bytes, so the registry value is found by exactly the name
// that was read, whatever the display makes of it.
constexpr const char *ToolTextProperty = "qkToolItemText";

} // namespace

// Returns -1, 0 or 1. The first differing byte decides; if one text is the start of the other, the
// shorter comes first: "&Plot" against "&Plotter" agrees for five bytes and then gives -1.
int CompareIgnoringCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The cast matters: tolower is undefined for negative values, which bytes above 127 can be
        // in a signed char.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::span<const MenuEntry> MainMenuEntries()
{
    // The spans returned here and by the next two functions view static tables, so they stay valid
    // for the whole run.
    return Menu;
}

std::span<const Accelerator> AcceleratorTable()
{
    return Keys;
}

std::span<const ToolBarButton> ToolBarButtons()
{
    return Buttons;
}

std::string ToolBarButtonText(const ToolBarButton &button)
{
    // The label is read without a null test, so a table entry must use "" and not a null pointer
    // for no label.
    return button.label[0] != '\0' ? std::string(button.label) : CommandToolTip(button.id);
}

std::string CommandHint(int id)
{
    const char *text = LoadViewerString(id);
    if (text == nullptr)
        return {};
    const std::string_view whole(text);
    // For "Prints the plot\nPrint" this gives "Prints the plot". Without a line break find returns
    // npos and substr takes the whole text.
    return std::string(whole.substr(0, whole.find('\n')));
}

std::string CommandToolTip(int id)
{
    const char *text = LoadViewerString(id);
    if (text == nullptr)
        return {};
    const std::string_view whole(text);
    const std::size_t lineBreak = whole.find('\n');
    // Starts one past the break, so "Prints the plot\nPrint" gives "Print"; a text that ends with
    // its break gives an empty tip.
    return std::string(lineBreak == std::string_view::npos ? whole : whole.substr(lineBreak + 1));
}

// Ids are given before sorting, so an id names the place in the input and not the place in the
// menu. For "zeta", "Alpha" the items are "&zeta" with 3900 and "&Alpha" with 3901; sorting puts
// "&Alpha" first, still with 3901.
std::vector<ToolItem> SortedToolItems(const std::vector<std::string> &names)
{
    std::vector<ToolItem> items;
    // Only the ids 3900 to 3999 are tools: the plot window's own commands start at 4000.
    const std::size_t count = std::min<std::size_t>(names.size(), ToolCommandCount);
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        items.push_back({"&" + names[i], cmd::CM_TOOL_FIRST + static_cast<int>(i)});
    // The sort must be stable, or tools whose names differ only in case could swap places. The
    // ampersand that starts every text does not affect the order.
    std::stable_sort(items.begin(), items.end(), [](const ToolItem &a, const ToolItem &b) {
        return CompareIgnoringCase(a.text, b.text) < 0;
    });
    return items;
}

std::vector<std::string> ReadToolNames()
{
    std::vector<std::string> names;
    platform::RegistryKey tools;
    if (platform::RegistryKey::classesRoot().openKey(ToolsKey, platform::RegAccess::Read, &tools)
        != platform::RegStatus::Ok)
        return names;
    platform::RegValue value;
    // Any status other than Ok ends the list, the normal end and a failure alike; the names read
    // until then are kept.
    for (std::uint32_t index = 0; tools.enumValue(index, &value) == platform::RegStatus::Ok;
         ++index)
        names.push_back(value.name);
    return names;
}

// Takes the bare name as ReadToolNames gives it, without the ampersand that SortedToolItems puts
// in front.
std::optional<std::string> ReadToolValue(std::string_view name)
{
    platform::RegistryKey tools;
    if (platform::RegistryKey::classesRoot().openKey(ToolsKey, platform::RegAccess::Read, &tools)
        != platform::RegStatus::Ok)
        return std::nullopt;
    // The whole value, whatever its length: a value that cannot be read is a tool that is not
    // there, never the text of another.
    platform::RegValue value;
    if (tools.readValue(name, &value) != platform::RegStatus::Ok)
        return std::nullopt;
    // Both string types are accepted and their text is returned alike; nothing here expands
    // variables in it.
    if (value.type != platform::RegString && value.type != platform::RegExpandString)
        return std::nullopt;
    std::string_view text(value.data);
    // Stored strings often carry their terminator: "calc.exe" followed by a zero byte gives
    // "calc.exe". Without a zero byte the whole text is kept.
    return std::string(text.substr(0, text.find('\0')));
}

std::string ToolItemText(const QAction *action)
{
    if (action == nullptr)
        return {};
    // An action without the property yields an empty byte array, hence an empty text. For a tool
    // the leading ampersand is still there and must be removed before ReadToolValue is asked.
    const QByteArray bytes = action->property(ToolTextProperty).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Walks the flat table once, with a stack for the nesting. The table must be balanced, and
// commands, separators and End entries must stand inside a popup, because the stack is used
// without an empty test. The available function must be set; checkable may be empty, and then no
// item gets a mark.
void BuildMenu(QMenuBar *bar, std::span<const MenuEntry> entries, const Trigger &trigger,
               const IsAvailable &available, const IsAvailable &checkable,
               std::map<int, QAction *> &actions)
{
    // The innermost open popup is last. "&File" is pushed, "&Current Test" becomes its submenu and
    // is pushed too; that one's End returns to "&File", so "&Saved Test" lands beside it.
    std::vector<QMenu *> open;
    for (const MenuEntry &entry : entries) {
        switch (entry.kind) {
        case EntryKind::Popup: {
            // With nothing open the popup belongs to the menu bar itself.
            QMenu *menu = open.empty() ? bar->addMenu(qtText(entry.caption))
                                       : open.back()->addMenu(qtText(entry.caption));
            // A popup's id serves only to find its hint; it gets no trigger and no place in
            // actions.
            if (entry.id != 0) {
                const std::string hint = CommandHint(entry.id);
                menu->menuAction()->setStatusTip(qtText(hint));
            }
            open.push_back(menu);
            break;
        }
        case EntryKind::End:
            open.pop_back();
            break;
        case EntryKind::Separator:
            open.back()->addSeparator();
            break;
        case EntryKind::Command: {
            QAction *action = open.back()->addAction(qtText(entry.caption));
            describe(action, entry.id);
            if (checkable && checkable(entry.id)) {
                action->setCheckable(true);
                // Set before the connection is made; setChecked does not emit triggered in any
                // case, so building the menu runs no command.
                action->setChecked(initiallyChecked(entry.id));
            }
            action->setEnabled(available(entry.id));
            const int id = entry.id;
            // The lambda keeps its own copy of the trigger, so the caller's may go after the
            // build, but whatever it refers to must live as long as the menu.
            QObject::connect(action, &QAction::triggered, action, [trigger, id] { trigger(id); });
            // If an id occurs twice in the entries, the later item replaces the earlier one in the
            // map, and only that one can be reached by id.
            actions[id] = action;
            break;
        }
        }
    }
}

void BuildMainMenu(QMenuBar *bar, const Trigger &trigger, const IsAvailable &available,
                   std::map<int, QAction *> &actions)
{
    BuildMenu(bar, Menu, trigger, available, isCheckable, actions);
}

void InstallAccelerators(QWidget *window, std::span<const Accelerator> keys,
                         const Trigger &trigger)
{
    // The key text after the tab in a menu caption is only shown; these shortcuts are what make
    // the keys work, so a changed key has to be changed in both tables. Availability is not asked
    // here, so the trigger can receive an id whose menu item is disabled.
    for (const Accelerator &accelerator : keys) {
        // The window is the parent and deletes the shortcuts with itself. A second call would add
        // a second set, and Qt reports a key held by two shortcuts as ambiguous instead of
        // activating it.
        auto *shortcut = new QShortcut(QKeySequence(accelerator.key), window);
        shortcut->setContext(Qt::WindowShortcut);
        const int id = accelerator.id;
        QObject::connect(shortcut, &QShortcut::activated, window, [trigger, id] { trigger(id); });
    }
}

void InstallAccelerators(QWidget *window, const Trigger &trigger)
{
    InstallAccelerators(window, Keys, trigger);
}

void BuildToolBarButtons(QToolBar *toolBar, const Trigger &trigger, const IsAvailable &available,
                         std::span<QAction *, 10> screenButtons)
{
    // Owned by the tool bar. Being exclusive, it raises the previous page button when another goes
    // down; the page items of the menu are not in this group.
    auto *pages = new QActionGroup(toolBar);
    pages->setExclusive(true);
    for (const ToolBarButton &button : Buttons) {
        if (button.id == 0) {
            toolBar->addSeparator();
            continue;
        }
        // A button with an empty label shows its tool tip as its text, so string-table text is
        // needed for it to show any.
        QAction *action = toolBar->addAction(qtText(ToolBarButtonText(button)));
        describe(action, button.id);
        const std::string tip = CommandToolTip(button.id);
        action->setToolTip(qtText(tip));
        action->setEnabled(available(button.id));
        if (button.id >= cmd::CM_SCREEN_FIRST && button.id <= cmd::CM_SCREEN_LAST) {
            action->setCheckable(true);
            pages->addAction(action);
            action->setChecked(button.id == cmd::CM_SCREEN_FIRST);
            // The slot is the distance from the first page: id 2303 goes to slot 3. The page range
            // must therefore not grow past the ten slots.
            screenButtons[static_cast<std::size_t>(button.id - cmd::CM_SCREEN_FIRST)] = action;
        }
        const int id = button.id;
        QObject::connect(action, &QAction::triggered, action, [trigger, id] { trigger(id); });
    }
}

QMenu *ToolsMenu(QMenuBar *bar)
{
    const QList<QAction *> menus = bar->actions();
    // Found by position, not by caption: File is 0, View 1, Tools 2. A popup placed before Tools
    // in the table means changing this index; a bar with fewer than three entries gives null.
    return menus.size() > 2 ? menus[2]->menu() : nullptr;
}

// Can be called again whenever the tools change, since the old items go first. They are deleted at
// once, so no pointer to an earlier tool action may be kept across a call.
void RebuildToolsMenu(QMenu *tools, const std::vector<ToolItem> &items, const Trigger &trigger)
{
    if (tools == nullptr)
        return;
    const QList<QAction *> present = tools->actions();
    // Starts behind the configure item and its separator; with five tools present, indexes 2 to 6
    // go. The list is a copy, so removing actions from the menu does not shift it.
    for (qsizetype i = 2; i < present.size(); ++i) {
        tools->removeAction(present[i]);
        // removeAction only detaches the action, so it is deleted here; otherwise old tools would
        // pile up until their parent goes.
        delete present[i];
    }
    for (const ToolItem &tool : items) {
        QAction *action = tools->addAction(qtText(tool.text));
        // Tool items get no hint and no availability test, and they are not entered in the map
        // that BuildMenu fills.
        action->setData(tool.id);
        // The size is passed explicitly, so the bytes are copied whole and ToolItemText returns
        // them unchanged.
        action->setProperty(
                ToolTextProperty,
                QByteArray(tool.text.data(), static_cast<qsizetype>(tool.text.size())));
        const int id = tool.id;
        QObject::connect(action, &QAction::triggered, action, [trigger, id] { trigger(id); });
    }
}

} // namespace mainmenu
