// The data window's channel order dialogs: what they start from, how Apply, OK and Cancel
// reach the document, a second request while one is open, and the page picked in a dialog
// shown by the table and the other dialog without the page going round.

#include "tests/viewer/channel_order_test_support.h"

#include "viewer/core/channel_order_pages.h"
#include "viewer/core/scroll_codes.h"
#include "viewer/dialogs/channel_order_dialog.h"
#include "viewer/dialogs/spec_display_dialog.h"
#include "viewer/table/tab_win.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

using namespace ordertest;
using channelorder::EditablePages;

// Runs the channel order and specification dialogs of a real data window without a user. Each test
// gives the window a modal runner; the window passes it the dialog to run, the runner works the
// widgets and returns the dialog's result, and the checks after OpenChannelDialog or
// OpenSpecDialog see what reached the document. The runners hold the tests' locals by reference,
// so counters, steps and signal logs are shared between the runner and the test body. The document
// comes loaded from the base fixture.
class ChannelOrderWindowTest : public ChannelOrderTest
{
protected:
    // Returns a copy, so a block taken before a dialog runs keeps its old content for the later
    // comparison.
    Block shownOrder() const { return document->ChannelOrder(); }
};

TEST_F(ChannelOrderWindowTest, ApplyAndOkReachTheDocumentCancelKeepsWhatApplyPassed)
{
    TAB_WIN window(*document);
    window.resize(640, 480);
    window.show();
    const Block original = shownOrder();
    int runs = 0;
    enum class Step { ApplyThenCancel, Ok, CancelOnly };
    Step step = Step::ApplyThenCancel;
    window.SetModalRunner([&](QDialog &dialog) {
        ++runs;
        auto *order = dynamic_cast<CHANNEL_DIALOG *>(&dialog);
        EXPECT_NE(order, nullptr);
        // ASSERT cannot be used in a lambda that returns a value, so a failed cast is recorded
        // above and the runner leaves here before using the pointer. The int cast keeps the
        // deduced return type equal to that of dialog.result().
        if (order == nullptr)
            return int(QDialog::Rejected);
        EXPECT_EQ(window.ChannelDialog(), order);
        // A saved file is shown: Save writes into it.
        EXPECT_TRUE(order->SaveButton()->isEnabled());
        switch (step) {
        case Step::ApplyThenCancel: {
            order->NameEdit()->setText("Applied name");
            order->CountBox()->setValue(2);
            order->ApplyButton()->click();
            // Applied at once, while the dialog still runs.
            Block applied = shownOrder();
            // EditablePages works on the block it is given, so the copy needs a name and must
            // outlive the view.
            EXPECT_EQ(EditablePages(applied).Name(0), "Applied name");
            EXPECT_EQ(document->PageChannelCount(0), 2);
            EXPECT_EQ(document->Display().groups[0].name, "Applied name");
            // Typed after Apply and then cancelled: the document has to keep "Applied name", since
            // Cancel drops just the edits made after the last Apply.
            order->NameEdit()->setText("Cancelled name");
            order->CancelButton()->click();
            return dialog.result();
        }
        case Step::Ok:
            order->NameEdit()->setText("Accepted name");
            order->OkButton()->click();
            // Pressing OK does not change the document yet. The new name arrives once the runner
            // has returned the accepted result, which is why it is checked after
            // OpenChannelDialog.
            EXPECT_EQ(document->Display().groups[0].name, "Applied name");
            return dialog.result();
        case Step::CancelOnly:
            order->NameEdit()->setText("Never");
            order->CancelButton()->click();
            return dialog.result();
        }
        return int(QDialog::Rejected);
    });

    window.OpenChannelDialog();
    EXPECT_EQ(window.ChannelDialog(), nullptr);
    EXPECT_EQ(document->Display().groups[0].name, "Applied name");
    EXPECT_EQ(document->PageChannelCount(0), 2);

    step = Step::Ok;
    window.OpenChannelDialog();
    EXPECT_EQ(document->Display().groups[0].name, "Accepted name");
    Block shown = shownOrder();
    EXPECT_EQ(EditablePages(shown).Name(0), "Accepted name");
    // The test stays shown with the new order.
    EXPECT_TRUE(document->IsSavedFileShown());
    EXPECT_EQ(document->FilePath(), qkd.string());

    step = Step::CancelOnly;
    window.OpenChannelDialog();
    // Compares whole blocks, so a change to another page would fail as well.
    EXPECT_EQ(shownOrder(), shown);
    EXPECT_EQ(runs, 3);
    // The file itself was never written.
    EXPECT_EQ(bytesOf(qkd), test.image);
    EXPECT_NE(original, shown);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ChannelOrderWindowTest, ASecondRequestWhileOpenRunsNoSecondDialog)
{
    TAB_WIN window(*document);
    int runs = 0;
    window.SetModalRunner([&](QDialog &dialog) {
        ++runs;
        if (auto *order = dynamic_cast<CHANNEL_DIALOG *>(&dialog)) {
            // Asks again from inside the running dialog. If the window ran a second one, this
            // runner would be entered again and runs would pass 1.
            window.OpenChannelDialog();
            EXPECT_EQ(window.ChannelDialog(), order);
        } else if (auto *specs = dynamic_cast<CONST_DIALOG *>(&dialog)) {
            window.OpenSpecDialog();
            EXPECT_EQ(window.SpecDialog(), specs);
        }
        return int(QDialog::Rejected);
    });
    window.OpenChannelDialog();
    EXPECT_EQ(runs, 1);
    window.OpenSpecDialog();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(window.ChannelDialog(), nullptr);
    EXPECT_EQ(window.SpecDialog(), nullptr);
}

