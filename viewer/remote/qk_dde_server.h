#pragma once

#include "platform/message.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class DdeServer;
}

// What the service's callback is asked (the desktop's DDE transaction types it answers).
enum class DdeTransaction { Connect, Execute, Error, Other };

// The DDE acknowledgement of an execute that was passed on; 0 is "not processed".
inline constexpr std::int32_t DdeAcknowledged = 0x8000;

// The viewer's DDE service: the shell connects to it by service and topic and executes
// "[Open(path)]" or "[Overlay(path)]"; each command that parses becomes the message
// DdeCommandMessage + index for the target window, with the argument text as its pointer.
//
// The message reaches the window after the callback has answered: the view it starts may show
// boxes or dialogs, and the client must not wait for them. The service lives in the user's
// private session folder, so only the user's own programs reach it.
class QKddeMLServer
{
public:
    // The window that receives the commands, the service and the topic (each cut to 260
    // characters). One server per process: the target and both names are the process's.
    QKddeMLServer(platform::WindowHandle window, std::string_view service, std::string_view topic);
    ~QKddeMLServer();
    QKddeMLServer(const QKddeMLServer &) = delete;
    QKddeMLServer &operator=(const QKddeMLServer &) = delete;

    // Registers the service for the calling thread; false (and the debugger output "Unable to
    // Register with DDEML Library") when it cannot.
    bool Register();
    // Ends the service; the debugger output "Unable to un-register with DDEML Library" when it
    // was not registered or cannot be ended.
    void Unregister();
    bool IsRegistered() const;

    const std::string &Service() const { return service_; }
    const std::string &Topic() const { return topic_; }

private:
    std::string service_;
    std::string topic_;
    std::unique_ptr<platform::DdeServer> server_;
};

// The service's callback. Connect: 1 when topic and service are the server's, else 0.
// Execute: DdeAcknowledged when the data (at most 275 bytes, written to the debugger output)
// parse as a command that is passed on, else 0. Error: 0, with the debugger output "DDEML Error
// Encountered in CallBack\n". Anything else: 0.
std::int32_t DDEML_ServerCallback(DdeTransaction type, std::string_view topic,
                                  std::string_view service, std::string_view data);
