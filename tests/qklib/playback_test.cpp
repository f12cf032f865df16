// Playback of a saved test: the frames it writes into the live frame (interpolated between two
// recorded lines, in the line's own time form), its speeds and transport buttons, the notices
// to the main test program, the end of the data, the draw flag, and how source 0 and other
// processes see a playback.

#include "support/byte_order.h"
#include "support/controller_stamp.h"
#include "tests/common/message_box_recorder.h"
#include "tests/qklib/library_fixture.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::int64_t Second = 1000;
constexpr std::int64_t Minute = 60 * Second;
constexpr std::int64_t Hour = 60 * Minute;
constexpr std::int64_t TenOClock = 10 * Hour;
constexpr std::size_t FrameSize = 678;
constexpr std::uint32_t PlaybackStateMessage = 0x400 + 2237;
constexpr std::uint32_t FlushMessage = 0x400 + 1;
constexpr const char *MainProgramClass = "HalvexWindow";

using InitFn = std::int32_t(const char *);
using ModeFn = void(std::int16_t);
using ButtonFn = std::int32_t(std::int16_t);
using ExitFn = std::int32_t();
using DrawFn = std::uint8_t();
using FrameFn = char *();
using ValueFn = float(std::int32_t, std::uint16_t);
using NameFn = const char *(std::uint16_t, std::int32_t);
using HeaderFn = char *(std::int32_t, std::int32_t);
using LoadFn = std::int32_t(const char *, std::int32_t);
using LoadFrameFn = std::int32_t(std::int32_t, std::int32_t);
using LinesFn = std::int32_t();
using RegisterFn = std::int32_t(std::uint32_t, std::int32_t, std::int32_t);
using WriteSharedFn = void(std::int32_t, const char *, std::int32_t);
using LoadConfigFn = std::int32_t(const char *, std::int32_t, std::int32_t);

// The platform's tick count under the test's control: a timer tick needs no waiting, and the
// time a tick sees is exact.
std::atomic<std::uint32_t> fakeTicks {0};

// ---- Lines in the controller's order --------------------------------------------------------

// A time of day in a format-50 line's broken-down stamp: a 12-hour clock (12 without the flag is
// midnight) with the afternoon flag.
void putStamp(std::string &line, std::int64_t ms)
{
    const std::int64_t hours = ms / Hour % 24;
    qkbytes::writeBE16(line.data(), 24, static_cast<std::uint16_t>(ms % Second / 10));
    line[26] = hours >= 12 ? 1 : 0;
    line[27] = static_cast<char>(ms / Second % 60);
    line[28] = static_cast<char>(ms / Minute % 60);
    line[29] = static_cast<char>(hours % 12 == 0 ? 12 : hours % 12);
}

// The hour byte of an older line as the controller records it: the hours of the day's half in
// bits 0-6 and the afternoon flag in bit 7.
void putOlderClock(std::string &line, std::uint8_t hourByte, std::int64_t msOfHour)
{
    line[18] = static_cast<char>(hourByte);
    line[19] = static_cast<char>(msOfHour / Minute);
    line[20] = static_cast<char>(msOfHour / Second % 60);
    line[21] = static_cast<char>(msOfHour % Second / 10);
}

void putWord(std::string &line, std::size_t offset, std::int16_t value)
{
    qkbytes::writeBE16(line.data(), offset, static_cast<std::uint16_t>(value));
}

void makeComment(std::string &line, std::size_t flagAt = 184)
{
    std::fill(line.begin() + 30, line.end(), '\x77');
    line[flagAt] = 1;
    line[flagAt == 184 ? 40 : 30] = '\0';
}

// A generated engine run of format 50 whose lines are `times` apart as given, with every other
// field as the generator recorded it.
qktestdata::TestData runAt(const std::vector<std::int64_t> &times,
                           qktestdata::Options options = {})
{
    options.lineCount = static_cast<std::uint32_t>(times.size());
    options.commentEvery = 0;
    qktestdata::TestData data = qktestdata::generateEngineRun(options);
    if (options.formatVersion >= 50 && !options.packedStamps) {
        for (std::size_t i = 0; i < times.size(); ++i)
            putStamp(data.lines[i], times[i]);
    }
    return data;
}

// Lines one second apart from 10:00:00.
qktestdata::TestData secondsRun(std::size_t lines)
{
    std::vector<std::int64_t> times;
    for (std::size_t i = 0; i < lines; ++i)
        times.push_back(TenOClock + static_cast<std::int64_t>(i) * Second);
    return runAt(times);
}

