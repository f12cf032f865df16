// "Lumaro Setup": the ten Lumaro settings as stored, the rules that lock and fill the value
// fields, and OK writing everything only when every enabled entry is in its range.

#include "viewer/dialogs/lumaro_setup_dialog.h"

#include "processing/lumaro_settings.h"
#include "support/registry_values.h"
#include "tests/common/message_box_recorder.h"
#include "tests/common/session_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using LUMARO_SETTINGS::LumaroSettings;

// These tests drive the setup dialog without showing it: they fill the store, open a dialog on it,
// click its boxes, set its texts and read the store back. Three inputs decide which fields are
// open, the access bit, the enable mark and the marks for defaults and noise rejection. The dialog
// loads the stored values when it is built, so a test has to set the store and the access bit
// before it calls open(). Message boxes are recorded, and their number shows whether OK refused an
// entry.
constexpr int Boxes[] = {LumaroDlg::EnableBox, LumaroDlg::DefaultsBox, LumaroDlg::NoiseBox,
                         LumaroDlg::BackupBox, LumaroDlg::CoastdownBox};
// The four edits ruled by the defaults mark. The noise percentage is left out because it follows
// the noise rejection mark instead.
constexpr int ValueEdits[] = {LumaroDlg::SmoothingEdit, LumaroDlg::IncrementEdit,
                              LumaroDlg::CounterEdit, LumaroDlg::SpeedEdit};

// Gives each test a session with an active system, direct access to the stored settings and a
// recorder for message boxes.
class LumaroSetupDialogTest : public qktest::SessionTest
{
protected:
    // "Active System" names the subkey under "Systems" whose "Type" decides which defaults the
    // dialog fills in, so both values are needed. They go in after the base set-up, which prepares
    // the session.
    void SetUp() override
    {
        qktest::SessionTest::SetUp();
        ASSERT_TRUE(SetSuiteRegString("Systems", "Active System", "Cell 2"));
        ASSERT_TRUE(SetSuiteRegString("Systems\\Cell 2", "Type", "QM480"));
    }

    // Stored values other than every default, with the filter on and the fields unlocked.
    void storeCustomValues()
    {
        ASSERT_TRUE(settings.SetLumaroEnabled(true));
        // All numbers here lie within the ranges OK checks, for example 8 within 7 to 12 and 80
        // within 77 to 99, so a test that spoils one entry gets exactly one complaint.
        ASSERT_TRUE(settings.SetSmoothingAmount(55));
        ASSERT_TRUE(settings.SetRpmIncrement(250));
        ASSERT_TRUE(settings.SetSpeedChannel(8));
        ASSERT_TRUE(settings.SetCounterChannel(80));
        ASSERT_TRUE(settings.SetPercentNoiseRejection(30));
        ASSERT_TRUE(settings.SetDefaultsEnabled(false));
        ASSERT_TRUE(settings.SetNoiseRejectionEnabled(true));
        ASSERT_TRUE(settings.SetBackupsEnabled(false));
        ASSERT_TRUE(settings.SetCoastdownEnabled(true));
    }

    // The callback reads the fixture's access member when the dialog asks for it, so the dialog
    // must not outlive the fixture. Each call builds a new dialog from what is stored at that
    // moment.
    std::unique_ptr<LumaroDlg> open()
    {
        return std::make_unique<LumaroDlg>(nullptr, [this] { return access; });
    }

    // Every stored value as text, to see that nothing changed.
    std::string storedValues() const
    {
        // The speed channel comes before the counter channel, and the four marks after the noise
        // percentage follow as defaults, noise rejection, backups and coast-down. The custom
        // values give "1,55,250,8,80,30,0,1,0,1".
        return std::to_string(settings.GetLumaroEnabled()) + ","
                + std::to_string(settings.GetSmoothingAmount()) + ","
                + std::to_string(settings.GetRpmIncrement()) + ","
                + std::to_string(settings.GetSpeedChannel()) + ","
                + std::to_string(settings.GetCounterChannel()) + ","
                + std::to_string(settings.GetPercentNoiseRejection()) + ","
                + std::to_string(settings.GetDefaultsEnabled()) + ","
                + std::to_string(settings.GetNoiseRejectionEnabled()) + ","
                + std::to_string(settings.GetBackupsEnabled()) + ","
                + std::to_string(settings.GetCoastdownEnabled());
    }

