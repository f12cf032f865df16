#include "platform/debug_output.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace platform {
namespace {

std::mutex &sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Shared so that a text in progress keeps its sink alive while another thread replaces it.
std::shared_ptr<const DebugOutputSink> &currentSink()
{
    static std::shared_ptr<const DebugOutputSink> sink;
    return sink;
}

void writeToStderr(std::string_view text)
{
    // One write per text, so lines from several threads do not interleave.
    std::string line(text);
    if (line.empty() || line.back() != '\n')
        line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

void debugOutput(std::string_view text)
{
    std::shared_ptr<const DebugOutputSink> sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = currentSink();
    }
    if (sink)
        (*sink)(text);
    else
        writeToStderr(text);
}

DebugOutputSink setDebugOutputSink(DebugOutputSink sink)
{
    std::shared_ptr<const DebugOutputSink> next;
    if (sink)
        next = std::make_shared<const DebugOutputSink>(std::move(sink));
    std::shared_ptr<const DebugOutputSink> previous;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        previous = std::exchange(currentSink(), std::move(next));
    }
    return previous ? *previous : DebugOutputSink();
}

} // namespace platform