std::string qkdOf(const qktestdata::TestData &data)
{
    qktestdata::QkdSections sections;
    sections.config = data.config;
    sections.comments = "Played back";
    sections.data = data.rawFile();
    sections.channelOrder = std::string(3090, '\0');
    return qktestdata::qkdImage(sections);
}

// ---- Reading frames -------------------------------------------------------------------------

std::string_view text(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

// The time of day of a format-50 frame's stamp (the stamp stays as recorded), in ms.
std::int64_t stampTime(std::span<const std::uint8_t> frame)
{
    const std::optional<ControllerStamp> stamp = ControllerStampAt(text(frame), 24);
    if (!stamp)
        return -1;
    ControllerTime time;
    DecodeControllerStamp(time, *stamp);
    return static_cast<std::int64_t>(ControllerStampHour(*stamp)) * Hour + time.minutes * Minute
            + time.seconds * Second + time.hundredths * 10;
}

std::uint32_t floatBits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::int16_t frameWord(std::span<const std::uint8_t> frame, std::size_t offset)
{
    return static_cast<std::int16_t>(qkbytes::readLE16(text(frame), offset));
}

struct Notice
{
    std::uint32_t state = 0;
    std::int32_t speed = 0;
    bool operator==(const Notice &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Notice &notice)
{
    return out << "(state " << notice.state << ", speed " << notice.speed << ")";
}

// ---- The fixture ----------------------------------------------------------------------------

class PlaybackTest : public qktest::LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        fakeTicks = platform::tickCount();
        platform::setTickSourceForTest([] { return fakeTicks.load(); });
        init = fn<InitFn>("QKPlaybackInit");
        mode = fn<ModeFn>("QKPlaybackMode");
        button = fn<ButtonFn>("QKPlaybackButton");
        playbackExit = fn<ExitFn>("QKPlaybackExit");
        draw = fn<DrawFn>("QKGetPBDraw");
        value = fn<ValueFn>("QKGetChannelValue");
        name = fn<NameFn>("QKGetChannelName");
        headerPointer = fn<HeaderFn>("QKGetHeaderPointer");
    }

    void TearDown() override
    {
        stopMainProgram();
        LibraryTest::TearDown();
        platform::setTickSourceForTest({});
    }

    std::filesystem::path save(const qktestdata::TestData &data,
                               const std::string &name = "played.qkd")
    {
        return writeFile(name, qkdOf(data));
    }

    // Loads the run for playback, turns looping playback mode on and gives the first frame.
    void start(const qktestdata::TestData &data, std::int16_t playbackMode = 2)
    {
        ASSERT_EQ(init(save(data).c_str()), 0);
        mode(playbackMode);
    }

    // Lets `ms` pass and runs the thread's messages: at most one playback tick, which sees the
    // whole time since the one before.
    void pass(std::uint32_t ms)
    {
        fakeTicks += ms;
        platform::processPendingMessages();
    }

    std::span<const std::uint8_t> frame() const
    {
        char *bytes = fn<FrameFn>("QKGetCurrentDataFrame")();
        if (bytes == nullptr)
            return {};
        return {reinterpret_cast<const std::uint8_t *>(bytes), FrameSize};
    }

    std::vector<std::uint8_t> frameCopy() const
    {
        const std::span<const std::uint8_t> bytes = frame();
        return {bytes.begin(), bytes.end()};
    }

    // The stand-in main test program, registered as program 2; it writes down what it gets.
    void startMainProgram(bool registerIt = true)
    {
        const std::filesystem::path peer = QK_STAND_IN_PEER;
        ASSERT_TRUE(std::filesystem::exists(peer)) << peer << " is not built";
        record_ = file("main.record");
        flushCount_ = 0;
        auto process = platform::startProcess(
                peer, {"--class", MainProgramClass, "--record", record_.string()});
        ASSERT_TRUE(process) << "cannot start " << peer;
        mainProgram_ = std::move(*process);
        ASSERT_TRUE(qktest::waitFor([] { return platform::findWindow(MainProgramClass) != 0; }))
                << "the stand-in main test program made no window";
        mainWindow_ = platform::findWindow(MainProgramClass);
        if (registerIt)
            registerMainProgram();
    }

    void registerMainProgram()
    {
        ASSERT_NE(mainWindow_, 0u);
        fn<RegisterFn>("QKInitMx610")(mainWindow_, 2, 0);
    }

    void stopMainProgram()
    {
        if (!mainProgram_.valid() || !mainProgram_.running())
            return;
        platform::postMessage(mainWindow_, platform::WM_CLOSE, 0, 0);
        if (mainProgram_.wait(10000) != platform::Process::Wait::Exited) {
            mainProgram_.kill();
            mainProgram_.wait(10000);
        }
    }

    // Every playback notice the main test program has received so far. A message posted behind
    // them marks the end of what was sent until now.
    std::vector<Notice> notices()
    {
        if (mainWindow_ == 0)
            return {};
        platform::postMessage(mainWindow_, FlushMessage, 0, 0);
        const std::string flushed = "posted " + std::to_string(FlushMessage) + " 0 0";
        const std::size_t flushes = ++flushCount_;
        std::vector<std::string> lines;
        const bool arrived = qktest::waitFor([&] {
            lines.clear();
            std::ifstream in(record_);
            std::size_t seen = 0;
            for (std::string line; std::getline(in, line);) {
                lines.push_back(line);
                seen += line == flushed ? 1 : 0;
            }
            return seen == flushes;
        });
        EXPECT_TRUE(arrived) << "the main test program did not take its messages";
        std::vector<Notice> result;
        for (const std::string &line : lines) {
            std::istringstream fields(line);
            std::string kind;
            std::uint32_t message = 0;
            Notice notice;
            if (fields >> kind >> message >> notice.state >> notice.speed && kind == "posted"
                && message == PlaybackStateMessage)
                result.push_back(notice);
        }
        return result;
    }

    InitFn *init = nullptr;
    ModeFn *mode = nullptr;
    ButtonFn *button = nullptr;
    ExitFn *playbackExit = nullptr;
    DrawFn *draw = nullptr;
    ValueFn *value = nullptr;
    NameFn *name = nullptr;
    HeaderFn *headerPointer = nullptr;

private:
    platform::Process mainProgram_;
    platform::WindowHandle mainWindow_ = 0;
    std::filesystem::path record_;
    std::size_t flushCount_ = 0;
};

