/*
 * Builds, parses, byte-swaps, checks and stamps the 94-byte big-endian header, both on memory
 * images and on open stdio files. Both validators pass the header through checkHead before they
 * sum the content, so a foreign file is refused without being read through. Stamping and
 * validating rest on the same SuiteByteSum: a stamp stores the word that brings the sum to 0, and
 * a validator accepts only 0. The size word is part of that sum, so the size is stamped before the
 * checksum, and a later change to the content calls for a new checksum. Functions given a FILE
 * pointer leave closing it to the caller; those given a path hold their own FileHandle.
 */
#include "support/suite_file.h"

#include "platform/files.h"
#include "support/byte_order.h"
#include "support/text.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// The fields follow each other without gaps: seven words fill 0 to 27, the texts start at 28, 28 +
// 16 = 44 and 44 + 9 = 53, and 53 + 9 = 62 is where the eight section words begin, ending at 94.
// The widths must match the text arrays in SuiteFileHeader, because parseField takes its width
// from the array and copyField from these constants.
constexpr std::size_t kText1Offset = 28;
constexpr std::size_t kText2Offset = 44;
constexpr std::size_t kText3Offset = 53;
constexpr std::size_t kText1Width = 16;
constexpr std::size_t kText2Width = 9;
constexpr std::size_t kText3Width = 9;
constexpr std::size_t kHeadWordCount = 7;
constexpr std::size_t kSectionCount = 8;
// The byte sum reads the file in pieces of this size, so a large file never needs one block.
constexpr std::size_t kSumChunkSize = 64 * 1024;

struct FileCloser
{
    // A unique_ptr does not call its deleter for a null pointer, so fclose never gets one here.
    // Its result can be dropped because these handles are opened for reading only.
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

FileHandle openExistingForReading(std::string_view path)
{
    std::optional<std::filesystem::path> found = platform::findExisting(path);
    std::error_code ec;
    // On POSIX systems fopen can succeed on a directory and only the reads fail, so directories
    // are turned away first. With the error code overload a failed query does not throw but counts
    // as "no directory", and fopen then decides.
    if (!found || std::filesystem::is_directory(*found, ec))
        return nullptr;
    return FileHandle(std::fopen(found->c_str(), "rb"));
}

// The size from the end position; the position is left at the end.
std::optional<long> sizeFromEnd(std::FILE *file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return std::nullopt;
    long size = std::ftell(file);
    if (size < 0)
        return std::nullopt;
    return size;
}

bool readAt(std::FILE *file, long offset, char *out, std::size_t count)
{
    // A short read counts as a failure, so on true all count bytes of out are filled.
    return std::fseek(file, offset, SEEK_SET) == 0 && std::fread(out, 1, count, file) == count;
}

bool writeWordAt(std::FILE *file, long offset, std::uint32_t value)
{
    char word[4];
    qkbytes::writeBE32(word, 0, value);
    // The flush makes a write error show up here and not at close. C also demands a flush or a
    // seek between writing and reading on one stream, and StampSuiteFileChecksum reads the file
    // right after this write.
    return std::fseek(file, offset, SEEK_SET) == 0 && std::fwrite(word, 1, 4, file) == 4
            && std::fflush(file) == 0;
}

// Copies a text field up to its terminator (at most width bytes) and zero-fills the rest.
void copyField(char *out, std::string_view in, std::size_t offset, std::size_t width)
{
    // fieldText must give at most width bytes, or the unsigned subtraction below would wrap. With
    // width 9 and the text "ABC", 3 bytes are copied and 6 zeroed, so bytes behind a terminator
    // are not carried over.
    std::string_view text = qkbytes::fieldText(in, offset, width);
    std::memcpy(out + offset, text.data(), text.size());
    std::memset(out + offset + text.size(), 0, width - text.size());
}

// N comes from the array itself, so the width cannot drift from the field. A text of all N bytes
// leaves no terminator, which is why such a field is read through SuiteHeaderText and not as a C
// string.
template<std::size_t N>
void parseField(char (&field)[N], std::string_view in, std::size_t offset)
{
    std::string_view text = qkbytes::fieldText(in, offset, N);
    std::memcpy(field, text.data(), text.size());
    std::memset(field + text.size(), 0, N - text.size());
}

// 0, 2 or 3 from the first 94 bytes.
int checkHead(std::string_view head, std::uint32_t expectedType)
{
    if (head.size() < kSuiteFileHeaderSize)
        return SuiteFileNotSuiteFile;
    if (qkbytes::readBE32(head, 0) != kSuiteFileMagic
        || qkbytes::readBE32(head, 4) != kSuiteFileVersion)
        return SuiteFileNotSuiteFile;
    // Tested after magic and version, so a foreign file is reported as no suite file even if its
    // third word happens to differ from the type too.
    if (expectedType != 0 && qkbytes::readBE32(head, 8) != expectedType)
        return SuiteFileWrongType;
    return SuiteFileValid;
}

std::uint32_t checksumFor(std::int8_t sum)
{
    // A sum of 5 gives 251, and 5 + 251 wraps to 0; a sum of -1 is the byte 255 and gives 1. The
    // final modulo turns 256 into 0 when the sum is already 0. The result stays below 256, so
    // three of the four stored bytes are zero and the word adds exactly this value to the byte
    // sum.
    return (256u - static_cast<std::uint8_t>(sum)) % 256u;
}

} // namespace

