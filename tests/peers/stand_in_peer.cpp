// The stand-in peer that tests start in place of another of the suite's programs: it opens one
// window, answers the messages it is sent from a small script and writes down every message it
// receives, so that a test can check both sides of a conversation.
//
//   qk_stand_in_peer [--class NAME] [--title TEXT] [--answer MSG=VALUE]... [--record FILE]
//                    [--lifetime MS]
//
// MSG and VALUE are decimal or 0x-prefixed hexadecimal; messages without an answer in the script
// answer 0. The record file gets "started show=<show value>" and then one line per message:
// "sent|posted <message> <wParam> <lParam>" in decimal, written out as each one comes. The peer
// ends on WM_CLOSE or WM_QUIT, or once the lifetime has passed, and exits 0.

#include "tests/peers/peer_text.h"

#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/window.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct Options
{
    std::string className = "QkStandInPeer";
    std::string title = "Stand-in Peer";
    std::map<std::uint32_t, std::int32_t> answers;
    std::string recordFile;
    std::optional<std::uint32_t> lifetimeMs;
};

std::optional<Options> parseOptions(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string_view value = argv[++i];
        if (name == "--class") {
            options.className = value;
        } else if (name == "--title") {
            options.title = value;
        } else if (name == "--record") {
            options.recordFile = value;
        } else if (name == "--lifetime") {
            options.lifetimeMs = qkpeer::parseNumber<std::uint32_t>(value);
            if (!options.lifetimeMs)
                return std::nullopt;
        } else if (name == "--answer") {
            const std::size_t equals = value.find('=');
            if (equals == std::string_view::npos)
                return std::nullopt;
            const auto message = qkpeer::parseNumber<std::uint32_t>(value.substr(0, equals));
            const auto answer = qkpeer::parseNumber<std::int32_t>(value.substr(equals + 1));
            if (!message || !answer)
                return std::nullopt;
            options.answers[*message] = *answer;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        std::fputs("usage: qk_stand_in_peer [--class NAME] [--title TEXT] [--answer MSG=VALUE]..."
                   " [--record FILE] [--lifetime MS]\n",
                   stderr);
        return 2;
    }

    std::ofstream record;
    if (!options->recordFile.empty()) {
        record.open(options->recordFile, std::ios::out | std::ios::trunc);
        if (!record) {
            std::fprintf(stderr, "qk_stand_in_peer: cannot write %s\n",
                         options->recordFile.c_str());
            return 1;
        }
        record << "started show=" << platform::startupShowValue() << std::endl;
    }

    // The loop below sets this while it dispatches a posted message; any other call of the
    // procedure is a message sent to the window, run inside a message read.
    bool dispatchingPosted = false;
    const platform::WindowHandle window = platform::createWindow(
            options->className, options->title, [&](const platform::Message &message) {
                if (record) {
                    record << (dispatchingPosted ? "posted " : "sent ") << message.message << ' '
                           << message.wParam << ' ' << message.lParam << std::endl;
                }
                if (message.message == platform::WM_CLOSE)
                    platform::postQuitMessage(0);
                const auto answer = options->answers.find(message.message);
                return answer == options->answers.end() ? 0 : answer->second;
            });
    if (window == 0) {
        std::fputs("qk_stand_in_peer: cannot create the window\n", stderr);
        return 1;
    }
    if (options->lifetimeMs) {
        platform::setThreadTimer(*options->lifetimeMs, [](std::uint32_t, std::uint32_t) {
            platform::postQuitMessage(0);
        });
    }

    // The first read of this loop marks the peer as idle for input.
    platform::Message message;
    while (platform::getMessage(message)) {
        dispatchingPosted = message.window == window;
        platform::dispatchMessage(message);
        dispatchingPosted = false;
    }
    platform::destroyWindow(window);
    return 0;
}