// ---- Frames ---------------------------------------------------------------------------------

TEST_F(PlaybackTest, FramesInterpolateBetweenTheUsableLinesAroundThePlaybackTime)
{
    qktestdata::TestData data = secondsRun(5);
    // Line 2 is a comment line full of bytes that would show in any field read from it; the
    // playback goes from line 1 straight to line 3, one second later.
    makeComment(data.lines[1]);
    putStamp(data.lines[2], TenOClock + Second);
    putWord(data.lines[0], 40, 400);
    putWord(data.lines[2], 40, 800);
    putWord(data.lines[0], 42, -3);
    putWord(data.lines[2], 42, 0);
    putWord(data.lines[0], 182, 100);
    putWord(data.lines[2], 182, 200);
    // Period counts interpolate as frequencies, and a zero count adds nothing.
    qkbytes::writeBE32(data.lines[0].data(), 0, 1000);
    qkbytes::writeBE32(data.lines[2].data(), 0, 3000);
    qkbytes::writeBE32(data.lines[0].data(), 4, 0);
    qkbytes::writeBE32(data.lines[2].data(), 4, 2000);
    qkbytes::writeBE32(data.lines[0].data(), 8, 93);
    qkbytes::writeBE32(data.lines[2].data(), 8, 93);
    putWord(data.lines[3], 40, 1600);
    start(data);

    ASSERT_EQ(button(1), 0);
    pass(250);
    std::span<const std::uint8_t> played = frame();
    ASSERT_EQ(played.size(), FrameSize);
    EXPECT_EQ(stampTime(played), TenOClock + 250);
    EXPECT_EQ(frameWord(played, 40), 500); // 3/4 x 400 + 1/4 x 800
    EXPECT_EQ(frameWord(played, 42), -2); // -2.25 cut toward zero
    EXPECT_EQ(frameWord(played, 182), 125);
    EXPECT_EQ(qkbytes::readLE32(text(played), 0), 1200u); // 1 / (0.75 / 1000 + 0.25 / 3000)
    EXPECT_EQ(qkbytes::readLE32(text(played), 4), 8000u); // 1 / (0.25 / 2000)
    EXPECT_EQ(qkbytes::readLE32(text(played), 8), 93u); // cutting 1 / (1 / 93) gives 92
    // The fields that are not interpolated are the earlier line's, in PC order.
    EXPECT_EQ(qkbytes::readLE16(text(played), 36), qkbytes::readBE16(data.lines[0], 36));
    EXPECT_FLOAT_EQ(value(0, 202), 0.25f);
    EXPECT_FLOAT_EQ(value(0, 200), 10.0f);

    pass(1000);
    played = frame();
    EXPECT_EQ(stampTime(played), TenOClock + 1250);
    EXPECT_EQ(frameWord(played, 40), 900); // an eighth of the way from line 3 to line 4
    EXPECT_EQ(qkbytes::readLE16(text(played), 36), qkbytes::readBE16(data.lines[2], 36));
}

