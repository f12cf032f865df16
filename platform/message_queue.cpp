#include "platform/message_queue.h"

#include "platform/clock.h"
#include "platform/input_idle.h"
#include "platform/message_internal.h"
#include "platform/message_transport.h"
#include "platform/session_counter.h"
#include "platform/window_directory.h"

#if __has_include("platform/debug_output.h")
#include "platform/debug_output.h"
#define QK_HAVE_DEBUG_OUTPUT 1
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace platform {
namespace detail {
namespace {

using Clock = std::chrono::steady_clock;

// How a send ended, as it travels in a reply packet.
enum WireStatus : std::uint32_t { WireAnswered = 0, WireNoWindow = 1, WireRefused = 2 };

// A remote target that does not answer is checked this often for being alive, so that a
// sender learns soon of a peer that died while it held the message.
constexpr int LivenessProbeMs = 100;
// How long a post or an answer waits at most for room in a receiver's full queue.
constexpr int RoomWaitMs = 5000;
// Without a floor, a timer asked for with 0 ms would be due again the moment it was taken, and a
// loop reading messages would never get to wait.
constexpr std::uint32_t MinimumTimerInterval = 10;
// Reaching this number drops the whole cache in linkTo rather than one entry; links are simply
// connected again when next needed.
constexpr std::size_t MaxCachedLinks = 64;

// Shared by a sending thread and the thread that answers it. The mutex guards done, status and
// value. Both sides hold the slot through a shared pointer, so an answer that comes after the
// sender timed out still has somewhere to go.
struct ReplySlot
{
    std::mutex mutex;
    bool done = false;
    SendStatus status = SendStatus::NoWindow;
    std::int32_t value = 0;
    // Weak, so that an unanswered message does not keep the sender's queue alive after its thread
    // has ended.
    std::weak_ptr<ThreadQueue> waiter;
};

// A sent message taken in by the owner thread and waiting for its turn. The answer goes to
// localReply when that is set, else to replyEndpoint; with neither, answer drops it.
struct SentItem
{
    Message message;
    std::shared_ptr<ReplySlot> localReply; // a sender of this process
    std::uint32_t replyEndpoint = 0; // a sender of another process
    std::uint32_t sequence = 0;
    std::optional<SendStatus> verdict; // decided on arrival (refused, no window)
};

// What another thread of this process hands over. The reply slot is set for a send and null for a
// post.
struct InboxItem
{
    bool isSend = false;
    Message message;
    std::shared_ptr<ReplySlot> reply;
};

// Window timers and thread timers share one list and are told apart by window, which is 0 for a
// thread timer. The pair of window and id is unique in the list, because setTimer overwrites an
// entry that has the same pair.
struct Timer
{
    WindowHandle window = 0;
    std::uint32_t id = 0;
    std::uint32_t interval = 0;
    std::uint32_t due = 0;
    // Found due but not yet taken. A look without removal leaves it set, so the same tick is still
    // there for the next read.
    bool pending = false;
    // Null for window timers, whose ticks go to the window procedure instead.
    std::shared_ptr<TimerCallback> callback;
};

// A status number outside the known ones is read as no window.
SendStatus fromWire(std::uint32_t status)
{
    switch (status) {
    case WireAnswered:
        return SendStatus::Answered;
    case WireRefused:
        return SendStatus::Refused;
    default:
        return SendStatus::NoWindow;
    }
}

// Only three outcomes travel between processes; the sender works out a timeout or a failure on its
// own side, so those have no number here.
std::uint32_t toWire(SendStatus status)
{
    switch (status) {
    case SendStatus::Answered:
        return WireAnswered;
    case SendStatus::Refused:
        return WireRefused;
    default:
        return WireNoWindow;
    }
}

// On Linux the first thread of a process has a thread id equal to the process id.
bool isMainThread()
{
    return ::gettid() == ::getpid();
}

// Finds a queue by thread number for postThreadMessage. The pointers are weak, so the registry
// never prolongs a queue's life; the thread's holder owns it.
struct QueueRegistry
{
    std::mutex mutex;
    std::unordered_map<std::uint32_t, std::weak_ptr<ThreadQueue>> queues;
};

QueueRegistry &registry()
{
    static QueueRegistry instance;
    return instance;
}

// Thread numbers count up from 1 within this process and have nothing to do with the system's
// thread ids. A number is given out only when a thread first gets its queue.
std::atomic<std::uint32_t> lastThreadId {0};

} // namespace

class ThreadQueue
{
public:
    ThreadQueue();
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue &) = delete;
    ThreadQueue &operator=(const ThreadQueue &) = delete;

    void shutdown();
    void ensureSession();
    std::uint32_t endpointId() const { return endpoint_ ? endpoint_->id() : 0; }
    int descriptor() const { return epollFd_; }

    // Any thread.
    bool pushFromOtherThread(InboxItem item);
    void wake();

    // The owner thread only.
    void drain();
    bool runOneSent();
    void runAllSent();
    bool takeNext(Message &out, bool remove, std::optional<std::uint32_t> timerCutoff);
    void waitForActivity(int timeoutMs);
    int timerWaitMs();
    std::optional<std::uint32_t> msUntilNextTimer();
    void rearm();

    SendResult waitForLocalReply(ReplySlot &slot, int timeoutMs);
    SendResult sendRemote(const Message &message, int timeoutMs);
    bool postRemote(const Message &message);

    // Gives no signal by itself. Callers follow it with wake, so that an event loop watching the
    // descriptor notices the message.
    void postLocal(Message message) { posted_.push_back(std::move(message)); }
    void quit(std::int32_t code)
    {
        quitPending_ = true;
        quitCode_ = code;
    }

    std::uint32_t setTimer(WindowHandle window, std::uint32_t id, std::uint32_t interval,
                           std::shared_ptr<TimerCallback> callback);
    std::uint32_t newThreadTimerId();
    bool killTimer(WindowHandle window, std::uint32_t id);
    void killWindowTimers(WindowHandle window);
    std::shared_ptr<TimerCallback> threadTimerCallback(std::uint32_t id) const;

    const std::uint32_t threadId;
    // Taken once by the thread the queue is made in: the queue's descriptors belong to this
    // process and this thread, and each would be a system call on every message.
    const ProcessId processId;
    const bool mainThread;

private:
    void handlePacket(const transport::Received &received);
    void answer(SentItem &item, SendStatus status, std::int32_t value);
    transport::Link *linkTo(std::uint32_t endpoint);
    void forgetTarget(WindowHandle window, std::uint32_t endpoint);
    std::optional<std::uint32_t> remoteEndpointOf(WindowHandle window);
    transport::Link::Result sendPacket(std::uint32_t endpoint, const transport::Packet &packet);
    bool ownsWindow(WindowHandle window) const;

    int epollFd_ = -1;
    int eventFd_ = -1;
    std::optional<transport::Endpoint> endpoint_;
    std::string sessionKey_;
    bool sessionChecked_ = false;

    // Set after the event descriptor was written and cleared before it is read, so that a
    // drain with nothing signalled costs no system call.
    std::atomic<bool> signalled_ {false};
    // Guards inbox_ and closed_ together, so that a push is either in the inbox before closing or
    // refused.
    std::mutex inboxMutex_;
    std::deque<InboxItem> inbox_;
    bool closed_ = false;

    std::deque<SentItem> sent_;
    std::deque<Message> posted_;
    // Sends of this thread still waiting for their answer (more than one while a procedure run
    // during a wait sends in turn), and the answers taken in for them. Few at a time, so plain
    // vectors, which keep their room and cost no allocation per send.
    struct Reply
    {
        std::uint32_t sequence = 0;
        SendStatus status = SendStatus::NoWindow;
        std::int32_t value = 0;
    };
    std::vector<std::uint32_t> outstanding_;
    std::vector<Reply> replies_;
    std::vector<InboxItem> inboxTaken_;
    transport::Endpoint::Batch batch_;
    void stopWaiting(std::uint32_t sequence);
    bool quitPending_ = false;
    std::int32_t quitCode_ = 0;
    std::vector<Timer> timers_;
    std::uint32_t lastSequence_ = 0;
    std::uint32_t lastTimerId_ = 0;
    std::unordered_map<std::uint32_t, transport::Link> links_;
    std::unordered_map<WindowHandle, std::uint32_t> remoteEndpoints_;
};

namespace {

// Set when the thread's queue has been torn down at thread or process exit. Trivially
// destructible, so it can still be read by code that runs after the holder is gone (a library's
// detach at process exit kills its timer then).
thread_local bool queueEnded = false;

struct QueueHolder
{
    std::shared_ptr<ThreadQueue> queue;
    // The queue stays in the holder while it shuts down, so code that asks for the current queue
    // during that time gets this one and does not make another.
    ~QueueHolder()
    {
        if (queue)
            queue->shutdown();
        queueEnded = true;
    }
};

thread_local QueueHolder holder;

// The way to this thread's queue. It makes and registers the queue on the first call, and checks
// on each call that the queue still belongs to the current session.
ThreadQueue &currentQueue()
{
    if (!holder.queue) {
        holder.queue = std::make_shared<ThreadQueue>();
        QueueRegistry &r = registry();
        std::lock_guard lock(r.mutex);
        r.queues[holder.queue->threadId] = holder.queue;
    }
    holder.queue->ensureSession();
    return *holder.queue;
}

void markIdleIfMain(const ThreadQueue &queue)
{
    if (queue.mainThread)
        markInputIdle();
}

} // namespace

ThreadQueue::ThreadQueue()
    : threadId(++lastThreadId)
    , processId(currentProcessId())
    , mainThread(isMainThread())
{
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    eventFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epollFd_ >= 0 && eventFd_ >= 0) {
        epoll_event event {};
        event.events = EPOLLIN;
        event.data.fd = eventFd_;
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, eventFd_, &event);
    }
}

