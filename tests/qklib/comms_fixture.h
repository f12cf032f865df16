#pragma once

#include "qklib/control_block.h"
#include "tests/peers/peer_text.h"
#include "tests/qklib/library_fixture.h"

#include "platform/message.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qktest {

using qkpeer::hexBytes;

inline std::string unhex(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
    return out;
}

// A request record as the suite's programs expect it in a transmit slot: the 32-bit length of
// the whole record in PC order, the caller's extra bytes, the text and its terminator.
inline std::string requestRecord(std::string_view text, std::string_view prefix = {})
{
    const std::size_t length = 4 + prefix.size() + text.size() + 1;
    std::string record;
    for (int shift = 0; shift < 32; shift += 8)
        record += static_cast<char>((length >> shift) & 0xFF);
    record += prefix;
    record += text;
    record += '\0';
    return record;
}

// A test with the library loaded and, on request, the stand-in communications program running
// as program 1 of the same session.
class CommsTest : public LibraryTest
{
protected:
    void TearDown() override
    {
        stopComms();
        LibraryTest::TearDown();
    }

    // Starts the stand-in with the extra arguments and waits until it has registered.
    void startComms(const std::vector<std::string> &extra = {})
    {
        record_ = file("comms.record");
        // A stand-in started before in this test left its record: it must not pass for the new
        // one's start.
        std::error_code ec;
        std::filesystem::remove(record_, ec);
        std::vector<std::string> args = {"--record", record_.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto process = platform::startProcess(QK_STAND_IN_COMMS, args);
        ASSERT_TRUE(process) << "cannot start " << QK_STAND_IN_COMMS;
        comms_ = std::move(*process);
        auto winHandle = fn<std::uint32_t(std::int32_t)>("QKGetWinHandle");
        ASSERT_TRUE(waitFor([&] {
            // One read: the record may still be being written between two.
            const std::vector<std::string> lines = recordLines();
            return !lines.empty() && lines.front().rfind("started", 0) == 0 && winHandle(1) != 0;
        })) << "the stand-in communications program did not register";
        window_ = winHandle(1);
    }

    void stopComms()
    {
        if (!comms_.valid() || !comms_.running())
            return;
        platform::postMessage(window_, platform::WM_CLOSE, 0, 0);
        if (comms_.wait(10000) != platform::Process::Wait::Exited) {
            comms_.kill();
            comms_.wait(10000);
        }
    }

    // Ends it as a crash would, without unregistering, and waits until its window is gone.
    void killComms()
    {
        ASSERT_TRUE(comms_.kill());
        comms_.wait(10000);
        ASSERT_TRUE(waitFor([&] { return !platform::isWindow(window_); }));
    }

    // The request lines the stand-in wrote, without its "started" line.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines = recordLines();
        if (!lines.empty())
            lines.erase(lines.begin());
        return lines;
    }

    std::vector<std::string> recordLines() const
    {
        std::ifstream in(record_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    static std::vector<std::string> fields(const std::string &line)
    {
        std::istringstream in(line);
        std::vector<std::string> out;
        for (std::string field; in >> field;)
            out.push_back(field);
        return out;
    }

    // The control block as every process sees it.
    std::vector<std::uint8_t> controlBytes()
    {
        auto segment = platform::SharedMemory::openExisting("QKGlobalDllData");
        EXPECT_TRUE(segment);
        if (!segment)
            return {};
        return {segment->data(), segment->data() + qklib::ControlBlock::Size};
    }

    platform::WindowHandle commsWindow() const { return window_; }

private:
    std::filesystem::path record_;
    platform::Process comms_;
    platform::WindowHandle window_ = 0;
};

} // namespace qktest
