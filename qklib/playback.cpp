// The playback of the loaded test: its timer, the transport buttons, the search for the two
// recorded lines around the playback time and the interpolated frame written into the live
// frame.

#include "qklib/playback.h"

#include "qklib/channel_model.h"
#include "qklib/live_data.h"
#include "qklib/loaded_data.h"
#include "qklib/peer_messages.h"
#include "qklib/playback_state.h"
#include "qklib/process_registry.h"
#include "qklib/segments.h"

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "support/byte_order.h"
#include "support/controller_numbers.h"
#include "support/controller_stamp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace qklib {
namespace {

constexpr std::uint32_t TickInterval = 20;
constexpr std::int64_t DayMs = 86400000;
constexpr std::int32_t RealTimeSpeed = 8;
constexpr std::int32_t SlowestSpeed = 1;
constexpr std::int32_t FastestSpeed = 64;
constexpr std::int32_t PlayOnceMode = 1;
constexpr std::int32_t MainTestProgram = 2;

constexpr std::int32_t TimerFailed = 20;
constexpr std::int32_t TooLittleData = 22;

// What a step did: moved (or rightly stood still), reached the end of a play-once run, found no
// loaded test, or found playback mode off.
enum class StepResult { Done, Ended, NoTest, ModeOff };

enum class State { Playing, Paused, Stopped };
enum class Direction { Forward, Backward };

// The state codes of PlaybackStateMessage. The buttons 1, 2, 3 and 5 have the numbers of the
// codes they lead to.
constexpr std::int32_t PlayingForwardCode = 1;
constexpr std::int32_t StoppedCode = 2;
constexpr std::int32_t PausedCode = 3;
constexpr std::int32_t PlayingBackwardCode = 5;

enum Button : std::int16_t {
    PlayForwardButton = 1,
    StopButton = 2,
    PauseButton = 3,
    FasterForwardButton = 4,
    PlayBackwardButton = 5,
    FasterBackwardButton = 6,
};

// Where the line fields sit: lines of format 50 and later, and older ones.
constexpr std::size_t StampOffset = 24;
constexpr std::size_t PackedHundredthsOffset = StampOffset + 4;
constexpr std::size_t WordsOffset = 40;
constexpr std::size_t OldClockOffset = 18;
constexpr std::size_t OldWordsOffset = 30;
constexpr std::size_t InterpolatedWords = 72;
constexpr std::size_t FrequencyChannels = 6;
constexpr std::uint16_t ExtraWordsFirstVersion = 40;
constexpr std::array<std::size_t, 2> OldExtraWords = {244, 248};
constexpr std::array<std::size_t, 2> ExtraWords = {258, 266};
constexpr std::uint8_t OldAfternoonBit = 0x80;

struct Playback
{
    std::uint32_t timerId = 0;
    // Milliseconds since midnight of the first and the last usable line; the last counts a day
    // more when the test runs past midnight.
    std::int64_t firstTime = 0;
    std::int64_t lastTime = 0;
    // The position, from the first line going forward and from the last going backward.
    std::uint32_t elapsed = 0;
    // The tick count at which elapsed was 0 at the present speed.
    std::uint32_t startTick = 0;
    // Index (from 0) where the next line search starts.
    std::uint32_t currentLine = 0;
    State state = State::Stopped;
    Direction direction = Direction::Forward;
    std::int32_t speed = RealTimeSpeed;
    std::int32_t lastNotifiedState = StoppedCode;
    std::int32_t lastNotifiedSpeed = RealTimeSpeed;
    std::uint16_t drawCounter = 0;
};

Playback playback;

using qkbytes::asText;

bool olderFormat(std::uint16_t version)
{
    return version < PcOrderVersion;
}

// The lines are read in the format of the test that is loaded now, whatever was loaded when
// the playback started.
std::uint16_t formatVersion()
{
    return loadedFormatVersion();
}

// ---- Lines and their times ----------------------------------------------------------------

std::uint32_t lineCount()
{
    return loadedLineCount();
}

std::uint32_t lastLine()
{
    return lineCount() == 0 ? 0 : lineCount() - 1;
}

std::span<const std::uint8_t> lineAt(std::uint32_t index)
{
    return loadedLine(index + 1);
}

// A data line whose comment flag is 0 (a flag beyond the line counts as 0) and that holds its
// time.
bool usable(std::span<const std::uint8_t> line, std::uint16_t version)
{
    const std::size_t timeEnd = olderFormat(version) ? OldClockOffset + 4 : StampOffset + 12;
    const std::size_t flag = olderFormat(version) ? OldCommentFlagOffset : CommentFlagOffset;
    if (line.size() < timeEnd)
        return false;
    return line.size() <= flag || line[flag] == 0;
}

// The time of day of a line in milliseconds, as recorded (before any day is added).
std::int64_t recordedTime(std::span<const std::uint8_t> line, std::uint16_t version)
{
    if (olderFormat(version)) {
        // The hour byte holds a 12-hour clock with the afternoon flag in bit 7; 12 without
        // the flag is midnight, 12 with it noon, as the seconds of the day read it.
        const std::uint8_t hourByte = line[OldClockOffset];
        const std::int64_t hours
                = (hourByte & 0x7F) % 12 + ((hourByte & OldAfternoonBit) ? 12 : 0);
        return hours * 3600000 + std::int64_t(line[OldClockOffset + 1]) * 60000
                + std::int64_t(line[OldClockOffset + 2]) * 1000
                + std::int64_t(line[OldClockOffset + 3]) * 10;
    }
    const std::optional<ControllerStamp> stamp = ControllerStampAt(asText(line), StampOffset);
    if (!stamp)
        return 0;
    ControllerTime time;
    DecodeControllerStamp(time, *stamp);
    // Whole fields, so that a line's time is exact to the hundredth.
    const auto hours = static_cast<std::int64_t>(ControllerStampHour(*stamp));
    return hours * 3600000 + std::int64_t(time.minutes) * 60000 + std::int64_t(time.seconds) * 1000
            + std::int64_t(time.hundredths) * 10;
}

// A line's time on the playback's axis: times below the first line's belong to the next day.
std::int64_t lineTime(std::uint32_t index)
{
    const std::int64_t time = recordedTime(lineAt(index), formatVersion());
    return time < playback.firstTime ? time + DayMs : time;
}

// The first usable line from `from` in the direction of `step` (+1 or -1), within the lines.
std::optional<std::uint32_t> usableFrom(std::int64_t from, int step)
{
    const std::int64_t count = lineCount();
    for (std::int64_t i = from; i >= 0 && i < count; i += step) {
        if (usable(lineAt(static_cast<std::uint32_t>(i)), formatVersion()))
            return static_cast<std::uint32_t>(i);
    }
    return std::nullopt;
}

std::uint64_t span()
{
    return playback.lastTime > playback.firstTime
            ? static_cast<std::uint64_t>(playback.lastTime - playback.firstTime)
            : 0;
}

// ---- Finding the lines --------------------------------------------------------------------

struct Segment
{
    std::uint32_t earlier = 0;
    std::uint32_t later = 0;
    double fraction = 0.0;
    std::int64_t target = 0;
};

double fractionBetween(std::int64_t target, std::int64_t earlier, std::int64_t later)
{
    if (later == earlier)
        return 0.0;
    const double f = double(target - earlier) / double(later - earlier);
    // A search that starts beyond the target (after a jump) shows the line it starts from
    // rather than extrapolating past a recorded value.
    return std::clamp(f, 0.0, 1.0);
}

// Steps from the current line in the playback's direction to the two usable lines around the
// target time. Where no usable line lies beyond in that direction, the outermost usable line is
// shown as it is. Nothing when the test holds no usable line.
std::optional<Segment> findSegment()
{
    if (lineCount() == 0)
        return std::nullopt;
    const std::int64_t start = std::min(playback.currentLine, lastLine());
    Segment segment;
    if (playback.direction == Direction::Forward) {
        segment.target = playback.firstTime + playback.elapsed;
        std::optional<std::uint32_t> from = usableFrom(start, +1);
        if (!from)
            from = usableFrom(start, -1);
        if (!from)
            return std::nullopt;
        std::uint32_t earlier = *from;
        std::optional<std::uint32_t> later = usableFrom(std::int64_t(earlier) + 1, +1);
        while (later && lineTime(*later) < segment.target) {
            earlier = *later;
            later = usableFrom(std::int64_t(earlier) + 1, +1);
        }
        segment.earlier = earlier;
        segment.later = later.value_or(earlier);
        playback.currentLine = earlier;
    } else {
        segment.target = playback.lastTime - playback.elapsed;
        std::optional<std::uint32_t> from = usableFrom(start, -1);
        if (!from)
            from = usableFrom(start, +1);
        if (!from)
            return std::nullopt;
        std::uint32_t later = *from;
        std::optional<std::uint32_t> earlier = usableFrom(std::int64_t(later) - 1, -1);
        while (earlier && lineTime(*earlier) > segment.target) {
            later = *earlier;
            earlier = usableFrom(std::int64_t(later) - 1, -1);
        }
        segment.later = later;
        segment.earlier = earlier.value_or(later);
        playback.currentLine = later;
    }
    segment.fraction
            = fractionBetween(segment.target, lineTime(segment.earlier), lineTime(segment.later));
    return segment;
}

// ---- Writing the frame --------------------------------------------------------------------

using Frame = std::array<std::uint8_t, FrameSize>;

char *chars(Frame &frame)
{
    return reinterpret_cast<char *>(frame.data());
}

struct Lines
{
    std::string_view a; // the earlier line
    std::string_view b; // the later line
    double f = 0.0;
    std::size_t size = 0; // the bytes both lines hold, at most a frame's

