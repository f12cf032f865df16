/*
 * Carries a request to a server window by writing it to a small file and sending a message whose
 * wParam is the sequence number in the file's name. transact is the client's half: write, send,
 * wait, delete, and turn the integer answer into a DdeResult. handle is the server's half: rebuild
 * the path, read, delete, parse, check the topic, run the callback. Connect and execute requests
 * take the same route and differ in their kind; a connect leaves no state behind in the server.
 */
#include "platform/dde.h"

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/message_queue.h"
#include "platform/registered_message.h"
#include "platform/session.h"
#include "platform/window.h"
#include "platform/wire_bytes.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace platform {
namespace {

constexpr std::string_view kClassPrefix = "QKDdeServer:";
constexpr std::string_view kMagic = "QKDE";
constexpr std::string_view kMessageName = "QKDdeRequest";

// The server's answers to a request message.
constexpr std::int32_t AnswerNotProcessed = 0;
constexpr std::int32_t AnswerProcessed = 1; // also: connection accepted
constexpr std::int32_t AnswerTopicRefused = 2;
// Reaches the client as Failed, because resultOf has no case of its own for it.
constexpr std::int32_t AnswerBadRequest = 3;

// The largest well-formed record; a transfer file above it is not even read.
constexpr std::size_t MaxRequestBytes
        = kMagic.size() + 4 + 4 + MaxDdeNameLength + 4 + MaxDdeExecuteLength;

// Not kept here: the number belongs to the session, and the table caches it per session.
std::uint32_t requestMessage()
{
    return registerWindowMessage(kMessageName);
}

// Both sides must build the same path from the same two numbers: process 412 with sequence 7 gives
// "412-7". Callers catch the std::runtime_error that an unusable session folder raises.
std::filesystem::path transferPath(ProcessId sender, std::uint32_t sequence)
{
    return sessionSubdir("dde") / (std::to_string(sender) + "-" + std::to_string(sequence));
}

bool validName(std::string_view name)
{
    return !name.empty() && name.size() <= MaxDdeNameLength;
}

// Delivery is judged first, since the value is an answer only when the status is Answered. An
// unknown value becomes Failed rather than being taken for success.
DdeResult resultOf(const SendResult &sent)
{
    switch (sent.status) {
    case SendStatus::Answered:
        break;
    case SendStatus::NoWindow:
        return DdeResult::NoServer;
    case SendStatus::Timeout:
        return DdeResult::Timeout;
    case SendStatus::Refused:
    case SendStatus::Failed:
        return DdeResult::Failed;
    }
    switch (sent.value) {
    case AnswerProcessed:
        return DdeResult::Processed;
    case AnswerNotProcessed:
        return DdeResult::NotProcessed;
    case AnswerTopicRefused:
        return DdeResult::TopicRefused;
    default:
        return DdeResult::Failed;
    }
}

// Hands the request to the server window and gives its answer. The transfer file exists only
// while the request is outstanding; the server removes it once read, and this side removes it
// too in case the server never came to it.
DdeResult transact(WindowHandle server, const DdeRequest &request, int timeoutMs)
{
    // Shared by the threads of the process, so requests outstanding at the same time use different
    // files; the process id in the name separates one process from another.
    static std::atomic<std::uint32_t> nextSequence {1};
    const std::uint32_t message = requestMessage();
    if (message == 0)
        return DdeResult::Failed;
    const std::uint32_t sequence = nextSequence.fetch_add(1);
    std::filesystem::path path;
    try {
        path = transferPath(currentProcessId(), sequence);
    } catch (const std::runtime_error &) {
        return DdeResult::Failed;
    }
    // The file must be complete before the message goes, as the server reads it while handling
    // that message.
    if (!replaceFile(path, encodeDdeRequest(request)))
        return DdeResult::Failed;
    SendResult sent = sendMessage(server, message, sequence, 0, timeoutMs);
    std::error_code ec;
    // The error_code form does not throw, so a failed removal cannot lose the answer already
    // received.
    std::filesystem::remove(path, ec);
    return resultOf(sent);
}

} // namespace

std::string ddeServerClassName(std::string_view service)
{
    if (!validName(service))
        return {};
    return std::string(kClassPrefix) + std::string(service);
}

std::string encodeDdeRequest(const DdeRequest &request)
{
    std::string out(kMagic);
    wire::appendLE32(out, request.kind);
    wire::appendCounted(out, request.topic);
    wire::appendCounted(out, request.command);
    return out;
}

std::optional<DdeRequest> parseDdeRequest(std::string_view bytes)
{
    // substr clips at the end of the input, so bytes shorter than the magic compare unequal and
    // are rejected.
    if (bytes.size() > MaxRequestBytes || bytes.substr(0, kMagic.size()) != kMagic)
        return std::nullopt;
    std::size_t offset = kMagic.size();
    auto kind = wire::readLE32(bytes, offset);
    // Other kinds end here, which lets handle treat whatever is not a connect as an execute.
    if (!kind || (*kind != DdeConnectRequest && *kind != DdeExecuteRequest))
        return std::nullopt;
    offset += 4;
    auto topic = wire::readCounted(bytes, offset, MaxDdeNameLength);
    if (!topic)
        return std::nullopt;
    auto command = wire::readCounted(bytes, offset, MaxDdeExecuteLength);
    // The record must end exactly where the command does. Topic "system" with command "[open]"
    // makes 4 + 4 + 4 + 6 + 4 + 6 = 28 bytes; a 29th byte makes the record malformed.
    if (!command || offset != bytes.size())
        return std::nullopt;
    return DdeRequest {*kind, std::move(*topic), std::move(*command)};
}

