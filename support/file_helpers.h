#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Small file helpers shared by the viewer, the filter and the library: existence, file
// information texts, line search and deletion in text files, and free numbered and backup names.
// Paths are suite paths: '\' works as separator and a name not found as given is looked up once
// more ignoring case.

// The longest path the numbered-name search forms.
inline constexpr std::size_t kMaxPath = 260;

// Attribute bits of FileInfoRecord::attributes, as the desktop system reports them.
inline constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

// True when the path names a file that can be opened for reading (a folder is not a file).
bool FileExists(std::string_view path);

struct FileInfoRecord
{
    std::uint32_t size = 0; // the low 32 bits of the size in bytes
    std::string lastWriteForm0; // "mm/dd/yy  hh:mm:ss", local time
    std::string lastWriteForm1; // "Day Mon dd  hh:mm:ss yyyy", local time
    std::uint32_t attributes = 0;
};

// Fills the record for a file that can be opened, or a folder; false (record unchanged)
// otherwise. The attributes map this system's file kinds and permission bits onto the
// desktop system's: a folder has FILE_ATTRIBUTE_DIRECTORY; a plain file has
// FILE_ATTRIBUTE_ARCHIVE, because this system keeps no backup bit and the desktop system marks
// every file written since the last backup (so FILE_ATTRIBUTE_NORMAL, which means "no other
// bit", never occurs); FILE_ATTRIBUTE_READONLY is added when no write permission bit is set.
bool GetFileInfo(std::string_view path, FileInfoRecord &record);

// Reads a text file's lines as the desktop system's C library does in text mode: a CR before an
// LF is dropped, so every line ends in "\n"; a line longer than maxLength characters comes in
// pieces of maxLength characters, the last piece carrying the line end. A maxLength of 0 is
// taken as 1, so every byte is still read. The bytes must outlive the reader.
class TextModeLineReader
{
public:
    TextModeLineReader(std::string_view bytes, std::size_t maxLength);

    // The next line (or piece of one); false at the end of the text.
    bool next(std::string &line);
    // True when the first line end read so far was CR LF.
    bool usesCrLf() const { return crLf_; }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
    std::size_t maxLength_;
    bool sawLineEnd_ = false;
    bool crLf_ = false;
};

// True when some line of the text file contains text; the first such line, with its "\n", then
// replaces text.
bool FindLineInFile(std::string_view path, std::string &text, std::size_t maxLength);

// Removes every line equal to line (its "\n" included, as the reader gives it) from a text
// file. The file is first copied to the next free backup name (see NextBackupFileName), which
// stays on disk; without a free name or a good copy, or when the new contents cannot be
// written, the file is left as it was. Always gives 0.
//
// Rewritten and copied text keeps the source's line ends: when the source's first line end is
// CR LF, every "\n" is written as CR LF, otherwise as LF alone. A file that uses one kind
// throughout thus comes out byte for byte as it went in, apart from the lines removed.
int DeleteLineFromFile(std::string_view path, std::string_view line, std::size_t maxLength);

// Copies a text file line by line, line ends as DeleteLineFromFile writes them; the destination
// is replaced as a whole. True when the source could be read and the destination written.
bool CopyTextFile(std::string_view source, std::string_view destination, std::size_t maxLength);

// The first name drive + folder + name + number + extension from number upwards that no entry
// (file or folder, in any case) holds. number is handed back as the last number tried. Nothing
// when the name reaches kMaxPath characters first.
std::optional<std::string> NextNumberedFileName(std::string_view path, int &number);

// The first name drive + folder + name + "." + three digits, from 000 to 999, that no entry
// (file or folder, in any case) holds; the path's own extension is dropped. result is the last
// name tried (the one ending in 999 when all are taken); the answer is whether it is free.
bool NextBackupFileName(std::string_view path, std::string &result);

// A three-digit extension advanced by one: 009 gives 010, 999 gives 000. A character that is not
// a digit counts as 0; a shorter extension is first filled up with '0' on the right, and
// characters after the third are kept as they are.
std::string IncrementBackupExtension(std::string_view extension);
