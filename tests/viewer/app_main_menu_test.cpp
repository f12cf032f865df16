#include "viewer/resources/main_menu.h"

#include <QKeySequence>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using mainmenu::EntryKind;

// The menu as "File>Current Test>View\tF3" texts (access keys removed from the popup names) with
// their ids, separators as "-".
std::vector<std::pair<std::string, int>> flatMenu()
{
    std::vector<std::pair<std::string, int>> items;
    std::vector<std::string> path;
    const auto prefix = [&] {
        std::string text;
        for (const std::string &name : path)
            text += name + ">";
        return text;
    };
    const auto plain = [](std::string caption) {
        std::string text;
        for (std::size_t i = 0; i < caption.size(); ++i) {
            if (caption[i] == '&' && i + 1 < caption.size() && caption[i + 1] != '&')
                continue;
            text += caption[i];
            if (caption[i] == '&')
                ++i;
        }
        return text;
    };
    for (const mainmenu::MenuEntry &entry : mainmenu::MainMenuEntries()) {
        switch (entry.kind) {
        case EntryKind::Popup:
            path.push_back(plain(entry.caption));
            break;
        case EntryKind::End:
            path.pop_back();
            break;
        case EntryKind::Separator:
            items.emplace_back(prefix() + "-", 0);
            break;
        case EntryKind::Command:
            items.emplace_back(prefix() + entry.caption, entry.id);
            break;
        }
    }
    return items;
}

TEST(MainMenu, PopupsNestAndTheBarHoldsFileViewToolsHelp)
{
    int depth = 0;
    std::vector<std::string> topLevel;
    for (const mainmenu::MenuEntry &entry : mainmenu::MainMenuEntries()) {
        if (entry.kind == EntryKind::Popup) {
            if (depth == 0)
                topLevel.emplace_back(entry.caption);
            ++depth;
        } else if (entry.kind == EntryKind::End) {
            --depth;
            ASSERT_GE(depth, 0);
        } else {
            EXPECT_GT(depth, 0) << "an item outside every popup";
        }
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(topLevel, (std::vector<std::string> {"&File", "&View", "&Tools", "&Help"}));
}

TEST(MainMenu, CaptionsAndIdsAsTheUserSeesThem)
{
    const auto items = flatMenu();
    const auto contains = [&](const std::vector<std::pair<std::string, int>> &run) {
        return std::search(items.begin(), items.end(), run.begin(), run.end()) != items.end();
    };
    EXPECT_TRUE(contains({{"File>Current Test>&View\tF3", 2273},
                          {"File>Current Test>&Save\tF4", 1267},
                          {"File>Current Test>S&ave && View\tF5", 2400},
                          {"File>Current Test>-", 0},
                          {"File>Current Test>&Print\tF6", 2401},
                          {"File>Current Test>Sa&ve && Print\tF7", 2402},
                          {"File>Current Test>-", 0},
                          {"File>Current Test>&Overlay\tF9", 2407},
                          {"File>Current Test>Save && Overla&y\tF11", 2404},
                          {"File>Current Test>-", 0},
                          {"File>Current Test>Playbac&k\tP", 2409},
                          {"File>Saved Test>&View\tShift+F3", 1266}}));
    EXPECT_TRUE(contains({{"File>Preferences>Prompt before saving>Test data file&name", 2425},
                          {"File>Preferences>Prompt before saving>Data&base information", 2426},
                          {"File>Preferences>Prompt before printing", 2291}}));
    EXPECT_TRUE(contains({{"File>-", 0},
                          {"File>E&xit\tAlt+F4", 24310},
                          {"View>&Tool Bar", 32041},
                          {"View>&Status Bar", 32040},
                          {"View>-", 0}}));
    EXPECT_TRUE(contains({{"View>Screen 9\t9", 2308},
                          {"View>Screen 10\t0", 2309},
                          {"Tools>&Configure...", 2414},
                          {"Tools>-", 0},
                          {"Help>&Contents and Index\tF1", 2330}}));
    EXPECT_TRUE(contains({{"Help>Korvath on the Web>&What's New", 1093},
                          {"Help>Korvath on the Web>&Product Information", 1094},
                          {"Help>Korvath on the Web>-", 0},
                          {"Help>Korvath on the Web>Frequently Asked &Questions", 1097}}));
    EXPECT_EQ(items.back(), (std::pair<std::string, int>("Help>&About", 2332)));

    // The Tools popup ends with its separator: the user programs are put behind it.
    std::vector<std::string> tools;
    for (const auto &[text, id] : items) {
        if (text.rfind("Tools>", 0) == 0)
            tools.push_back(text);
    }
    EXPECT_EQ(tools, (std::vector<std::string> {"Tools>&Configure...", "Tools>-"}));
}

TEST(MainMenu, EveryKeyIsOnceInTheTableAndTheMenusKeyTextsAreItsKeys)
{
    std::map<int, int> byKey;
    for (const mainmenu::Accelerator &accelerator : mainmenu::AcceleratorTable())
        EXPECT_TRUE(byKey.emplace(accelerator.key, accelerator.id).second)
                << QKeySequence(accelerator.key).toString().toStdString() << " twice";

    // The menu's key texts name the keys of the table, except where the playback items show
    // the playback button's key.
    const std::set<int> shownOnly = {2408, 2409};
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
        if (shownOnly.count(entry.id) == 0)
            EXPECT_EQ(found->second, entry.id) << caption;
        else
            EXPECT_EQ(found->second, 2420) << caption;
    }

    // Keys without a menu item.
    const struct
    {
        QKeySequence key;
        int id;
    } extra[] = {
            {QKeySequence("F8"), 2403},     {QKeySequence("Shift+F5"), 2413},
            {QKeySequence("R"), 2428},      {QKeySequence("Shift+R"), 2428},
            {QKeySequence("M"), 2690},      {QKeySequence("Alt+A"), 2560},
            {QKeySequence("Ctrl+A"), 2578}, {QKeySequence("Shift+F2"), 2287},
            {QKeySequence("F12"), 2286},    {QKeySequence("Alt+Z"), 2566},
            {QKeySequence("Q"), 1284},      {QKeySequence("Shift+P"), 2420},
    };
    for (const auto &e : extra) {
        const auto found = byKey.find(e.key[0].toCombined());
        ASSERT_NE(found, byKey.end()) << e.key.toString().toStdString();
        EXPECT_EQ(found->second, e.id) << e.key.toString().toStdString();
    }
}