ThreadQueue::~ThreadQueue()
{
    if (eventFd_ >= 0)
        ::close(eventFd_);
    if (epollFd_ >= 0)
        ::close(epollFd_);
}

void ThreadQueue::ensureSession()
{
    // Asked on every message call, so compared in place rather than built.
    const char *session = std::getenv("QK_SESSION");
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::size_t split = sessionKey_.find('\n');
    if (sessionChecked_ && split != std::string::npos
        && std::string_view(sessionKey_).substr(0, split) == (session ? session : "")
        && std::string_view(sessionKey_).substr(split + 1) == (runtime ? runtime : ""))
        return;
    std::string key = sessionEnvironmentKey();
    // A new session (tests move between them): nothing learnt in the old one holds here.
    sessionChecked_ = true;
    sessionKey_ = key;
    links_.clear();
    remoteEndpoints_.clear();
    if (endpoint_) {
        ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, endpoint_->descriptor(), nullptr);
        endpoint_.reset();
    }
    // The key was stored above, so a failure from here on is not retried with every message call,
    // only when the environment changes. Without an endpoint, messages inside the process still
    // work and posts can still leave it, but a remote send fails for want of a place for its
    // answer.
    auto id = nextSessionNumber();
    if (!id) {
        debugText("message queue: the session cannot be used; this thread is not reachable");
        return;
    }
    endpoint_ = transport::Endpoint::open(*id);
    if (!endpoint_) {
        debugText("message queue: no message endpoint in the session folder");
        return;
    }
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.fd = endpoint_->descriptor();
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, endpoint_->descriptor(), &event);
}