void InitSuiteFileHeader(SuiteFileHeader &header, std::uint32_t typeCode, std::uint32_t writerWord)
{
    // Assigning a fresh header clears the id, texts and section offsets of a header used before.
    // Size and checksum stay 0 until one of the stamping functions fills them in the written file
    // or image.
    header = SuiteFileHeader();
    header.magic = kSuiteFileMagic;
    header.version = kSuiteFileVersion;
    header.typeCode = typeCode;
    header.writerWord = writerWord;
}

std::string SerialiseSuiteFileHeader(const SuiteFileHeader &header)
{
    // Starting from zeros lets putText copy just the text; the rest of each field is already
    // filled.
    std::string out(kSuiteFileHeaderSize, '\0');
    // The order is the file order, as word i lands at offset i * 4. ParseSuiteFileHeader lists the
    // same members in the same order, and the two lists must change together.
    const std::uint32_t words[kHeadWordCount]
            = {header.magic,    header.version,  header.typeCode, header.writerWord,
               header.fileSize, header.checksum, header.id};
    for (std::size_t i = 0; i < kHeadWordCount; ++i)
        qkbytes::writeBE32(out.data(), i * 4, words[i]);
    // There is no bounds check in here; the SuiteHeaderText calls below keep each text within its
    // field.
    auto putText = [&out](std::size_t offset, std::string_view text) {
        std::memcpy(out.data() + offset, text.data(), text.size());
    };
    putText(kText1Offset, SuiteHeaderText(header.text1));
    putText(kText2Offset, SuiteHeaderText(header.text2));
    putText(kText3Offset, SuiteHeaderText(header.text3));
    for (std::size_t i = 0; i < kSectionCount; ++i)
        qkbytes::writeBE32(out.data(), kSuiteFileSectionsOffset + i * 4, header.sectionOffsets[i]);
    return out;
}

std::optional<SuiteFileHeader> ParseSuiteFileHeader(std::string_view fileBytes)
{
    // Only the length is checked. Magic, version and checksum are taken over as they stand, so a
    // result does not mean that the header is valid.
    if (fileBytes.size() < kSuiteFileHeaderSize)
        return std::nullopt;
    SuiteFileHeader header;
    std::uint32_t *words[kHeadWordCount]
            = {&header.magic,    &header.version,  &header.typeCode, &header.writerWord,
               &header.fileSize, &header.checksum, &header.id};
    for (std::size_t i = 0; i < kHeadWordCount; ++i)
        *words[i] = qkbytes::readBE32(fileBytes, i * 4);
    parseField(header.text1, fileBytes, kText1Offset);
    parseField(header.text2, fileBytes, kText2Offset);
    parseField(header.text3, fileBytes, kText3Offset);
    for (std::size_t i = 0; i < kSectionCount; ++i)
        header.sectionOffsets[i] = qkbytes::readBE32(fileBytes, kSuiteFileSectionsOffset + i * 4);
    return header;
}

void SwapSuiteFileHeader(std::span<char, kSuiteFileHeaderSize> destination,
                         std::span<const char, kSuiteFileHeaderSize> source)
{
    // Work from a copy so a header can be converted in place.
    std::array<char, kSuiteFileHeaderSize> copy;
    std::memcpy(copy.data(), source.data(), copy.size());
    const std::string_view in(copy.data(), copy.size());
    char *out = destination.data();
    auto reverseWord = [&](std::size_t offset) {
        // Reading little-endian and writing big-endian reverses the four bytes whatever the
        // machine's own order: 64 00 00 00 becomes 00 00 00 64. A second pass restores the word,
        // so one function serves both directions.
        qkbytes::writeBE32(out, offset, qkbytes::readLE32(in, offset));
    };
    for (std::size_t i = 0; i < kHeadWordCount; ++i)
        reverseWord(i * 4);
    for (std::size_t i = 0; i < kSectionCount; ++i)
        reverseWord(kSuiteFileSectionsOffset + i * 4);
    copyField(out, in, kText1Offset, kText1Width);
    copyField(out, in, kText2Offset, kText2Width);
    copyField(out, in, kText3Offset, kText3Width);
}

