/*
 * Runs a seven-step wizard that copies two sets of image files, and optionally some test data
 * files, to a chosen target folder. Next does the work of the current step and shows the following
 * screen only if that work succeeded, so after a failure the user can simply press Next again.
 * Free space and the size of the second set are kept between steps to work out how much room is
 * left for data files. While files are copied the event loop keeps running, and the copying_ flag
 * is how Cancel reaches the copy loop.
 */
#include "viewer/dialogs/diskette_wizard.h"

#include "viewer/core/app_commands.h"
#include "viewer/core/diskette_rules.h"
#include "viewer/core/viewer_settings.h"

#include "datamodel/gui/center_window.h"
#include "datamodel/gui/gauge_window.h"
#include "datamodel/help.h"
#include "datamodel/registry_param_ids.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/qt/windows1252.h"

#include "ui_diskette_wizard.h"

#include <QApplication>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>

#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t DisketteHelpContext = 352;
// A settings file larger than this is no settings file of ours.
constexpr std::uint64_t SettingsFileLimit = 1 << 20;
constexpr std::uint32_t FolderValueSize = 4096;

QString shown(std::string_view bytes)
{
    return platform::qt::fromWindows1252(bytes);
}

void exclamation(std::string_view text, std::string_view caption)
{
    platform::messageBox(text, caption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

// What the copy does between files: the window stays alive and Cancel can be pressed.
void pauseBetweenFiles()
{
    QApplication::processEvents();
    QThread::msleep(20);
    QApplication::processEvents();
}

} // namespace

// The first choice is checked before the first screen, so the pair of radio buttons has a defined
// state from the start.
CREATE_OSTREL_DIALOG::CREATE_OSTREL_DIALOG(QWidget *parent, const MX610 &library)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::DisketteWizard>())
    , library_(library)
{
    ui_->setupUi(this);
    CenterOnShow(this);
    connect(ui_->nextButton, &QPushButton::clicked, this, &CREATE_OSTREL_DIALOG::Next);
    connect(ui_->backButton, &QPushButton::clicked, this, &CREATE_OSTREL_DIALOG::Back);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &CREATE_OSTREL_DIALOG::CancelPressed);
    connect(ui_->helpButton, &QPushButton::clicked, this, [this] {
        if (helpOpener_)
            helpOpener_();
        else
            ShowHelpContext(appcmd::HelpFile, DisketteHelpContext);
    });
    ui_->choice1->setChecked(true);
    ShowScreen(1);
}

CREATE_OSTREL_DIALOG::~CREATE_OSTREL_DIALOG() = default;

// A drive is a folder here: its path is read from the viewer's settings, with a folder for that
// drive under the user's generic data location passed along.
fs::path CREATE_OSTREL_DIALOG::DriveFolder(bool driveA)
{
    const std::string folder
            = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()
            + (driveA ? "/korvath32/Diskette A" : "/korvath32/Diskette B");
    return platform::nativePath(
            ReadViewerValue(driveA ? DriveAValue : DriveBValue, folder, FolderValueSize));
}

std::string CREATE_OSTREL_DIALOG::ImageFolderOf(int disketteNumber) const
{
    return diskette::ImageFolder(regparam::Read(library_, regparam::Programs), disketteNumber);
}

// Sets step_ first, as Next, Back and EnableButtons all work from it. An empty first choice hides
// both radio buttons. Otherwise the earlier answer is restored: driveA_ on step 2, addFiles_ on
// any other screen with choices.
void CREATE_OSTREL_DIALOG::ShowScreen(int step)
{
    step_ = step;
    const diskette::ScreenTexts texts = diskette::Screen(step);
    ui_->largeText->setText(shown(texts.large));
    ui_->smallText->setText(shown(texts.small));
    const bool choices = !texts.choice1.empty();
    ui_->choice1->setVisible(choices);
    ui_->choice2->setVisible(choices);
    if (choices) {
        ui_->choice1->setText(shown(texts.choice1));
        ui_->choice2->setText(shown(texts.choice2));
        const bool first = step == 2 ? driveA_ : addFiles_;
        (first ? ui_->choice1 : ui_->choice2)->setChecked(true);
    }
    ui_->nextButton->setText(shown(texts.next));
    ui_->backButton->setEnabled(step != 1 && step != 7);
}

// Steps 1 and 7 keep Back disabled even when the rest is enabled. Callers enable the buttons after
// ShowScreen, so the new step decides.
void CREATE_OSTREL_DIALOG::EnableButtons(bool enabled)
{
    ui_->backButton->setEnabled(enabled && step_ != 1 && step_ != 7);
    ui_->nextButton->setEnabled(enabled);
    ui_->cancelButton->setEnabled(enabled);
    ui_->helpButton->setEnabled(enabled);
}