// The order matters. Leaving the registry stops new thread messages from finding the queue, and
// the windows go while it can still serve them. Once the inbox is closed, a last drain collects
// what got in before. Those senders are then told there is no window, so that they need not wait
// for an answer that will not come. The endpoint and the links go last.
void ThreadQueue::shutdown()
{
    {
        QueueRegistry &r = registry();
        std::lock_guard lock(r.mutex);
        r.queues.erase(threadId);
    }
    destroyWindowsOfThread(threadId);
    {
        std::lock_guard lock(inboxMutex_);
        closed_ = true;
    }
    drain();
    // Taken one at a time: answering may take in more while it waits for room.
    while (!sent_.empty()) {
        SentItem item = std::move(sent_.front());
        sent_.pop_front();
        answer(item, SendStatus::NoWindow, 0);
    }
    endpoint_.reset();
    links_.clear();
}

// False means the owner is shutting down and will not see the item; a caller with a reply slot
// must then not wait on it.
bool ThreadQueue::pushFromOtherThread(InboxItem item)
{
    {
        std::lock_guard lock(inboxMutex_);
        if (closed_)
            return false;
        inbox_.push_back(std::move(item));
    }
    wake();
    return true;
}

void ThreadQueue::wake()
{
    // Already signalled and not yet drained: the drain to come sees whatever was added.
    if (signalled_.load())
        return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(eventFd_, &one, sizeof one);
    signalled_.store(true);
}

bool ThreadQueue::ownsWindow(WindowHandle window) const
{
    auto local = findLocalWindow(window);
    return local && local->ownerThread == threadId;
}

void ThreadQueue::drain()
{
    if (signalled_.exchange(false)) {
        std::uint64_t count;
        [[maybe_unused]] ssize_t n = ::read(eventFd_, &count, sizeof count);
    }
    {
        std::lock_guard lock(inboxMutex_);
        inboxTaken_.assign(std::make_move_iterator(inbox_.begin()),
                           std::make_move_iterator(inbox_.end()));
        inbox_.clear();
    }
    for (InboxItem &item : inboxTaken_) {
        if (item.isSend) {
            SentItem sent;
            sent.message = item.message;
            sent.localReply = std::move(item.reply);
            sent_.push_back(std::move(sent));
        } else {
            posted_.push_back(item.message);
        }
    }
    inboxTaken_.clear();
    // A batch that came back short took in everything there was: no further call to learn that
    // the socket is empty.
    while (endpoint_) {
        endpoint_->receiveBatch(batch_);
        for (std::size_t i = 0; i < batch_.count; ++i)
            handlePacket(batch_.packets[i]);
        if (!batch_.moreWaiting)
            break;
    }
}

void ThreadQueue::handlePacket(const transport::Received &received)
{
    const transport::Packet &packet = received.packet;
    if (packet.kind == transport::PacketKind::Reply) {
        // Only answers to sends still waiting; late or made-up ones go.
        if (std::find(outstanding_.begin(), outstanding_.end(), packet.sequence)
            == outstanding_.end())
            return;
        Reply reply {packet.sequence, fromWire(packet.status), packet.lParam};
        auto it = std::find_if(replies_.begin(), replies_.end(),
                               [&](const Reply &r) { return r.sequence == packet.sequence; });
        if (it != replies_.end())
            *it = reply;
        else
            replies_.push_back(reply);
        return;
    }
    Message message;
    message.window = packet.window;
    message.message = packet.message;
    message.wParam = packet.wParam;
    message.lParam = packet.lParam;
    message.time = tickCount();
    message.senderProcess = received.senderProcess;
    const bool pointer = packet.flags & transport::PointerFlag;
    if (packet.kind == transport::PacketKind::Post) {
        if (!pointer && ownsWindow(packet.window))
            posted_.push_back(message);
        return;
    }
    SentItem item;
    item.message = message;
    item.replyEndpoint = packet.replyEndpoint;
    item.sequence = packet.sequence;
    // Decided now but answered in turn: the answer may have to wait for room in the sender's
    // queue, which must not happen while the packets are being taken in.
    if (pointer)
        item.verdict = SendStatus::Refused;
    else if (!ownsWindow(packet.window))
        item.verdict = SendStatus::NoWindow;
    sent_.push_back(std::move(item));
}

