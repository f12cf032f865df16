// The rules that enable, check and name the viewer's commands, for the states the viewer can be
// in: nothing shown, a saved file, the current test, the link up or down.

#include "viewer/core/app_commands.h"
#include "viewer/core/command_enable.h"
#include "viewer/core/command_ids.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using cmdenable::CommandEnable;
using cmdenable::ViewerFacts;

// Each value names one situation that factsOf() turns into a full set of facts, so a test can
// start from a known state and change only the fields it is about.
enum class State { NoFile, SavedFile, CurrentTestLinkUp, CurrentTestLinkDown, NoController };

// Builds the facts anew on each call, so a test may change its copy without touching another's. A
// case sets only what sets its state apart; the other fields keep the values that ViewerFacts
// starts with.
ViewerFacts factsOf(State state)
{
    ViewerFacts facts;
    facts.applicationExists = true;
    facts.systemType = 1;
    switch (state) {
    case State::NoFile:
        // In these facts a link status of 101 stands for the link being up and 100 for it being
        // down.
        facts.linkStatus = 100;
        break;
    case State::SavedFile:
        facts.labelShown = true;
        facts.savedFileShown = true;
        facts.lineCount = 40;
        facts.linkStatus = 100;
        // One entry per channel page, and a page with a zero entry cannot be opened. Here the
        // first two pages are filled, so CM_SCREEN_FIRST and CM_SCREEN_FIRST + 1 are expected to
        // be enabled and CM_SCREEN_LAST is not.
        facts.pageChannels = {9, 3, 0, 0, 0, 0, 0, 0, 0, 0};
        break;
    case State::CurrentTestLinkUp:
        facts.labelShown = true;
        facts.lineCount = 12;
        facts.linkStatus = 101;
        // Needed for saving: with the link up and an ordinary system type, a count of 0 here would
        // turn the save commands off.
        facts.remoteLineCount = 12;
        facts.pageChannels = {9, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        break;
    case State::CurrentTestLinkDown:
        facts.labelShown = true;
        facts.lineCount = 12;
        facts.linkStatus = 100;
        // Kept at 12 as in the link-up case, so that the link status alone accounts for the
        // difference between the two columns.
        facts.remoteLineCount = 12;
        facts.pageChannels = {9, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        break;
    case State::NoController:
        // Link up without recorded lines: only the example data of system type 99 save.
        facts.linkStatus = 101;
        // Replaces the type 1 set above. No label is marked as shown here, which is why the
        // commands that work on a shown test are expected to be off while the save family is on.
        facts.systemType = 99;
        break;
    }
    return facts;
}

// Holds the expected answers as one row per command and one column per state. Most rows fall into
// families: those that need something shown, those that need a savable current test, and those
// that are always on. CM_PLAYBACK_TB joins two of them, as it is on for a saved file or for a
// savable current test.
TEST(CommandEnable, EachCommandFollowsTheViewersState)
{
    using namespace cmd;
    // Enabled in: no file, saved file, current test with the link up, with it down, no
    // controller.
    const std::map<int, std::vector<bool>> expected = {
            {CM_TESTDESCRIPTION, {false, true, true, true, false}},
            {CM_CLOSEDATA, {false, true, true, true, false}},
            {CM_PRINT, {false, true, true, true, false}},
            {CM_PRINTSETUP, {false, true, true, true, false}},
            {CM_NOACTION, {false, true, true, true, false}},
            {CM_TILEVERTICAL, {false, true, true, true, false}},
            {CM_PLOT, {false, true, true, true, false}},
            {CM_EXPORT, {false, true, true, true, false}},
            {CM_AUTODATAREFRESH, {false, false, true, false, true}},
            {CM_VIEWCURRENT, {false, false, true, false, true}},
            {CM_VIEWCURRENT_TB, {false, false, true, false, true}},
            {CM_SAVECURRENT, {false, false, true, false, true}},
            {CM_SAVEANDVIEW, {false, false, true, false, true}},
            {CM_PRINTCURRENT, {false, false, true, false, true}},
            {CM_SAVEANDPRINT, {false, false, true, false, true}},
            {CM_SAVEPRINTANDVIEW, {false, false, true, false, true}},
            {CM_SAVEANDOVERLAY, {false, false, true, false, true}},
            {CM_OVERLAYCURRENT, {false, false, true, false, true}},
            {CM_PLAYBACKCURRENT, {false, false, true, false, true}},
            {CM_SAVEANDVIEW_TB, {false, false, true, false, true}},
            {CM_SAVEAS, {false, true, false, false, false}},
            {CM_POSTPROCESS, {false, true, false, false, false}},
            {CM_PLAYBACK_TB, {false, true, true, false, true}},
            {CM_AVERAGECOLUMNS, {false, true, true, true, false}},
            {CM_COLUMNS_TB, {false, true, true, true, false}},
            {CM_SCREEN_FIRST, {false, true, true, true, false}},
            {CM_SCREEN_FIRST + 1, {false, true, false, false, false}},
            {CM_SCREEN_LAST, {false, false, false, false, false}},
            {CM_CHANNELORDER, {false, true, true, true, false}},
            {CM_SPECIFICATIONS, {false, false, false, false, false}},
            // Always.
            {CM_PROMPTBEFOREPRINT, {true, true, true, true, true}},
            {CM_PROMPTBEFORESAVE, {true, true, true, true, true}},
            {CM_AUTOOPEN, {true, true, true, true, true}},
            {CM_PROMPTDELETEFILES, {true, true, true, true, true}},
            {CM_VIEWSAVED, {true, true, true, true, true}},
            {CM_ABOUT, {true, true, true, true, true}},
    };
    // The order here gives the columns of the table their meaning, so a new state needs an entry
    // here and one more value in every row, at the same position.
    const State states[] = {State::NoFile, State::SavedFile, State::CurrentTestLinkUp,
                            State::CurrentTestLinkDown, State::NoController};
    for (const auto &[id, enabled] : expected) {
        for (std::size_t s = 0; s < std::size(states); ++s) {
            // The state is printed as its position in the array above, so 0 is NoFile and 4 is
            // NoController.
            EXPECT_EQ(CommandEnable(id, factsOf(states[s])).enabled, enabled[s])
                    << "command " << id << " in state " << s;
        }
    }
}

// The steps build on each other: each assignment changes one field and keeps the earlier ones, so
// their order matters.
TEST(CommandEnable, TheRecordedLinesOrTheNoControllerTypeMakeTheCurrentTestSavable)
{
    ViewerFacts facts = factsOf(State::CurrentTestLinkUp);
    EXPECT_TRUE(cmdenable::Savable(facts));
    facts.remoteLineCount = 0;
    EXPECT_FALSE(cmdenable::Savable(facts));
    // The line count is still 0 at this point, so the system type alone makes the test savable
    // again.
    facts.systemType = 99;
    EXPECT_TRUE(cmdenable::Savable(facts));
    // The link is a condition in both cases: without it not even type 99 can be saved.
    facts.linkStatus = 100;
    EXPECT_FALSE(cmdenable::Savable(facts));
}

// Pairs each command with the fact its check mark must mirror. CM_AVERAGECOLUMNS and CM_COLUMNS_TB
// share one fact, because the menu item and its second command show the same window's state.
TEST(CommandEnable, CheckMarksFollowTheirSettingsAndWindows)
{
    using namespace cmd;
    ViewerFacts facts = factsOf(State::SavedFile);
    const struct
    {
        int id;
        // A pointer to member lets the single loop below set a different field for each row. A new
        // mark needs only a new row.
        bool ViewerFacts::*flag;
    } marks[] = {
            {CM_PLOT, &ViewerFacts::plotWindowOpen},
            {CM_AUTODATAREFRESH, &ViewerFacts::autoRefresh},
            {CM_PROMPTBEFOREPRINT, &ViewerFacts::promptBeforePrint},
            {CM_PROMPTBEFORESAVE, &ViewerFacts::promptBeforeSave},
            {CM_PLOTWHENVIEWING, &ViewerFacts::plotWhenViewing},
            {CM_AUTOOPEN, &ViewerFacts::autoOpenData},
            {CM_AUTOOVERLAY, &ViewerFacts::autoOverlayData},
            {CM_PROMPTDELETEFILES, &ViewerFacts::promptDeleteAveraged},
            {CM_LUMAROSETUP, &ViewerFacts::lumaroEnabled},
            {CM_PROMPTDATABASE, &ViewerFacts::addToDatabasePrompt},
            {CM_AVERAGECOLUMNS, &ViewerFacts::columnWindowOpen},
            {CM_COLUMNS_TB, &ViewerFacts::columnWindowOpen},
    };
    for (const auto &mark : marks) {
        // Both values are tried, since a mark that was constantly on or off would pass with one of
        // them.
        for (bool on : {false, true}) {
            // A fresh copy for each try keeps a flag set for one command from still being on when
            // the next is asked.
            ViewerFacts changed = facts;
            changed.*mark.flag = on;
            const cmdenable::CommandState state = CommandEnable(mark.id, changed);
            // Stops the test before the next line reads an optional that holds nothing.
            ASSERT_TRUE(state.checked.has_value()) << mark.id;
            EXPECT_EQ(*state.checked, on) << mark.id;
        }
    }
    // Commands without a mark of their own leave the item's alone.
    EXPECT_FALSE(CommandEnable(CM_PRINT, facts).checked.has_value());
    // An empty mark is not the same as an unchecked one: false would take the check away, while no
    // value says nothing about it.
    EXPECT_FALSE(CommandEnable(CM_VIEWSAVED, facts).checked.has_value());
}

// The facts are carried from step to step, starting from a current test with the link up. Each
// command is asked before and after its own fact changes, so the change in the answer comes from
// that fact.
TEST(CommandEnable, TheWindowsDatabaseLumaroAndUserAccessEnableTheirCommands)
{
    using namespace cmd;
    ViewerFacts facts = factsOf(State::CurrentTestLinkUp);
    EXPECT_FALSE(CommandEnable(CM_SPECIFICATIONS, facts).enabled);
    facts.plotWindowOpen = true;
    EXPECT_TRUE(CommandEnable(CM_SPECIFICATIONS, facts).enabled);

    // These three commands hang on the same fact. It is set back to false at the start of each
    // round because the round before left it true.
    for (int id : {CM_DATABASE, CM_DATABASE_TB, CM_PROMPTDATABASE}) {
        facts.databaseOn = false;
        EXPECT_FALSE(CommandEnable(id, facts).enabled) << id;
        facts.databaseOn = true;
        EXPECT_TRUE(CommandEnable(id, facts).enabled) << id;
    }
    facts.lumaroEnabled = false;
    EXPECT_FALSE(CommandEnable(CM_LUMARO, facts).enabled);
    // The setup command stays enabled while the fact is false, unlike CM_LUMARO itself.
    EXPECT_TRUE(CommandEnable(CM_LUMAROSETUP, facts).enabled);
    facts.lumaroEnabled = true;
    EXPECT_TRUE(CommandEnable(CM_LUMARO, facts).enabled);

    // The link is already up here, so user access is the condition still lacking. The last step
    // takes the link away with access granted, which shows that both are needed.
    EXPECT_FALSE(CommandEnable(CM_COMMUNICATIONS, facts).enabled);
    facts.userAccessComms = true;
    EXPECT_TRUE(CommandEnable(CM_COMMUNICATIONS, facts).enabled);
    facts.linkStatus = 100;
    EXPECT_FALSE(CommandEnable(CM_COMMUNICATIONS, facts).enabled);

    // A page needs the application object as well as its channels.
    facts = factsOf(State::SavedFile);
    // The first page still has its channel entry of 9, so only the lacking application object can
    // disable the command.
    facts.applicationExists = false;
    EXPECT_FALSE(CommandEnable(CM_SCREEN_FIRST, facts).enabled);
}

// Starts with nothing shown, where the item is disabled under its usual text. Holding Shift
// changes both answers at once: the item gets the other text and is enabled without a file.
TEST(CommandEnable, ShiftTurnsTheChannelOrderItemIntoTheFactoryDefaults)
{
    ViewerFacts facts = factsOf(State::NoFile);
    cmdenable::CommandState state = CommandEnable(cmd::CM_CHANNELORDER, facts);
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(state.text, std::string(appcmd::ChannelOrderMenuText));
    facts.shiftHeld = true;
    state = CommandEnable(cmd::CM_CHANNELORDER, facts);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.text, "*** RESTORE FACTORY DEFAULTS ***");
    // Shift is still held here, so this also shows that the key does not give a text to an
    // unrelated command.
    EXPECT_FALSE(CommandEnable(cmd::CM_PRINT, facts).text.has_value());
}

} // namespace
