#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The 94-byte header at the start of every binary file the suite writes in its own formats.
// In the file every word is big-endian; programs hold it in a SuiteFileHeader in their own byte
// order and convert when reading or writing. The checksum byte makes the byte sum of the whole
// file 0 modulo 256, so any single changed byte is noticed.

inline constexpr std::size_t kSuiteFileHeaderSize = 94;
// "QKID" as the first word reads big-endian.
inline constexpr std::uint32_t kSuiteFileMagic = 0x514B4944;
inline constexpr std::uint32_t kSuiteFileVersion = 100;
// The longest name section MatchSuiteFileName reads; a longer name is no name.
inline constexpr std::size_t kMaxSuiteFileNameSection = 1024;

// Field offsets in the file.
inline constexpr std::size_t kSuiteFileSizeOffset = 16;
inline constexpr std::size_t kSuiteFileChecksumOffset = 20;
inline constexpr std::size_t kSuiteFileSectionsOffset = 62;

struct SuiteFileHeader
{
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    std::uint32_t typeCode = 0;
    std::uint32_t writerWord = 0; // the system log file stores 100
    std::uint32_t fileSize = 0;
    std::uint32_t checksum = 0;
    std::uint32_t id = 0;
    // Zero-terminated texts; a text that fills its whole field has no terminator.
    char text1[16] = {};
    char text2[9] = {};
    char text3[9] = {};
    // Starts of the text sections behind the header; word k + 1 is the end of section k.
    std::uint32_t sectionOffsets[8] = {};
};

// A header text up to its terminator, never past its field.
template<std::size_t N>
std::string_view SuiteHeaderText(const char (&field)[N])
{
    std::string_view bytes(field, N);
    return bytes.substr(0, bytes.find('\0'));
}

// Sets a header text: cut to N - 1 bytes so it stays terminated, the rest zero-filled.
template<std::size_t N>
void SetSuiteHeaderText(char (&field)[N], std::string_view text)
{
    std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    for (std::size_t i = 0; i < N; ++i)
        field[i] = i < n ? text[i] : '\0';
}

// Zeroes the header and sets magic, version 100, the type code and the writer's word.
void InitSuiteFileHeader(SuiteFileHeader &header, std::uint32_t typeCode,
                         std::uint32_t writerWord);

// The 94 file bytes of a header, and back. Texts are copied up to their terminator within their
// field and the rest of the field is zero-filled. Parsing needs at least 94 bytes and reads only
// the first 94.
std::string SerialiseSuiteFileHeader(const SuiteFileHeader &header);
std::optional<SuiteFileHeader> ParseSuiteFileHeader(std::string_view fileBytes);

// Converts a 94-byte header image between the PC's byte order and the file's, either way: the
// words at 0 to 27 and 62 to 93 are byte-reversed, the three texts copied within their fields
// (16, 9, 9 bytes) up to a terminator and zero-filled after it. Destination and source may be
// the same buffer.
void SwapSuiteFileHeader(std::span<char, kSuiteFileHeaderSize> destination,
                         std::span<const char, kSuiteFileHeaderSize> source);

// Results of ValidateSuiteFile.
enum SuiteFileCheck : int {
    SuiteFileValid = 0,
    SuiteFileCannotOpen = 1,
    SuiteFileNotSuiteFile = 2,
    SuiteFileWrongType = 3,
    SuiteFileBadChecksum = 4,
};

// 0 valid; 1 the file cannot be opened or its header not read; 2 not a suite file (shorter than
// the 94-byte header, magic or version wrong); 3 a type code other than expectedType (0 accepts
// any type); 4 the byte sum is not 0, or the file could not be read through to sum it. On 0 the
// header is handed back through headerOut when it is not null.
int ValidateSuiteFile(std::string_view path, std::uint32_t expectedType,
                      SuiteFileHeader *headerOut = nullptr);
// The same checks on a file's bytes in memory (a result of 1 never occurs).
int ValidateSuiteFileBytes(std::string_view fileBytes, std::uint32_t expectedType,
                           SuiteFileHeader *headerOut = nullptr);

// The sum of the bytes as a signed 8-bit value (wrapping).
std::int8_t SuiteByteSum(std::string_view bytes);

// The byte sum of a whole open file (opened for reading), read from its start in fixed chunks;
// the file position is the same afterwards. Nothing when the file cannot be read through.
std::optional<std::int8_t> SuiteFileByteSum(std::FILE *file);

// Write the file's current size (its low 32 bits) at offset 16, or the checksum word at offset
// 20, of a file open for reading and writing. A writer stamps the size first and the checksum
// last, after every other byte is final. Both give 0, or -1 when a read or write fails; the
// file position is the same afterwards.
int StampSuiteFileSize(std::FILE *file);
int StampSuiteFileChecksum(std::FILE *file);

// Stamps the size and then the checksum of a whole file image in memory, for writers that build
// the file first and write it in one go. False (and nothing changed) when the image is shorter
// than the header.
bool StampSuiteFileImage(std::string &fileBytes);

// True when the file's name section (between the offsets at 66 and 70) equals name without its
// trailing blanks, ignoring case, or else when the file's id word is not 0 and equals id. Once
// the header could be read, the file's id word and name section are handed back through id and
// name; the name comes back empty when the section lies outside the file, runs backwards, or is
// longer than kMaxSuiteFileNameSection. A file that cannot be opened, or is shorter than its
// header, gives false and changes neither.
bool MatchSuiteFileName(std::string_view path, std::string &name, std::uint32_t &id);

// The index byte of a file type code (1245, the system log file, gives 14); unknown codes give 0.
std::uint8_t SuiteFileTypeIndex(std::uint32_t code);
