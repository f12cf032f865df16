#include "qklib/log_file.h"

#include "qklib/registry_params.h"
#include "qklib/system_log.h"

#include "platform/files.h"
#include "support/byte_order.h"
#include "support/date_text.h"
#include "support/suite_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>

namespace qklib {
namespace {

// The texts behind the header, in this order; the company name goes where the name is empty.
constexpr std::string_view ProductText = "Korvath Halvex";
constexpr std::string_view LogDescriptionText = "Korvath Halvex log file.";
constexpr std::uint32_t LogHeaderSecondWord = 16;

// A log name from the settings may only name a file in the System folder.
bool isPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".."
            && name.find_first_of(std::string_view("\\/\0", 3)) == std::string_view::npos;
}

// An append updates the size word (16), the checksum word (20) and the record count in one write
// from offset 16 to the end of the count. It is left to that one write only while it lies in the
// file's first sector: a write within one sector reaches the disk whole or not at all when the
// power fails, and a write within one page of the file is copied whole or not at all when its
// writer is killed (the kernel stops a write for a fatal signal only between pages).
constexpr std::uint64_t AtomicWriteLimit = 512;
constexpr std::size_t HeaderUpdateOffset = kSuiteFileSizeOffset;
// The byte sum of a file is read in pieces of this size.
constexpr std::size_t SumChunkSize = 64 * 1024;

std::uint8_t byteSum(std::string_view bytes)
{
    std::uint8_t sum = 0;
    for (char c : bytes)
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    return sum;
}

std::uint8_t wordSum(std::uint32_t word)
{
    return static_cast<std::uint8_t>((word >> 24) + (word >> 16) + (word >> 8) + word);
}

// The byte sum of [from, to) of the file.
std::optional<std::uint8_t> fileByteSum(const platform::FileHandle &file, std::uint64_t from,
                                        std::uint64_t to)
{
    std::string chunk(static_cast<std::size_t>(std::min<std::uint64_t>(to - from, SumChunkSize)),
                      '\0');
    std::uint8_t sum = 0;
    while (from < to) {
        const std::size_t n
                = static_cast<std::size_t>(std::min<std::uint64_t>(to - from, SumChunkSize));
        if (!file.readAt(from, std::span<char>(chunk.data(), n)))
            return std::nullopt;
        sum = static_cast<std::uint8_t>(sum + byteSum(std::string_view(chunk.data(), n)));
        from += n;
    }
    return sum;
}

// The head with the fields an append changes cleared: what stays the same from one append to
// the next.
std::string steadyHead(std::string_view head, std::size_t logHeader)
{
    std::string steady(head);
    std::memset(steady.data() + kSuiteFileSizeOffset, 0, 4);
    std::memset(steady.data() + kSuiteFileChecksumOffset, 0, 4);
    std::memset(steady.data() + logHeader, 0, 4);
    return steady;
}

std::optional<std::string> readWhole(const platform::FileHandle &file)
{
    const std::optional<std::uint64_t> size = file.size();
    if (!size || *size > SIZE_MAX)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(*size), '\0');
    if (!file.readAt(0, bytes))
        return std::nullopt;
    return bytes;
}

// The append of a log whose counts cannot be updated in place: the whole file is read and
// checked, the records are added in memory and the file is replaced by a new one renamed over
// it. The caller holds the file's advisory lock through `file`.
int appendByReplacing(const platform::FileHandle &file, const std::filesystem::path &path,
                      std::span<const std::string> records)
{
    std::optional<std::string> image = readWhole(file);
    if (!image)
        return LogFileReadError;
    SuiteFileHeader header;
    if (int check = ValidateSuiteFileBytes(*image, LogFileType, &header); check != SuiteFileValid)
        return check;
    // The log header's place comes from the file: it must lie behind the suite header and
    // inside the file.
    const std::uint64_t logHeader = header.sectionOffsets[5];
    if (logHeader < kSuiteFileHeaderSize || logHeader + LogHeaderSize > image->size())
        return LogFileReadError;
    // The size field is 32 bits wide; a log that would outgrow it takes no more records.
    if (image->size() + records.size() * LogRecordSize > UINT32_MAX)
        return LogFileWriteError;

    image->reserve(image->size() + records.size() * LogRecordSize);
    for (const std::string &record : records)
        image->append(logRecordForFile(record));
    const std::uint32_t count = qkbytes::readBE32(*image, logHeader);
    qkbytes::writeBE32(image->data(), logHeader,
                       count + static_cast<std::uint32_t>(records.size()));
    StampSuiteFileImage(*image);
    if (!platform::replaceFile(path, *image))
        return LogFileWriteError;
    // The new file has the old one's permission bits; a log found writable is read-only from
    // now on, so that only a writer that means to change it does.
    platform::setReadOnly(path, true);
    return LogFileDone;
}

} // namespace