    // The stored number that the edit of that id shows.
    std::uint16_t storedOf(int id) const
    {
        // The default branch serves NoiseEdit, the one edit id without a case of its own.
        switch (id) {
        case LumaroDlg::SmoothingEdit:
            return settings.GetSmoothingAmount();
        case LumaroDlg::IncrementEdit:
            return settings.GetRpmIncrement();
        case LumaroDlg::CounterEdit:
            return settings.GetCounterChannel();
        case LumaroDlg::SpeedEdit:
            return settings.GetSpeedChannel();
        default:
            return settings.GetPercentNoiseRejection();
        }
    }

    // A box that already has the wanted state is not clicked, so no rule runs for it. A click on a
    // disabled box does nothing, and the ASSERT then reports it; being fatal only within this
    // helper, it does not stop the calling test.
    static void setChecked(LumaroDlg &dialog, int id, bool checked)
    {
        // A click, as the user makes it, so that the dialog's rules run.
        if (dialog.Box(id)->isChecked() != checked)
            dialog.Box(id)->click();
        ASSERT_EQ(dialog.Box(id)->isChecked(), checked);
    }

    // What the dialog's access callback returns; set it before open() to test a user without
    // access.
    bool access = true;
    // Holds no copy of the values: its getters see what a dialog has just written.
    LumaroSettings settings;
    // Collects requests over the whole test, so loops compare the count with the one taken at the
    // start of the round.
    qktest::MessageBoxRecorder boxes;
};

TEST_F(LumaroSetupDialogTest, ShowsItsTextsAndTheStoredValues)
{
    storeCustomValues();
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), "Lumaro Setup");
    // Box() finds the push buttons as well as the check boxes. The buttons are not checkable, so
    // their checked state is false.
    const struct
    {
        int id;
        const char *text;
        bool checked;
    } boxesShown[] = {
            {LumaroDlg::EnableBox, "Enable Lumaro", true},
            {LumaroDlg::DefaultsBox, "Use defaults", false},
            {LumaroDlg::NoiseBox, "Enable engine speed pickup noise rejection", true},
            {LumaroDlg::BackupBox, "Create a backup of the raw test data before processing",
             false},
            {LumaroDlg::CoastdownBox,
             "Process deceleration \"coast down\" data (chassis dynamometers)", true},
            {LumaroDlg::OkButton, "&OK", false},
            {LumaroDlg::CancelButton, "&Cancel", false},
            {LumaroDlg::HelpButton, "&Help", false},
    };
    for (const auto &box : boxesShown) {
        SCOPED_TRACE(box.id);
        ASSERT_NE(dialog->Box(box.id), nullptr);
        EXPECT_EQ(dialog->Box(box.id)->text(), box.text);
        EXPECT_EQ(dialog->Box(box.id)->isChecked(), box.checked);
    }
    // The length limits fit the widest valid entry: three characters for 100, four for 1000, two
    // for 99 or 12.
    const struct
    {
        int id;
        const char *text;
        int maxLength;
    } edits[] = {
            {LumaroDlg::SmoothingEdit, "55", 3}, {LumaroDlg::IncrementEdit, "250", 4},
            {LumaroDlg::CounterEdit, "80", 2},   {LumaroDlg::SpeedEdit, "8", 2},
            {LumaroDlg::NoiseEdit, "30", 3},
    };
    for (const auto &edit : edits) {
        SCOPED_TRACE(edit.id);
        ASSERT_NE(dialog->Edit(edit.id), nullptr);
        EXPECT_EQ(dialog->Edit(edit.id)->text(), edit.text);
        EXPECT_EQ(dialog->Edit(edit.id)->maxLength(), edit.maxLength);
        // The alignment may carry a vertical flag too, so only the right-aligned bit is tested.
        EXPECT_TRUE(dialog->Edit(edit.id)->alignment() & Qt::AlignRight);
    }
    // An unknown id gives null, and so does the id of a check box when an edit is asked for.
    EXPECT_EQ(dialog->Box(4711), nullptr);
    EXPECT_EQ(dialog->Edit(LumaroDlg::EnableBox), nullptr);

    // The static texts, each exactly once.
    QStringList labels;
    // The labels are searched through all levels below the dialog, so it does not matter which
    // group a text sits in.
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        labels << label->text();
    for (const char *text :
         {"Lumaro smoothes accel test data and outputs even-increment engine speed points. To "
          "use Lumaro, the test profile must be configured to record data at 100 lines per "
          "second.",
          "Check this box to turn on the Lumaro feature. Test data will be processed when you "
          "save it.",
          "These settings allow you to customize Lumaro", "Smoothing Amount", "0 - 100",
          "Engine Speed Increment", "50, 100, 150, etc.", "Rev Counter Channel", "Spec: 77 - 99",
          "Engine Speed Channel", "Freq. 7 - 12", "0 - 100%  (100 = maximum noise rejection)"})
        EXPECT_EQ(labels.count(text), 1) << text;
}

