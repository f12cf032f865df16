// The test loaded in this process: loading it from a QKD file or from the controller's recorded
// data, appending lines recorded since, making a line the current frame, and writing it back as
// a raw recorded-data file.

#include "qklib/loaded_data.h"

#include "qklib/channel_model.h"
#include "qklib/config.h"
#include "qklib/control_block.h"
#include "qklib/controller_commands.h"
#include "qklib/live_data.h"
#include "qklib/peer_messages.h"
#include "qklib/playback.h"
#include "qklib/qkd_file.h"
#include "qklib/request_channel.h"
#include "qklib/segments.h"
#include "qklib/transmit_slots.h"

#include "platform/files.h"
#include "platform/message_queue.h"
#include "support/byte_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qklib {
namespace {

// Results of QKLoadStoredData and QKRefreshRecordedData.
constexpr std::int32_t Loaded = 0;
constexpr std::int32_t NoRecordedData = 1;
constexpr std::int32_t NotValidFile = 4;
constexpr std::int32_t NoMemory = 5;
constexpr std::int32_t NoConfiguration = 6;
constexpr std::int32_t HeaderShort = 7;
constexpr std::int32_t LoadedFromFile = 12;
constexpr std::int32_t NotQkdFile = 13;
constexpr std::int32_t UnknownQkdVersion = 14;

// Results of QKLoadStoredDataFrame.
constexpr std::int32_t DataLine = 0;
constexpr std::int32_t CommentLine = -1;
constexpr std::int32_t NoTest = 1;
constexpr std::int32_t LineBelowOne = 2;
constexpr std::int32_t LineBeyondCount = 3;

// Results of QKSaveMemoryToDDFFile.
constexpr std::int32_t Saved = 0;
constexpr std::int32_t NoLines = 1;
constexpr std::int32_t CannotWrite = 3;

constexpr std::int32_t BadLineNumber = 7;

// Answers of the line request and what a refresh makes of them.
constexpr std::int32_t LineRequestRefused = 5;
constexpr std::int32_t LineRequestRefusedResult = 13;
constexpr std::int32_t LineRequestNoSlotResult = 5;
constexpr std::int32_t LineRequestFailed = 4;

// Every header starts with the part that the oldest format has; its version tells the rest.
constexpr std::size_t HeaderPrefixSize = 772;
constexpr std::size_t TransferSizeWord = 4;
constexpr std::uint8_t RecordedLineSubcommand = 14;
constexpr std::size_t RecordedLineRecordSize = 7;
constexpr std::uint16_t CommentCountVersion = 40;

constexpr std::int32_t QkdFileType = 7;
constexpr std::int32_t ValidateWrongMagic = -3;
constexpr std::int32_t ValidateOtherVersion = -9;

enum class Origin { None, Controller, File };

// The test's state. Plain arrays, and the lines in storage that the runtime never destroys:
// UnloadTest frees its memory, so nothing depends on the order in which the loader runs the
// library's destructors at unload.
struct LoadedTestState
{
    bool loaded = false;
    Origin origin = Origin::None;
    std::uint32_t lineCount = 0;
    std::uint16_t lineSize = DefaultLineSize;
    std::array<std::uint8_t, FullHeaderSize> header {};
    std::array<std::uint8_t, FrameSize> frame {};
    // Room for the longest text a line can hold and its terminator.
    std::array<char, FrameSize + 1> commentText {};
};

LoadedTestState state;

// Where the lines are held. A file's lines stay where the read put them, among the file's
// bytes: a test is read once, and its lines are never copied again. Lines from the controller
// arrive in transfer blocks and are kept in a vector that a refresh appends to.
struct LineStore
{
    platform::FileBytes file;
    std::size_t fileLinesOffset = 0;
    std::vector<std::uint8_t> recorded;
};

alignas(LineStore) unsigned char lineStorage[sizeof(LineStore)];

LineStore &lineStore()
{
    static LineStore &store = *new (lineStorage) LineStore();
    return store;
}

std::vector<std::uint8_t> &recordedLines()
{
    return lineStore().recorded;
}

using qkbytes::asText;

std::uint16_t versionOf(const LoadedTestState &test)
{
    return headerFormatVersion(test.header);
}

// Whether lines of this size can be held: not when they do not fit the frame, nor (from format
// 50) when they end at or before the comment flag, as every line of that layout has fields
// beyond it.
bool lineSizeSupported(std::uint16_t version, std::uint16_t lineSize)
{
    if (lineSize > FrameSize)
        return false;
    return version < PcOrderVersion || lineSize > CommentFlagOffset;
}

// The header at the start of `bytes` (a data section, or a transfer block behind its size
// word) into the loaded header, converted as its version wants, with its line count and size.
// `shortResult` is what too few bytes give.
std::int32_t takeHeader(std::span<const std::uint8_t> bytes, std::int32_t shortResult,
                        std::size_t &headerSize)
{
    state.header.fill(0);
    if (bytes.size() < HeaderPrefixSize)
        return shortResult;
    std::copy_n(bytes.begin(), HeaderPrefixSize, state.header.begin());
    const std::uint16_t version = headerFormatVersion(state.header);
    headerSize = headerSizeForVersion(version);
    if (bytes.size() < headerSize)
        return shortResult;
    std::copy(bytes.begin() + HeaderPrefixSize, bytes.begin() + headerSize,
              state.header.begin() + HeaderPrefixSize);
    ConvertHeaderToPcOrder(state.header);
    state.lineCount = headerLineCount(state.header);
    state.lineSize = headerLineSize(state.header);
    if (!lineSizeSupported(version, state.lineSize))
        return NotValidFile;
    return Loaded;
}

std::size_t linesBytes()
{
    return std::size_t(state.lineCount) * state.lineSize;
}

// The held lines, linesBytes() of them.
std::span<const std::uint8_t> heldLines()
{
    const LineStore &store = lineStore();
    if (store.file.data)
        return store.file.bytes().subspan(store.fileLinesOffset, linesBytes());
    return std::span<const std::uint8_t>(store.recorded).first(linesBytes());
}

std::int32_t loadFromController()
{
    if (!isAttached() || controlBlock().linkStatus() != ControlBlock::LinkRecordedData)
        return NoRecordedData;
    const std::int32_t remote = QKGetNumRemoteRecordedDataLines(0);
    if (remote < 0)
        return -remote;
    std::vector<std::uint8_t> block;
    const std::int32_t fetched = FetchTransferFile(TransferRecordedData, block);
    if (fetched != RequestDone)
        return fetched;
    if (block.size() < TransferSizeWord)
        return RequestFailed;
    // The block is the size word, the header and the lines; it comes from another process, so
    // it must hold all that its header says before anything is taken from it.
    const std::span<const std::uint8_t> body = std::span(block).subspan(TransferSizeWord);
    std::size_t headerSize = 0;
    const std::int32_t header = takeHeader(body, RequestFailed, headerSize);
    if (header != Loaded)
        return header;
    if (body.size() - headerSize < linesBytes())
        return RequestFailed;
    // The transfer's memory becomes the lines buffer.
    block.erase(block.begin(), block.begin() + TransferSizeWord + headerSize);
    block.resize(linesBytes());
    recordedLines().swap(block);
    if (LoadConfig(nullptr, LoadedSource) != ConfigLoaded)
        return NoConfiguration;
    state.origin = Origin::Controller;
    return Loaded;
}

std::int32_t loadFromFile(const char *path)
{
    const std::int32_t valid = QKValidateFile(0, QkdFileType, path, nullptr, 0);
    if (valid == ValidateOtherVersion)
        return UnknownQkdVersion;
    if (valid == ValidateWrongMagic)
        return NotQkdFile;
    if (valid < 0)
        return NotValidFile;
    const std::optional<std::filesystem::path> found = platform::findExisting(path);
    if (!found)
        return NotValidFile;
    std::optional<platform::FileBytes> read = platform::readWholeFileBytes(*found);
    if (!read)
        return NotValidFile;
    LineStore &store = lineStore();
    store.file = std::move(*read);
    const std::span<const std::uint8_t> bytes = store.file.bytes();
    const std::string_view file = asText(bytes);
    // The file may have changed since it was validated: its head and sections are checked
    // again against the bytes actually read.
    QkdHead head;
    if (readQkdHead(file, head) != QkdHeadRead::Ok || !sectionsFit(head, file.size()))
        return NotValidFile;
    const std::size_t dataEnd = head.hasChannelOrder() ? head.channelOrderOffset : file.size();
    const std::span<const std::uint8_t> data
            = bytes.subspan(head.dataOffset, dataEnd - head.dataOffset);

    std::size_t headerSize = 0;
    const std::int32_t header = takeHeader(data, HeaderShort, headerSize);
    if (header != Loaded)
        return header;
    if (data.size() - headerSize < linesBytes())
        return NotValidFile;
    store.fileLinesOffset = head.dataOffset + headerSize;
    // The older formats' reader takes the record from the loaded source, as every reader does.
    const std::span<const std::uint8_t> config
            = bytes.subspan(head.configOffset, head.commentsOffset - head.configOffset);
    if (InstallLoadedConfig(config) != ConfigLoaded)
        return NoConfiguration;
    state.origin = Origin::File;
    return Loaded;
}

std::int32_t makeCurrent(std::uint32_t line)
{
    const std::span<const std::uint8_t> bytes = loadedLine(line);
    // The line, then zeros to the frame's end.
    std::copy(bytes.begin(), bytes.end(), state.frame.begin());
    std::fill(state.frame.begin() + bytes.size(), state.frame.end(), 0);
    const std::uint16_t version = versionOf(state);
    const bool comment = isCommentLine(bytes, version);
    // Older lines are valued in the layout they were recorded in.
    if (version >= PcOrderVersion)
        ProcessCurrentFrame(state.frame, false);
    return comment ? CommentLine : DataLine;
}

std::int32_t loadTest(const char *path)
{
    UnloadTest();
    ClearLoadedConfig();
    std::int32_t result = Loaded;
    try {
        result = path == nullptr ? loadFromController() : loadFromFile(path);
    } catch (const std::bad_alloc &) {
        result = NoMemory;
    }
    if (result != Loaded) {
        UnloadTest();
        ClearLoadedConfig();
        return result;
    }
    state.loaded = true;
    detail::loadedView.header = state.header.data();
    return Loaded;
}

// Request 201 takes its record as it is: the length word and the payload, no terminator.
std::int32_t sendRecordedLineRequest(std::uint16_t index)
{
    std::array<char, RecordedLineRecordSize - TransferSizeWord> payload {};
    payload[0] = static_cast<char>(RecordedLineSubcommand);
    qkbytes::writeBE16(payload.data(), 1, index);
    return SendCommandRecord(CommandRequest, std::string_view(payload.data(), payload.size()));
}

std::int32_t refreshFromController()
{
    const std::int32_t remote = QKGetNumRemoteRecordedDataLines(0);
    if (remote < 0)
        return -remote;
    const auto wanted = static_cast<std::uint32_t>(remote);
    if (wanted < state.lineCount) {
        // The controller's memory was cut: so are the loaded lines.
        state.lineCount = wanted;
        recordedLines().resize(linesBytes());
        return Loaded;
    }
    if (wanted == state.lineCount)
        return Loaded;

    switch (const std::int32_t asked
            = RequestRecordedLine(static_cast<std::int32_t>(state.lineCount + 1))) {
    case RequestDone:
        break;
    case LineRequestRefused:
        return LineRequestRefusedResult;
    case RequestFailed:
        return LineRequestNoSlotResult;
    case LineRequestFailed:
        return RequestFailed;
    default:
        return asked;
    }
    std::vector<std::uint8_t> &store = recordedLines();
    store.reserve(std::size_t(wanted) * state.lineSize);
    std::vector<std::uint8_t> block;
    while (state.lineCount < wanted) {
        const std::int32_t fetched = FetchTransferFile(TransferRecordedLine, block);
        if (fetched != RequestDone)
            return fetched;
        // The size word, then the line; a shorter block is no line.
        if (block.size() < TransferSizeWord + state.lineSize)
            return RequestFailed;
        // Lines that arrived stay counted, so a refresh after a failure asks for the rest.
        store.insert(store.end(), block.begin() + TransferSizeWord,
                     block.begin() + TransferSizeWord + state.lineSize);
        ++state.lineCount;
    }
    return Loaded;
}

// Frees the lines' memory when the library is unloaded; the lines' vector itself is never
// destroyed, so this is safe whenever the loader runs it.
[[gnu::destructor]] void freeAtUnload()
{
    UnloadTest();
}

} // namespace

