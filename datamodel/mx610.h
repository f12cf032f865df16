/*
 * Gives the programs typed calls into a library that is found by name at run time. The constructor
 * looks up each export of the name table and stores its address in the function-pointer member of
 * the same name; a second set of members, without the QK prefix, checks that the object is bound
 * and calls through those pointers. The handle is the one state that tells bound from not bound,
 * and the call members rely on it. An export has a pointer, a table entry and a call member, and
 * the three must be changed together.
 */
#pragma once

#include "platform/dynamic_library.h"

#include <cassert>
#include <cstdint>
#include <span>
#include <string_view>

// The programs' binding of the interface library. Neither program links against "QKLIB32.DLL":
// each loads it by name at entry, takes every export into one MX610 object, keeps that object
// in one global pointer through which all of its code calls the library, tests GetHandle()
// before anything else and deletes the object at exit, which unloads the library.
//
// The object is either bound (GetHandle() not 0, every pointer valid until the object goes) or
// not bound (GetHandle() 0, every pointer null). A library that is missing leaves a line on the
// debugger output; a library that lacks an export raises the "Dll load error" box naming the
// first missing one and is unloaded again. The library's version is not looked at here.
//
// The function pointers carry the exports' exact C signatures, written out here rather than
// taken from the library's own headers, since the programs see the library only by name.
class MX610
{
public:
    // Loads and binds in one go. A missing library or export is neither thrown nor returned, so
    // the creator has to look at GetHandle() before the first call.
    MX610();
    // Nulls the pointers first; the library goes afterwards, when library_ is destroyed. Addresses
    // that a caller has copied out of the members must not be called from then on.
    ~MX610();
    // A copy would hold the same addresses without any say over how long the library stays loaded.
    // Declaring the copy operations deleted also keeps the compiler from making move operations,
    // so the object is shared by pointer or reference.
    MX610(const MX610 &) = delete;
    MX610 &operator=(const MX610 &) = delete;

    // Not 0 while the library is loaded and every export is bound: the address of the first
    // export in the library, so two bindings of the same library give the same handle, as
    // module handles do. Opaque; only its being 0 or not means anything to callers.
    std::uintptr_t GetHandle() const { return handle_; }

    // One entry of the binding order: the export's plain name (the library also exports each
    // under a leading underscore; the plain spelling is the one bound).
    struct NameEntry
    {
        // A view of a string literal made from the member's own name, so it stays valid for the
        // whole run.
        std::string_view name;
        // Casts the address to the member's type and stores it. A null address is allowed and is
        // how a pointer is taken back.
        void (*assign)(MX610 &binding, void *address);
        // Gives the member's present address without its type, null while the object is not bound.
        const void *(*read)(const MX610 &binding);
    };
    // The names in the order they are bound: 109 entries, QKGetCommStatus twice.
    static std::span<const NameEntry> nameTable();

    // The address bound for an export by its plain name; nullptr when the object is not bound
    // or the name is not an export. For checks and diagnostics, not for calling.
    const void *boundAddress(std::string_view exportName) const;

