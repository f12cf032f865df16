// "Channel Order": how a page shows, what editing it leaves in the block, the channel and
// colour choices, and writing the block into and reading it from test group, QKD and QKP files.

#include "tests/viewer/channel_order_test_support.h"

#include "viewer/controls/color_button.h"
#include "viewer/core/channel_order_pages.h"
#include "viewer/dialogs/channel_order_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

using namespace ordertest;
using channelorder::EditablePages;

// Each test builds a Block, sets CurrentScreen to the page to open, constructs CHANNEL_DIALOG on
// that block and drives its widgets. The dialog works on the caller's Block and not on a copy, so
// the block must outlive the dialog, and a test can read results from it while the dialog is still
// open.
class ChannelOrderDialogTest : public ChannelOrderTest
{
protected:
    // Page 2 (index 1) as the tests expect it: four channels, slot 1 plotted in green at 0.5,
    // slot 2 plotted at 0.001, slot 3 not plotted.
    Block editedBlock()
    {
        // The page gets four slots on channels 1, 2, 79 and 5. The other nine pages stay at their
        // defaults, which lets the page switch test expect "Page7" at index 6.
        Block block = defaultsWithPage(1, "Exhaust", channelorder::SlotList::Channels, 4,
                                       {1, 2, 79, 5});
        EditablePages pages(block);
        pages.SetPlotted(1, 1, true);
        pages.SetColour(1, 1, channelorder::ColourValue(0, 160, 0));
        // 0.5 lies between the choices x0.1 and x1 on purpose: the box can only show x0.1 for it,
        // so a dialog that stored what its boxes show would turn 0.5 into 0.1 and fail the OK
        // test.
        pages.SetScale(1, 1, 0.5f);
        pages.SetPlotted(1, 2, true);
        pages.SetScale(1, 2, 0.001f);
        pages.SetPlotted(1, 3, false);
        // Slot 3 gets a valid scale although it is not plotted, so the tests can see that its box
        // still shows x1 while disabled.
        pages.SetScale(1, 3, 1.0f);
        return block;
    }

    // Acts as a user picking a page. In Qt setCurrentIndex emits currentIndexChanged but not
    // activated, which is kept for user interaction, so the helper emits activated itself; without
    // that the dialog would not see a pick.
    static void choosePage(CHANNEL_DIALOG &dialog, int page)
    {
        dialog.PageList()->setCurrentIndex(page);
        emit dialog.PageList()->activated(page);
    }