std::int8_t SuiteByteSum(std::string_view bytes)
{
    // Summing in an unsigned byte gives a plain modulo 256: 200 + 100 is 300 and is kept as 44.
    // Only the returned value is signed, so a sum of 200 comes back as -56.
    std::uint8_t sum = 0;
    for (char c : bytes)
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    return static_cast<std::int8_t>(sum);
}

std::optional<std::int8_t> SuiteFileByteSum(std::FILE *file)
{
    if (file == nullptr)
        return std::nullopt;
    // Taken before sizeFromEnd moves the position, so that it can be put back at the end.
    const long position = std::ftell(file);
    if (position < 0)
        return std::nullopt;
    std::optional<long> size = sizeFromEnd(file);
    bool ok = size.has_value() && std::fseek(file, 0, SEEK_SET) == 0;
    std::uint8_t sum = 0;
    if (ok) {
        std::vector<char> chunk(kSumChunkSize);
        long remaining = *size;
        while (remaining > 0) {
            // Asking for no more than what remains makes every short read a real error. A file of
            // 150000 bytes is read as 65536, 65536 and 18928.
            const std::size_t wanted
                    = remaining < long(chunk.size()) ? std::size_t(remaining) : chunk.size();
            const std::size_t got = std::fread(chunk.data(), 1, wanted, file);
            // A short read is an error here: the file was shorter than its end position said,
            // or the device failed. Either way the sum would be wrong.
            if (got != wanted) {
                ok = false;
                break;
            }
            // The signed chunk sum is turned back into a byte before it is added. Adding chunk
            // sums modulo 256 gives the same result as summing the file in one go.
            sum = static_cast<std::uint8_t>(
                    sum + static_cast<std::uint8_t>(SuiteByteSum({chunk.data(), got})));
            remaining -= long(got);
        }
    }
    // This runs after a failed read as well, so the caller gets the position back whenever the
    // seek works. A failed seek makes the whole call fail, even with a good sum.
    if (std::fseek(file, position, SEEK_SET) != 0)
        ok = false;
    if (!ok)
        return std::nullopt;
    return static_cast<std::int8_t>(sum);
}

int StampSuiteFileSize(std::FILE *file)
{
    if (file == nullptr)
        return -1;
    const long position = std::ftell(file);
    if (position < 0)
        return -1;
    // The size is measured before the write. The word lies inside the header, so writing it cannot
    // change the size just measured.
    std::optional<long> size = sizeFromEnd(file);
    // Stamping a file shorter than its header would extend it and make the stamp a lie.
    bool ok = size && *size >= long(kSuiteFileHeaderSize)
            && writeWordAt(file, long(kSuiteFileSizeOffset), static_cast<std::uint32_t>(*size));
    if (std::fseek(file, position, SEEK_SET) != 0)
        ok = false;
    return ok ? 0 : -1;
}

int StampSuiteFileChecksum(std::FILE *file)
{
    if (file == nullptr)
        return -1;
    const long position = std::ftell(file);
    if (position < 0)
        return -1;
    std::optional<long> size = sizeFromEnd(file);
    // The old checksum must be zeroed before summing, or it would count in the sum and the new
    // word would be wrong. If the sum cannot be taken afterwards, the word stays 0 and the old
    // checksum is gone.
    bool ok = size && *size >= long(kSuiteFileHeaderSize)
            && writeWordAt(file, long(kSuiteFileChecksumOffset), 0);
    if (ok) {
        std::optional<std::int8_t> sum = SuiteFileByteSum(file);
        ok = sum && writeWordAt(file, long(kSuiteFileChecksumOffset), checksumFor(*sum));
    }
    if (std::fseek(file, position, SEEK_SET) != 0)
        ok = false;
    return ok ? 0 : -1;
}

bool StampSuiteFileImage(std::string &fileBytes)
{
    if (fileBytes.size() < kSuiteFileHeaderSize)
        return false;
    // The size goes in first because its bytes count in the sum, and the checksum word is zeroed
    // for the same reason before SuiteByteSum runs. Stamping an unchanged image again therefore
    // gives the same bytes.
    qkbytes::writeBE32(fileBytes.data(), kSuiteFileSizeOffset,
                       static_cast<std::uint32_t>(fileBytes.size()));
    qkbytes::writeBE32(fileBytes.data(), kSuiteFileChecksumOffset, 0);
    qkbytes::writeBE32(fileBytes.data(), kSuiteFileChecksumOffset,
                       checksumFor(SuiteByteSum(fileBytes)));
    return true;
}

