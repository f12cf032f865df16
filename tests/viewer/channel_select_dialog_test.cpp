// "Select Channel": the lists it fills, the filter and sort it shares between runs, the digital
// mode, and what OK and Cancel leave for the caller.

#include "viewer/dialogs/channel_select_dialog.h"

#include "tests/common/message_box_recorder.h"
#include "tests/viewer_document/bound_library.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace channellists;

// Drives the "Select Channel" dialog over a fixed table of channels, and once over library
// functions replaced by lambdas. TestChannels holds the table, Facts turns it into the callbacks
// the dialog asks, and small helpers read and work its two lists by their texts. Filter and sort
// order are static state of CHANNEL_SELECT that outlasts a dialog, so they are reset before and
// after a test; without that, a test would start from the choices of the one before.
struct Channel
{
    // 0 means not configured. The channels with a negative value, such as 150 with -3 and 201 with
    // -1, are listed with the "Sys" mark.
    std::int32_t valid;
    // 6 makes a channel calculated, as with 3 and 101. The type alone does not decide the group: 1
    // and 77 both have type 0, yet 1 is listed as measured and 77 as a specification.
    std::uint8_t type;
    std::string name;
};

// A loaded test: measured, calculated, specification and system channels, with names whose
// order by name differs from their order by number.
const std::map<int, Channel> &TestChannels()
{
    // Static, so the name pointers handed out by Facts stay valid after the call. Channel 206 has
    // the same values as 201 but is in none of the expected lists, so it checks that the dialog
    // leaves it out.
    static const std::map<int, Channel> channels = {
            {1, {1, 0, "Speed"}},         {2, {1, 1, "torque"}},  {3, {1, 6, "Power"}},
            {42, {1, 2, "Engine speed"}}, {77, {1, 0, "Cyl A"}},  {78, {1, 0, "bore"}},
            {101, {1, 6, "Corr"}},        {150, {-3, 0, "Xmit"}}, {201, {-1, 0, "Baro"}},
            {206, {-1, 0, "Never"}},
    };
    return channels;
}

// Answers from TestChannels and ignores the second argument, the data source, which
// BoundChannelFactsTest checks instead. A channel missing from the table gets 0 or an empty name,
// never a null pointer.
ChannelFacts Facts()
{
    ChannelFacts facts;
    facts.isValid = [](std::uint16_t channel, std::int32_t) {
        auto it = TestChannels().find(channel);
        return it == TestChannels().end() ? 0 : it->second.valid;
    };
    facts.name = [](std::uint16_t channel, std::int32_t) -> const char * {
        auto it = TestChannels().find(channel);
        return it == TestChannels().end() ? "" : it->second.name.c_str();
    };
    facts.type = [](std::uint16_t channel, std::int32_t) -> std::uint8_t {
        auto it = TestChannels().find(channel);
        return it == TestChannels().end() ? 0 : it->second.type;
    };
    return facts;
}

QStringList Texts(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// A Qt list can have a current item that is not selected, so both are asked. With no selection the
// null QString returned compares equal to "".
QString Selected(const QListWidget *list)
{
    const QListWidgetItem *item = list->currentItem();
    return item != nullptr && item->isSelected() ? item->text() : QString();
}

// The text must match in full, padding included. A failed ASSERT leaves just this helper, and the
// calling test goes on.
void Select(QListWidget *list, const QString &text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->setCurrentItem(found.front());
}

// Presses the real button instead of calling accept, so that the dialog's own check for a
// selection runs.
void ClickOk(CHANNEL_SELECT &dialog)
{
    auto *box = dialog.findChild<QDialogButtonBox *>();
    ASSERT_NE(box, nullptr);
    box->button(QDialogButtonBox::Ok)->click();
}

class ChannelSelectDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { CHANNEL_SELECT::ResetSharedChoices(); }
    void TearDown() override { CHANNEL_SELECT::ResetSharedChoices(); }

    qktest::MessageBoxRecorder boxes_;
};