    // The exports, in the library's member order. Null unless the object is bound.
    std::int32_t (*QKInitMx610)(std::uint32_t window, std::int32_t program, std::int32_t processId)
            = nullptr;
    // The null initializers count when the library cannot be loaded: the constructor then returns
    // before it touches a pointer, and these values are what leaves the object unbound.
    std::int32_t (*QKGetCommStatus)() = nullptr;
    // Returns nothing, so the call itself cannot tell whether the status was taken. The same holds
    // for the other pointers that return void.
    void (*QKSetCommStatus)(std::int32_t status) = nullptr;
    void (*QKSetCommNodeName)(const char *name) = nullptr;
    // Bound second, right after QKInitMx610, though it stands fifth here: the order of the members
    // has no effect on the order of binding.
    std::int32_t (*QKUnInitMx610)(std::uint32_t window) = nullptr;
    // Windows cross this boundary as unsigned 32-bit numbers, not as pointers, so a wider handle
    // type has to be narrowed before the call.
    void (*QKSetSystemType)(std::uint32_t window, std::int32_t systemType) = nullptr;
    std::int32_t (*QKGetSystemType)() = nullptr;
    char *(*QKGetMx610Version)() = nullptr;
    std::uint32_t (*QKGetWinHandle)(std::int32_t program) = nullptr;
    std::int32_t (*QKGetProcessID)(std::int32_t program) = nullptr;
    std::uint32_t (*QKLaunchRegisteredApplication)(std::int32_t program, std::int32_t front)
            = nullptr;
    void (*QKSetWinHandle)(std::uint32_t window, std::int32_t program) = nullptr;
    std::int32_t (*QKSendFile)(std::int32_t fileType, const char *path) = nullptr;
    std::int32_t (*QKReceiveFileToDisk)(std::int32_t fileType, const char *path) = nullptr;
    std::int32_t (*QKSaveMemoryToDDFFile)(const char *path) = nullptr;
    std::int32_t (*QKEnumSystems)(char **names, std::uint32_t *count, std::uint32_t *longest)
            = nullptr;
    std::int32_t (*QKEnumKeyValues)(const char *keyPath, char **names, std::uint32_t *count,
                                    std::uint32_t *longestName, char **data,
                                    std::uint32_t *longestData)
            = nullptr;
    std::int32_t (*QKSetSystem)(const char *systemName) = nullptr;
    std::int32_t (*QKGetRegistryParam)(std::uint32_t id, char *buffer, std::uint32_t size,
                                       const char *systemName)
            = nullptr;
    std::int32_t (*QKSetRegistryParam)(std::uint32_t id, const char *text, const char *systemName)
            = nullptr;
    // The parameter named ignored belongs to the signature and has to be passed all the same.
    // Dropping it from the type would make the caller and the export disagree about the arguments.
    std::int32_t (*QKLoadConfig)(const char *path, std::int32_t source, std::int32_t ignored)
            = nullptr;
    std::int32_t (*QKGetConfigTag)(std::int32_t ignored) = nullptr;
    char *(*QKGetConfigFilename)(std::int32_t source, std::int32_t ignored) = nullptr;
    std::int32_t (*QKPauseCurrentData)() = nullptr;
    std::int32_t (*QKResumeCurrentData)() = nullptr;
    std::int32_t (*QKSetCurrentDataScreen)(std::int32_t screen) = nullptr;
    std::int32_t (*QKGetNumRemoteRecordedDataLines)(std::int32_t ignored) = nullptr;
    std::int32_t (*QKGetNumQKLIBLoadedDataLines)() = nullptr;
    std::int32_t (*QKLoadCurrentDataHeader)(std::int32_t ignored) = nullptr;
    char *(*QKGetHeaderPointer)(std::int32_t source, std::int32_t ignored) = nullptr;
    char *(*QKGetCurrentDataFrame)() = nullptr;
    std::int32_t (*QKWriteChannelOrder)(const char *path, const char *block) = nullptr;
    std::int32_t (*QKReadChannelOrder)(const char *path, char *block) = nullptr;
    std::int32_t (*QKReadComments)(const char *path, char *block) = nullptr;
    std::int32_t (*QKWriteComments)(const char *path, const char *block) = nullptr;
    std::int32_t (*QKBuildQKDFile)(char *qkdPath, const char *rawPath, std::int32_t fromFile,
                                   std::int32_t notify, const char *commentsPath)
            = nullptr;
    std::int32_t (*QKValidateFile)(std::int32_t code, std::int32_t fileType, const char *path,
                                   char *configName, std::int32_t flags)
            = nullptr;
    std::int32_t (*QKLoadStoredData)(const char *path, std::int32_t playback) = nullptr;
    std::int32_t (*QKCalcHeaderSize)(std::int32_t version) = nullptr;
    std::int32_t (*QKRefreshRecordedData)() = nullptr;
    std::int32_t (*QKLoadStoredDataFrame)(std::int32_t line, std::int32_t ignored) = nullptr;
    char *(*QKGetCommentLine)() = nullptr;
    std::int32_t (*QKGetNumLoadedCommentLines)() = nullptr;
    std::int32_t (*QKWriteRelay)(std::int32_t relay, std::int32_t state) = nullptr;
    std::int32_t (*QKReadInput)(std::int32_t bit, std::int32_t bank) = nullptr;
    // The widths of arguments and results are part of the agreement with the library. The address
    // is cast to this type unchecked, so neither the compiler nor the binding would notice a wrong
    // one.
    std::int32_t (*QKSendByteCommand)(std::uint8_t command) = nullptr;
    std::uint8_t (*QKGetCommandMaster)() = nullptr;
    void (*QKSetCommandMaster)(std::uint8_t value) = nullptr;
    std::int32_t (*QKSetSystemTime)() = nullptr;
    std::int32_t (*QKChangeSetpoint)(float setpoint1, float setpoint2) = nullptr;
    std::int32_t (*QKChangeControlModes)(std::uint8_t mode1, std::uint8_t mode2) = nullptr;
    std::int32_t (*QKIncrementSetpoint)(std::int32_t setpoint, float increment) = nullptr;
    std::int32_t (*QKStartTestAtLine)(std::uint16_t line) = nullptr;
    std::int32_t (*QKAutozeroChannel)(std::uint8_t channel, std::int32_t ignored) = nullptr;
    std::int32_t (*QKSetConstant)(std::uint8_t index, float value) = nullptr;
    std::int32_t (*QKCalibrateChannel)(std::uint8_t channel, std::int32_t value) = nullptr;
    std::int32_t (*QKSetMemoryChannel)(std::uint8_t channel, std::int32_t value, std::int32_t flag)
            = nullptr;
    std::int32_t (*QKSetInterpolationEntry)(std::uint8_t table, std::uint8_t entry,
                                            std::int32_t value1, std::int32_t value2)
            = nullptr;
    std::int32_t (*QKRecordDataLine)(std::int32_t ignored) = nullptr;
    std::int32_t (*QKRecordCommentLine)(const char *comment) = nullptr;
    std::int32_t (*QKDoSoftKeyFunction)(std::uint8_t letter) = nullptr;
    std::int32_t (*QKEraseRecordedData)() = nullptr;
    std::int32_t (*QKEraseLastLine)() = nullptr;
    std::int32_t (*QKEndAutotest)() = nullptr;
    std::int32_t (*QKStartAutotest)() = nullptr;
    std::int32_t (*QKPauseAutotest)() = nullptr;
    std::int32_t (*QKResumeAutotest)() = nullptr;
    std::int32_t (*QKPostmortemCapture)() = nullptr;
    // code is a signed 16-bit number: values from -32768 to 32767 arrive unchanged.
    std::int32_t (*QKLogSystemMessage)(const char *text, std::int16_t code, const char *source,
                                       const char *stamp)
            = nullptr;
    std::int32_t (*QKLockSystemLog)(std::uint8_t lock) = nullptr;
    std::int32_t (*QKToggleControl)() = nullptr;
    std::int32_t (*QKLimitsOn)() = nullptr;
    std::int32_t (*QKLimitsOff)() = nullptr;
    std::int32_t (*QKLimitsReset)() = nullptr;
    std::int32_t (*QKLockHandheld)() = nullptr;
    std::int32_t (*QKUnlockHandheld)() = nullptr;
    std::int32_t (*QKResetSystem)() = nullptr;
    std::uint8_t (*QKGetStatusFlag)(std::int32_t flag) = nullptr;
    std::uint8_t (*QKClearStatusFlag)(std::int32_t flag) = nullptr;
    std::uint8_t (*QKSetStatusFlag)(std::int32_t flag) = nullptr;
    void (*QKSetUserAccess)(std::uint32_t bits) = nullptr;
    std::int32_t (*QKHasUserAccess)(std::uint32_t bits) = nullptr;
    // length is the address of a variable, so the export can write through it; the size given to
    // QKGetRegistryParam goes by value and cannot change.
    std::int32_t (*QKGetLoadedFileName)(std::int32_t fileType, char *buffer, std::int32_t *length)
            = nullptr;
    std::int32_t (*QKReadInternalData)(std::int32_t slot, char *buffer, std::int32_t maximum)
            = nullptr;
    std::int32_t (*QKWriteInternalData)(const char *data, std::int32_t length) = nullptr;
    void (*QKWriteSharedData)(std::int32_t kind, const char *data, std::int32_t length) = nullptr;
    char *(*QKGetControllerName)(std::int32_t controller, std::int32_t source) = nullptr;
    std::int32_t (*QKGetControlSystemType)(std::int32_t source, std::int32_t ignored) = nullptr;
    std::int32_t (*QKGetControllerMode)(std::int32_t index, std::int32_t controller,
                                        std::int32_t source)
            = nullptr;
    std::int32_t (*QKGetControllerCount)(std::int32_t source, std::int32_t ignored) = nullptr;
    std::int32_t (*QKIsSystemInstalled)(const char *typeText) = nullptr;
    std::int32_t (*QKSetRelayNetState)(std::int32_t net, std::int32_t state) = nullptr;
    std::int32_t (*QKGetRelayNetState)(std::int32_t bit, std::int32_t bank) = nullptr;
    std::int32_t (*QKTransmitMemory)(std::int16_t memoryId, const char *data, std::int16_t length)
            = nullptr;
    std::int32_t (*QKReceiveMemory)(std::int32_t memoryId, const char *name) = nullptr;
    std::int32_t (*QKIsChannelValid)(std::uint16_t channel, std::int32_t source) = nullptr;
    const char *(*QKGetChannelName)(std::uint16_t channel, std::int32_t source) = nullptr;
    const char *(*QKGetChannelUnits)(std::uint16_t channel, std::int32_t source) = nullptr;
    std::uint8_t (*QKGetChannelFormat)(std::uint16_t channel, std::int32_t source) = nullptr;
    float (*QKGetChannelValue)(std::int32_t source, std::uint16_t channel) = nullptr;
    std::uint8_t (*QKGetChannelType)(std::uint16_t channel, std::int32_t source) = nullptr;
    float (*QKGetChannelMax)(std::uint16_t channel, std::int32_t source) = nullptr;
    float (*QKGetChannelMin)(std::uint16_t channel, std::int32_t source) = nullptr;
    std::int32_t (*QKPlaybackInit)(const char *path) = nullptr;
    std::int32_t (*QKPlaybackButton)(std::int16_t button) = nullptr;
    std::int32_t (*QKPlaybackExit)() = nullptr;
    void (*QKPlaybackMode)(std::int16_t mode) = nullptr;
    std::uint8_t (*QKGetPBDraw)() = nullptr;