// Enable states for the check marks and the access bit: E = enabled and with access.
TEST_F(LumaroSetupDialogTest, EnableStatesFollowTheMarksAndTheAccessBit)
{
    // The expected columns follow from the inputs: boxes is access and enable, values is boxes
    // without defaults, noiseEdit is boxes with noise. The second row, all marks set, therefore
    // locks the four values but leaves the noise percentage open.
    const struct
    {
        bool access, enable, defaults, noise;
        bool boxes, values, noiseEdit;
    } cases[] = {
            {true, true, false, true, true, true, true},
            {true, true, true, true, true, false, true},
            {true, true, false, false, true, true, false},
            {true, true, true, false, true, false, false},
            {true, false, false, true, false, false, false},
            {true, false, true, false, false, false, false},
            {false, true, false, true, false, false, false},
            {false, true, true, true, false, false, false},
            {false, false, false, false, false, false, false},
    };
    for (const auto &c : cases) {
        // Names the row by its four inputs, so "1101" is access and enable without defaults but
        // with noise rejection.
        SCOPED_TRACE(testing::Message() << c.access << c.enable << c.defaults << c.noise);
        access = c.access;
        // The marks are stored before the dialog opens, so this covers the states set up on
        // loading; the tests below cover those after a click.
        ASSERT_TRUE(settings.SetLumaroEnabled(c.enable));
        ASSERT_TRUE(settings.SetDefaultsEnabled(c.defaults));
        ASSERT_TRUE(settings.SetNoiseRejectionEnabled(c.noise));
        auto dialog = open();
        // Holds in every row, even without access, since this box is the only way to switch the
        // filter back on.
        EXPECT_TRUE(dialog->Box(LumaroDlg::EnableBox)->isEnabled());
        for (int id : {LumaroDlg::DefaultsBox, LumaroDlg::NoiseBox, LumaroDlg::BackupBox,
                       LumaroDlg::CoastdownBox})
            EXPECT_EQ(dialog->Box(id)->isEnabled(), c.boxes) << id;
        for (int id : ValueEdits)
            EXPECT_EQ(dialog->Edit(id)->isEnabled(), c.values) << id;
        EXPECT_EQ(dialog->Edit(LumaroDlg::NoiseEdit)->isEnabled(), c.noiseEdit);
    }
}

TEST_F(LumaroSetupDialogTest, UncheckingEnableLumaroDisablesAllButItself)
{
    storeCustomValues();
    auto dialog = open();
    ASSERT_TRUE(dialog->Edit(LumaroDlg::SmoothingEdit)->isEnabled());
    // The custom values leave defaults off and noise rejection on, so all five edits were open and
    // each one has something to lose.
    setChecked(*dialog, LumaroDlg::EnableBox, false);
    EXPECT_TRUE(dialog->Box(LumaroDlg::EnableBox)->isEnabled());
    for (int id : Boxes)
        EXPECT_EQ(dialog->Box(id)->isEnabled(), id == LumaroDlg::EnableBox) << id;
    for (int id : {LumaroDlg::SmoothingEdit, LumaroDlg::IncrementEdit, LumaroDlg::CounterEdit,
                   LumaroDlg::SpeedEdit, LumaroDlg::NoiseEdit})
        EXPECT_FALSE(dialog->Edit(id)->isEnabled()) << id;
    // The marks and the values are kept.
    EXPECT_TRUE(dialog->Box(LumaroDlg::NoiseBox)->isChecked());
    EXPECT_EQ(dialog->Edit(LumaroDlg::SmoothingEdit)->text(), "55");

    // The kept marks decide again what opens: defaults off frees the four values, noise rejection
    // on frees the percentage.
    setChecked(*dialog, LumaroDlg::EnableBox, true);
    for (int id : ValueEdits)
        EXPECT_TRUE(dialog->Edit(id)->isEnabled()) << id;
    EXPECT_TRUE(dialog->Edit(LumaroDlg::NoiseEdit)->isEnabled());
}