    // Picks a scale by its label in the same two steps as choosePage. It goes straight to the
    // combo box, so it also works on a slot whose box is disabled because the slot is not plotted.
    static void chooseScale(CHANNEL_DIALOG &dialog, int slot, const QString &label)
    {
        QComboBox *box = dialog.ScaleBox(slot);
        const int index = box->findText(label);
        // A label that is not in the list gives -1. ASSERT_GE then leaves only this helper, not
        // the calling test, so the test goes on with the scale unchanged and its later checks fail
        // as well.
        ASSERT_GE(index, 0) << label.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
};

TEST_F(ChannelOrderDialogTest, APageShowsItsNameChannelsFlagsColoursAndScales)
{
    Block block = editedBlock();
    // CurrentScreen has to be set before the dialog is built, because it decides which page the
    // dialog opens on; here index 1 gives CurrentPage() 1.
    CurrentScreen = 1;
    CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, true, qkd.string(), true);
    // isVisible() is true only when the widget and its parents are shown, so the visibility checks
    // need show() first. show() does not block as exec() would.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Channel Order");
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.CurrentPage(), 1);
    ASSERT_EQ(dialog.PageList()->count(), 10);
    // Page numbers in the list start at 1 while indexes start at 0: index 0 reads " 1" and index 9
    // reads " 10", each with a leading space.
    for (int page = 0; page < 10; ++page)
        EXPECT_EQ(dialog.PageList()->itemText(page), QStringLiteral(" %1").arg(page + 1));
    EXPECT_EQ(dialog.PageList()->currentIndex(), 1);
    EXPECT_EQ(dialog.NameEdit()->text(), "Exhaust");
    EXPECT_EQ(dialog.NameEdit()->maxLength(), 99);
    EXPECT_EQ(dialog.CountBox()->value(), 4);
    EXPECT_EQ(dialog.CountBox()->minimum(), 0);
    EXPECT_EQ(dialog.CountBox()->maximum(), 9);

    const std::uint16_t channels[] = {1, 2, 79, 5};
    // The index goes to the failure message, so a failing slot can be told from the others in the
    // loop.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dialog.ChannelButton(i)->text().toStdString(), caption(channels[i])) << i;
    // A short name is padded, so the numbers line up in the fixed font.
    EXPECT_EQ(dialog.ChannelButton(2)->text(), "Bore    [ 79]");
    // The padding in the captions only lines up in a fixed-pitch font, so the font is part of the
    // expected look.
    EXPECT_EQ(dialog.ChannelButton(0)->font(),
              QFontDatabase::systemFont(QFontDatabase::FixedFont));

    EXPECT_TRUE(dialog.PlotBox(1)->isChecked());
    EXPECT_TRUE(dialog.PlotBox(2)->isChecked());
    EXPECT_FALSE(dialog.PlotBox(3)->isChecked());
    EXPECT_EQ(dialog.ColourButton(1)->Color(), QColor(0, 160, 0));
    // The scales show the label at or below their factor.
    EXPECT_EQ(dialog.ScaleBox(1)->currentText(), "x0.1");
    // A factor that equals a choice shows that choice: the stored 0.001 gives x0.001, whereas slot
    // 1's 0.5 drops to x0.1 because x1 would be above it.
    EXPECT_EQ(dialog.ScaleBox(2)->currentText(), "x0.001");
    EXPECT_EQ(dialog.ScaleBox(3)->currentText(), "x1");
    QStringList labels;
    for (int i = 0; i < dialog.ScaleBox(1)->count(); ++i)
        labels << dialog.ScaleBox(1)->itemText(i);
    EXPECT_EQ(labels, QStringList({"x0.001", "x0.01", "x0.1", "x1", "x10", "x100", "x1000"}));

    // The plot box decides whether colour and scale can be chosen.
    EXPECT_TRUE(dialog.ColourButton(1)->isEnabled());
    EXPECT_TRUE(dialog.ScaleBox(2)->isEnabled());
    EXPECT_FALSE(dialog.ColourButton(3)->isEnabled());
    EXPECT_FALSE(dialog.ScaleBox(3)->isEnabled());
    // Slot 3 lies within the count of four, so its colour button is disabled but still visible.
    // The count governs visibility, the plot box governs enabling.
    EXPECT_TRUE(dialog.ColourButton(3)->isVisible());
    // The click goes both ways in turn: slot 3 starts unchecked and becomes choosable, slot 1
    // starts checked and is locked.
    dialog.PlotBox(3)->click();
    EXPECT_TRUE(dialog.ColourButton(3)->isEnabled());
    EXPECT_TRUE(dialog.ScaleBox(3)->isEnabled());
    dialog.PlotBox(1)->click();
    EXPECT_FALSE(dialog.ColourButton(1)->isEnabled());
    EXPECT_FALSE(dialog.ScaleBox(1)->isEnabled());

    EXPECT_EQ(dialog.AxisLabel()->text(), "X-Axis");
    EXPECT_EQ(dialog.PlotLabel()->text(), "Plot");
    EXPECT_EQ(dialog.ColourLabel()->text(), "Color");
    EXPECT_EQ(dialog.ScaleLabel()->text(), "Scale");
    EXPECT_EQ(dialog.UpdateLabel()->text(), "Update file with current setttings:");
    // The X channel has no plot box, colour or scale at all.
    EXPECT_EQ(dialog.PlotBox(0), nullptr);
    // These accessors return null for slot 0, so code that loops over slots must start at 1 for
    // them, as the count test does with its continue.
    EXPECT_EQ(dialog.ColourButton(0), nullptr);
    EXPECT_EQ(dialog.ScaleBox(0), nullptr);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ChannelOrderDialogTest, TheCountDecidesWhichSlotsAndLabelsShow)
{
    // The counts cover both ends and the steps where the labels change: 0 shows nothing, 1 only
    // the X channel, 2 the first slot that can be plotted, 9 all slots.
    for (int count : {0, 1, 2, 5, 9}) {
        Block block = defaults();
        EditablePages pages(block);
        pages.SetChannelCount(0, count);
        // With each slot plotted, the plot flag cannot be the reason why a colour button or scale
        // box is missing; only the count is left to decide.
        for (int i = 0; i < 9; ++i)
            pages.SetPlotted(0, i, true);
        CurrentScreen = 0;
        CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, true, qkd.string(), true);
        dialog.show();
        for (int i = 0; i < 9; ++i) {
            // Slots are shown from the front. With a count of 2, slots 0 and 1 are visible and
            // enabled, and slots 2 to 8 are neither.
            const bool shown = i < count;
            EXPECT_EQ(dialog.ChannelButton(i)->isVisible(), shown) << count << " slot " << i;
            EXPECT_EQ(dialog.ChannelButton(i)->isEnabled(), shown) << count << " slot " << i;
            if (i == 0)
                continue;
            EXPECT_EQ(dialog.PlotBox(i)->isVisible(), shown) << count << " slot " << i;
            EXPECT_EQ(dialog.ColourButton(i)->isVisible(), shown) << count << " slot " << i;
            EXPECT_EQ(dialog.ScaleBox(i)->isVisible(), shown) << count << " slot " << i;
        }
        EXPECT_EQ(dialog.AxisLabel()->isVisible(), count >= 1) << count;
        // These three labels head columns that slot 0 does not have, so they need a second slot,
        // while the axis label already shows with one.
        EXPECT_EQ(dialog.PlotLabel()->isVisible(), count >= 2) << count;
        EXPECT_EQ(dialog.ColourLabel()->isVisible(), count >= 2) << count;
        EXPECT_EQ(dialog.ScaleLabel()->isVisible(), count >= 2) << count;
    }
}

TEST_F(ChannelOrderDialogTest, ApplyAndSaveFollowWhatTheCreatorAllows)
{
    const struct
    {
        bool apply, save;
        // The expected save state is the logical and of both permissions: the case with apply
        // false and save true leaves Save off, since saving also applies the block.
        bool applyEnabled, saveEnabled;
    } cases[] = {{true, true, true, true},
                 {true, false, true, false},
                 {false, true, false, false},
                 {false, false, false, false}};
    for (const auto &c : cases) {
        Block block = defaults();
        CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, c.apply, qkd.string(), c.save);
        // The two flags are printed next to each other as digits, so "10" in a failure means apply
        // allowed and save not.
        EXPECT_EQ(dialog.ApplyButton()->isEnabled(), c.applyEnabled) << c.apply << c.save;
        EXPECT_EQ(dialog.SaveButton()->isEnabled(), c.saveEnabled) << c.apply << c.save;
        EXPECT_EQ(dialog.UpdateLabel()->isEnabled(), c.saveEnabled) << c.apply << c.save;
        // Load never depends on them.
        EXPECT_TRUE(dialog.LoadButton()->isEnabled()) << c.apply << c.save;
    }
}

