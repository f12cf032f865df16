// The background test data printer: one run prints one channel group of one QKD file. The
// starter passes the path as the whole parameter text and the group as the show value. The
// program has no window; the exit code tells how the run went, and a failure leaves one line on
// stderr and nothing on screen.

#include "datamodel/mx610.h"
#include "printer/command_line.h"
#include "printer/print_host.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

void report(const char *what)
{
    std::fprintf(stderr, "QKDataPrinter: %s\n", what);
}

int printRun(const StartRequest &request)
{
    const std::unique_ptr<MX610> library = std::make_unique<MX610>();
    if (library->GetHandle() == 0) {
        // The binding has said why on its own channels.
        return PrintExitNoLibrary;
    }
    try {
        CPrintHost host(*library, request.path, request.group, false);
        const int result = host.Print();
        if (result != PrintExitDone)
            report(PrintRefused(static_cast<PrintExitCode>(result)).what());
        return result;
    } catch (const FileTypeInvalid &) {
        report("the file is not a valid QKD file");
        return PrintExitInvalidFile;
    } catch (const PrintRefused &refused) {
        report(refused.what());
        return refused.code();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    try {
        const StartRequest request = ReadStartRequest(argc, argv);
        if (!IsPrintableGroup(request.group)) {
            // Nothing else is done for a start without a group.
            report(PrintRefused(PrintExitBadGroup).what());
            return PrintExitBadGroup;
        }
        // No display is needed: the printer draws only into its job.
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication application(argc, argv);
        return printRun(request);
    } catch (const std::exception &error) {
        report(error.what());
        return PrintExitException;
    } catch (...) {
        report("an unknown exception ended the run");
        return PrintExitException;
    }
}
