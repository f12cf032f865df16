#pragma once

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
// The file is shared with readers (log viewers, programs that move it), so it is never changed
// in place: every append reads the whole file, adds the records, updates the log header and the
// stamps in memory and replaces the file through a new file renamed over it. A reader sees the
// old file or the new one, never a half-written record, and a writer that dies part way leaves
// the old file as it was.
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

// Appends the queued records, oldest first, to the existing log file under its advisory lock
// and adds their number to the log header. LogFileDone when all of them are in the file; on any
// other result the file is as it was before.
int appendLogRecords(const std::filesystem::path &path, std::span<const std::string> records);

} // namespace qklib
