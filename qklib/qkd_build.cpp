#include "qklib/qkd_build.h"

#include "qklib/channel_order.h"
#include "qklib/comments.h"
#include "qklib/config.h"
#include "qklib/control_block.h"
#include "qklib/live_data.h"
#include "qklib/peer_messages.h"
#include "qklib/process_registry.h"
#include "qklib/qkd_file.h"
#include "qklib/registry_params.h"
#include "qklib/segments.h"
#include "qklib/system_log.h"
#include "qklib/transmit_slots.h"

#include "platform/files.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "support/byte_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace qklib {

namespace {

constexpr std::int32_t Built = 0;
constexpr std::int32_t CannotWrite = 1;
constexpr std::int32_t RawUnreadable = 2;
constexpr std::int32_t NoConfiguration = 3;
constexpr std::int32_t NoComments = 4;

constexpr std::string_view FromRemote = "from Remote";
constexpr std::string_view ConfigExtension = ".cfa";
// The header's name field is read with the byte after it, where a full name's terminator goes.
constexpr std::size_t ConfigNameReadSize = HeaderConfigNameSize + 1;
// Every section offset of the head is a 32-bit value; a raw file near that size is no test.
constexpr std::uint64_t RawReadLimit = std::uint64_t(1) << 30;
constexpr std::uint32_t ConfigSectionOffset = QkdHeadSize;
constexpr std::int16_t ReceivedFileLogCode = 7;
constexpr std::int32_t DatabaseProgram = 4;
constexpr std::string_view DatabaseProgramFile = "Archeon.exe";
// The show value "minimised, not activated": the manager starts in the background.
constexpr std::int32_t ShowMinimisedNoActivate = 7;

bool isBlank(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 1 && byte <= 32;
}

bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
}

// The name of the configuration file as the data header gives it, blanks removed; nothing when
// the name could lead out of the "Config" folder (a separator, a parent step, a drive or
// stream colon, a control character) or is empty.
std::optional<std::string> configFileStem(std::string_view nameAsRead)
{
    if (std::any_of(nameAsRead.begin(), nameAsRead.end(),
                    [](char c) { return c == '/' || c == '\\' || c == ':' || isControl(c); }))
        return std::nullopt;
    std::string stem;
    std::copy_if(nameAsRead.begin(), nameAsRead.end(), std::back_inserter(stem),
                 [](char c) { return !isBlank(c); });
    if (stem.empty() || stem.find("..") != std::string::npos)
        return std::nullopt;
    return stem;
}

// Whether a file can be made at the target: its folder exists, and it is not a folder or a
// read-only file (renaming over one would take away the protection the user gave it).
bool targetCanBeWritten(const std::filesystem::path &target)
{
    std::error_code ec;
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    return !target.filename().empty() && std::filesystem::is_directory(folder, ec)
            && !std::filesystem::is_directory(target, ec)
            && !(platform::entryExists(target) && platform::isReadOnly(target));
}

std::optional<std::string> readRawFile(const char *rawPath)
{
    if (rawPath == nullptr)
        return std::nullopt;
    const auto found = platform::findExisting(rawPath);
    std::error_code ec;
    if (!found || !std::filesystem::is_regular_file(*found, ec))
        return std::nullopt;
    return platform::readWholeFile(*found, RawReadLimit);
}

struct ConfigSection
{
    std::int32_t result = NoConfiguration;
    std::string bytes;
    // What the path buffer gets when the configuration cannot be had.
    std::string failureText;
};