namespace detail {
LoadedTestView loadedView {nullptr, state.frame.data()};
} // namespace detail

bool isCommentLine(std::span<const std::uint8_t> line, std::uint16_t formatVersion)
{
    const std::size_t flag
            = formatVersion >= PcOrderVersion ? CommentFlagOffset : OldCommentFlagOffset;
    return line.size() > flag && line[flag] == 1;
}

bool testLoaded()
{
    return state.loaded;
}

std::span<std::uint8_t> loadedHeader()
{
    return state.loaded ? std::span<std::uint8_t>(state.header) : std::span<std::uint8_t> {};
}

std::uint16_t loadedFormatVersion()
{
    return state.loaded ? versionOf(state) : 0;
}

std::span<std::uint8_t, FrameSize> loadedFrame()
{
    return state.frame;
}

std::uint32_t loadedLineCount()
{
    return state.loaded ? state.lineCount : 0;
}

std::uint16_t loadedLineSize()
{
    return state.lineSize;
}

std::span<const std::uint8_t> loadedLine(std::uint32_t line)
{
    if (!state.loaded || line < 1 || line > state.lineCount)
        return {};
    return heldLines().subspan(std::size_t(line - 1) * state.lineSize, state.lineSize);
}

std::int32_t RequestRecordedLine(std::int32_t line)
{
    if (line < 1 || line - 1 > 0xFFFF)
        return BadLineNumber;
    return sendRecordedLineRequest(static_cast<std::uint16_t>(line - 1));
}

