// "Select the average reference channel...": the reference preselected by its number whatever
// its name looks like, the range as computed and shown to the channel's decimals, OK only on a
// usable range, and OK without a selection keeping the channel whose range is shown.

#include "viewer/core/channel_lists.h"
#include "viewer/dialogs/avg_data_dialog.h"

#include "platform/message_box.h"
#include "tests/common/message_box_recorder.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Names the combo's text prefix could not find: leading blanks, and seven characters.
const std::map<std::uint16_t, std::string> Names
        = {{1, "  Speed"}, {2, "TorqueX"}, {3, "Power"}, {231, "LineNo"}};

channellists::ChannelFacts facts()
{
    channellists::ChannelFacts f;
    f.isValid = [](std::uint16_t channel, std::int32_t) {
        if (channel == 231)
            return std::int32_t(-1);
        return std::int32_t(Names.count(channel) ? 1 : 0);
    };
    f.name = [](std::uint16_t channel, std::int32_t) {
        const auto found = Names.find(channel);
        return found == Names.end() ? "" : found->second.c_str();
    };
    f.type = [](std::uint16_t, std::int32_t) { return std::uint8_t(0); };
    return f;
}

class AvgDataDialogTest : public ::testing::Test
{
protected:
    channellists::CHANNEL_LIST list {facts(), 7, 1};
    average::AverageParams params;
    qktest::MessageBoxRecorder boxes;
    std::vector<std::uint16_t> asked;

    AvgDataDlg::RangeFinder finder()
    {
        return [this](std::uint16_t channel, average::AverageParams &range) {
            asked.push_back(channel);
            if (channel == 3)
                return int(average::RangeUneven);
            range.rangeMinimum = 1234.5678f;
            range.rangeMaximum = 2000.04f;
            range.interval = 0.5f;
            return int(average::RangeUsable);
        };
    }
    static int oneDecimal(std::uint16_t) { return 1; }
};

TEST_F(AvgDataDialogTest, PreselectsByNumberAndShowsTheRangeToTheDecimals)
{
    for (std::uint16_t channel : {1, 2}) {
        params.referenceChannel = std::int16_t(channel);
        asked.clear();
        AvgDataDlg dialog(nullptr, list, params, finder(), oneDecimal);
        ASSERT_GE(dialog.Combo()->currentIndex(), 0) << channel;
        EXPECT_EQ(list.ChannelFromEntry(dialog.Combo()->currentText().toStdString()), channel);
        EXPECT_EQ(asked, std::vector<std::uint16_t>({channel}));
        EXPECT_EQ(dialog.Edit(AvgDataDlg::MinimumEdit)->text(), "1234.6");
        EXPECT_EQ(dialog.Edit(AvgDataDlg::MaximumEdit)->text(), "2000");
        EXPECT_EQ(dialog.Edit(AvgDataDlg::IntervalEdit)->text(), "0.5");
        EXPECT_TRUE(dialog.Button(AvgDataDlg::OkButton)->isEnabled());
        dialog.Button(AvgDataDlg::OkButton)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The engine works with the range as shown.
        EXPECT_EQ(params.rangeMinimum, 1234.6f);
        EXPECT_EQ(params.rangeMaximum, 2000.0f);
        EXPECT_EQ(params.referenceChannel, channel);
    }
    // The list is sorted by its texts.
    AvgDataDlg dialog(nullptr, list, params, finder(), oneDecimal);
    for (int i = 1; i < dialog.Combo()->count(); ++i)
        EXPECT_LT(dialog.Combo()->itemText(i - 1), dialog.Combo()->itemText(i));
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(AvgDataDialogTest, OkWithoutASelectionKeepsTheCurrentChannel)
{
    params.referenceChannel = 2;
    AvgDataDlg dialog(nullptr, list, params, finder(), oneDecimal);
    dialog.Combo()->setCurrentIndex(-1);
    dialog.Button(AvgDataDlg::OkButton)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(params.referenceChannel, 2) << "never -1";
}

TEST_F(AvgDataDialogTest, AnUnusableRangeDisablesOkAndSaysWhy)
{
    params.referenceChannel = 1;
    AvgDataDlg dialog(nullptr, list, params, finder(), oneDecimal);
    const int power = dialog.Combo()->findText(QString::fromStdString(
            channellists::CHANNEL_LIST_BASE::FormatEntryText("Power", 3, 0, 7)));
    ASSERT_GE(power, 0);
    dialog.Combo()->setCurrentIndex(power);
    dialog.EvSelChange();
    EXPECT_FALSE(dialog.Button(AvgDataDlg::OkButton)->isEnabled());
    EXPECT_TRUE(dialog.Edit(AvgDataDlg::MinimumEdit)->text().isEmpty());
    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].caption, "Can't average using this channel...");
    EXPECT_EQ(requests[0].text,
              "Reference channel intervals are NOT evenly spaced.\n\rPlease "
              "select another reference channel.\n\r(Such as LineNo.)");
    EXPECT_NE(requests[0].style & platform::MB_ICONSTOP, 0U);
    // OK cannot be had by a click while disabled; Cancel ends it.
    dialog.CmOk();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(params.referenceChannel, 1);
}

} // namespace
