// qk_viewer_demo [--image OUT.png | --print] FILE.QKD: the viewer as a user starts it, with a
// saved test shown. With --image it shows the test offscreen and saves an image of the main
// window instead of waiting for the user; with --print it prints the test offscreen through the
// printer program as File > Print does and ends when the printers have. The exit code is 0 when
// the test was shown (and the image saved, or the printers started).
// The image run leaves the viewer's stored placement as it found it: its offscreen screen's
// size is nobody's, and the next real start would open in it.

#include "viewer/app/ostrel_app.h"
#include "viewer/core/math_error_hook.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/output/print_job.h"

#include "datamodel/mx610.h"
#include "platform/qt/message_bridge.h"
#include "platform/qt/qt_message_box.h"
#include "platform/registry.h"
#include "support/registry_values.h"

#include <QApplication>
#include <QPixmap>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr const char *PlacementValue = "TabWinSizePos";

std::string settingsKey()
{
    return std::string(SuiteRootKey) + "\\" + std::string(OstrelSettingsKey);
}

// The stored placement's bytes, or nothing when there is none.
std::optional<std::string> storedPlacement()
{
    platform::RegistryKey key;
    if (platform::RegistryKey::classesRoot().openKey(settingsKey(), platform::RegAccess::Read,
                                                     &key)
        != platform::RegStatus::Ok)
        return std::nullopt;
    platform::RegValue value;
    if (key.readValue(PlacementValue, &value) != platform::RegStatus::Ok)
        return std::nullopt;
    return value.data;
}

void restorePlacement(const std::optional<std::string> &placement)
{
    if (placement) {
        SetSuiteRegBinary(OstrelSettingsKey, PlacementValue, *placement);
        return;
    }
    platform::RegistryKey key;
    if (platform::RegistryKey::classesRoot().openKey(settingsKey(), platform::RegAccess::ReadWrite,
                                                     &key)
        == platform::RegStatus::Ok)
        key.deleteValue(PlacementValue);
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

int usage()
{
    std::fprintf(stderr, "usage: qk_viewer_demo [--image OUT.png | --print] FILE.QKD\n");
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    std::string image;
    std::string file;
    bool print = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--image") == 0 && i + 1 < argc)
            image = argv[++i];
        else if (std::strcmp(argv[i], "--print") == 0)
            print = true;
        else if (file.empty() && argv[i][0] != '-')
            file = argv[i];
        else
            return usage();
    }
    if (file.empty() || (print && !image.empty()))
        return usage();
    if ((print || !image.empty()) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    platform::qt::MessageBridge bridge;
    // Offscreen nobody could answer a box: it goes to stderr with its default answer.
    if (image.empty() && !print)
        platform::qt::installMessageBoxSink();

    auto binding = std::make_unique<MX610>();
    if (binding->GetHandle() == 0) {
        std::fprintf(stderr, "qk_viewer_demo: the interface library did not load\n");
        return 2;
    }
    Mx610 = binding.get();
    InstallMathErrorHook();
    const std::optional<std::string> placement = storedPlacement();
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
    if (!image.empty())
        restorePlacement(placement);
    Mx610 = nullptr;
    return result;
}