// The configuration file that the raw data's header names, read whole and checked.
ConfigSection configFromFile(std::string_view raw)
{
    ConfigSection section;
    const std::string_view nameAsRead
            = qkbytes::fieldText(raw, HeaderConfigNameOffset, HeaderConfigNameSize);
    section.failureText = std::string(nameAsRead) + std::string(ConfigExtension);
    const std::optional<std::string> stem = configFileStem(nameAsRead);
    const std::optional<std::string> folder = registryParamText(ConfigParam);
    // An empty folder would name a file at the root.
    if (!stem || !folder || folder->empty())
        return section;
    const std::string path = *folder + "\\" + *stem + std::string(ConfigExtension);
    std::array<std::uint8_t, ConfigRecordSize> record {};
    std::size_t size = 0;
    if (ReadConfigFile(path.c_str(), record, size) != ConfigLoaded
        || CheckConfigRecord(std::span(record).first(size)) != ConfigLoaded)
        return section;
    section.bytes.assign(reinterpret_cast<const char *>(record.data()), size);
    section.result = Built;
    return section;
}

// The controller's current configuration, loaded into the loaded source and written as it was
// received: the length word plus the first four bytes.
ConfigSection configFromController()
{
    ConfigSection section;
    section.failureText = std::string(FromRemote);
    if (LoadConfig(nullptr, LoadedSource) != ConfigLoaded)
        return section;
    // Without a controller (system type 99) the load answers 0 and receives nothing: what was
    // last received must still be a record, or the file would carry no configuration.
    const std::span<const std::uint8_t> record = lastReceivedConfig();
    if (CheckConfigRecord(record) != ConfigLoaded)
        return section;
    const std::size_t extent = configExtent(record);
    section.bytes.assign(reinterpret_cast<const char *>(record.data()), extent);
    section.result = Built;
    return section;
}

// The comments block of the given file, else of comments.txt in the "System" folder.
std::optional<std::string> readCommentsBlock(const char *commentsPath)
{
    std::string path;
    if (commentsPath != nullptr && *commentsPath != '\0') {
        path = commentsPath;
    } else {
        const std::optional<std::string> folder = registryParamText(SystemFolderParam);
        if (!folder || folder->empty())
            return std::nullopt;
        path = *folder + "\\comments.txt";
    }
    const auto found = platform::findExisting(path);
    if (!found)
        return std::nullopt;
    const std::optional<FilePrefix> prefix = readFilePrefix(*found, CommentsBlockSize);
    if (!prefix)
        return std::nullopt;
    std::string block(CommentsBlockSize, '\0');
    commentsFromText(prefix->bytes,
                     std::span<char, CommentsBlockSize>(block.data(), CommentsBlockSize));
    return block;
}

// The whole file: the head, then each section right after the one before. Nothing when the
// offsets would not fit their 32-bit fields.
std::optional<std::string> qkdBytes(const std::string &config, const std::string &comments,
                                    const std::string &raw,
                                    std::span<const std::uint8_t, ChannelOrderBlockSize> order)
{
    const std::uint64_t commentsAt = ConfigSectionOffset + config.size();
    const std::uint64_t dataAt = commentsAt + comments.size();
    const std::uint64_t orderAt = dataAt + raw.size();
    if (orderAt + ChannelOrderBlockSize > UINT32_MAX)
        return std::nullopt;
    std::string bytes(QkdHeadSize, '\0');
    bytes.reserve(orderAt + ChannelOrderBlockSize);
    qkbytes::writeLE32(bytes.data(), 0, QkdMagic);
    bytes.replace(4, QkdVersionCurrent.size(), QkdVersionCurrent);
    qkbytes::writeLE32(bytes.data(), 8, ConfigSectionOffset);
    qkbytes::writeLE32(bytes.data(), 12, static_cast<std::uint32_t>(commentsAt));
    qkbytes::writeLE32(bytes.data(), 16, static_cast<std::uint32_t>(dataAt));
    qkbytes::writeLE32(bytes.data(), 20, static_cast<std::uint32_t>(orderAt));
    bytes += config;
    bytes += comments;
    bytes += raw;
    bytes.append(reinterpret_cast<const char *>(order.data()), order.size());
    return bytes;
}