int ValidateSuiteFileBytes(std::string_view fileBytes, std::uint32_t expectedType,
                           SuiteFileHeader *headerOut)
{
    if (int check = checkHead(fileBytes, expectedType); check != SuiteFileValid)
        return check;
    if (SuiteByteSum(fileBytes) != 0)
        return SuiteFileBadChecksum;
    // The parse cannot come back empty, since checkHead has already required 94 bytes. On any
    // other result headerOut is left untouched.
    if (headerOut)
        *headerOut = *ParseSuiteFileHeader(fileBytes);
    return SuiteFileValid;
}

int ValidateSuiteFile(std::string_view path, std::uint32_t expectedType,
                      SuiteFileHeader *headerOut)
{
    FileHandle file = openExistingForReading(path);
    if (!file)
        return SuiteFileCannotOpen;
    std::optional<long> size = sizeFromEnd(file.get());
    if (!size)
        return SuiteFileCannotOpen;
    // Checked before reading, so a short file gives 2; without this the failed read below would
    // report it as 1.
    if (*size < long(kSuiteFileHeaderSize))
        return SuiteFileNotSuiteFile;
    std::string head(kSuiteFileHeaderSize, '\0');
    if (!readAt(file.get(), 0, head.data(), head.size()))
        return SuiteFileCannotOpen;
    if (int check = checkHead(head, expectedType); check != SuiteFileValid)
        return check;
    std::optional<std::int8_t> sum = SuiteFileByteSum(file.get());
    if (!sum || *sum != 0)
        return SuiteFileBadChecksum;
    if (headerOut)
        *headerOut = *ParseSuiteFileHeader(head);
    return SuiteFileValid;
}

bool MatchSuiteFileName(std::string_view path, std::string &name, std::uint32_t &id)
{
    FileHandle file = openExistingForReading(path);
    if (!file)
        return false;
    std::string head(kSuiteFileHeaderSize, '\0');
    if (!readAt(file.get(), 0, head.data(), head.size()))
        return false;
    const SuiteFileHeader header = *ParseSuiteFileHeader(head);

    // The name section lies between the offsets at 66 and 70; both come from the file, so the
    // section must lie behind the header, run forwards and end inside the file.
    const std::uint32_t begin = header.sectionOffsets[1];
    // Words 1 and 2 sit at 62 + 4 = 66 and 62 + 8 = 70.
    const std::uint32_t end = header.sectionOffsets[2];
    std::optional<long> size = sizeFromEnd(file.get());
    std::optional<std::string> fileName;
    // The order test must come before the subtraction, which is unsigned and would wrap for a
    // section running backwards. Equal offsets pass and give an empty name that counts as present,
    // so it matches a name that is empty or all blanks.
    if (size && begin >= kSuiteFileHeaderSize && begin <= end && long(end) <= *size
        && end - begin <= kMaxSuiteFileNameSection) {
        std::string section(end - begin, '\0');
        if (readAt(file.get(), long(begin), section.data(), section.size()))
            fileName = section.substr(0, section.find('\0'));
    }

    // Both name and id are input and output, so the comparison has to finish before they are
    // overwritten. They are replaced even without a match, so a caller trying several files needs
    // its own copies of what it looks for. A missing name section does not stop the id from
    // matching.
    const bool matched
            = (fileName && platform::equalsIgnoringCase(*fileName, TrimTrailingBlanks(name)))
            || (header.id != 0 && header.id == id);
    name = fileName.value_or(std::string());
    id = header.id;
    return matched;
}

std::uint8_t SuiteFileTypeIndex(std::uint32_t code)
{
    struct Entry
    {
        std::uint32_t code;
        std::uint8_t index;
    };
    // Codes absent from the list, such as 1240, 1241 and 1244, fall through to 0. That is also the
    // index of 1231, so a result of 0 alone does not show that the code is known.
    static constexpr Entry table[] = {
            {1230, 10}, {1231, 0}, {1232, 7}, {1233, 8}, {1234, 9},  {1235, 6},  {1236, 11},
            {1237, 2},  {1238, 4}, {1239, 5}, {1242, 1}, {1243, 13}, {1245, 14}, {1246, 15},
    };
    for (const Entry &entry : table) {
        if (entry.code == code)
            return entry.index;
    }
    return 0;
}
