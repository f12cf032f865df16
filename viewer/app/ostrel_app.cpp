#include "viewer/app/ostrel_app.h"

#include "viewer/dialogs/about_dialog.h"
#include "viewer/app/application_loop.h"
#include "viewer/core/command_ids.h"
#include "viewer/core/placement.h"
#include "viewer/resources/main_menu.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/core/status_texts.h"
#include "viewer/table/tab_win.h"
#include "viewer/core/tool_command.h"
#include "viewer/core/version_check.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/core/viewer_settings.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/qt/windows1252.h"
#include "platform/shell_execute.h"
#include "support/registry_values.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <cstring>
#include <filesystem>
#include <vector>

ostrelApp *TheApplication = nullptr;

namespace {

constexpr const char *MainTitle = "Halvex Data";
constexpr const char *PlacementValue = "TabWinSizePos";
constexpr std::size_t SettingSize = 512;

bool loopRunning = false;

// A start-up switch under Applications\Ostrel: on unless its text begins with '0'. A missing
// value is written with its default; a value that cannot be read counts as the default.
bool startupSwitch(const char *name, const char *fallback)
{
    const std::string text = ReadViewerValue(name, fallback, SettingSize);
    return text.empty() || text.front() != '0';
}

// The library's texts are read up to a bound, so a text without its terminator cannot run on.
std::string boundedText(const char *text)
{
    return text != nullptr ? std::string(text, strnlen(text, 260)) : std::string();
}

ScreenArea areaOf(const QRect &rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

std::vector<ScreenArea> screenAreas()
{
    std::vector<ScreenArea> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.push_back(areaOf(screen->geometry()));
    return areas;
}

void setGadgetText(QLabel *gadget, const std::string &text)
{
    if (gadget != nullptr)
        gadget->setText(platform::qt::fromWindows1252(text));
}

QLabel *makeGadget(QStatusBar *bar, int characters)
{
    auto *gadget = new QLabel(bar);
    gadget->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    gadget->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    gadget->setMinimumWidth(gadget->fontMetrics().averageCharWidth() * characters);
    bar->addPermanentWidget(gadget);
    return gadget;
}

} // namespace

void EndApplicationLoop(int exitCode)
{
    if (loopRunning)
        QCoreApplication::exit(exitCode);
}

ostrelApp::ostrelApp()
{
    TheApplication = this;
    CurrentScreen = 0;
    openFileData.filter = "Test data (*.QKD)|*.qkd|Raw data (*.0?\?)|*.0?\?|Post mortem (*.QKP)|"
                          "*.qkp|All data (*.QKD, *.0?\?, *.QKP)|*.qkd;*.0?\?;*.qkp|";
    openFileData.defaultExtension = "QKD";
    if (Mx610 != nullptr)
        lastFolder = regparam::Read(*Mx610, regparam::Data);
    openFileData.initialFolder = lastFolder;
}

ostrelApp::~ostrelApp()
{
    // The frame cleans up (the data window leaves the process registry) while the binding is
    // still there.
    delete frame;
    frame = nullptr;
    dataWindow = nullptr;
    if (TheApplication == this)
        TheApplication = nullptr;
}

bool ostrelApp::InitInstance()
{
    // Nothing else is asked of a library that fails the check: an old copy may not behave.
    const std::string versionText
            = boundedText(Mx610 != nullptr ? Mx610->GetMx610Version() : nullptr);
    const LibraryVersion version = SplitLibraryVersion(versionText);
    if (!IsLibraryVersionAccepted(version)) {
        platform::messageBox(WrongVersionMessage(version), WrongVersionCaption,
                             platform::MB_OK | platform::MB_ICONSTOP | platform::MB_TASKMODAL);
        platform::postQuitMessage(0);
        return false;
    }

    InitMainWindow();

    const bool autoRefresh = startupSwitch("Auto Data Refresh", "0");
    dataWindow->autoRefresh = autoRefresh ? 1 : 0;
    dataWindow->printHeaderPage = startupSwitch("Print Header Pg", "1") ? 1 : 0;
    dataWindow->printColumnData = startupSwitch("Print column data", "1") ? 1 : 0;
    frame->CheckMenuItem(cmd::CM_AUTODATAREFRESH, autoRefresh);
    return true;
}

void ostrelApp::InitMainWindow()
{
    dataWindow = new TAB_WIN();
    frame = new SDIDecFrame(*this, dataWindow, MainTitle);
    dataWindow->SetFrame(frame);

    const QScreen *primary = QGuiApplication::primaryScreen();
    const ScreenArea screen
            = primary != nullptr ? areaOf(primary->geometry()) : ScreenArea {0, 0, 800, 600};
    const WindowPlacement fallback = DefaultPlacement(screen);
    const bool shiftHeld = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    std::optional<std::string> stored;
    if (!shiftHeld) {
        // A missing value is written with the default, which is then what is read.
        std::string record = PlacementRecord(fallback);
        if (GetSuiteRegBinary(OstrelSettingsKey, PlacementValue, record, PlacementRecordSize,
                              true))
            stored = record;
    }
    const std::vector<ScreenArea> screens = screenAreas();
    frame->placement = ChoosePlacement(stored, shiftHeld, fallback, screens);
    // The frame's geometry is its client area's, the same that its clean-up stores, so that a
    // placement comes back exactly whatever the decorations of the desktop.
    frame->setGeometry(frame->placement.x, frame->placement.y, frame->placement.width,
                       frame->placement.height);
    frame->setWindowIcon(frame->style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    statusBar = frame->statusBar();
    QFont statusFont = statusBar->font();
    statusFont.setPointSize(8);
    statusBar->setFont(statusFont);
    statusMessage = new QLabel(statusBar);
    statusBar->addWidget(statusMessage, 1);
    testedOnGadget = makeGadget(statusBar, 21);
    configGadget = makeGadget(statusBar, 30);
    pageGadget = makeGadget(statusBar, 7);

    BuildToolBar(frame);
}

void ostrelApp::BuildToolBar(SDIDecFrame *target)
{
    toolBar = new QToolBar(target);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    QFont font = toolBar->font();
    font.setPointSize(10);
    toolBar->setFont(font);
    target->addToolBar(Qt::TopToolBarArea, toolBar);
    mainmenu::BuildToolBarButtons(
            toolBar, [this](int id) { Command(id); }, &ostrelApp::IsCommandAvailable,
            screenButtons);
}

bool ostrelApp::Start()
{
    if (!InitInstance())
        return false;
    frame->SetupWindow();
    if (frame->IsCleanedUp())
        return false;
    if (!frame->isVisible()) {
        // A start asked to be minimised stays so; every other show value shows it normally.
        if (platform::startupShowValue() == platform::SW_SHOWMINIMIZED)
            frame->showMinimized();
        else
            frame->show();
    }
    return true;
}

int ostrelApp::Run()
{
    if (!Start()) {
        // The quit request the failed start posted is taken, so nothing is left for the thread.
        platform::processPendingMessages();
        return 0;
    }
    loopRunning = true;
    const int exitCode = QApplication::exec();
    loopRunning = false;
    return exitCode;
}

void ostrelApp::ShowPageNumber()
{
    if (dataWindow != nullptr)
        setGadgetText(pageGadget, PageNumberText(dataWindow->topLine));
}

void ostrelApp::ShowConfigName()
{
    if (Mx610 == nullptr)
        return;
    const char *name = Mx610->GetConfigFilename(1, 0);
    const std::string text = name != nullptr ? ConfigNameText(boundedText(name).c_str())
                                             : ConfigNameText(nullptr);
    setGadgetText(configGadget, text);
}

void ostrelApp::ShowTestedOn()
{
    if (Mx610 == nullptr || dataWindow == nullptr || dataWindow->LineCount() == 0) {
        ClearTestedOn();
        return;
    }
    // The line found is the loaded test's current one, whose channels are read below.
    const std::int32_t line = FirstDataLine(dataWindow->LineCount(), [](std::int32_t candidate) {
        return Mx610->LoadStoredDataFrame(candidate, 0) == 0;
    });
    if (line == 0) {
        ClearTestedOn();
        return;
    }
    setGadgetText(testedOnGadget,
                  TestedOnText(Mx610->GetChannelValue(1, 233), Mx610->GetChannelValue(1, 234),
                               Mx610->GetChannelValue(1, 232), Mx610->GetChannelValue(1, 200),
                               Mx610->GetChannelValue(1, 201)));
}

void ostrelApp::ShowLineCount(std::int32_t lines)
{
    ShowStatusMessage(LineCountText(lines));
}

void ostrelApp::ShowStatusMessage(const std::string &text)
{
    setGadgetText(statusMessage, text);
}

void ostrelApp::ClearPageNumber()
{
    setGadgetText(pageGadget, {});
}

void ostrelApp::ClearConfigName()
{
    setGadgetText(configGadget, {});
}

void ostrelApp::ClearTestedOn()
{
    setGadgetText(testedOnGadget, {});
}

bool ostrelApp::IsCommandAvailable(int id)
{
    switch (id) {
    case cmd::CM_VIEWCURRENT:
    case cmd::CM_VIEWCURRENT_TB:
    case cmd::CM_VIEWSAVED:
    case cmd::CM_VIEWSAVED_TB:
    case cmd::CM_ABOUT:
    case cmd::CM_EXIT:
    case cmd::CM_VIEWSTATUSBAR:
    case cmd::CM_VIEWTOOLBAR:
    case cmd::CM_CLOSEDATA:
    case cmd::CM_FORWARDTOMAIN:
    case cmd::CM_REBUILDTOOLS:
        return true;
    default:
        return IsToolCommand(id);
    }
}

void ostrelApp::Command(int id)
{
    if (!IsCommandAvailable(id))
        return;
    switch (id) {
    case cmd::CM_VIEWCURRENT:
    case cmd::CM_VIEWCURRENT_TB:
        ViewCurrentTest();
        return;
    case cmd::CM_VIEWSAVED:
    case cmd::CM_VIEWSAVED_TB:
        CmViewSavedTest();
        return;
    case cmd::CM_ABOUT:
        CmAbout();
        return;
    case cmd::CM_EXIT:
        if (frame != nullptr)
            frame->close();
        return;
    case cmd::CM_VIEWSTATUSBAR:
        if (statusBar != nullptr && frame != nullptr) {
            const bool show = statusBar->isHidden();
            statusBar->setVisible(show);
            frame->CheckMenuItem(id, show);
        }
        return;
    case cmd::CM_VIEWTOOLBAR:
        if (toolBar != nullptr && frame != nullptr) {
            const bool show = toolBar->isHidden();
            toolBar->setVisible(show);
            frame->CheckMenuItem(id, show);
        }
        return;
    case cmd::CM_CLOSEDATA:
        CmCloseData();
        return;
    case cmd::CM_FORWARDTOMAIN:
        CmForwardToMainProgram();
        return;
    case cmd::CM_REBUILDTOOLS:
        if (frame != nullptr) {
            mainmenu::RebuildToolsMenu(mainmenu::ToolsMenu(frame->menuBar()),
                                       mainmenu::SortedToolItems(mainmenu::ReadToolNames()),
                                       [this](int tool) { Command(tool); });
        }
        return;
    default:
        // The user programs of the Tools menu are the frame's to run.
        if (frame != nullptr) {
            platform::Message message;
            message.window = frame->Handle();
            message.message = platform::WM_COMMAND;
            message.wParam = static_cast<std::uint32_t>(id);
            frame->WindowProc(message);
        }
        return;
    }
}

void ostrelApp::CmAbout()
{
    // A replacement About program in the suite's Programs folder takes the place of the box.
    const std::string programs
            = Mx610 != nullptr ? regparam::Read(*Mx610, regparam::Programs) : std::string();
    if (!programs.empty()) {
        const std::optional<std::filesystem::path> program
                = platform::resolveProgramPath(programs + "\\QKAbout.exe");
        std::error_code error;
        if (program && std::filesystem::is_regular_file(*program, error)) {
            const std::string self = "\"" + platform::programFile().string() + "\"";
            platform::shellExecute("open", program->string(), self, {}, platform::SW_SHOWNORMAL);
            return;
        }
    }
    AboutDialog dialog(frame);
    dialog.exec();
}

void ostrelApp::EvDropFiles(const QStringList &paths)
{
    // Only the last file is kept: the next View Saved Test proposes it. Nothing is opened.
    if (paths.isEmpty())
        return;
    const QByteArray name = QFile::encodeName(paths.last());
    openFileData.fileName.assign(name.constData(), static_cast<std::size_t>(name.size()));
}
