/*
 * Holds the list of exports once, as a macro that applies a caller-chosen macro X to each name and
 * family, and expands it into a constexpr array of names and families. Code that needs the list at
 * run time can walk the array, while code that must generate something for each export can expand
 * QK_EXPORT_TABLE with its own X. The position of a row is its meaning: array index plus one is
 * the member number, so rows must not be sorted or regrouped. A compile-time check ties the number
 * of rows to the stated count.
 */
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The library's 108 exports in the order of the binding's members: the one list that the
// binding, the export checks and the tests go by. Each export is also visible with a leading
// underscore (see export.h). The second column names the family that implements the export.
namespace qklib {

// Rows of the table give an enumerator by its bare name and the entry macro puts ExportFamily:: in
// front, so a renamed enumerator must be renamed in its rows too or the array no longer compiles.
// Members of a family need not stand together: LoadedData has member 15 and then 32 and 33.
enum class ExportFamily {
    ProcessRegistry, // shared segments, control block, process registry, status, user access
    RequestChannel, // requests, transmit slots, transfers, files and memory blocks
    ControllerCommands, // commands built on the request channel
    LiveData, // configuration and live data
    QkdFiles, // QKD file build, validation and comments
    LoadedData, // the loaded test, recorded lines and channel order
    ChannelModel, // channel queries and values
    // Members 104 to 108, the last five rows of the table.
    Playback,
    // Members 69 and 70, which stand between controller commands because the table follows member
    // order and not family.
    SystemLog,
    RegistryParameters, // registry parameters and installed systems
};

// A plain aggregate, so the array can be built in a constant expression from braces. The order of
// its two fields must match the order in which the entry macro fills them.
struct ExportEntry
{
    // Views a string literal that the macro makes from the row's name. Literals live as long as
    // the program, so an entry owns nothing and can be copied freely.
    std::string_view name; // the plain spelling, without the leading underscore
    ExportFamily family;
};

// X(name, family) for every export, in member order (the member number in each comment).
// clang-format off
#define QK_EXPORT_TABLE(X) \
    X(QKInitMx610, ProcessRegistry) /* 1 */ \
    X(QKGetCommStatus, ProcessRegistry) /* 2 */ \
    X(QKSetCommStatus, ProcessRegistry) /* 3 */ \
    X(QKSetCommNodeName, ProcessRegistry) /* 4 */ \
    X(QKUnInitMx610, ProcessRegistry) /* 5 */ \
    X(QKSetSystemType, ProcessRegistry) /* 6 */ \
    X(QKGetSystemType, ProcessRegistry) /* 7 */ \
    X(QKGetMx610Version, ProcessRegistry) /* 8 */ \
    X(QKGetWinHandle, ProcessRegistry) /* 9 */ \
    X(QKGetProcessID, ProcessRegistry) /* 10 */ \
    X(QKLaunchRegisteredApplication, ProcessRegistry) /* 11 */ \
    X(QKSetWinHandle, ProcessRegistry) /* 12 */ \
    X(QKSendFile, RequestChannel) /* 13 */ \
    X(QKReceiveFileToDisk, RequestChannel) /* 14 */ \
    X(QKSaveMemoryToDDFFile, LoadedData) /* 15 */ \
    X(QKEnumSystems, RegistryParameters) /* 16 */ \
    X(QKEnumKeyValues, RegistryParameters) /* 17 */ \
    X(QKSetSystem, RegistryParameters) /* 18 */ \
    X(QKGetRegistryParam, RegistryParameters) /* 19 */ \
    X(QKSetRegistryParam, RegistryParameters) /* 20 */ \
    X(QKLoadConfig, LiveData) /* 21 */ \
    X(QKGetConfigTag, LiveData) /* 22 */ \
    X(QKGetConfigFilename, LiveData) /* 23 */ \
    X(QKPauseCurrentData, LiveData) /* 24 */ \
    X(QKResumeCurrentData, LiveData) /* 25 */ \
    X(QKSetCurrentDataScreen, LiveData) /* 26 */ \
    X(QKGetNumRemoteRecordedDataLines, LiveData) /* 27 */ \
    X(QKGetNumQKLIBLoadedDataLines, LiveData) /* 28 */ \
    X(QKLoadCurrentDataHeader, LiveData) /* 29 */ \
    X(QKGetHeaderPointer, LiveData) /* 30 */ \
    X(QKGetCurrentDataFrame, LiveData) /* 31 */ \
    X(QKWriteChannelOrder, LoadedData) /* 32 */ \
    X(QKReadChannelOrder, LoadedData) /* 33 */ \
    X(QKReadComments, QkdFiles) /* 34 */ \
    X(QKWriteComments, QkdFiles) /* 35 */ \
    X(QKBuildQKDFile, QkdFiles) /* 36 */ \
    X(QKValidateFile, QkdFiles) /* 37 */ \
    X(QKLoadStoredData, LoadedData) /* 38 */ \
    X(QKCalcHeaderSize, LoadedData) /* 39 */ \
    X(QKRefreshRecordedData, LoadedData) /* 40 */ \
    X(QKLoadStoredDataFrame, LoadedData) /* 41 */ \
    X(QKGetCommentLine, LoadedData) /* 42 */ \
    X(QKGetNumLoadedCommentLines, LoadedData) /* 43 */ \
    X(QKWriteRelay, ControllerCommands) /* 44 */ \
    X(QKReadInput, ControllerCommands) /* 45 */ \
    X(QKSendByteCommand, ControllerCommands) /* 46 */ \
    X(QKGetCommandMaster, ProcessRegistry) /* 47 */ \
    X(QKSetCommandMaster, ProcessRegistry) /* 48 */ \
    X(QKSetSystemTime, ControllerCommands) /* 49 */ \
    X(QKChangeSetpoint, ControllerCommands) /* 50 */ \
    X(QKChangeControlModes, ControllerCommands) /* 51 */ \
    X(QKIncrementSetpoint, ControllerCommands) /* 52 */ \
    X(QKStartTestAtLine, ControllerCommands) /* 53 */ \
    X(QKAutozeroChannel, ControllerCommands) /* 54 */ \
    X(QKSetConstant, ControllerCommands) /* 55 */ \
    X(QKCalibrateChannel, ControllerCommands) /* 56 */ \
    X(QKSetMemoryChannel, ControllerCommands) /* 57 */ \
    X(QKSetInterpolationEntry, ControllerCommands) /* 58 */ \
    X(QKRecordDataLine, ControllerCommands) /* 59 */ \
    X(QKRecordCommentLine, ControllerCommands) /* 60 */ \
    X(QKDoSoftKeyFunction, ControllerCommands) /* 61 */ \
    X(QKEraseRecordedData, ControllerCommands) /* 62 */ \
    X(QKEraseLastLine, ControllerCommands) /* 63 */ \
    X(QKEndAutotest, ControllerCommands) /* 64 */ \
    X(QKStartAutotest, ControllerCommands) /* 65 */ \
    X(QKPauseAutotest, ControllerCommands) /* 66 */ \
    X(QKResumeAutotest, ControllerCommands) /* 67 */ \
    X(QKPostmortemCapture, ControllerCommands) /* 68 */ \
    X(QKLogSystemMessage, SystemLog) /* 69 */ \
    X(QKLockSystemLog, SystemLog) /* 70 */ \
    X(QKToggleControl, ControllerCommands) /* 71 */ \
    X(QKLimitsOn, ControllerCommands) /* 72 */ \
    X(QKLimitsOff, ControllerCommands) /* 73 */ \
    X(QKLimitsReset, ControllerCommands) /* 74 */ \
    X(QKLockHandheld, ControllerCommands) /* 75 */ \
    X(QKUnlockHandheld, ControllerCommands) /* 76 */ \
    X(QKResetSystem, ControllerCommands) /* 77 */ \
    X(QKGetStatusFlag, ProcessRegistry) /* 78 */ \
    X(QKClearStatusFlag, ProcessRegistry) /* 79 */ \
    X(QKSetStatusFlag, ProcessRegistry) /* 80 */ \
    X(QKSetUserAccess, ProcessRegistry) /* 81 */ \
    X(QKHasUserAccess, ProcessRegistry) /* 82 */ \
    X(QKGetLoadedFileName, ProcessRegistry) /* 83 */ \
    X(QKReadInternalData, RequestChannel) /* 84 */ \
    X(QKWriteInternalData, RequestChannel) /* 85 */ \
    X(QKWriteSharedData, RequestChannel) /* 86 */ \
    X(QKGetControllerName, LiveData) /* 87 */ \
    X(QKGetControlSystemType, LiveData) /* 88 */ \
    X(QKGetControllerMode, LiveData) /* 89 */ \
    X(QKGetControllerCount, LiveData) /* 90 */ \
    X(QKIsSystemInstalled, RegistryParameters) /* 91 */ \
    X(QKSetRelayNetState, ControllerCommands) /* 92 */ \
    X(QKGetRelayNetState, ControllerCommands) /* 93 */ \
    X(QKTransmitMemory, RequestChannel) /* 94 */ \
    X(QKReceiveMemory, RequestChannel) /* 95 */ \
    X(QKIsChannelValid, ChannelModel) /* 96 */ \
    X(QKGetChannelName, ChannelModel) /* 97 */ \
    X(QKGetChannelUnits, ChannelModel) /* 98 */ \
    X(QKGetChannelFormat, ChannelModel) /* 99 */ \
    X(QKGetChannelValue, ChannelModel) /* 100 */ \
    X(QKGetChannelType, ChannelModel) /* 101 */ \
    X(QKGetChannelMax, ChannelModel) /* 102 */ \
    X(QKGetChannelMin, ChannelModel) /* 103 */ \
    X(QKPlaybackInit, Playback) /* 104 */ \
    X(QKPlaybackButton, Playback) /* 105 */ \
    X(QKPlaybackExit, Playback) /* 106 */ \
    X(QKPlaybackMode, Playback) /* 107 */ \
    X(QKGetPBDraw, Playback) /* 108 */
// clang-format on

#define QK_EXPORT_TABLE_ENTRY(name, family) ExportEntry {#name, ExportFamily::family},
// Each row becomes one braced entry followed by a comma: X(QKInitMx610, ProcessRegistry) gives
// ExportEntry {"QKInitMx610", ExportFamily::ProcessRegistry}. The comma after the last entry is
// allowed in a braced list. The array's type and length are deduced from the entries, so a new row
// needs no size changed here, and inline makes it one object shared by every source file that
// includes the header.
inline constexpr std::array ExportTable {QK_EXPORT_TABLE(QK_EXPORT_TABLE_ENTRY)};
#undef QK_EXPORT_TABLE_ENTRY

// Written by hand and not taken from the array, so that the check below compares two independent
// numbers.
inline constexpr std::size_t ExportCount = 108;
// Stops the build when a row is added or removed without changing the count. It compares only the
// number of rows: two swapped rows still compile, though both would then have another member
// number, so the order and the numbers in the row comments must be kept by hand.
static_assert(ExportTable.size() == ExportCount);

} // namespace qklib