TEST_F(ChannelOrderDialogTest, OkKeepsThePageAndScalesChangeOnlyWhereChosen)
{
    Block block = editedBlock();
    // A full copy is compared afterwards, which also catches changes to pages and slots that the
    // dialog did not show.
    const Block before = block;
    CurrentScreen = 1;
    CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, true, qkd.string(), true);
    dialog.show();
    int applied = 0;
    QObject::connect(&dialog, &CHANNEL_DIALOG::applied, [&] { ++applied; });

    // Nothing edited: OK leaves the block as it was, factors of no record included.
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(block, before);
    EXPECT_EQ(applied, 0);

    // A fresh dialog on the same block starts from what the first left behind, so slot 1 must
    // still hold 0.5 and not the 0.1 its box displayed.
    CHANNEL_DIALOG second(nullptr, block, *Mx610, 1, true, qkd.string(), true);
    second.show();
    second.NameEdit()->setText("Exhaust gases");
    // Slot 3 is not plotted yet, so its box is disabled here. The scale is set first and the plot
    // box is clicked afterwards, which shows that turning plotting on keeps the chosen x10.
    chooseScale(second, 3, "x10");
    chooseScale(second, 2, "x1000");
    second.PlotBox(3)->click();
    second.accept();
    // EditablePages is a view on the block and not a copy. The same object is read again after the
    // third dialog and then returns the name which that dialog stored.
    const EditablePages pages(block);
    EXPECT_EQ(pages.Name(1), "Exhaust gases");
    // Slots 2 and 3 were chosen anew and take exactly the chosen factors; slot 1's box was not
    // touched, so its 0.5 must survive an OK that does change the page.
    EXPECT_EQ(pages.Scale(1, 1), 0.5f);
    EXPECT_EQ(pages.Scale(1, 2), 1000.0f);
    EXPECT_EQ(pages.Scale(1, 3), 10.0f);
    EXPECT_TRUE(pages.Plotted(1, 3));
    // The byte at 309 + 104 + 51 + 2 = 466 is read directly, so the stored position is checked too
    // and not just that EditablePages reads back what it writes.
    EXPECT_EQ(block[309 + 104 + 17 * 3 + 2], 1);
    EXPECT_EQ(pages.ChannelCount(1), 4);

    // Names are the code page's bytes both ways; a character it lacks is kept as '?'.
    CHANNEL_DIALOG third(nullptr, block, *Mx610, 1, true, qkd.string(), true);
    third.show();
    // The text mixes a letter the code page has, the Greek capital omega that it lacks, and the
    // euro sign, whose byte differs from its Unicode value.
    third.NameEdit()->setText(QString::fromUtf8("Temp\u00e9rature \u03a9 \u20ac"));
    third.accept();
    // The bytes are those of Windows-1252: e9 for the accented e and 80 for the euro sign. The
    // escape \xe9 ends where it should only because the following r is not a hex digit; a letter
    // from a to f there would be taken into the number.
    EXPECT_EQ(pages.Name(1), "Temp\xe9rature ? \x80");
    CHANNEL_DIALOG fourth(nullptr, block, *Mx610, 1, true, qkd.string(), true);
    // The loss is final: the omega comes back as a question mark, while the other two characters
    // survive the round trip from text to bytes and back.
    EXPECT_EQ(fourth.NameEdit()->text(), QString::fromUtf8("Temp\u00e9rature ? \u20ac"));
}

TEST_F(ChannelOrderDialogTest, CancelLeavesTheBlockAsApplyLeftIt)
{
    Block block = editedBlock();
    CurrentScreen = 1;
    CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, true, qkd.string(), true);
    dialog.show();
    std::vector<Block> applied;
    // The block is copied out while the signal is being delivered, so each entry holds what a
    // listener would have got at that moment, whatever is edited later.
    QObject::connect(&dialog, &CHANNEL_DIALOG::applied, [&] {
        Block copy {};
        dialog.GetChannelOrder(copy);
        applied.push_back(copy);
    });
    dialog.NameEdit()->setText("Applied");
    dialog.ApplyButton()->click();
    ASSERT_EQ(applied.size(), 1u);
    // The edited name is already in the copy, so Apply has to store the shown page before it emits
    // the signal.
    EXPECT_EQ(EditablePages(applied[0]).Name(1), "Applied");
    dialog.NameEdit()->setText("Dropped");
    dialog.CancelButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Cancel drops what was typed after the last Apply but does not undo Apply itself: "Dropped"
    // is lost and "Applied" remains. It also sends no further signal, so the list still has one
    // entry.
    EXPECT_EQ(EditablePages(block).Name(1), "Applied");
    EXPECT_EQ(applied.size(), 1u);
}

