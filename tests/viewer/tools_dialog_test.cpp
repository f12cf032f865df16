// "Tools Editor": the user tools listed by name, added, edited (renamed), removed and tried out,
// every change in the store before it shows, and the Tools menu rebuilt after the editor.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/dialogs/tool_entry_dialog.h"
#include "viewer/dialogs/tools_dialog.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/resources/main_menu.h"

#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/registry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <deque>
#include <functional>
#include <sstream>

namespace {

using namespace viewertest;

constexpr const char *ToolsKey = "Korvath32\\Applications\\Tools";

// Fixture for tests that work on a real key in the test registry. The helpers write and read the
// store directly, past the dialogs, so a test can compare the list on screen with what was saved.
class ToolsDialogTest : public ViewerTest
{
protected:
    void TearDown() override
    {
        // The read-only switch belongs to the platform layer, not to one test. A failed ASSERT
        // leaves a test before its own reset line, so the reset here keeps later tests from
        // meeting a store that refuses writes.
        platform::setRegistryReadOnlyForTest(false);
        ViewerTest::TearDown();
    }

    static platform::RegistryKey toolsKey()
    {
        // Creates the key when it is absent and opens it otherwise, so every helper that goes
        // through here, even the reading one, brings a deleted key back.
        platform::RegistryKey tools;
        EXPECT_EQ(platform::RegistryKey::classesRoot().createKey(
                          ToolsKey, platform::RegAccess::ReadWrite, &tools),
                  platform::RegStatus::Ok);
        return tools;
    }
    static void setTool(const std::string &name, const std::string &value)
    {
        // The data is the program path, optionally followed by a bar and the parameters, and ends
        // with a null byte as registry strings do. The ASSERT leaves only this helper, so a failed
        // write does not stop the calling test.
        std::string data = value;
        data.push_back('\0');
        ASSERT_EQ(toolsKey().setValue(name, platform::RegString, data), platform::RegStatus::Ok);
    }
    // The stored tools in the store's order, as name=value.
    static std::vector<std::string> stored()
    {
        // Reads values by index until the first status other than Ok. The text is cut at its first
        // null byte; without one, find gives npos and the whole data is kept.
        std::vector<std::string> tools;
        platform::RegValue value;
        const platform::RegistryKey key = toolsKey();
        for (std::uint32_t i = 0; key.enumValue(i, &value) == platform::RegStatus::Ok; ++i)
            tools.push_back(value.name + "=" + value.data.substr(0, value.data.find('\0')));
        return tools;
    }
    // A program that writes each of its arguments in brackets, one a line, then "end".
    fs::path writeArgumentsProgram(const fs::path &marker)
    {
        // The script writes to a .part file and renames it as its last act, so once the marker
        // exists its content is complete. The marker path stands in single quotes in the script
        // and must contain none itself.
        const fs::path program = workDir() / "args-tool";
        std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done"
                                  " > '"
                               << marker.string() << ".part'\necho end >> '" << marker.string()
                               << ".part'\nmv '" << marker.string() << ".part' '"
                               << marker.string() << "'\n";
        // The temporary stream above is closed at the end of its statement, so the script is fully
        // written before it becomes executable and can be started.
        fs::permissions(program, fs::perms::owner_all);
        return program;
    }
    // Gives only the path. Tests that need the entry dialog to accept it create the file first.
    fs::path program() const { return suite() / "Programs" / "calc"; }

