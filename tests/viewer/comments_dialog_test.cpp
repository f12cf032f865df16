// "Test Description Editor": the comments of the shown saved test (its QKD file) or the working
// comments (comments.txt) read, edited and written back through the library; the read and
// write errors; the editor's keys.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/app_commands.h"
#include "viewer/core/command_ids.h"
#include "viewer/dialogs/comments_dialog.h"
#include "viewer/dialogs/comments_edit.h"

#include "platform/qt/message_bridge.h"
#include "tools/testdata/test_data.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

using namespace viewertest;

// A key pressed and released on the widget, as the keyboard would deliver it.
void press(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString &text = {})
{
    // Both events live on the stack because sendEvent delivers at once and does not take
    // ownership. The widget has handled press and release by the time this returns.
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &up);
}

// What one opening of the editor showed, taken before the script typed anything into it.
struct EditorRun
{
    std::string title;
    std::string text;
};

class CommentsDialogTest : public ViewerTest
{
protected:
    // Every run of the editor: what it showed; then newText typed and OK, or Cancel when
    // newText is empty.
    void script(ostrelApp &app, std::vector<std::string> newTexts)
    {
        // An opening of the dialog uses up one entry from the front. With no entries left an
        // opening is still recorded and then cancelled, so an editor that comes up again cannot
        // hang the test.
        texts_ = std::move(newTexts);
        app.SetDialogRunner([this](QDialog &dialog) {
            auto *editor = dynamic_cast<COMMENTS_DIALOG *>(&dialog);
            if (editor == nullptr) {
                ADD_FAILURE() << "not the comments dialog";
                // The cast to int keeps the lambda's deduced return type the same as that of
                // dialog.result(). ASSERT macros cannot be used here, since they return nothing.
                return int(QDialog::Rejected);
            }
            // Recorded before setPlainText below, so the run holds the text the editor opened with
            // and not the scripted one.
            runs.push_back({dialog.findChild<QLineEdit *>("title")->text().toStdString(),
                            editor->Editor()->toPlainText().toStdString()});
            // An empty entry stands for Cancel, so a script cannot type an empty comment. The
            // inner check is needed because erasing from an empty vector is undefined.
            if (texts_.empty() || texts_.front().empty()) {
                if (!texts_.empty())
                    texts_.erase(texts_.begin());
                dialog.reject();
                return dialog.result();
            }
            editor->Editor()->setPlainText(QString::fromStdString(texts_.front()));
            texts_.erase(texts_.begin());
            // Clicking the real OK button takes the dialog through its own acceptance, which a
            // direct accept() from here might bypass.
            dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            return dialog.result();
        });
    }
    std::string readComments(const char *path) const
    {
        // The library fills a block of fixed size, and CommentsEditorText turns it into the
        // editor's form, with "\r\n" as "\n". A null path reads the working comments. A failed
        // read is noted as a test failure, but the helper still returns.
        std::array<char, appcmd::CommentsBlockBytes> block {};
        EXPECT_EQ(Mx610->ReadComments(path, block.data()), 0);
        return appcmd::CommentsEditorText(block);
    }

    // Grows by one for each opening of the comments editor, so its size also tells whether the
    // editor came up at all.
    std::vector<EditorRun> runs;

private:
    std::vector<std::string> texts_;
};

TEST_F(CommentsDialogTest, TheSavedTestsCommentsAreEditedInItsFile)
{
    ostrelApp &app = startViewer();
    const fs::path test = writeTest("RUN7", 20);
    ASSERT_EQ(app.ViewTestData(test.string().c_str()), 0);
    // Taken from the file itself, so the checks on the shown and the cancelled text do not depend
    // on what writeTest puts there.
    const std::string before = readComments(test.string().c_str());
    // Two openings: the first is cancelled, the second types two lines and presses OK.
    script(app, {"", "Cold start.\nSecond line"});

    app.Command(cmd::CM_TESTDESCRIPTION);
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0].title, "Comments from Test: \"RUN7\"");
    EXPECT_EQ(runs[0].text, before);
    EXPECT_EQ(readComments(test.string().c_str()), before) << "Cancel writes nothing";

    app.Command(cmd::CM_TESTDESCRIPTION);
    EXPECT_EQ(readComments(test.string().c_str()), "Cold start.\nSecond line");
    // Read raw this time, because readComments would hide the line ends: the "\n" typed in the
    // editor must be stored as "\r\n". The string stops at the block's first zero byte.
    std::array<char, appcmd::CommentsBlockBytes> block {};
    ASSERT_EQ(Mx610->ReadComments(test.string().c_str(), block.data()), 0);
    EXPECT_EQ(std::string(block.data()), "Cold start.\r\nSecond line") << "the suite's line ends";
    EXPECT_TRUE(boxes.requests().empty());
    // The working comments are untouched.
    EXPECT_EQ(readComments(nullptr), "Full-load power run.");
}