void ThreadQueue::answer(SentItem &item, SendStatus status, std::int32_t value)
{
    if (item.localReply) {
        std::shared_ptr<ThreadQueue> waiter;
        {
            // The result is stored before the waiter is woken, so that it finds done set when it
            // looks. The waiter is woken after the lock is released, as it takes the same lock at
            // once.
            std::lock_guard lock(item.localReply->mutex);
            item.localReply->done = true;
            item.localReply->status = status;
            item.localReply->value = value;
            waiter = item.localReply->waiter.lock();
        }
        if (waiter)
            waiter->wake();
        return;
    }
    if (item.replyEndpoint == 0)
        return;
    transport::Packet reply;
    reply.kind = transport::PacketKind::Reply;
    reply.sequence = item.sequence;
    reply.lParam = value;
    reply.status = toWire(status);
    sendPacket(item.replyEndpoint, reply); // a sender that is gone needs no answer
}

bool ThreadQueue::runOneSent()
{
    if (sent_.empty())
        return false;
    // Moved out of the queue before anything runs: the procedure may send a message itself, and
    // waiting for that answer comes back into this method.
    SentItem item = std::move(sent_.front());
    sent_.pop_front();
    if (item.verdict) {
        answer(item, *item.verdict, 0);
        return true;
    }
    // Looked up when its turn comes, since a procedure run earlier may have destroyed the window.
    // The copy holds the procedure through a shared pointer, so it outlives a window that is
    // destroyed by its own message.
    auto local = findLocalWindow(item.message.window);
    if (!local || local->ownerThread != threadId) {
        answer(item, SendStatus::NoWindow, 0);
        return true;
    }
    std::int32_t value = callProcedure(*local->procedure, item.message);
    answer(item, SendStatus::Answered, value);
    return true;
}

// Drains again after each message, so that sends arriving while a procedure ran are answered too
// before any posted message is looked at.
void ThreadQueue::runAllSent()
{
    for (;;) {
        drain();
        if (!runOneSent())
            return;
    }
}

bool ThreadQueue::takeNext(Message &out, bool remove, std::optional<std::uint32_t> timerCutoff)
{
    // Posts for a window destroyed since are dropped, not handed out.
    while (!posted_.empty() && posted_.front().window != 0 && !ownsWindow(posted_.front().window))
        posted_.pop_front();
    if (!posted_.empty()) {
        out = posted_.front();
        if (remove)
            posted_.pop_front();
        return true;
    }
    const std::uint32_t now = tickCount();
    if (quitPending_) {
        out = Message {};
        out.message = WM_QUIT;
        out.wParam = static_cast<std::uint32_t>(quitCode_);
        out.time = now;
        out.senderProcess = processId;
        if (remove)
            quitPending_ = false;
        return true;
    }
    for (Timer &timer : timers_) {
        if (!timer.pending && tickReached(now, timer.due)
            && (!timerCutoff || tickReached(*timerCutoff, timer.due)))
            timer.pending = true;
    }
    for (Timer &timer : timers_) {
        if (!timer.pending)
            continue;
        out = Message {};
        out.window = timer.window;
        out.message = WM_TIMER;
        out.wParam = timer.id;
        out.time = now;
        out.senderProcess = processId;
        if (remove) {
            timer.pending = false;
            timer.due = now + timer.interval;
        }
        return true;
    }
    return false;
}

// The events are not examined. Any return, also for a timeout or a signal, just sends the caller
// round its loop to drain and look again.
void ThreadQueue::waitForActivity(int timeoutMs)
{
    epoll_event events[4];
    ::epoll_wait(epollFd_, events, 4, timeoutMs);
}

std::optional<std::uint32_t> ThreadQueue::msUntilNextTimer()
{
    if (timers_.empty())
        return std::nullopt;
    const std::uint32_t now = tickCount();
    std::uint32_t best = UINT32_MAX;
    for (const Timer &timer : timers_) {
        if (timer.pending || tickReached(now, timer.due))
            return 0;
        // Unsigned subtraction stays right when the tick count wraps: with now at 0xFFFFFFFA and
        // due at 4 it gives 10.
        best = std::min(best, timer.due - now);
    }
    return best;
}