TEST_F(LumaroSetupDialogTest, UseDefaultsFillsTheFourValuesAndLocksThem)
{
    storeCustomValues();
    auto dialog = open();
    setChecked(*dialog, LumaroDlg::DefaultsBox, true);
    // The defaults for the type "QM480" from the set-up. Each differs from the custom value, such
    // as 10 against 55, so a field that was not filled would show.
    const struct
    {
        int id;
        const char *text;
    } defaults[] = {{LumaroDlg::SmoothingEdit, "10"},
                    {LumaroDlg::IncrementEdit, "100"},
                    {LumaroDlg::CounterEdit, "93"},
                    {LumaroDlg::SpeedEdit, "11"}};
    for (const auto &d : defaults) {
        EXPECT_EQ(dialog->Edit(d.id)->text(), d.text) << d.id;
        EXPECT_FALSE(dialog->Edit(d.id)->isEnabled()) << d.id;
    }
    // The noise percentage is no default and stays as it was.
    EXPECT_EQ(dialog->Edit(LumaroDlg::NoiseEdit)->text(), "30");
    EXPECT_TRUE(dialog->Edit(LumaroDlg::NoiseEdit)->isEnabled());

    // Unchecking fills them again with the defaults and opens them.
    for (int id : ValueEdits)
        dialog->Edit(id)->setText("9");
    // Each field was set to "9" first, which works on a locked field because setText ignores the
    // enabled state. Without that, refilled fields would look the same as fields left alone.
    setChecked(*dialog, LumaroDlg::DefaultsBox, false);
    for (const auto &d : defaults) {
        EXPECT_EQ(dialog->Edit(d.id)->text(), d.text) << d.id;
        EXPECT_TRUE(dialog->Edit(d.id)->isEnabled()) << d.id;
    }
}

TEST_F(LumaroSetupDialogTest, DefaultsFollowTheSystemType)
{
    // Only the case of the type changes, and the defaults become 40 and 10 in place of 10 and 11:
    // the type is compared with regard to case.
    ASSERT_TRUE(SetSuiteRegString("Systems\\Cell 2", "Type", "qm480"));
    auto dialog = open();
    // Called directly, so the result does not depend on whether the defaults box can be clicked in
    // this state.
    dialog->ApplyDefaults();
    EXPECT_EQ(dialog->Edit(LumaroDlg::SmoothingEdit)->text(), "40");
    EXPECT_EQ(dialog->Edit(LumaroDlg::SpeedEdit)->text(), "10");
}

TEST_F(LumaroSetupDialogTest, NoiseRejectionBoxOpensItsPercentage)
{
    storeCustomValues();
    auto dialog = open();
    setChecked(*dialog, LumaroDlg::NoiseBox, false);
    EXPECT_FALSE(dialog->Edit(LumaroDlg::NoiseEdit)->isEnabled());
    setChecked(*dialog, LumaroDlg::NoiseBox, true);
    EXPECT_TRUE(dialog->Edit(LumaroDlg::NoiseEdit)->isEnabled());
    // Backup and coast-down change only their own mark.
    setChecked(*dialog, LumaroDlg::BackupBox, true);
    setChecked(*dialog, LumaroDlg::CoastdownBox, false);
    // Still 55 and not the default 10, so neither click has run the rule that fills the values.
    EXPECT_EQ(dialog->Edit(LumaroDlg::SmoothingEdit)->text(), "55");
    EXPECT_TRUE(dialog->Edit(LumaroDlg::SmoothingEdit)->isEnabled());
}