TEST_F(PlaybackTest, PackedStampsAreWrittenInTheirOwnForm)
{
    qktestdata::Options options;
    options.packedStamps = true;
    qktestdata::TestData data = runAt({0, 0, 0}, options);
    const std::uint32_t first = qkbytes::readBE32(data.lines[0], 28);
    for (std::uint32_t i = 1; i < 3; ++i)
        qkbytes::writeBE32(data.lines[i].data(), 28, first + 100 * i); // one second apart
    start(data);

    button(1);
    pass(1500);
    const std::span<const std::uint8_t> played = frame();
    EXPECT_EQ(qkbytes::readBE32(text(played), 24), 0x7FFFFFFFu);
    EXPECT_EQ(qkbytes::readBE32(text(played), 28), first + 150);
    EXPECT_EQ(qkbytes::readBE32(text(played), 32), qkbytes::readBE32(data.lines[1], 32));
}

// The two words behind the memories exist from format 40 to 50, and only where the line holds
// them; format 51 has its millisecond timer at 258, which is the earlier line's.
TEST_F(PlaybackTest, FurtherWordsInterpolateOnlyInTheFormatsAndLinesThatHoldThem)
{
    struct Case
    {
        std::uint16_t version;
        std::uint16_t lineSize;
        std::size_t offset;
        bool interpolated;
    };
    const Case cases[] = {
            {50, 268, 258, true}, {51, 268, 258, false}, {45, 250, 244, true},
            {45, 250, 248, true}, {39, 250, 244, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.version) + ", offset "
                     + std::to_string(c.offset));
        qktestdata::Options options;
        options.formatVersion = c.version;
        options.lineSize = c.lineSize;
        qktestdata::TestData data = runAt({TenOClock, TenOClock + Second}, options);
        if (c.version < 50) {
            putOlderClock(data.lines[0], 10, 0);
            putOlderClock(data.lines[1], 10, Second);
        }
        putWord(data.lines[0], c.offset, 1000);
        putWord(data.lines[1], c.offset, 2000);
        ASSERT_EQ(init(save(data).c_str()), 0);
        mode(2);
        button(1);
        pass(500);
        const std::string_view played = text(frame());
        // From format 50 the frame holds 258 to 261 converted as one 32-bit field (and 262
        // onward cleared below format 53); older lines stay as they are.
        const std::int32_t word = c.version >= 50
                ? static_cast<std::int16_t>(qkbytes::readLE32(played, c.offset) >> 16)
                : static_cast<std::int16_t>(qkbytes::readBE16(played, c.offset));
        EXPECT_EQ(word, c.interpolated ? 1500 : 1000);
        button(2);
    }
}

// An older line keeps a 12-hour clock with the afternoon flag in its hour byte: 12 with the
// flag is noon, and 0 with it too, so a run across noon lasts seconds, not half a day. Played
// frames carry the same form, unconverted.
TEST_F(PlaybackTest, OlderFormatsPlayInTheirRecordedForm)
{
    qktestdata::Options options;
    options.formatVersion = 45;
    qktestdata::TestData data = runAt({0, 0, 0}, options);
    putOlderClock(data.lines[0], 11, 59 * Minute + 59 * Second + 500); // 11:59:59.50
    putOlderClock(data.lines[1], 12 | 0x80, 500); // 12:00:00.50 in the afternoon
    putOlderClock(data.lines[2], 0 | 0x80, 1500); // 12:00:01.50 in the afternoon
    putWord(data.lines[0], 30, 100);
    putWord(data.lines[1], 30, 300);
    putWord(data.lines[0], 172, -100);
    putWord(data.lines[1], 172, -201);
    // 1000 Hz and 2000 Hz as range code and count.
    data.lines[0][3] = 2;
    qkbytes::writeBE16(data.lines[0].data(), 4, 64000);
    data.lines[1][3] = 2;
    qkbytes::writeBE16(data.lines[1].data(), 4, 32000);
    start(data, 1);

    button(1);
    pass(500);
    std::string_view played = text(frame());
    EXPECT_EQ(qkbytes::byteAt(played, 18), 0x80); // 12:00:00.00 in the afternoon
    EXPECT_EQ(qkbytes::byteAt(played, 19), 0);
    EXPECT_EQ(qkbytes::byteAt(played, 20), 0);
    EXPECT_EQ(qkbytes::byteAt(played, 21), 0);
    EXPECT_EQ(static_cast<std::int16_t>(qkbytes::readBE16(played, 30)), 200);
    EXPECT_EQ(static_cast<std::int16_t>(qkbytes::readBE16(played, 172)), -150); // -150.5
    EXPECT_EQ(qkbytes::byteAt(played, 3), 2); // 1500 Hz
    EXPECT_EQ(qkbytes::readBE16(played, 4), 42666);

    pass(1250);
    played = text(frame());
    EXPECT_EQ(qkbytes::byteAt(played, 18), 0x80); // 12:00:01.25, still playing
    EXPECT_EQ(qkbytes::byteAt(played, 20), 1);
    EXPECT_EQ(qkbytes::byteAt(played, 21), 25);
}

