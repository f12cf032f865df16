/*
 * Makes a private copy of a file, writes a channel order into it and starts one printer program
 * per chosen group on that copy. Start does all of this in one call and returns a job only if a
 * printer runs; on other paths it returns null with the reason in the outcome. A timer then has
 * Poll drop ended printers until none is left, which removes the folder and emits the signal, so
 * an event loop must run.
 */
#include "viewer/output/print_job.h"

#include "datamodel/mx610.h"
#include "platform/files.h"

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Often enough that a finished print leaves no folder for long, seldom enough to cost nothing.
constexpr int PollIntervalMs = 100;

bool MarkHolder(const fs::path &folder, const platform::ProcessIdentity &holder)
{
    std::ofstream mark(folder / printjob::HolderMarkName(holder));
    return static_cast<bool>(mark);
}

} // namespace

std::unique_ptr<PrintJob> PrintJob::Start(const MX610 &library, const Request &request,
                                          Outcome &outcome)
{
    // Set first, so the early returns below report NoCopy without naming it again.
    outcome = Outcome::NoCopy;
    std::error_code error;
    fs::create_directories(request.folder, error);
    fs::permissions(request.folder, fs::perms::owner_all, error);
    printjob::SweepPrintFolders(request.folder);

    std::unique_ptr<PrintJob> job(new PrintJob);
    const std::optional<fs::path> folder
            = platform::makePrivateFolder(request.folder, printjob::JobFolderPrefix);
    if (!folder)
        return nullptr;
    job->folder_ = *folder;
    const fs::path source = platform::resolveForOpen(request.file);
    job->copy_ = job->folder_ / source.filename();
    // The viewer's own mark goes in before the copy, so the folder already names a holder while
    // the file is copied.
    if (!MarkHolder(job->folder_, platform::currentProcessIdentity())
        || !platform::copyFile(source, job->copy_, true)) {
        fs::remove_all(job->folder_, error);
        return nullptr;
    }

    // The order must be in the copy before the first printer starts. A failed write doesn't stop
    // the print; it only leaves orderWritten_ false.
    const std::string copy = job->copy_.string();
    job->orderWritten_
            = library.WriteChannelOrder(
                      copy.c_str(), reinterpret_cast<const char *>(request.channelOrder.data()))
            == 0;

    for (int group = 0; group < DisplayGroupCount; ++group) {
        if (!request.groups[group])
            continue;
        platform::StartOptions options;
        // The group's index goes to the printer as the show value: with only groups[2] set, one
        // printer starts, with value 2.
        options.showValue = group;
        std::optional<platform::Process> printer
                = platform::startProgram(request.program, copy, options);
        if (!printer)
            continue;
        // A printer that has already ended needs no mark: nobody reads the copy for it.
        if (const auto identity = platform::processIdentity(printer->id()))
            MarkHolder(job->folder_, *identity);
        job->printers_.push_back(std::move(*printer));
        // Counted apart from printers_, which Poll shrinks as printers end.
        ++job->started_;
    }
    if (job->printers_.empty()) {
        fs::remove_all(job->folder_, error);
        outcome = Outcome::NoPrinterStarted;
        return nullptr;
    }

    outcome = Outcome::Started;
    PrintJob *watched = job.get();
    job->poll_.setInterval(PollIntervalMs);
    connect(&job->poll_, &QTimer::timeout, watched, [watched] { watched->Poll(); });
    job->poll_.start();
    return job;
}

PrintJob::~PrintJob()
{
    // Printers still running keep the folder: the next print removes it once they have ended.
    // Their handles go to the reaper.
    for (platform::Process &printer : printers_)
        printer.detach();
}

void PrintJob::Poll()
{
    std::erase_if(printers_, [](platform::Process &printer) { return !printer.running(); });
    if (!printers_.empty())
        return;
    // Stopping the timer first keeps the signal to a single emission, and finished_ is set before
    // it so that a connected slot already sees the job as finished.
    poll_.stop();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    finished_ = true;
    emit finished();
}
