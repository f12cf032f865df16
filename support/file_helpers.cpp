/*
 * Finds, inspects, searches and rewrites files given by suite paths. The text functions load a
 * whole file and walk it with TextModeLineReader, which gives every line end as "\n"; those that
 * write collect their output through appendLine, which puts CR LF back when the source's first
 * line end was one, and hand it to platform::replaceFile in one go. DeleteLineFromFile first makes
 * a backup under a name from NextBackupFileName. The name searches create nothing, so a name is
 * free only as of the moment it was looked up.
 */
#include "support/file_helpers.h"

#include "platform/files.h"
#include "support/date_text.h"
#include "support/path.h"

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>

namespace {

constexpr int kBackupNameCount = 1000;

// The existing regular file meant by a suite path.
std::optional<std::filesystem::path> existingFile(std::string_view path)
{
    std::optional<std::filesystem::path> found = platform::findExisting(path);
    std::error_code ec;
    if (!found || !std::filesystem::is_regular_file(*found, ec))
        return std::nullopt;
    return found;
}

std::optional<std::string> readTextFile(std::string_view path)
{
    std::optional<std::filesystem::path> found = existingFile(path);
    if (!found)
        return std::nullopt;
    return platform::readWholeFile(*found);
}

// Appends a line as read, with its "\n" written as the source wrote its line ends.
void appendLine(std::string &out, const std::string &line, bool crLf)
{
    // A piece cut at maxLength has no "\n" and is joined to the next as it stands, so long lines
    // come out whole.
    if (crLf && !line.empty() && line.back() == '\n') {
        out.append(line, 0, line.size() - 1);
        out += "\r\n";
    } else {
        out += line;
    }
}

// Folders count too, which is why this does not go through existingFile.
bool isTaken(const std::string &name)
{
    return platform::findExisting(name).has_value();
}

} // namespace

bool FileExists(std::string_view path)
{
    std::optional<std::filesystem::path> found = existingFile(path);
    if (!found)
        return false;
    // A file may exist and still refuse to be read, so it is opened to find out.
    std::ifstream probe(*found, std::ios::binary);
    return probe.is_open();
}

bool GetFileInfo(std::string_view path, FileInfoRecord &record)
{
    std::optional<std::filesystem::path> found = platform::findExisting(path);
    if (!found)
        return false;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(*found, ec);
    if (ec)
        return false;
    const bool isFolder = std::filesystem::is_directory(status);
    // Filled on the side and moved into record after the last step that can fail, so that false
    // leaves record as it was.
    FileInfoRecord info;
    if (!isFolder) {
        // Only plain files: opening a pipe or device to test it could block or consume input.
        if (!std::filesystem::is_regular_file(status))
            return false;
        std::ifstream probe(*found, std::ios::binary);
        if (!probe.is_open())
            return false;
        const std::uintmax_t size = std::filesystem::file_size(*found, ec);
        if (ec)
            return false;
        // Cut to 32 bits: 5368709120 bytes are reported as 1073741824.
        info.size = static_cast<std::uint32_t>(size);
    }
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(*found, ec);
    if (ec)
        return false;
    // Rounded down, not towards zero, so the milliseconds left over are 0 to 999 even before 1970:
    // -1 ms is second -1 plus 999 ms.
    const auto sinceEpoch = std::chrono::floor<std::chrono::milliseconds>(
            std::chrono::file_clock::to_sys(written).time_since_epoch());
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const SystemTime utc = SystemTimeFromEpoch(seconds.count(),
                                               static_cast<int>((sinceEpoch - seconds).count()));
    info.lastWriteForm0 = FormatSystemTimeText(utc, 0).value_or(std::string());
    info.lastWriteForm1 = FormatSystemTimeText(utc, 1).value_or(std::string());
    info.attributes = isFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (platform::isReadOnly(*found))
        info.attributes |= FILE_ATTRIBUTE_READONLY;
    record = std::move(info);
    return true;
}

// With a maxLength of 0, next would give empty lines for ever without moving on, hence the 1.
TextModeLineReader::TextModeLineReader(std::string_view bytes, std::size_t maxLength)
    : bytes_(bytes)
    , maxLength_(maxLength == 0 ? 1 : maxLength)
{ }

