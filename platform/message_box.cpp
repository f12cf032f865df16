#include "platform/message_box.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex &sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Held through a shared pointer so that a box in progress keeps its sink alive while another
// thread replaces it.
std::shared_ptr<const MessageBoxSink> &currentSink()
{
    static std::shared_ptr<const MessageBoxSink> sink;
    return sink;
}

// Without a window system the box is written where a developer will see it and answered as if
// the user had pressed Enter.
int answerOnStderr(const MessageBoxRequest &request)
{
    std::string line = "[" + request.caption + "] " + request.text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return defaultMessageBoxAnswer(request.style);
}

} // namespace

std::vector<int> messageBoxButtons(std::uint32_t style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
        return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
        return {IDOK};
    }
}

int defaultMessageBoxAnswer(std::uint32_t style)
{
    std::vector<int> buttons = messageBoxButtons(style);
    std::size_t index = (style & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

int messageBox(std::string_view text, std::string_view caption, std::uint32_t style)
{
    MessageBoxRequest request {std::string(text), std::string(caption), style};
    std::shared_ptr<const MessageBoxSink> sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = currentSink();
    }
    return sink ? (*sink)(request) : answerOnStderr(request);
}

MessageBoxSink setMessageBoxSink(MessageBoxSink sink)
{
    std::shared_ptr<const MessageBoxSink> next;
    if (sink)
        next = std::make_shared<const MessageBoxSink>(std::move(sink));
    std::shared_ptr<const MessageBoxSink> previous;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        previous = std::exchange(currentSink(), std::move(next));
    }
    return previous ? *previous : MessageBoxSink();
}

} // namespace platform