void UnloadTest()
{
    state.loaded = false;
    detail::loadedView.header = nullptr;
    state.origin = Origin::None;
    state.lineCount = 0;
    state.lineSize = DefaultLineSize;
    state.header.fill(0);
    state.frame.fill(0);
    state.commentText.fill('\0');
    LineStore &store = lineStore();
    store.file = {};
    store.fileLinesOffset = 0;
    std::vector<std::uint8_t>().swap(store.recorded);
}

} // namespace qklib

QK_EXPORT std::int32_t QKLoadStoredData(const char *path, std::int32_t playback)
{
    using namespace qklib;
    const std::int32_t result = loadTest(path);
    if (result != Loaded)
        return result;
    // A test loaded for playback is shown by the playback, which starts again from its first
    // line; otherwise line 1 becomes the current loaded frame.
    if (playback != 0)
        PreparePlayback();
    else if (state.lineCount >= 1)
        makeCurrent(1);
    return Loaded;
}
QK_EXPORT_ALIAS(QKLoadStoredData)

QK_EXPORT std::int32_t QKCalcHeaderSize(std::int32_t version)
{
    return static_cast<std::int32_t>(qklib::headerSizeForVersion(version));
}
QK_EXPORT_ALIAS(QKCalcHeaderSize)

QK_EXPORT std::int32_t QKRefreshRecordedData()
{
    using namespace qklib;
    if (!state.loaded)
        return QKLoadStoredData(nullptr, 0);
    if (state.origin == Origin::File)
        return LoadedFromFile;
    try {
        return refreshFromController();
    } catch (const std::bad_alloc &) {
        return NoMemory;
    }
}
QK_EXPORT_ALIAS(QKRefreshRecordedData)