void startDatabaseManager()
{
    const std::optional<std::string> folder = registryParamText(ProgramsParam);
    if (!folder || folder->empty())
        return;
    const std::optional<std::filesystem::path> program
            = platform::resolveProgramPath(*folder + "\\" + std::string(DatabaseProgramFile));
    if (!program)
        return;
    platform::StartOptions options;
    options.showValue = ShowMinimisedNoActivate;
    // Started by its path with no arguments: no shell ever sees the folder from the registry.
    if (std::optional<platform::Process> started = platform::startProcess(*program, {}, options))
        started->detach();
}

// Hands the new file to the test database manager, or starts one when none is registered.
void notifyDatabase(const char *qkdPath)
{
    const std::uint32_t window = QKGetWinHandle(DatabaseProgram);
    if (window == 0) {
        // A manager started now registers its window only once it is up, long after this call
        // returns, so there is no window to post the notice to yet: it is left out.
        startDatabaseManager();
        return;
    }
    // The length counts the text without its terminator; the receiver terminates what it reads.
    const auto length = static_cast<std::int32_t>(std::strlen(qkdPath));
    const std::int32_t slot = QKWriteInternalData(qkdPath, length);
    if (slot < 0)
        return;
    if (!platform::postMessage(window, AddDatabaseRecordMessage, static_cast<std::uint32_t>(slot),
                               length))
        FreeTxSlot(slot); // nobody will read it
}

void logReceivedFile(const char *qkdPath)
{
    const std::string text = "Received file <" + std::string(qkdPath) + ">";
    const ControlBlock block = controlBlock();
    const std::string node = block.isValid() ? block.nodeName() : std::string();
    QKLogSystemMessage(text.c_str(), ReceivedFileLogCode, node.c_str(), nullptr);
}

void setPathText(char *qkdPath, std::string_view text)
{
    std::memcpy(qkdPath, text.data(), text.size());
    qkdPath[text.size()] = '\0';
}

std::int32_t buildQkdFile(char *qkdPath, const char *rawPath, bool fromFile, bool notify,
                          const char *commentsPath)
{
    const std::optional<std::string> archeon = registryParamText(ArcheonParam);
    const bool databaseOn = archeon && platform::equalsIgnoringCase(*archeon, "on");
    std::array<std::uint8_t, ChannelOrderBlockSize> order {};
    // The defaults when there is no active test group, or it cannot be read.
    ReadTestGroupChannelOrder(nullptr, order);

    const std::filesystem::path target = platform::resolveForOpen(qkdPath);
    if (!targetCanBeWritten(target))
        return CannotWrite;

    std::optional<std::string> raw;
    ConfigSection config;
    if (fromFile) {
        raw = readRawFile(rawPath);
        if (!raw || raw->size() < HeaderConfigNameOffset + ConfigNameReadSize)
            return RawUnreadable;
        config = configFromFile(*raw);
    } else {
        config = configFromController();
    }
    if (config.result != Built) {
        setPathText(qkdPath, config.failureText);
        return NoConfiguration;
    }

    const std::optional<std::string> comments = readCommentsBlock(commentsPath);
    if (!comments)
        return NoComments;

    if (!raw)
        raw = readRawFile(rawPath);
    if (!raw)
        return RawUnreadable;

    const std::optional<std::string> bytes = qkdBytes(config.bytes, *comments, *raw, order);
    // Written new and renamed over the target: a failure leaves an existing file as it was
    // and removes the new one.
    if (!bytes || !platform::replaceFile(target, *bytes))
        return CannotWrite;

    logReceivedFile(qkdPath);
    if (databaseOn && notify)
        notifyDatabase(qkdPath);
    return Built;
}

} // namespace

} // namespace qklib

QK_EXPORT std::int32_t QKBuildQKDFile(char *qkdPath, const char *rawPath, std::int32_t fromFile,
                                      std::int32_t notify, const char *commentsPath)
{
    if (qkdPath == nullptr || *qkdPath == '\0')
        return 1;
    return qklib::buildQkdFile(qkdPath, rawPath, fromFile != 0, notify != 0, commentsPath);
}
QK_EXPORT_ALIAS(QKBuildQKDFile)
