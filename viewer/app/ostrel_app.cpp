#include "viewer/app/ostrel_app.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/placement.h"
#include "viewer/core/status_texts.h"
#include "viewer/core/tool_command.h"
#include "viewer/core/version_check.h"
#include "viewer/core/view_rules.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/core/viewer_settings.h"
#include "viewer/dialogs/about_dialog.h"
#include "viewer/dialogs/print_setup_dialog.h"
#include "viewer/dialogs/qk_tprinter.h"
#include "viewer/dialogs/tools_dialog.h"
#include "viewer/document/test_document.h"
#include "viewer/frame/application_loop.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/output/print_job.h"
#include "viewer/plot/draw_window.h"
#include "viewer/resources/main_menu.h"
#include "viewer/table/tab_win.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/qt/windows1252.h"
#include "platform/shell_execute.h"
#include "qklib/config.h"
#include "support/channel_page.h"
#include "support/registry_values.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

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

// The commands of the menu, keys and tool bar whose parts of the viewer come later, with the
// part that brings each.
// clang-format off
// clang-format on

} // namespace

void EndApplicationLoop(int exitCode)
{
    if (loopRunning)
        QCoreApplication::exit(exitCode);
}

ostrelApp::ostrelApp(MX610 &library)
    : library_(library)
{
    TheApplication = this;
    CurrentScreen = 0;
    openFileData_.filter = std::string(TestDataFilter);
    openFileData_.defaultExtension = "QKD";
    lastFolder_ = regparam::Read(library_, regparam::Data);
    openFileData_.initialFolder = lastFolder_;
    BuildCommandTable();
}

ostrelApp::~ostrelApp()
{
    // The frame cleans up (the data window leaves the process registry) while the binding is
    // still there; the document goes after the windows that observe it.
    delete frame_;
    frame_ = nullptr;
    dataWindow_ = nullptr;
    document_.reset();
    if (TheApplication == this)
        TheApplication = nullptr;
}

bool ostrelApp::InitInstance()
{
    // Nothing else is asked of a library that fails the check: an old copy may not behave.
    const std::string versionText = view::LibraryText(library_.GetMx610Version());
    const LibraryVersion version = SplitLibraryVersion(versionText);
    if (!IsLibraryVersionAccepted(version)) {
        platform::messageBox(WrongVersionMessage(version), WrongVersionCaption,
                             platform::MB_OK | platform::MB_ICONSTOP | platform::MB_TASKMODAL);
        platform::postQuitMessage(0);
        return false;
    }

    InitMainWindow();

    document_->SetAutoRefresh(startupSwitch("Auto Data Refresh", "0"));
    document_->SetPrintHeaderPage(startupSwitch("Print Header Pg", "1"));
    document_->SetPrintColumnData(startupSwitch("Print column data", "1"));
    return true;
}