TEST_F(ChannelOrderDialogTest, RaisingTheCountClearsChannelsThatDoNotExist)
{
    Block block = defaults();
    EditablePages pages(block);
    // The count of 3 hides slots 3 to 8, where the channels that cannot be used are placed, so
    // that each later rise of the count uncovers some of them.
    pages.SetChannelCount(0, 3);
    const std::uint16_t channels[] = {1, 2, 3, 0xFFFF, 79, 50, 257, 201, 4};
    for (int i = 0; i < 9; ++i)
        pages.SetChannel(0, i, channels[i]);
    CurrentScreen = 0;
    CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, true, qkd.string(), true);
    dialog.show();
    // Channels beyond the count are not judged while hidden.
    EXPECT_EQ(pages.Channel(0, 3), 0xFFFF);

    // setValue emits valueChanged like a typed value, so the dialog reacts at once. Going from 3
    // to 5 uncovers slots 3 and 4: 0xFFFF becomes 0, and 79, which exists, stays.
    dialog.CountBox()->setValue(5);
    EXPECT_EQ(pages.Channel(0, 3), 0);
    EXPECT_EQ(dialog.ChannelButton(3)->text().toStdString(), caption(0));
    EXPECT_EQ(pages.Channel(0, 4), 79);
    EXPECT_EQ(dialog.ChannelButton(4)->text().toStdString(), caption(79));
    // The new count and the cleared channel are in the block without OK or Apply, unlike a typed
    // name, which waits until the page is stored.
    EXPECT_EQ(pages.ChannelCount(0), 5);
    EXPECT_TRUE(dialog.ChannelButton(4)->isVisible());
    EXPECT_FALSE(dialog.ChannelButton(5)->isVisible());

    // Lowering hides slots and keeps their channels.
    dialog.CountBox()->setValue(2);
    EXPECT_FALSE(dialog.ChannelButton(2)->isVisible());
    EXPECT_EQ(pages.Channel(0, 4), 79);

    // From 2 to 9: the unconfigured 50 and the out-of-range 257 become 0; the system channel
    // 201 and the configured 4 stay; slots 2 to 4 were judged before and stay as they are.
    dialog.CountBox()->setValue(9);
    const std::uint16_t after[] = {1, 2, 3, 0, 79, 0, 0, 201, 4};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(pages.Channel(0, i), after[i]) << i;
    // OK stores the page once more. The values must not change by that, or a cleared channel could
    // come back from an outdated button.
    dialog.accept();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(pages.Channel(0, i), after[i]) << i;
    EXPECT_EQ(pages.ChannelCount(0), 9);
}

TEST_F(ChannelOrderDialogTest, PickingAPageTellsTheParentSelectingOneDoesNot)
{
    Block block = editedBlock();
    CurrentScreen = 0;
    CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, true, qkd.string(), true);
    dialog.show();
    // Collects the page from each pageChosen signal, so both the number of signals and their
    // argument can be checked.
    std::vector<int> told;
    QObject::connect(&dialog, &CHANNEL_DIALOG::pageChosen,
                     [&](int page) { told.push_back(page); });

    dialog.NameEdit()->setText("First page");
    // The pick has to store the old page, switch, and signal once, in the case where text was
    // typed but neither Apply nor OK was pressed.
    choosePage(dialog, 1);
    EXPECT_EQ(told, std::vector<int>({1}));
    EXPECT_EQ(dialog.CurrentPage(), 1);
    EXPECT_EQ(dialog.NameEdit()->text(), "Exhaust");
    // The page left was kept before the other showed.
    EXPECT_EQ(EditablePages(block).Name(0), "First page");

    // The same page again is no change.
    choosePage(dialog, 1);
    EXPECT_EQ(told.size(), 1u);

    dialog.NameEdit()->setText("Second page");
    // SelectPage switches from code: it stores the page being left just as a pick does, but emits
    // no pageChosen, so the list of told pages stays at one entry.
    dialog.SelectPage(6);
    EXPECT_EQ(dialog.CurrentPage(), 6);
    EXPECT_EQ(dialog.PageList()->currentIndex(), 6);
    EXPECT_EQ(dialog.NameEdit()->text(), "Page7");
    EXPECT_EQ(EditablePages(block).Name(1), "Second page");
    // 10 and -1 lie just outside the valid indexes 0 to 9. Both are ignored, and the dialog stays
    // on page index 6.
    dialog.SelectPage(10);
    dialog.SelectPage(-1);
    EXPECT_EQ(dialog.CurrentPage(), 6);
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(ChannelOrderDialogTest, AChannelButtonOpensTheChannelChoiceOnItsChannel)
{
    Block block = editedBlock();
    CurrentScreen = 1;
    CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, true, qkd.string(), true);
    dialog.show();
    int runs = 0;
    // The chooser function stands in for running the selection window modally, which would block
    // the test. It gets the prepared window, and its result says whether a choice was made.
    dialog.SetChannelChooser([&](CHANNEL_SELECT &chooser) {
        ++runs;
        chooser.show();
        // Every channel kind can be chosen, and the slot's channel is preselected.
        for (int bit : {channellists::FilterAll, channellists::FilterCalculated,
                        channellists::FilterSpecifications, channellists::FilterMeasured,
                        channellists::FilterSystem})
            EXPECT_TRUE(chooser.ShowButton(bit)->isEnabled()) << bit;
        const QListWidgetItem *current = chooser.NameList()->currentItem();
        // EXPECT with a following if is needed here, because an ASSERT returns without a value and
        // would not compile in a lambda that returns bool.
        EXPECT_NE(current, nullptr);
        if (current != nullptr) {
            // Slot 2 holds channel 79, whose name is "Bore". The row is compared by its first six
            // characters, so the padding after the name is checked but not the rest of the row.
            EXPECT_EQ(current->text().toStdString().substr(0, 6), "Bore  ");
        }
        return pickChannel(chooser, "[101]");
    });
    dialog.ChannelButton(2)->click();
    // The counter proves that the function really ran; otherwise the checks inside it could be
    // skipped without a failure.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dialog.ChannelButton(2)->text().toStdString(), caption(101));
    // The choice reaches the block with the page.
    EXPECT_EQ(EditablePages(block).Channel(1, 2), 79);
    dialog.accept();
    EXPECT_EQ(EditablePages(block).Channel(1, 2), 101);

    // A cancelled choice changes nothing.
    CHANNEL_DIALOG second(nullptr, block, *Mx610, 1, true, qkd.string(), true);
    second.show();
    // Returning false stands for a cancelled window. The caption and, after OK, the stored channel
    // must both still be 101 from the first dialog.
    second.SetChannelChooser([](CHANNEL_SELECT &) { return false; });
    second.ChannelButton(2)->click();
    EXPECT_EQ(second.ChannelButton(2)->text().toStdString(), caption(101));
    second.accept();
    EXPECT_EQ(EditablePages(block).Channel(1, 2), 101);
}