std::optional<LogFileLocation> GetLogFileName()
{
    std::string name = registryParamText(LogFileNameParam).value_or(std::string());
    if (name.empty()) {
        name = DefaultLogName;
        writeRegistryParam(LogFileNameParam, name, nullptr);
    }
    std::string folder = registryParamText(SystemFolderParam).value_or(std::string());
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    if (folder.empty() || !isPlainFileName(name))
        return std::nullopt;
    LogFileLocation location;
    location.path = platform::resolveForOpen(folder + '\\' + name + ".qkl");
    location.namePart = location.path.stem().string();
    return location;
}

bool logFileExists(const std::filesystem::path &path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size > 0;
}

std::string MakeLogFileImage(std::string_view companyName, std::string_view creationStamp,
                             std::string_view namePart)
{
    const std::array<std::string_view, 5> sections
            = {companyName, "", ProductText, companyName, LogDescriptionText};
    SuiteFileHeader header;
    InitSuiteFileHeader(header, LogFileType, LogFileWriterWord);
    SetSuiteHeaderText(header.text1, creationStamp);
    SetSuiteHeaderText(header.text2, namePart);
    std::string body;
    std::uint32_t offset = kSuiteFileHeaderSize;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        header.sectionOffsets[i] = offset;
        body.append(sections[i]);
        body.push_back('\0');
        offset += static_cast<std::uint32_t>(sections[i].size() + 1);
    }
    // The sixth word is the end of the last section: where the log header starts.
    header.sectionOffsets[sections.size()] = offset;

    std::string image = SerialiseSuiteFileHeader(header) + body;
    std::string logHeader(LogHeaderSize, '\0');
    qkbytes::writeBE32(logHeader.data(), 4, LogHeaderSecondWord);
    image += logHeader;
    StampSuiteFileImage(image);
    return image;
}

int CreateLogFile(const LogFileLocation &location)
{
    if (logFileExists(location.path))
        return 1;
    std::error_code error;
    if (std::filesystem::exists(location.path, error)
        && !std::filesystem::is_regular_file(location.path, error))
        return 0;
    const std::string company = registryParamText(CompanyNameParam).value_or(std::string());
    const std::string image = MakeLogFileImage(company, LocalStampText(), location.namePart);
    // Written as a new file and renamed into place: a write that fails part way leaves no
    // partial file, and an empty file found here is only ever replaced by a whole one.
    if (!platform::replaceFile(location.path, image))
        return 0;
    platform::setReadOnly(location.path, true);
    return 1;
}

std::string logRecordForFile(std::string_view queuedRecord)
{
    std::string record(LogRecordSize, '\0');
    if (queuedRecord.size() < LogRecordSize)
        return record;
    qkbytes::writeBE16(record.data(), 0, qkbytes::readLE16(queuedRecord, 0));
    for (auto [offset, size] :
         {std::pair {LogStampOffset, LogStampSize}, std::pair {LogTextOffset, LogTextSize},
          std::pair {LogSourceOffset, LogSourceSize}})
        qkbytes::writeFieldText(record.data(), offset, size,
                                qkbytes::fieldText(queuedRecord, offset, size));
    return record;
}

