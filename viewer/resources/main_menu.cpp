#include "viewer/resources/main_menu.h"

#include "viewer/core/command_ids.h"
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

// clang-format off
constexpr MenuEntry Menu[] = {
    popup("&File"),
        popup("&Current Test", 2272),
            item("&View\tF3", 2273),
            item("&Save\tF4", 1267),
            item("S&ave && View\tF5", 2400),
            bar(),
            item("&Print\tF6", 2401),
            item("Sa&ve && Print\tF7", 2402),
            bar(),
            item("&Overlay\tF9", 2407),
            item("Save && Overla&y\tF11", 2404),
            bar(),
            item("Playbac&k\tP", 2409),
        end(),
        popup("&Saved Test", 1265),
            item("&View\tShift+F3", 1266),
            item("&Print\tShift+F6", 2405),
            bar(),
            item("&Overlay\tShift+F9", 2406),
            bar(),
            item("&Playback\tShift+P", 2408),
        end(),
        bar(),
        item("Save &As...", 1268),
        bar(),
        item("E&xport...\tAlt+X", 2285),
        item("C&ustomer Data Pack...", 2413),
        bar(),
        item("&Print\tCtrl+P", 1864),
        item("P&rint Setup...", 2288),
        bar(),
        popup("A&verage", 2277),
            item("&Columns", 2278),
            item("&Tests...", 2279),
            bar(),
            item("Prompt to delete files", 2280),
        end(),
        item("&Post Process...", 2276),
        bar(),
        item("&Lumaro...", 2429),
        item("Lumaro S&etup...", 1273),
        bar(),
        item("Test &Description\tF10", 2311),
        popup("&Preferences", 2312),
            item("&Channel order", 2313),
            bar(),
            popup("Prompt before saving", 2424),
                item("Test data file&name", 2425),
                item("Data&base information", 2426),
            end(),
            item("Prompt before printing", 2291),
            item("Plot when viewing", 2411),
            item("Auto-open after saving", 2292),
            item("Auto-overlay after saving", 2293),
            bar(),
            item("&Auto data refresh", 2289),
        end(),
        bar(),
        item("E&xit\tAlt+F4", 24310),
    end(),
    popup("&View"),
        item("&Tool Bar", 32041),
        item("&Status Bar", 32040),
        bar(),
        item("&Plot", 2282),
        item("&Tile Vertical\tCtrl+i", 2316),
        bar(),
        item("&Current Data", 2324),
        item("&Database", 2325),
        item("Co&mmunications", 2415),
        bar(),
        item("Screen 1\t1", 2300),
        item("Screen 2\t2", 2301),
        item("Screen 3\t3", 2302),
        item("Screen 4\t4", 2303),
        item("Screen 5\t5", 2304),
        item("Screen 6\t6", 2305),
        item("Screen 7\t7", 2306),
        item("Screen 8\t8", 2307),
        item("Screen 9\t9", 2308),
        item("Screen 10\t0", 2309),
    end(),
    popup("&Tools"),
        item("&Configure...", 2414),
        bar(),
    end(),
    popup("&Help"),
        item("&Contents and Index\tF1", 2330),
        item("&Using Windows Help", 2331),
        bar(),
        popup("&Korvath on the Web"),
            item("&What's New", 1093),
            item("&Product Information", 1094),
            bar(),
            item("Frequently Asked &Questions", 1097),
            item("Technical &Support", 1098),
            bar(),
            item("&Korvath Corporation Home Page", 1099),
        end(),
        bar(),
        item("&About", 2332),
    end(),
};

constexpr int key(Qt::Key k)
{
    return QKeyCombination(k).toCombined();
}
constexpr int key(Qt::KeyboardModifiers modifiers, Qt::Key k)
{
    return QKeyCombination(modifiers, k).toCombined();
}

constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Alt = Qt::AltModifier;