// Existing contents are read and passed to SettingsText along with the headings; a missing file
// counts as empty. A file that cannot be read within the limit of 1,048,576 bytes ends with a
// message rather than being replaced.
bool CREATE_OSTREL_DIALOG::WriteSettingsFile()
{
    // The first diskette carries the settings, whichever diskette the user came back from.
    const fs::path file
            = platform::nativePath(ImageFolderOf(1)) / std::string(diskette::SettingsFileName);
    std::string existing;
    if (platform::entryExists(file)) {
        const std::optional<std::string> bytes = platform::readWholeFile(file, SettingsFileLimit);
        if (!bytes) {
            exclamation(diskette::SettingsFailedText(file.string()),
                        diskette::SettingsFailedCaption);
            return false;
        }
        existing = *bytes;
    }
    // The five headings come from consecutive parameter ids, HeaderParamFirst + 0 to
    // HeaderParamFirst + 4.
    std::array<std::string, 5> headings;
    for (std::size_t k = 0; k < headings.size(); ++k)
        headings[k] = regparam::Read(
                library_, appcmd::HeaderParamFirst + static_cast<std::uint32_t>(k), {}, 100);
    if (!platform::replaceFile(file, diskette::SettingsText(existing, headings))) {
        exclamation(diskette::SettingsFailedText(file.string()), diskette::SettingsFailedCaption);
        return false;
    }
    return true;
}

// Besides the verdict, a passed test leaves the free bytes in freeBytes_, which step 5 needs for
// the room note and the size check. A set freeSpace_ function stands in for the platform's query.
bool CREATE_OSTREL_DIALOG::FreeSpaceTest()
{
    const std::optional<std::uint64_t> free
            = freeSpace_ ? freeSpace_(drive_) : platform::freeSpace(drive_);
    switch (diskette::JudgeFreeSpace(free)) {
    case diskette::FreeSpaceVerdict::DisketteError:
        exclamation(diskette::DisketteErrorText, diskette::DisketteErrorCaption);
        return false;
    case diskette::FreeSpaceVerdict::TooSmall:
        exclamation(diskette::TooSmallText(diskette::FreeBytes(*free)), diskette::TooSmallCaption);
        return false;
    case diskette::FreeSpaceVerdict::Enough:
        freeBytes_ = diskette::FreeBytes(*free);
        return true;
    }
    return false;
}

// Must follow ShowScreen, which writes its own text into the same label.
void CREATE_OSTREL_DIALOG::ShowRoom(bool reachedWithBack)
{
    ui_->smallText->setText(shown(diskette::RoomNote(
            diskette::ApproximateRoom(freeBytes_, imageBytes_.value_or(0)), reachedWithBack)));
}

bool CREATE_OSTREL_DIALOG::CopyOne(const fs::path &from, const fs::path &target, int progress,
                                   GaugeWindow &gauge)
{
    gauge.SetValue(progress);
    gauge.setFocus();
    pauseBetweenFiles();
    // The pause handles pending events, and a Cancel among them clears the flag, so it is tested
    // after the pause and before the file is copied. A cancelled copy returns false without a
    // message.
    if (!copying_)
        return false;
    if (!platform::copyFile(from, target, false)) {
        exclamation(diskette::CopyFailedText(from.string()), diskette::CopyFailedCaption);
        return false;
    }
    return true;
}

// Lists the folder before setting copying_, so a failed listing leaves the wizard in its normal
// state. The chosen data files belong to the second diskette only; for the first their count is 0,
// and the progress step is worked out from images and chosen files together.
bool CREATE_OSTREL_DIALOG::CopyDiskette()
{
    const std::string folderText = ImageFolderOf(disketteNumber_);
    const fs::path folder = platform::nativePath(folderText);
    const std::optional<std::vector<diskette::ImageEntry>> entries
            = diskette::ListImageFolder(folder);
    if (!entries) {
        exclamation(diskette::FolderListingFailedText(folderText), diskette::CopyFailedCaption);
        return false;
    }
    copying_ = true;
    const auto images = static_cast<std::int64_t>(entries->size());
    const std::int64_t chosen
            = disketteNumber_ == 2 ? static_cast<std::int64_t>(chosenFiles_.size()) : 0;
    const double step = diskette::ProgressStep(images + chosen);
    bool copied = true;
    {
        GaugeWindow gauge(this, diskette::GaugeTitle(disketteNumber_), false);
        gauge.SetRange(0, 100);
        gauge.SetValue(1);
        gauge.show();
        gauge.setFocus();
        pauseBetweenFiles();
        for (std::int64_t i = 0; copied && i < images; ++i) {
            const std::string &name = (*entries)[static_cast<std::size_t>(i)].name;
            copied = CopyOne(folder / name, drive_ / name, diskette::ImageFileProgress(i, step),
                             gauge);
        }
        // k counts from 1 for the progress calculation, so the first chosen file, k = 1, is
        // chosenFiles_[0]. Only the file name is kept, which puts the files directly into the
        // target folder.
        for (std::int64_t k = 1; copied && k <= chosen; ++k) {
            const fs::path from
                    = platform::nativePath(chosenFiles_[static_cast<std::size_t>(k - 1)]);
            copied = CopyOne(from, drive_ / from.filename(),
                             diskette::ChosenFileProgress(images, k, step), gauge);
        }
        if (copied) {
            gauge.SetValue(100);
            gauge.setFocus();
            pauseBetweenFiles();
        }
    }
    copying_ = false;
    return copied;
}

