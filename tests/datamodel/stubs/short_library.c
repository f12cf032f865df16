/* A stand-in for an older or foreign interface library of the same file name: it has the
 * export names and nothing behind them. Each build leaves out the exports named by
 * QK_STUB_OMIT_<name> definitions, so the binding can be shown a library short of chosen ones.
 * QK_STUB_VERSION sets the version text it reports: a complete stub of any version must still
 * bind, since refusing an old version is left to the programs. */

#define QK_STUB_EXPORT __attribute__((visibility("default")))

#ifndef QK_STUB_VERSION
/* Used when the build passes no version of its own. A replacement must be a quoted string literal,
   because the next declaration uses it to initialise a char array; a bare 5.2.0 would not compile. */
#define QK_STUB_VERSION "5.2.0"
#endif
/* An array, not a pointer to a literal, so that the char * handed out by QKGetMx610Version refers
   to writable storage. It lives as long as the library stays loaded, and being static it adds no
   symbol to the exports. With the default text it holds six bytes, the terminating zero included. */
static char stubVersion[] = QK_STUB_VERSION;

#ifndef QK_STUB_OMIT_QKInitMx610
/* The pattern for the exports below: a guard named after the function, then a body that takes no
   arguments and returns a constant. C does not mangle names, so the symbol is exactly QKInitMx610,
   and the attribute keeps it visible even when the build hides symbols by default. Nothing is set
   up here, so no other export depends on this one having run. */
