// The main menu's own commands in the running viewer: when each is enabled and what it does,
// the preferences with their values and check marks, the factory defaults, the screens, Auto
// Data Refresh, the communications program and the web links.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/app_commands.h"
#include "viewer/core/command_ids.h"
#include "viewer/frame/sdi_dec_frame.h"

#include "datamodel/registry_param_ids.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/registry.h"
#include "processing/lumaro_settings.h"
#include "qklib/control_block.h"
#include "tools/testdata/test_data.h"

#include <QAction>

#include <fstream>
#include <sstream>

namespace {

using namespace viewertest;

// Drives the menu commands by id in a started viewer and checks what they leave behind: registry
// values, check marks, message boxes, files and opened targets. Settings are read back through
// viewerValue, which gives "<missing>" when the read fails, and system parameters through param.
// Answers to message boxes are queued in boxes before the command runs, and the recorded requests
// add up over a test, so the expected counts run on from step to step. Where a test changes a
// value behind the menu's back, it calls UpdateCommandItems before it looks at the menu actions.
std::string viewerValue(const char *name)
{
    std::string text;
    if (!GetSuiteRegString(OstrelSettingsKey, name, text, 260, false))
        return "<missing>";
    return text;
}

class AppCommandsTest : public ViewerTest
{
protected:
    // An id without a menu action reads as unchecked, so an expected false alone does not prove
    // that the item exists.
    bool checked(ostrelApp &app, int id) const
    {
        const QAction *action = app.Frame()->CommandAction(id);
        return action != nullptr && action->isChecked();
    }
    std::string param(std::uint32_t id) const { return regparam::Read(*Mx610, id, "<missing>"); }
    // Gives an empty string while the file is missing, which lets a wait poll a record that
    // another process has yet to write.
    std::string readFile(const fs::path &path) const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // The assertion returns from this helper only. If the view fails, the test is marked as failed
    // but the caller still runs on.
    void showSavedTest(ostrelApp &app)
    {
        const fs::path test = writeTest("RUN1", 20);
        ASSERT_EQ(app.ViewTestData(test.string().c_str()), 0);
    }
};

TEST_F(AppCommandsTest, EachCommandIsEnabledWhenItsRuleSays)
{
    ostrelApp &app = startViewer();
    using namespace cmd;
    bool shift = false;
    // The lambda reads the local variable at each call, so assigning to shift is enough to press
    // or release the key.
    app.SetShiftState([&] { return shift; });
    // Nothing shown, no controller link, no database, no customer pack program, no filter.
    const struct
    {
        // Each row gives the id and the expected state before and after a file is shown: {CM_PLOT,
        // false, true} is disabled until there is data, {CM_LUMARO, false, false} stays disabled
        // because a file is not what it waits for.
        int id;
        bool idle; // nothing shown
        bool shown; // a saved file shown
    } cases[] = {
            {CM_CLOSEDATA, false, true},
            {CM_TESTDESCRIPTION, false, true},
            {CM_CHANNELORDER, false, true},
            {CM_SCREEN_FIRST, false, true},
            {CM_AUTODATAREFRESH, false, false},
            {CM_PRINTCURRENT, false, false},
            {CM_PLAYBACKCURRENT, false, false},
            {CM_PLAYBACK_TB, false, true},
            {CM_PRINTSAVED, true, true},
            {CM_PLAYBACKSAVED, true, true},
            {CM_PROMPTBEFORESAVE, true, true},
            {CM_PROMPTBEFOREPRINT, true, true},
            {CM_PLOTWHENVIEWING, true, true},
            {CM_AUTOOPEN, true, true},
            {CM_AUTOOVERLAY, true, true},
            {CM_PROMPTDATABASE, false, false},
            {CM_CURRENTDATA, true, true},
            {CM_CURRENTDATA_TB, true, true},
            {CM_DATABASE, false, false},
            {CM_DATABASE_TB, false, false},
            {CM_COMMUNICATIONS, false, false},
            {CM_RECORDLINE, true, true},
            {CM_CUSTOMERDATAPACK, true, true},
            {CM_LUMAROSETUP, true, true},
            {CM_LUMARO, false, false},
            {CM_HELPCONTENTS, true, true},
            {CM_HELPUSING, true, true},
            {CM_WEBWHATSNEW, true, true},
            {CM_WEBHOME, true, true},
            {CM_FACTORYDEFAULTS, true, true},
            {CM_HEADINGS, true, true},
            {CM_TILEVERTICAL, false, true},
            // The overlays of the current test need recorded data; saved tests are always there.
            {CM_OVERLAYCURRENT, false, false},
            {CM_SAVEANDOVERLAY, false, false},
            {CM_OVERLAYSAVED, true, true},
            {CM_PLOT, false, true},
            {CM_AVERAGECOLUMNS, false, true},
            {CM_POSTPROCESS, false, true},
            {CM_TOOLSCONFIGURE, true, true},
    };
    for (const auto &c : cases) {
        // Checked first, because a row that expects false would prove little for an id the command
        // table does not hold.
        EXPECT_TRUE(app.Commands().Holds(c.id)) << c.id;
        EXPECT_EQ(app.Commands().IsEnabled(c.id), c.idle) << "nothing shown, id " << c.id;
    }
    // With nothing shown the table expects channel order to be disabled. Shift alone must turn the
    // same id on.
    shift = true;
    EXPECT_TRUE(app.Commands().IsEnabled(CM_CHANNELORDER)) << "Shift: the factory defaults";
    // Released again before the second pass, whose expected values hold for Shift up.
    shift = false;

    showSavedTest(app);
    for (const auto &c : cases)
        EXPECT_EQ(app.Commands().IsEnabled(c.id), c.shown) << "saved file shown, id " << c.id;
    // A page without channels cannot be picked.
    for (int page = 0; page < 10; ++page)
        EXPECT_EQ(app.Commands().IsEnabled(CM_SCREEN_FIRST + page),
                  app.Document().PageChannelCount(page) > 0)
                << page;

    // The database follows the active system's "Archeon"; the pack its program.
    ASSERT_NE(Mx610->SetRegistryParam(appcmd::DatabaseParam, "on", nullptr), 0);
    // The pack's command was already expected to be enabled without this file, so for it the loop
    // below checks that it stays so. The three database ids change from disabled to enabled.
    std::ofstream(suite() / "Programs" / "Crateforge") << "#!/bin/sh\n";
    for (int id : {CM_DATABASE, CM_DATABASE_TB, CM_PROMPTDATABASE, CM_CUSTOMERDATAPACK})
        EXPECT_TRUE(app.Commands().IsEnabled(id)) << id;
    // The menu items follow when a menu opens.
    app.UpdateCommandItems();
    EXPECT_TRUE(app.Frame()->CommandAction(CM_DATABASE)->isEnabled());
    EXPECT_FALSE(app.Frame()->CommandAction(CM_OVERLAYCURRENT)->isEnabled());
}

TEST_F(AppCommandsTest, PreferenceTogglesTurnTheirValuesAndCheckMarks)
{
    ostrelApp &app = startViewer();
    // The database prompt is disabled while the database is off, so its row below needs this
    // first. A result other than 0 means the parameter was set.
    ASSERT_NE(Mx610->SetRegistryParam(appcmd::DatabaseParam, "on", nullptr), 0);
    const struct
    {
        int id;
        // A function and not a stored text, because the value is read again after each toggle and
        // the rows keep theirs in different places: the viewer's settings, Archeon's key and the
        // system's parameters.
        std::function<std::string()> value;
        const char *first; // after one toggle from the default
    } cases[] = {
            {cmd::CM_PROMPTBEFORESAVE, [] { return viewerValue("Prompt before save"); }, "false"},
            {cmd::CM_PROMPTBEFOREPRINT, [] { return viewerValue("Prompt before print"); },
             "false"},
            {cmd::CM_PLOTWHENVIEWING, [] { return viewerValue("Plot when viewing"); }, "false"},
            {cmd::CM_PROMPTDATABASE,
             [] {
                 std::string text;
                 GetSuiteRegString("Applications\\Archeon", "AddToDatabasePrompt", text, 40,
                                   false);
                 return text;
             },
             "false"},
            {cmd::CM_AUTOOPEN, [this] { return param(regparam::AutoOpenData); }, "true"},
            {cmd::CM_AUTOOVERLAY, [this] { return param(regparam::AutoOverlayData); }, "true"},
    };
    for (const auto &c : cases) {
        // The default is the opposite of the first toggle's result. For "false" the loop expects a
        // check mark at the start, then "false" without one, then "true" with one again.
        const bool firstOn = std::string(c.first) == "true";
        app.UpdateCommandItems();
        EXPECT_EQ(checked(app, c.id), !firstOn) << "default, id " << c.id;
        ASSERT_TRUE(app.Commands().Run(c.id)) << c.id;
        EXPECT_EQ(c.value(), c.first) << c.id;
        // There is no UpdateCommandItems between the run and this check, so the toggle itself has
        // to bring the check mark up to date.
        EXPECT_EQ(checked(app, c.id), firstOn) << c.id;
        ASSERT_TRUE(app.Commands().Run(c.id));
        EXPECT_EQ(c.value(), firstOn ? "false" : "true") << c.id;
        EXPECT_EQ(checked(app, c.id), !firstOn) << c.id;
    }
    // Any case of "true" counts as true, and a toggle writes the opposite in lower case.
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Prompt before print", "TRUE"));
    // The value was written straight to the registry and not by a command, so the menu has to be
    // told to look again.
    app.UpdateCommandItems();
    EXPECT_TRUE(checked(app, cmd::CM_PROMPTBEFOREPRINT));
    app.Command(cmd::CM_PROMPTBEFOREPRINT);
    EXPECT_EQ(viewerValue("Prompt before print"), "false");
    EXPECT_TRUE(boxes.requests().empty());

    // Called on the class, without the running viewer. The flag is stored as text under Halvex's
    // key, not under the viewer's.
    EXPECT_TRUE(ostrelApp::WriteHalvexFlag("Some Flag", true));
    std::string text;
    ASSERT_TRUE(GetSuiteRegString("Applications\\Halvex", "Some Flag", text, 40, false));
    EXPECT_EQ(text, "true");
}

TEST_F(AppCommandsTest, FactoryDefaultsGoOnlyAfterYes)
{
    ostrelApp &app = startViewer();
    const fs::path temp = suite() / "Temp";
    // Puts something different from the defaults in each place the restore touches: a setting, a
    // nested key, two plot files and a system parameter. KEEP.DAT is the file that has to survive.
    // It is run again before each later round, because a restore undoes it.
    const auto prepare = [&] {
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Prompt before print", "false"));
        ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel\\Nested", "Deep", "x"));
        std::ofstream(temp / "PEGLOBAL.DAT") << "plot";
        std::ofstream(temp / "plotprop.dat") << "plot";
        std::ofstream(temp / "KEEP.DAT") << "other";
        ASSERT_NE(Mx610->SetRegistryParam(regparam::XAxisUnsorted, "false", nullptr), 0);
    };
    prepare();
    // Queued before the command, since the box is answered while the command is still running.
    boxes.answerWith({platform::IDNO});
    app.Command(cmd::CM_FACTORYDEFAULTS);
    ASSERT_EQ(boxes.requests().size(), 1U);
    EXPECT_EQ(boxes.requests()[0].text, "Restore factory defaults now?");
    EXPECT_EQ(boxes.requests()[0].caption, "Please confirm...");
    EXPECT_EQ(boxes.requests()[0].style,
              platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
    // After No, the changed setting and the plot file must both be as prepare left them.
    EXPECT_EQ(viewerValue("Prompt before print"), "false");
    EXPECT_TRUE(fs::exists(temp / "PEGLOBAL.DAT"));

    boxes.answerWith({platform::IDYES});
    app.Command(cmd::CM_FACTORYDEFAULTS);
    // One question from the refused round and one from this one. A reported failure would make it
    // three.
    EXPECT_EQ(boxes.requests().size(), 2U) << "no failure to report";
    // The menu's readers write the defaults back as soon as they look again.
    EXPECT_EQ(viewerValue("Prompt before print"), "true");
    // The key is opened directly to get the status, so that a missing key can be told from one
    // that fails to open for another reason. This path needs the leading part that the suite
    // helpers are not given.
    platform::RegistryKey nested;
    EXPECT_EQ(
            platform::RegistryKey::classesRoot().openKey("Korvath32\\Applications\\Ostrel\\Nested",
                                                         platform::RegAccess::Read, &nested),
            platform::RegStatus::NotFound)
            << "the key goes with everything below it";
    EXPECT_FALSE(fs::exists(temp / "PEGLOBAL.DAT"));
    EXPECT_FALSE(fs::exists(temp / "plotprop.dat")) << "found ignoring case";
    EXPECT_TRUE(fs::exists(temp / "KEEP.DAT"));
    EXPECT_EQ(param(regparam::XAxisUnsorted), "true");

    // An empty Temp folder: nothing is deleted anywhere, the rest is restored.
    prepare();
    // Set after prepare, so the plot files lie in the old folder. They must stay there, while the
    // third box is only the confirmation.
    ASSERT_TRUE(SetSuiteRegString("Paths\\Active", "Temp", ""));
    boxes.answerWith({platform::IDYES});
    app.Command(cmd::CM_FACTORYDEFAULTS);
    EXPECT_EQ(boxes.requests().size(), 3U);
    EXPECT_TRUE(fs::exists(temp / "PEGLOBAL.DAT"));
    EXPECT_EQ(viewerValue("Prompt before print"), "true");

    // The root as Temp is refused with a message.
    prepare();
    ASSERT_TRUE(SetSuiteRegString("Paths\\Active", "Temp", "\\"));
    boxes.answerWith({platform::IDYES});
    // Called directly to see the result. This way no confirmation comes first: the fourth request
    // is already the refusal.
    EXPECT_FALSE(app.RestoreFactoryDefaults());
    ASSERT_EQ(boxes.requests().size(), 4U);
    EXPECT_EQ(boxes.requests()[3].text, appcmd::RefusedFolderText("Temp"));
    EXPECT_TRUE(fs::exists(temp / "PEGLOBAL.DAT"));
}

TEST_F(AppCommandsTest, ChannelOrderWithShiftAsksForTheFactoryDefaults)
{
    ostrelApp &app = startViewer();
    showSavedTest(app);
    bool shift = true;
    app.SetShiftState([&] { return shift; });
    // The item's text is chosen when the items are updated, so Shift has to be down before this
    // call, and the update is repeated after its release.
    app.UpdateCommandItems();
    EXPECT_EQ(app.Frame()->CommandAction(cmd::CM_CHANNELORDER)->text().toStdString(),
              "*** RESTORE FACTORY DEFAULTS ***");
    boxes.answerWith({platform::IDNO});
    app.Command(cmd::CM_CHANNELORDER);
    EXPECT_TRUE(boxes.requests().empty()) << "posted, not run inside the menu";
    // The posted request is handled here, which is when the question appears. The answer queued
    // above waits until then.
    platform::processPendingMessages();
    ASSERT_EQ(boxes.requests().size(), 1U);
    EXPECT_EQ(boxes.requests()[0].text, "Restore factory defaults now?");
    // With Shift down the command must not open its usual dialog as well.
    EXPECT_EQ(app.DataWindow()->ChannelDialog(), nullptr);
    shift = false;
    app.UpdateCommandItems();
    EXPECT_EQ(app.Frame()->CommandAction(cmd::CM_CHANNELORDER)->text().toStdString(),
              "&Channel order");
}

TEST_F(AppCommandsTest, AScreenIsShownOnceAndTheButtonsAndMenuFollow)
{
    ostrelApp &app = startViewer();
    showSavedTest(app);
    int target = -1;
    // Takes the first page that has channels, as a page without them cannot be picked. Page 0 is
    // left out because its button and menu item are checked below for being off.
    for (int page = 1; page < 10 && target < 0; ++page) {
        if (app.Document().PageChannelCount(page) > 0)
            target = page;
    }
    ASSERT_GE(target, 1) << "the generated test has a second page";
    int shown = 0;
    // Connected after the file is shown, so only screens shown by the commands below are counted.
    QObject::connect(app.DataWindow(), &TAB_WIN::screenShown, [&](int) { ++shown; });
    app.Command(cmd::CM_SCREEN_FIRST + target);
    EXPECT_EQ(CurrentScreen, target);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(app.ScreenButtons()[static_cast<std::size_t>(target)]->isChecked());
    EXPECT_FALSE(app.ScreenButtons()[0]->isChecked());
    EXPECT_TRUE(checked(app, cmd::CM_SCREEN_FIRST + target));
    EXPECT_FALSE(checked(app, cmd::CM_SCREEN_FIRST));
    app.Command(cmd::CM_SCREEN_FIRST + target);
    EXPECT_EQ(shown, 1) << "the page already shown is not shown again";
}

TEST_F(AppCommandsTest, ClosingWithAutoRefreshOnSaysItIsOffFirst)
{
    ostrelApp &app = startViewer();
    showSavedTest(app);
    // Set on the document itself, because the command is disabled here: this test starts no
    // communications program.
    app.Document().SetAutoRefresh(true);
    ASSERT_TRUE(app.Commands().Run(cmd::CM_CLOSEDATA));
    ASSERT_EQ(boxes.requests().size(), 1U);
    EXPECT_EQ(boxes.requests()[0].text, "Auto Data Refresh is now OFF.");
    EXPECT_EQ(boxes.requests()[0].caption, "INFORMATION");
    EXPECT_FALSE(app.Document().AutoRefresh());
    // This value is kept as "0" or "1", unlike the preferences above, which use "true" and
    // "false".
    EXPECT_EQ(viewerValue("Auto Data Refresh"), "0");
    EXPECT_FALSE(checked(app, cmd::CM_AUTODATAREFRESH));
    EXPECT_TRUE(app.ShownFileLabel().empty());
    EXPECT_EQ(app.Caption(), "Halvex Data");
    EXPECT_FALSE(app.Document().IsDataLoaded());
    // With it off the data just goes.
    showSavedTest(app);
    app.Command(cmd::CM_CLOSEDATA);
    // The count stays at one, so the message depends on the refresh having been on, not on the
    // closing.
    EXPECT_EQ(boxes.requests().size(), 1U);
    EXPECT_TRUE(app.ShownFileLabel().empty());
}

TEST_F(AppCommandsTest, AutoDataRefreshShowsTheCurrentTestLiveAndGoesOffAgain)
{
    hosttest::TestFile test = hosttest::engineTest(30);
    const fs::path raw = file("run.raw");
    // The recorded data has to be on disk before the communications program starts, since it is
    // given the paths on its command line.
    ASSERT_TRUE(qktestdata::writeFiles(test.data, suite() / "Config", raw));
    startComms({"--status", "101", "--recorded", raw.string(), "--config",
                writeFile("ENGINE1.cfa", test.data.config).string(), "--header",
                writeFile("header.bin", test.data.header).string()});
    ostrelApp &app = startViewer();
    // The condition handles the pending messages at each look. The viewer gets its turn to take in
    // the link's state while the test waits.
    ASSERT_TRUE(qktest::waitFor([&] {
        platform::processPendingMessages();
        return app.Commands().IsEnabled(cmd::CM_AUTODATAREFRESH);
    })) << "the link goes live";
    app.Command(cmd::CM_AUTODATAREFRESH);
    ASSERT_EQ(boxes.requests().size(), 1U);
    EXPECT_EQ(boxes.requests()[0].text, appcmd::AutoRefreshOnText);
    EXPECT_EQ(boxes.requests()[0].caption, "INFORMATION");
    EXPECT_TRUE(app.Document().AutoRefresh());
    EXPECT_TRUE(app.Document().IsRefreshActive());
    // No file was opened beforehand, so turning the refresh on must also bring up the current
    // test.
    EXPECT_TRUE(app.Document().IsCurrentTestShown());
    EXPECT_EQ(viewerValue("Auto Data Refresh"), "1");
    EXPECT_TRUE(checked(app, cmd::CM_AUTODATAREFRESH));

    app.Command(cmd::CM_AUTODATAREFRESH);
    ASSERT_EQ(boxes.requests().size(), 2U);
    EXPECT_EQ(boxes.requests()[1].text, "Auto Data Refresh is now OFF.");
    EXPECT_FALSE(app.Document().AutoRefresh());
    EXPECT_FALSE(app.Document().IsRefreshActive());
    EXPECT_EQ(viewerValue("Auto Data Refresh"), "0");
    EXPECT_FALSE(checked(app, cmd::CM_AUTODATAREFRESH));
    EXPECT_TRUE(app.Document().IsCurrentTestShown()) << "the test stays shown";

    // Communications: the configure request, then the program shown.
    app.CmCommunications();
    // The request is recorded by another process, so the test polls the record until the word
    // turns up.
    EXPECT_TRUE(qktest::waitFor(
            [&] { return readFile(commsRecord()).find("configure") != std::string::npos; }));
}

TEST_F(AppCommandsTest, WebLinksOpenOnlyWebAddresses)
{
    ostrelApp &app = startViewer();
    std::vector<std::string> opened;
    // Records each target in place of opening it, and returns true to report success.
    app.SetDesktopOpener([&](const std::string &target) {
        opened.push_back(target);
        return true;
    });
    app.Command(cmd::CM_WEBFAQ);
    ASSERT_EQ(opened.size(), 1U);
    // Nothing has been set for this link, so the built-in address is used.
    EXPECT_EQ(opened[0], appcmd::WebLinkOf(cmd::CM_WEBFAQ).fallback);
    EXPECT_EQ(viewerValue("Web FAQ"), opened[0]) << "the default is written for the user";

    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Web Home Page", "https://example.org/x"));
    app.Command(cmd::CM_WEBHOME);
    ASSERT_EQ(opened.size(), 2U);
    // An address already in the registry takes precedence over the built-in one.
    EXPECT_EQ(opened[1], "https://example.org/x");

    for (const char *refused : {"/usr/bin/xterm", "file:///etc/passwd", ""}) {
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Web Technical Support", refused));
        // Taken anew for each value, because the requests add up: every refusal must add exactly
        // one box and leave the opened list at two.
        const std::size_t before = boxes.requests().size();
        app.Command(cmd::CM_WEBSUPPORT);
        EXPECT_EQ(opened.size(), 2U) << refused;
        ASSERT_EQ(boxes.requests().size(), before + 1) << refused;
        EXPECT_EQ(boxes.requests().back().caption, "Error");
    }
}

TEST_F(AppCommandsTest, LumaroRunsOnTheChosenFileAndOpensWhatItProcessed)
{
    ostrelApp &app = startViewer();
    EXPECT_FALSE(app.Commands().IsEnabled(cmd::CM_LUMARO)) << "the filter is off";
    ASSERT_TRUE(LUMARO_SETTINGS::LumaroSettings().SetLumaroEnabled(true));
    app.UpdateCommandItems();
    EXPECT_TRUE(checked(app, cmd::CM_LUMAROSETUP));
    std::vector<std::string> processed;
    // Captured by reference, so one processor can first report failure and later success.
    bool answer = false;
    app.SetLumaroProcessor([&](const std::string &path) {
        processed.push_back(path);
        return answer;
    });
    std::vector<std::string> opened;
    app.SetDesktopOpener([&](const std::string &target) {
        opened.push_back(target);
        return true;
    });
    const fs::path test = writeTest("RUN2", 20);
    // The file dialog hands back this path, and an empty one stands for Cancel.
    chooseFile = test.string();
    ASSERT_TRUE(app.Commands().Run(cmd::CM_LUMARO));
    EXPECT_EQ(processed, std::vector<std::string> {test.string()});
    EXPECT_TRUE(opened.empty()) << "not processed: nothing opened";
    ASSERT_FALSE(proposedNames.empty());
    EXPECT_TRUE(proposedNames.back().empty()) << "the dialog proposes no name";
    answer = true;
    app.Command(cmd::CM_LUMARO);
    // The desktop is given the path of the chosen file itself, and only once, although the command
    // has now run twice.
    EXPECT_EQ(opened, std::vector<std::string> {test.string()});
    chooseFile.clear();
    app.Command(cmd::CM_LUMARO);
    // The two entries come from the failed and the successful run. The cancelled third run adds
    // none.
    EXPECT_EQ(processed.size(), 2U) << "cancelled: nothing processed";
}

TEST_F(AppCommandsTest, PrintSavedTestAsksForTheFileUnderItsOwnTitle)
{
    ostrelApp &app = startViewer();
    showSavedTest(app);
    // Cleared before the command, so the dialog is cancelled and the test can look at its title
    // and proposed name without printing.
    chooseFile.clear();
    app.Command(cmd::CM_PRINTSAVED);
    ASSERT_FALSE(dialogTitles.empty());
    EXPECT_EQ(dialogTitles.back(), "Print Test...");
    // The test was shown by its full path, but the proposal leaves out the folder and any
    // extension.
    EXPECT_EQ(proposedNames.back(), "RUN1") << "the shown file is proposed, by its name";
    EXPECT_TRUE(app.PrintJobs().empty()) << "cancelled: nothing printed";
    EXPECT_TRUE(boxes.requests().empty());
}

} // namespace