void ostrelApp::InitMainWindow()
{
    document_ = std::make_unique<TestDocument>(library_);
    dataWindow_ = new TAB_WIN(*document_);
    dataWindow_->SetViewFolder([this] { return lastFolder_; });
    // The plot window's menu and keys offer the viewer's commands too, in the states the main
    // menu shows them.
    dataWindow_->SetPlotApplication({
            [this](int id) { return commands_.Run(id); },
            [this](int id) { return commands_.IsEnabled(id); },
            [this](int id) -> std::optional<bool> {
                const QAction *action = frame_ ? frame_->CommandAction(id) : nullptr;
                if (action == nullptr || !action->isCheckable())
                    return std::nullopt;
                return action->isChecked();
            },
    });
    frame_ = new SDIDecFrame(commands_, dataWindow_, MainTitle);
    ObserveDocument();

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
    frame_->SetPlacement(ChoosePlacement(stored, shiftHeld, fallback, screens));
    frame_->setWindowIcon(frame_->style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    statusBar_ = frame_->statusBar();
    QFont statusFont = statusBar_->font();
    statusFont.setPointSize(8);
    statusBar_->setFont(statusFont);
    statusMessage_ = new QLabel(statusBar_);
    statusBar_->addWidget(statusMessage_, 1);
    testedOnGadget_ = makeGadget(statusBar_, 21);
    configGadget_ = makeGadget(statusBar_, 30);
    pageGadget_ = makeGadget(statusBar_, 7);
    // A menu hint takes the whole bar while it shows, as the desktop's status bar does, so a
    // long one is not cut at the gadgets.
    connect(statusBar_, &QStatusBar::messageChanged, this, [this](const QString &message) {
        for (QLabel *gadget : {testedOnGadget_, configGadget_, pageGadget_})
            gadget->setVisible(message.isEmpty());
    });

    BuildToolBar(frame_);
    InstallMenuUpdates();
}

void ostrelApp::ObserveDocument()
{
    TestDocument *document = document_.get();
    connect(document, &TestDocument::channelOrderChanged, this, [this] {
        // The View menu's page items carry the page names of the order.
        for (int page = 0; page < DisplayGroupCount; ++page) {
            const std::string name
                    = channelorder::readChannelPage(document_->ChannelOrder(), page).name;
            frame_->SetMenuItemText(cmd::CM_SCREEN_FIRST + page, view::ScreenMenuText(name, page));
        }
    });
    connect(document, &TestDocument::lineCountChanged, this,
            [this](std::int32_t, std::int32_t lines) { ShowLineCount(lines); });
    connect(document, &TestDocument::recordedLinesKnown, this,
            [this](std::int32_t shown, std::int32_t recorded) {
                ShowStatusMessage(view::LinesTotalWithRecordedText(shown, recorded));
            });
    connect(document, &TestDocument::autoRefreshChanged, this,
            [this](bool on) { frame_->CheckMenuItem(cmd::CM_AUTODATAREFRESH, on); });
    connect(dataWindow_, &TAB_WIN::positionChanged, this, &ostrelApp::ShowPageNumber);
    // A page picked in the channel order dialogs is the page shown.
    connect(dataWindow_, &TAB_WIN::screenShown, this, [this](int) {
        UpdateCheckMarks();
        ShowPageNumber();
    });
    connect(frame_, &SDIDecFrame::filesDropped, this, &ostrelApp::EvDropFiles);
}

void ostrelApp::BuildCommandTable()
{
    using namespace cmd;
    const auto view = [this](int) { ViewCurrentTest(); };
    commands_.Add(CM_VIEWCURRENT, view);
    commands_.Add(CM_VIEWCURRENT_TB, view);
    const auto viewSaved = [this](int) { CmViewSavedTest(); };
    commands_.Add(CM_VIEWSAVED, viewSaved);
    commands_.Add(CM_VIEWSAVED_TB, viewSaved);
    commands_.Add(CM_ABOUT, [this](int) { CmAbout(); });
    commands_.Add(CM_EXIT, [this](int) {
        if (frame_ != nullptr)
            frame_->close();
    });
    commands_.Add(CM_VIEWSTATUSBAR, [this](int id) { ToggleBar(statusBar_, id); });
    commands_.Add(CM_VIEWTOOLBAR, [this](int id) { ToggleBar(toolBar_, id); });
    commands_.Add(CM_FORWARDTOMAIN, [this](int) { CmForwardToMainProgram(); });
    commands_.Add(CM_REBUILDTOOLS, [this](int) {
        if (frame_ == nullptr)
            return;
        mainmenu::RebuildToolsMenu(mainmenu::ToolsMenu(frame_->menuBar()),
                                   mainmenu::SortedToolItems(mainmenu::ReadToolNames()),
                                   [this](int tool) { Command(tool); });
    });
    // The user programs of the Tools menu are the frame's to run.
    commands_.AddRange(CM_TOOL_FIRST, CM_TOOL_FIRST + ToolCommandCount - 1, [this](int id) {
        if (frame_ != nullptr)
            frame_->RunTool(id);
    });
    // The Tools editor; the menus follow what it saved once it closes.
    commands_.Add(CM_TOOLSCONFIGURE, [this](int) {
        ToolsDialog dialog(frame_, regparam::Read(library_, regparam::Programs));
        RunDialog(dialog);
        Command(CM_REBUILDTOOLS);
        if (dataWindow_ != nullptr && dataWindow_->PlotWindow() != nullptr)
            dataWindow_->PlotWindow()->PostCommand(CM_REBUILDTOOLS);
    });

    // What needs a shown test is enabled while the viewer names one.
    AddSaveCommands();
    const auto shown = [this] { return !shownFileLabel_.empty(); };
    commands_.Add(
            CM_PRINT, [this](int) { CmPrint(); }, shown);
    commands_.Add(
            CM_PRINTSETUP, [this](int) { CmPrintSetup(); }, shown);
    commands_.Add(
            CM_SPECIFICATIONS,
            [this](int) {
                if (dataWindow_ != nullptr)
                    dataWindow_->OpenSpecDialog();
            },
            shown);
    // The plot window, opened and closed in turn; its menu item is checked while it is open.
    commands_.Add(
            CM_PLOT,
            [this](int) {
                if (dataWindow_ == nullptr)
                    return;
                dataWindow_->ShowPlotWindow(dataWindow_->IsPlotWindowOpen() ? 0 : 1);
                if (frame_ != nullptr)
                    frame_->CheckMenuItem(CM_PLOT, dataWindow_->IsPlotWindowOpen());
            },
            shown);
    // The column statistics window, turned on or off by the data window while lines are shown.
    const auto columns = [this](int) {
        if (dataWindow_ != nullptr)
            platform::postMessage(dataWindow_->Handle(), viewermsg::ColumnWindowMessage, 0, 0);
    };
    const auto lines = [this] { return document_ != nullptr && document_->LineCount() > 0; };
    commands_.Add(CM_AVERAGECOLUMNS, columns, lines);
    commands_.Add(CM_COLUMNS_TB, columns, lines);

    // Close, the channel order, the screens, the preferences, the other programs, help.
    AddMenuCommands();
    AddAverageCommands();
    AddPostProcessCommand();
    AddOverlayCommands();
    // The plot window's keys, tiling, zoom and the context menu key, through the data window.
    AddDataWindowCommands();
}

void ostrelApp::ToggleBar(QWidget *bar, int id)
{
    if (bar == nullptr || frame_ == nullptr)
        return;
    const bool show = bar->isHidden();
    bar->setVisible(show);
    frame_->CheckMenuItem(id, show);
}

void ostrelApp::BuildToolBar(SDIDecFrame *target)
{
    toolBar_ = new QToolBar(target);
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setFloatable(false);
    toolBar_->setMovable(false);
    QFont font = toolBar_->font();
    font.setPointSize(10);
    toolBar_->setFont(font);
    target->addToolBar(Qt::TopToolBarArea, toolBar_);
    target->SetToolBar(toolBar_);
    mainmenu::BuildToolBarButtons(
            toolBar_, [this](int id) { Command(id); },
            [this](int id) { return commands_.IsEnabled(id); }, screenButtons_);
}

bool ostrelApp::Start()
{
    if (!InitInstance())
        return false;
    frame_->SetupWindow();
    if (frame_->IsCleanedUp())
        return false;
    if (!frame_->isVisible()) {
        // A start asked to be minimised stays so; every other show value shows it normally.
        if (platform::startupShowValue() == platform::SW_SHOWMINIMIZED)
            frame_->showMinimized();
        else
            frame_->show();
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
    if (dataWindow_ != nullptr)
        setGadgetText(pageGadget_, PageNumberText(dataWindow_->TopLine()));
}

void ostrelApp::ShowConfigName()
{
    const char *name = library_.GetConfigFilename(1, 0);
    const std::string text = name != nullptr ? ConfigNameText(view::LibraryText(name).c_str())
                                             : ConfigNameText(nullptr);
    setGadgetText(configGadget_, text);
}

void ostrelApp::ShowTestedOn()
{
    if (!document_ || document_->LineCount() == 0) {
        ClearTestedOn();
        return;
    }
    // The line found is the loaded test's current one, whose channels are read below.
    const std::int32_t line
            = FirstDataLine(document_->LineCount(), [this](std::int32_t candidate) {
                  return library_.LoadStoredDataFrame(candidate, 0) == 0;
              });
    if (line == 0) {
        ClearTestedOn();
        return;
    }
    // The loaded test's date (month, day, year) and time (hour, minute) channels.
    const auto value = [this](std::uint16_t channel) {
        return library_.GetChannelValue(qklib::LoadedSource, channel);
    };
    setGadgetText(testedOnGadget_,
                  TestedOnText(value(233), value(234), value(232), value(200), value(201)));
}

void ostrelApp::ShowLineCount(std::int32_t lines)
{
    ShowStatusMessage(LineCountText(lines));
}

void ostrelApp::ShowStatusMessage(const std::string &text)
{
    setGadgetText(statusMessage_, text);
}

void ostrelApp::ClearPageNumber()
{
    setGadgetText(pageGadget_, {});
}

void ostrelApp::ClearConfigName()
{
    setGadgetText(configGadget_, {});
}

void ostrelApp::ClearTestedOn()
{
    setGadgetText(testedOnGadget_, {});
}

void ostrelApp::CmAbout()
{
    // A replacement About program in the suite's Programs folder takes the place of the box.
    const std::string programs = regparam::Read(library_, regparam::Programs);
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
    AboutDialog dialog(frame_);
    dialog.exec();
}

void ostrelApp::EvDropFiles(const QStringList &paths)
{
    // Only the last file is kept: the next View Saved Test proposes it. Nothing is opened.
    if (paths.isEmpty())
        return;
    const QByteArray name = QFile::encodeName(paths.last());
    openFileData_.fileName.assign(name.constData(), static_cast<std::size_t>(name.size()));
}