// A dismissed dialog leaves chosenFiles_ as it was. Next clears the list beforehand, so dismissing
// it there means no files to add.
void CREATE_OSTREL_DIALOG::ChooseFiles()
{
    OpenFileData data;
    data.filter = "Data Files (*.QKD)|*.qkd|Post Mortem (*.QKP)|*.qkp|All Data Files (*.QKD, "
                  "*.QKP)|*.qkd;*.qkp|";
    data.defaultExtension = "QKD";
    data.initialFolder = regparam::Read(library_, regparam::Data);
    std::vector<std::string> chosen;
    const std::string title = "Select Test Data Files to copy";
    const bool chose = chooser_ ? chooser_(data, title, true, chosen)
                                : RunFileDialog(this, data, title, true, chosen);
    if (!chose || chosen.empty())
        return;
    chosenFiles_ = std::move(chosen);
}

// The work of each step happens on leaving it. Buttons are disabled around slow work, because
// events handled meanwhile could otherwise start another step.
void CREATE_OSTREL_DIALOG::Next()
{
    switch (step_) {
    case 1:
        if (!WriteSettingsFile())
            return;
        ShowScreen(2);
        break;
    case 2:
        disketteNumber_ = 1;
        driveA_ = ui_->choice1->isChecked();
        drive_ = DriveFolder(driveA_);
        EnableButtons(false);
        if (FreeSpaceTest())
            ShowScreen(3);
        EnableButtons(true);
        break;
    case 3:
    case 6: {
        const int step = step_;
        // The buttons are disabled one by one and Cancel is left out, since it is the way to stop
        // a running copy.
        ui_->backButton->setEnabled(false);
        ui_->nextButton->setEnabled(false);
        ui_->helpButton->setEnabled(false);
        const bool copied = CopyDiskette();
        EnableButtons(true);
        if (copied)
            ShowScreen(step == 3 ? 4 : 7);
        break;
    }
    case 4:
        disketteNumber_ = 2;
        EnableButtons(false);
        if (FreeSpaceTest()) {
            // The size of the second set is measured once and reused if the user comes back. A
            // folder that cannot be listed counts as 0 here; CopyDiskette lists it again and
            // reports the failure.
            if (!imageBytes_) {
                const auto entries
                        = diskette::ListImageFolder(platform::nativePath(ImageFolderOf(2)));
                imageBytes_ = entries ? diskette::TotalSize(*entries) : 0;
            }
            ShowScreen(5);
            ShowRoom(false);
        }
        EnableButtons(true);
        break;
    case 5: {
        addFiles_ = false;
        const bool yes = ui_->choice1->isChecked();
        chosenFiles_.clear();
        if (yes)
            ChooseFiles();
        if (!chosenFiles_.empty()) {
            addFiles_ = true;
            std::int64_t total = 0;
            for (const std::string &path : chosenFiles_) {
                // A file that does not open adds nothing here and fails the copy later.
                std::error_code error;
                const fs::path file = platform::nativePath(path);
                if (!std::ifstream(file, std::ios::binary).is_open())
                    continue;
                const std::uintmax_t size = fs::file_size(file, error);
                if (!error)
                    total += diskette::FreeBytes(size);
            }
            // Files that fill the room exactly are accepted: with room for 500000 bytes, a total
            // of 500000 passes and 500001 does not. When refused, the wizard stays on step 5, and
            // the next press starts with an empty list.
            if (diskette::RoomForFiles(freeBytes_, imageBytes_.value_or(0)) < total) {
                exclamation(diskette::FilesTooLargeText(total), diskette::FilesTooLargeCaption);
                return;
            }
        }
        ShowScreen(6);
        break;
    }
    case 7:
        accept();
        break;
    default:
        break;
    }
}

// Steps 3 and 4 both return to the drive choice, from where Next starts again with the first
// diskette.
void CREATE_OSTREL_DIALOG::Back()
{
    switch (step_) {
    case 2:
        ShowScreen(1);
        break;
    case 3:
    case 4:
        ShowScreen(2);
        break;
    case 5:
        ShowScreen(4);
        break;
    case 6:
        ShowScreen(5);
        ShowRoom(true);
        break;
    default:
        break;
    }
}

void CREATE_OSTREL_DIALOG::CancelPressed()
{
    reject();
}

// Cancel, Escape and closing the window all arrive here. During a copy the call only clears the
// flag, which CopyOne checks, so a second call after the copy has ended is needed to close the
// wizard.
void CREATE_OSTREL_DIALOG::reject()
{
    // The copy ends before its next file and cleans up; the wizard stays.
    if (copying_) {
        copying_ = false;
        return;
    }
    QDialog::reject();
}
