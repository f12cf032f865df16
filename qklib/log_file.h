#pragma once

#include "platform/file_handle.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The system log file: "<System folder>\<log name>.qkl", a suite file of type 1245 that every
// program of the suite appends its log records to. Behind the 94-byte suite header come five
// text sections, a 16-byte log header (record count, 16, 0, 0, big-endian) at the offset the
// sixth section word gives, and the 376-byte records, oldest first.
//
// Readers trust the headers' counts only: the suite header's size word (offset 16) and the log
// header's record count, which agree (size = log header + 16 + count * 376), and the byte sum of
// the file up to that size. Bytes past it are ignored: they are what an append that was cut
// short leaves, and the next append writes over them.
//
// An append costs the records it adds: they are written past the counted end and flushed, and
// then the size, checksum and count are updated in place by one write within the file's first
// sector and flushed. Until that write the old counts describe the old log, after it the new
// ones the new log; a writer killed at any moment, or a machine that loses power, leaves one of
// the two. A log whose counts do not agree, or whose header update would not fit in one sector
// (a very long company name), is appended to as it always was: read whole, the records added in
// memory, and replaced through a new file renamed over it.
//
// Callers hold the log lock byte of the control block around every call that changes the file.
namespace qklib {

inline constexpr std::uint32_t LogFileType = 1245;
inline constexpr std::uint32_t LogFileWriterWord = 100;
inline constexpr std::size_t LogHeaderSize = 16;
inline constexpr std::size_t LogHeaderWordOffset = 82; // the sixth section word
inline constexpr std::string_view DefaultLogName = "ActiveLog";

// Results of the file operations, as the error box numbers them.
enum LogFileResult : int {
    LogFileDone = 0,
    LogFileCannotOpen = 1, // no System folder, or the file cannot be opened or created
    LogFileNotSuiteFile = 2,
    LogFileWrongType = 3,
    LogFileBadChecksum = 4,
    LogFileReadError = 5,
    LogFileWriteError = 6,
    LogFileAttributeError = 7,
    // Not an error: another program holds the file's advisory lock; try again at a later tick.
    LogFileBusy = -1,
};

struct LogFileLocation
{
    std::filesystem::path path;
    // The file name without folder and extension, as the header's second text keeps it.
    std::string namePart;
};

// Where the log file is: the folder of parameter Paths\Active "System" and the name of the
// Common parameter "Log File Name" ("ActiveLog", which is then written into the parameter,
// when that is empty), with ".qkl". Nothing when the System folder is not set, or when the log
// name is not a plain file name (a name that would reach outside the folder).
std::optional<LogFileLocation> GetLogFileName();

// True when the file exists and is not empty.
bool logFileExists(const std::filesystem::path &path);

// The bytes of a new log file: the suite header (type 1245, writer's word 100, id 0, the
// creation stamp and the name part), the five sections, a log header with no records, stamped.
std::string MakeLogFileImage(std::string_view companyName, std::string_view creationStamp,
                             std::string_view namePart);

// Makes the log file when it is missing or empty (read-only afterwards): 1 when it was made or
// already there, 0 when it could not be written. The file appears whole or not at all, so a
// failed write never leaves a partial file behind.
int CreateLogFile(const LogFileLocation &location);

// A queued record (code in PC order) as the file holds it: the code big-endian, the three texts
// up to their terminators in a zero-filled 376-byte record.
std::string logRecordForFile(std::string_view queuedRecord);

// What a writer process has checked of the log file, so that an append reads only what was
// added since instead of summing the whole file again: the file, its first bytes up to the end
// of the log header with the fields an append changes (size, checksum, count) cleared, and the
// byte sum of the file up to checkedEnd with those fields left out. Another writer's records
// are checked when they are first seen; a byte changed in place among records already checked
// is not seen by this writer, but the checksum, which appends only carry forward, still tells
// every reader.
struct LogFileCheck
{
    platform::FileIdentity file;
    std::string head;
    std::uint64_t checkedEnd = 0; // 0: nothing checked
    std::uint8_t sum = 0;
};

// Appends the queued records, oldest first, to the existing log file under its advisory lock
// and adds their number to the log header. LogFileDone when all of them are in the file; on any
// other result the log is as it was before (any bytes written past its counts are ignored by
// readers). `check` carries what this process checked of the file from one call to the next.
int appendLogRecords(const std::filesystem::path &path, std::span<const std::string> records,
                     LogFileCheck &check);

} // namespace qklib