// ---- Speeds and buttons ---------------------------------------------------------------------

TEST_F(PlaybackTest, SpeedsRunFromOneEighthToEightTimesRealTime)
{
    startMainProgram();
    start(secondsRun(30));
    struct Step
    {
        std::int16_t button;
        std::uint32_t wait;
        std::int64_t position; // of the test, after the wait
        Notice notice;
    };
    // Each press is followed by one tick over the whole wait.
    const Step steps[] = {
            {1, 1000, 1000, {1, 8}}, // real time; the press itself is not announced
            {4, 500, 2000, {1, 16}},
            {4, 250, 3000, {1, 32}},
            {4, 125, 4000, {1, 64}},
            {4, 125, 5000, {1, 64}}, // no faster than 64, and announced all the same
            {6, 250, 6000, {1, 32}},
            {6, 500, 7000, {1, 16}},
            {6, 1000, 8000, {1, 8}},
            {6, 2000, 9000, {1, 4}},
            {6, 4000, 10000, {1, 2}},
            {6, 8000, 11000, {1, 1}},
            // At the slowest speed the button against the direction turns round at the same
            // point of the test.
            {6, 8000, 10000, {5, 1}},
            {4, 8000, 11000, {1, 1}},
    };
    std::vector<Notice> expected;
    for (const Step &s : steps) {
        SCOPED_TRACE("button " + std::to_string(s.button) + " to " + std::to_string(s.position));
        ASSERT_EQ(button(s.button), 0);
        pass(s.wait);
        EXPECT_EQ(stampTime(frame()), TenOClock + s.position);
        if (s.button != 1)
            expected.push_back(s.notice);
    }
    EXPECT_EQ(notices(), expected);
}

TEST_F(PlaybackTest, PauseHoldsThePositionAndOtherButtonsChangeNothing)
{
    startMainProgram();
    start(secondsRun(30));
    button(1);
    pass(1000);
    ASSERT_EQ(stampTime(frame()), TenOClock + 1000);

    ASSERT_EQ(button(3), 0);
    pass(5000);
    EXPECT_EQ(stampTime(frame()), TenOClock + 1000);
    button(1);
    pass(1000);
    EXPECT_EQ(stampTime(frame()), TenOClock + 2000); // the pause does not count

    for (const std::int16_t other : {0, 7, -1, 1000}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(button(other), 1);
        pass(1000);
    }
    EXPECT_EQ(stampTime(frame()), TenOClock + 6000); // still forward at real time

    // A stop keeps the point; the stopped jump of button 6 goes back to the start.
    ASSERT_EQ(button(2), 0);
    pass(3000);
    EXPECT_EQ(stampTime(frame()), TenOClock + 6000);
    button(1);
    pass(1000);
    EXPECT_EQ(stampTime(frame()), TenOClock + 7000);
    button(2);
    button(6);
    button(1);
    pass(1000);
    EXPECT_EQ(stampTime(frame()), TenOClock + 1000);

    // Playing backward starts from the last line after the stopped jump of button 4.
    button(2);
    button(4);
    button(5);
    pass(2000);
    EXPECT_EQ(stampTime(frame()), TenOClock + 27 * Second);
    // Pressing pause while stopped changes nothing: the next press of 1 plays from there.
    button(2);
    button(3);
    pass(1000);
    EXPECT_EQ(stampTime(frame()), TenOClock + 27 * Second);
    // A press of 1, 2, 3 or 5 counts as announced when it leads to the state of its number;
    // pause while stopped does not, so only then was the stopped state told.
    EXPECT_EQ(notices(), (std::vector<Notice> {{2, 8}}));
}

