#pragma once

#include <cstdint>

// This process's playback state as the channel model and the live data exports see it. The
// playback sets it; until a playback runs, playback mode is off. Every channel value touches
// it, so it is read and set inline.
namespace qklib {

namespace playbackstate {
inline std::int32_t mode = 0;
inline bool drawFlag = false;
} // namespace playbackstate

// The playback mode as last set: 0 off, 1 play once, any other value loops.
inline std::int32_t playbackModeValue()
{
    return playbackstate::mode;
}
inline void setPlaybackModeValue(std::int32_t mode)
{
    playbackstate::mode = mode;
}

// Playback mode is on for every mode but 0. While it is on, source 0 reads the live frame (into
// which the played-back lines are written) with the loaded test's header and configuration.
inline bool playbackMode()
{
    return playbackstate::mode != 0;
}

// Set by every channel value query that does not read the live source during a playback; the
// playback clears it when it jumps and sets it again two steps later.
inline bool playbackDrawFlag()
{
    return playbackstate::drawFlag;
}
inline void setPlaybackDrawFlag(bool on)
{
    playbackstate::drawFlag = on;
}

} // namespace qklib
