// Appending to the system log through the interface library, against the plain fast way of
// putting the same bytes at the end of a file of the same size (one write and one flush),
// measured in the same run:
//   - one batch of records queued with QKLogSystemMessage and written by a Logger tick, to a log
//     of 100 records and to one of 100,000 records: the append should cost the same at both
//     sizes, since it writes only the new records and the counts;
//   - the baseline: the batch's bytes written at the end of a copy of the same log and flushed;
//     beside it the same followed by the header bytes written in place and flushed again, the
//     least an append that survives a crash can do;
//   - the first append of a process to a log it has not seen, which checks the whole file once.
// Each benchmark resets its file to its starting size before every repetition, so a "log of
// 100 records" stays one. The files lie in the temporary folder (TMPDIR), whose disk sets what a
// flush costs. The library is loaded by name from its build folder in a session of its own, as
// the suite's programs load it.

#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/file_handle.h"
#include "platform/files.h"
#include "platform/message_queue.h"
#include "platform/registry.h"
#include "support/byte_order.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

using LogFn = std::int32_t (*)(const char *, std::int16_t, const char *, const char *);

constexpr int BatchRecords = 10;
constexpr std::size_t RecordSize = 376;
constexpr std::uint32_t LoggerInterval = 3300;
constexpr int Iterations = 50;
constexpr int Repetitions = 10;

fs::path workFolder;
platform::DynamicLibrary library;
LogFn logMessage = nullptr;
std::uint32_t fakeTicks = 0;
// The log images by record count, made once through the library.
std::map<int, std::string> logImages;

bool setString(const std::string &keyPath, const std::string &name, const std::string &text)
{
    platform::RegistryKey key;
    return platform::RegistryKey::classesRoot().createKey(keyPath, platform::RegAccess::ReadWrite,
                                                          &key)
            == platform::RegStatus::Ok
            && key.setValue(name, platform::RegString, text + '\0') == platform::RegStatus::Ok;
}

fs::path logPath(const std::string &name)
{
    return workFolder / "System" / (name + ".qkl");
}

// Makes the named log the one the library writes to.
bool useLog(const std::string &name)
{
    return setString("Korvath32\\Common", "Log File Name", name);
}

// One Logger tick, as the message loop of the loading thread runs it.
void runLoggerTick()
{
    fakeTicks += LoggerInterval;
    platform::processPendingMessages();
}

void queueBatch(int first)
{
    for (int i = 0; i < BatchRecords; ++i) {
        const std::string text = "bench record #" + std::to_string(first + i);
        logMessage(text.c_str(), 1, "BENCH", "20240229235959");
    }
}

std::optional<std::uint32_t> recordCount(const fs::path &path)
{
    const std::optional<std::string> bytes = platform::readWholeFile(path);
    if (!bytes || bytes->size() < 94)
        return std::nullopt;
    const std::uint32_t logHeader = qkbytes::readBE32(*bytes, 82);
    if (logHeader + 4 > bytes->size())
        return std::nullopt;
    return qkbytes::readBE32(*bytes, logHeader);
}

// A log of that many records, written by the library once and kept as bytes.
const std::string *logImage(int records)
{
    if (auto found = logImages.find(records); found != logImages.end())
        return &found->second;
    const std::string name = "Image" + std::to_string(records);
    if (!useLog(name))
        return nullptr;
    for (int i = 0; i < records; ++i) {
        const std::string text = "earlier record #" + std::to_string(i);
        logMessage(text.c_str(), 1, "BENCH", "20240229235959");
    }
    runLoggerTick();
    std::optional<std::string> bytes = platform::readWholeFile(logPath(name));
    if (!bytes || recordCount(logPath(name)) != static_cast<std::uint32_t>(records))
        return nullptr;
    return &logImages.emplace(records, std::move(*bytes)).first->second;
}

// Puts the log back to its starting size as a new file.
bool resetLog(const fs::path &path, const std::string &image)
{
    return platform::replaceFile(path, image);
}

// As many bytes as the library appends for one batch: zero-filled records with a text.
std::string batchBytes()
{
    std::string batch(BatchRecords * RecordSize, '\0');
    for (int i = 0; i < BatchRecords; ++i)
        batch.replace(i * RecordSize + 19, 14, "bench record #");
    return batch;
}

void BM_LogAppend(benchmark::State &state)
{
    const int records = static_cast<int>(state.range(0));
    const std::string *image = logImage(records);
    const std::string name = "Append" + std::to_string(records);
    if (image == nullptr || !useLog(name) || !resetLog(logPath(name), *image)) {
        state.SkipWithError("cannot make the log");
        return;
    }
    // The first append of this process to the new file checks the whole of it; that is
    // measured by BM_LogFirstAppend.
    int next = 0;
    queueBatch(next);
    next += BatchRecords;
    runLoggerTick();
    for (auto _ : state) {
        queueBatch(next);
        next += BatchRecords;
        runLoggerTick();
    }
    if (recordCount(logPath(name)) != static_cast<std::uint32_t>(records + next))
        state.SkipWithError("the records did not all reach the log");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * BatchRecords
                            * static_cast<std::int64_t>(RecordSize));
}

