#include "support/message_pump.h"

#include "platform/message_queue.h"

bool PumpOneMessage()
{
    platform::Message message;
    if (!platform::peekMessage(message, platform::PeekMode::Remove)) {
        platform::waitMessage(-1);
        return false;
    }
    if (message.message == platform::WM_QUIT && message.window == 0) {
        // Swallowing the request here would keep the program's main loop from ever ending.
        platform::postQuitMessage(static_cast<std::int32_t>(message.wParam));
        return false;
    }
    // Nothing to translate: key messages are the GUI toolkit's own business.
    platform::dispatchMessage(message);
    return true;
}
