#pragma once

#include "viewer/core/command_table.h"
#include "viewer/dialogs/open_test_data_dialog.h"

#include <QObject>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MX610;
class PAGE_SEL_DIALOG;
class PrintJob;
class QKTPrinter;
class QAction;
class QDialog;
class QLabel;
class QStatusBar;
class QToolBar;
class QWidget;
class SDIDecFrame;
class TAB_WIN;
class TestDocument;

// The viewer's application object: owns the document (what is shown), the command table, and
// the main frame (whose client is the data window) with its status and tool bars. It answers
// the main menu's commands and keeps the frame and status bar in step with the document, which
// it observes. Texts are the suite's Windows-1252 bytes.
class ostrelApp : public QObject
{
    Q_OBJECT

public:
    // The name of the application; "Data" of the active system becomes the last folder. Every
    // call into the interface library goes through the binding.
    explicit ostrelApp(MX610 &library);
    ~ostrelApp() override;

    // The library version check, then the main window and the viewer's start-up settings.
    // False when the program is to end without a main window (the quit request is posted).
    bool InitInstance();
    // Data window, frame, placement, icons, menu, status bar and tool bar.
    void InitMainWindow();
    void BuildToolBar(SDIDecFrame *frame);
    // InitInstance, then the frame's and the data window's set-up, and the frame shown. False
    // when the program is to end at once.
    bool Start();
    // Start, then the message loop until the main window is closed; the loop's exit code.
    int Run();

    SDIDecFrame *Frame() const { return frame_; }
    TAB_WIN *DataWindow() const { return dataWindow_; }
    TestDocument &Document() const { return *document_; }
    // Every command of the menu, the tool bar, the accelerators and WM_COMMAND posted to the
    // main window. Commands that this build does not carry out are held without a handler
    // (and shown disabled).
    const CommandTable &Commands() const { return commands_; }
    void Command(int id) const { commands_.Run(id); }

    // Status bar texts.
    void ShowPageNumber();
    void ShowConfigName();
    void ShowTestedOn();
    void ShowLineCount(std::int32_t lines);
    void ShowStatusMessage(const std::string &text);
    void ClearPageNumber();
    void ClearConfigName();
    void ClearTestedOn();

    void CmAbout();
    // Files dropped on the main window: the last one is proposed by the next View Saved Test;
    // nothing is opened.
    void EvDropFiles(const QStringList &paths);

    // Viewing.
    void CmViewSavedTest();
    int ViewSavedTest(const char *title, const char *proposedFile);
    void ViewCurrentTest();
    int ViewTestData(const char *path);
    int OnViewFile(std::uint32_t wParam, const char *path);
    int ViewInternalFile(std::int32_t slot, std::int32_t length);
    // The same views, then Print when the test loaded (0 or 7). The print, which may ask for
    // its options first, runs once the caller has its answer: a program that asked is not held
    // by the dialog.
    int ViewAndPrintFile(std::uint32_t wParam, const char *path);
    int ViewPrintInternalFile(std::int32_t slot, std::int32_t length);
    // The plot window's keys, tiling, zoom, the context menu key and the command answered with
    // nothing, carried out by the data window (ostrel_app_remote.cpp).
    void AddDataWindowCommands();
    void CmForwardToMainProgram();
    void CmCloseData();
    void UpdateCheckMarks();

    // Printing: the printer program started for the chosen channel groups of the shown test.
    // Print asks first when "Prompt before print" says so; Print Setup always asks, and prints
    // only when the user leaves it with Print.
    void CmPrint();
    void CmPrintSetup();
    // True only when the user closed Print Setup with Print; Apply keeps the settings too.
    bool EditPrintOptions();
    void PrintViaUtility();
    // The printer the user chose, made on first use.
    QKTPrinter *GetPrinter();
    // Runs Print Setup to its end and gives its result; exec unless a test replaced it.
    using PrintSetupRunner = std::function<int(PAGE_SEL_DIALOG &dialog)>;
    void SetPrintSetupRunner(PrintSetupRunner runner) { printSetupRunner_ = std::move(runner); }
    // The prints whose printers still run.
    const std::vector<std::unique_ptr<PrintJob>> &PrintJobs() const { return printJobs_; }

    // The open dialog of View Saved Test; the file dialog unless a test replaced it.
    void SetOpenDialog(OpenDialogRunner runner) { openDialog_ = std::move(runner); }
    const OpenFileData &OpenData() const { return openFileData_; }
    // The initial folder of View Saved Test.
    const std::string &LastFolder() const { return lastFolder_; }
    // The shown test's path, "memory data", or empty.
    const std::string &ShownFileLabel() const { return shownFileLabel_; }
    const std::string &Caption() const { return caption_; }