int ThreadQueue::timerWaitMs()
{
    auto next = msUntilNextTimer();
    // In the form epoll_wait takes: -1, to wait without limit, when there is no timer, and
    // otherwise capped to fit an int.
    return next ? static_cast<int>(std::min<std::uint32_t>(*next, INT32_MAX)) : -1;
}

void ThreadQueue::rearm()
{
    // Whatever was taken in but not handed out keeps the descriptor readable, so that an
    // event loop watching it comes back for it.
    bool timerPending = std::any_of(timers_.begin(), timers_.end(),
                                    [](const Timer &t) { return t.pending; });
    if (!posted_.empty() || !sent_.empty() || quitPending_ || timerPending)
        wake();
}

// Waits for another thread's answer while running the messages sent to this one. Without that, two
// threads sending to each other would wait forever. Posted messages are taken in but left alone. A
// negative timeout has no limit.
SendResult ThreadQueue::waitForLocalReply(ReplySlot &slot, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    auto finished = [&slot](SendResult &result) {
        std::lock_guard lock(slot.mutex);
        if (!slot.done)
            return false;
        result = {slot.status, slot.value};
        return true;
    };
    for (;;) {
        SendResult result;
        if (finished(result))
            return result;
        drain();
        if (runOneSent())
            continue;
        // Needed a second time: the drain above may have used up the very signal that announced
        // the answer, and waiting now would miss it.
        if (finished(result))
            return result;
        int waitMs = -1;
        if (timeoutMs >= 0) {
            // Rounded up, so 0.4 ms left becomes a wait of 1 ms, and the timeout is reported only
            // once the deadline has really passed.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return {SendStatus::Timeout, 0};
            waitMs = static_cast<int>(left.count());
        }
        waitForActivity(waitMs);
    }
}

// Gives a cached or new link, or null when the endpoint cannot be connected. The pointer is good
// only until links_ next loses the entry, so it must not be kept across calls that may clear or
// erase links.
transport::Link *ThreadQueue::linkTo(std::uint32_t endpoint)
{
    if (auto it = links_.find(endpoint); it != links_.end())
        return &it->second;
    auto link = transport::Link::connect(endpoint);
    if (!link)
        return nullptr;
    if (links_.size() >= MaxCachedLinks)
        links_.clear();
    return &links_.emplace(endpoint, std::move(*link)).first->second;
}

// Drops both what was known of the window and the link to its endpoint, so that the next send asks
// the directory and connects afresh.
void ThreadQueue::forgetTarget(WindowHandle window, std::uint32_t endpoint)
{
    remoteEndpoints_.erase(window);
    links_.erase(endpoint);
}

transport::Link::Result ThreadQueue::sendPacket(std::uint32_t endpoint,
                                                const transport::Packet &packet)
{
    transport::Link *link = linkTo(endpoint);
    if (!link)
        return transport::Link::Result::Dead;
    transport::PacketBytes bytes;
    transport::encodePacket(packet, bytes);
    auto result = link->send(std::string_view(bytes.data(), bytes.size()), RoomWaitMs, epollFd_,
                             [this] { drain(); });
    if (result == transport::Link::Result::Dead)
        links_.erase(endpoint);
    return result;
}

std::optional<std::uint32_t> ThreadQueue::remoteEndpointOf(WindowHandle window)
{
    if (auto it = remoteEndpoints_.find(window); it != remoteEndpoints_.end())
        return it->second;
    auto record = windowdirectory::findLive(window);
    // An entry of this process that the window table does not hold is a destroyed window.
    if (!record || record->process == processId)
        return std::nullopt;
    remoteEndpoints_[window] = record->endpoint;
    return record->endpoint;
}

SendResult ThreadQueue::sendRemote(const Message &message, int timeoutMs)
{
    auto endpoint = remoteEndpointOf(message.window);
    if (!endpoint)
        return {SendStatus::NoWindow, 0};
    if (!endpoint_)
        return {SendStatus::Failed, 0};
    std::uint32_t sequence = ++lastSequence_;
    if (sequence == 0)
        sequence = ++lastSequence_;
    transport::Packet packet;
    packet.kind = transport::PacketKind::Send;
    packet.sequence = sequence;
    packet.window = message.window;
    packet.message = message.message;
    packet.wParam = message.wParam;
    packet.lParam = message.lParam;
    packet.replyEndpoint = endpoint_->id();
    outstanding_.push_back(sequence);
    auto sent = sendPacket(*endpoint, packet);
    if (sent != transport::Link::Result::Sent) {
        stopWaiting(sequence);
        if (sent == transport::Link::Result::Dead) {
            forgetTarget(message.window, *endpoint);
            return {SendStatus::NoWindow, 0};
        }
        return {SendStatus::Failed, 0};
    }
    const auto start = Clock::now();
    auto lastProbe = start;
    bool first = true;
    for (;;) {
        // Right after sending, the answer cannot be there yet: wait before looking.
        if (!first)
            drain();
        first = false;
        auto it = std::find_if(replies_.begin(), replies_.end(),
                               [sequence](const Reply &r) { return r.sequence == sequence; });
        if (it != replies_.end()) {
            SendResult result {it->status, it->value};
            stopWaiting(sequence);
            if (result.status == SendStatus::NoWindow)
                forgetTarget(message.window, *endpoint);
            return result;
        }
        if (runOneSent())
            continue;
        const auto now = Clock::now();
        int waitMs = LivenessProbeMs;
        if (timeoutMs >= 0) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(
                    start + std::chrono::milliseconds(timeoutMs) - now);
            if (left.count() <= 0) {
                stopWaiting(sequence);
                return {SendStatus::Timeout, 0};
            }
            waitMs = static_cast<int>(std::min<long>(left.count(), waitMs));
        }
        if (now - lastProbe >= std::chrono::milliseconds(LivenessProbeMs)) {
            lastProbe = now;
            if (!transport::endpointAlive(*endpoint)) {
                stopWaiting(sequence);
                forgetTarget(message.window, *endpoint);
                return {SendStatus::NoWindow, 0};
            }
        }
        waitForActivity(waitMs);
    }
}

