// "Create Test Data Diskettes": the seven screens walked with folders of the test as image
// folders and drives, the free-space refusals, the settings file and copies that fail.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/diskette_rules.h"
#include "viewer/core/viewer_settings.h"
#include "viewer/dialogs/diskette_wizard.h"

#include "platform/message_box.h"
#include "platform/registry.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

using namespace viewertest;

// SetUp lays out two image folders and two drive folders; a test then calls make() and walks the
// screens with next(). Free space and the chooser's answer are members which the wizard's
// callbacks read at each call, so a test can change free_ or choose between two screens without
// making the wizard again.
class DisketteWizardTest : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so the rest must be
        // skipped here.
        if (HasFatalFailure())
            return;
        disk1_ = suite() / "QKData" / "Disk1";
        disk2_ = suite() / "QKData" / "Disk2";
        fs::create_directories(disk1_);
        fs::create_directories(disk2_);
        std::ofstream(disk1_ / "setup.exe") << std::string(1000, 's');
        std::ofstream(disk1_ / "ostrel.cab") << std::string(2000, 'c');
        std::ofstream(disk1_ / ".hidden") << "not copied";
        // This size enters the room expected for added files: 7000 and a further 60000 come off
        // the free bytes, so a change here moves the figures in the tests.
        std::ofstream(disk2_ / "viewer.cab") << std::string(7000, 'v');
        driveA_ = workDir() / "driveA";
        driveB_ = workDir() / "driveB";
        fs::create_directories(driveA_);
        fs::create_directories(driveB_);
        ASSERT_TRUE(WriteViewerValue(CREATE_OSTREL_DIALOG::DriveAValue, driveA_.string()));
        ASSERT_TRUE(WriteViewerValue(CREATE_OSTREL_DIALOG::DriveBValue, driveB_.string()));
        // The line breaks and the bracket check that a header cannot begin a line or a section of
        // its own in the settings file.
        ASSERT_TRUE(SetSuiteRegString("Common", "Header 1", "Acme Dyno\r\n[evil]\nLab"));
        ASSERT_TRUE(SetSuiteRegString("Common", "Header 3", "Third line"));
    }

    // Must run before any other helper, since they all reach through wizard_. Without a value the
    // free-space query counts as failed, which is a different refusal from too few bytes.
    void make(std::optional<std::uint64_t> freeBytes)
    {
        wizard_ = std::make_unique<CREATE_OSTREL_DIALOG>(nullptr, *Mx610);
        free_ = freeBytes;
        wizard_->SetFreeSpaceQuery([this](const fs::path &folder) {
            queried.push_back(folder);
            return free_;
        });
        wizard_->SetFileChooser([this](OpenFileData &data, const std::string &title, bool several,
                                       std::vector<std::string> &chosen) {
            EXPECT_EQ(title, "Select Test Data Files to copy");
            EXPECT_TRUE(several);
            EXPECT_EQ(data.initialFolder, (suite() / "Data").string());
            // An empty choose plays the cancelled dialog.
            chosen = choose;
            return !choose.empty();
        });
    }
    CREATE_OSTREL_DIALOG &wizard() { return *wizard_; }
    std::string text(const char *name)
    {
        return wizard_->findChild<QLabel *>(name)->text().toStdString();
    }
    // The same two buttons serve two screens: drive A or B on screen 2, adding files yes or no on
    // screen 5.
    QRadioButton *choice(int k)
    {
        return wizard_->findChild<QRadioButton *>(k == 1 ? "choice1" : "choice2");
    }
    QPushButton *button(const char *name) { return wizard_->findChild<QPushButton *>(name); }
    // Passing the number of the current screen states that Next is refused and the screen stays.
    // The assertion ends only this helper, so a test runs on after a wrong step and later failures
    // may just follow from the first.
    void next(int expectedStep)
    {
        wizard_->Next();
        ASSERT_EQ(wizard_->Step(), expectedStep);
    }

    fs::path disk1_, disk2_, driveA_, driveB_;
    std::optional<std::uint64_t> free_;
    std::vector<fs::path> queried;
    std::vector<std::string> choose;

