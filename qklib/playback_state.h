#pragma once

#include <cstdint>

// This process's playback state as the channel model and the live data exports see it. The
// playback sets it; until a playback runs, playback mode is off.
namespace qklib {

// The playback mode as last set: 0 off, 1 play once, any other value loops.
std::int32_t playbackModeValue();
void setPlaybackModeValue(std::int32_t mode);

// Playback mode is on for every mode but 0. While it is on, source 0 reads the live frame (into
// which the played-back lines are written) with the loaded test's header and configuration.
bool playbackMode();

// Set by every channel value query that does not read the live source during a playback; the
// playback clears it when it jumps and sets it again two steps later.
bool playbackDrawFlag();
void setPlaybackDrawFlag(bool on);

} // namespace qklib