void ThreadQueue::stopWaiting(std::uint32_t sequence)
{
    std::erase(outstanding_, sequence);
    std::erase_if(replies_, [sequence](const Reply &r) { return r.sequence == sequence; });
}

bool ThreadQueue::postRemote(const Message &message)
{
    // Asked of the directory every time rather than the cache: a post has no answer that could
    // tell the caller that the window has gone in the meantime.
    auto record = windowdirectory::findLive(message.window);
    if (!record || record->process == processId)
        return false;
    transport::Packet packet;
    packet.kind = transport::PacketKind::Post;
    packet.window = message.window;
    packet.message = message.message;
    packet.wParam = message.wParam;
    packet.lParam = message.lParam;
    auto sent = sendPacket(record->endpoint, packet);
    if (sent == transport::Link::Result::Dead)
        forgetTarget(message.window, record->endpoint);
    return sent == transport::Link::Result::Sent;
}

std::uint32_t ThreadQueue::setTimer(WindowHandle window, std::uint32_t id, std::uint32_t interval,
                                    std::shared_ptr<TimerCallback> callback)
{
    // An interval of 1 asked for at tick 1000 becomes 10, so the first tick is due at 1010.
    interval = std::max(interval, MinimumTimerInterval);
    const std::uint32_t due = tickCount() + interval;
    for (Timer &timer : timers_) {
        // Setting a timer that exists restarts it with the new interval and callback, and a tick
        // that was due but not taken is lost.
        if (timer.window == window && timer.id == id) {
            timer.interval = interval;
            timer.due = due;
            timer.pending = false;
            timer.callback = std::move(callback);
            return id;
        }
    }
    timers_.push_back({window, id, interval, due, false, std::move(callback)});
    return id;
}

std::uint32_t ThreadQueue::newThreadTimerId()
{
    // Zero is skipped because it stands for failure in the timer calls. After the counter wraps,
    // ids still in use are passed over; window timers do not count, since their ids are separate.
    for (;;) {
        std::uint32_t id = ++lastTimerId_;
        if (id == 0)
            continue;
        bool used = std::any_of(timers_.begin(), timers_.end(),
                                [id](const Timer &t) { return t.window == 0 && t.id == id; });
        if (!used)
            return id;
    }
}

bool ThreadQueue::killTimer(WindowHandle window, std::uint32_t id)
{
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const Timer &t) { return t.window == window && t.id == id; });
    if (it == timers_.end())
        return false;
    timers_.erase(it);
    return true;
}

void ThreadQueue::killWindowTimers(WindowHandle window)
{
    std::erase_if(timers_, [window](const Timer &t) { return t.window == window; });
    // What was posted to the window goes with it. Handles are never reused within a session,
    // but a process that moves to a new session (tests do) counts handles afresh, and a stale
    // post must not reach the new window that has the old one's number.
    std::erase_if(posted_, [window](const Message &m) { return m.window == window; });
}

// Gives a shared copy, so that a callback which kills its own timer is not destroyed while it
// runs.
std::shared_ptr<TimerCallback> ThreadQueue::threadTimerCallback(std::uint32_t id) const
{
    for (const Timer &timer : timers_) {
        if (timer.window == 0 && timer.id == id)
            return timer.callback;
    }
    return nullptr;
}

QueueIdentity currentQueueIdentity()
{
    ThreadQueue &queue = currentQueue();
    return {holder.queue, queue.threadId, queue.endpointId()};
}

void killWindowTimers(WindowHandle handle)
{
    currentQueue().killWindowTimers(handle);
}

void debugText(const std::string &text)
{
#ifdef QK_HAVE_DEBUG_OUTPUT
    debugOutput(text);
#else
    std::fprintf(stderr, "%s\n", text.c_str());
#endif
}