// With maxLength 3, "abcd\n" comes as "abc" and "d\n", but "abc\n" as "abc" and a lone "\n",
// because a full line stops the loop before its line end is seen. A CR without an LF is an
// ordinary character, and a last line without a line end comes without "\n".
bool TextModeLineReader::next(std::string &line)
{
    if (position_ >= bytes_.size())
        return false;
    line.clear();
    while (position_ < bytes_.size() && line.size() < maxLength_) {
        const char c = bytes_[position_];
        const bool crBeforeLf
                = c == '\r' && position_ + 1 < bytes_.size() && bytes_[position_ + 1] == '\n';
        if (crBeforeLf || c == '\n') {
            if (!sawLineEnd_) {
                sawLineEnd_ = true;
                crLf_ = crBeforeLf;
            }
            position_ += crBeforeLf ? 2 : 1;
            line += '\n';
            return true;
        }
        line += c;
        ++position_;
    }
    return true;
}

bool FindLineInFile(std::string_view path, std::string &text, std::size_t maxLength)
{
    std::optional<std::string> bytes = readTextFile(path);
    if (!bytes)
        return false;
    TextModeLineReader reader(*bytes, maxLength);
    std::string line;
    while (reader.next(line)) {
        if (line.find(text) != std::string::npos) {
            text = line;
            return true;
        }
    }
    return false;
}

int DeleteLineFromFile(std::string_view path, std::string_view line, std::size_t maxLength)
{
    std::optional<std::filesystem::path> target = existingFile(path);
    if (!target)
        return 0;
    std::string backupName;
    if (!NextBackupFileName(path, backupName))
        return 0;
    const std::filesystem::path backup = platform::nativePath(backupName);
    if (!platform::copyFile(*target, backup, true))
        return 0;
    // Read from the backup, so the new contents derive from exactly what was saved.
    std::optional<std::string> bytes = platform::readWholeFile(backup);
    if (!bytes)
        return 0;

    TextModeLineReader reader(*bytes, maxLength);
    std::string kept;
    std::string piece;
    while (reader.next(piece)) {
        // The whole piece must match: a final line without "\n" is kept when line ends in one.
        // usesCrLf is asked after each next, when it already covers that piece's line end.
        if (piece != line)
            appendLine(kept, piece, reader.usesCrLf());
    }
    // A failed replace leaves the old file whole; the answer is 0 either way.
    platform::replaceFile(*target, kept);
    return 0;
}

bool CopyTextFile(std::string_view source, std::string_view destination, std::size_t maxLength)
{
    std::optional<std::string> bytes = readTextFile(source);
    if (!bytes)
        return false;
    TextModeLineReader reader(*bytes, maxLength);
    std::string copy;
    std::string piece;
    while (reader.next(piece))
        appendLine(copy, piece, reader.usesCrLf());
    return platform::replaceFile(platform::resolveForOpen(destination), copy);
}

std::optional<std::string> NextNumberedFileName(std::string_view path, int &number)
{
    // Counting starts at the caller's number: for report.dat and 7, with report7.dat taken, the
    // answer is report8.dat and number becomes 8.
    const PathParts parts = SplitPath(path);
    for (;;) {
        std::string candidate
                = parts.drive + parts.dir + parts.name + std::to_string(number) + parts.ext;
        // Tested before the disk is asked, so the longest name tried has 259 characters.
        if (candidate.size() >= kMaxPath)
            return std::nullopt;
        if (!isTaken(candidate))
            return candidate;
        // Stops here because adding 1 to INT_MAX would be undefined.
        if (number == INT_MAX)
            return std::nullopt;
        ++number;
    }
}

bool NextBackupFileName(std::string_view path, std::string &result)
{
    const PathParts parts = SplitPath(path);
    const std::string stem = parts.drive + parts.dir + parts.name + ".";
    std::string extension = "000";
    std::string candidate;
    // The extension wraps from 999 to 000, so 1000 tries visit each name once and candidate ends
    // on 999.
    for (int tried = 0; tried < kBackupNameCount; ++tried) {
        candidate = stem + extension;
        if (!isTaken(candidate)) {
            result = candidate;
            return true;
        }
        extension = IncrementBackupExtension(extension);
    }
    result = candidate;
    return false;
}

std::string IncrementBackupExtension(std::string_view extension)
{
    std::string result(extension);
    if (result.size() < 3)
        result.append(3 - result.size(), '0');
    // Adds 1 from the third character leftwards and goes on only while a 9 turns to 0: "0a9" gives
    // "010", and "12", filled up to "120", gives "121".
    for (int i = 2; i >= 0; --i) {
        char &c = result[std::size_t(i)];
        const int digit = (c >= '0' && c <= '9') ? c - '0' : 0;
        if (digit < 9) {
            c = static_cast<char>('0' + digit + 1);
            break;
        }
        c = '0';
    }
    return result;
}
