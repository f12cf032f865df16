#include "qklib/comments.h"

#include "qklib/qkd_file.h"
#include "qklib/registry_params.h"

#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace qklib {

namespace {

constexpr char CtrlZ = 26;
// A QKD file is rewritten whole; anything larger than this is not a test this system made.
constexpr std::uint64_t QkdReadLimit = std::uint64_t(1) << 30;
// comments.txt keeps whatever follows the block, so it is read whole too.
constexpr std::uint64_t CommentsTextReadLimit = std::uint64_t(64) << 20;

// comments.txt of the active system's folder; nothing when the folder is not set (an empty one
// would name a file at the root) or the file does not exist.
std::optional<std::filesystem::path> commentsTextPath()
{
    const std::optional<std::string> folder = registryParamText(SystemFolderParam);
    if (!folder || folder->empty())
        return std::nullopt;
    return platform::findExisting(*folder + "\\comments.txt");
}

// The head checks shared by reading and writing, with their common answers: 0 when the
// comments section can be used.
std::int32_t checkQkd(std::string_view bytes, std::uint64_t length, QkdHead &head)
{
    switch (readQkdHead(bytes, head)) {
    case QkdHeadRead::Short:
        return 2;
    case QkdHeadRead::WrongMagic:
        return 3;
    case QkdHeadRead::OtherVersion:
        return 4;
    case QkdHeadRead::Ok:
        break;
    }
    return commentsSectionFits(head, length) ? 0 : 2;
}

std::int32_t readQkdComments(const char *path, char *block)
{
    const auto found = platform::findExisting(path);
    if (!found)
        return 1;
    const auto prefix = readFilePrefix(*found, QkdHeadSize);
    if (!prefix)
        return 1;
    QkdHead head;
    if (const std::int32_t answer = checkQkd(prefix->bytes, prefix->length, head))
        return answer;
    std::ifstream in(*found, std::ios::binary);
    if (!in.seekg(head.commentsOffset))
        return 2;
    char section[CommentsBlockSize];
    in.read(section, CommentsBlockSize);
    if (in.gcount() != static_cast<std::streamsize>(CommentsBlockSize))
        return 2;
    std::memcpy(block, section, CommentsBlockSize);
    return 0;
}

std::int32_t writeQkdComments(const char *path, const char *block)
{
    const auto found = platform::findExisting(path);
    if (!found || platform::isReadOnly(*found))
        return 1;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*found, ec))
        return 1;
    std::optional<std::string> bytes = platform::readWholeFile(*found, QkdReadLimit);
    if (!bytes)
        return 2;
    QkdHead head;
    if (const std::int32_t answer = checkQkd(*bytes, bytes->size(), head))
        return answer;
    // A new file renamed over the old: a failed write never leaves a torn test behind.
    std::memcpy(bytes->data() + head.commentsOffset, block, CommentsBlockSize);
    return platform::replaceFile(*found, *bytes) ? 0 : 5;
}

std::int32_t readCommentsText(char *block)
{
    const auto found = commentsTextPath();
    if (!found)
        return 5;
    const auto prefix = readFilePrefix(*found, CommentsBlockSize);
    if (!prefix)
        return 5;
    commentsFromText(prefix->bytes, std::span<char, CommentsBlockSize>(block, CommentsBlockSize));
    return 0;
}

std::int32_t writeCommentsText(const char *block)
{
    const auto found = commentsTextPath();
    if (!found || platform::isReadOnly(*found))
        return 6;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*found, ec))
        return 6;
    const std::optional<std::string> old = platform::readWholeFile(*found, CommentsTextReadLimit);
    if (!old)
        return 6;
    // The block replaces the file's start; anything after it stays, as an update in place
    // would have left it.
    std::string bytes(block, CommentsBlockSize);
    if (old->size() > CommentsBlockSize)
        bytes.append(*old, CommentsBlockSize);
    return platform::replaceFile(*found, bytes) ? 0 : 7;
}

} // namespace

void commentsFromText(std::string_view fileBytes, std::span<char, CommentsBlockSize> block)
{
    std::fill(block.begin(), block.end(), '\0');
    for (std::size_t line = 0; line < CommentLineCount; ++line) {
        const std::size_t start = line * CommentLineWidth;
        if (start >= fileBytes.size())
            break;
        std::string_view piece = fileBytes.substr(start, CommentLineWidth);
        if (piece.back() == CtrlZ)
            piece.remove_suffix(1);
        std::copy(piece.begin(), piece.end(), block.begin() + start);
    }
}

} // namespace qklib

QK_EXPORT std::int32_t QKReadComments(const char *path, char *block)
{
    if (path)
        return block ? qklib::readQkdComments(path, block) : 1;
    return block ? qklib::readCommentsText(block) : 5;
}
QK_EXPORT_ALIAS(QKReadComments)

QK_EXPORT std::int32_t QKWriteComments(const char *path, const char *block)
{
    if (path)
        return block ? qklib::writeQkdComments(path, block) : 1;
    return block ? qklib::writeCommentsText(block) : 6;
}
QK_EXPORT_ALIAS(QKWriteComments)