// A letter key stands for both of its cases, as the table's "P" and "p" do.
const Accelerator Keys[] = {
    {key(Qt::Key_F3), 2273},
    {key(Qt::Key_F4), 1267},
    {key(Qt::Key_F5), 2400},
    {key(Qt::Key_F6), 2401},
    {key(Qt::Key_F7), 2402},
    {key(Qt::Key_F8), 2403},
    {key(Qt::Key_F9), 2407},
    {key(Qt::Key_F11), 2404},
    {key(Qt::Key_P), 2420},
    {key(Shift, Qt::Key_P), 2420},
    {key(Shift, Qt::Key_F3), 1266},
    {key(Shift, Qt::Key_F6), 2405},
    {key(Shift, Qt::Key_F9), 2406},
    {key(Alt, Qt::Key_X), 2285},
    {key(Shift, Qt::Key_F5), 2413},
    {key(Ctrl, Qt::Key_P), 1864},
    {key(Qt::Key_F10), 2311},
    {key(Ctrl, Qt::Key_I), 2316},
    {key(Qt::Key_1), 2300},
    {key(Qt::Key_2), 2301},
    {key(Qt::Key_3), 2302},
    {key(Qt::Key_4), 2303},
    {key(Qt::Key_5), 2304},
    {key(Qt::Key_6), 2305},
    {key(Qt::Key_7), 2306},
    {key(Qt::Key_8), 2307},
    {key(Qt::Key_9), 2308},
    {key(Qt::Key_0), 2309},
    {key(Qt::Key_F1), 2330},
    {key(Qt::Key_R), 2428},
    {key(Shift, Qt::Key_R), 2428},
    {key(Alt, Qt::Key_A), 2560},
    {key(Ctrl, Qt::Key_A), 2578},
    {key(Qt::Key_M), 2690},
    {key(Shift, Qt::Key_M), 2690},
    {key(Shift, Qt::Key_F2), 2287},
    {key(Qt::Key_F12), 2286},
    {key(Alt, Qt::Key_Z), 2566},
    {key(Qt::Key_Q), 1284},
    {key(Shift, Qt::Key_Q), 1284},
    {key(Alt, Qt::Key_F4), cmd::CM_EXIT},
};

constexpr ToolBarButton Buttons[] = {
    {2417, "View"},
    {2419, "Open"},
    {2418, "Save+View"},
    {2420, "Playback"},
    {0, ""},
    {1864, "Print"},
    {0, ""},
    {2282, "Plot"},
    {2427, "Columns"},
    {0, ""},
    {2313, "Channels"},
    {2311, "Notes"},
    {0, ""},
    {2300, "1"},
    {2301, "2"},
    {2302, "3"},
    {2303, "4"},
    {2304, "5"},
    {2305, "6"},
    {2306, "7"},
    {2307, "8"},
    {2308, "9"},
    {2309, "10"},
    {0, ""},
    {0, ""},
    {2422, "Current"},
    {2423, "Database"},
};
// clang-format on

// Items that carry a check mark when their setting is on.
bool isCheckable(int id)
{
    switch (id) {
    case cmd::CM_VIEWTOOLBAR:
    case cmd::CM_VIEWSTATUSBAR:
    case cmd::CM_AUTODATAREFRESH:
    case cmd::CM_PLOT:
    case 2280:
    case 2291:
    case 2292:
    case 2293:
    case 2411:
    case 2425:
    case 2426:
        return true;
    default:
        return id >= cmd::CM_SCREEN_FIRST && id <= cmd::CM_SCREEN_LAST;
    }
}

bool initiallyChecked(int id)
{
    return id == cmd::CM_VIEWTOOLBAR || id == cmd::CM_VIEWSTATUSBAR;
}

QString qtText(std::string_view text)
{
    return platform::qt::fromWindows1252(text);
}

void describe(QAction *action, int id)
{
    action->setData(id);
    const std::string hint = CommandHint(id);
    if (!hint.empty())
        action->setStatusTip(qtText(hint));
}

int compareIgnoringCase(const std::string &a, const std::string &b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

constexpr std::string_view ToolsKey = "Korvath32\\Applications\\Tools";
// A tool item keeps its text's own bytes, so the registry value is found by exactly the name
// that was read, whatever the display makes of it.
constexpr const char *ToolTextProperty = "qkToolItemText";
constexpr std::size_t ToolValueSize = 260;

} // namespace

