// The system log file (qklib/log_file.h): the input as an existing log file that the Logger
// appends two queued records to at several ticks, from one process and from another: the
// reader the library runs at every tick. Built from the library's own log_file.cpp (its
// routines are hidden inside libQKLib32.so). An append that is done must leave a log that
// readers take as a valid log file of type 1245 ending with the records, and a log that has just
// taken records must take the next ones too.

#include "fuzz/fuzz_support.h"

#include "qklib/log_file.h"
#include "qklib/system_log.h"
#include "support/byte_order.h"
#include "support/suite_file.h"

#include "platform/files.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string queuedRecord(std::uint16_t code, std::string_view text)
{
    std::string record(qklib::LogRecordSize, '\0');
    qkbytes::writeLE16(record.data(), 0, code);
    record.replace(qklib::LogStampOffset, 14, "20260101120000");
    record.replace(qklib::LogTextOffset, text.size(), text);
    record.replace(qklib::LogSourceOffset, 16, "qk_fuzz_log_file");
    return record;
}

// The log as readers take it (up to the size word) is a valid log file that ends with the
// records just appended.
void checkAppended(const std::string &path, const std::vector<std::string> &records)
{
    const std::optional<std::string> file = platform::readWholeFile(path);
    if (!file)
        std::abort();
    SuiteFileHeader header;
    if (ValidateSuiteFileBytes(*file, 0, &header) == SuiteFileNotSuiteFile)
        std::abort();
    const std::uint64_t counted = header.fileSize;
    if (counted > file->size())
        std::abort();
    const std::string_view log = std::string_view(*file).substr(0, counted);
    if (ValidateSuiteFileBytes(log, qklib::LogFileType, &header) != SuiteFileValid)
        std::abort();
    std::string tail;
    for (const std::string &record : records)
        tail += qklib::logRecordForFile(record);
    if (log.size() < header.sectionOffsets[5] + qklib::LogHeaderSize + tail.size()
        || log.substr(log.size() - tail.size()) != tail)
        std::abort();
}

void appendTwice(std::string_view bytes)
{
    static const std::vector<std::string> records
            = {queuedRecord(7, "First fuzz record"), queuedRecord(0xFFFF, std::string(255, 'x'))};
    const std::string path = qkfuzz::Session::get().writeFile("ActiveLog.qkl", bytes);

    // One process appends at tick after tick and carries its check from one to the next (a
    // later append reads only what was added since); another process appends in between, which
    // the first sees at its next append.
    qklib::LogFileCheck first;
    qklib::LogFileCheck second;
    qklib::LogFileCheck *const writers[] = {&first, &first, &second, &first};
    for (std::size_t tick = 0; tick < std::size(writers); ++tick) {
        if (qklib::appendLogRecords(path, records, *writers[tick]) != qklib::LogFileDone) {
            if (tick > 0) // a log that has just taken records takes the next ones too
                std::abort();
            return;
        }
        checkAppended(path, records);
    }
}

} // namespace

// The input as it is, then (when that changes it) with its size and checksum stamped, since a
// mutation almost never keeps the byte sum.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes = qkfuzz::bytesOf(data, size);
    appendTwice(bytes);
    std::string stamped(bytes);
    if (StampSuiteFileImage(stamped) && stamped != bytes)
        appendTwice(stamped);
    return 0;
}
