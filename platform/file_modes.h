#pragma once

#include <sys/types.h>

namespace platform::detail {

// The permission bits with the read-only attribute set or cleared. The attribute is one flag on
// the desktop: setting it takes every write bit away, clearing it gives write back to the owner
// and to the group when the group may read.
inline mode_t withReadOnlyAttribute(mode_t mode, bool readOnly)
{
    mode &= 07777;
    if (readOnly) {
        mode &= ~mode_t(0222);
    } else {
        mode |= 0200;
        if (mode & 0040)
            mode |= 0020;
    }
    return mode;
}

} // namespace platform::detail