TEST_F(ChannelOrderDialogTest, AColourButtonOpensTheColourChoiceWithTheRunsCustomColours)
{
    Block block = editedBlock();
    CurrentScreen = 1;
    CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, true, qkd.string(), true);
    dialog.show();
    std::vector<QColor> initial;
    // The lambda captures the answer by reference, so resetting it later turns the same chooser
    // into one that reports a cancelled choice.
    std::optional<QColor> answer = QColor(10, 20, 30);
    dialog.SetColourChooser([&](const QColor &colour) {
        initial.push_back(colour);
        return answer;
    });
    dialog.ColourButton(1)->click();
    ASSERT_EQ(initial.size(), 1u);
    // The colour choice starts from the slot's present colour, which is the green that
    // editedBlock() stored.
    EXPECT_EQ(initial[0], QColor(0, 160, 0));
    // A colour goes into the block at once.
    EXPECT_EQ(EditablePages(block).Colour(1, 1), channelorder::ColourValue(10, 20, 30));
    EXPECT_EQ(dialog.ColourButton(1)->Color(), QColor(10, 20, 30));

    // QColorDialog keeps its custom colours for the whole application, not per dialog, so they can
    // be read here although no real colour window was opened.
    const auto &colours = channelordertext::CustomColours;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(QColorDialog::customColor(i),
                  QColor(colours[i].red, colours[i].green, colours[i].blue))
                << i;
    EXPECT_EQ(QColorDialog::customColor(0), QColor(225, 0, 0));
    EXPECT_EQ(QColorDialog::customColor(15), QColor(240, 240, 240));
    // The user's own custom colours stay for the rest of the run.
    QColorDialog::setCustomColor(0, QColor(1, 2, 3));
    answer.reset();
    // The second opening must not fill in the custom colours again: entry 0 was changed to 1, 2, 3
    // just before and has to keep that value.
    dialog.ColourButton(2)->click();
    EXPECT_EQ(QColorDialog::customColor(0), QColor(1, 2, 3));
    // Cancelled: nothing changes.
    EXPECT_EQ(EditablePages(block).Colour(1, 2), PagesOf(editedBlock())->Colour(1, 2));
    // Puts the first entry back, since the setting outlives this test and would be seen by
    // whatever runs later in the same process.
    QColorDialog::setCustomColor(0, QColor(225, 0, 0));
}

TEST_F(ChannelOrderDialogTest, SaveWritesIntoTheShownDataOrPostMortemFile)
{
    // One suffix is in capitals and one in small letters, so the file kind has to be recognised in
    // both spellings.
    for (const char *name : {"Run7.QKD", "Crash3.qkp"}) {
        const fs::path target = writeDataFile(name);
        // ends_with is case-sensitive, so this picks "Post Mortem" only for the small "qkp". A
        // name ending in "QKP" added to the list would wrongly expect "Data File".
        const std::string kind = std::string(name).ends_with("qkp") ? "Post Mortem" : "Data File";
        const std::string base = fs::path(name).stem().string();
        Block block = editedBlock();
        CurrentScreen = 1;
        CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, true, target.string(), true);
        dialog.show();
        int applied = 0;
        QObject::connect(&dialog, &CHANNEL_DIALOG::applied, [&] { ++applied; });
        // The fixture gathers questions over the whole test, so they are cleared in each pass to
        // make the count of one and index 0 refer to this Save.
        questions.clear();
        dialog.Files().SetConfirmRunner(confirm(true));
        dialog.NameEdit()->setText("Saved page");
        dialog.SaveButton()->click();
        ASSERT_EQ(questions.size(), 1u) << name;
        EXPECT_EQ(questions[0].caption, "Please confirm...");
        EXPECT_TRUE(questions[0].cancelIsDefault);
        // For Run7.QKD the text begins with Update Data File "Run7". Kind and base name occur
        // twice, and the name appears without folder and suffix.
        EXPECT_EQ(questions[0].message,
                  "Update " + kind + " \"" + base
                          + "\" with current Channel Order settings?\n\nAnswering OK will make "
                            "the current Channel Order changes PERMANENT for "
                          + kind + " \"" + base + "\".");
        EXPECT_EQ(applied, 1) << name;
        // File and memory are compared as whole blocks, so the typed name must have been stored
        // before the block was written.
        EXPECT_EQ(blockOf(target), block) << name;
        EXPECT_EQ(EditablePages(block).Name(1), "Saved page");
        // The data before the block is the file's own still.
        const std::string written = bytesOf(target);
        ASSERT_EQ(written.size(), test.image.size());
        // In this image the block forms the tail of the file. An unchanged size and an unchanged
        // front show that it was replaced in place and not appended.
        EXPECT_EQ(written.substr(0, written.size() - ChannelOrderBlockSize),
                  test.image.substr(0, test.image.size() - ChannelOrderBlockSize));
        EXPECT_TRUE(boxes.requests().empty()) << name;
    }
}

