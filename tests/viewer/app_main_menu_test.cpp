// The main menu, the accelerators and the tool bar as tables: they hold together, every command
// they hand on is one the application knows, and what is built of them shows each command as the
// command table and the string table have it.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/resources/main_menu.h"
#include "viewer/resources/string_table.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using mainmenu::EntryKind;

struct Source
{
    const char *name;
    std::vector<int> ids;
};

// The command ids each table hands to the trigger.
std::vector<Source> commandSources()
{
    Source menu {"menu", {}}, keys {"accelerators", {}}, buttons {"tool bar", {}};
    for (const mainmenu::MenuEntry &entry : mainmenu::MainMenuEntries()) {
        if (entry.kind == EntryKind::Command)
            menu.ids.push_back(entry.id);
    }
    for (const mainmenu::Accelerator &accelerator : mainmenu::AcceleratorTable())
        keys.ids.push_back(accelerator.id);
    for (const mainmenu::ToolBarButton &button : mainmenu::ToolBarButtons()) {
        if (button.id != 0)
            buttons.ids.push_back(button.id);
    }
    return {menu, keys, buttons};
}

TEST(MainMenu, PopupsAreBalancedAndEveryItemIsInOne)
{
    int depth = 0;
    int topLevel = 0;
    for (const mainmenu::MenuEntry &entry : mainmenu::MainMenuEntries()) {
        switch (entry.kind) {
        case EntryKind::Popup:
            topLevel += depth == 0;
            ++depth;
            EXPECT_NE(std::string(entry.caption), "") << "a popup without a name";
            break;
        case EntryKind::End:
            --depth;
            ASSERT_GE(depth, 0) << "an End without its popup";
            break;
        case EntryKind::Command:
            EXPECT_NE(entry.id, 0) << entry.caption;
            EXPECT_NE(std::string(entry.caption), "") << entry.id;
            [[fallthrough]];
        case EntryKind::Separator:
            EXPECT_GT(depth, 0) << "an item outside every popup";
            break;
        }
    }
    EXPECT_EQ(depth, 0) << "a popup without its End";
    EXPECT_GE(topLevel, 3) << "the Tools popup is the bar's third";
}

TEST(MainMenu, EveryKeyCombinationIsOnceInTheTableAndTheMenusKeyTextsAreItsKeys)
{
    std::map<int, int> byKey;
    for (const mainmenu::Accelerator &accelerator : mainmenu::AcceleratorTable()) {
        EXPECT_NE(accelerator.key, 0);
        EXPECT_TRUE(byKey.emplace(accelerator.key, accelerator.id).second)
                << QKeySequence(accelerator.key).toString().toStdString() << " twice";
    }

    // The menu's key texts name keys of the table that run the item's command, except the
    // playback items, which show the key of the playback button.
    const std::set<int> shownOnly = {cmd::CM_PLAYBACKCURRENT, cmd::CM_PLAYBACKSAVED};
    for (const mainmenu::MenuEntry &entry : mainmenu::MainMenuEntries()) {
        const std::string caption = entry.caption;
        const std::size_t tab = caption.find('\t');
        if (entry.kind != EntryKind::Command || tab == std::string::npos)
            continue;
        const QKeySequence keys = QKeySequence::fromString(
                QString::fromStdString(caption.substr(tab + 1)), QKeySequence::PortableText);
        ASSERT_EQ(keys.count(), 1) << caption;
        const auto found = byKey.find(keys[0].toCombined());
        ASSERT_NE(found, byKey.end()) << caption << ": no such key";
        EXPECT_EQ(found->second, shownOnly.count(entry.id) ? cmd::CM_PLAYBACK_TB : entry.id)
                << caption;
    }
}

TEST(MainMenu, EveryTextOfAnItemGivesItsHintAndEveryButtonHasATip)
{
    // A text is the status-bar hint, then after a line break the tool tip.
    const auto expectSplit = [](int id) {
        const std::string text = LoadViewerString(id);
        const std::string hint = mainmenu::CommandHint(id);
        const std::string tip = mainmenu::CommandToolTip(id);
        EXPECT_EQ(text.find('\n') == std::string::npos ? hint : hint + "\n" + tip, text) << id;
    };
    int hinted = 0;
    for (const mainmenu::MenuEntry &entry : mainmenu::MainMenuEntries()) {
        if (entry.id == 0 || (entry.kind != EntryKind::Command && entry.kind != EntryKind::Popup))
            continue;
        if (LoadViewerString(entry.id) == nullptr) {
            EXPECT_EQ(mainmenu::CommandHint(entry.id), "") << entry.id;
            continue;
        }
        ++hinted;
        EXPECT_NE(mainmenu::CommandHint(entry.id), "") << entry.caption << " " << entry.id;
        expectSplit(entry.id);
    }
    EXPECT_GT(hinted, 0);
    for (const mainmenu::ToolBarButton &button : mainmenu::ToolBarButtons()) {
        if (button.id == 0)
            continue;
        EXPECT_NE(mainmenu::ToolBarButtonText(button), "") << button.id;
        ASSERT_NE(LoadViewerString(button.id), nullptr) << button.id;
        // A button without a label of its own has a tool tip of its own to show.
        if (button.label[0] == '\0')
            EXPECT_NE(std::string(LoadViewerString(button.id)).find('\n'), std::string::npos)
                    << button.id;
        EXPECT_NE(mainmenu::CommandToolTip(button.id), "") << button.label;
        expectSplit(button.id);
    }
}

