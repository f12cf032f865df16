/*
 * Loads the interface library by name and fills an MX610 object with the addresses of its exports.
 * One constant table drives everything: the constructor walks it to bind, unbindAll() walks it to
 * clear, and boundAddress() searches it. Each table entry carries two small functions generated
 * for one member, so the loops need no knowledge of the members' different types. Binding is all
 * or nothing, and the handle is set only after the last entry has succeeded.
 */
#include "datamodel/mx610.h"

#include "platform/debug_output.h"
#include "platform/message_box.h"

#include <array>
#include <string>
#include <type_traits>

namespace {

constexpr const char *kLibraryBaseName = "QKLIB32";

// The suite's library name, formed the way the programs have always formed it.
std::string libraryName()
{
    return std::string(kLibraryBaseName) + ".DLL";
}

// One function is generated for each pointer member, which gives members of different types the
// same plain signature for the table. The cast checks nothing: the member's declared type must
// match the export.
template<auto Member>
void assignMember(MX610 &binding, void *address)
{
    using Pointer = std::remove_reference_t<decltype(binding.*Member)>;
    binding.*Member = reinterpret_cast<Pointer>(address);
}

// The reverse of assignMember(): it drops the member's type so that addresses can be compared or
// shown alike.
template<auto Member>
const void *readMember(const MX610 &binding)
{
    return reinterpret_cast<const void *>(binding.*Member);
}

// Both functions come from the same Member, so an entry cannot write one pointer and read another.
template<auto Member>
constexpr MX610::NameEntry makeEntry(std::string_view name)
{
    return MX610::NameEntry {name, &assignMember<Member>, &readMember<Member>};
}

// Makes the export's name out of the member's name. The member must therefore be spelled exactly
// like the export, and an entry for a member that does not exist fails to compile.
#define QK_BIND(name) makeEntry<&MX610::name>(#name)

// The order of binding, which decides the export a short library is reported for. It is not
// the member order. QKGetCommStatus stands in it twice, both times into the same member.
// clang-format off
constexpr std::array kNameTable{
    QK_BIND(QKInitMx610),
    QK_BIND(QKUnInitMx610),
    QK_BIND(QKGetMx610Version),
    QK_BIND(QKGetCommStatus),
    QK_BIND(QKSetCommStatus),
    QK_BIND(QKSetCommNodeName),
    QK_BIND(QKSetSystemType),
    QK_BIND(QKGetSystemType),
    QK_BIND(QKSendFile),
    QK_BIND(QKReceiveFileToDisk),
    QK_BIND(QKSaveMemoryToDDFFile),
    QK_BIND(QKEnumSystems),
    QK_BIND(QKEnumKeyValues),
    QK_BIND(QKSetSystem),
    QK_BIND(QKGetRegistryParam),
    QK_BIND(QKSetRegistryParam),
    QK_BIND(QKLoadConfig),
    QK_BIND(QKGetConfigTag),
    QK_BIND(QKGetConfigFilename),
    QK_BIND(QKPauseCurrentData),
    QK_BIND(QKResumeCurrentData),
    QK_BIND(QKGetNumRemoteRecordedDataLines),
    QK_BIND(QKLoadCurrentDataHeader),
    QK_BIND(QKGetHeaderPointer),
    QK_BIND(QKGetCurrentDataFrame),
    QK_BIND(QKReadComments),
    QK_BIND(QKWriteComments),
    QK_BIND(QKBuildQKDFile),
    QK_BIND(QKRefreshRecordedData),
    QK_BIND(QKGetCommentLine),
    QK_BIND(QKIsSystemInstalled),
    QK_BIND(QKIsChannelValid),
    QK_BIND(QKGetChannelName),
    QK_BIND(QKGetChannelUnits),
    QK_BIND(QKGetChannelFormat),
    QK_BIND(QKGetChannelType),
    QK_BIND(QKGetNumQKLIBLoadedDataLines),
    QK_BIND(QKWriteRelay),
    QK_BIND(QKReadInput),
    QK_BIND(QKSendByteCommand),
    QK_BIND(QKGetCommandMaster),
    QK_BIND(QKSetCommandMaster),
    QK_BIND(QKSetSystemTime),
    QK_BIND(QKChangeSetpoint),
    QK_BIND(QKSetConstant),
    QK_BIND(QKChangeControlModes),
    QK_BIND(QKIncrementSetpoint),
    QK_BIND(QKStartTestAtLine),
    QK_BIND(QKAutozeroChannel),
    QK_BIND(QKCalibrateChannel),
    QK_BIND(QKSetMemoryChannel),
    QK_BIND(QKSetInterpolationEntry),
    QK_BIND(QKRecordDataLine),
    QK_BIND(QKRecordCommentLine),
    QK_BIND(QKDoSoftKeyFunction),
    QK_BIND(QKEraseRecordedData),
    QK_BIND(QKEraseLastLine),
    QK_BIND(QKEndAutotest),
    QK_BIND(QKToggleControl),
    QK_BIND(QKLimitsOn),
    QK_BIND(QKLimitsOff),
    QK_BIND(QKLimitsReset),
    QK_BIND(QKLockHandheld),
    QK_BIND(QKUnlockHandheld),
    QK_BIND(QKResetSystem),
    QK_BIND(QKValidateFile),
    QK_BIND(QKGetStatusFlag),
    QK_BIND(QKSetStatusFlag),
    QK_BIND(QKClearStatusFlag),
    QK_BIND(QKGetWinHandle),
    QK_BIND(QKGetProcessID),
    QK_BIND(QKLaunchRegisteredApplication),
    QK_BIND(QKSetWinHandle),
    QK_BIND(QKGetCommStatus),
    QK_BIND(QKStartAutotest),
    QK_BIND(QKPauseAutotest),
    QK_BIND(QKResumeAutotest),
    QK_BIND(QKPostmortemCapture),
    QK_BIND(QKLogSystemMessage),
    QK_BIND(QKLockSystemLog),
    QK_BIND(QKLoadStoredData),
    QK_BIND(QKLoadStoredDataFrame),
    QK_BIND(QKGetChannelValue),
    QK_BIND(QKSetCurrentDataScreen),
    QK_BIND(QKPlaybackInit),
    QK_BIND(QKPlaybackButton),
    QK_BIND(QKPlaybackExit),
    QK_BIND(QKPlaybackMode),
    QK_BIND(QKCalcHeaderSize),
    QK_BIND(QKReadChannelOrder),
    QK_BIND(QKWriteChannelOrder),
    QK_BIND(QKSetUserAccess),
    QK_BIND(QKHasUserAccess),
    QK_BIND(QKGetLoadedFileName),
    QK_BIND(QKGetNumLoadedCommentLines),
    QK_BIND(QKGetPBDraw),
    QK_BIND(QKReadInternalData),
    QK_BIND(QKWriteInternalData),
    QK_BIND(QKWriteSharedData),
    QK_BIND(QKGetChannelMax),
    QK_BIND(QKGetChannelMin),
    QK_BIND(QKGetControllerName),
    QK_BIND(QKGetControlSystemType),
    QK_BIND(QKGetControllerMode),
    QK_BIND(QKGetControllerCount),
    QK_BIND(QKSetRelayNetState),
    QK_BIND(QKGetRelayNetState),
    QK_BIND(QKTransmitMemory),
    QK_BIND(QKReceiveMemory),
};
// clang-format on
static_assert(kNameTable.size() == 109);

#undef QK_BIND

} // namespace