TEST_F(ChannelOrderWindowTest, APagePickedInADialogShowsEverywhereWithoutComingBack)
{
    TAB_WIN window(*document);
    // Narrow: the page's columns do not all fit, so the table can stand scrolled right.
    window.resize(2 * 8 * window.CharWidth(), 30 * window.LineHeight());
    window.show();
    window.UpdateScrollRanges();
    std::vector<int> shownPages;
    QObject::connect(&window, &TAB_WIN::screenShown,
                     [&](int page) { shownPages.push_back(page); });
    // Pages the dialogs announce themselves, kept apart from shownPages so that a page echoed back
    // to its sender shows up as an extra entry.
    std::vector<int> orderTold;
    std::vector<int> specsTold;

    window.SetModalRunner([&](QDialog &dialog) {
        if (auto *order = dynamic_cast<CHANNEL_DIALOG *>(&dialog)) {
            // Connected before the specification dialog opens, so that page 4, picked there, would
            // be recorded if this dialog passed it on.
            QObject::connect(order, &CHANNEL_DIALOG::pageChosen,
                             [&](int page) { orderTold.push_back(page); });
            // The specification dialog opens over it.
            window.OpenSpecDialog();
            EXPECT_EQ(order->CurrentPage(), 4);
            EXPECT_EQ(order->NameEdit()->text().toStdString(), test.pages[4].name);
            // And back from this dialog.
            order->PageList()->setCurrentIndex(7);
            // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the
            // test emits it.
            emit order->PageList()->activated(7);
            EXPECT_EQ(CurrentScreen, 7);
            return int(QDialog::Rejected);
        }
        auto *specs = dynamic_cast<CONST_DIALOG *>(&dialog);
        EXPECT_NE(specs, nullptr);
        if (specs == nullptr)
            return int(QDialog::Rejected);
        QObject::connect(specs, &CONST_DIALOG::pageChosen,
                         [&](int page) { specsTold.push_back(page); });
        // Scrolls one column right first; otherwise the later check that a page change returns to
        // column 0 would prove nothing.
        window.EvHScroll(scroll::SB_LINERIGHT, 0);
        EXPECT_EQ(window.FirstColumn(), 1);
        specs->PageList()->setCurrentIndex(4);
        emit specs->PageList()->activated(4);
        EXPECT_EQ(CurrentScreen, 4);
        EXPECT_EQ(window.FirstColumn(), 0);
        EXPECT_EQ(window.HorzPosition(), 0);
        return int(QDialog::Rejected);
    });
    window.OpenChannelDialog();
    // Page 4 was picked in the specification dialog and page 7 in the channel order dialog. Each
    // reports its own pick once, while the window shows 4 and then 7.
    EXPECT_EQ(specsTold, std::vector<int>({4}));
    EXPECT_EQ(orderTold, std::vector<int>({7}));
    EXPECT_EQ(shownPages, std::vector<int>({4, 7}));
    EXPECT_EQ(CurrentScreen, 7);

    // The window's own page change reaches no closed dialog and tells nobody twice.
    window.OnShowScreen(2);
    // Page 12 is ignored: CurrentScreen stays 2 and no signal follows the 2.
    window.OnShowScreen(12);
    EXPECT_EQ(CurrentScreen, 2);
    EXPECT_EQ(shownPages, std::vector<int>({4, 7, 2}));
}

TEST_F(ChannelOrderWindowTest, SaveTargetsTheShownFileElseTheActiveTestGroup)
{
    const fs::path group = writeFile("Session.tgp", testGroupFile(defaults()));
    setSessionFile(group.string());
    // The pass with the shown file must come first, because Clear empties the document and nothing
    // loads it again.
    for (bool savedShown : {true, false}) {
        if (!savedShown)
            document->Clear();
        TAB_WIN window(*document);
        questions.clear();
        window.SetModalRunner([&](QDialog &dialog) {
            if (auto *order = dynamic_cast<CHANNEL_DIALOG *>(&dialog)) {
                EXPECT_EQ(order->SaveButton()->isEnabled(), savedShown);
                EXPECT_EQ(order->UpdateLabel()->isEnabled(), savedShown);
                EXPECT_TRUE(order->LoadButton()->isEnabled());
                EXPECT_TRUE(order->ApplyButton()->isEnabled());
                EXPECT_EQ(order->CurrentPage(), CurrentScreen);
            } else if (auto *specs = dynamic_cast<CONST_DIALOG *>(&dialog)) {
                // This dialog always saves: into the shown file or the active test group.
                specs->Files().SetConfirmRunner(confirm(false));
                EXPECT_TRUE(specs->SaveButton()->isEnabled());
                // The confirm runner answers Cancel, so the click just records the question, whose
                // first words name the target.
                specs->SaveButton()->click();
            }
            return int(QDialog::Rejected);
        });
        window.OpenChannelDialog();
        window.OpenSpecDialog();
        ASSERT_EQ(questions.size(), 1u) << savedShown;
        const std::string expected
                = savedShown ? "Update Data File \"Power\"" : "Update Test Group \"Session\"";
        // rfind from position 0 matches at the start of the message and nowhere else.
        EXPECT_EQ(questions[0].message.rfind(expected, 0), 0u) << questions[0].message;
    }
    EXPECT_TRUE(boxes.requests().empty());
}

} // namespace
