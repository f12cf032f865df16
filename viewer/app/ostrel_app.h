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
};

// The application object of the running viewer; null when none exists.
extern ostrelApp *TheApplication;

// The program's entry: single instance, binding, the application's run. The exit code.
int OwlMain(int argc, char *argv[]);