// Each range's last value passes and the one past it is refused with its text, writing nothing.
TEST_F(LumaroSetupDialogTest, OkRefusesAnEntryOutOfItsRangeAndWritesNothing)
{
    // Each row pairs a limit with the value just past it, except the second counter row, which
    // shows that an empty entry is refused too. Together they give 0 to 1000 for the increment, 77
    // to 99 for the counter and 7 to 12 for the speed channel.
    const struct
    {
        int id;
        const char *accepted;
        const char *refused;
        const char *errorText;
    } cases[] = {
            {LumaroDlg::IncrementEdit, "1000", "1001", "Invalid RPM increment."},
            {LumaroDlg::IncrementEdit, "0", "-1", "Invalid RPM increment."},
            {LumaroDlg::SmoothingEdit, "100", "101", "Invalid smoothing amount."},
            {LumaroDlg::CounterEdit, "77", "76", "Invalid rev counter channel."},
            {LumaroDlg::CounterEdit, "99", "", "Invalid rev counter channel."},
            {LumaroDlg::SpeedEdit, "12", "13", "Invalid dyno speed channel."},
            {LumaroDlg::SpeedEdit, "7", "6", "Invalid dyno speed channel."},
            {LumaroDlg::NoiseEdit, "100", "101", "Invalid noise rejection value."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refused);
        // Stored anew for each row, because the accepted half of the row before has written its
        // value and cleared the coast-down mark.
        storeCustomValues();
        const std::string before = storedValues();
        const std::size_t boxesBefore = boxes.requests().size();
        auto dialog = open();
        // A change that OK would write when it wrote anything.
        setChecked(*dialog, LumaroDlg::CoastdownBox, false);
        dialog->Edit(c.id)->setText(c.refused);
        dialog->Box(LumaroDlg::OkButton)->click();
        ASSERT_EQ(boxes.requests().size(), boxesBefore + 1);
        EXPECT_EQ(boxes.requests().back().text, c.errorText);
        EXPECT_EQ(boxes.requests().back().caption, "DATA ENTRY ERROR");
        // Zero is also QDialog::Rejected, so this shows that the dialog was not accepted.
        EXPECT_EQ(dialog->result(), 0);
        EXPECT_EQ(storedValues(), before);

        // The same dialog goes on after the refusal: correcting the one entry is enough for OK to
        // pass.
        dialog->Edit(c.id)->setText(c.accepted);
        dialog->Box(LumaroDlg::OkButton)->click();
        EXPECT_EQ(boxes.requests().size(), boxesBefore + 1);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        // The change made before the refusal is written now, which proves that it was pending and
        // that the refusal held it back.
        EXPECT_FALSE(settings.GetCoastdownEnabled());
        EXPECT_EQ(QString::number(storedOf(c.id)), c.accepted);
    }
    // The last row leaves its accepted 100 for the noise percentage, while the increment is back
    // at the custom 250 after the rows that wrote 1000 and 0.
    EXPECT_EQ(settings.GetPercentNoiseRejection(), 100);
    EXPECT_EQ(settings.GetRpmIncrement(), 250);
}

// A locked field is not checked: what is stored goes back unchanged.
TEST_F(LumaroSetupDialogTest, OkChecksOnlyEnabledEntries)
{
    storeCustomValues();
    // 500 is over the limit of 100, but the defaults mark locks the field. The percentage of 300
    // is likewise locked by the cleared noise rejection mark.
    ASSERT_TRUE(settings.SetSmoothingAmount(500));
    ASSERT_TRUE(settings.SetDefaultsEnabled(true));
    ASSERT_TRUE(settings.SetNoiseRejectionEnabled(false));
    ASSERT_TRUE(settings.SetPercentNoiseRejection(300));
    auto dialog = open();
    // Opening with the defaults mark set shows the stored 500 and not the default 10: the filling
    // belongs to the click on the box.
    EXPECT_EQ(dialog->Edit(LumaroDlg::SmoothingEdit)->text(), "500");
    dialog->CmOk();
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(settings.GetSmoothingAmount(), 500);
    EXPECT_EQ(settings.GetPercentNoiseRejection(), 300);
}