DdeServer::TopicFilter DdeServer::acceptTopics(std::vector<std::string> topics)
{
    // The closure owns the list, so the filter outlives the caller's vector. An empty list accepts
    // no topic, whereas an empty TopicFilter makes handle skip the check and accept every topic.
    return [topics = std::move(topics)](std::string_view topic) {
        for (const auto &accepted : topics) {
            if (equalsIgnoringCase(accepted, topic))
                return true;
        }
        return false;
    };
}

DdeServer::DdeServer(std::string service, TopicFilter filter, ExecuteCallback execute)
    : service_(std::move(service))
    , filter_(std::move(filter))
    , execute_(std::move(execute))
{ }

DdeServer::~DdeServer()
{
    if (window_)
        unregisterService();
}

bool DdeServer::registerService()
{
    if (window_)
        return true;
    const std::string className = ddeServerClassName(service_);
    // Without a message number handle would ignore every request, so registration stops before a
    // window is created.
    if (className.empty() || requestMessage() == 0) {
        debugOutput("DDE: cannot register the service \"" + service_ + "\"");
        return false;
    }
    // The window's callback holds this pointer, so the object must stay alive for as long as the
    // window exists; the destructor therefore takes the window down.
    window_ = createWindow(className, service_,
                           [this](const Message &message) { return handle(message); });
    if (!window_) {
        debugOutput("DDE: cannot register the service \"" + service_ + "\"");
        return false;
    }
    return true;
}

bool DdeServer::unregisterService()
{
    // When the window cannot be destroyed, window_ keeps its value: registered() stays true and
    // the call can be repeated.
    if (!window_ || !destroyWindow(window_)) {
        debugOutput("DDE: cannot unregister the service \"" + service_ + "\"");
        return false;
    }
    window_ = 0;
    return true;
}

std::int32_t DdeServer::handle(const Message &message)
{
    const std::uint32_t number = requestMessage();
    // This 0 has the same value as AnswerNotProcessed, so a sender cannot tell an ignored message
    // from a declined command.
    if (number == 0 || message.message != number)
        return 0;
    if (message.senderProcess <= 0)
        return AnswerBadRequest;
    // The file is named after the process the transport vouches for, never after anything the
    // message claims, so one client cannot make the server consume another's request.
    std::filesystem::path path;
    try {
        path = transferPath(message.senderProcess, message.wParam);
    } catch (const std::runtime_error &) {
        return AnswerBadRequest;
    }
    auto bytes = readWholeFile(path, MaxRequestBytes);
    std::error_code ec;
    // Removed before the result is looked at, so a record that is too large or malformed does not
    // stay in the folder either.
    std::filesystem::remove(path, ec);
    if (!bytes)
        return AnswerBadRequest;
    auto request = parseDdeRequest(*bytes);
    if (!request)
        return AnswerBadRequest;
    // The topic is checked on every request, not only at connect: a client that skips the
    // connect still cannot reach a topic the server does not serve.
    if (filter_ && !filter_(request->topic))
        return AnswerTopicRefused;
    if (request->kind == DdeConnectRequest)
        return AnswerProcessed;
    // A server without an execute callback still accepts connects but answers each execute with
    // "not processed".
    return execute_ && execute_(request->topic, request->command) ? AnswerProcessed
                                                                  : AnswerNotProcessed;
}

DdeClient::DdeClient(std::string service, std::string topic, WindowHandle server)
    : service_(std::move(service))
    , topic_(std::move(topic))
    , server_(server)
{ }

std::optional<DdeClient> DdeClient::connect(std::string_view service, std::string_view topic,
                                            int timeoutMs, DdeResult *status)
{
    auto fail = [status](DdeResult why) -> std::optional<DdeClient> {
        if (status)
            *status = why;
        return std::nullopt;
    };
    const std::string className = ddeServerClassName(service);
    if (className.empty() || !validName(topic))
        return fail(DdeResult::BadName);
    WindowHandle server = findWindow(className);
    if (server == 0)
        return fail(DdeResult::NoServer);
    DdeResult answer = transact(server, {DdeConnectRequest, std::string(topic), {}}, timeoutMs);
    // handle answers a recognised connect with acceptance, refusal or a bad-request code. "Not
    // processed" therefore means the window did not recognise the message, and it is reported as
    // Failed.
    if (answer != DdeResult::Processed)
        return fail(answer == DdeResult::NotProcessed ? DdeResult::Failed : answer);
    if (status)
        *status = DdeResult::Processed;
    // The window handle found here is kept for later execute calls, which do not look the service
    // up again.
    return DdeClient(std::string(service), std::string(topic), server);
}

DdeResult DdeClient::execute(std::string_view command, int timeoutMs) const
{
    if (command.size() > MaxDdeExecuteLength)
        return DdeResult::TooLong;
    return transact(server_, {DdeExecuteRequest, topic_, std::string(command)}, timeoutMs);
}

} // namespace platform
