#pragma once

#include "viewer/dialogs/open_test_data_dialog.h"

#include <QDialog>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MX610;

namespace Ui {
class DisketteWizard;
}

// "Create Test Data Diskettes": seven screens that copy the first image folder (with the
// settings file of report headings) onto one diskette and the second image folder with the
// test data files the user picks onto another. The drives are folders named by the viewer's
// values "Diskette A Folder" and "Diskette B Folder". A copy that goes wrong says which folder
// or file failed and stays on its screen, so Next tries the whole diskette again.
class CREATE_OSTREL_DIALOG : public QDialog
{
    Q_OBJECT

public:
    static constexpr std::string_view DriveAValue = "Diskette A Folder";
    static constexpr std::string_view DriveBValue = "Diskette B Folder";

    CREATE_OSTREL_DIALOG(QWidget *parent, const MX610 &library);
    ~CREATE_OSTREL_DIALOG() override;

    // Bytes free in a target folder (the platform's query when empty); nothing when it fails.
    using FreeSpaceQuery
            = std::function<std::optional<std::uint64_t>(const std::filesystem::path &folder)>;
    void SetFreeSpaceQuery(FreeSpaceQuery query) { freeSpace_ = std::move(query); }
    // The test data file selection (Qt's file dialog when empty).
    void SetFileChooser(FileListDialogRunner chooser) { chooser_ = std::move(chooser); }
    void SetHelpOpener(std::function<void()> opener) { helpOpener_ = std::move(opener); }

    void Next();
    void Back();
    // While a copy runs it stops the copy before its next file; else it closes the wizard.
    void CancelPressed();
    // Escape and closing the window count as Cancel.
    void reject() override;

    int Step() const { return step_; }
    int DisketteNumber() const { return disketteNumber_; }
    // The folder that stands for drive A or B.
    static std::filesystem::path DriveFolder(bool driveA);

private:
    void ShowScreen(int step);
    void EnableButtons(bool enabled);
    bool WriteSettingsFile();
    bool FreeSpaceTest();
    bool CopyDiskette();
    bool CopyOne(const std::filesystem::path &from, const std::filesystem::path &target,
                 int progress, class GaugeWindow &gauge);
    void ShowRoom(bool reachedWithBack);
    void ChooseFiles();
    std::string ImageFolderOf(int disketteNumber) const;

    std::unique_ptr<Ui::DisketteWizard> ui_;
    const MX610 &library_;
    int step_ = 1;
    bool driveA_ = true;
    bool addFiles_ = true;
    bool copying_ = false;
    std::int64_t freeBytes_ = 0;
    std::optional<std::int64_t> imageBytes_;
    std::vector<std::string> chosenFiles_; // full paths
    int disketteNumber_ = 1;
    std::filesystem::path drive_;
    FreeSpaceQuery freeSpace_;
    FileListDialogRunner chooser_;
    std::function<void()> helpOpener_;
};