TEST_F(ChannelSelectDialogTest, FillsBothListsAndPreselectsTheCurrentChannel)
{
    // 31 has the five low bits set and allows the five Show filters checked below; 42 is the
    // channel to preselect, 0 means no digital kind, and the last 1 is the data source passed to
    // the callbacks.
    CHANNEL_SELECT dialog(nullptr, Facts(), 7, 31, 42, 0, 1);
    dialog.show();
    // A name is cut to six characters and padded to eight columns, and the number is right-aligned
    // in three: "Engine speed" becomes "Engine  [ 42]". While the sort is by name, this list has
    // 101 before the specifications 77 and 78; strict number order comes with the sort by number.
    const QStringList byNumber = {"Speed   [  1]", "torque  [  2]",      "Power   [  3]",
                                  "Engine  [ 42]", "Corr    [101]",      "Cyl A   [ 77]",
                                  "bore    [ 78]", "Xmit    [150]  Sys", "Baro    [201]  Sys"};
    // The order by name ignores case: "bore" stands between "Baro" and "Corr", where a plain byte
    // comparison would put it after "Xmit".
    const QStringList byName = {"Baro    [201]  Sys", "bore    [ 78]", "Corr    [101]",
                                "Cyl A   [ 77]",      "Engine  [ 42]", "Power   [  3]",
                                "Speed   [  1]",      "torque  [  2]", "Xmit    [150]  Sys"};
    EXPECT_EQ(Texts(dialog.NumberList()), byNumber);
    EXPECT_EQ(Texts(dialog.NameList()), byName);
    EXPECT_EQ(Selected(dialog.NameList()), "Engine  [ 42]");
    EXPECT_EQ(Selected(dialog.NumberList()), "Engine  [ 42]");
    // Sorted by name: the name list shows, the other is hidden and disabled.
    EXPECT_TRUE(dialog.NameList()->isVisible());
    EXPECT_FALSE(dialog.NumberList()->isVisible());
    EXPECT_FALSE(dialog.NumberList()->isEnabled());
    EXPECT_TRUE(dialog.ChannelButton()->isChecked());
    EXPECT_TRUE(dialog.ShowButton(FilterAll)->isChecked());
    EXPECT_TRUE(dialog.SortByNameButton()->isChecked());
    // Without a digital kind there is no data type to choose.
    EXPECT_FALSE(dialog.DataTypeGroup()->isEnabled());
    for (int bit :
         {FilterAll, FilterCalculated, FilterSpecifications, FilterMeasured, FilterSystem})
        EXPECT_TRUE(dialog.ShowButton(bit)->isEnabled()) << bit;
    // The texts line up only in the system's fixed-pitch font.
    EXPECT_EQ(dialog.NameList()->font(), QFontDatabase::systemFont(QFontDatabase::FixedFont));
    EXPECT_EQ(dialog.NumberList()->font(), QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

TEST_F(ChannelSelectDialogTest, OkAndCancelResults)
{
    {
        CHANNEL_SELECT dialog(nullptr, Facts(), 7, 31, 1, 0, 1);
        dialog.show();
        Select(dialog.NameList(), "Engine  [ 42]");
        ClickOk(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetChannel(), 42);
        EXPECT_EQ(dialog.GetDigitalKind(), 0);
        // The caller gets the whole name, not the list's six characters.
        EXPECT_EQ(dialog.GetSelectedText(), "Engine speed");
    }
    {
        CHANNEL_SELECT dialog(nullptr, Facts(), 7, 31, 1, 0, 1);
        dialog.show();
        Select(dialog.NameList(), "Baro    [201]  Sys");
        auto *list = dialog.NameList();
        // No mouse event is sent; the signal alone has to accept the dialog just as OK does.
        emit list->itemDoubleClicked(list->currentItem());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetChannel(), 201);
        EXPECT_EQ(dialog.GetSelectedText(), "Baro");
    }
    {
        CHANNEL_SELECT dialog(nullptr, Facts(), 7, 31, 3, 0, 1);
        dialog.show();
        Select(dialog.NameList(), "Engine  [ 42]");
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // Though 42 was selected, Cancel leaves the channel passed in, 3, and an empty text.
        EXPECT_EQ(dialog.GetChannel(), 3);
        EXPECT_EQ(dialog.GetSelectedText(), "");
    }
    EXPECT_TRUE(boxes_.requests().empty());
}

TEST_F(ChannelSelectDialogTest, NoSelectionKeepsTheDialogOpen)
{
    // Channel 50 is not configured, so nothing is preselected.
    CHANNEL_SELECT dialog(nullptr, Facts(), 7, 31, 50, 0, 1);
    dialog.show();
    EXPECT_EQ(Selected(dialog.NameList()), "");
    EXPECT_EQ(Selected(dialog.NumberList()), "");
    // With nothing selected, OK shows an error box and leaves the dialog running.
    ClickOk(dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    const auto requests = boxes_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "No channel selected");
    EXPECT_EQ(requests[0].caption, "Error");
    // The mask keeps the icon bits of the style, so the buttons asked for do not matter here.
    EXPECT_EQ(requests[0].style & 0xF0u, platform::MB_ICONEXCLAMATION);
    EXPECT_EQ(dialog.GetChannel(), 50);
}

TEST_F(ChannelSelectDialogTest, FilterAndSortAreSharedByLaterDialogs)
{
    {
        // Each dialog lives in its own block and is gone before the next is built, so just the
        // static choices can carry over.
        CHANNEL_SELECT dialog(nullptr, Facts(), 7, 31, 42, 0, 1);
        dialog.show();
        dialog.SortByNumberButton()->click();
        // The choice moves to the number list, which now shows.
        EXPECT_TRUE(dialog.NumberList()->isVisible());
        EXPECT_FALSE(dialog.NameList()->isVisible());
        EXPECT_EQ(Selected(dialog.NumberList()), "Engine  [ 42]");
        EXPECT_EQ(Texts(dialog.NumberList()),
                  QStringList({"Speed   [  1]", "torque  [  2]", "Power   [  3]", "Engine  [ 42]",
                               "Cyl A   [ 77]", "bore    [ 78]", "Corr    [101]",
                               "Xmit    [150]  Sys", "Baro    [201]  Sys"}));
        dialog.ShowButton(FilterCalculated)->click();
        EXPECT_EQ(Texts(dialog.NumberList()), QStringList({"Power   [  3]", "Corr    [101]"}));
        // Channel 42 is not calculated, so the filter removes it from the list and the selection
        // goes with it.
        EXPECT_EQ(Selected(dialog.NumberList()), "");
        dialog.ShowButton(FilterMeasured)->click();
        EXPECT_EQ(Texts(dialog.NumberList()),
                  QStringList({"Speed   [  1]", "torque  [  2]", "Engine  [ 42]"}));
        // The filter and the sort order stay changed although the dialog is rejected, as the next
        // two checks show.
        dialog.reject();
    }
    EXPECT_EQ(CHANNEL_SELECT::SharedFilter(), FilterMeasured);
    EXPECT_EQ(CHANNEL_SELECT::SharedSortMode(), SortByNumber);

    // The specification display: only specifications allowed, set just before the run.
    {
        // The allowed set has one filter, which disables the other Show buttons. SetFilter comes
        // after the constructor and before show, and still decides what the lists hold.
        CHANNEL_SELECT dialog(nullptr, Facts(), 7, FilterSpecifications, 78, 0, 1);
        CHANNEL_SELECT::SetFilter(FilterSpecifications);
        dialog.show();
        EXPECT_TRUE(dialog.ShowButton(FilterSpecifications)->isChecked());
        for (int bit : {FilterAll, FilterCalculated, FilterMeasured, FilterSystem})
            EXPECT_FALSE(dialog.ShowButton(bit)->isEnabled()) << bit;
        EXPECT_TRUE(dialog.ShowButton(FilterSpecifications)->isEnabled());
        EXPECT_FALSE(dialog.DataTypeGroup()->isEnabled());
        // The number list is read because the sort by number carries over from the first dialog.
        EXPECT_EQ(Texts(dialog.NumberList()), QStringList({"Cyl A   [ 77]", "bore    [ 78]"}));
        EXPECT_EQ(Selected(dialog.NumberList()), "bore    [ 78]");
        dialog.reject();
    }
    // The channel order dialog afterwards opens on the specifications until the user changes it.
    {
        CHANNEL_SELECT dialog(nullptr, Facts(), 7, 31, 1, 0, 1);
        dialog.show();
        EXPECT_TRUE(dialog.ShowButton(FilterSpecifications)->isChecked());
        EXPECT_EQ(Texts(dialog.NumberList()), QStringList({"Cyl A   [ 77]", "bore    [ 78]"}));
        dialog.SortByNameButton()->click();
        EXPECT_EQ(Texts(dialog.NameList()), QStringList({"bore    [ 78]", "Cyl A   [ 77]"}));
        dialog.ShowButton(FilterAll)->click();
        // Nine of the ten channels in the table, without 206.
        EXPECT_EQ(dialog.NameList()->count(), 9);
        // Channel 1 was passed in but is not a specification, so nothing was selected at the
        // start, and widening the filter does not select it afterwards.
        EXPECT_EQ(Selected(dialog.NameList()), "");
    }
}

TEST_F(ChannelSelectDialogTest, DigitalChoices)
{
    const int allowed = 31 | FilterDigitalInputs | FilterRelayInputs;
    {
        CHANNEL_SELECT dialog(nullptr, Facts(), 7, allowed, 42, 0, 1);
        dialog.show();
        EXPECT_TRUE(dialog.DataTypeGroup()->isEnabled());
        dialog.DigitalButton()->click();
        // The digital mode shows its entries in the number list, so it forces that sort and
        // disables the name sort and the Show filters until ChannelButton is pressed.
        EXPECT_TRUE(dialog.SortByNumberButton()->isChecked());
        EXPECT_TRUE(dialog.NumberList()->isVisible());
        EXPECT_FALSE(dialog.ShowButton(FilterAll)->isEnabled());
        EXPECT_FALSE(dialog.SortByNameButton()->isEnabled());
        ASSERT_EQ(dialog.NumberList()->count(), 72);
        EXPECT_EQ(dialog.NumberList()->item(0)->text(), "Sys Dig Input 1");
        EXPECT_EQ(Selected(dialog.NumberList()), "");
        Select(dialog.NumberList(), "Relay Input 12");

        // Back to the channels: the channel chosen before is chosen again.
        dialog.ChannelButton()->click();
        EXPECT_EQ(dialog.NumberList()->count(), 9);
        EXPECT_EQ(Selected(dialog.NumberList()), "Engine  [ 42]");
        EXPECT_TRUE(dialog.ShowButton(FilterAll)->isEnabled());
        // And the digital choice is kept for the next switch.
        dialog.DigitalButton()->click();
        EXPECT_EQ(Selected(dialog.NumberList()), "Relay Input 12");
        ClickOk(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The channel number is not the number in the text: "Relay Input 12" answers 2075 with
        // kind 2, and below "Sys Dig Input 3" answers 2002 with kind 1. The caller needs the kind
        // to tell the two groups apart.
        EXPECT_EQ(dialog.GetChannel(), 2075);
        EXPECT_EQ(dialog.GetDigitalKind(), 2);
        EXPECT_EQ(dialog.GetSelectedText(), "Relay Input 12");
    }
    {
        CHANNEL_SELECT dialog(nullptr, Facts(), 7, allowed, 42, 0, 1);
        dialog.show();
        dialog.DigitalButton()->click();
        Select(dialog.NumberList(), "Sys Dig Input 3");
        ClickOk(dialog);
        EXPECT_EQ(dialog.GetChannel(), 2002);
        EXPECT_EQ(dialog.GetDigitalKind(), 1);
        EXPECT_EQ(dialog.GetSelectedText(), "Sys Dig Input 3");
    }
    EXPECT_TRUE(boxes_.requests().empty());
}

// The lists ask the bound library, for the dialog's data source.
class BoundChannelFactsTest : public viewtest::BoundLibraryTest
{
protected:
    // Static because the replaced library functions are plain function pointers: their lambdas
    // cannot capture, so they can write to static data but not to the fixture.
    static inline std::vector<std::int32_t> sources;
};

TEST_F(BoundChannelFactsTest, TheDialogListsWhatTheLibraryAnswers)
{
    // This fixture has no reset in its set-up, so the test clears the shared choices and the
    // sources itself, here and at its end.
    CHANNEL_SELECT::ResetSharedChoices();
    sources.clear();
    binding().QKIsChannelValid = [](std::uint16_t channel, std::int32_t source) -> std::int32_t {
        sources.push_back(source);
        return channel == 5 || channel == 77 ? 1 : channel == 201 ? -1 : 0;
    };
    binding().QKGetChannelName = [](std::uint16_t channel, std::int32_t) -> const char * {
        return channel == 5 ? "Fuel flow" : channel == 77 ? "Bore" : "Humid";
    };
    binding().QKGetChannelType = [](std::uint16_t channel, std::int32_t) -> std::uint8_t {
        return channel == 5 ? 6 : 0;
    };
    CHANNEL_SELECT dialog(nullptr, BoundChannelFacts(binding()), 7, 31, 5, 0, 1);
    dialog.show();
    // The number list is filled although the sort is by name and the list is hidden. "Fuel flow"
    // is cut after six characters, the space among them, to "Fuel f".
    EXPECT_EQ(Texts(dialog.NumberList()),
              QStringList({"Fuel f  [  5]", "Bore    [ 77]", "Humid   [201]  Sys"}));
    dialog.ShowButton(FilterMeasured)->click();
    // Nothing is left as measured: 5 is calculated by its type 6, 77 counts as a specification and
    // 201 as a system channel.
    EXPECT_EQ(dialog.NumberList()->count(), 0);
    dialog.ShowButton(FilterCalculated)->click();
    Select(dialog.NameList(), "Fuel f  [  5]");
    ClickOk(dialog);
    EXPECT_EQ(dialog.GetChannel(), 5);
    EXPECT_EQ(dialog.GetSelectedText(), "Fuel flow");
    // Without this check the loop below would pass even if the library had never been asked.
    ASSERT_FALSE(sources.empty());
    for (std::int32_t source : sources)
        EXPECT_EQ(source, 1);
    CHANNEL_SELECT::ResetSharedChoices();
}

} // namespace