    // Each run of the entry dialog takes the next step: it fills the dialog and ends it.
    using EntryStep = std::function<int(ToolEntryDialog &)>;
    void script(ToolsDialog &dialog, std::deque<EntryStep> &steps)
    {
        // The runner holds the queue by reference, so the deque must outlive every entry dialog
        // the editor opens. Tests may push further steps after this call.
        dialog.SetEntryRunner([&steps](ToolEntryDialog &entry) {
            if (steps.empty()) {
                ADD_FAILURE() << "an entry dialog nobody expected";
                return int(QDialog::Rejected);
            }
            // The step leaves the queue before it runs, so an empty queue at the end means that
            // each scripted dialog did open.
            EntryStep step = std::move(steps.front());
            steps.pop_front();
            return step(entry);
        });
    }
    // Fills the fields (null: left as they are) and presses OK, as often as the dialog stays
    // open, up to the given times; then cancels.
    static EntryStep fill(const char *name, std::string path, const char *parameters)
    {
        // The step outlives this call, so it captures copies: the path as a string, the other two
        // as pointers, which must point to literals or other lasting text.
        return [=](ToolEntryDialog &entry) {
            if (name != nullptr)
                field(entry, "name")->setText(name);
            field(entry, "path")->setText(QString::fromStdString(path));
            if (parameters != nullptr)
                field(entry, "parameters")->setText(parameters);
            entry.accept();
            // When accept refuses the input, the dialog shows its box and the result is not
            // Accepted. Rejecting then ends it, so a refused entry comes back to the editor as a
            // cancelled one.
            if (entry.result() != QDialog::Accepted)
                entry.reject();
            return entry.result();
        };
    }
    static QLineEdit *field(QDialog &dialog, const char *name)
    {
        // Works for the editor and the entry dialog alike, as both name their path and parameters
        // fields the same way. An unknown name gives null.
        return dialog.findChild<QLineEdit *>(name);
    }
    static QListWidget *list(ToolsDialog &dialog) { return dialog.findChild<QListWidget *>(); }
    static void select(ToolsDialog &dialog, const std::string &name)
    {
        const auto found = list(dialog)->findItems(QString::fromStdString(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        list(dialog)->setCurrentItem(found[0]);
    }
    static QPushButton *button(ToolsDialog &dialog, const char *name)
    {
        return dialog.findChild<QPushButton *>(name);
    }
};

// Walks one editor through refused entries, an add, two renames and a removal. The steps build on
// each other: boxes are counted from the start of the test and the selection carries over from one
// step to the next.
TEST_F(ToolsDialogTest, AddEditAndRemoveChangeTheStoreAndTheListTogether)
{
    std::ofstream(program()) << "#!/bin/sh\n";
    setTool("zeta", program().string());
    // The two blanks after the bar are left out of the parameters field, which shows "-x", but
    // stay in the stored value as long as this tool is not edited.
    setTool("Alpha", program().string() + "|  -x");
    ToolsDialog dialog(nullptr, (suite() / "Programs").string());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Tools Editor");
    EXPECT_EQ(dialog.ListedNames(), (std::vector<std::string> {"Alpha", "zeta"}));
    EXPECT_EQ(field(dialog, "parameters")->text().toStdString(), "-x") << "the first shown";

    std::deque<EntryStep> steps;
    script(dialog, steps);
    // A name that another tool has in other letters, and a path that names no file, keep the
    // entry dialog open with their boxes.
    steps.push_back([&](ToolEntryDialog &entry) {
        EXPECT_EQ(entry.windowTitle().toStdString(), "Enter tool information...");
        EXPECT_EQ(field(entry, "path")->text().toStdString(),
                  "Enter complete progam \"C:\\PATH\\NAME.EXT\" here.");
        EXPECT_FALSE(field(entry, "name")->isEnabled()) << "until a path is typed";
        return fill("ALPHA", program().string(), "")(entry);
    });
    dialog.Add();
    steps.push_back(fill("beta", (workDir() / "missing").string(), ""));
    dialog.Add();
    // One box for each refused entry: "ALPHA" collides with "Alpha", and the missing path fails
    // under a name that is free.
    ASSERT_EQ(boxes.requests().size(), 2U);
    EXPECT_EQ(boxes.requests()[0].text, "Please enter a unique Menu Name.");
    EXPECT_EQ(boxes.requests()[0].caption, "Menu Name Already Exists");
    EXPECT_EQ(boxes.requests()[1].text, "Please enter a valid file path and name.");
    EXPECT_EQ(boxes.requests()[1].caption, "File not found");
    EXPECT_EQ(stored().size(), 2U);
    EXPECT_EQ(dialog.ToolCount(), 2);

    steps.push_back(fill("beta", program().string(), "\"a b\" c"));
    dialog.Add();
    EXPECT_EQ(dialog.ListedNames(), (std::vector<std::string> {"Alpha", "beta", "zeta"}));
    EXPECT_EQ(list(dialog)->currentItem()->text().toStdString(), "beta");
    EXPECT_EQ(dialog.ToolCount(), 3);
    // A new tool goes to the end of the store although the list sorts it into the middle. The
    // store keeps its own order.
    EXPECT_EQ(stored().back(), "beta=" + program().string() + "|\"a b\" c");

    // A rename stores the tool under its new name and the old one goes.
    steps.push_back([&](ToolEntryDialog &entry) {
        EXPECT_TRUE(field(entry, "name")->isEnabled());
        EXPECT_EQ(field(entry, "name")->text().toStdString(), "beta");
        EXPECT_EQ(field(entry, "parameters")->text().toStdString(), "\"a b\" c");
        return fill("Gamma", program().string(), "")(entry);
    });
    dialog.Edit();
    EXPECT_EQ(dialog.ListedNames(), (std::vector<std::string> {"Alpha", "Gamma", "zeta"}));
    // Empty parameters leave out the bar as well, so the value is the bare path. The two tools
    // that were not edited keep their data to the letter.
    EXPECT_EQ(stored(),
              (std::vector<std::string> {"zeta=" + program().string(),
                                         "Alpha=" + program().string() + "|  -x",
                                         "Gamma=" + program().string()}));
    // Only the letters' case: the store takes the new spelling, once.
    steps.push_back(fill("gamma", program().string(), "y"));
    // The uniqueness check must not count the edited tool itself, or "gamma" would collide with
    // "Gamma". Three values afterwards rule out both a leftover old spelling and a tool lost by
    // deleting the old name.
    dialog.Edit();
    EXPECT_EQ(dialog.ListedNames(), (std::vector<std::string> {"Alpha", "gamma", "zeta"}));
    EXPECT_EQ(stored().back(), "gamma=" + program().string() + "|y");
    EXPECT_EQ(stored().size(), 3U);

    // Remove asks first; Cancel keeps the tool, OK removes it and selects the one before.
    boxes.answerWith({platform::IDCANCEL, platform::IDOK});
    select(dialog, "zeta");
    dialog.Remove();
    EXPECT_EQ(stored().size(), 3U);
    dialog.Remove();
    // Two refusals from the adds plus two confirmations, so index 3 is the confirmation that was
    // answered with OK.
    ASSERT_EQ(boxes.requests().size(), 4U);
    EXPECT_EQ(boxes.requests()[3].text, "OK to remove \"zeta\" from TOOLS menu?");
    EXPECT_EQ(boxes.requests()[3].caption, "Please confirm...");
    EXPECT_EQ(dialog.ListedNames(), (std::vector<std::string> {"Alpha", "gamma"}));
    EXPECT_EQ(list(dialog)->currentItem()->text().toStdString(), "gamma");
    EXPECT_EQ(stored().size(), 2U);
    EXPECT_EQ(dialog.ToolCount(), 2);
    EXPECT_TRUE(steps.empty());
}

// Each way of changing the store is tried while writes fail. The editor has read its tools before
// the switch, so the list has content that a failed write could wrongly alter.
TEST_F(ToolsDialogTest, ARefusedWriteSaysSoAndLeavesTheListAsItWas)
{
    std::ofstream(program()) << "#!/bin/sh\n";
    setTool("Alpha", program().string());
    setTool("Beta", program().string() + "|b");
    ToolsDialog dialog(nullptr, {});
    std::deque<EntryStep> steps;
    script(dialog, steps);
    platform::setRegistryReadOnlyForTest(true);

    steps.push_back(fill("Gamma", program().string(), ""));
    dialog.Add();
    select(dialog, "Beta");
    steps.push_back(fill("Renamed", program().string(), "b"));
    dialog.Edit();
    // Beta is still selected after the refused rename, so this second edit changes only its
    // parameters and covers a save under the same name.
    steps.push_back(fill(nullptr, program().string(), "changed"));
    dialog.Edit();
    boxes.answerWith({platform::IDOK});
    dialog.Remove();

    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 5U);
    // The requests are the add, the rename, the parameter change, the removal's confirmation and
    // the removal's failure. Index 3 is the confirmation and is left out.
    for (std::size_t i : {0U, 1U, 2U, 4U}) {
        EXPECT_EQ(requests[i].text, "Unable to save tool settings") << i;
        EXPECT_EQ(requests[i].style & platform::MB_ICONMASK, platform::MB_ICONEXCLAMATION);
    }
    EXPECT_EQ(dialog.ListedNames(), (std::vector<std::string> {"Alpha", "Beta"}));
    EXPECT_EQ(dialog.ToolCount(), 2);
    // Must come before stored(), which opens the key with write access.
    platform::setRegistryReadOnlyForTest(false);
    EXPECT_EQ(stored(),
              (std::vector<std::string> {"Alpha=" + program().string(),
                                         "Beta=" + program().string() + "|b"}));

    // Without the key nothing can be saved either, and nothing is listed.
    platform::RegistryKey::classesRoot().deleteKey(ToolsKey);
    ToolsDialog empty(nullptr, {});
    script(empty, steps);
    EXPECT_TRUE(empty.ListedNames().empty());
    EXPECT_FALSE(button(empty, "editButton")->isEnabled());
    steps.push_back(fill("Gamma", program().string(), ""));
    // The editor does not create a missing key by itself. Calling stored() or setTool() before
    // this line would create it, and the add would no longer fail for that reason.
    empty.Add();
    EXPECT_TRUE(empty.ListedNames().empty());
    EXPECT_EQ(boxes.requests().back().text, "Unable to save tool settings");
}

// Runs a real program first, to see the arguments as they arrive, then puts a recording starter in
// its place to see what the editor hands over.
TEST_F(ToolsDialogTest, TestStartsTheProgramWithItsParametersSplitByTheRule)
{
    const fs::path marker = file("args.marker");
    const fs::path tool = writeArgumentsProgram(marker);
    // Quotes group words and are dropped: "two words" is one argument, the empty pair is an empty
    // argument, and x"y z" joins into xy z. No shell takes part, so $(touch, no) and ; arrive as
    // plain text, seven arguments in all.
    setTool("Args", tool.string() + "|\"two words\" plain \"\" x\"y z\" $(touch no) ;");
    // A value far longer than 259 characters is read whole.
    const std::string longParameters = std::string(300, 'p');
    setTool("Long", tool.string() + "|" + longParameters);
    ASSERT_EQ(toolsKey().setValue("Odd", platform::RegBinary, "bytes"), platform::RegStatus::Ok);
    ToolsDialog dialog(nullptr, {});

    select(dialog, "Args");
    button(dialog, "testButton")->click();
    // The program runs on its own after the click, so the test waits for the marker before reading
    // it.
    ASSERT_TRUE(qktest::waitFor([&] { return fs::exists(marker); }));
    EXPECT_EQ(bytesOf(marker), "[two words]\n[plain]\n[]\n[xy z]\n[$(touch]\n[no)]\n[;]\nend\n");

    select(dialog, "Long");
    EXPECT_EQ(field(dialog, "parameters")->text().toStdString(), longParameters);
    std::vector<std::string> started;
    // From here on nothing is really started. The starter gets the parameters as one string, so
    // splitting them is left to whatever does the starting.
    dialog.SetToolStarter([&](const std::string &program, const std::string &parameters) {
        started.push_back(program + "|" + parameters);
        return true;
    });
    dialog.Test();
    ASSERT_EQ(started.size(), 1U);
    EXPECT_EQ(started[0], tool.string() + "|" + longParameters);

    // A value that cannot be read as a text is a tool that is not there: nothing starts.
    select(dialog, "Odd");
    EXPECT_TRUE(field(dialog, "path")->text().isEmpty());
    dialog.Test();
    // The count is still one, so Test gave up before it reached the starter. The binary value is
    // listed all the same, since selecting it by name succeeded.
    EXPECT_EQ(started.size(), 1U);
}

TEST_F(ToolsDialogTest, BrowseProposesTheProgramsNameAndStartsWhereItLastChose)
{
    const fs::path tools = workDir() / "tools";
    fs::create_directories(tools);
    std::ofstream(tools / "Calc.exe") << "#!/bin/sh\n";
    toolsKey(); // the key the suite installs, empty
    ToolsDialog dialog(nullptr, (suite() / "Programs").string());
    std::vector<std::string> starts;
    // Stands in for the file dialog: the start folder comes in through data, and the choice goes
    // back both in data.fileName and in the list.
    dialog.SetBrowseRunner([&](OpenFileData &data, const std::string &title, bool several,
                               std::vector<std::string> &chosen) {
        EXPECT_EQ(title, "Select Tool");
        EXPECT_FALSE(several);
        starts.push_back(data.initialFolder);
        data.fileName = (tools / "Calc.exe").string();
        chosen = {data.fileName};
        return true;
    });
    std::deque<EntryStep> steps;
    script(dialog, steps);
    steps.push_back([&](ToolEntryDialog &entry) {
        entry.Browse();
        EXPECT_TRUE(field(entry, "name")->isEnabled());
        EXPECT_EQ(field(entry, "name")->text().toStdString(), "Calc");
        EXPECT_EQ(field(entry, "path")->text().toStdString(), (tools / "Calc.exe").string());
        // A second Browse in the same entry shows where the next one starts: at the full path of
        // the file chosen before, not at its folder.
        entry.Browse();
        entry.accept();
        return entry.result();
    });
    dialog.Add();
    EXPECT_EQ(starts,
              (std::vector<std::string> {(suite() / "Programs").string(),
                                         (tools / "Calc.exe").string()}));
    EXPECT_EQ(dialog.ListedNames(), (std::vector<std::string> {"Calc"}));
    EXPECT_EQ(stored(), (std::vector<std::string> {"Calc=" + (tools / "Calc.exe").string()}));
    // A new editor forgets the last choice.
    ToolsDialog again(nullptr, (suite() / "Programs").string());
    again.SetBrowseRunner(
            [&](OpenFileData &data, const std::string &, bool, std::vector<std::string> &) {
                starts.push_back(data.initialFolder);
                // False means that nothing was chosen, so this run only records the start folder.
                return false;
            });
    script(again, steps);
    steps.push_back([&](ToolEntryDialog &entry) {
        entry.Browse();
        entry.reject();
        return entry.result();
    });
    again.Add();
    EXPECT_EQ(starts.back(), (suite() / "Programs").string());

    int helped = 0;
    again.SetHelpOpener([&] { ++helped; });
    button(again, "helpButton")->click();
    EXPECT_EQ(helped, 1);
}

// Goes through the running viewer: the menu command opens the editor, and the Tools menu is
// checked after it closes. The dialog runner ends each editor itself, so no modal loop waits for a
// user.
TEST_F(ToolsDialogTest, ConfigureRebuildsTheToolsMenuInNameOrderWithAtMostAHundredTools)
{
    std::ofstream(program()) << "#!/bin/sh\n";
    setTool("zeta", program().string());
    setTool("Alpha", program().string());
    ostrelApp &app = startViewer();
    platform::processPendingMessages();
    app.SetDialogRunner([&](QDialog &dialog) {
        auto *tools = dynamic_cast<ToolsDialog *>(&dialog);
        if (tools == nullptr) {
            ADD_FAILURE() << "not the tools editor";
            return int(QDialog::Rejected);
        }
        std::deque<EntryStep> steps {fill("beta", program().string(), "")};
        script(*tools, steps);
        tools->Add();
        // The editor closes as rejected, yet the new tool must show in the menu: changes are saved
        // as they are made, and the rebuild does not depend on how the editor ended.
        dialog.reject();
        return dialog.result();
    });
    ASSERT_TRUE(app.Commands().IsEnabled(cmd::CM_TOOLSCONFIGURE));
    app.Command(cmd::CM_TOOLSCONFIGURE);
    const QMenu *menu = mainmenu::ToolsMenu(app.Frame()->menuBar());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    QList<int> ids;
    for (const QAction *action : menu->actions()) {
        texts << action->text();
        ids << action->data().toInt();
    }
    EXPECT_EQ(texts, QStringList({"&Configure...", "", "&Alpha", "&beta", "&zeta"}));
    // An id is 3900 plus the tool's position in the store: zeta was stored first and has 3900,
    // Alpha 3901, beta 3902. The first two entries, Configure and the separator, are skipped.
    EXPECT_EQ(ids.mid(2), QList<int>({3901, 3902, 3900})) << "ids in the store's order";

    // More than a hundred tools in the store: a hundred are listed, every id below 4000.
    for (int i = 3; i < 105; ++i)
        setTool("tool " + std::to_string(1000 + i), program().string());
    app.SetDialogRunner([&](QDialog &dialog) {
        auto *tools = dynamic_cast<ToolsDialog *>(&dialog);
        EXPECT_EQ(tools->ListedNames().size(), 100U);
        EXPECT_FALSE(dialog.findChild<QPushButton *>("addButton")->isEnabled());
        // Insert does nothing while Add is disabled; Delete asks to remove the selected tool.
        QListWidget *toolList = dialog.findChild<QListWidget *>();
        QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
        QApplication::sendEvent(toolList, &insert);
        QApplication::processEvents();
        EXPECT_TRUE(boxes.requests().empty());
        QKeyEvent remove(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        // The answer must be queued before the key is sent, because the confirmation is asked
        // while the event is handled.
        boxes.answerWith({platform::IDOK});
        QApplication::sendEvent(toolList, &remove);
        QApplication::processEvents();
        EXPECT_EQ(boxes.requests().size(), 1U);
        // The list drops to 99 although 104 tools remain in the store: it loses its row and does
        // not move up one of the tools left out. That puts it below the limit, and Add is enabled
        // again.
        EXPECT_EQ(tools->ListedNames().size(), 99U);
        EXPECT_TRUE(dialog.findChild<QPushButton *>("addButton")->isEnabled());
        dialog.reject();
        return dialog.result();
    });
    app.Command(cmd::CM_TOOLSCONFIGURE);
    // The menu pointer from the first run is used again, so a rebuild must keep the same menu
    // object. The actions are fetched anew because the rebuild replaces them.
    const QList<QAction *> items = menu->actions();
    // The rebuild reads the store again, where 104 tools are left, so the menu is back at its
    // limit of one hundred after Configure and the separator. The highest id is then 3999.
    ASSERT_EQ(items.size(), 2 + 100);
    for (qsizetype i = 2; i < items.size(); ++i)
        EXPECT_LT(items[i]->data().toInt(), 4000) << items[i]->text().toStdString();
    EXPECT_EQ(stored().size(), 104U);
}

} // namespace
