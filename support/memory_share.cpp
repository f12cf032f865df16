#include "support/memory_share.h"

#include <cassert>
#include <utility>

MemoryShare::MemoryShare(std::string_view name, std::size_t size)
{
    auto memory = platform::SharedMemory::createOrOpen(name, size);
    if (!memory)
        throw InitShareError();
    memory_ = std::move(*memory);
    hMapObject_ = memory_.handle();
    view_ = memory_.data();
    // A new block is zero-filled while it is made, before any other process can open it.
    // Clearing it here instead would wipe what a process that joined in the meantime wrote.
    hInvar_ = hMapObject_;
    CheckInvariant();
}

MemoryShare::~MemoryShare()
{
    CheckInvariant();
    view_ = nullptr;
    memory_.close();
}

void MemoryShare::CheckInvariant() const
{
    assert(hMapObject_ == hInvar_);
}