    bool holds(std::size_t offset, std::size_t width) const { return offset + width <= size; }
};

void interpolateWord(Frame &frame, const Lines &lines, std::size_t offset)
{
    if (!lines.holds(offset, 2))
        return;
    const auto a = static_cast<std::int16_t>(qkbytes::readBE16(lines.a, offset));
    const auto b = static_cast<std::int16_t>(qkbytes::readBE16(lines.b, offset));
    const double value = a * (1.0 - lines.f) + b * lines.f;
    const auto word = static_cast<std::int16_t>(std::trunc(value));
    qkbytes::writeBE16(chars(frame), offset, static_cast<std::uint16_t>(word));
}

// Period counts interpolate as frequencies (their reciprocals); a zero count adds nothing.
void interpolatePeriodCount(Frame &frame, const Lines &lines, std::size_t offset)
{
    if (!lines.holds(offset, 4))
        return;
    const std::uint32_t a = qkbytes::readBE32(lines.a, offset);
    const std::uint32_t b = qkbytes::readBE32(lines.b, offset);
    double rate = 0.0;
    if (a != 0)
        rate += (1.0 - lines.f) / a;
    if (b != 0)
        rate += lines.f / b;
    // Rounded, not cut: 1 / (1 / 93) comes out a hair below 93, and a count must play back as
    // recorded when both lines hold it.
    std::uint32_t count = 0;
    if (rate > 0.0) {
        const double periods = std::floor(1.0 / rate + 0.5);
        count = periods >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(periods);
    }
    qkbytes::writeBE32(chars(frame), offset, count);
}

// Older lines keep a range code and a 16-bit count; the frequencies interpolate and are
// encoded back.
void interpolateRangeCount(Frame &frame, const Lines &lines, std::size_t offset)
{
    if (!lines.holds(offset, 3))
        return;
    const double a = ControllerFrequency(qkbytes::byteAt(lines.a, offset),
                                         qkbytes::readBE16(lines.a, offset + 1));
    const double b = ControllerFrequency(qkbytes::byteAt(lines.b, offset),
                                         qkbytes::readBE16(lines.b, offset + 1));
    ControllerFrequencyCount encoded;
    ControllerFrequencyEncode(encoded, a * (1.0 - lines.f) + b * lines.f);
    frame[offset] = encoded.code;
    qkbytes::writeBE16(chars(frame), offset + 1, encoded.count);
}

struct TimeOfDay
{
    std::int64_t hours = 0; // 0 to 23
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
    std::int64_t hundredths = 0;
};

// A time of day in milliseconds (0 to a day).
TimeOfDay timeOfDay(std::int64_t t)
{
    return {t / 3600000, t / 60000 % 60, t / 1000 % 60, t % 1000 / 10};
}

// The frame's time in the form its line was recorded in.
void writeTime(Frame &frame, const Lines &lines, std::int64_t target, std::uint16_t version)
{
    const std::int64_t t = ((target % DayMs) + DayMs) % DayMs;
    const TimeOfDay time = timeOfDay(t);
    const bool afternoon = time.hours >= 12;
    if (olderFormat(version)) {
        if (!lines.holds(OldClockOffset, 4))
            return;
        // The hours of the day's half with the afternoon flag, as the controller records them.
        frame[OldClockOffset]
                = static_cast<std::uint8_t>(time.hours % 12 | (afternoon ? OldAfternoonBit : 0));
        frame[OldClockOffset + 1] = static_cast<std::uint8_t>(time.minutes);
        frame[OldClockOffset + 2] = static_cast<std::uint8_t>(time.seconds);
        frame[OldClockOffset + 3] = static_cast<std::uint8_t>(time.hundredths);
        return;
    }
    if (!lines.holds(StampOffset, 12))
        return;
    const std::optional<ControllerStamp> stamp = ControllerStampAt(lines.a, StampOffset);
    const bool packed = stamp && (*stamp)[0] == 0x7F && (*stamp)[1] == 0xFF && (*stamp)[2] == 0xFF
            && (*stamp)[3] == 0xFF;
    if (packed) {
        // Hundredths since midnight; the day number stays the earlier line's.
        qkbytes::writeBE32(chars(frame), PackedHundredthsOffset,
                           static_cast<std::uint32_t>(t / 10));
        return;
    }
    // A 12-hour clock: 0 is 12, and from noon on the afternoon flag is set.
    std::int64_t hours12 = time.hours > 12 ? time.hours - 12 : time.hours;
    if (hours12 == 0)
        hours12 = 12;
    qkbytes::writeBE16(chars(frame), StampOffset, static_cast<std::uint16_t>(time.hundredths));
    frame[StampOffset + 2] = afternoon ? 1 : 0;
    frame[StampOffset + 3] = static_cast<std::uint8_t>(time.seconds);
    frame[StampOffset + 4] = static_cast<std::uint8_t>(time.minutes);
    frame[StampOffset + 5] = static_cast<std::uint8_t>(hours12);
}

// Builds the frame between the segment's lines in a frame of this process, converts it as a
// loaded frame, and only then copies it whole into the live frame, so that readers in every
// process only ever see converted frames. What the lines do not cover (the I/O area) keeps what
// the live frame held.
void writeFrame(const Segment &segment)
{
    const std::span<std::uint8_t> live = segmentBytes(LiveFrameSegment);
    if (live.size() < FrameSize)
        return;
    const std::uint16_t version = formatVersion();
    const std::span<const std::uint8_t> a = lineAt(segment.earlier);
    const std::span<const std::uint8_t> b = lineAt(segment.later);
    Lines lines {asText(a), asText(b), segment.fraction,
                 std::min({a.size(), b.size(), FrameSize})};

    Frame frame;
    std::memcpy(frame.data(), live.data(), FrameSize);
    std::memcpy(frame.data(), a.data(), lines.size);

    const std::size_t words = olderFormat(version) ? OldWordsOffset : WordsOffset;
    for (std::size_t i = 0; i < InterpolatedWords; ++i)
        interpolateWord(frame, lines, words + 2 * i);
    for (std::size_t i = 0; i < FrequencyChannels; ++i) {
        if (olderFormat(version))
            interpolateRangeCount(frame, lines, 3 * i);
        else
            interpolatePeriodCount(frame, lines, 4 * i);
    }
    if (version >= ExtraWordsFirstVersion && version <= PcOrderVersion) {
        for (std::size_t offset : olderFormat(version) ? OldExtraWords : ExtraWords)
            interpolateWord(frame, lines, offset);
    }
    writeTime(frame, lines, segment.target, version);
    if (!olderFormat(version))
        ProcessCurrentFrame(frame, false);
    // Readers take the live frame without a lock; one copy of the whole converted block keeps
    // them from ever seeing a frame half in the controller's order. (There are no thread
    // priorities to raise around it here.)
    std::memcpy(live.data(), frame.data(), FrameSize);
}

// ---- Stepping and notices -----------------------------------------------------------------

void clearDraw()
{
    setPlaybackDrawFlag(false);
    playback.drawCounter = 0;
}

// Scales the time since the last step to the playback's speed (8 is real time).
std::uint32_t scaledDelta(std::uint32_t delta)
{
    if (playback.speed == RealTimeSpeed)
        return delta;
    const double scaled = std::floor(double(delta) * playback.speed * 0.125);
    return scaled >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(scaled);
}

StepResult step()
{
    if (playbackModeValue() == 0)
        return StepResult::ModeOff;
    if (!testLoaded())
        return StepResult::NoTest;
    if (playback.state != State::Playing)
        return StepResult::Done;
    const std::uint32_t now = platform::tickCount();
    const std::uint32_t delta = scaledDelta(now - playback.startTick - playback.elapsed);
    const std::uint64_t position = std::uint64_t(playback.elapsed) + delta;
    if (position > span()) {
        clearDraw();
        if (playbackModeValue() == PlayOnceMode) {
            playback.state = State::Stopped;
            playback.currentLine = 0;
            playback.elapsed = 0;
            return StepResult::Ended;
        }
        playback.elapsed = 0;
        playback.startTick = now;
        playback.currentLine = playback.direction == Direction::Forward ? 0 : lastLine();
    } else {
        playback.elapsed = static_cast<std::uint32_t>(position);
        playback.startTick = now - playback.elapsed;
    }
    if (const std::optional<Segment> segment = findSegment())
        writeFrame(*segment);
    if (!playbackDrawFlag() && ++playback.drawCounter >= 2) {
        setPlaybackDrawFlag(true);
        playback.drawCounter = 0;
    }
    return StepResult::Done;
}

std::int32_t stateCode(StepResult result)
{
    if (result != StepResult::Done)
        return StoppedCode;
    switch (playback.state) {
    case State::Playing:
        return playback.direction == Direction::Forward ? PlayingForwardCode : PlayingBackwardCode;
    case State::Paused:
        return PausedCode;
    case State::Stopped:
        break;
    }
    return StoppedCode;
}

void tick()
{
    const std::int32_t code = stateCode(step());
    if (code != playback.lastNotifiedState || playback.speed != playback.lastNotifiedSpeed) {
        if (const std::uint32_t window = QKGetWinHandle(MainTestProgram))
            platform::postMessage(window, PlaybackStateMessage, static_cast<std::uint32_t>(code),
                                  playback.speed);
    }
    // Remembered whether or not a main test program was there to be told.
    playback.lastNotifiedState = code;
    playback.lastNotifiedSpeed = playback.speed;
}

// ---- Buttons --------------------------------------------------------------------------------

// Turns the position around so that the same point of the test is shown in the other direction.
void mirror(std::uint32_t now)
{
    playback.elapsed = static_cast<std::uint32_t>(
            span() - std::min<std::uint64_t>(playback.elapsed, span()));
    playback.startTick = now - playback.elapsed;
}

void play(Direction direction, std::uint32_t now)
{
    const bool turning = playback.direction != direction;
    if (playback.state == State::Playing) {
        if (turning)
            mirror(now);
    } else {
        if (playback.elapsed != 0 && turning)
            mirror(now);
        playback.startTick = now - playback.elapsed;
    }
    playback.state = State::Playing;
    playback.direction = direction;
    playback.currentLine = direction == Direction::Forward ? 0 : lastLine();
    playback.speed = RealTimeSpeed;
}

// Faster in the button's direction; against it, slower, and turning round from the slowest.
void faster(Direction direction, std::uint32_t now)
{
    switch (playback.state) {
    case State::Playing:
        if (playback.direction == direction) {
            if (playback.speed < FastestSpeed)
                playback.speed *= 2;
        } else if (playback.speed > SlowestSpeed) {
            playback.speed /= 2;
        } else {
            mirror(now);
            playback.direction = direction;
            playback.currentLine = direction == Direction::Forward ? 0 : lastLine();
        }
        break;
    case State::Paused:
        play(direction, now);
        break;
    case State::Stopped:
        playback.currentLine = direction == Direction::Forward ? lastLine() : 0;
        playback.elapsed = 0;
        clearDraw();
        break;
    }
}

} // namespace

