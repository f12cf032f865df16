#pragma once

#include <QObject>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QAction;
class QLabel;
class QStatusBar;
class QToolBar;
class SDIDecFrame;
class TAB_WIN;

// The settings of View Saved Test's open dialog, kept between uses.
struct OpenFileData
{
    std::string filter; // "text|pattern|text|pattern|..."
    std::string defaultExtension;
    std::string initialFolder;
    std::string fileName; // in: proposed; out: chosen
};

// Runs an open dialog on the data with the title; true on OK with data.fileName the chosen
// path. The viewer shows a file dialog; tests put in their own choice.
using OpenDialogRunner = std::function<bool(OpenFileData &data, const std::string &title)>;

// The viewer's application object: owns the main frame (whose client is the data window), the
// status and tool bars, the texts of what is shown, and answers the main menu's commands.
// Texts are the suite's Windows-1252 bytes.
class ostrelApp : public QObject
{
    Q_OBJECT

public:
    // The name of the application; "Data" of the active system becomes the last folder.
    ostrelApp();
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

    SDIDecFrame *Frame() const { return frame; }
    TAB_WIN *DataWindow() const { return dataWindow; }

    // Status bar texts.
    void ShowPageNumber();
    void ShowConfigName();
    void ShowTestedOn();
    void ShowLineCount(std::int32_t lines);
    void ShowStatusMessage(const std::string &text);
    void ClearPageNumber();
    void ClearConfigName();
    void ClearTestedOn();

    // Every command of the menu, the tool bar, the accelerators and WM_COMMAND posted to the
    // main window. Commands that this build does not carry out are refused (and shown
    // disabled); IsCommandAvailable tells which.
    void Command(int id);
    static bool IsCommandAvailable(int id);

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

    // Fields.
    SDIDecFrame *frame = nullptr;
    TAB_WIN *dataWindow = nullptr; // owned by the frame as its client
    OpenFileData openFileData;
    OpenDialogRunner openDialog; // the file dialog unless a test replaced it
    std::string lastFolder; // initial folder of View Saved Test
    std::string shownFileLabel; // the shown test's path, "memory data", or empty
    std::string lastSavedPath;
    std::string caption = "ostrel";
    QToolBar *toolBar = nullptr;
    QStatusBar *statusBar = nullptr;
    QLabel *statusMessage = nullptr;
    QLabel *configGadget = nullptr;
    QLabel *pageGadget = nullptr;
    QLabel *testedOnGadget = nullptr;
    std::array<QAction *, 10> screenButtons {};
};

// The application object of the running viewer; null when none exists.
extern ostrelApp *TheApplication;

// The program's entry: single instance, binding, the application's run. The exit code.
int OwlMain(int argc, char *argv[]);