// ---- Notices to the main test program -------------------------------------------------------

TEST_F(PlaybackTest, ChangesOfStateAndSpeedArePostedToTheMainTestProgram)
{
    startMainProgram();
    start(secondsRun(30));
    button(4); // while stopped: only the jump, announced as stopped
    pass(20);
    button(1);
    pass(20);
    button(4);
    pass(20);
    pass(20); // nothing changed
    button(3); // paused at speed 8, from 16
    pass(20);
    button(5); // as the press announces itself, at the same speed: nothing
    pass(20);
    mode(0); // the tick does nothing any more and tells the stopped state once
    pass(20);
    pass(20);
    EXPECT_EQ(notices(), (std::vector<Notice> {{2, 8}, {1, 16}, {3, 8}, {2, 8}}));
}

TEST_F(PlaybackTest, StateIsRememberedAsNotifiedWhenNoMainTestProgramIsRegistered)
{
    startMainProgram(false);
    start(secondsRun(30));
    button(1);
    button(4);
    pass(20); // (1, 16) with nobody to tell
    registerMainProgram();
    pass(20);
    button(3);
    pass(20);
    EXPECT_EQ(notices(), (std::vector<Notice> {{3, 8}}));
}

// ---- The end of the data --------------------------------------------------------------------

TEST_F(PlaybackTest, PlayOnceStopsAtTheEndAndOtherModesLoop)
{
    for (const std::int16_t playbackMode : {1, 2, -1}) {
        SCOPED_TRACE(playbackMode);
        startMainProgram();
        qktestdata::TestData data = secondsRun(5);
        putWord(data.lines[0], 40, 111);
        start(data, playbackMode);
        button(1);
        pass(3500);
        const std::vector<std::uint8_t> before = frameCopy();
        ASSERT_EQ(stampTime(before), TenOClock + 3500);
        pass(1000); // beyond the last line
        if (playbackMode == 1) {
            // The step that finds the end writes no frame: the last one played stays.
            EXPECT_EQ(frameCopy(), before);
            pass(1000);
            EXPECT_EQ(frameCopy(), before);
            EXPECT_EQ(notices(), (std::vector<Notice> {{2, 8}}));
            button(1); // from the start again
            pass(1000);
            EXPECT_EQ(stampTime(frame()), TenOClock + 1000);
        } else {
            EXPECT_EQ(stampTime(frame()), TenOClock);
            EXPECT_EQ(frameWord(frame(), 40), 111);
            pass(1000);
            EXPECT_EQ(stampTime(frame()), TenOClock + 1000);
            EXPECT_TRUE(notices().empty());
        }
        playbackExit();
        stopMainProgram();
    }
}

TEST_F(PlaybackTest, BackwardLoopsRestartFromTheLastLine)
{
    start(secondsRun(5));
    button(5);
    pass(3000);
    EXPECT_EQ(stampTime(frame()), TenOClock + 1000);
    pass(2000);
    EXPECT_EQ(stampTime(frame()), TenOClock + 4000);
    pass(500);
    EXPECT_EQ(stampTime(frame()), TenOClock + 3500);
}

TEST_F(PlaybackTest, TestsThatRunPastMidnightPlayThrough)
{
    qktestdata::TestData data
            = runAt({23 * Hour + 59 * Minute, 23 * Hour + 59 * Minute + 30000, 0, 30000, Minute});
    putWord(data.lines[2], 40, 222);
    putWord(data.lines[3], 40, 333);
    putWord(data.lines[4], 40, 444);
    start(data, 1);
    button(1);
    pass(75000);
    EXPECT_EQ(stampTime(frame()), 15000); // 00:00:15
    EXPECT_EQ(frameWord(frame(), 40), 277); // halfway from 00:00:00 to 00:00:30
    pass(44000);
    EXPECT_EQ(stampTime(frame()), 59000); // 120 s in all: still playing
    EXPECT_EQ(frameWord(frame(), 40), 440); // 29/30 of the way from 333 to 444
    const std::vector<std::uint8_t> last = frameCopy();
    pass(2000);
    EXPECT_EQ(frameCopy(), last);
    // Played once to its end, the run starts again from its first line.
    button(1);
    pass(20);
    EXPECT_EQ(stampTime(frame()), 23 * Hour + 59 * Minute + 20);
}

