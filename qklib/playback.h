#pragma once

#include "qklib/export.h"

#include <cstdint>

// Playback replays the loaded test as if it were live: a 20 ms thread timer writes, at each
// tick, the line that belongs to the elapsed playback time into the shared live frame,
// interpolated between the two neighbouring recorded lines. Transport buttons play forward or
// backward, pause, stop and change the speed; each change is posted to the main test program
// (program 2) as PlaybackStateMessage. The state is this process's own; the frames go to the
// live frame that every process of the suite reads.
namespace qklib {

// The end of a load for playback (QKLoadStoredData with its playback flag): the line search
// starts again from the first line and one playback step runs (it does nothing while the mode
// is 0).
void PreparePlayback();

} // namespace qklib

// Makes the 20 ms playback timer (once) and loads the saved test for playback: 0; 20 when the
// timer cannot be made; 22 when the test has no two usable lines of different times; any
// non-zero result of QKLoadStoredData. Then stopped, forward, speed 8 (real time).
QK_EXPORT std::int32_t QKPlaybackInit(const char *path);
// 0 off (the timer does nothing, source 0 reads the live data), 1 play once, any other value
// loops.
QK_EXPORT void QKPlaybackMode(std::int16_t mode);
// 1 play forward, 2 stop, 3 pause, 4 faster forward, 5 play backward, 6 faster backward: 0;
// 1 for any other number, which changes nothing.
QK_EXPORT std::int32_t QKPlaybackButton(std::int16_t button);
// Ends the timer and the playback mode; the test stays loaded. 0.
QK_EXPORT std::int32_t QKPlaybackExit();
// The draw flag: 0 right after a jump of the playback, 1 again two steps later.
QK_EXPORT std::uint8_t QKGetPBDraw();
