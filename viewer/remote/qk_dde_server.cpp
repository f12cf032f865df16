/*
 * Answers DDE connects and executes for the process through one callback. The constructor sets the
 * target window and Register publishes the two names before the platform server starts, since the
 * callback compares against that shared state. An execute is parsed, checked and queued on the
 * application's event loop, so it is acknowledged before the window sees it.
 */
#include "viewer/remote/qk_dde_server.h"

#include "viewer/core/dde_command.h"
#include "viewer/core/viewer_messages.h"

#include "platform/dde.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/message_queue.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

constexpr std::size_t NameSize = 260;

// The target of the commands and the names of the service: the process's one server.
platform::WindowHandle targetWindow = 0;
std::string serviceName;
std::string topicName;

std::string cutName(std::string_view name)
{
    // Keeps at most 259 bytes: a name of 300 is cut, one of 20 stays whole.
    return std::string(name.substr(0, NameSize - 1));
}

// The command reaches the window once the callback has answered, so that whatever the view
// shows (a box, a dialog) never holds the client. The argument is the window's until then.
void passOn(std::uint32_t message, std::string argument)
{
    // Copied now, so a queued command still goes to the window that was the target when it was
    // accepted.
    const platform::WindowHandle window = targetWindow;
    QObject *loop = QCoreApplication::instance();
    // Without an application object there is no loop to queue on, so the window gets the message
    // before the callback answers.
    if (loop == nullptr) {
        platform::sendMessagePointer(window, message, 0, argument.data());
        return;
    }
    QMetaObject::invokeMethod(
            loop,
            [window, message, text = std::move(argument)]() mutable {
                // The pointer is into the lambda's own string, which dies with the lambda; a
                // receiver that needs the text later must copy it.
                platform::sendMessagePointer(window, message, 0, text.data());
            },
            Qt::QueuedConnection);
}

} // namespace

std::int32_t DDEML_ServerCallback(DdeTransaction type, std::string_view topic,
                                  std::string_view service, std::string_view data)
{
    switch (type) {
    case DdeTransaction::Connect:
        return platform::equalsIgnoringCase(topic, topicName)
                        && platform::equalsIgnoringCase(service, serviceName)
                ? 1
                : 0;
    case DdeTransaction::Execute: {
        const std::string text = ddecmd::ExecuteText(data);
        platform::debugOutput(text);
        int index = -1;
        std::string argument;
        if (!ddecmd::ParseDdeCommand(text, index, argument) || !ddecmd::IsValidDdeCommand(index))
            return 0;
        // With no target the client gets 0, not an acknowledgement for a command nobody receives.
        if (targetWindow == 0)
            return 0;
        passOn(viewermsg::DdeCommandMessage + static_cast<std::uint32_t>(index),
               std::move(argument));
        return DdeAcknowledged;
    }
    case DdeTransaction::Error:
        platform::debugOutput("DDEML Error Encountered in CallBack\n");
        return 0;
    case DdeTransaction::Other:
    default:
        return 0;
    }
}

QKddeMLServer::QKddeMLServer(platform::WindowHandle window, std::string_view service,
                             std::string_view topic)
    : service_(cutName(service))
    , topic_(cutName(topic))
{
    // Shared by the process: the server constructed last decides the target.
    targetWindow = window;
}

QKddeMLServer::~QKddeMLServer()
{
    if (IsRegistered())
        Unregister();
}

bool QKddeMLServer::Register()
{
    if (IsRegistered())
        return true;
    serviceName = service_;
    topicName = topic_;
    // The handlers capture this copy by value, so they do not depend on the server object.
    const std::string service = service_;
    server_ = std::make_unique<platform::DdeServer>(
            service_,
            [service](std::string_view topic) {
                return DDEML_ServerCallback(DdeTransaction::Connect, topic, service, {}) != 0;
            },
            [service](std::string_view topic, std::string_view command) {
                return DDEML_ServerCallback(DdeTransaction::Execute, topic, service, command)
                        == DdeAcknowledged;
            });
    if (!server_->registerService()) {
        // Dropping the failed server keeps IsRegistered false, and a later Register starts afresh.
        server_.reset();
        platform::debugOutput("Unable to Register with DDEML Library");
        return false;
    }
    return true;
}

void QKddeMLServer::Unregister()
{
    if (!server_ || !server_->unregisterService())
        platform::debugOutput("Unable to un-register with DDEML Library");
    // Dropped even when ending the service failed, so Register can be called again.
    server_.reset();
}

bool QKddeMLServer::IsRegistered() const
{
    return server_ && server_->registered();
}
