// "Test Report Headings": the five Common heading parameters shown, edited and written back on
// OK only, each line kept to 79 characters.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/app_commands.h"
#include "viewer/core/command_ids.h"
#include "viewer/dialogs/heading_dialog.h"

#include "datamodel/registry_param_ids.h"
#include "platform/registry.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace viewertest;

// These tests run the heading dialog through the viewer's own command, with a dialog runner
// standing in for the user, and compare what it shows with what the store holds before and after.
// The fixture translates a zero-based line into the two one-based names involved, the stored
// parameter and the edit field. One test goes through cancel, OK, showing again and a failed save
// in that order, each step building on the store the last one left.
class HeadingDialogTest : public ViewerTest
{
protected:
    // Takes a zero-based line, so header(2) is the parameter stored as "Header 3".
    std::uint32_t header(int line) const
    {
        return appcmd::HeaderParamFirst + static_cast<std::uint32_t>(line);
    }
    static QLineEdit *edit(QDialog &dialog, int line)
    {
        return dialog.findChild<QLineEdit *>(QStringLiteral("line%1").arg(line + 1));
    }
};

TEST_F(HeadingDialogTest, TheLinesComeFromTheStoreAndGoBackOnOkOnly)
{
    for (int line = 0; line < 5; ++line)
        ASSERT_TRUE(SetSuiteRegString("Common", "Header " + std::to_string(line + 1),
                                      "Heading " + std::to_string(line + 1)));
    ostrelApp &app = startViewer();
    std::vector<std::string> shown;
    bool accept = false;
    // The runner captures accept and shown by reference, so flipping accept between commands
    // changes the simulated user's choice without installing another runner.
    app.SetDialogRunner([&](QDialog &dialog) {
        EXPECT_NE(dynamic_cast<HEADING_DIALOG *>(&dialog), nullptr);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Test Report Headings");
        shown.clear();
        for (int line = 0; line < 5; ++line) {
            QLineEdit *field = edit(dialog, line);
            if (field == nullptr) {
                ADD_FAILURE() << "no field for line " << line + 1;
                return int(QDialog::Rejected);
            }
            // The text is read before it is overwritten, so shown holds what the dialog loaded and
            // not what the test types.
            shown.push_back(field->text().toStdString());
            // "Cell 1 " has 7 characters and 100 follow, 107 in all, which is enough to prove the
            // cut to 79.
            field->setText(QString("Cell %1 ").arg(line + 1) + QString(100, QChar('x')));
        }
        if (!accept) {
            dialog.reject();
            return dialog.result();
        }
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return dialog.result();
    });

    app.Command(cmd::CM_HEADINGS);
    EXPECT_EQ(shown,
              (std::vector<std::string> {"Heading 1", "Heading 2", "Heading 3", "Heading 4",
                                         "Heading 5"}));
    EXPECT_EQ(regparam::Read(*Mx610, header(2)), "Heading 3") << "Cancel writes nothing";

    accept = true;
    app.Command(cmd::CM_HEADINGS);
    for (int line = 0; line < 5; ++line) {
        const std::string stored = regparam::Read(*Mx610, header(line));
        EXPECT_EQ(stored.size(), 79U) << line;
        // rfind with position 0 matches only at the start, so this checks the prefix: the right
        // line went to the right parameter.
        EXPECT_EQ(stored.rfind("Cell " + std::to_string(line + 1) + " x", 0), 0U) << stored;
    }
    // The next run shows what was written.
    accept = false;
    app.Command(cmd::CM_HEADINGS);
    ASSERT_EQ(shown.size(), 5U);
    EXPECT_EQ(shown[4], regparam::Read(*Mx610, header(4)));
    EXPECT_TRUE(boxes.requests().empty());

    // A store that takes no headings is reported, not passed over.
    platform::RegistryKey::classesRoot().deleteKey("Korvath32\\Common");
    accept = true;
    app.Command(cmd::CM_HEADINGS);
    // Five lines were to be saved but only one box appears, naming the first: saving stops at the
    // first failure.
    ASSERT_EQ(boxes.requests().size(), 1U);
    EXPECT_EQ(boxes.requests()[0].text, "The report heading \"Header 1\" could not be saved.");
}

TEST_F(HeadingDialogTest, HelpOpensTheHeadingsHelp)
{
    appcmd::HeadingTransfer transfer;
    // 90 characters lie over the limit, so the shown text and the transfer's own line differ and
    // the last check can tell them apart.
    transfer.lines[0] = std::string(90, 'a');
    HEADING_DIALOG dialog(nullptr, transfer);
    EXPECT_EQ(edit(dialog, 0)->text().size(), 79) << "a longer stored line is cut";
    int helped = 0;
    dialog.SetHelpOpener([&] { ++helped; });
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Help)->click();
    EXPECT_EQ(helped, 1);
    EXPECT_EQ(transfer.lines[0], std::string(90, 'a')) << "nothing goes back before OK";
}

} // namespace