QK_EXPORT std::int32_t QKLoadStoredDataFrame(std::int32_t line, std::int32_t)
{
    using namespace qklib;
    if (!state.loaded)
        return NoTest;
    if (line < 1)
        return LineBelowOne;
    if (static_cast<std::uint32_t>(line) > state.lineCount)
        return LineBeyondCount;
    return makeCurrent(static_cast<std::uint32_t>(line));
}
QK_EXPORT_ALIAS(QKLoadStoredDataFrame)

QK_EXPORT char *QKGetCommentLine()
{
    using namespace qklib;
    if (!state.loaded)
        return nullptr;
    const std::uint16_t version = versionOf(state);
    const std::span<const std::uint8_t> line = std::span(state.frame).first(state.lineSize);
    if (!isCommentLine(line, version))
        return nullptr;
    const std::size_t from = version >= PcOrderVersion ? CommentTextOffset : OldCommentTextOffset;
    // The text ends at its zero byte, or with the line when the line holds none.
    const std::string_view text = qkbytes::fieldText(asText(line), from, line.size() - from);
    std::copy(text.begin(), text.end(), state.commentText.begin());
    state.commentText[text.size()] = '\0';
    return state.commentText.data();
}
QK_EXPORT_ALIAS(QKGetCommentLine)

QK_EXPORT std::int32_t QKGetNumLoadedCommentLines()
{
    using namespace qklib;
    if (!state.loaded)
        return -1;
    const std::uint16_t version = versionOf(state);
    if (version < CommentCountVersion)
        return 0;
    std::int32_t comments = 0;
    for (std::uint32_t line = 1; line <= state.lineCount; ++line)
        comments += isCommentLine(loadedLine(line), version) ? 1 : 0;
    return comments;
}
QK_EXPORT_ALIAS(QKGetNumLoadedCommentLines)

