// "Plot Specification Display Configuration": each page's specification channels, their choice
// among the specification channels only, and writing the block into a file.

#include "tests/viewer/channel_order_test_support.h"

#include "viewer/core/channel_order_pages.h"
#include "viewer/dialogs/spec_display_dialog.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

using namespace ordertest;
using channelorder::EditablePages;

// Each test builds a block of its own with specBlock(), edits it through the dialog and reads it
// back through EditablePages, so no test relies on what another one left in a block.
class SpecDisplayDialogTest : public ChannelOrderTest
{
protected:
    // Page 3 (index 2): two channels, five specification channels.
    Block specBlock()
    {
        // Nine entries are stored but only five are counted. The last one, 99, lies past the
        // count, which lets a test tell a count that merely hides entries from one that clears
        // them.
        Block block = defaultsWithPage(2, "Constants", channelorder::SlotList::Specifications, 5,
                                       {77, 78, 79, 80, 81, 77, 77, 77, 99});
        // The channel count of 2 differs from the specification count of 5, so a dialog reading
        // the wrong count would show two buttons.
        EditablePages(block).SetChannelCount(2, 2);
        return block;
    }
};

TEST_F(SpecDisplayDialogTest, APageShowsItsSpecificationChannelsByTheirCount)
{
    Block block = specBlock();
    // The dialog opens on the page that CurrentScreen holds, so this must be set before the dialog
    // is built.
    CurrentScreen = 2;
    CONST_DIALOG dialog(nullptr, block, *Mx610, 1, qkd.string());
    // Qt reports a child as not visible while its dialog is not shown, so the button checks below
    // need this call.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Plot Specification Display Configuration");
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.CurrentPage(), 2);
    EXPECT_EQ(dialog.PageList()->count(), 10);
    EXPECT_EQ(dialog.PageList()->itemText(9), " 10");
    EXPECT_EQ(dialog.NameEdit()->text(), "Constants");
    EXPECT_EQ(dialog.CountBox()->value(), 5);
    EXPECT_EQ(dialog.CountBox()->maximum(), 9);
    // The channel count of the page does not matter here.
    const std::uint16_t specs[] = {77, 78, 79, 80, 81};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(dialog.ChannelButton(i)->isVisible(), i < 5) << i;
        EXPECT_EQ(dialog.ChannelButton(i)->isEnabled(), i < 5) << i;
        if (i < 5) {
            EXPECT_EQ(dialog.ChannelButton(i)->text().toStdString(), caption(specs[i])) << i;
        }
    }
    // A caption is the name padded to eight characters and the number right-aligned to three in
    // brackets: "Bore", four blanks, then "[ 79]".
    EXPECT_EQ(dialog.ChannelButton(2)->text(), "Bore    [ 79]");
    EXPECT_EQ(dialog.ChannelButton(0)->font(),
              QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Apply and Save are always there; the dialog has nothing to load.
    EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
    EXPECT_TRUE(dialog.SaveButton()->isEnabled());
    EXPECT_EQ(dialog.findChild<QPushButton *>("loadButton"), nullptr);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(SpecDisplayDialogTest, CountPagesAndOkKeepTheSpecificationChannels)
{
    Block block = specBlock();
    CurrentScreen = 2;
    CONST_DIALOG dialog(nullptr, block, *Mx610, 1, qkd.string());
    dialog.show();
    std::vector<int> told;
    QObject::connect(&dialog, &CONST_DIALOG::pageChosen, [&](int page) { told.push_back(page); });
    // This view reads the same block the dialog edits, so a new count is seen through it at once,
    // before Apply or OK.
    const EditablePages pages(block);

    dialog.CountBox()->setValue(2);
    EXPECT_EQ(pages.SpecCount(2), 2);
    EXPECT_FALSE(dialog.ChannelButton(2)->isVisible());
    // Raising the count shows the channels as they were, none cleared.
    dialog.CountBox()->setValue(9);
    EXPECT_EQ(pages.SpecChannel(2, 8), 99);
    EXPECT_EQ(dialog.ChannelButton(8)->text().toStdString(), caption(99));

    dialog.NameEdit()->setText("Specs");
    dialog.PageList()->setCurrentIndex(0);
    // Qt emits activated() only when a user picks an entry. setCurrentIndex() alone would not
    // report the choice, so the signal is emitted by hand.
    emit dialog.PageList()->activated(0);
    EXPECT_EQ(told, std::vector<int>({0}));
    EXPECT_EQ(pages.Name(2), "Specs");
    EXPECT_EQ(pages.SpecCount(2), 9);
    dialog.SelectPage(2);
    // SelectPage() changes the page without emitting pageChosen, so the list still holds only the
    // one choice made in the box.
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(dialog.NameEdit()->text(), "Specs");
    dialog.CountBox()->setValue(4);
    dialog.accept();
    EXPECT_EQ(pages.SpecCount(2), 4);
    // The channel entries are not the specification dialog's to change.
    EXPECT_EQ(pages.ChannelCount(2), 2);
    // The block has been edited by now, so its channel entry is compared with that of a newly
    // built one.
    EXPECT_EQ(EditablePages(block).Channel(2, 0), PagesOf(specBlock())->Channel(2, 0));
}

TEST_F(SpecDisplayDialogTest, AChannelButtonChoosesAmongTheSpecificationChannelsOnly)
{
    Block block = specBlock();
    CurrentScreen = 2;
    CONST_DIALOG dialog(nullptr, block, *Mx610, 1, qkd.string());
    dialog.show();
    int runs = 0;
    // The function takes the place of running the chooser: it gets the prepared chooser, and what
    // it returns is the outcome the dialog acts on.
    dialog.SetChannelChooser([&](CHANNEL_SELECT &chooser) {
        ++runs;
        chooser.show();
        EXPECT_TRUE(chooser.ShowButton(channellists::FilterSpecifications)->isChecked());
        for (int bit : {channellists::FilterAll, channellists::FilterCalculated,
                        channellists::FilterMeasured, channellists::FilterSystem})
            EXPECT_FALSE(chooser.ShowButton(bit)->isEnabled()) << bit;
        EXPECT_TRUE(chooser.ShowButton(channellists::FilterSpecifications)->isEnabled());
        QStringList numbers;
        // Character 8 of a row is the bracket, so the three characters from 9 on are the number:
        // "Bore    [ 79]" gives " 79".
        for (int row = 0; row < chooser.NumberList()->count(); ++row)
            numbers << chooser.NumberList()->item(row)->text().mid(9, 3);
        EXPECT_EQ(numbers, QStringList({" 77", " 78", " 79", " 80", " 81"}));
        return pickChannel(chooser, "[ 81]");
    });
    dialog.ChannelButton(1)->click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dialog.ChannelButton(1)->text().toStdString(), caption(81));
    // The filter stays for the run's next channel choice.
    EXPECT_EQ(CHANNEL_SELECT::SharedFilter(), channellists::FilterSpecifications);
    dialog.ApplyButton()->click();
    // Slot 1 held 78 before the choice.
    EXPECT_EQ(EditablePages(block).SpecChannel(2, 1), 81);
}