TEST_F(ChannelOrderDialogTest, SaveOfAnotherFileGoesToTheActiveTestGroupWhenThereIsOne)
{
    // The suffix .001 is none of the three known kinds, so this file cannot receive the block
    // itself and a test group has to take its place.
    const fs::path raw = writeFile("Run.001", "raw data");
    // No active test group: refused before any question, nothing applied or written.
    {
        Block block = editedBlock();
        CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, true, raw.string(), true);
        dialog.show();
        int applied = 0;
        QObject::connect(&dialog, &CHANNEL_DIALOG::applied, [&] { ++applied; });
        dialog.Files().SetConfirmRunner(confirm(true));
        dialog.SaveButton()->click();
        EXPECT_TRUE(questions.empty());
        EXPECT_EQ(applied, 0);
        const auto requests = boxes.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].text, "No Test Group currently loaded.");
        EXPECT_EQ(requests[0].caption, "Can't write channel order...");
        EXPECT_EQ(requests[0].style & platform::MB_ICONMASK, platform::MB_ICONSTOP);
        EXPECT_EQ(bytesOf(raw), "raw data");
    }
    // With one: its file receives the block.
    const Block original = defaults();
    const fs::path group = writeFile("Bench 4.tgp", testGroupFile(original));
    // Makes Bench 4 the active test group; the same Save that was refused above now has a target.
    setSessionFile(group.string());
    // Other.tgp is never created. Even when a test group is shown, Save without Browse goes to the
    // active one, and the last check makes sure that no new file appeared.
    for (const fs::path &shown : {raw, file("Other.tgp")}) {
        Block block = editedBlock();
        CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, true, shown.string(), true);
        dialog.show();
        questions.clear();
        dialog.Files().SetConfirmRunner(confirm(true));
        dialog.SaveButton()->click();
        ASSERT_EQ(questions.size(), 1u);
        // rfind with position 0 can only match at the start, so this is a test for the beginning
        // of the message.
        EXPECT_EQ(questions[0].message.rfind("Update Test Group \"Bench 4\" with current", 0), 0u)
                << questions[0].message;
        const std::string written = bytesOf(group);
        // The size is checked first because substr throws when its start lies beyond the end. In a
        // test group the block sits at GroupBlockOffset and not at the tail as in the data files.
        ASSERT_GE(written.size(), GroupBlockOffset + ChannelOrderBlockSize);
        EXPECT_EQ(written.substr(GroupBlockOffset, ChannelOrderBlockSize),
                  std::string(reinterpret_cast<const char *>(block.data()), block.size()));
    }
    // The one request is the refusal from the first part; neither save into the test group added
    // another.
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(bytesOf(raw), "raw data");
    EXPECT_FALSE(fs::exists(file("Other.tgp")));
}

TEST_F(ChannelOrderDialogTest, BrowsePicksAnotherFileAndTheQuestionFollows)
{
    const fs::path shown = writeDataFile("Run7.QKD");
    const fs::path crash = writeDataFile("Crash3.QKP");
    const std::string shownBefore = bytesOf(shown);
    Block block = editedBlock();
    CurrentScreen = 1;
    CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, true, shown.string(), true);
    dialog.show();
    dialog.Files().SetFileDialogRunner(fileDialog(crash.string()));
    // The second argument makes the scripted answer press Browse before OK. The recorded message
    // then has a "--browsed--" line, followed by the text as it reads after the new file was
    // picked.
    dialog.Files().SetConfirmRunner(confirm(true, true));
    dialog.SaveButton()->click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].message.find("--browsed--\nUpdate Post Mortem \"Crash3\" with current "
                                        "Channel Order settings?"),
              std::string::npos)
            << questions[0].message;
    EXPECT_NE(questions[0].message.find("PERMANENT for Post Mortem \"Crash3\"."),
              std::string::npos);
    ASSERT_EQ(fileTitles.size(), 1u);
    EXPECT_EQ(fileTitles[0], "Select Test Group, Data File, or Post Mortem...");
    // The filter is one string of labels and patterns in turn, separated by bars; the last pattern
    // joins all three suffixes with semicolons.
    EXPECT_EQ(fileFilters[0],
              "Test Groups (*.TGP)|*.tgp|Disk Data (*.QKD)|*.qkd|Post Mortem "
              "(*.QKP)|*.qkp|All (*.QKD,*.QKP,*.TGP)|*.qkd;*.qkp;*.tgp|");
    EXPECT_EQ(fileFolders[0], (suite() / "Config").string());
    EXPECT_EQ(blockOf(crash), block);
    // The file that was shown first must stay byte for byte the same, so Browse moves the write
    // and does not add a second one.
    EXPECT_EQ(bytesOf(shown), shownBefore);

    // A test group chosen by Browse is written itself, not the active test group.
    const fs::path active = writeFile("Active.tgp", testGroupFile(defaults()));
    const fs::path chosen = writeFile("Chosen.tgp", testGroupFile(defaults()));
    setSessionFile(active.string());
    const std::string activeBefore = bytesOf(active);
    questions.clear();
    // Only the file answer is replaced. The confirm function from above is still set, so this Save
    // presses Browse again and lands on the new file.
    dialog.Files().SetFileDialogRunner(fileDialog(chosen.string()));
    dialog.NameEdit()->setText("Chosen");
    dialog.SaveButton()->click();
    EXPECT_EQ(bytesOf(active), activeBefore);
    EXPECT_EQ(PagesOf(blockOf(chosen))->Name(1), "Chosen");
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ChannelOrderDialogTest, BrowseCancelledOrRefusedKeepsTheTarget)
{
    const fs::path shown = writeDataFile("Run7.QKD");
    std::string deep = (suite() / "Data").string();
    // Each round adds seven characters, so the folder ends up one to seven characters over the
    // limit, and the file name makes the path longer still.
    while (deep.size() <= channelordertext::MaxPathLength)
        deep += "/deeper";
    fs::create_directories(deep);
    const fs::path tooLong = fs::path(deep) / "Far.qkp";
    std::ofstream(tooLong, std::ios::binary) << test.image;
    const std::string farBefore = bytesOf(tooLong);

    // The first pass returns no path, as a cancelled file dialog does; the second returns a real
    // file whose path is too long.
    for (const std::string &answer : {std::string(), tooLong.string()}) {
        Block block = editedBlock();
        CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, true, shown.string(), true);
        dialog.show();
        questions.clear();
        dialog.Files().SetFileDialogRunner(fileDialog(answer));
        dialog.Files().SetConfirmRunner(confirm(true, true));
        // The answer's length makes the name differ between passes, "Kept 0" in the first, so
        // finding it in the file proves that this very pass wrote.
        dialog.NameEdit()->setText(
                QString::fromStdString("Kept " + std::to_string(answer.size())));
        dialog.SaveButton()->click();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_NE(questions[0].message.find("--browsed--\nUpdate Data File \"Run7\""),
                  std::string::npos)
                << questions[0].message;
        EXPECT_EQ(PagesOf(blockOf(shown))->Name(CurrentScreen),
                  "Kept " + std::to_string(answer.size()));
    }
    const auto requests = boxes.requests();
    // Only the path that is too long brings up a box; cancelling is silent. In both passes the
    // question stays open on the old target and can still be confirmed.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, channelordertext::PathTooLongText);
    EXPECT_EQ(requests[0].caption, "Can't write channel order...");
    EXPECT_EQ(bytesOf(tooLong), farBefore);
}

