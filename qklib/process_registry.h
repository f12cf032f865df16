#pragma once

#include "qklib/export.h"

#include <cstdint>

// The process registry of the suite's four programs and the small shared fields of the control
// block: link status, system type, node name, command master byte, status flags and user access
// bits. Program numbers: 1 the communications program, 2 the main test program, 3 the data
// viewer, 4 the test database manager.
//
// Every number a caller passes is range-checked as unsigned, so a negative one is out of range
// too. When this process is not attached (its load was refused) nothing is read or written: the
// getters answer as for an empty registry (no window, link status and system type -1, flags 255,
// no access) and the setters change nothing.

// Registers the window as program 1 to 4; for program 1 also the process id, and the link status
// becomes 1. A null window or a number outside 1 to 4 changes nothing. Gives 1.
QK_EXPORT std::int32_t QKInitMx610(std::uint32_t window, std::int32_t program,
                                   std::int32_t processId);
// For every program whose slot holds the window: programs 2 to 4 get their window cleared;
// program 1 sets the link status to -1 and its process id to 0 (its window field keeps the old
// value). Gives 0.
QK_EXPORT std::int32_t QKUnInitMx610(std::uint32_t window);
// The registered window of the program while it is still a window, else 0.
QK_EXPORT std::uint32_t QKGetWinHandle(std::int32_t program);
// Stores the window for program 1 to 4 and touches nothing else.
QK_EXPORT void QKSetWinHandle(std::uint32_t window, std::int32_t program);
// Program 1's process id; 0 for any other number.
QK_EXPORT std::int32_t QKGetProcessID(std::int32_t program);

// Finds or starts program 1 to 4 from the folder of the registry parameter Paths\Active
// "Programs" and gives its registered window (0 when none registered in time). Starting blocks
// the calling thread without reading its messages: up to the program's start-up wait for input
// idle, then up to 20 s for its registration.
QK_EXPORT std::uint32_t QKLaunchRegisteredApplication(std::int32_t program, std::int32_t front);

QK_EXPORT std::int32_t QKGetCommStatus();
// Sets the link status. When it changes to 101, RecordedDataReadyMessage is first posted to
// program 1's window, provided that one is a live window.
QK_EXPORT void QKSetCommStatus(std::int32_t status);
// Copies a text of at most 15 bytes into the node name; a null or longer text changes nothing.
QK_EXPORT void QKSetCommNodeName(const char *name);

// Applies only when the window is program 1's registered window (never for a null window):
// stores the type and, when it changes to 99 from another value, clears the I/O area of the live
// frame (its last 284 bytes).
QK_EXPORT void QKSetSystemType(std::uint32_t window, std::int32_t systemType);
QK_EXPORT std::int32_t QKGetSystemType();

// The library's version text "6.7.0" in a buffer that the library keeps.
QK_EXPORT char *QKGetMx610Version();

QK_EXPORT std::uint8_t QKGetCommandMaster();
QK_EXPORT void QKSetCommandMaster(std::uint8_t value);

// Flag 0 to 20's byte, else 255.
QK_EXPORT std::uint8_t QKGetStatusFlag(std::int32_t flag);
// Set flag 0 to 20 to 1 or 0 and give its previous byte; 255 and no change for other numbers.
QK_EXPORT std::uint8_t QKSetStatusFlag(std::int32_t flag);
QK_EXPORT std::uint8_t QKClearStatusFlag(std::int32_t flag);

// Replaces the user access bits.
QK_EXPORT void QKSetUserAccess(std::uint32_t bits);
// 1 when any of the given bits is set, else 0.
QK_EXPORT std::int32_t QKHasUserAccess(std::uint32_t bits);

// For file type 9: the file name that the live frame holds in its 10-byte name field at offset
// 434, cut to fit the buffer of *length bytes (terminator included) and always terminated;
// *length then gives the number of bytes before the terminator. Any other type gives an empty
// text. A null buffer or length, or a length below 1, writes nothing (*length becomes 0 when it
// can be written). Gives 0.
QK_EXPORT std::int32_t QKGetLoadedFileName(std::int32_t fileType, char *buffer,
                                           std::int32_t *length);