// A failed procedure counts as answered with 0, so the sender cannot tell it from one that
// returned 0; only the debug text shows the difference.
std::int32_t callProcedure(const WindowProcedure &procedure, const Message &message)
{
    char where[96];
    try {
        return procedure ? procedure(message) : 0;
    } catch (const std::exception &e) {
        std::snprintf(where, sizeof where, "window %08x, message 0x%04x: ", message.window,
                      message.message);
        debugText(std::string(where) + "procedure failed: " + e.what());
    } catch (...) {
        std::snprintf(where, sizeof where, "window %08x, message 0x%04x: ", message.window,
                      message.message);
        debugText(std::string(where) + "procedure failed with an unknown exception");
    }
    return 0;
}

std::string sessionEnvironmentKey()
{
    const char *session = std::getenv("QK_SESSION");
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    // The line break keeps the two values apart: "ab" with nothing and "a" with "b" give different
    // keys. An unset variable counts as empty. ensureSession splits the key at this line break, so
    // the two must agree on the form.
    std::string key = session ? session : "";
    key += '\n';
    key += runtime ? runtime : "";
    return key;
}

} // namespace detail

namespace {

Message makeMessage(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                    std::int32_t lParam, void *pointer)
{
    Message m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = pointer ? 0 : lParam;
    m.pointer = pointer;
    m.time = tickCount();
    m.senderProcess = detail::currentQueue().processId;
    return m;
}

// Takes one of three ways, by who owns the window: a direct call on this thread, the inbox of
// another thread, or a packet to another process.
SendResult sendImpl(const Message &message, int timeoutMs)
{
    if (message.window == 0)
        return {SendStatus::NoWindow, 0};
    detail::ThreadQueue &queue = detail::currentQueue();
    if (auto local = detail::findLocalWindow(message.window)) {
        // Runs at once, ahead of anything queued, and the timeout does not apply.
        if (local->ownerThread == queue.threadId)
            return {SendStatus::Answered, detail::callProcedure(*local->procedure, message)};
        auto owner = local->owner.lock();
        if (!owner)
            return {SendStatus::NoWindow, 0};
        // Shared with the receiver, because this thread may give up first. A timeout does not take
        // the message back: the procedure may still run later and its answer then goes unread.
        auto slot = std::make_shared<detail::ReplySlot>();
        slot->waiter = detail::holder.queue;
        if (!owner->pushFromOtherThread({true, message, slot}))
            return {SendStatus::NoWindow, 0};
        SendResult result = queue.waitForLocalReply(*slot, timeoutMs);
        queue.rearm();
        return result;
    }
    // The buffer's address has no use in another process, so this is refused here without sending
    // anything.
    if (message.pointer)
        return {SendStatus::Refused, 0};
    SendResult result = queue.sendRemote(message, timeoutMs);
    queue.rearm();
    return result;
}

bool postImpl(const Message &message)
{
    detail::ThreadQueue &queue = detail::currentQueue();
    // Without a window the message goes to the calling thread itself.
    if (message.window == 0) {
        queue.postLocal(message);
        queue.wake();
        return true;
    }
    if (auto local = detail::findLocalWindow(message.window)) {
        if (local->ownerThread == queue.threadId) {
            queue.postLocal(message);
            queue.wake();
            return true;
        }
        auto owner = local->owner.lock();
        // Fails when the owner's queue is gone or already closing.
        return owner && owner->pushFromOtherThread({false, message, nullptr});
    }
    if (message.pointer)
        return false;
    bool posted = queue.postRemote(message);
    // Waiting for room may have drained this queue, so whatever was taken in must signal again.
    queue.rearm();
    return posted;
}

} // namespace

SendResult sendMessage(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                       std::int32_t lParam, int timeoutMs)
{
    return sendImpl(makeMessage(window, message, wParam, lParam, nullptr), timeoutMs);
}

SendResult sendMessagePointer(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                              void *pointer, int timeoutMs)
{
    if (!pointer)
        return sendMessage(window, message, wParam, 0, timeoutMs);
    return sendImpl(makeMessage(window, message, wParam, 0, pointer), timeoutMs);
}

bool postMessage(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                 std::int32_t lParam)
{
    return postImpl(makeMessage(window, message, wParam, lParam, nullptr));
}

bool postMessagePointer(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                        void *pointer)
{
    if (!pointer)
        return postMessage(window, message, wParam, 0);
    return postImpl(makeMessage(window, message, wParam, 0, pointer));
}

std::uint32_t currentThreadId()
{
    return detail::currentQueue().threadId;
}

bool postThreadMessage(std::uint32_t threadId, std::uint32_t message, std::uint32_t wParam,
                       std::int32_t lParam)
{
    detail::ThreadQueue &queue = detail::currentQueue();
    Message m = makeMessage(0, message, wParam, lParam, nullptr);
    if (threadId == queue.threadId) {
        queue.postLocal(m);
        queue.wake();
        return true;
    }
    std::shared_ptr<detail::ThreadQueue> target;
    {
        // Only threads that already have a queue can be found. The lock is released before the
        // push, and the shared pointer keeps the queue alive in between even if its thread ends.
        detail::QueueRegistry &r = detail::registry();
        std::lock_guard lock(r.mutex);
        if (auto it = r.queues.find(threadId); it != r.queues.end())
            target = it->second.lock();
    }
    return target && target->pushFromOtherThread({false, m, nullptr});
}