private:
    // Declared last so that it is destroyed first, while the members its callbacks use through
    // this still exist.
    std::unique_ptr<CREATE_OSTREL_DIALOG> wizard_;
};

TEST_F(DisketteWizardTest, TheWalkMakesBothDiskettesWithTheSettingsOnTheFirst)
{
    make(1457664);
    EXPECT_EQ(wizard().windowTitle().toStdString(), "Create Test Data Diskettes");
    EXPECT_EQ(text("smallText"), "This procedure requires 2 blank diskettes.");
    EXPECT_FALSE(button("backButton")->isEnabled());
    EXPECT_TRUE(choice(1)->isHidden());

    next(2);
    // The settings are written into the image folder on leaving screen 1, before any copy, and so
    // reach the diskette with the other image files.
    const std::string settings = bytesOf(disk1_ / "korvath.ini");
    // Each CR and each LF becomes one blank: "\r\n" leaves two before [evil], the single "\n" one
    // before Lab. Headers without a value still get their line.
    EXPECT_EQ(settings,
              "[ostrel data]\r\nheader one=Acme Dyno  [evil] Lab\r\nheader two=\r\n"
              "header three=Third line\r\nheader four=\r\nheader five=\r\n");
    EXPECT_FALSE(choice(1)->isHidden());
    EXPECT_TRUE(choice(1)->isChecked()) << "drive A at first";
    choice(2)->setChecked(true);
    next(3);
    ASSERT_EQ(queried.size(), 1U);
    EXPECT_EQ(queried[0], driveB_);
    next(4);
    EXPECT_EQ(bytesOf(driveB_ / "setup.exe"), std::string(1000, 's'));
    EXPECT_EQ(bytesOf(driveB_ / "korvath.ini"), settings);
    EXPECT_FALSE(fs::exists(driveB_ / ".hidden"));
    EXPECT_FALSE(fs::exists(driveB_ / "viewer.cab"));

    // On to the second diskette and all the way back: the settings still go to the first one.
    next(5);
    // 1457664 free less 7000 for viewer.cab and 60000 is 1390664, shown in whole thousands as
    // 1390000.
    EXPECT_EQ(text("smallText"), "Note that approx. 1390000 bytes are available on the diskette.");
    wizard().Back();
    EXPECT_EQ(wizard().Step(), 4);
    wizard().Back();
    // Back from 4 passes over 3, the screen whose Next copies, and lands on the choice of the
    // drive.
    EXPECT_EQ(wizard().Step(), 2);
    EXPECT_TRUE(choice(2)->isChecked()) << "the drive is remembered";
    wizard().Back();
    ASSERT_EQ(wizard().Step(), 1);
    // A changed header shows that leaving screen 1 again writes the file anew from the registry
    // instead of keeping the first one.
    ASSERT_TRUE(SetSuiteRegString("Common", "Header 5", "Fifth"));
    next(2);
    EXPECT_FALSE(fs::exists(disk2_ / "korvath.ini"));
    EXPECT_NE(bytesOf(disk1_ / "korvath.ini").find("header five=Fifth\r\n"), std::string::npos);

    next(3);
    EXPECT_EQ(wizard().DisketteNumber(), 1) << "Next on the drive screen is diskette 1 again";
    next(4);
    next(5);
    EXPECT_TRUE(choice(1)->isChecked()) << "add files: yes at first";
    choose = {writeTest("Run1", 5).string(), writeTest("Run2", 7).string()};
    // With yes chosen, Next opens the chooser and keeps its files; they are copied only on leaving
    // screen 6.
    next(6);
    wizard().Back();
    ASSERT_EQ(wizard().Step(), 5);
    // Coming back to this screen shows a text worded differently from the first visit, so the two
    // are compared separately.
    EXPECT_EQ(text("smallText"), "Note that appox. 1390000 bytes are available in the diskette.");
    next(6);
    next(7);
    EXPECT_EQ(bytesOf(driveB_ / "viewer.cab"), std::string(7000, 'v'));
    EXPECT_EQ(bytesOf(driveB_ / "Run1.QKD"), bytesOf(suite() / "Data" / "Run1.QKD"));
    EXPECT_TRUE(fs::exists(driveB_ / "Run2.QKD"));
    EXPECT_EQ(button("nextButton")->text().toStdString(), "Finish");
    EXPECT_FALSE(button("backButton")->isEnabled());
    EXPECT_TRUE(boxes.requests().empty());
    wizard().Next();
    EXPECT_EQ(wizard().result(), QDialog::Accepted);
}