    QToolBar *ToolBar() const { return toolBar_; }
    QStatusBar *StatusBar() const { return statusBar_; }
    const QLabel *StatusMessage() const { return statusMessage_; }
    const QLabel *ConfigGadget() const { return configGadget_; }
    const QLabel *PageGadget() const { return pageGadget_; }
    const QLabel *TestedOnGadget() const { return testedOnGadget_; }
    const std::array<QAction *, 10> &ScreenButtons() const { return screenButtons_; }

private:
    void BuildCommandTable();
    void ObserveDocument();
    void ToggleBar(QWidget *bar, int id);
    void SwitchAutoRefreshOff();

    void PrintJobFinished(PrintJob *job);

    MX610 &library_;
    std::unique_ptr<TestDocument> document_;
    CommandTable commands_;
    SDIDecFrame *frame_ = nullptr;
    TAB_WIN *dataWindow_ = nullptr; // owned by the frame as its client
    OpenFileData openFileData_;
    OpenDialogRunner openDialog_;
    std::string lastFolder_;
    std::string shownFileLabel_;
    std::string caption_ = "ostrel";
    QToolBar *toolBar_ = nullptr;
    QStatusBar *statusBar_ = nullptr;
    QLabel *statusMessage_ = nullptr;
    QLabel *configGadget_ = nullptr;
    QLabel *pageGadget_ = nullptr;
    QLabel *testedOnGadget_ = nullptr;
    std::array<QAction *, 10> screenButtons_ {};
    std::unique_ptr<QKTPrinter> printer_;
    PAGE_SEL_DIALOG *printDialog_ = nullptr; // while Print Setup runs
    PrintSetupRunner printSetupRunner_;
    std::vector<std::unique_ptr<PrintJob>> printJobs_;

    // Application menu commands (ostrel_app_commands.cpp, ostrel_app_preferences.cpp).
public:
    // Close, with the live update switched off (and the user told) first.
    void CmCloseDataCommand();
    // Channel order, or with Shift held the factory defaults.
    void CmChannelOrder();
    void CmRestoreFactoryDefaults();
    // The question answered Yes: the viewer's settings, the plot settings files and
    // "X-axis Unsorted". False when a part could not be restored (the user was told).
    bool RestoreFactoryDefaults();
    void CmScreen(int id);
    void UpdateScreenButtons(int id);
    void CmShowCurrentData();
    void CmShowDatabase();
    void CmCommunications();
    void CmRecordDataLine();
    void ToggleAutoDataRefresh();
    void CmPrintCurrentTest();
    void CmPrintSavedTest();
    void CmPlaybackCurrentTest();
    void CmPlaybackSavedTest();
    void CmPlaybackButton();
    void PlaybackFile(const std::string &path);
    bool IsSavedFileShown() const;
    void CmCustomerDataPack();
    void CmLumaro();
    void CmLumaroSetup();
    void CmHeadings();
    void CmTestDescription();
    void CmHelpContents();
    void CmHelpUsing();
    void CmWebLink(int id);
    // The preferences: each value read with its default (written when missing) and turned.
    void TogglePreference(int id);
    void ToggleLibraryFlag(std::uint32_t parameter);
    // Writes "true" or "false" under a value name of Applications\Halvex.
    static bool WriteHalvexFlag(const std::string &name, bool on);
    // The menu's check marks, the channel order item's text (Shift) and every item's enabling,
    // as the settings and the shown test now stand; run whenever a menu opens.
    void UpdateCommandItems();

    // Replaceable by tests: the modal runs of the dialogs (exec otherwise), the Shift key, the
    // opener of web addresses, the pause after starting the main test program, the Lumaro
    // client's file dialog.
    using DialogRunner = std::function<int(QDialog &dialog)>;
    void SetDialogRunner(DialogRunner runner) { dialogRunner_ = std::move(runner); }
    void SetShiftState(std::function<bool()> state) { shiftState_ = std::move(state); }
    // Web addresses and the files Lumaro... processed go to the desktop's opener.
    void SetDesktopOpener(std::function<bool(const std::string &target)> opener)
    {
        desktopOpener_ = std::move(opener);
    }
    void SetStartPause(std::function<void(int ms)> pause) { startPause_ = std::move(pause); }
    using LumaroProcessor = std::function<bool(const std::string &path)>;
    void SetLumaroProcessor(LumaroProcessor processor) { lumaroProcessor_ = std::move(processor); }

private:
    void AddMenuCommands();
    void InstallMenuUpdates();
    bool ShiftHeld() const;
    int RunDialog(QDialog &dialog);
    // The link is live and the controller holds recorded lines, or there is no controller
    // (system type 99), whose example data stand for them.
    bool Savable() const;
    bool DatabaseOn() const;
    // Places the text in a transmit slot and sends or posts the notice with it; the slot is
    // freed again when the notice did not arrive.
    void NotifyWithSlot(std::uint32_t window, std::uint32_t message, const std::string &text,
                        bool send);
    DialogRunner dialogRunner_;
    std::function<bool()> shiftState_;
    std::function<bool(const std::string &target)> desktopOpener_;
    std::function<void(int ms)> startPause_;
    LumaroProcessor lumaroProcessor_;

