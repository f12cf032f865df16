#pragma once

#include "qklib/export.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Configuration records: the controller's description of its channels and controllers, loaded
// from a file or from the controller for the live source (0) or the test loaded in this process
// (1). A record is at most 8192 bytes with big-endian words; it is checked (magic and checksum)
// and digested into a table in PC order that the channel queries go by.
//
// The live configuration belongs to every process of the session: its raw copy lives in
// "QKRawCurrentDataConfigBuff", its digest in "QKCurrentDataConfigBuff" and its state in control
// block byte 21. Every live query reads the shared raw copy, never this process's own scratch
// copy, because only the process that made the load ever fills the latter. The loaded
// configuration, its digest and its state are this process's own.
namespace qklib {

inline constexpr std::size_t ConfigRecordSize = 8192;
inline constexpr std::uint16_t ConfigRecordMagic = 0x5678;
inline constexpr int ConfigChannelCount = 139;

// Where a record keeps the offset of its name and its id (big-endian words), and its channel
// table: for each channel from 1 a type byte, whose bit 7 marks an absent channel, and the
// big-endian offset of the channel's descriptor.
inline constexpr std::size_t ConfigNameOffsetField = 8;
inline constexpr std::size_t ConfigIdField = 12;
inline constexpr std::size_t ConfigChannelTableOffset = 96;
inline constexpr std::size_t ConfigChannelEntrySize = 3;
inline constexpr std::uint8_t ConfigAbsentChannelBit = 0x80;

// The fields of a channel's descriptor that every reader takes, and the fixed part that must lie
// inside the record before a channel counts as configured.
inline constexpr std::size_t DescriptorTypeField = 15;
inline constexpr std::size_t DescriptorOffsetField = 20;
inline constexpr std::size_t DescriptorFixedSize = 32;

// The digest's channel entries, after its 24-byte head: the type byte, a zero byte and the
// 32-bit descriptor offset (PC order).
inline constexpr std::size_t DigestChannelsOffset = 24;
inline constexpr std::size_t DigestEntrySize = 6;
inline constexpr std::size_t ConfigDigestSize
        = DigestChannelsOffset + ConfigChannelCount * DigestEntrySize;

inline constexpr std::int32_t LiveSource = 0;
inline constexpr std::int32_t LoadedSource = 1;

// Results of loading a configuration (besides a transfer's 1, 2 and 3).
inline constexpr std::int32_t ConfigLoaded = 0;
inline constexpr std::int32_t ConfigNotValid = 4;
inline constexpr std::int32_t ConfigReadFailed = 5;
inline constexpr std::int32_t ConfigOpenFailed = 6;

// The extent of a record: its first four bytes and the `length` bytes the checksum covers,
// never more than the bytes given. Every offset taken from a record must lie inside it.
std::size_t configExtent(std::span<const std::uint8_t> record);

// 0 for a valid record (magic 0x5678, 4 + length within the bytes given and at most 8192, the
// 16-bit sum of the bytes from 4 over `length` bytes equal to the checksum word), else 4.
std::int32_t CheckConfigRecord(std::span<const std::uint8_t> record);

// Reads a configuration file whole into `record` (8192 bytes, zero-filled behind the file):
// 0, 6 when it cannot be opened, 5 on a short read, 4 when it is longer than a record (nothing
// past 8192 bytes is read). `size` gets the number of bytes read. The record is not checked.
std::int32_t ReadConfigFile(const char *path, std::span<std::uint8_t, ConfigRecordSize> record,
                            std::size_t &size);

// Reads and checks a configuration file without touching any source: 0, 4, 5 or 6.
std::int32_t CheckConfigFile(const char *path);

// Builds the digest of a record into `digest` (ConfigDigestSize bytes or more): word 1, the id
// word, the name (at most 10 bytes from the offset held at 8, when that offset lies inside the
// record; bytes 14 to 21 zero), the length word, then the 139 channel entries (type byte, zero,
// 32-bit descriptor offset). A channel entry that lies outside the record reads as no channel.
void DigestConfig(std::span<const std::uint8_t> record, std::span<std::uint8_t> digest);

// Loads the configuration of the path (or, without one, the controller's) into the source, as
// QKLoadConfig does.
std::int32_t LoadConfig(const char *path, std::int32_t source);

// Installs the configuration section of a QKD file as the loaded source: 0, or 4 (and the
// loaded configuration counts as not loaded) when the section is longer than a record or is
// not a valid record. The ten mode bytes of the controller table are cut to their low four
// bits on the way in, as the controller only ever uses those.
std::int32_t InstallLoadedConfig(std::span<const std::uint8_t> section);

// Marks the loaded configuration as not loaded (a new test is being loaded).
void ClearLoadedConfig();

// Changes with every load, install or clearing of the loaded source's configuration. Inline:
// every value of the loaded test compares it with what its prepared channels were made from.
namespace detail {
extern std::uint32_t loadedGeneration;
} // namespace detail
inline std::uint32_t loadedConfigGeneration()
{
    return detail::loadedGeneration;
}

// Whether the source's configuration is loaded.
bool configLoaded(std::int32_t source);

// The raw record of a source (the shared raw copy for 0, this process's loaded record else) or
// empty when that configuration is not loaded or the segments are not mapped.
std::span<const std::uint8_t> configRecord(std::int32_t source);

// The digest of a source, as for configRecord.
std::span<std::uint8_t> SelectChannelTable(std::int32_t source);

// The controller table of a source's record: its 40 bytes, or empty when the configuration is
// not loaded or the table's offset does not leave 40 bytes inside the record.
std::span<const std::uint8_t> SelectConfigBlock(std::int32_t source);

// The record last received from the controller by this process, which a QKD file built from
// the live data carries.
std::span<const std::uint8_t, ConfigRecordSize> lastReceivedConfig();

} // namespace qklib

// Loads a configuration for the data source (0 live, 1 loaded): 0 loaded, 4 not a valid record
// (also a file longer than 8192 bytes), 5 read error, 6 the file cannot be opened, or the
// transfer's 1, 2 or 3 when the path is null. With a null path and system type 99: 0 and
// nothing changes. The source's state follows the result.
QK_EXPORT std::int32_t QKLoadConfig(const char *path, std::int32_t source, std::int32_t ignored);
// Always 0.
QK_EXPORT std::int32_t QKGetConfigTag(std::int32_t ignored);
// The configuration name from the source's digest (at most 10 bytes, terminated), or null when
// that configuration is not loaded.
QK_EXPORT char *QKGetConfigFilename(std::int32_t source, std::int32_t ignored);
// The controller table's control system type (byte 2) and number of controllers (byte 3); -1
// without a configuration.
QK_EXPORT std::int32_t QKGetControlSystemType(std::int32_t source, std::int32_t ignored);
QK_EXPORT std::int32_t QKGetControllerCount(std::int32_t source, std::int32_t ignored);
// The name of controller 0 or 1 when the control system type is 1, 2 or 4 and the controller
// exists, else null. The 7-character field is not terminated when full, so this gives a
// terminated copy that this process keeps (valid until the next call for that controller).
QK_EXPORT char *QKGetControllerName(std::int32_t controller, std::int32_t source);
// Mode byte 0 to 4 of controller 0 or 1 (signed); -1 when it is 0, the index is outside 0 to 4,
// the controller does not exist, the type is not 1, 2 or 4, or there is no configuration.
QK_EXPORT std::int32_t QKGetControllerMode(std::int32_t index, std::int32_t controller,
                                           std::int32_t source);