void PreparePlayback()
{
    playback.currentLine = 0;
    step();
}

} // namespace qklib

QK_EXPORT std::int32_t QKPlaybackInit(const char *path)
{
    using namespace qklib;
    if (playback.timerId == 0) {
        playback.timerId = platform::setThreadTimer(TickInterval,
                                                    [](std::uint32_t, std::uint32_t) { tick(); });
        if (playback.timerId == 0) {
            platform::messageBox("Unable to create the Playback timer.", "Error",
                                 platform::MB_OK | platform::MB_ICONEXCLAMATION);
            return TimerFailed;
        }
    }
    const std::int32_t loaded = QKLoadStoredData(path, 1);
    if (loaded != 0)
        return loaded;

    std::int32_t result = 0;
    playback.firstTime = 0;
    playback.lastTime = 0;
    const std::optional<std::uint32_t> first = usableFrom(0, +1);
    const std::optional<std::uint32_t> last = usableFrom(lastLine(), -1);
    const std::int64_t firstTime = first ? recordedTime(lineAt(*first), formatVersion()) : 0;
    const std::int64_t lastTime = last ? recordedTime(lineAt(*last), formatVersion()) : 0;
    if (!first || firstTime == lastTime) {
        platform::messageBox("Unable to playback data file.  Insufficient data.", "Error",
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        result = TooLittleData;
    }
    playback.firstTime = firstTime;
    playback.lastTime = lastTime < firstTime ? lastTime + DayMs : lastTime;
    playback.elapsed = 0;
    playback.startTick = 0;

    playback.currentLine = 0;
    playback.state = State::Stopped;
    playback.direction = Direction::Forward;
    playback.speed = RealTimeSpeed;
    playback.lastNotifiedState = StoppedCode;
    clearDraw();
    return result;
}
QK_EXPORT_ALIAS(QKPlaybackInit)

QK_EXPORT void QKPlaybackMode(std::int16_t mode)
{
    qklib::setPlaybackModeValue(mode);
}
QK_EXPORT_ALIAS(QKPlaybackMode)

QK_EXPORT std::int32_t QKPlaybackButton(std::int16_t button)
{
    using namespace qklib;
    if (button < PlayForwardButton || button > FasterBackwardButton)
        return 1;
    playback.lastNotifiedSpeed = playback.speed;
    playback.lastNotifiedState = button;
    const std::uint32_t now = platform::tickCount();
    switch (button) {
    case PlayForwardButton:
        play(Direction::Forward, now);
        break;
    case StopButton:
        playback.state = State::Stopped;
        playback.speed = RealTimeSpeed;
        break;
    case PauseButton:
        if (playback.state != State::Stopped) {
            playback.state = State::Paused;
            playback.speed = RealTimeSpeed;
        }
        break;
    case FasterForwardButton:
        faster(Direction::Forward, now);
        break;
    case PlayBackwardButton:
        play(Direction::Backward, now);
        break;
    case FasterBackwardButton:
        faster(Direction::Backward, now);
        break;
    default:
        break;
    }
    return 0;
}
QK_EXPORT_ALIAS(QKPlaybackButton)

QK_EXPORT std::int32_t QKPlaybackExit()
{
    using namespace qklib;
    if (playback.timerId != 0)
        platform::killTimer(0, playback.timerId);
    playback.timerId = 0;
    setPlaybackModeValue(0);
    setPlaybackDrawFlag(true);
    return 0;
}
QK_EXPORT_ALIAS(QKPlaybackExit)

QK_EXPORT std::uint8_t QKGetPBDraw()
{
    return qklib::playbackDrawFlag() ? 1 : 0;
}
QK_EXPORT_ALIAS(QKGetPBDraw)

namespace qklib {
namespace {

// The timer's callback is code of this library, so it must not outlive an unload.
[[gnu::destructor]] void endPlaybackTimerAtUnload()
{
    if (playback.timerId != 0)
        platform::killTimer(0, playback.timerId);
    playback.timerId = 0;
}

} // namespace
} // namespace qklib