TEST_F(SpecDisplayDialogTest, SaveWritesTheBlockAfterTheSameQuestion)
{
    const fs::path target = writeDataFile("Run7.QKD");
    Block block = specBlock();
    CurrentScreen = 2;
    CONST_DIALOG dialog(nullptr, block, *Mx610, 1, target.string());
    dialog.show();
    int applied = 0;
    QObject::connect(&dialog, &CONST_DIALOG::applied, [&] { ++applied; });
    dialog.Files().SetConfirmRunner(confirm(true));
    // The count goes from 5 to 3 so that the saved block can be told from the one specBlock()
    // builds.
    dialog.CountBox()->setValue(3);
    dialog.SaveButton()->click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].caption, "Please confirm...");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(questions[0].message.rfind("Update Data File \"Run7\" with current Channel Order "
                                         "settings?",
                                         0),
              0u);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(blockOf(target), block);
    EXPECT_EQ(PagesOf(blockOf(target))->SpecCount(2), 3);

    // Cancelled: nothing written.
    const std::string before = bytesOf(target);
    dialog.Files().SetConfirmRunner(confirm(false));
    // Another edit makes sure there is something to write, so unchanged bytes show that the
    // refusal stopped the save.
    dialog.CountBox()->setValue(1);
    dialog.SaveButton()->click();
    EXPECT_EQ(bytesOf(target), before);
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(boxes.requests().empty());
}

} // namespace