// ---- Refusals, exit ------------------------------------------------------------------------

TEST_F(PlaybackTest, TestsWithoutTwoUsableLinesOfDifferentTimesAreRefused)
{
    qktestdata::TestData noLines = secondsRun(0);
    qktestdata::TestData onlyComments = secondsRun(3);
    for (std::string &line : onlyComments.lines)
        makeComment(line);
    qktestdata::TestData sameTime = runAt({TenOClock, TenOClock + Second, TenOClock});
    makeComment(sameTime.lines[1]);
    qktestdata::TestData oneDataLine = secondsRun(3);
    makeComment(oneDataLine.lines[0]);
    makeComment(oneDataLine.lines[2]);
    const std::pair<const char *, const qktestdata::TestData *> cases[] = {
            {"no lines", &noLines},
            {"only comment lines", &onlyComments},
            {"first and last usable lines at the same time", &sameTime},
            {"one usable line", &oneDataLine},
    };
    for (const auto &[what, data] : cases) {
        SCOPED_TRACE(what);
        qktest::MessageBoxRecorder boxes;
        EXPECT_EQ(init(save(*data).c_str()), 22);
        const std::vector<platform::MessageBoxRequest> shown = boxes.requests();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Unable to playback data file.  Insufficient data.");
        EXPECT_EQ(shown[0].caption, "Error");
        EXPECT_EQ(shown[0].style & platform::MB_ICONMASK, platform::MB_ICONEXCLAMATION);
        // Playing it reads nothing beyond its lines (the sanitizer build would tell).
        mode(2);
        button(1);
        pass(1000);
        button(5);
        pass(1000);
    }
}

TEST_F(PlaybackTest, LoadFailuresArePassedThrough)
{
    const std::filesystem::path missing = file("missing.qkd");
    const std::filesystem::path notQkd = writeFile("raw.dat", secondsRun(3).rawFile());
    for (const std::filesystem::path &path : {missing, notQkd}) {
        SCOPED_TRACE(path);
        qktest::MessageBoxRecorder boxes;
        const std::int32_t loaded = fn<LoadFn>("QKLoadStoredData")(path.c_str(), 0);
        ASSERT_NE(loaded, 0);
        EXPECT_EQ(init(path.c_str()), loaded);
        EXPECT_TRUE(boxes.requests().empty());
    }
}

TEST_F(PlaybackTest, ExitEndsTheTimerAndPlaybackModeButKeepsTheTest)
{
    start(secondsRun(10));
    button(1);
    pass(1000);
    ASSERT_EQ(playbackExit(), 0);
    EXPECT_EQ(draw(), 1);
    EXPECT_NE(headerPointer(0, 0), nullptr);
    EXPECT_EQ(fn<LinesFn>("QKGetNumQKLIBLoadedDataLines")(), 10);
    const std::vector<std::uint8_t> last = frameCopy();
    mode(2); // even with the mode on again, nothing ticks without the timer
    pass(1000);
    EXPECT_EQ(frameCopy(), last);

    // A new playback makes a new timer and starts stopped at the beginning.
    start(secondsRun(10));
    const std::vector<std::uint8_t> loaded = frameCopy();
    pass(1000);
    EXPECT_EQ(frameCopy(), loaded);
    button(1);
    pass(2000);
    EXPECT_EQ(stampTime(frame()), TenOClock + 2000);
}

// ---- Source 0 during a playback, the draw flag ------------------------------------------------

// Playback mode is on for every mode but 0, whatever the timer does.
TEST_F(PlaybackTest, SourceZeroReadsTheLoadedTestWhilePlaybackModeIsOn)
{
    ASSERT_EQ(init(save(secondsRun(3)).c_str()), 0);
    char *const loadedHeader = headerPointer(1, 0);
    ASSERT_NE(loadedHeader, nullptr);
    const std::string loadedName = name(1, 1);
    ASSERT_NE(loadedName, "------");
    for (const std::int16_t on : {1, 2, -1, 32767}) {
        SCOPED_TRACE(on);
        mode(on);
        EXPECT_EQ(headerPointer(0, 0), nullptr);
        EXPECT_EQ(name(1, 0), loadedName);
    }
    mode(0);
    EXPECT_NE(headerPointer(0, 0), nullptr);
    EXPECT_NE(headerPointer(0, 0), loadedHeader);
    EXPECT_STREQ(name(1, 0), "------"); // no live configuration is loaded
}