int appendLogRecords(const std::filesystem::path &path, std::span<const std::string> records,
                     LogFileCheck &check)
{
    std::optional<platform::FileHandle> file
            = platform::FileHandle::openExisting(path, platform::FileHandle::Access::ReadWrite);
    if (!file)
        return LogFileCannotOpen;
    // A reader or mover that holds the file's advisory lock keeps us out until a later tick;
    // waiting here would stall the thread that runs the timer. A file system without advisory
    // locks (any other error) still takes the append: the lock byte already keeps the library's
    // writers apart. The lock goes with the handle.
    if (file->tryLockExclusive() == platform::FileHandle::Lock::Busy)
        return LogFileBusy;

    const std::optional<std::uint64_t> fileSize = file->size();
    const std::optional<platform::FileIdentity> identity = file->identity();
    if (!fileSize || !identity)
        return LogFileReadError;
    std::string head(kSuiteFileHeaderSize, '\0');
    if (*fileSize < kSuiteFileHeaderSize || !file->readAt(0, head))
        return appendByReplacing(*file, path, records);
    const std::optional<SuiteFileHeader> header = ParseSuiteFileHeader(head);
    // A file that is no log, whose counts lie past the first sector, or whose counts disagree
    // with each other or with the file's size is appended to by replacing it, which also gives
    // the error the box shows for a file that is no log.
    const std::uint64_t logHeader = header->sectionOffsets[5];
    if (header->magic != kSuiteFileMagic || header->version != kSuiteFileVersion
        || header->typeCode != LogFileType || logHeader < kSuiteFileHeaderSize
        || logHeader + 4 > AtomicWriteLimit || logHeader + LogHeaderSize > *fileSize) {
        check = {};
        return appendByReplacing(*file, path, records);
    }
    head.resize(logHeader + LogHeaderSize);
    if (!file->readAt(0, head))
        return LogFileReadError;
    // Where the counts say the log ends; bytes past it are left by an append that was cut short.
    const std::uint32_t count = qkbytes::readBE32(head, logHeader);
    const std::uint64_t end = logHeader + LogHeaderSize + std::uint64_t {count} * LogRecordSize;
    if (header->fileSize != end || end > *fileSize) {
        check = {};
        return appendByReplacing(*file, path, records);
    }

    // The byte sum up to the counted end must be 0. Of a file this process has checked before
    // only the bytes added since are read; when those do not add up the whole file is read
    // again, so a file replaced under a reused inode number is judged by its own bytes.
    const std::string steady = steadyHead(head, static_cast<std::size_t>(logHeader));
    const std::uint8_t changing = static_cast<std::uint8_t>(
            wordSum(header->fileSize) + wordSum(header->checksum) + wordSum(count));
    std::optional<std::uint8_t> sum;
    if (check.checkedEnd != 0 && check.file == *identity && check.head == steady
        && check.checkedEnd <= end) {
        if (std::optional<std::uint8_t> added = fileByteSum(*file, check.checkedEnd, end);
            added && static_cast<std::uint8_t>(check.sum + *added + changing) == 0)
            sum = static_cast<std::uint8_t>(check.sum + *added);
    }
    if (!sum) {
        check = {};
        const std::optional<std::uint8_t> rest = fileByteSum(*file, head.size(), end);
        if (!rest)
            return LogFileReadError;
        if (static_cast<std::uint8_t>(byteSum(steady) + *rest + changing) != 0)
            return LogFileBadChecksum;
        sum = static_cast<std::uint8_t>(byteSum(steady) + *rest);
    }
    // The size field is 32 bits wide; a log that would outgrow it takes no more records.
    if (end + records.size() * LogRecordSize > UINT32_MAX)
        return LogFileWriteError;

    std::string added;
    added.reserve(records.size() * LogRecordSize);
    for (const std::string &record : records)
        added.append(logRecordForFile(record));
    const std::uint8_t addedSum = byteSum(added);
    const auto newEnd = static_cast<std::uint32_t>(end + added.size());
    const auto newCount = static_cast<std::uint32_t>(count + records.size());

    // The records first, past the counted end (over whatever an append cut short left there),
    // and on the disk before the counts name them: a crash until the header write leaves the
    // old log with bytes past its counts, which readers ignore.
    auto giveUp = [&] {
        // Best effort: the old counts still describe the log; the bytes past them go.
        file->truncate(end);
        return LogFileWriteError;
    };
    if (*fileSize > end && !file->truncate(end))
        return LogFileWriteError;
    if (!file->writeAt(end, added) || !file->sync())
        return giveUp();

    // Then the counts, in one write within the first sector (see AtomicWriteLimit).
    const std::size_t countAt = static_cast<std::size_t>(logHeader) - HeaderUpdateOffset;
    std::string update = head.substr(HeaderUpdateOffset, countAt + 4);
    const std::string oldUpdate = update;
    const std::uint8_t newSum
            = static_cast<std::uint8_t>(*sum + addedSum + wordSum(newEnd) + wordSum(newCount));
    qkbytes::writeBE32(update.data(), kSuiteFileSizeOffset - HeaderUpdateOffset, newEnd);
    qkbytes::writeBE32(update.data(), kSuiteFileChecksumOffset - HeaderUpdateOffset,
                       (256u - newSum) % 256u);
    qkbytes::writeBE32(update.data(), countAt, newCount);
    if (!file->writeAt(HeaderUpdateOffset, update) || !file->sync()) {
        // Whether the new counts reached the disk is unknown; the old ones are put back, since
        // a failed append leaves its records queued for the next one.
        file->writeAt(HeaderUpdateOffset, oldUpdate);
        file->sync();
        return giveUp();
    }
    check = {*identity, steady, newEnd, static_cast<std::uint8_t>(*sum + addedSum)};
    // A log found writable is read-only from now on, so that only a writer that means to change
    // it does.
    if (!file->isReadOnly())
        file->setReadOnly(true);
    return LogFileDone;
}

} // namespace qklib
