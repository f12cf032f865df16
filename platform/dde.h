#pragma once

#include "platform/message.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The dynamic data exchange the shell uses to hand documents to a running program: a server
// registers a service name in the session, a client connects by service and topic and sends
// execute texts, each answered "processed" or "not processed".
//
// A server is a window of the class "QKDdeServer:<service>" (so it vanishes with its process,
// even after a crash). Only integers cross between processes, so a request's texts travel in a
// small file in the session's "dde" folder, named after the sending process and a sequence
// number; the message carries the number, and the server takes the sender from the message
// itself. The callbacks run in the server thread's message loop.
namespace platform {

// An execute text longer than this is refused before anything is sent.
constexpr std::size_t MaxDdeExecuteLength = 4096;
// Service and topic names longer than this are refused (a service name must still fit, with
// its prefix, into a window class name).
constexpr std::size_t MaxDdeNameLength = 240;
constexpr int DefaultDdeTimeoutMs = 10000;

enum class DdeResult {
    Processed, // the server ran the command
    NotProcessed, // the server took the text but did not act on it
    NoServer, // no server of that service, or it ended
    TopicRefused, // the server does not serve the topic
    TooLong, // the execute text is above MaxDdeExecuteLength; nothing was sent
    BadName, // a service or topic name that is empty or above MaxDdeNameLength
    Timeout, // the server did not answer in time
    Failed, // the request could not be handed over (session folder unusable)
};

// The window class a server of the service registers; empty when the name is unusable.
std::string ddeServerClassName(std::string_view service);

class DdeServer
{
public:
    using TopicFilter = std::function<bool(std::string_view topic)>;
    using ExecuteCallback = std::function<bool(std::string_view topic, std::string_view command)>;

    // A filter that accepts the listed topics (ignoring case, as topic names do).
    static TopicFilter acceptTopics(std::vector<std::string> topics);

    DdeServer(std::string service, TopicFilter filter, ExecuteCallback execute);
    // Unregisters; must run in the thread that registered, as its window is destroyed.
    ~DdeServer();
    DdeServer(const DdeServer &) = delete;
    DdeServer &operator=(const DdeServer &) = delete;

    // Registers the service for the calling thread, whose message loop then runs the callbacks.
    // False (and a note on the debugger output) when the name is unusable or the window cannot
    // be created. Registering again while registered changes nothing and answers true.
    bool registerService();
    // False (and a note on the debugger output) when it was not registered or cannot be undone.
    bool unregisterService();

    bool registered() const { return window_ != 0; }
    WindowHandle window() const { return window_; }
    const std::string &service() const { return service_; }

private:
    std::int32_t handle(const Message &message);

    std::string service_;
    TopicFilter filter_;
    ExecuteCallback execute_;
    WindowHandle window_ = 0;
};

// One conversation with a server about one topic.
class DdeClient
{
public:
    // Finds the server of the service and asks it for the topic. Nothing when no server answers
    // or it refuses the topic; *status then tells which (NoServer, TopicRefused, BadName,
    // Timeout, Failed). *status is Processed after a connect.
    static std::optional<DdeClient> connect(std::string_view service, std::string_view topic,
                                            int timeoutMs = DefaultDdeTimeoutMs,
                                            DdeResult *status = nullptr);

    // Sends one execute text; texts above MaxDdeExecuteLength are refused (TooLong) unsent.
    DdeResult execute(std::string_view command, int timeoutMs = DefaultDdeTimeoutMs) const;

    const std::string &service() const { return service_; }
    const std::string &topic() const { return topic_; }
    WindowHandle server() const { return server_; }

private:
    DdeClient(std::string service, std::string topic, WindowHandle server);

    std::string service_;
    std::string topic_;
    WindowHandle server_ = 0;
};

// A request record as it lies in the transfer file: "QKDE", the kind (1 connect, 2 execute),
// the counted topic and the counted command (little-endian lengths). Nothing unless well formed
// and within the limits.
struct DdeRequest
{
    std::uint32_t kind = 0;
    std::string topic;
    std::string command;
};
constexpr std::uint32_t DdeConnectRequest = 1;
constexpr std::uint32_t DdeExecuteRequest = 2;
std::string encodeDdeRequest(const DdeRequest &request);
std::optional<DdeRequest> parseDdeRequest(std::string_view bytes);

} // namespace platform
