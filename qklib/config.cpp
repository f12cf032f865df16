#include "qklib/config.h"

#include "qklib/control_block.h"
#include "qklib/peer_messages.h"
#include "qklib/request_channel.h"
#include "qklib/segments.h"

#include "platform/files.h"
#include "support/byte_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <string_view>

namespace qklib {

namespace detail {
// Counts every change of the loaded configuration, so that readers can tell a prepared view of
// it from a stale one.
std::uint32_t loadedGeneration = 0;
} // namespace detail

namespace {

constexpr std::size_t ChecksumOffset = 2;
constexpr std::size_t LengthOffset = 4;
constexpr std::size_t ControllerTableField = 10;

// The name fills digest bytes 4 to 13; bytes 14 to 21 stay zero and so end a name that uses all
// ten.
constexpr std::size_t DigestNameOffset = 4;
constexpr std::size_t DigestNameWidth = 10;
constexpr std::size_t DigestLengthOffset = 22;
// Has ConfigAbsentChannelBit set, so a reader that tests bit 7 takes the entry for an absent
// channel.
constexpr std::uint8_t NoChannelType = 0xFF;

// The controller table.
constexpr std::size_t ControllerTableSize = 40;
constexpr std::size_t SystemTypeField = 2;
constexpr std::size_t ControllerCountField = 3;
// Two names of 7 bytes take bytes 16 to 29 and two sets of 5 modes take 30 to 39, which exactly
// ends the 40-byte table.
constexpr std::size_t ControllerNameOffset = 16;
constexpr std::size_t ControllerNameWidth = 7;
constexpr std::size_t ModeOffset = 30;
constexpr int ModeCount = 5;

// This process's records, held as plain arrays: the library leaves nothing for the runtime to
// tear down at exit. The live scratch record is only where a load of the live configuration is
// checked before it goes into the shared copy.
std::array<std::uint8_t, ConfigRecordSize> liveScratch {};
std::array<std::uint8_t, ConfigRecordSize> lastReceived {};
std::array<std::uint8_t, ConfigRecordSize> loadedRecord {};
std::array<std::uint8_t, ConfigDigestSize> loadedDigest {};
bool loadedState = false;
void setLoadedState(bool loaded)
{
    loadedState = loaded;
    ++detail::loadedGeneration;
}
std::array<std::array<char, ControllerNameWidth + 1>, 2> controllerNames {};

using qkbytes::asText;

bool isLive(std::int32_t source)
{
    return source == LiveSource;
}

// The controller table when its system type is one that has named controllers with modes and
// the controller exists.
std::span<const std::uint8_t> modalController(std::int32_t controller, std::int32_t source)
{
    const std::span<const std::uint8_t> table = SelectConfigBlock(source);
    if (table.empty() || controller < 0 || controller > 1)
        return {};
    const std::uint8_t type = table[SystemTypeField];
    if (type != 1 && type != 2 && type != 4)
        return {};
    // The count comes from the record: with a count of 1, controller 0 passes and controller 1 is
    // refused.
    if (controller >= table[ControllerCountField])
        return {};
    return table;
}

} // namespace

std::size_t configExtent(std::span<const std::uint8_t> record)
{
    if (record.size() < LengthOffset + 2)
        return 0;
    // The length word counts from its own first byte, so a length of 256 gives an extent of 260.
    // The minimum below matters for records that have not passed CheckConfigRecord.
    const std::size_t extent = LengthOffset + qkbytes::readBE16(asText(record), LengthOffset);
    return std::min({extent, record.size(), ConfigRecordSize});
}

std::int32_t CheckConfigRecord(std::span<const std::uint8_t> record)
{
    const std::string_view bytes = asText(record);
    if (record.size() < LengthOffset + 2 || qkbytes::readBE16(bytes, 0) != ConfigRecordMagic)
        return ConfigNotValid;
    // A hostile length word must not take the sum past the record.
    const std::size_t end = LengthOffset + qkbytes::readBE16(bytes, LengthOffset);
    if (end > record.size() || end > ConfigRecordSize)
        return ConfigNotValid;
    // The sum wraps at 16 bits and includes the length word itself. With length 2 it covers just
    // bytes 4 and 5 (0 and 2), so the checksum word must be 2.
    std::uint16_t sum = 0;
    for (std::size_t i = LengthOffset; i < end; ++i)
        sum = static_cast<std::uint16_t>(sum + record[i]);
    return sum == qkbytes::readBE16(bytes, ChecksumOffset) ? ConfigLoaded : ConfigNotValid;
}

std::int32_t ReadConfigFile(const char *path, std::span<std::uint8_t, ConfigRecordSize> record,
                            std::size_t &size)
{
    // Cleared before the first exit, so a file that cannot be opened leaves a size of 0 and a
    // zeroed record, not the caller's earlier bytes.
    size = 0;
    std::fill(record.begin(), record.end(), 0);
    if (path == nullptr)
        return ConfigOpenFailed;
    std::ifstream in(platform::resolveForOpen(path), std::ios::binary);
    if (!in)
        return ConfigOpenFailed;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    in.seekg(0, std::ios::beg);
    if (length < 0 || !in)
        return ConfigReadFailed;
    // A longer file is no record: every buffer that holds one has 8192 bytes.
    if (static_cast<std::uint64_t>(length) > ConfigRecordSize)
        return ConfigNotValid;
    // An empty file reads as a success with size 0; it is CheckConfigRecord that then refuses it
    // for having no length word.
    in.read(reinterpret_cast<char *>(record.data()), length);
    size = static_cast<std::size_t>(in.gcount());
    return in.gcount() == length ? ConfigLoaded : ConfigReadFailed;
}

std::int32_t CheckConfigFile(const char *path)
{
    std::array<std::uint8_t, ConfigRecordSize> record {};
    std::size_t size = 0;
    const std::int32_t read = ReadConfigFile(path, record, size);
    if (read != ConfigLoaded)
        return read;
    // Only the bytes read are checked. Passing the whole array would let a length word reach into
    // the zeros behind a short file.
    return CheckConfigRecord(std::span(record).first(size));
}

void DigestConfig(std::span<const std::uint8_t> record, std::span<std::uint8_t> digest)
{
    if (digest.size() < ConfigDigestSize)
        return;
    std::fill(digest.begin(), digest.begin() + ConfigDigestSize, 0);
    const std::string_view bytes = asText(record);
    const std::size_t extent = configExtent(record);
    char *out = reinterpret_cast<char *>(digest.data());
    qkbytes::writeLE16(out, 0, 1);
    // Each head field is copied only when it lies wholly inside the extent; otherwise its digest
    // bytes keep the zeros from the fill.
    if (extent >= ConfigIdField + 2)
        qkbytes::writeLE16(out, 2, qkbytes::readBE16(bytes, ConfigIdField));
    if (extent >= ConfigNameOffsetField + 2) {
        // The name's offset comes from the record; the copy stays inside the record and inside
        // the 10-byte field, and the zeros behind it terminate a full field.
        const std::size_t nameOffset = qkbytes::readBE16(bytes, ConfigNameOffsetField);
        if (nameOffset < extent) {
            const std::string_view name
                    = qkbytes::fieldText(bytes.substr(0, extent), nameOffset, DigestNameWidth);
            std::memcpy(out + DigestNameOffset, name.data(), name.size());
        }
    }
    if (extent >= LengthOffset + 2)
        qkbytes::writeLE16(out, DigestLengthOffset, qkbytes::readBE16(bytes, LengthOffset));
    // The first channel's entry at 96 to 98 goes to digest bytes 24 to 29, and the last one's at
    // 510 to 512 goes to 852 to 857, the digest's end. The byte after the type is left zero.
    for (int channel = 0; channel < ConfigChannelCount; ++channel) {
        const std::size_t entry = ConfigChannelTableOffset + ConfigChannelEntrySize * channel;
        const std::size_t target = DigestChannelsOffset + DigestEntrySize * channel;
        // An entry that is only partly inside the extent is dropped as well; its descriptor offset
        // stays 0.
        if (entry + ConfigChannelEntrySize > extent) {
            digest[target] = NoChannelType;
            continue;
        }
        digest[target] = record[entry];
        qkbytes::writeLE32(out, target + 2, qkbytes::readBE16(bytes, entry + 1));
    }
}

std::int32_t LoadConfig(const char *path, std::int32_t source)
{
    // Applies to file loads into either source too, since the control block is needed below. The
    // source's state is not touched on this exit.
    if (!isAttached())
        return RequestFailed;
    ControlBlock block = controlBlock();
    const bool live = isLive(source);
    const std::span<std::uint8_t, ConfigRecordSize> record
            = live ? std::span(liveScratch) : std::span(loadedRecord);
    // Publishes the outcome and hands the code back, so each later failure also marks the source
    // as not loaded. For the live source that is seen by every process, even though the shared raw
    // copy still holds the earlier record.
    auto setState = [&](std::int32_t result) {
        if (live)
            block.setConfigState(result == ConfigLoaded ? 1 : 0);
        else
            setLoadedState(result == ConfigLoaded);
        return result;
    };

    std::size_t size = ConfigRecordSize;
    if (path == nullptr) {
        // Returns without setState: the state and the record stay as they were, so a result of 0
        // here does not mean that a configuration is loaded.
        if (block.systemType() == ControlBlock::SystemTypeNoController)
            return ConfigLoaded;
        const std::int32_t transfer = RequestTransferFile(TransferConfiguration, 0);
        if (transfer != RequestDone)
            return setState(transfer);
        const std::span<std::uint8_t> received = segmentBytes(ConfigTransferSegment);
        if (received.size() < ConfigRecordSize)
            return setState(RequestFailed);
        std::copy_n(received.begin(), ConfigRecordSize, record.begin());
        // Kept for either source and before the check, so a received record that is then refused
        // is still held here. File loads leave it alone.
        std::copy(record.begin(), record.end(), lastReceived.begin());
    } else {
        const std::int32_t read = ReadConfigFile(path, record, size);
        if (read != ConfigLoaded)
            return setState(read);
    }
    // For a file, size is the number of bytes read; for a transfer it is still the full 8192.
    const std::int32_t check = CheckConfigRecord(record.first(size));
    if (check != ConfigLoaded)
        return setState(check);

    if (live) {
        const std::span<std::uint8_t> raw = segmentBytes(RawLiveConfigSegment);
        const std::span<std::uint8_t> digest = segmentBytes(LiveConfigSegment);
        // Both segments are tested before either is written, so a missing one cannot leave a new
        // raw record beside an old digest.
        if (raw.size() < ConfigRecordSize || digest.size() < ConfigDigestSize)
            return setState(RequestFailed);
        std::copy(record.begin(), record.end(), raw.begin());
        DigestConfig(raw.first(ConfigRecordSize), digest);
    } else {
        DigestConfig(loadedRecord, loadedDigest);
    }
    return setState(ConfigLoaded);
}

std::int32_t InstallLoadedConfig(std::span<const std::uint8_t> section)
{
    // Done first so that every refusal below leaves the source not loaded. The generation
    // therefore moves twice in a successful install.
    setLoadedState(false);
    if (section.size() > ConfigRecordSize || CheckConfigRecord(section) != ConfigLoaded)
        return ConfigNotValid;
    // The section may be shorter than the record before it; without the fill, that record's tail
    // would remain behind it.
    std::fill(loadedRecord.begin(), loadedRecord.end(), 0);
    std::copy(section.begin(), section.end(), loadedRecord.begin());
    // The checksum was taken over the bytes as recorded; the cut comes after it.
    const std::size_t extent = configExtent(loadedRecord);
    if (extent >= ControllerTableField + 2) {
        const std::size_t table = qkbytes::readBE16(asText(loadedRecord), ControllerTableField);
        if (table + ControllerTableSize <= extent) {
            // Covers the five modes of both controllers in one run; 0x13 becomes 0x03. After a cut
            // that changes a byte, the stored record no longer matches its checksum word, so it
            // must not be put through CheckConfigRecord again.
            for (int i = 0; i < 2 * ModeCount; ++i)
                loadedRecord[table + ModeOffset + i] &= 0x0F;
        }
    }
    DigestConfig(loadedRecord, loadedDigest);
    setLoadedState(true);
    return ConfigLoaded;
}

// The record and digest bytes stay in memory; the cleared state is what hides them from the
// queries.
void ClearLoadedConfig()
{
    setLoadedState(false);
}

bool configLoaded(std::int32_t source)
{
    if (!isLive(source))
        return loadedState;
    return isAttached() && controlBlock().configState() == 1;
}

// The span is the full 8192 bytes, not cut to the record's extent, so callers bound their offsets
// with configExtent. It views the storage itself, and the next load changes the bytes under it.
std::span<const std::uint8_t> configRecord(std::int32_t source)
{
    if (!configLoaded(source))
        return {};
    if (!isLive(source))
        return loadedRecord;
    const std::span<std::uint8_t> raw = segmentBytes(RawLiveConfigSegment);
    if (raw.size() < ConfigRecordSize)
        return {};
    return raw.first(ConfigRecordSize);
}

// The span is writable and is the digest itself; for the live source a write through it reaches
// the shared segment.
std::span<std::uint8_t> SelectChannelTable(std::int32_t source)
{
    if (!configLoaded(source))
        return {};
    if (!isLive(source))
        return loadedDigest;
    const std::span<std::uint8_t> digest = segmentBytes(LiveConfigSegment);
    if (digest.size() < ConfigDigestSize)
        return {};
    return digest.first(ConfigDigestSize);
}

std::span<const std::uint8_t> SelectConfigBlock(std::int32_t source)
{
    const std::span<const std::uint8_t> record = configRecord(source);
    const std::size_t extent = configExtent(record);
    // Also catches a source that is not loaded: its empty record has an extent of 0.
    if (extent < ControllerTableField + 2)
        return {};
    const std::size_t table = qkbytes::readBE16(asText(record), ControllerTableField);
    if (table + ControllerTableSize > extent)
        return {};
    return record.subspan(table, ControllerTableSize);
}

// Not tied to any loaded state; all zeros until this process has received a record.
std::span<const std::uint8_t, ConfigRecordSize> lastReceivedConfig()
{
    return lastReceived;
}

} // namespace qklib

