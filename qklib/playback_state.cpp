/*
 * Keeps the playback mode and the draw flag in two plain process variables, both off until a
 * setter changes them.
 */
#include "qklib/playback_state.h"

namespace qklib {
namespace {

std::int32_t mode = 0;
bool drawFlag = false;

} // namespace

std::int32_t playbackModeValue()
{
    return mode;
}

void setPlaybackModeValue(std::int32_t value)
{
    mode = value;
}

bool playbackMode()
{
    return mode != 0;
}

bool playbackDrawFlag()
{
    return drawFlag;
}

void setPlaybackDrawFlag(bool on)
{
    drawFlag = on;
}

} // namespace qklib