TEST_F(ChannelOrderDialogTest, CancelInTheQuestionWritesNothing)
{
    const fs::path shown = writeDataFile("Run7.QKD");
    const std::string before = bytesOf(shown);
    Block block = editedBlock();
    const Block blockBefore = block;
    CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, true, shown.string(), true);
    dialog.show();
    int applied = 0;
    QObject::connect(&dialog, &CHANNEL_DIALOG::applied, [&] { ++applied; });
    dialog.Files().SetConfirmRunner(confirm(false));
    dialog.NameEdit()->setText("Not saved");
    dialog.SaveButton()->click();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(bytesOf(shown), before);
    // Declining stops Save before it applies anything: the typed name is not even in the memory
    // block, and no applied signal was sent.
    EXPECT_EQ(block, blockBefore);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ChannelOrderDialogTest, WriteFailuresShowTheirTextAndTheBlockStays)
{
    // The name says data file but the 5000 bytes do not form one, so this case fails on the
    // content and not on the suffix.
    const fs::path junk = writeFile("Junk.qkd", std::string(5000, 'j'));
    const fs::path text = writeFile("notes.txt", "notes");
    const fs::path gone = writeDataFile("Gone.qkd");
    // A whole data file under a name of no kind is not written, though the library could.
    const fs::path misnamed = writeDataFile("Valid.dat");
    const struct
    {
        std::string shown;
        std::string browsed; // empty: no Browse
        // Removing the file makes the open fail. The cases depend on their order: Gone.qkd stays
        // missing for the two after it, where Browse replaces it as target, and no write may
        // create it again.
        bool removeFirst;
        const char *text;
    } cases[] = {
            {junk.string(), "", false, "Invalid file type."},
            {gone.string(), "", true, "Error opening file."},
            {gone.string(), text.string(), false, "Invalid file type."},
            {gone.string(), misnamed.string(), false, "Invalid file type."},
    };
    for (const auto &c : cases) {
        if (c.removeFirst)
            fs::remove(c.shown);
        Block block = editedBlock();
        CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, true, c.shown, true);
        dialog.show();
        int applied = 0;
        QObject::connect(&dialog, &CHANNEL_DIALOG::applied, [&] { ++applied; });
        dialog.Files().SetFileDialogRunner(fileDialog(c.browsed));
        // Browse is pressed only in the cases that name a second file; the others are confirmed on
        // the file shown.
        dialog.Files().SetConfirmRunner(confirm(true, !c.browsed.empty()));
        // Boxes pile up over the cases, so each one is measured against the count just before its
        // Save.
        const std::size_t before = boxes.requests().size();
        dialog.SaveButton()->click();
        const auto requests = boxes.requests();
        ASSERT_EQ(requests.size(), before + 1) << c.text;
        EXPECT_EQ(requests.back().text, c.text);
        EXPECT_EQ(requests.back().caption, "Can't write channel order...");
        EXPECT_EQ(requests.back().style & platform::MB_ICONMASK, platform::MB_ICONSTOP);
        // The block was handed on before the write, and the dialog keeps it.
        EXPECT_EQ(applied, 1) << c.text;
        // A failed write does not close the dialog, so the user can pick another file and keep the
        // edits.
        EXPECT_FALSE(dialog.isHidden());
    }
    EXPECT_EQ(bytesOf(junk), std::string(5000, 'j'));
    EXPECT_EQ(bytesOf(text), "notes");
    EXPECT_EQ(bytesOf(misnamed), test.image);
    EXPECT_FALSE(fs::exists(gone));
}