TEST_F(DisketteWizardTest, TooLittleRoomIsRefusedAndTheScreenStays)
{
    make(std::nullopt);
    next(2);
    // The query gives no value, so the drive screen stays with a box of its own.
    next(2);
    ASSERT_EQ(boxes.requests().size(), 1U);
    EXPECT_EQ(boxes.requests()[0].caption, "Diskette Error");
    // One byte under the least that passes: the same test goes on with 1400000 further down.
    free_ = 1399999;
    next(2);
    ASSERT_EQ(boxes.requests().size(), 2U);
    EXPECT_EQ(boxes.requests()[1].text,
              "Only 1399999 bytes are available on this diskette.\nPlease use a blank diskette.");
    EXPECT_EQ(boxes.requests()[1].caption, "Insufficient Disk Space");
    EXPECT_TRUE(button("nextButton")->isEnabled()) << "the buttons come back";
    // A target above 4 GB is no small one.
    free_ = 0x100000000ULL + 1000;
    // Cut to 32 bits this size would be 1000 and be refused, so passing shows that the full 64
    // bits are compared.
    next(3);
    next(4);

    // Room on the second diskette: free bytes less its image folder and 60000.
    free_ = 1400000;
    next(5);
    EXPECT_EQ(text("smallText"), "Note that approx. 1333000 bytes are available on the diskette.");
    const fs::path big = suite() / "Data" / "Big.QKD";
    // One byte more than the 1333000 available (1400000 - 7000 - 60000), the smallest selection
    // that must be refused.
    std::ofstream(big) << std::string(1333001, 'b');
    choose = {big.string()};
    next(5);
    ASSERT_EQ(boxes.requests().size(), 3U);
    EXPECT_EQ(boxes.requests()[2].caption, "Not Enough Disk Space Available");
    EXPECT_EQ(boxes.requests()[2].text.rfind("The files selected total 1333001 bytes.\n", 0), 0U);
    // Yes with the dialog cancelled goes on without files and remembers No.
    choose.clear();
    next(6);
    wizard().Back();
    EXPECT_TRUE(choice(2)->isChecked());
    next(6);
    next(7);
    EXPECT_FALSE(fs::exists(driveA_ / "Big.QKD"));
    EXPECT_EQ(boxes.requests().size(), 3U);
}

