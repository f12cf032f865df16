// qk_viewer_demo [--image OUT.png | --print | --plot OUT.png [--plot-pdf OUT.pdf]
//                 [--overlay FILE.QKD]...] FILE.QKD:
// the viewer as a user starts it, with a saved test shown. With --image it shows the test
// offscreen and saves an image of the main window instead of waiting for the user; with --print
// it prints the test offscreen through the printer program as File > Print does and ends when
// the printers have; with --plot it ticks the channels of the first page for plotting (as the
// channel order dialog does), opens the plot window with the overlays shown and saves an image
// of it (and, with --plot-pdf, the chart as a PDF). The exit code is 0 when the test was shown
// (and the image saved, or the printers started). The image run leaves the viewer's stored
// placement as it found it: its offscreen screen's size is nobody's, and the next real start would
// open in it.

#include "viewer/app/ostrel_app.h"
#include "viewer/core/channel_order_pages.h"
#include "viewer/core/math_error_hook.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/document/overlay_slots.h"
#include "viewer/document/test_document.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/output/print_job.h"
#include "viewer/plot/chart/qcp_chart.h"
#include "viewer/plot/draw_window.h"
#include "viewer/table/tab_win.h"

#include "datamodel/mx610.h"
#include "platform/qt/message_bridge.h"
#include "platform/qt/qt_message_box.h"
#include "platform/registry.h"
#include "support/registry_values.h"

#include <QApplication>
#include <QPixmap>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char *PlacementValue = "TabWinSizePos";
constexpr const char *PlotPlacementValue = "PlotWinSizePos";

std::string settingsKey()
{
    return std::string(SuiteRootKey) + "\\" + std::string(OstrelSettingsKey);
}

// The stored placement's bytes, or nothing when there is none.
std::optional<std::string> storedPlacement(const char *name)
{
    platform::RegistryKey key;
    if (platform::RegistryKey::classesRoot().openKey(settingsKey(), platform::RegAccess::Read,
                                                     &key)
        != platform::RegStatus::Ok)
        return std::nullopt;
    platform::RegValue value;
    if (key.readValue(name, &value) != platform::RegStatus::Ok)
        return std::nullopt;
    return value.data;
}

void restorePlacement(const char *name, const std::optional<std::string> &placement)
{
    if (placement) {
        SetSuiteRegBinary(OstrelSettingsKey, name, *placement);
        return;
    }
    platform::RegistryKey key;
    if (platform::RegistryKey::classesRoot().openKey(settingsKey(), platform::RegAccess::ReadWrite,
                                                     &key)
        == platform::RegStatus::Ok)
        key.deleteValue(name);
}

