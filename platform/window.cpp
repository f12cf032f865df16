/*
 * Keeps the windows created by this process in a mutex-guarded table and copies each one's record
 * to the session's window directory, where other processes read it. createWindow fills the table
 * first and then publishes; both ways of destroying erase the table entry first and then remove
 * the published record. Queries by handle look in the table before the directory, and changes go
 * through changeLocal, which keeps the two in step. Show and raise requests change no record here
 * and are posted as messages.
 */
#include "platform/window.h"

#include "platform/files.h"
#include "platform/message_internal.h"
#include "platform/message_queue.h"
#include "platform/session_counter.h"
#include "platform/window_directory.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {
namespace {

struct Entry
{
    detail::LocalWindow window;
    WindowRecord record;
};

// The mutex guards the map and the entries in it. Lookups therefore hand out copies, so that no
// reference to an entry outlives the lock.
struct Table
{
    std::mutex mutex;
    std::unordered_map<WindowHandle, Entry> entries;
};

Table &table()
{
    static Table instance;
    return instance;
}

std::optional<WindowRecord> localRecord(WindowHandle window)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(window);
    if (it == t.entries.end())
        return std::nullopt;
    return it->second.record;
}

// The entry of a window anywhere in the session, or nothing for no window.
std::optional<WindowRecord> anyRecord(WindowHandle window)
{
    if (window == 0)
        return std::nullopt;
    if (auto record = localRecord(window))
        return record;
    // findLive deletes the record of a window whose endpoint is dead, so even a plain query can
    // change the directory.
    auto record = windowdirectory::findLive(window);
    // An entry of this process that the table does not know is a window already destroyed.
    if (!record || record->process == currentProcessId())
        return std::nullopt;
    return record;
}

// Changes a window of this process and rewrites its directory entry.
template<typename Change>
bool changeLocal(WindowHandle window, Change change)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(window);
    if (it == t.entries.end())
        return false;
    // The change is made on a copy, so a failed publish leaves the old record in the table.
    WindowRecord updated = it->second.record;
    change(updated);
    // Published under the lock, so two changes reach the directory in the order they reach the
    // table. It also keeps a change from writing the file back after a destroy has removed it,
    // since the destroy must first erase the entry under the same lock.
    if (!windowdirectory::publish(updated))
        return false;
    it->second.record = std::move(updated);
    return true;
}

} // namespace

namespace detail {

std::optional<LocalWindow> findLocalWindow(WindowHandle handle)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(handle);
    if (it == t.entries.end())
        return std::nullopt;
    // The copy shares the procedure through its shared_ptr, so the procedure object stays alive
    // for the holder even if the window is destroyed meanwhile.
    return it->second.window;
}

void destroyWindowsOfThread(std::uint32_t threadId)
{
    // Handles are collected under the lock and their files removed after it is released, so other
    // threads do not wait for the file system.
    std::vector<WindowHandle> gone;
    {
        Table &t = table();
        std::lock_guard lock(t.mutex);
        for (auto it = t.entries.begin(); it != t.entries.end();) {
            if (it->second.window.ownerThread == threadId) {
                gone.push_back(it->first);
                it = t.entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (WindowHandle handle : gone)
        windowdirectory::remove(handle);
}

} // namespace detail

WindowHandle createWindow(std::string_view className, std::string_view title,
                          WindowProcedure procedure)
{
    detail::QueueIdentity owner = detail::currentQueueIdentity();
    if (owner.endpoint == 0)
        return 0;
    auto handle = nextSessionNumber();
    if (!handle)
        return 0;
    Entry entry;
    entry.window.handle = *handle;
    entry.window.procedure = std::make_shared<const WindowProcedure>(std::move(procedure));
    entry.window.owner = owner.queue;
    entry.window.ownerThread = owner.threadId;
    entry.record.handle = *handle;
    entry.record.process = currentProcessId();
    entry.record.endpoint = owner.endpoint;
    entry.record.className = std::string(className.substr(0, MaxClassNameLength));
    entry.record.title = std::string(title.substr(0, MaxTitleLength));
    // Copied before the entry is moved into the table, because publishing needs the record after
    // the lock is released.
    WindowRecord record = entry.record;
    {
        // In the table before the directory: once another process can see the handle, this
        // process must know it too.
        Table &t = table();
        std::lock_guard lock(t.mutex);
        t.entries.emplace(*handle, std::move(entry));
    }
    if (!windowdirectory::publish(record)) {
        Table &t = table();
        std::lock_guard lock(t.mutex);
        t.entries.erase(*handle);
        return 0;
    }
    return *handle;
}

bool destroyWindow(WindowHandle window)
{
    std::uint32_t me = detail::currentQueueIdentity().threadId;
    {
        Table &t = table();
        std::lock_guard lock(t.mutex);
        auto it = t.entries.find(window);
        if (it == t.entries.end() || it->second.window.ownerThread != me)
            return false;
        // Leaving the table comes first: from here on anyRecord and findWindow treat the handle as
        // gone in this process, even while its directory file still exists.
        t.entries.erase(it);
    }
    detail::killWindowTimers(window);
    windowdirectory::remove(window);
    return true;
}

bool isWindow(WindowHandle window)
{
    return anyRecord(window).has_value();
}

WindowHandle findWindow(std::optional<std::string_view> className,
                        std::optional<std::string_view> title)
{
    if (!className && !title)
        return 0;
    for (const WindowRecord &record : windowdirectory::listLive()) {
        if (className && !equalsIgnoringCase(record.className, *className))
            continue;
        if (title && !equalsIgnoringCase(record.title, *title))
            continue;
        // A record of this process that the table lacks belongs to a window being destroyed, whose
        // entry is erased before its file is removed.
        if (record.process == currentProcessId() && !localRecord(record.handle))
            continue;
        return record.handle;
    }
    return 0;
}

std::optional<std::string> windowText(WindowHandle window)
{
    auto record = anyRecord(window);
    return record ? std::optional<std::string>(record->title) : std::nullopt;
}

std::optional<std::string> windowClassName(WindowHandle window)
{
    auto record = anyRecord(window);
    return record ? std::optional<std::string>(record->className) : std::nullopt;
}

std::optional<ProcessId> windowProcess(WindowHandle window)
{
    auto record = anyRecord(window);
    return record ? std::optional<ProcessId>(record->process) : std::nullopt;
}

bool setWindowText(WindowHandle window, std::string_view title)
{
    return changeLocal(window, [title](WindowRecord &record) {
        record.title = std::string(title.substr(0, MaxTitleLength));
    });
}

bool isWindowOfCurrentThread(WindowHandle window)
{
    auto local = detail::findLocalWindow(window);
    return local && local->ownerThread == detail::currentQueueIdentity().threadId;
}

bool showWindow(WindowHandle window, std::int32_t showCommand)
{
    // The result tells whether the request was posted, not whether the owner has carried it out.
    return postMessage(window, WM_PLATFORM_SHOW, static_cast<std::uint32_t>(showCommand), 0);
}

bool bringToFront(WindowHandle window)
{
    return postMessage(window, WM_PLATFORM_RAISE, 0, 0);
}

bool isIconic(WindowHandle window)
{
    auto record = anyRecord(window);
    // No window and a window that is not minimised both give false.
    return record && (record->flags & WindowIconicFlag);
}

bool setIconic(WindowHandle window, bool iconic)
{
    return changeLocal(window, [iconic](WindowRecord &record) {
        record.flags
                = iconic ? (record.flags | WindowIconicFlag) : (record.flags & ~WindowIconicFlag);
    });
}

} // namespace platform