TEST(MainMenu, TheToolBarsButtonsAndTheirTexts)
{
    std::vector<int> ids;
    for (const mainmenu::ToolBarButton &button : mainmenu::ToolBarButtons())
        ids.push_back(button.id);
    EXPECT_EQ(ids, (std::vector<int> {2417, 2419, 2418, 2420, 0,    1864, 0,    2282, 2427,
                                      0,    2313, 2311, 0,    2300, 2301, 2302, 2303, 2304,
                                      2305, 2306, 2307, 2308, 2309, 0,    0,    2422, 2423}));

    EXPECT_EQ(mainmenu::CommandToolTip(2417), "View Current Test");
    EXPECT_EQ(mainmenu::CommandHint(2417), "");
    EXPECT_EQ(mainmenu::CommandToolTip(2418), "Save && View Current Test");
    EXPECT_EQ(mainmenu::CommandToolTip(1864), "Print the displayed test data");
    EXPECT_EQ(mainmenu::CommandHint(1864), "Print the displayed test data");
    EXPECT_EQ(mainmenu::CommandToolTip(2305), "Display Group 6 Channel Definitions");
    EXPECT_EQ(mainmenu::CommandHint(1), "");
}

TEST(MainMenu, ToolsAreSortedByNameIgnoringCaseAndKeepTheirRegistryIds)
{
    const std::vector<mainmenu::ToolItem> items
            = mainmenu::SortedToolItems({"zeta", "Alpha", "beta", "alpha", "Beta2"});
    std::vector<std::pair<std::string, int>> got;
    for (const mainmenu::ToolItem &item : items)
        got.emplace_back(item.text, item.id);
    EXPECT_EQ(got,
              (std::vector<std::pair<std::string, int>> {{"&Alpha", 3901},
                                                         {"&alpha", 3903},
                                                         {"&beta", 3902},
                                                         {"&Beta2", 3904},
                                                         {"&zeta", 3900}}));
    EXPECT_TRUE(mainmenu::SortedToolItems({}).empty());
}

} // namespace