    // The call members: each passes its arguments unchanged to the export and gives back the
    // export's result. Calling one on an object that is not bound is a programming error.
    std::int32_t InitMx610(std::uint32_t window, std::int32_t program,
                           std::int32_t processId) const
    {
        assertBound();
        return QKInitMx610(window, program, processId);
    }
    // const, as all the call members are: a call changes no member of this object, whatever it
    // changes in the library.
    std::int32_t GetCommStatus() const
    {
        assertBound();
        return QKGetCommStatus();
    }
    void SetCommStatus(std::int32_t status) const
    {
        assertBound();
        QKSetCommStatus(status);
    }
    void SetCommNodeName(const char *name) const
    {
        assertBound();
        QKSetCommNodeName(name);
    }
    // Needs only the window, without the program and process id that InitMx610() takes. The
    // destructor does not call it, so a program that needs this call must make it before deleting
    // the object.
    std::int32_t UnInitMx610(std::uint32_t window) const
    {
        assertBound();
        return QKUnInitMx610(window);
    }
    void SetSystemType(std::uint32_t window, std::int32_t systemType) const
    {
        assertBound();
        QKSetSystemType(window, systemType);
    }
    std::int32_t GetSystemType() const
    {
        assertBound();
        return QKGetSystemType();
    }
    // Hands the library's pointer straight on: no copy is made and nothing is freed here. The
    // other members that return a pointer do the same.
    char *GetMx610Version() const
    {
        assertBound();
        return QKGetMx610Version();
    }
    std::uint32_t GetWinHandle(std::int32_t program) const
    {
        assertBound();
        return QKGetWinHandle(program);
    }
    std::int32_t GetProcessID(std::int32_t program) const
    {
        assertBound();
        return QKGetProcessID(program);
    }
    // The result is unsigned, so a test for a negative value would never be true.
    std::uint32_t LaunchRegisteredApplication(std::int32_t program, std::int32_t front) const
    {
        assertBound();
        return QKLaunchRegisteredApplication(program, front);
    }
    // The window comes first and the program second. Both are 32-bit integers that convert into
    // each other, so exchanged arguments can compile without an error.
    void SetWinHandle(std::uint32_t window, std::int32_t program) const
    {
        assertBound();
        QKSetWinHandle(window, program);
    }
    std::int32_t SendFile(std::int32_t fileType, const char *path) const
    {
        assertBound();
        return QKSendFile(fileType, path);
    }
    std::int32_t ReceiveFileToDisk(std::int32_t fileType, const char *path) const
    {
        assertBound();
        return QKReceiveFileToDisk(fileType, path);
    }
    std::int32_t SaveMemoryToDDFFile(const char *path) const
    {
        assertBound();
        return QKSaveMemoryToDDFFile(path);
    }
    // The results come back through the caller's variables, and the object keeps none of them.
    // names is the address of a pointer, so the export can replace the pointer itself; the type
    // does not say who owns the text behind it.
    std::int32_t EnumSystems(char **names, std::uint32_t *count, std::uint32_t *longest) const
    {
        assertBound();
        return QKEnumSystems(names, count, longest);
    }
    // Two sets of results share one count: names goes with longestName, and data with longestData.
    // The sets have the same types, so passing them the wrong way round compiles.
    std::int32_t EnumKeyValues(const char *keyPath, char **names, std::uint32_t *count,
                               std::uint32_t *longestName, char **data,
                               std::uint32_t *longestData) const
    {
        assertBound();
        return QKEnumKeyValues(keyPath, names, count, longestName, data, longestData);
    }
    std::int32_t SetSystem(const char *systemName) const
    {
        assertBound();
        return QKSetSystem(systemName);
    }
    // size is not compared with the buffer here. It must not exceed the buffer's real capacity,
    // since no other argument tells the export how much room there is.
    std::int32_t GetRegistryParam(std::uint32_t id, char *buffer, std::uint32_t size,
                                  const char *systemName) const
    {
        assertBound();
        return QKGetRegistryParam(id, buffer, size, systemName);
    }
    // No length goes with text, so it has to be a terminated string; the data of a
    // std::string_view does not promise that.
    std::int32_t SetRegistryParam(std::uint32_t id, const char *text, const char *systemName) const
    {
        assertBound();
        return QKSetRegistryParam(id, text, systemName);
    }
    std::int32_t LoadConfig(const char *path, std::int32_t source, std::int32_t ignored) const
    {
        assertBound();
        return QKLoadConfig(path, source, ignored);
    }
    std::int32_t GetConfigTag(std::int32_t ignored) const
    {
        assertBound();
        return QKGetConfigTag(ignored);
    }
    // Both arguments have the same type, so the compiler does not notice an exchange. Where a call
    // member has both, source stands before ignored.
    char *GetConfigFilename(std::int32_t source, std::int32_t ignored) const
    {
        assertBound();
        return QKGetConfigFilename(source, ignored);
    }
    std::int32_t PauseCurrentData() const
    {
        assertBound();
        return QKPauseCurrentData();
    }
    std::int32_t ResumeCurrentData() const
    {
        assertBound();
        return QKResumeCurrentData();
    }
    std::int32_t SetCurrentDataScreen(std::int32_t screen) const
    {
        assertBound();
        return QKSetCurrentDataScreen(screen);
    }
    std::int32_t GetNumRemoteRecordedDataLines(std::int32_t ignored) const
    {
        assertBound();
        return QKGetNumRemoteRecordedDataLines(ignored);
    }
    std::int32_t GetNumQKLIBLoadedDataLines() const
    {
        assertBound();
        return QKGetNumQKLIBLoadedDataLines();
    }
    std::int32_t LoadCurrentDataHeader(std::int32_t ignored) const
    {
        assertBound();
        return QKLoadCurrentDataHeader(ignored);
    }
    // A bare address without a length: how far it may be read has to be known from elsewhere.
    char *GetHeaderPointer(std::int32_t source, std::int32_t ignored) const
    {
        assertBound();
        return QKGetHeaderPointer(source, ignored);
    }
    char *GetCurrentDataFrame() const
    {
        assertBound();
        return QKGetCurrentDataFrame();
    }
    // block is const in this direction and writable in ReadChannelOrder(), so this call may be
    // given memory the caller does not want changed.
    std::int32_t WriteChannelOrder(const char *path, const char *block) const
    {
        assertBound();
        return QKWriteChannelOrder(path, block);
    }
    // No size is passed, so the caller has to supply a block with room for everything the export
    // writes.
    std::int32_t ReadChannelOrder(const char *path, char *block) const
    {
        assertBound();
        return QKReadChannelOrder(path, block);
    }
    // Takes the same plain char pointer as ReadChannelOrder(), so the compiler cannot tell a block
    // meant for one call from a block meant for the other.
    std::int32_t ReadComments(const char *path, char *block) const
    {
        assertBound();
        return QKReadComments(path, block);
    }
    std::int32_t WriteComments(const char *path, const char *block) const
    {
        assertBound();
        return QKWriteComments(path, block);
    }
    // Of the three paths only qkdPath is not const: the export may write into it, so it needs a
    // writable array and not a string literal.
    std::int32_t BuildQKDFile(char *qkdPath, const char *rawPath, std::int32_t fromFile,
                              std::int32_t notify, const char *commentsPath) const
    {
        assertBound();
        return QKBuildQKDFile(qkdPath, rawPath, fromFile, notify, commentsPath);
    }
    // configName is writable and comes without a size, while path is only read. Both are char
    // pointers, but a const path given in the place of configName is refused by the compiler.
    std::int32_t ValidateFile(std::int32_t code, std::int32_t fileType, const char *path,
                              char *configName, std::int32_t flags) const
    {
        assertBound();
        return QKValidateFile(code, fileType, path, configName, flags);
    }
    std::int32_t LoadStoredData(const char *path, std::int32_t playback) const
    {
        assertBound();
        return QKLoadStoredData(path, playback);
    }
    std::int32_t CalcHeaderSize(std::int32_t version) const
    {
        assertBound();
        return QKCalcHeaderSize(version);
    }
    std::int32_t RefreshRecordedData() const
    {
        assertBound();
        return QKRefreshRecordedData();
    }
    // line is a signed 32-bit number here, while StartTestAtLine() takes an unsigned 16-bit one.
    std::int32_t LoadStoredDataFrame(std::int32_t line, std::int32_t ignored) const
    {
        assertBound();
        return QKLoadStoredDataFrame(line, ignored);
    }
    // Takes no line number, so which line it gives depends on the state of the library and not on
    // the caller's argument.
    char *GetCommentLine() const
    {
        assertBound();
        return QKGetCommentLine();
    }
    std::int32_t GetNumLoadedCommentLines() const
    {
        assertBound();
        return QKGetNumLoadedCommentLines();
    }
    std::int32_t WriteRelay(std::int32_t relay, std::int32_t state) const
    {
        assertBound();
        return QKWriteRelay(relay, state);
    }
    // An input is named by two numbers, the bit first and then the bank, whereas WriteRelay()
    // names a relay by a single number followed by the state.
    std::int32_t ReadInput(std::int32_t bit, std::int32_t bank) const
    {
        assertBound();
        return QKReadInput(bit, bank);
    }
    // The conversion to a byte keeps the low eight bits: an int of 256 would arrive as 0.
    std::int32_t SendByteCommand(std::uint8_t command) const
    {
        assertBound();
        return QKSendByteCommand(command);
    }
    // Streams print this type as a character, so convert the result to int before writing it out
    // as a number.
    std::uint8_t GetCommandMaster() const
    {
        assertBound();
        return QKGetCommandMaster();
    }
    void SetCommandMaster(std::uint8_t value) const
    {
        assertBound();
        QKSetCommandMaster(value);
    }
    // Takes no argument, unlike the Windows function of the same name, which is given the time to
    // set.
    std::int32_t SetSystemTime() const
    {
        assertBound();
        return QKSetSystemTime();
    }
    // Both values travel in every call, so changing one means passing the other as well. A double
    // is rounded to single precision on the way.
    std::int32_t ChangeSetpoint(float setpoint1, float setpoint2) const
    {
        assertBound();
        return QKChangeSetpoint(setpoint1, setpoint2);
    }
    std::int32_t ChangeControlModes(std::uint8_t mode1, std::uint8_t mode2) const
    {
        assertBound();
        return QKChangeControlModes(mode1, mode2);
    }
    // The integer comes first and the float second. Exchanged arguments still compile, and an
    // increment of 0.5 would then be cut to 0 as the setpoint.
    std::int32_t IncrementSetpoint(std::int32_t setpoint, float increment) const
    {
        assertBound();
        return QKIncrementSetpoint(setpoint, increment);
    }
    // Sixteen bits unsigned: a line of 70000 would arrive as 70000 - 65536 = 4464.
    std::int32_t StartTestAtLine(std::uint16_t line) const
    {
        assertBound();
        return QKStartTestAtLine(line);
    }
    // The channel is one byte here, while the channel queries further down take 16 bits. Channel
    // 300 would arrive as 300 - 256 = 44, so a number used with those queries needs a range check
    // first.
    std::int32_t AutozeroChannel(std::uint8_t channel, std::int32_t ignored) const
    {
        assertBound();
        return QKAutozeroChannel(channel, ignored);
    }
    std::int32_t SetConstant(std::uint8_t index, float value) const
    {
        assertBound();
        return QKSetConstant(index, value);
    }
    std::int32_t CalibrateChannel(std::uint8_t channel, std::int32_t value) const
    {
        assertBound();
        return QKCalibrateChannel(channel, value);
    }
    std::int32_t SetMemoryChannel(std::uint8_t channel, std::int32_t value,
                                  std::int32_t flag) const
    {
        assertBound();
        return QKSetMemoryChannel(channel, value, flag);
    }
    // table and entry are bytes, from 0 to 255, while the two values have 32 bits; the two bytes
    // can be exchanged without a complaint from the compiler.
    std::int32_t SetInterpolationEntry(std::uint8_t table, std::uint8_t entry, std::int32_t value1,
                                       std::int32_t value2) const
    {
        assertBound();
        return QKSetInterpolationEntry(table, entry, value1, value2);
    }
    std::int32_t RecordDataLine(std::int32_t ignored) const
    {
        assertBound();
        return QKRecordDataLine(ignored);
    }
    std::int32_t RecordCommentLine(const char *comment) const
    {
        assertBound();
        return QKRecordCommentLine(comment);
    }
    // A character literal can be passed as it is: 'A' arrives as 65.
    std::int32_t DoSoftKeyFunction(std::uint8_t letter) const
    {
        assertBound();
        return QKDoSoftKeyFunction(letter);
    }
    // Adds no confirmation of its own: the call goes straight through to the export.
    std::int32_t EraseRecordedData() const
    {
        assertBound();
        return QKEraseRecordedData();
    }
    std::int32_t EraseLastLine() const
    {
        assertBound();
        return QKEraseLastLine();
    }
    std::int32_t EndAutotest() const
    {
        assertBound();
        return QKEndAutotest();
    }
    std::int32_t StartAutotest() const
    {
        assertBound();
        return QKStartAutotest();
    }
    std::int32_t PauseAutotest() const
    {
        assertBound();
        return QKPauseAutotest();
    }
    std::int32_t ResumeAutotest() const
    {
        assertBound();
        return QKResumeAutotest();
    }
    std::int32_t PostmortemCapture() const
    {
        assertBound();
        return QKPostmortemCapture();
    }
    // source and stamp are neighbours of the same type, so an exchange of the two compiles.
    std::int32_t LogSystemMessage(const char *text, std::int16_t code, const char *source,
                                  const char *stamp) const
    {
        assertBound();
        return QKLogSystemMessage(text, code, source, stamp);
    }
    // The parameter is a byte and not a bool; true arrives as 1 and false as 0.
    std::int32_t LockSystemLog(std::uint8_t lock) const
    {
        assertBound();
        return QKLockSystemLog(lock);
    }
    std::int32_t ToggleControl() const
    {
        assertBound();
        return QKToggleControl();
    }
    std::int32_t LimitsOn() const
    {
        assertBound();
        return QKLimitsOn();
    }
    std::int32_t LimitsOff() const
    {
        assertBound();
        return QKLimitsOff();
    }
    std::int32_t LimitsReset() const
    {
        assertBound();
        return QKLimitsReset();
    }
    std::int32_t LockHandheld() const
    {
        assertBound();
        return QKLockHandheld();
    }
    std::int32_t UnlockHandheld() const
    {
        assertBound();
        return QKUnlockHandheld();
    }
    std::int32_t ResetSystem() const
    {
        assertBound();
        return QKResetSystem();
    }
    // Setting and clearing are two members of their own, SetStatusFlag() and ClearStatusFlag();
    // neither takes a value, only the flag.
    std::uint8_t GetStatusFlag(std::int32_t flag) const
    {
        assertBound();
        return QKGetStatusFlag(flag);
    }
    std::uint8_t ClearStatusFlag(std::int32_t flag) const
    {
        assertBound();
        return QKClearStatusFlag(flag);
    }
    std::uint8_t SetStatusFlag(std::int32_t flag) const
    {
        assertBound();
        return QKSetStatusFlag(flag);
    }
    // Gives no result, while HasUserAccess() takes bits of the same type and does return one.
    void SetUserAccess(std::uint32_t bits) const
    {
        assertBound();
        QKSetUserAccess(bits);
    }
    std::int32_t HasUserAccess(std::uint32_t bits) const
    {
        assertBound();
        return QKHasUserAccess(bits);
    }
    std::int32_t GetLoadedFileName(std::int32_t fileType, char *buffer, std::int32_t *length) const
    {
        assertBound();
        return QKGetLoadedFileName(fileType, buffer, length);
    }
    // maximum goes by value and is signed, so a size_t capacity has to fit in 31 bits before it is
    // passed.
    std::int32_t ReadInternalData(std::int32_t slot, char *buffer, std::int32_t maximum) const
    {
        assertBound();
        return QKReadInternalData(slot, buffer, maximum);
    }
    // Has no slot argument, although ReadInternalData() needs one. The length is explicit, so data
    // may contain zero bytes as far as this signature is concerned.
    std::int32_t WriteInternalData(const char *data, std::int32_t length) const
    {
        assertBound();
        return QKWriteInternalData(data, length);
    }
    // Unlike WriteInternalData() it starts with a kind and returns nothing, so the caller gets no
    // sign of whether the data was taken.
    void WriteSharedData(std::int32_t kind, const char *data, std::int32_t length) const
    {
        assertBound();
        QKWriteSharedData(kind, data, length);
    }
    char *GetControllerName(std::int32_t controller, std::int32_t source) const
    {
        assertBound();
        return QKGetControllerName(controller, source);
    }
    std::int32_t GetControlSystemType(std::int32_t source, std::int32_t ignored) const
    {
        assertBound();
        return QKGetControlSystemType(source, ignored);
    }
    // Three numbers of one type in a row: index, controller, source. GetControllerName() begins
    // with the controller, so the first argument does not mean the same in both.
    std::int32_t GetControllerMode(std::int32_t index, std::int32_t controller,
                                   std::int32_t source) const
    {
        assertBound();
        return QKGetControllerMode(index, controller, source);
    }
    std::int32_t GetControllerCount(std::int32_t source, std::int32_t ignored) const
    {
        assertBound();
        return QKGetControllerCount(source, ignored);
    }
    std::int32_t IsSystemInstalled(const char *typeText) const
    {
        assertBound();
        return QKIsSystemInstalled(typeText);
    }
    std::int32_t SetRelayNetState(std::int32_t net, std::int32_t state) const
    {
        assertBound();
        return QKSetRelayNetState(net, state);
    }
    // Asks by bit and bank, while SetRelayNetState() takes a net and a state. The types agree, yet
    // the arguments of one call cannot simply be reused for the other.
    std::int32_t GetRelayNetState(std::int32_t bit, std::int32_t bank) const
    {
        assertBound();
        return QKGetRelayNetState(bit, bank);
    }
    // length is a signed 16-bit number, so one call can describe at most 32767 bytes; 40000 would
    // arrive as -25536. Longer data has to be refused or divided by the caller.
    std::int32_t TransmitMemory(std::int16_t memoryId, const char *data, std::int16_t length) const
    {
        assertBound();
        return QKTransmitMemory(memoryId, data, length);
    }
    // Takes a name instead of a buffer, so nothing received comes back through the arguments. The
    // id has 32 bits here but 16 in TransmitMemory().
    std::int32_t ReceiveMemory(std::int32_t memoryId, const char *name) const
    {
        assertBound();
        return QKReceiveMemory(memoryId, name);
    }
    // channel is unsigned, so a -1 used as a mark for no channel would arrive as 65535.
    std::int32_t IsChannelValid(std::uint16_t channel, std::int32_t source) const
    {
        assertBound();
        return QKIsChannelValid(channel, source);
    }
    // The text is const, here and in GetChannelUnits(): callers who want to alter it have to copy
    // it first.
    const char *GetChannelName(std::uint16_t channel, std::int32_t source) const
    {
        assertBound();
        return QKGetChannelName(channel, source);
    }
    const char *GetChannelUnits(std::uint16_t channel, std::int32_t source) const
    {
        assertBound();
        return QKGetChannelUnits(channel, source);
    }
    std::uint8_t GetChannelFormat(std::uint16_t channel, std::int32_t source) const
    {
        assertBound();
        return QKGetChannelFormat(channel, source);
    }
    // source comes before channel, the reverse of the other members that take both.
    // GetChannelMax(12, 0) and GetChannelValue(0, 12) name the same channel and source; exchanged
    // arguments compile, because both are integers.
    float GetChannelValue(std::int32_t source, std::uint16_t channel) const
    {
        assertBound();
        return QKGetChannelValue(source, channel);
    }
    std::uint8_t GetChannelType(std::uint16_t channel, std::int32_t source) const
    {
        assertBound();
        return QKGetChannelType(channel, source);
    }
    // The float is all that comes back, with no separate sign of failure. IsChannelValid() takes
    // the same two arguments in the same order and can be asked first.
    float GetChannelMax(std::uint16_t channel, std::int32_t source) const
    {
        assertBound();
        return QKGetChannelMax(channel, source);
    }
    float GetChannelMin(std::uint16_t channel, std::int32_t source) const
    {
        assertBound();
        return QKGetChannelMin(channel, source);
    }
    std::int32_t PlaybackInit(const char *path) const
    {
        assertBound();
        return QKPlaybackInit(path);
    }
    std::int32_t PlaybackButton(std::int16_t button) const
    {
        assertBound();
        return QKPlaybackButton(button);
    }
    std::int32_t PlaybackExit() const
    {
        assertBound();
        return QKPlaybackExit();
    }
    void PlaybackMode(std::int16_t mode) const
    {
        assertBound();
        QKPlaybackMode(mode);
    }
    // The byte is passed on as it is, not reduced to a bool, so a value other than 0 and 1 would
    // reach the caller.
    std::uint8_t GetPBDraw() const
    {
        assertBound();
        return QKGetPBDraw();
    }

private:
    // Checking the handle alone is enough, because it is set only when every table entry has been
    // bound. With NDEBUG defined, assert() expands to nothing and a call on an unbound object
    // would go through a null pointer, so testing GetHandle() remains the caller's duty.
    void assertBound() const { assert(handle_ != 0 && "MX610 used without a bound library"); }
    // Reaches only the pointers that have a table entry. A pointer added without one would stay
    // null while GetHandle() is not 0, and the assertion would not notice.
    void unbindAll();

    // Holds the library for as long as the object lives; empty when the binding failed.
    platform::DynamicLibrary library_;
    // Written after the last pointer when binding and cleared before the first one when unbinding,
    // so a nonzero value goes with a complete set of pointers.
    std::uintptr_t handle_ = 0;
};
