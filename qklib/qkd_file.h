#pragma once

#include "qklib/export.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The QKD file: a 24-byte head (32-bit values in PC order) followed by the configuration, the
// comments, the recorded data and the channel order, each section ending where the next begins.
// QKP post-mortem files share the layout.
namespace qklib {

inline constexpr std::uint32_t QkdMagic = 0x1F2E3D4C;
inline constexpr std::size_t QkdHeadSize = 24;
// Shorter files are refused by validation even when their head is complete.
inline constexpr std::size_t QkdMinimumSize = 124;
inline constexpr std::size_t CommentsBlockSize = 5280;
inline constexpr std::size_t CommentLineCount = 22;
inline constexpr std::size_t CommentLineWidth = 240;
inline constexpr std::size_t ChannelOrderSectionSize = 3090;

inline constexpr std::string_view QkdVersionCurrent = "1.10";
// Files of this version carry no channel order section.
inline constexpr std::string_view QkdVersionOld = "1.00";

struct QkdHead
{
    std::string version;
    std::uint32_t configOffset = 0;
    std::uint32_t commentsOffset = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t channelOrderOffset = 0;

    bool hasChannelOrder() const { return version == QkdVersionCurrent; }
};

enum class QkdHeadRead {
    Ok,
    Short, // fewer bytes than the magic, or a right magic without the whole head
    WrongMagic,
    OtherVersion,
};

// Reads the head from the file's first bytes (more may be passed). The magic is checked before
// the head's length, so four bytes of something else are a wrong magic, not a short head. The
// head is filled only when the answer is Ok.
QkdHeadRead readQkdHead(std::string_view bytes, QkdHead &head);

// Whether the comments section lies between the head and the data section, and the data section
// starts inside the file: only then may the block be read or written at its offset.
bool commentsSectionFits(const QkdHead &head, std::uint64_t fileLength);

// Whether every section the head names lies inside the file in its order: the configuration
// after the head, the whole comments block before the data, the data inside the file, and (for
// "1.10") the whole channel order section after the data and inside the file.
bool sectionsFit(const QkdHead &head, std::uint64_t fileLength);

// The first bytes of a file (fewer when it is shorter) and its real length; nothing when it is
// not a regular file or cannot be read.
struct FilePrefix
{
    std::string bytes;
    std::uint64_t length = 0;
};
std::optional<FilePrefix> readFilePrefix(const std::filesystem::path &path, std::size_t count);

} // namespace qklib

// Checks a file the suite passes around. fileType 7 is a QKD file, 9 a specification file
// (flags bit 0: its configuration must be the one named in configName), 10 a test group file.
// Answers 0 or more when valid (for a specification file its value at 8, for a test group file
// its version), negative codes otherwise; on -5 configName receives the file's configuration
// name, at most 9 characters and a terminator.
QK_EXPORT std::int32_t QKValidateFile(std::int32_t code, std::int32_t fileType, const char *path,
                                      char *configName, std::int32_t flags);