QK_EXPORT std::int32_t QKSaveMemoryToDDFFile(const char *path)
{
    using namespace qklib;
    if (!state.loaded || state.lineCount == 0)
        return NoLines;
    if (path == nullptr)
        return CannotWrite;
    // A copy goes back to the controller's order; the loaded header stays as it is held.
    std::array<std::uint8_t, FullHeaderSize> header = state.header;
    const std::uint16_t version = versionOf(state);
    if (version >= PcOrderVersion)
        SwapHeaderOrder(header);
    // The count of what is written: a refresh may have added lines since the header came.
    qkbytes::writeBE16(reinterpret_cast<char *>(header.data()), HeaderLineCountOffset,
                       static_cast<std::uint16_t>(state.lineCount));
    std::string bytes;
    try {
        const std::size_t headerSize = headerSizeForVersion(version);
        bytes.reserve(headerSize + linesBytes());
        bytes.append(asText(header).substr(0, headerSize));
        bytes.append(asText(heldLines()));
    } catch (const std::bad_alloc &) {
        return CannotWrite;
    }
    return platform::replaceFile(platform::resolveForOpen(path), bytes) ? Saved : CannotWrite;
}
QK_EXPORT_ALIAS(QKSaveMemoryToDDFFile)

QK_EXPORT std::int32_t QKGetNumQKLIBLoadedDataLines()
{
    return static_cast<std::int32_t>(qklib::loadedLineCount());
}
QK_EXPORT_ALIAS(QKGetNumQKLIBLoadedDataLines)