std::span<const MenuEntry> MainMenuEntries()
{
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

std::string CommandHint(int id)
{
    const char *text = LoadViewerString(id);
    if (text == nullptr)
        return {};
    const std::string_view whole(text);
    return std::string(whole.substr(0, whole.find('\n')));
}

std::string CommandToolTip(int id)
{
    const char *text = LoadViewerString(id);
    if (text == nullptr)
        return {};
    const std::string_view whole(text);
    const std::size_t lineBreak = whole.find('\n');
    return std::string(lineBreak == std::string_view::npos ? whole : whole.substr(lineBreak + 1));
}

std::vector<ToolItem> SortedToolItems(const std::vector<std::string> &names)
{
    std::vector<ToolItem> items;
    items.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        items.push_back({"&" + names[i], cmd::CM_TOOL_FIRST + static_cast<int>(i)});
    std::stable_sort(items.begin(), items.end(), [](const ToolItem &a, const ToolItem &b) {
        return compareIgnoringCase(a.text, b.text) < 0;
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
    for (std::uint32_t index = 0; tools.enumValue(index, &value) == platform::RegStatus::Ok;
         ++index)
        names.push_back(value.name);
    return names;
}

std::optional<std::string> ReadToolValue(std::string_view name)
{
    platform::RegistryKey tools;
    if (platform::RegistryKey::classesRoot().openKey(ToolsKey, platform::RegAccess::Read, &tools)
        != platform::RegStatus::Ok)
        return std::nullopt;
    std::array<char, ToolValueSize> buffer {};
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (tools.queryValue(name, buffer, &type, &size) != platform::RegStatus::Ok)
        return std::nullopt;
    if (type != platform::RegString && type != platform::RegExpandString)
        return std::nullopt;
    const std::size_t length = std::min<std::size_t>(size, buffer.size());
    std::string_view text(buffer.data(), length);
    text = text.substr(0, text.find('\0'));
    // The reader's buffer holds the text and its terminator.
    if (text.size() >= ToolValueSize)
        return std::nullopt;
    return std::string(text);
}

std::string ToolItemText(const QAction *action)
{
    if (action == nullptr)
        return {};
    const QByteArray bytes = action->property(ToolTextProperty).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void BuildMainMenu(QMenuBar *bar, const Trigger &trigger, const IsAvailable &available,
                   std::map<int, QAction *> &actions)
{
    std::vector<QMenu *> open;
    for (const MenuEntry &entry : Menu) {
        switch (entry.kind) {
        case EntryKind::Popup: {
            QMenu *menu = open.empty() ? bar->addMenu(qtText(entry.caption))
                                       : open.back()->addMenu(qtText(entry.caption));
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
            if (isCheckable(entry.id)) {
                action->setCheckable(true);
                action->setChecked(initiallyChecked(entry.id));
            }
            action->setEnabled(available(entry.id));
            const int id = entry.id;
            QObject::connect(action, &QAction::triggered, action, [trigger, id] { trigger(id); });
            actions[id] = action;
            break;
        }
        }
    }
}

void InstallAccelerators(QWidget *window, const Trigger &trigger)
{
    for (const Accelerator &accelerator : Keys) {
        auto *shortcut = new QShortcut(QKeySequence(accelerator.key), window);
        shortcut->setContext(Qt::WindowShortcut);
        const int id = accelerator.id;
        QObject::connect(shortcut, &QShortcut::activated, window, [trigger, id] { trigger(id); });
    }
}

void BuildToolBarButtons(QToolBar *toolBar, const Trigger &trigger, const IsAvailable &available,
                         std::span<QAction *, 10> screenButtons)
{
    auto *pages = new QActionGroup(toolBar);
    pages->setExclusive(true);
    for (const ToolBarButton &button : Buttons) {
        if (button.id == 0) {
            toolBar->addSeparator();
            continue;
        }
        QAction *action = toolBar->addAction(QString::fromLatin1(button.label));
        describe(action, button.id);
        const std::string tip = CommandToolTip(button.id);
        action->setToolTip(qtText(tip));
        action->setEnabled(available(button.id));
        if (button.id >= cmd::CM_SCREEN_FIRST && button.id <= cmd::CM_SCREEN_LAST) {
            action->setCheckable(true);
            pages->addAction(action);
            action->setChecked(button.id == cmd::CM_SCREEN_FIRST);
            screenButtons[static_cast<std::size_t>(button.id - cmd::CM_SCREEN_FIRST)] = action;
        }
        const int id = button.id;
        QObject::connect(action, &QAction::triggered, action, [trigger, id] { trigger(id); });
    }
}

QMenu *ToolsMenu(QMenuBar *bar)
{
    const QList<QAction *> menus = bar->actions();
    return menus.size() > 2 ? menus[2]->menu() : nullptr;
}

void RebuildToolsMenu(QMenu *tools, const std::vector<ToolItem> &items, const Trigger &trigger)
{
    if (tools == nullptr)
        return;
    const QList<QAction *> present = tools->actions();
    for (qsizetype i = 2; i < present.size(); ++i) {
        tools->removeAction(present[i]);
        delete present[i];
    }
    for (const ToolItem &tool : items) {
        QAction *action = tools->addAction(qtText(tool.text));
        action->setData(tool.id);
        action->setProperty(
                ToolTextProperty,
                QByteArray(tool.text.data(), static_cast<qsizetype>(tool.text.size())));
        const int id = tool.id;
        QObject::connect(action, &QAction::triggered, action, [trigger, id] { trigger(id); });
    }
}

} // namespace mainmenu