void BM_LogFirstAppend(benchmark::State &state)
{
    const int records = static_cast<int>(state.range(0));
    const std::string *image = logImage(records);
    const std::string name = "First" + std::to_string(records);
    if (image == nullptr || !useLog(name)) {
        state.SkipWithError("cannot make the log");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // A new file: what this process checked of the last one does not hold for it.
        const bool reset = resetLog(logPath(name), *image);
        state.ResumeTiming();
        if (!reset) {
            state.SkipWithError("cannot reset the log");
            return;
        }
        queueBatch(0);
        runLoggerTick();
    }
    if (recordCount(logPath(name)) != static_cast<std::uint32_t>(records + BatchRecords))
        state.SkipWithError("the records did not all reach the log");
}

// A fresh log of the benchmark's record count, opened for the raw baselines; nothing (and the
// benchmark skipped) when it cannot be made or opened.
std::optional<platform::FileHandle> openFreshLog(benchmark::State &state, const char *name,
                                                 const std::string *&image)
{
    const int records = static_cast<int>(state.range(0));
    image = logImage(records);
    const fs::path path = workFolder / (name + std::to_string(records));
    if (image == nullptr || !resetLog(path, *image)) {
        state.SkipWithError("cannot make the file");
        return std::nullopt;
    }
    std::optional<platform::FileHandle> file
            = platform::FileHandle::openExisting(path, platform::FileHandle::Access::ReadWrite);
    if (!file)
        state.SkipWithError("cannot open the file");
    return file;
}

void BM_RawAppendBaseline(benchmark::State &state)
{
    const std::string *image = nullptr;
    std::optional<platform::FileHandle> file = openFreshLog(state, "raw", image);
    if (!file)
        return;
    const std::string batch = batchBytes();
    std::uint64_t end = image->size();
    for (auto _ : state) {
        if (!file->writeAt(end, batch) || !file->sync()) {
            state.SkipWithError("the write failed");
            return;
        }
        end += batch.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                            * static_cast<std::int64_t>(batch.size()));
}

// The floor of an append that survives a crash, done the plain way: the batch written and
// flushed as above, then the 160 header bytes from the size word to the record count written
// in place and flushed.
void BM_RawAppendWithCountsBaseline(benchmark::State &state)
{
    const std::string *image = nullptr;
    std::optional<platform::FileHandle> file = openFreshLog(state, "rawcounts", image);
    if (!file)
        return;
    const std::string batch = batchBytes();
    const std::uint32_t logHeader = qkbytes::readBE32(*image, 82);
    std::string header = image->substr(16, logHeader + 4 - 16);
    std::uint64_t end = image->size();
    for (auto _ : state) {
        end += batch.size();
        qkbytes::writeBE32(header.data(), 0, static_cast<std::uint32_t>(end));
        if (!file->writeAt(end - batch.size(), batch) || !file->sync()
            || !file->writeAt(16, header) || !file->sync()) {
            state.SkipWithError("the write failed");
            return;
        }
    }
}

BENCHMARK(BM_RawAppendBaseline)
        ->Arg(100)
        ->Arg(100000)
        ->Iterations(Iterations)
        ->Repetitions(Repetitions)
        ->ReportAggregatesOnly(true)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawAppendWithCountsBaseline)
        ->Arg(100)
        ->Arg(100000)
        ->Iterations(Iterations)
        ->Repetitions(Repetitions)
        ->ReportAggregatesOnly(true)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogAppend)
        ->Arg(100)
        ->Arg(100000)
        ->Iterations(Iterations)
        ->Repetitions(Repetitions)
        ->ReportAggregatesOnly(true)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogFirstAppend)
        ->Arg(100)
        ->Arg(100000)
        ->Iterations(10)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // A session and settings store of its own, so the run neither meets nor disturbs a running
    // suite.
    std::string folder = (fs::temp_directory_path() / "qk-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        return 1;
    workFolder = folder;
    ::setenv("QK_SESSION", (workFolder / "session").c_str(), 1);
    ::setenv("QK_REGISTRY", (workFolder / "registry.sqlite").c_str(), 1);
    ::setenv("QK_LIBRARY_DIR", QK_QKLIB_DIR, 1);
    fs::create_directories(workFolder / "System");
    if (!setString("Korvath32\\Common", "CompanyName", "Ferrow Test Works")
        || !setString("Korvath32\\Paths\\Active", "System", (workFolder / "System").string())) {
        std::fprintf(stderr, "cannot write the settings\n");
        return 1;
    }

    std::string error;
    library = platform::loadLibrary("QKLIB32.DLL", &error);
    if (!library.isLoaded()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    logMessage = library.function<LogFn>("QKLogSystemMessage");
    if (logMessage == nullptr)
        return 1;
    // The Logger timer ticks when the benchmark says so, not when the clock does.
    fakeTicks = platform::tickCount();
    platform::setTickSourceForTest([] { return fakeTicks; });

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    library.unload();
    platform::setTickSourceForTest({});
    std::error_code ec;
    fs::remove_all(workFolder, ec);
    return 0;
}