TEST_F(ChannelOrderDialogTest, LoadReplacesTheWholeBlockFromAFile)
{
    Block stored = defaults();
    EditablePages storedPages(stored);
    // All ten names are changed, so the comparison of the whole block shows that Load also
    // replaces pages that are not on screen.
    for (int page = 0; page < 10; ++page)
        storedPages.SetName(page, "Stored " + std::to_string(page + 1));
    storedPages.SetChannelCount(1, 2);
    storedPages.SetChannel(1, 1, 79);
    const fs::path group = writeFile("Stored.tgp", testGroupFile(stored));

    Block block = editedBlock();
    CurrentScreen = 1;
    // Without a saved file shown Save is off, Load works.
    CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, true, "", false);
    dialog.show();
    int applied = 0;
    QObject::connect(&dialog, &CHANNEL_DIALOG::applied, [&] { ++applied; });
    dialog.Files().SetFileDialogRunner(fileDialog(group.string()));
    dialog.LoadButton()->click();
    // Load puts the file's block straight into the caller's block, without OK or Apply, and the
    // widgets are filled again from it.
    EXPECT_EQ(block, stored);
    EXPECT_EQ(dialog.NameEdit()->text(), "Stored 2");
    EXPECT_EQ(dialog.CountBox()->value(), 2);
    EXPECT_EQ(dialog.ChannelButton(1)->text().toStdString(), caption(79));
    EXPECT_FALSE(dialog.ChannelButton(2)->isVisible());
    // Load emits no applied signal, so a listener hears of the loaded block only through a later
    // Apply or Save.
    EXPECT_EQ(applied, 0);
    ASSERT_EQ(fileTitles.size(), 1u);
    EXPECT_EQ(fileTitles[0], "Select Test Group, Data File, or Post Mortem...");
    EXPECT_EQ(fileFolders[0], (suite() / "Config").string());

    // A QKD file's block.
    const fs::path data = writeDataFile("Run7.QKD");
    // The next load goes through the same dialog, which shows that it can be repeated and that the
    // earlier contents are fully replaced.
    dialog.Files().SetFileDialogRunner(fileDialog(data.string()));
    dialog.LoadButton()->click();
    EXPECT_EQ(block, blockOf(data));
    EXPECT_EQ(dialog.NameEdit()->text().toStdString(), test.pages[1].name);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ChannelOrderDialogTest, LoadFailuresShowTheirTextAndTheBlockStays)
{
    const fs::path junk = writeFile("Junk.tgp", std::string(4000, 'j'));
    const fs::path text = writeFile("notes.txt", "notes");
    // A folder with a suffix of the right kind passes the name check and must then fail as a file
    // that cannot be opened, not as a wrong type.
    const fs::path folder = file("Folder.qkd");
    fs::create_directories(folder);
    // A whole data file under a name of no kind is not read, though the library could.
    const fs::path misnamed = writeDataFile("Valid.dat");
    const struct
    {
        std::string chosen;
        // A null text marks the case where no file is chosen, in which neither a box nor a change
        // is expected.
        const char *text; // none: cancelled, no box
    } cases[] = {
            {junk.string(), "Invalid file type."},
            {text.string(), "Invalid file type."},
            {misnamed.string(), "Invalid file type."},
            {file("Missing.qkp").string(), "Error opening file."},
            {folder.string(), "Error opening file."},
            {"", nullptr},
    };
    for (const auto &c : cases) {
        Block block = editedBlock();
        const Block before = block;
        CurrentScreen = 1;
        CHANNEL_DIALOG dialog(nullptr, block, *Mx610, 1, true, qkd.string(), true);
        dialog.show();
        dialog.Files().SetFileDialogRunner(fileDialog(c.chosen));
        const std::size_t boxesBefore = boxes.requests().size();
        dialog.LoadButton()->click();
        EXPECT_EQ(block, before) << c.chosen;
        EXPECT_EQ(dialog.NameEdit()->text(), "Exhaust");
        const auto requests = boxes.requests();
        if (c.text == nullptr) {
            EXPECT_EQ(requests.size(), boxesBefore);
            // Without this the checks below would look at the box left by the case before.
            continue;
        }
        ASSERT_EQ(requests.size(), boxesBefore + 1) << c.chosen;
        EXPECT_EQ(requests.back().text, c.text) << c.chosen;
        // Load failures use a caption of their own, while failed saves say "Can't write channel
        // order...", though both share some of the texts.
        EXPECT_EQ(requests.back().caption, "Error...");
        EXPECT_EQ(requests.back().style & platform::MB_ICONMASK, platform::MB_ICONSTOP);
    }
}

TEST_F(ChannelOrderDialogTest, TheQuestionShowsItsCaptionAndMessageWithCancelAsDefault)
{
    // Both dialogs get this path, and the last check makes sure that neither the answers nor a
    // Browse without a file dialog changed it.
    std::string path = "/x/Run.qkd";
    {
        MSG_DIALOG1 dialog(nullptr, path, "", "Short question", {});
        EXPECT_EQ(dialog.windowTitle(), "Please confirm...");
        EXPECT_EQ(dialog.MessageText(), "Short question");
        EXPECT_TRUE(dialog.isModal());
        // Cancel is the default button, so a quick Enter does not confirm a change that the
        // message calls permanent.
        EXPECT_TRUE(dialog.CancelButton()->isDefault());
        EXPECT_FALSE(dialog.OkButton()->isDefault());
        dialog.OkButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        MSG_DIALOG1 dialog(nullptr, path, "Own caption", std::string(3000, 'm'), {});
        EXPECT_EQ(dialog.windowTitle(), "Own caption");
        // The message is cut to MaxQuestionLength. The 3000 characters given must stay more than
        // that limit, or the cut is no longer tested.
        EXPECT_EQ(dialog.Message().size(), channelordertext::MaxQuestionLength);
        // Browse without a file dialog does nothing.
        dialog.BrowseButton()->click();
        dialog.CancelButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(path, "/x/Run.qkd");
}

} // namespace