// The shown test printed as File > Print does it without asking: the printer program started
// for the chosen groups; ends once every printer has.
int PrintShownTest(ostrelApp &viewer)
{
    viewer.PrintViaUtility();
    if (viewer.PrintJobs().empty()) {
        std::fprintf(stderr, "qk_viewer_demo: nothing was printed\n");
        return 6;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (!viewer.PrintJobs().empty()) {
        if (std::chrono::steady_clock::now() > until) {
            std::fprintf(stderr, "qk_viewer_demo: the printers did not end\n");
            return 7;
        }
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return 0;
}

// The plot of the shown test's first page with the overlays, saved as an image.
int SavePlot(ostrelApp &viewer, const std::vector<std::string> &overlays, const std::string &out,
             const std::string &pdf)
{
    // The first page becomes the power curve of the demo's engine runs, as a user sets it in
    // the channel order dialog: torque and power over speed, the barometer and the
    // displacement as specifications.
    std::array<std::uint8_t, channelorder::BlockSize> order = viewer.Document().ChannelOrder();
    channelorder::EditablePages pages(order);
    pages.SetName(0, "Power curve");
    const std::uint16_t channels[] = {1, 2, 100};
    pages.SetChannelCount(0, 3);
    for (int slot = 0; slot < 3; ++slot) {
        pages.SetChannel(0, slot, channels[slot]);
        pages.SetPlotted(0, slot, slot > 0);
        pages.SetScale(0, slot, 1.0f);
    }
    pages.SetSpecCount(0, 2);
    pages.SetSpecChannel(0, 0, 77);
    pages.SetSpecChannel(0, 1, 78);
    viewer.Document().ApplyChannelOrder(order);
    // The plot window shows the stored overlays' slots; the demo's are the given files.
    for (std::size_t i = 0; i < std::size_t(overlay::MaxOverlays); ++i)
        SetSuiteRegString(OstrelSettingsKey, overlay::OverlayValueName(int(i) + 1),
                          i < overlays.size() ? overlays[i] : std::string());
    TAB_WIN &table = *viewer.DataWindow();
    CurrentScreen = 0;
    table.ShowPlotWindow(1);
    TDrawWindow *plot = table.PlotWindow();
    if (plot == nullptr) {
        std::fprintf(stderr, "qk_viewer_demo: the plot window did not open\n");
        return 8;
    }
    for (std::size_t i = 0; i < overlays.size() && i < std::size_t(overlay::MaxOverlays); ++i)
        plot->OverlayCommand(overlay::FirstToggleId + int(i), 0);
    plot->resize(1100, 700);
    QApplication::processEvents();
    QApplication::processEvents();
    const bool saved = plot->grab().save(QString::fromStdString(out));
    // The chart's own vector export, as its Export Image command writes a PDF.
    auto *chart = dynamic_cast<QcpChart *>(plot->chart());
    const bool printed = pdf.empty() || (chart != nullptr && chart->exportImage(pdf));
    table.ShowPlotWindow(0);
    QApplication::processEvents();
    if (!saved || !printed) {
        std::fprintf(stderr, "qk_viewer_demo: cannot write %s\n",
                     saved ? pdf.c_str() : out.c_str());
        return 5;
    }
    return 0;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: qk_viewer_demo [--image OUT.png | --print | --plot OUT.png "
                 "[--plot-pdf OUT.pdf] [--overlay FILE.QKD]...] FILE.QKD\n");
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    std::string image;
    std::string plotImage;
    std::string plotPdf;
    std::vector<std::string> overlays;
    std::string file;
    bool print = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--image") == 0 && i + 1 < argc)
            image = argv[++i];
        else if (std::strcmp(argv[i], "--plot") == 0 && i + 1 < argc)
            plotImage = argv[++i];
        else if (std::strcmp(argv[i], "--plot-pdf") == 0 && i + 1 < argc)
            plotPdf = argv[++i];
        else if (std::strcmp(argv[i], "--overlay") == 0 && i + 1 < argc)
            overlays.push_back(argv[++i]);
        else if (std::strcmp(argv[i], "--print") == 0)
            print = true;
        else if (file.empty() && argv[i][0] != '-')
            file = argv[i];
        else
            return usage();
    }
    if (file.empty() || int(print) + int(!image.empty()) + int(!plotImage.empty()) > 1
        || ((!overlays.empty() || !plotPdf.empty()) && plotImage.empty()))
        return usage();
    // Every run that saves something runs offscreen; its window placements are nobody's.
    const bool offscreen = print || !image.empty() || !plotImage.empty();
    if (offscreen && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    platform::qt::MessageBridge bridge;
    // Offscreen nobody could answer a box: it goes to stderr with its default answer.
    if (!offscreen)
        platform::qt::installMessageBoxSink();

    auto binding = std::make_unique<MX610>();
    if (binding->GetHandle() == 0) {
        std::fprintf(stderr, "qk_viewer_demo: the interface library did not load\n");
        return 2;
    }
    Mx610 = binding.get();
    InstallMathErrorHook();
    const std::optional<std::string> placement = storedPlacement(PlacementValue);
    const std::optional<std::string> plotPlacement = storedPlacement(PlotPlacementValue);
    int result = 0;
    {
        ostrelApp viewer(*binding);
        if (!viewer.Start()) {
            std::fprintf(stderr, "qk_viewer_demo: the viewer did not start\n");
            result = 3;
        } else {
            const int code = viewer.ViewTestData(file.c_str());
            if (code != 0 && code != 7) {
                std::fprintf(stderr, "qk_viewer_demo: %s was not shown (code %d)\n", file.c_str(),
                             code);
                result = 4;
            } else if (print) {
                result = PrintShownTest(viewer);
            } else if (!plotImage.empty()) {
                result = SavePlot(viewer, overlays, plotImage, plotPdf);
            } else if (!image.empty()) {
                QApplication::processEvents();
                if (!viewer.Frame()->grab().save(QString::fromStdString(image))) {
                    std::fprintf(stderr, "qk_viewer_demo: cannot write %s\n", image.c_str());
                    result = 5;
                }
            } else {
                result = QApplication::exec();
            }
        }
    }
    if (!image.empty() || !plotImage.empty()) {
        restorePlacement(PlacementValue, placement);
        restorePlacement(PlotPlacementValue, plotPlacement);
    }
    Mx610 = nullptr;
    return result;
}
