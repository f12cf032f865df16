// The binding writes the exports' C signatures out itself, since the programs never see the
// library's headers. This file sets each pointer type against the library's own declaration,
// so a signature that drifts on either side stops the build instead of corrupting a call.
#include "datamodel/mx610.h"

#include "qklib/channel_model.h"
#include "qklib/channel_order.h"
#include "qklib/comments.h"
#include "qklib/config.h"
#include "qklib/controller_commands.h"
#include "qklib/export_table.h"
#include "qklib/live_data.h"
#include "qklib/loaded_data.h"
#include "qklib/playback.h"
#include "qklib/process_registry.h"
#include "qklib/qkd_build.h"
#include "qklib/qkd_file.h"
#include "qklib/registry_params.h"
#include "qklib/request_channel.h"
#include "qklib/system_log.h"
#include "qklib/transmit_slots.h"

#include <type_traits>

namespace {

#define QK_CHECK_SIGNATURE(name, family)                                                          \
    static_assert(std::is_same_v<decltype(MX610::name), decltype(&::name)>,                       \
                  "MX610::" #name " does not have the export's signature");
QK_EXPORT_TABLE(QK_CHECK_SIGNATURE)
#undef QK_CHECK_SIGNATURE

} // namespace