TEST_F(CommentsDialogTest, TheCurrentTestEditsTheWorkingComments)
{
    hosttest::TestFile test = hosttest::engineTest(30);
    const fs::path raw = file("run.raw");
    ASSERT_TRUE(qktestdata::writeFiles(test.data, suite() / "Config", raw));
    startComms({"--status", "101", "--recorded", raw.string(), "--config",
                writeFile("ENGINE1.cfa", test.data.config).string(), "--header",
                writeFile("header.bin", test.data.header).string()});
    ostrelApp &app = startViewer();
    // A null path asks for the current test instead of a saved file. The next line makes sure it
    // is shown, since that decides which comments the command edits.
    ASSERT_EQ(app.ViewTestData(nullptr), 0);
    ASSERT_TRUE(app.Document().IsCurrentTestShown());
    script(app, {"Working notes"});
    app.Command(cmd::CM_TESTDESCRIPTION);
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0].title, "*** Working Comments (will be saved with test data) ***");
    EXPECT_EQ(runs[0].text, "Full-load power run.");
    EXPECT_EQ(readComments(nullptr), "Working notes");
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(CommentsDialogTest, ReadAndWriteErrorsAreShownAndTheTypedTextIsKept)
{
    ostrelApp &app = startViewer();
    const fs::path test = writeTest("RUN8", 20);
    ASSERT_EQ(app.ViewTestData(test.string().c_str()), 0);

    // The file can no longer be written: the box, then the editor again with the text typed.
    ASSERT_EQ(::chmod(test.c_str(), 0444), 0);
    // The first opening types and presses OK, and its write fails. The editor then opens again,
    // takes the empty entry and cancels, which ends the loop.
    script(app, {"Typed once", ""});
    app.Command(cmd::CM_TESTDESCRIPTION);
    ASSERT_EQ(boxes.requests().size(), 1U);
    // rfind with position 0 can match only at the start, so this is a "begins with" test. The part
    // between "Error " and " writing" is left unchecked.
    EXPECT_EQ(boxes.requests()[0].text.rfind("Error ", 0), 0U);
    EXPECT_NE(boxes.requests()[0].text.find(" writing comments file"), std::string::npos);
    EXPECT_EQ(boxes.requests()[0].caption, "Error");
    // Masked, so that other style bits may be set along with the icon.
    EXPECT_EQ(boxes.requests()[0].style & platform::MB_ICONSTOP, platform::MB_ICONSTOP);
    ASSERT_EQ(runs.size(), 2U);
    EXPECT_EQ(runs[1].text, "Typed once");
    // Write permission must be back before the file is overwritten below. Otherwise the stream
    // would fail to open and leave a valid test in place, with no error from the stream.
    ASSERT_EQ(::chmod(test.c_str(), 0644), 0);
    EXPECT_NE(readComments(test.string().c_str()), "Typed once");

    // A file that is no test any more: the read error, and no editor.
    std::ofstream(test, std::ios::binary | std::ios::trunc) << "not a test";
    // Cleared so that an empty list proves no editor came up. The boxes are not cleared, so the
    // read error is the second request, at index 1.
    runs.clear();
    app.Command(cmd::CM_TESTDESCRIPTION);
    EXPECT_TRUE(runs.empty());
    ASSERT_EQ(boxes.requests().size(), 2U);
    EXPECT_EQ(boxes.requests()[1].text.rfind("Error ", 0), 0U);
    EXPECT_NE(boxes.requests()[1].text.find(" reading comments file"), std::string::npos);
    EXPECT_EQ(boxes.requests()[1].caption, "Error");
}

TEST_F(CommentsDialogTest, TheEditorsKeys)
{
    appcmd::CommentsTransfer transfer;
    appcmd::StoreCommentsEditorText("first line\nsecond", transfer.comments);
    transfer.title = "Comments from Test: \"X\"";
    // The dialog is built directly on a transfer block, without the viewer, a file or the scripted
    // runner, so the keys reach a live editor.
    COMMENTS_DIALOG dialog(nullptr, transfer);
    dialog.show();
    COMMENTS_EDIT *editor = dialog.Editor();
    // The caret goes to the end of the first line once the dialog is up.
    QCoreApplication::processEvents();
    // "first line" has 10 characters, so position 10 lies just before the line break.
    EXPECT_EQ(editor->textCursor().position(), 10);

    int menus = 0;
    QObject::connect(editor, &COMMENTS_EDIT::editMenuRequested, [&] { ++menus; });
    press(editor, Qt::Key_F9);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(editor->toPlainText().toStdString(), "first line\nsecond") << "F9 types nothing";
    press(editor, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // Qt numbers its letter keys in alphabetical order, so 'n' gives Key_A + 13, which is Key_N.
    // The Return before it split the text at the caret, and the old line break stays behind the
    // new word.
    for (const char c : {'n', 'e', 'w'})
        press(editor, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
    EXPECT_EQ(editor->toPlainText().toStdString(), "first line\nnew\nsecond");
    // Alt+Backspace is undo. How much one undo takes back is left open, so the check asks only
    // that the text changed.
    press(editor, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_NE(editor->toPlainText().toStdString(), "first line\nnew\nsecond") << "undone";
    EXPECT_EQ(dialog.Title(), transfer.title);
    dialog.reject();
    // The transfer block must still hold the text it was given, as a cancelled dialog does not
    // store its edits.
    EXPECT_EQ(appcmd::CommentsEditorText(transfer.comments), "first line\nsecond");
}

} // namespace