QK_STUB_EXPORT int QKInitMx610(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetCommStatus
/* The guard tests whether the macro is defined, not what it is worth: defining
   QK_STUB_OMIT_QKGetCommStatus as 0 removes the function just as 1 does. To keep an export, leave
   its macro undefined. */
QK_STUB_EXPORT int QKGetCommStatus(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSetCommStatus
QK_STUB_EXPORT int QKSetCommStatus(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSetCommNodeName
/* A misspelt omission macro is not reported by the preprocessor. The export then stays in the
   library, and a test expecting it to be absent would be looking at a complete stub. */
QK_STUB_EXPORT int QKSetCommNodeName(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKUnInitMx610
/* Nothing to release, since QKInitMx610 acquires nothing. It may be called without that function,
   or repeatedly, with the same result. */
QK_STUB_EXPORT int QKUnInitMx610(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSetSystemType
/* Stores nothing: QKGetSystemType answers 0 whether or not this was called before. The set and get
   pairs below are equally unconnected, so no test can write a value through one and read it back
   through the other. */
QK_STUB_EXPORT int QKSetSystemType(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetSystemType
QK_STUB_EXPORT int QKGetSystemType(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetMx610Version
/* The one export with a result other than int 0, and the one that reads shared data. It must be
   declared as returning a pointer, because an int result would lose the upper half of an address
   on a 64-bit platform. Repeated calls return the same array, so a caller that wrote to it would
   change the text later callers see. */
QK_STUB_EXPORT char *QKGetMx610Version(void)
{
    return stubVersion;
}
#endif

#ifndef QK_STUB_OMIT_QKGetWinHandle
/* Returns a plain int, not a handle type, which lets the stub build without any window system
   header. The value is the same 0 as elsewhere and identifies no window. */
QK_STUB_EXPORT int QKGetWinHandle(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetProcessID
QK_STUB_EXPORT int QKGetProcessID(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKLaunchRegisteredApplication
QK_STUB_EXPORT int QKLaunchRegisteredApplication(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSetWinHandle
QK_STUB_EXPORT int QKSetWinHandle(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSendFile
QK_STUB_EXPORT int QKSendFile(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKReceiveFileToDisk
/* Touches no disk and has no parameter through which a path could arrive. Calling it leaves no
   file behind for a test to clean up. */
QK_STUB_EXPORT int QKReceiveFileToDisk(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSaveMemoryToDDFFile
QK_STUB_EXPORT int QKSaveMemoryToDDFFile(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKEnumSystems
/* Enumerates nothing and has no callback to invoke, so a caller waiting for entries receives none. */
QK_STUB_EXPORT int QKEnumSystems(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKEnumKeyValues
QK_STUB_EXPORT int QKEnumKeyValues(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSetSystem
QK_STUB_EXPORT int QKSetSystem(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetRegistryParam
/* The registry is neither read here nor written by QKSetRegistryParam, so loading and calling the
   stub leaves the machine's settings as they were. */
QK_STUB_EXPORT int QKGetRegistryParam(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSetRegistryParam
QK_STUB_EXPORT int QKSetRegistryParam(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKLoadConfig
QK_STUB_EXPORT int QKLoadConfig(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetConfigTag
QK_STUB_EXPORT int QKGetConfigTag(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetConfigFilename
/* Unlike QKGetMx610Version this does not return text. Its result is an int, and without parameters
   it has no buffer to fill. */
QK_STUB_EXPORT int QKGetConfigFilename(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKPauseCurrentData
QK_STUB_EXPORT int QKPauseCurrentData(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKResumeCurrentData
QK_STUB_EXPORT int QKResumeCurrentData(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSetCurrentDataScreen
QK_STUB_EXPORT int QKSetCurrentDataScreen(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetNumRemoteRecordedDataLines
QK_STUB_EXPORT int QKGetNumRemoteRecordedDataLines(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetNumQKLIBLoadedDataLines
QK_STUB_EXPORT int QKGetNumQKLIBLoadedDataLines(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKLoadCurrentDataHeader
QK_STUB_EXPORT int QKLoadCurrentDataHeader(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetHeaderPointer
/* An int 0 in spite of the name: there is no header in this library to point at. Returning a real
   address would need a pointer return type, as QKGetMx610Version has. */
QK_STUB_EXPORT int QKGetHeaderPointer(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetCurrentDataFrame
QK_STUB_EXPORT int QKGetCurrentDataFrame(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKWriteChannelOrder
QK_STUB_EXPORT int QKWriteChannelOrder(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKReadChannelOrder
QK_STUB_EXPORT int QKReadChannelOrder(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKReadComments
QK_STUB_EXPORT int QKReadComments(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKWriteComments
QK_STUB_EXPORT int QKWriteComments(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKBuildQKDFile
QK_STUB_EXPORT int QKBuildQKDFile(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKValidateFile
/* No file is examined, so the 0 says nothing about one. It is the same constant that the
   neighbouring exports return, not a verdict. */
QK_STUB_EXPORT int QKValidateFile(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKLoadStoredData
QK_STUB_EXPORT int QKLoadStoredData(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKCalcHeaderSize
QK_STUB_EXPORT int QKCalcHeaderSize(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKRefreshRecordedData
QK_STUB_EXPORT int QKRefreshRecordedData(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKLoadStoredDataFrame
QK_STUB_EXPORT int QKLoadStoredDataFrame(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetCommentLine
QK_STUB_EXPORT int QKGetCommentLine(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetNumLoadedCommentLines
/* Agrees with QKReadComments, which loads nothing, but only because both are constants. No counter
   stands behind it. */
QK_STUB_EXPORT int QKGetNumLoadedCommentLines(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKWriteRelay
QK_STUB_EXPORT int QKWriteRelay(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKReadInput
QK_STUB_EXPORT int QKReadInput(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSendByteCommand
QK_STUB_EXPORT int QKSendByteCommand(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetCommandMaster
QK_STUB_EXPORT int QKGetCommandMaster(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSetCommandMaster
QK_STUB_EXPORT int QKSetCommandMaster(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSetSystemTime
/* Leaves the clock alone. The bodies call no operating system function, which is why the library
   needs nothing beyond the compiler to build. */
QK_STUB_EXPORT int QKSetSystemTime(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKChangeSetpoint
QK_STUB_EXPORT int QKChangeSetpoint(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKChangeControlModes
QK_STUB_EXPORT int QKChangeControlModes(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKIncrementSetpoint
QK_STUB_EXPORT int QKIncrementSetpoint(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKStartTestAtLine
/* Starts nothing, and no call order is enforced: recording, pausing or erasing functions may be
   called before or after it without any difference. */
QK_STUB_EXPORT int QKStartTestAtLine(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKAutozeroChannel
QK_STUB_EXPORT int QKAutozeroChannel(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSetConstant
QK_STUB_EXPORT int QKSetConstant(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKCalibrateChannel
QK_STUB_EXPORT int QKCalibrateChannel(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSetMemoryChannel
QK_STUB_EXPORT int QKSetMemoryChannel(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSetInterpolationEntry
QK_STUB_EXPORT int QKSetInterpolationEntry(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKRecordDataLine
QK_STUB_EXPORT int QKRecordDataLine(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKRecordCommentLine
QK_STUB_EXPORT int QKRecordCommentLine(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKDoSoftKeyFunction
QK_STUB_EXPORT int QKDoSoftKeyFunction(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKEraseRecordedData
/* Removes nothing. Data recorded through QKRecordDataLine does not exist here either, since that
   function keeps no line. */
QK_STUB_EXPORT int QKEraseRecordedData(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKEraseLastLine
QK_STUB_EXPORT int QKEraseLastLine(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKEndAutotest
QK_STUB_EXPORT int QKEndAutotest(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKStartAutotest
QK_STUB_EXPORT int QKStartAutotest(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKPauseAutotest
QK_STUB_EXPORT int QKPauseAutotest(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKResumeAutotest
QK_STUB_EXPORT int QKResumeAutotest(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKPostmortemCapture
QK_STUB_EXPORT int QKPostmortemCapture(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKLogSystemMessage
QK_STUB_EXPORT int QKLogSystemMessage(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKLockSystemLog
/* Takes no lock, so a second call does not block and no matching release is needed. */
QK_STUB_EXPORT int QKLockSystemLog(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKToggleControl
QK_STUB_EXPORT int QKToggleControl(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKLimitsOn
QK_STUB_EXPORT int QKLimitsOn(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKLimitsOff
QK_STUB_EXPORT int QKLimitsOff(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKLimitsReset
QK_STUB_EXPORT int QKLimitsReset(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKLockHandheld
QK_STUB_EXPORT int QKLockHandheld(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKUnlockHandheld
QK_STUB_EXPORT int QKUnlockHandheld(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKResetSystem
QK_STUB_EXPORT int QKResetSystem(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetStatusFlag
/* Answers 0 even right after QKSetStatusFlag, because no flag is stored between calls. */
QK_STUB_EXPORT int QKGetStatusFlag(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKClearStatusFlag
QK_STUB_EXPORT int QKClearStatusFlag(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSetStatusFlag
QK_STUB_EXPORT int QKSetStatusFlag(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSetUserAccess
QK_STUB_EXPORT int QKSetUserAccess(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKHasUserAccess
/* A caller that reads the result as a truth value sees false, also after QKSetUserAccess. */
QK_STUB_EXPORT int QKHasUserAccess(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetLoadedFileName
QK_STUB_EXPORT int QKGetLoadedFileName(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKReadInternalData
QK_STUB_EXPORT int QKReadInternalData(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKWriteInternalData
QK_STUB_EXPORT int QKWriteInternalData(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKWriteSharedData
QK_STUB_EXPORT int QKWriteSharedData(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetControllerName
QK_STUB_EXPORT int QKGetControllerName(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetControlSystemType
QK_STUB_EXPORT int QKGetControlSystemType(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetControllerMode
QK_STUB_EXPORT int QKGetControllerMode(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetControllerCount
/* Consistent with the other controller queries, which have nothing to describe: a loop bounded by
   this result runs zero times. */
QK_STUB_EXPORT int QKGetControllerCount(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKIsSystemInstalled
QK_STUB_EXPORT int QKIsSystemInstalled(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKSetRelayNetState
QK_STUB_EXPORT int QKSetRelayNetState(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetRelayNetState
QK_STUB_EXPORT int QKGetRelayNetState(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKTransmitMemory
QK_STUB_EXPORT int QKTransmitMemory(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKReceiveMemory
QK_STUB_EXPORT int QKReceiveMemory(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKIsChannelValid
/* Zero reads as false in C, so code that asks before using a channel would stop here and not reach
   the name, units or value queries that follow. */
QK_STUB_EXPORT int QKIsChannelValid(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetChannelName
QK_STUB_EXPORT int QKGetChannelName(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetChannelUnits
QK_STUB_EXPORT int QKGetChannelUnits(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetChannelFormat
QK_STUB_EXPORT int QKGetChannelFormat(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetChannelValue
/* Returns an int, so a caller expecting a floating-point result would not find it where this
   function leaves its own. The stub serves lookup by name, which does not compare types. */
QK_STUB_EXPORT int QKGetChannelValue(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetChannelType
QK_STUB_EXPORT int QKGetChannelType(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetChannelMax
QK_STUB_EXPORT int QKGetChannelMax(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetChannelMin
QK_STUB_EXPORT int QKGetChannelMin(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKPlaybackInit
QK_STUB_EXPORT int QKPlaybackInit(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKPlaybackButton
QK_STUB_EXPORT int QKPlaybackButton(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKPlaybackExit
QK_STUB_EXPORT int QKPlaybackExit(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKPlaybackMode
QK_STUB_EXPORT int QKPlaybackMode(void)
{
    return 0;
}
#endif

#ifndef QK_STUB_OMIT_QKGetPBDraw
/* When the binding comes to require another export, add it here with a guard of the same form.
   Without it, even the stub built with no omissions would count as short of a name. */
QK_STUB_EXPORT int QKGetPBDraw(void)
{
    return 0;
}
#endif