QK_EXPORT std::int32_t QKLoadConfig(const char *path, std::int32_t source, std::int32_t)
{
    return qklib::LoadConfig(path, source);
}
QK_EXPORT_ALIAS(QKLoadConfig)

QK_EXPORT std::int32_t QKGetConfigTag(std::int32_t)
{
    return 0;
}
QK_EXPORT_ALIAS(QKGetConfigTag)

QK_EXPORT char *QKGetConfigFilename(std::int32_t source, std::int32_t)
{
    const std::span<std::uint8_t> digest = qklib::SelectChannelTable(source);
    if (digest.empty())
        return nullptr;
    // Points into the digest, not at a copy, so a later load of the same source changes the text
    // behind the pointer.
    return reinterpret_cast<char *>(digest.data() + qklib::DigestNameOffset);
}
QK_EXPORT_ALIAS(QKGetConfigFilename)

QK_EXPORT std::int32_t QKGetControlSystemType(std::int32_t source, std::int32_t)
{
    const std::span<const std::uint8_t> table = qklib::SelectConfigBlock(source);
    // The byte is unsigned, 0 to 255, so -1 cannot be mistaken for a type.
    return table.empty() ? -1 : table[qklib::SystemTypeField];
}
QK_EXPORT_ALIAS(QKGetControlSystemType)