TEST_F(DisketteWizardTest, AFailedWriteOrCopyNamesWhatFailedAndTheScreenStays)
{
    make(2000000);
    // With its folder gone the settings file cannot be written, so Next stays on screen 1.
    fs::remove_all(disk1_);
    next(1);
    ASSERT_EQ(boxes.requests().size(), 1U);
    EXPECT_EQ(boxes.requests()[0].text,
              diskette::SettingsFailedText((disk1_ / "korvath.ini").string()));

    fs::create_directories(disk1_);
    next(2);
    next(3);
    // Removed only after the drive screen has passed, so that the copy on screen 3 is what meets
    // the missing folder.
    fs::remove_all(disk1_);
    next(3);
    ASSERT_EQ(boxes.requests().size(), 2U);
    EXPECT_EQ(boxes.requests()[1].text, diskette::FolderListingFailedText(disk1_.string()))
            << "a missing image folder is no empty diskette";

    // A folder among the image files cannot be copied as a file, and the box must name it rather
    // than a.txt.
    fs::create_directories(disk1_ / "sub");
    std::ofstream(disk1_ / "a.txt") << "a";
    next(3);
    ASSERT_EQ(boxes.requests().size(), 3U);
    EXPECT_EQ(boxes.requests()[2].text, diskette::CopyFailedText((disk1_ / "sub").string()));
    EXPECT_TRUE(button("cancelButton")->isEnabled());

    // Cancel during a copy ends it before its next file, without a box; the wizard stays.
    fs::remove_all(disk1_ / "sub");
    // The failed copy may already have put a.txt on the drive; without this the check after the
    // cancel could find the old one.
    fs::remove(driveA_ / "a.txt");
    int finished = 0;
    QObject::connect(&wizard(), &QDialog::finished, [&] { ++finished; });
    // Next does not return until the copy ends, so the click is queued beforehand and delivered
    // when the copy lets events through. A direct click would come before the copy began.
    QMetaObject::invokeMethod(
            &wizard(), [this] { button("cancelButton")->click(); }, Qt::QueuedConnection);
    next(3);
    EXPECT_EQ(boxes.requests().size(), 3U);
    EXPECT_FALSE(fs::exists(driveA_ / "a.txt"));
    EXPECT_EQ(finished, 0) << "the wizard stays open";
    EXPECT_TRUE(button("nextButton")->isEnabled());

    // The cancel does not linger: the same copy now runs to its end.
    next(4);
    next(5);
    const fs::path run = writeTest("Run", 5);
    choose = {run.string()};
    next(6);
    // Deleted after it was chosen, so the selection passes and the copy on leaving screen 6 fails.
    fs::remove(run);
    next(6);
    ASSERT_EQ(boxes.requests().size(), 4U);
    EXPECT_EQ(boxes.requests()[3].text, diskette::CopyFailedText(run.string()));
    EXPECT_EQ(boxes.requests()[3].caption, "Copy Failed");
}

TEST_F(DisketteWizardTest, TheCustomerDataPackRunsTheWizardWithoutItsProgram)
{
    ostrelApp &app = startViewer();
    std::string shown;
    // Stands in for showing a dialog: each one is rejected at once, so the command returns without
    // a user, and only the wizard's title is kept.
    app.SetDialogRunner([&](QDialog &dialog) {
        if (dynamic_cast<CREATE_OSTREL_DIALOG *>(&dialog) != nullptr)
            shown = dialog.windowTitle().toStdString();
        dialog.reject();
        return dialog.result();
    });
    ASSERT_TRUE(app.Commands().IsEnabled(cmd::CM_CUSTOMERDATAPACK));
    // Without their values the drives are folders of the user's data folder.
    platform::RegistryKey settings;
    ASSERT_EQ(platform::RegistryKey::classesRoot().openKey("Korvath32\\Applications\\Ostrel",
                                                           platform::RegAccess::ReadWrite,
                                                           &settings),
              platform::RegStatus::Ok);
    settings.deleteValue(CREATE_OSTREL_DIALOG::DriveAValue);
    const std::string driveA = CREATE_OSTREL_DIALOG::DriveFolder(true).string();
    // The last 21 characters are compared because the start of the path depends on the user's data
    // folder.
    EXPECT_EQ(driveA.substr(driveA.size() - 21), "/korvath32/Diskette A") << driveA;
    EXPECT_EQ(ReadViewerValue(CREATE_OSTREL_DIALOG::DriveAValue, "", 4096), driveA)
            << "the default is written back";
    // Drive B keeps the value from SetUp, so the default is used only for the one that was
    // deleted.
    EXPECT_EQ(CREATE_OSTREL_DIALOG::DriveFolder(false), driveB_);
    app.Command(cmd::CM_CUSTOMERDATAPACK);
    EXPECT_EQ(shown, "Create Test Data Diskettes");
}

} // namespace
