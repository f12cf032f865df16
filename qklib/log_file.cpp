#include "qklib/log_file.h"

#include "qklib/registry_params.h"
#include "qklib/system_log.h"

#include "platform/file_lock.h"
#include "platform/files.h"
#include "support/byte_order.h"
#include "support/date_text.h"
#include "support/suite_file.h"

#include <array>
#include <cstdio>
#include <memory>
#include <system_error>

namespace qklib {
namespace {

// The texts behind the header, in this order; the company name goes where the name is empty.
constexpr std::string_view ProductText = "Korvath Halvex";
constexpr std::string_view LogDescriptionText = "Korvath Halvex log file.";
constexpr std::uint32_t LogHeaderSecondWord = 16;

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// A log name from the settings may only name a file in the System folder.
bool isPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".."
            && name.find_first_of(std::string_view("\\/\0", 3)) == std::string_view::npos;
}

std::optional<std::string> readAll(std::FILE *file)
{
    std::string data;
    std::array<char, 65536> buffer;
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        data.append(buffer.data(), n);
        if (n < buffer.size())
            break;
    }
    if (std::ferror(file))
        return std::nullopt;
    return data;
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

int appendLogRecords(const std::filesystem::path &path, std::span<const std::string> records)
{
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return LogFileCannotOpen;
    // A reader or mover that holds the file's advisory lock keeps us out until a later tick;
    // waiting here would stall the thread that runs the timer. A file system without advisory
    // locks (any other error) still takes the append: the lock byte already keeps the library's
    // writers apart. The lock goes with the descriptor, after the new file is in place.
    if (platform::tryLockStream(file.get()) == platform::StreamLock::Busy)
        return LogFileBusy;

    std::optional<std::string> image = readAll(file.get());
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
    // now on, so that only a writer that means to replace it changes it.
    platform::setReadOnly(path, true);
    return LogFileDone;
}

} // namespace qklib