MX610::MX610()
{
    std::string error;
    library_ = platform::loadLibrary(libraryName(), &error);
    if (!library_.isLoaded()) {
        // A missing library is for the developer's eyes only; the program decides what the
        // user sees when it finds the handle 0.
        platform::debugOutput("Error loading " + libraryName());
        platform::debugOutput(error);
        // Nothing has been assigned yet, so handle and pointers still have the zero and null of
        // their initializers and need no clearing.
        return;
    }

    // Stops at the first export that is missing, so the user sees one box even when a library
    // lacks several.
    for (const NameEntry &entry : kNameTable) {
        void *address = library_.symbol(entry.name);
        if (address == nullptr) {
            platform::messageBox("Error obtaining " + libraryName() + " runtime address\r\n"
                                         + "for function " + std::string(entry.name),
                                 "Dll load error", platform::MB_OK);
            // The addresses taken so far point into the library about to go: none may
            // survive it.
            unbindAll();
            library_.unload();
            return;
        }
        entry.assign(*this, address);
    }
    // Set last, so a nonzero handle proves that the whole table was bound. The address itself
    // cannot be null here, because the loop has refused null addresses.
    handle_ = reinterpret_cast<std::uintptr_t>(readMember<&MX610::QKInitMx610>(*this));
}

MX610::~MX610()
{
    // The library goes with library_; after a failed binding it holds nothing and is not
    // unloaded a second time.
    unbindAll();
}

// The span refers to a constant table with static lifetime, so it stays valid without any MX610
// object.
std::span<const MX610::NameEntry> MX610::nameTable()
{
    return kNameTable;
}

// Compares the name exactly, including case, so a spelling with a leading underscore is not found.
// For the name that stands in the table twice, the first entry answers; both read the same member.
const void *MX610::boundAddress(std::string_view exportName) const
{
    for (const NameEntry &entry : kNameTable) {
        if (entry.name == exportName)
            return entry.read(*this);
    }
    return nullptr;
}

// Brings the object back to the unbound state and can be run again without harm, as happens when a
// failed constructor has already cleared it before the destructor does. It leaves the library
// itself loaded; unloading is a separate step.
void MX610::unbindAll()
{
    handle_ = 0;
    for (const NameEntry &entry : kNameTable)
        entry.assign(*this, nullptr);
}
