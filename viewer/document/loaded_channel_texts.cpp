/*
 * Asks the library about a channel of whichever test it holds at the moment of the call, so the
 * answers change as soon as another file is loaded.
 */
#include "viewer/document/loaded_channel_texts.h"

#include "viewer/core/view_rules.h"

#include "datamodel/mx610.h"
#include "qklib/config.h"

std::string LoadedChannelName(const MX610 &library, std::uint16_t channel)
{
    return view::LibraryText(library.GetChannelName(channel, qklib::LoadedSource));
}

std::string LoadedChannelUnits(const MX610 &library, std::uint16_t channel)
{
    return view::LibraryText(library.GetChannelUnits(channel, qklib::LoadedSource));
}

int LoadedChannelDecimals(const MX610 &library, std::uint16_t channel)
{
    // Only the low byte counts: 0x0203 gives 3.
    return int(library.GetChannelFormat(channel, qklib::LoadedSource) & 0xFF);
}