TEST_F(PlaybackTest, PlayedFramesValueLikeTheLoadedLines)
{
    // Two lines alike but for their time: any frame between them is the first line at a later
    // time.
    qktestdata::TestData data = secondsRun(3);
    data.lines[1] = data.lines[0];
    putStamp(data.lines[1], TenOClock + Second);
    start(data);
    button(1);
    pass(500);
    ASSERT_EQ(fn<LoadFrameFn>("QKLoadStoredDataFrame")(1, 0), 0);
    std::vector<std::uint16_t> channels;
    for (std::uint16_t c = 1; c <= 171; ++c)
        channels.push_back(c);
    for (std::uint16_t c = 204; c <= 235; ++c)
        channels.push_back(c);
    for (const std::uint16_t c : channels) {
        SCOPED_TRACE(c);
        EXPECT_EQ(value(0, c), value(1, c));
    }
    EXPECT_FLOAT_EQ(value(0, 202), value(1, 202) + 0.5f);
}

TEST_F(PlaybackTest, DrawFlagFollowsJumpsAndReaders)
{
    start(secondsRun(5));
    EXPECT_EQ(draw(), 0);
    button(1);
    pass(20);
    EXPECT_EQ(draw(), 0);
    pass(20);
    EXPECT_EQ(draw(), 1);

    pass(5000); // the end of the data: looping starts again, drawn two ticks later
    EXPECT_EQ(draw(), 0);
    // A reader of the played-back frame through source 0 does not count as drawing.
    value(0, 1);
    EXPECT_EQ(draw(), 0);
    pass(20);
    EXPECT_EQ(draw(), 1);

    // The stopped jumps clear it; the next reader of the loaded test sets it.
    for (const std::int16_t jump : {4, 6}) {
        SCOPED_TRACE(jump);
        button(2);
        button(jump);
        EXPECT_EQ(draw(), 0);
        pass(1000);
        EXPECT_EQ(draw(), 0); // nothing ticks while stopped
        value(1, 1);
        EXPECT_EQ(draw(), 1);
    }
}

// ---- Another process -----------------------------------------------------------------------

// Another program of the suite, which reads the live data with the live header and
// configuration that the communications program wrote: it answers the channels given with the
// values it sees, one per line.
QK_TEST_CHILD(playbackReader)
{
    if (args.size() < 3)
        return 2;
    platform::DynamicLibrary library = qktest::loadInterfaceLibrary();
    if (!library.isLoaded())
        return 3;
    auto writeShared = library.function<WriteSharedFn *>("QKWriteSharedData");
    auto loadConfig = library.function<LoadConfigFn *>("QKLoadConfig");
    auto value = library.function<ValueFn *>("QKGetChannelValue");
    if (!writeShared || !loadConfig || !value)
        return 4;
    std::ifstream headerFile(args[0], std::ios::binary);
    const std::string header((std::istreambuf_iterator<char>(headerFile)),
                             std::istreambuf_iterator<char>());
    writeShared(1, header.data(), static_cast<std::int32_t>(header.size()));
    if (loadConfig(args[1].c_str(), 0, 0) != 0)
        return 5;
    std::ofstream out(args[2]);
    for (std::size_t i = 3; i < args.size(); ++i)
        out << floatBits(value(0, static_cast<std::uint16_t>(std::stoi(args[i])))) << '\n';
    return out ? 0 : 6;
}

TEST_F(PlaybackTest, OtherProcessesSeeThePlayedFramesAsLiveData)
{
    const qktestdata::TestData data = secondsRun(10);
    start(data);
    button(1);
    pass(2500);
    const std::vector<std::uint16_t> channels = {1, 2, 7, 13, 200, 201, 202, 203, 204, 231};
    std::vector<std::string> args
            = {writeFile("header.bin", data.header).string(),
               writeFile("engine.cfa", data.config).string(), file("seen.txt").string()};
    for (const std::uint16_t c : channels)
        args.push_back(std::to_string(c));
    ASSERT_EQ(qktest::runChild("playbackReader", args), 0);

    std::ifstream seen(file("seen.txt"));
    for (const std::uint16_t c : channels) {
        SCOPED_TRACE(c);
        std::uint32_t other = 0;
        ASSERT_TRUE(seen >> other);
        EXPECT_EQ(other, floatBits(value(0, c)));
    }
    EXPECT_FLOAT_EQ(value(0, 202), 2.5f);
}

} // namespace