QK_EXPORT std::int32_t QKGetControllerCount(std::int32_t source, std::int32_t)
{
    const std::span<const std::uint8_t> table = qklib::SelectConfigBlock(source);
    return table.empty() ? -1 : table[qklib::ControllerCountField];
}
QK_EXPORT_ALIAS(QKGetControllerCount)

QK_EXPORT char *QKGetControllerName(std::int32_t controller, std::int32_t source)
{
    using namespace qklib;
    const std::span<const std::uint8_t> table = modalController(controller, source);
    if (table.empty())
        return nullptr;
    const std::string_view name = qkbytes::fieldText(
            asText(table), ControllerNameOffset + ControllerNameWidth * controller,
            ControllerNameWidth);
    // modalController has limited the controller to 0 or 1, which the two-element array relies on.
    // The eighth byte leaves room for the terminator of a full 7-character name.
    char *copy = controllerNames[controller].data();
    qkbytes::writeFieldText(copy, 0, ControllerNameWidth + 1, name);
    return copy;
}
QK_EXPORT_ALIAS(QKGetControllerName)

QK_EXPORT std::int32_t QKGetControllerMode(std::int32_t index, std::int32_t controller,
                                           std::int32_t source)
{
    using namespace qklib;
    if (index < 0 || index >= ModeCount)
        return -1;
    const std::span<const std::uint8_t> table = modalController(controller, source);
    if (table.empty())
        return -1;
    // Mode 2 of controller 1 is at 30 + 5 + 2 = 37. Read as signed, a byte of 0x80 or more gives a
    // negative mode; that can come only from LoadConfig, as InstallLoadedConfig leaves 0 to 15.
    const auto mode = static_cast<std::int8_t>(table[ModeOffset + ModeCount * controller + index]);
    return mode == 0 ? -1 : mode;
}
QK_EXPORT_ALIAS(QKGetControllerMode)