TEST_F(LumaroSetupDialogTest, ValuesRoundTripThroughTheStore)
{
    auto dialog = open();
    // The order counts. While the filter is off the other boxes are disabled and ignore clicks,
    // and unchecking the defaults box refills the four values, so both must be settled before the
    // texts are set.
    setChecked(*dialog, LumaroDlg::EnableBox, true);
    setChecked(*dialog, LumaroDlg::DefaultsBox, false);
    setChecked(*dialog, LumaroDlg::NoiseBox, true);
    setChecked(*dialog, LumaroDlg::BackupBox, false);
    setChecked(*dialog, LumaroDlg::CoastdownBox, true);
    dialog->Edit(LumaroDlg::SmoothingEdit)->setText("0");
    dialog->Edit(LumaroDlg::IncrementEdit)->setText("150");
    dialog->Edit(LumaroDlg::CounterEdit)->setText("98");
    dialog->Edit(LumaroDlg::SpeedEdit)->setText("7");
    dialog->Edit(LumaroDlg::NoiseEdit)->setText("85");
    dialog->Box(LumaroDlg::OkButton)->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    // Read in the order of storedValues(): filter on, smoothing 0, increment 150, speed 7, counter
    // 98, noise 85, defaults off, noise rejection on, backups off, coast-down on.
    EXPECT_EQ(storedValues(), "1,0,150,7,98,85,0,1,0,1");

    // A second showing brings back what the first wrote; OK unchanged writes the same again.
    auto again = open();
    // The first dialog is still alive and keeps its state after OK, so the two can be compared
    // field by field.
    for (int id : Boxes)
        EXPECT_EQ(again->Box(id)->isChecked(), dialog->Box(id)->isChecked()) << id;
    for (int id : {LumaroDlg::SmoothingEdit, LumaroDlg::IncrementEdit, LumaroDlg::CounterEdit,
                   LumaroDlg::SpeedEdit, LumaroDlg::NoiseEdit})
        EXPECT_EQ(again->Edit(id)->text(), dialog->Edit(id)->text()) << id;
    again->CmOk();
    EXPECT_EQ(storedValues(), "1,0,150,7,98,85,0,1,0,1");
}

TEST_F(LumaroSetupDialogTest, CancelWritesNothing)
{
    storeCustomValues();
    const std::string before = storedValues();
    auto dialog = open();
    // The backup box is clicked before the filter is switched off, as it would be locked
    // afterwards.
    setChecked(*dialog, LumaroDlg::BackupBox, true);
    dialog->Edit(LumaroDlg::NoiseEdit)->setText("5");
    setChecked(*dialog, LumaroDlg::EnableBox, false);
    dialog->Box(LumaroDlg::CancelButton)->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // The dialog had three changes pending, a mark, a number and the filter itself, and none of
    // them reached the store.
    EXPECT_EQ(storedValues(), before);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(LumaroSetupDialogTest, WithoutAccessOnlyEnableLumaroCanBeUsed)
{
    storeCustomValues();
    access = false;
    auto dialog = open();
    // The stored mark is already true, so the first round checks the dialog as opened; the other
    // two click the box off and on again, and neither click opens anything else.
    for (bool mark : {true, false, true}) {
        setChecked(*dialog, LumaroDlg::EnableBox, mark);
        for (int id : Boxes)
            EXPECT_EQ(dialog->Box(id)->isEnabled(), id == LumaroDlg::EnableBox) << id;
        for (int id : {LumaroDlg::SmoothingEdit, LumaroDlg::IncrementEdit, LumaroDlg::CounterEdit,
                       LumaroDlg::SpeedEdit, LumaroDlg::NoiseEdit})
            EXPECT_FALSE(dialog->Edit(id)->isEnabled()) << id;
    }
    // The one change allowed is written with the rest as shown.
    setChecked(*dialog, LumaroDlg::EnableBox, false);
    dialog->CmOk();
    // Only the first value differs from the custom set: the locked fields are written back as they
    // were shown.
    EXPECT_EQ(storedValues(), "0,55,250,8,80,30,0,1,0,1");
}

} // namespace