    // Saving and export.
public:
    // The controller's recorded data (with system type 99 the "Example Memory Data" file) as a
    // new QKD file under the proposed numbered name or the one chosen in the dialog, then the
    // Lumaro filter, the view when asked. True only when a file was made.
    bool SaveRecordedData(bool viewAfterSaving);
    // The first free "<Data>\\<FName><number>.QKD" from "Man. Inc. Data Number" up: the name in
    // result and the number used; -1 and an empty result when no name can be proposed.
    int DefaultDataFileName(std::string &result);
    // The shown saved file copied to a new name, which becomes the shown file.
    void SaveTestAs();
    // The shown test as a comma separated text file, opened by the desktop unless Shift is held.
    void ExportCsv();
    // Save, the combined save commands, Save As and Export in the command table.
    void AddSaveCommands();
    // The save dialogs (Save Recorded Data, Save Test As, Export); Qt's unless a test replaced it.
    // The runner is a SaveDialogRunner (viewer/dialogs/save_file_dialog.h).
    using SaveRunner = std::function<bool(QWidget *, OpenFileData &, const std::string &)>;
    void SetSaveDialog(SaveRunner runner) { saveDialog_ = std::move(runner); }
    // Opens an exported file; the desktop's "open" unless a test replaced it.
    void SetExportOpener(std::function<void(const std::string &path)> opener)
    {
        exportOpener_ = std::move(opener);
    }
    // The last file SaveRecordedData made.
    const std::string &LastSavedPath() const { return lastSavedPath_; }

private:
    bool RunSaveDialog(QWidget *parent, OpenFileData &data, const std::string &title);
    SaveRunner saveDialog_;
    std::function<void(const std::string &path)> exportOpener_;
    std::string lastSavedPath_;

    // Overlays from the main window (ostrel_app_overlay.cpp): the current test saved into the
    // Temp folder and overlaid, the recorded data saved and overlaid, saved tests chosen and
    // overlaid. Each opens the plot window first when data is shown and none is open, and asks
    // once more; a plot window that still does not open ends it with a box.
public:
    void AddOverlayCommands();
    void CmOverlayCurrentTest();
    void CmSaveAndOverlay();
    void CmOverlaySavedTest();

private:
    // True when the command may go on; false when it has asked for the plot window first (or
    // gave up, the plot window not opening).
    bool PlotWindowReadyFor(int id);
    int overlayRetry_ = 0; // the command asked once more for the plot window

    // Averaging of tests (ostrel_app_average.cpp).
public:
    void AddAverageCommands();
    // Average Tests...: the files chosen, the reference dialog, the averaged file written
    // under the name chosen, the deletion question, the view and the database notices.
    void CmAverageTests();
    // Flips "Prompt to del avg file" and the document's flag.
    void TogglePromptDeleteAvg();
    // The multi-file open dialog of Average Tests...; Qt's unless a test replaced it.
    void SetAverageFileDialog(FileListDialogRunner runner)
    {
        averageFileDialog_ = std::move(runner);
    }

private:
    // The shown test loaded again into the library after the averaging loaded others.
    void RestoreShownTest();
    FileListDialogRunner averageFileDialog_;

    // Post Process (ostrel_app_post_process.cpp): the shown saved test smoothed, described and
    // given specifications into a new file, which is then shown.
public:
    void CmPostProcess();
    // The command with its work table, kept from run to run; made on first use.
    class PostProcessCommand &PostProcess();

private:
    void AddPostProcessCommand();
    std::shared_ptr<class PostProcessCommand> postProcess_;
};

// The application object of the running viewer; null when none exists.
extern ostrelApp *TheApplication;

// The program's entry: single instance, binding, the application's run. The exit code.
int OwlMain(int argc, char *argv[]);