void postQuitMessage(std::int32_t exitCode)
{
    detail::ThreadQueue &queue = detail::currentQueue();
    // Takes effect for the calling thread only, once its posted messages have been read.
    queue.quit(exitCode);
    queue.wake();
}

bool getMessage(Message &message)
{
    detail::ThreadQueue &queue = detail::currentQueue();
    for (;;) {
        queue.runAllSent();
        if (queue.takeNext(message, true, std::nullopt)) {
            queue.rearm();
            return message.message != WM_QUIT;
        }
        detail::markIdleIfMain(queue);
        queue.waitForActivity(queue.timerWaitMs());
    }
}

bool peekMessage(Message &message, PeekMode mode)
{
    detail::ThreadQueue &queue = detail::currentQueue();
    queue.runAllSent();
    bool found = queue.takeNext(message, mode == PeekMode::Remove, std::nullopt);
    if (!found)
        detail::markIdleIfMain(queue);
    queue.rearm();
    return found;
}

bool waitMessage(int timeoutMs)
{
    detail::ThreadQueue &queue = detail::currentQueue();
    const auto deadline = detail::Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    Message next;
    for (;;) {
        queue.drain();
        bool ran = false;
        while (queue.runOneSent()) {
            ran = true;
            queue.drain();
        }
        if (ran || queue.takeNext(next, false, std::nullopt)) {
            queue.rearm();
            return true;
        }
        detail::markIdleIfMain(queue);
        int waitMs = queue.timerWaitMs();
        if (timeoutMs >= 0) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline
                                                                     - detail::Clock::now());
            if (left.count() <= 0) {
                queue.rearm();
                return false;
            }
            waitMs = waitMs < 0 ? static_cast<int>(left.count())
                                : std::min(waitMs, static_cast<int>(left.count()));
        }
        queue.waitForActivity(waitMs);
    }
}

std::int32_t dispatchMessage(const Message &message)
{
    detail::ThreadQueue &queue = detail::currentQueue();
    if (message.window == 0) {
        if (message.message == WM_TIMER) {
            // Looked up only now, so a timer killed after its tick was taken does nothing.
            if (auto callback = queue.threadTimerCallback(message.wParam)) {
                try {
                    (*callback)(message.wParam, message.time);
                } catch (const std::exception &e) {
                    detail::debugText(std::string("timer callback failed: ") + e.what());
                } catch (...) {
                    detail::debugText("timer callback failed with an unknown exception");
                }
            }
        }
        return 0;
    }
    auto local = detail::findLocalWindow(message.window);
    // A window that is gone or belongs to another thread answers 0; its procedure is never run on
    // the wrong thread.
    if (!local || local->ownerThread != queue.threadId)
        return 0;
    return detail::callProcedure(*local->procedure, message);
}

bool processPendingMessages(std::int32_t *exitCode)
{
    detail::ThreadQueue &queue = detail::currentQueue();
    const std::uint32_t cutoff = tickCount();
    Message message;
    for (;;) {
        queue.runAllSent();
        if (!queue.takeNext(message, true, cutoff))
            break;
        if (message.message == WM_QUIT) {
            if (exitCode)
                *exitCode = static_cast<std::int32_t>(message.wParam);
            queue.rearm();
            return false;
        }
        dispatchMessage(message);
    }
    detail::markIdleIfMain(queue);
    queue.rearm();
    return true;
}

std::uint32_t setTimer(WindowHandle window, std::uint32_t timerId, std::uint32_t intervalMs)
{
    // An id of 0 is refused because 0 is the answer for failure. The timer must also be set by the
    // thread that owns the window, since it lives in that thread's queue.
    if (window == 0 || timerId == 0)
        return 0;
    detail::ThreadQueue &queue = detail::currentQueue();
    auto local = detail::findLocalWindow(window);
    if (!local || local->ownerThread != queue.threadId)
        return 0;
    return queue.setTimer(window, timerId, intervalMs, nullptr);
}

std::uint32_t setThreadTimer(std::uint32_t intervalMs, TimerCallback callback)
{
    detail::ThreadQueue &queue = detail::currentQueue();
    return queue.setTimer(0, queue.newThreadTimerId(), intervalMs,
                          std::make_shared<TimerCallback>(std::move(callback)));
}

bool killTimer(WindowHandle window, std::uint32_t timerId)
{
    // After the thread's queue is gone its timers went with it.
    if (detail::queueEnded)
        return false;
    return detail::currentQueue().killTimer(window, timerId);
}

int messageDescriptor()
{
    // For an outside event loop. It turns readable for messages, but not when a timer falls due,
    // so the loop must also wait no longer than msUntilNextTimer says.
    return detail::currentQueue().descriptor();
}

std::optional<std::uint32_t> msUntilNextTimer()
{
    return detail::currentQueue().msUntilNextTimer();
}

} // namespace platform