TEST(MainMenu, ToolsAreSortedByNameIgnoringCaseAndKeepTheirRegistryIds)
{
    const std::vector<mainmenu::ToolItem> items
            = mainmenu::SortedToolItems({"zeta", "Alpha", "beta", "alpha", "Beta2"});
    std::vector<std::pair<std::string, int>> got;
    for (const mainmenu::ToolItem &item : items)
        got.emplace_back(item.text, item.id);
    const int first = cmd::CM_TOOL_FIRST;
    EXPECT_EQ(got,
              (std::vector<std::pair<std::string, int>> {{"&Alpha", first + 1},
                                                         {"&alpha", first + 3},
                                                         {"&beta", first + 2},
                                                         {"&Beta2", first + 4},
                                                         {"&zeta", first}}));
    EXPECT_TRUE(mainmenu::SortedToolItems({}).empty());
}

class MainMenuAppTest : public viewertest::ViewerTest
{
};

TEST_F(MainMenuAppTest, EveryCommandOfTheTablesIsOneOfTheApplications)
{
    const ostrelApp &app = startViewer();
    for (const Source &source : commandSources()) {
        EXPECT_FALSE(source.ids.empty()) << source.name;
        for (int id : source.ids)
            EXPECT_TRUE(app.Commands().Holds(id)) << source.name << " command " << id;
    }
}

TEST_F(MainMenuAppTest, TheBuiltMenuAndToolBarShowEachCommandAsTheCommandTableHasIt)
{
    ostrelApp &app = startViewer();
    SDIDecFrame &frame = *app.Frame();
    int reserved = 0;
    for (const mainmenu::MenuEntry &entry : mainmenu::MainMenuEntries()) {
        if (entry.kind != EntryKind::Command)
            continue;
        SCOPED_TRACE(std::string(entry.caption) + " " + std::to_string(entry.id));
        const QAction *action = frame.CommandAction(entry.id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->data().toInt(), entry.id);
        EXPECT_EQ(action->statusTip().toStdString(), mainmenu::CommandHint(entry.id));
        // A command held without a handler belongs to a part still to come: its item is
        // there, disabled, and running it does nothing. The items follow the data window's
        // enabler, in which the command table has the last word.
        EXPECT_EQ(action->isEnabled(), app.DataWindow()->EvCommandEnable(entry.id, false).enabled);
        if (!app.Commands().IsEnabled(entry.id)) {
            EXPECT_FALSE(action->isEnabled());
            ++reserved;
            EXPECT_FALSE(app.Commands().Run(entry.id));
        }
    }
    EXPECT_GT(reserved, 0);
    for (const QAction *button : app.ToolBar()->actions()) {
        if (button->isSeparator())
            continue;
        const int id = button->data().toInt();
        SCOPED_TRACE(button->text().toStdString() + " " + std::to_string(id));
        EXPECT_EQ(button->isEnabled(), app.DataWindow()->EvCommandEnable(id, false).enabled);
        EXPECT_EQ(button->toolTip().toStdString(), mainmenu::CommandToolTip(id));
    }

    // Check marks: the bars' items start checked, as the bars are shown; the page items are
    // checkable.
    EXPECT_TRUE(frame.CommandAction(cmd::CM_VIEWTOOLBAR)->isChecked());
    EXPECT_TRUE(frame.CommandAction(cmd::CM_VIEWSTATUSBAR)->isChecked());
    for (int id = cmd::CM_SCREEN_FIRST; id <= cmd::CM_SCREEN_LAST; ++id)
        EXPECT_TRUE(frame.CommandAction(id)->isCheckable()) << id;

    // The tool programs go into the popup that holds Configure.
    const QMenu *tools = mainmenu::ToolsMenu(frame.menuBar());
    ASSERT_NE(tools, nullptr);
    ASSERT_FALSE(tools->actions().isEmpty());
    EXPECT_EQ(tools->actions().front(), frame.CommandAction(cmd::CM_TOOLSCONFIGURE));
}

} // namespace
