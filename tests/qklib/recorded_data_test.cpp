// The test loaded from the data recorded in the controller, and the refresh that appends the
// lines recorded since. The stand-in communications program plays a controller whose memory
// holds a generated engine run; the test decides how many of its lines the controller holds by
// writing live frames, as the communications program does.

#include "support/byte_order.h"
#include "tests/qklib/comms_fixture.h"
#include "tools/testdata/test_data.h"

#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t RunLines = 40;
constexpr std::size_t FrameSize = 678;
// The count sits 2 bytes into the frame's I/O area, which is at 394 in a frame of format 53 and
// later; for older formats the communications program sends it right behind the memories, at
// 262, and the frame's conversion moves it to 394.
constexpr std::size_t IoAreaOffset = 394;
constexpr std::size_t OldIoAreaOffset = 262;
constexpr std::size_t IoAreaCountOffset = 2;
constexpr std::uint16_t TransmissionVersion = 53;

// The 7-byte record of request 201 that asks for recorded line n: its length, subcommand 14 and
// n - 1 big-endian.
std::string recordedLineRecord(std::uint32_t line)
{
    std::string record(7, '\0');
    qkbytes::writeLE32(record.data(), 0, 7);
    record[4] = 14;
    qkbytes::writeBE16(record.data(), 5, static_cast<std::uint16_t>(line - 1));
    return record;
}

void reverseField(std::string &bytes, std::size_t offset, std::size_t width)
{
    std::reverse(bytes.begin() + offset, bytes.begin() + offset + width);
}

// A data header of format 50 as a reader holds it: the controller's header with its five words,
// line count and 23 constants in PC order, everything else as sent.
std::string pcOrderHeader(std::string header, std::uint16_t lineCount)
{
    for (std::size_t offset = 18; offset < 28; offset += 2)
        reverseField(header, offset, 2);
    for (std::size_t i = 0; i < 23; ++i)
        reverseField(header, 3234 + 6 * i, 4);
    qkbytes::writeLE16(header.data(), 755, lineCount);
    return header;
}

struct Refusal
{
    const char *name;
    std::vector<std::string> args;
    std::int32_t result;
};

class RecordedDataTest : public qktest::CommsTest
{
protected:
    void SetUp() override
    {
        CommsTest::SetUp();
        if (HasFatalFailure())
            return;
        qktestdata::Options options;
        options.lineCount = RunLines;
        options.commentEvery = 15;
        data_ = qktestdata::generateEngineRun(options);
        ASSERT_EQ(data_.lines.size(), RunLines);
        ASSERT_EQ(data_.header.size(), 3370u) << "format 50 has the full header";
        load_ = fn<std::int32_t(const char *, std::int32_t)>("QKLoadStoredData");
        refresh_ = fn<std::int32_t()>("QKRefreshRecordedData");
        loadedLines_ = fn<std::int32_t()>("QKGetNumQKLIBLoadedDataLines");
        loadFrame_ = fn<std::int32_t(std::int32_t, std::int32_t)>("QKLoadStoredDataFrame");
        commentLine_ = fn<char *()>("QKGetCommentLine");
        headerPointer_ = fn<char *(std::int32_t, std::int32_t)>("QKGetHeaderPointer");
        value_ = fn<float(std::int32_t, std::uint16_t)>("QKGetChannelValue");
        save_ = fn<std::int32_t(const char *)>("QKSaveMemoryToDDFFile");
        writeShared_ = fn<void(std::int32_t, const char *, std::int32_t)>("QKWriteSharedData");
    }

    // The stand-in as a controller with recorded data: the run in its memory, its configuration
    // for the configuration transfer and its header as the live header. Later arguments win.
    void startController(const std::vector<std::string> &extra = {})
    {
        std::vector<std::string> args
                = {"--status",   "101",
                   "--recorded", writeFile("run.raw", data_.rawFile()).string(),
                   "--config",   writeFile("ENGINE1.cfa", data_.config).string(),
                   "--header",   writeFile("header.bin", data_.header).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        startComms(args);
    }

    // The controller now reports this many recorded lines in its live frames, laid out for the
    // live header's format.
    void setControllerLines(std::uint16_t count)
    {
        const std::uint16_t version = qkbytes::readBE16(data_.header, 757) & 0x7FFF;
        const std::size_t ioArea = version >= TransmissionVersion ? IoAreaOffset : OldIoAreaOffset;
        std::string frame(FrameSize, '\0');
        qkbytes::writeLE16(frame.data(), ioArea + IoAreaCountOffset, count);
        writeShared_(2, frame.data(), static_cast<std::int32_t>(frame.size()));
    }

    // The loaded lines as the library writes them back, behind the header.
    std::string savedLines()
    {
        const std::string path = file("saved.raw").string();
        EXPECT_EQ(save_(path.c_str()), 0);
        const std::string bytes = platform::readWholeFile(path).value_or(std::string());
        return bytes.size() < data_.header.size() ? std::string()
                                                  : bytes.substr(data_.header.size());
    }

    std::string generatedLines(std::uint32_t count) const
    {
        std::string out;
        for (std::uint32_t i = 0; i < count; ++i)
            out += data_.lines.at(i);
        return out;
    }

    // Line n made the current loaded frame: a comment line gives its text, a data line the
    // values the generator put into its measured channels.
    void expectFrameOfLine(std::uint32_t line)
    {
        SCOPED_TRACE("line " + std::to_string(line));
        if (data_.isComment(line)) {
            ASSERT_EQ(loadFrame_(static_cast<std::int32_t>(line), 0), -1);
            const char *text = commentLine_();
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::string(text), data_.commentText(line));
            return;
        }
        ASSERT_EQ(loadFrame_(static_cast<std::int32_t>(line), 0), 0);
        EXPECT_EQ(commentLine_(), nullptr);
        int checked = 0;
        for (const qktestdata::Channel &channel : data_.channels) {
            if (channel.type > 2)
                continue;
            const std::optional<double> expected = data_.expectedValue(line, channel.number);
            if (!expected)
                continue;
            EXPECT_NEAR(value_(1, channel.number), *expected,
                        1e-4 * std::max(1.0, std::fabs(*expected)))
                    << "channel " << channel.number;
            ++checked;
        }
        EXPECT_GT(checked, 0) << "the run has measured channels";
    }

    // The stand-in's lines written since `mark` lines of it had been read.
    std::vector<std::string> requestsSince(std::size_t mark) const
    {
        const std::vector<std::string> all = requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end()};
    }

    // Record lines of that kind whose first field is `first` (any when empty).
    static std::size_t countLines(const std::vector<std::string> &lines, const std::string &kind,
                                  const std::string &first = {})
    {
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](auto &l) {
            const std::vector<std::string> f = fields(l);
            return f.size() >= 2 && f[0] == kind && (first.empty() || f[1] == first);
        }));
    }

    qktestdata::TestData data_;
    std::int32_t (*load_)(const char *, std::int32_t) = nullptr;
    std::int32_t (*refresh_)() = nullptr;
    std::int32_t (*loadedLines_)() = nullptr;
    std::int32_t (*loadFrame_)(std::int32_t, std::int32_t) = nullptr;
    char *(*commentLine_)() = nullptr;
    char *(*headerPointer_)(std::int32_t, std::int32_t) = nullptr;
    float (*value_)(std::int32_t, std::uint16_t) = nullptr;
    std::int32_t (*save_)(const char *) = nullptr;
    void (*writeShared_)(std::int32_t, const char *, std::int32_t) = nullptr;
};

TEST_F(RecordedDataTest, LoadTakesHeaderLinesAndConfigurationFromTheController)
{
    startController();
    ASSERT_EQ(load_(nullptr, 0), 0);
    EXPECT_EQ(loadedLines_(), static_cast<std::int32_t>(RunLines));

    const char *header = headerPointer_(1, 0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(qktest::hexBytes(std::string(header, data_.header.size())),
              qktest::hexBytes(pcOrderHeader(data_.header, RunLines)));

    EXPECT_EQ(savedLines(), generatedLines(RunLines));
    for (const std::uint32_t line : {1u, 2u, 15u, 29u, RunLines})
        expectFrameOfLine(line);
    EXPECT_EQ(loadFrame_(RunLines + 1, 0), 3);

    // The block came by transfer kind 0 and its mapping was let go; the configuration came by
    // kind 13.
    const std::vector<std::string> lines = requests();
    const auto fetch = std::find_if(lines.begin(), lines.end(), [](const std::string &l) {
        return fields(l).at(0) == "transfer" && fields(l).at(1) == "0";
    });
    ASSERT_NE(fetch, lines.end());
    EXPECT_EQ(fields(*fetch).back(), "0");
    ASSERT_NE(fetch + 1, lines.end());
    EXPECT_EQ(fields(*(fetch + 1)), (std::vector<std::string> {"done", fields(*fetch).at(2)}));
    EXPECT_EQ(countLines(lines, "transfer", "13"), 1u);
}

TEST_F(RecordedDataTest, LoadHoldsOnlyTheLinesTheControllerReports)
{
    startController();
    setControllerLines(25);
    ASSERT_EQ(load_(nullptr, 0), 0);
    EXPECT_EQ(loadedLines_(), 25);
    const char *header = headerPointer_(1, 0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(qkbytes::readLE16(std::string_view(header, data_.header.size()), 755), 25u);
    EXPECT_EQ(savedLines(), generatedLines(25));
    EXPECT_EQ(loadFrame_(26, 0), 3);
}

TEST_F(RecordedDataTest, FailedLoadLeavesNoTest)
{
    EXPECT_EQ(load_(nullptr, 0), 1) << "no communications program";
    EXPECT_EQ(loadedLines_(), 0);

    const std::size_t linesBytes = generatedLines(RunLines).size();
    for (const Refusal &c :
         {Refusal {"link up without recorded data", {"--status", "100"}, 1},
          Refusal {"recorded data transfer busy", {"--transfer-answer", "0=1"}, 2},
          Refusal {"recorded data transfer refused", {"--transfer-answer", "0=7"}, 3},
          Refusal {"block one byte short of its last line", {"--short-transfer", "0=1"}, 3},
          Refusal {"block ending inside the header",
                   {"--short-transfer", "0=" + std::to_string(linesBytes + 1000)},
                   3},
          Refusal {"configuration transfer fails", {"--transfer-answer", "13=1"}, 6}}) {
        SCOPED_TRACE(c.name);
        // A test loaded before is given up by the load that fails.
        startController();
        setControllerLines(RunLines);
        ASSERT_EQ(load_(nullptr, 0), 0);
        ASSERT_EQ(loadedLines_(), static_cast<std::int32_t>(RunLines));
        stopComms();

        startController(c.args);
        setControllerLines(RunLines);
        EXPECT_EQ(load_(nullptr, 0), c.result);
        EXPECT_EQ(loadedLines_(), 0);
        EXPECT_EQ(headerPointer_(1, 0), nullptr);
        EXPECT_EQ(loadFrame_(1, 0), 1) << "no test loaded";
        stopComms();
    }
}

TEST_F(RecordedDataTest, RefreshAppendsNewLinesInOrderAndFollowsACut)
{
    startController();
    setControllerLines(25);
    ASSERT_EQ(load_(nullptr, 0), 0);
    ASSERT_EQ(loadedLines_(), 25);

    std::uint32_t held = 25;
    for (const std::uint16_t raised : {31, 40}) {
        SCOPED_TRACE("raised to " + std::to_string(raised));
        const std::size_t mark = requests().size();
        setControllerLines(raised);
        ASSERT_EQ(refresh_(), 0);
        EXPECT_EQ(loadedLines_(), raised);
        EXPECT_EQ(savedLines(), generatedLines(raised));
        expectFrameOfLine(raised);

        // One request for the first new line, then one transfer of kind 15 per line, each
        // mapping let go.
        const std::vector<std::string> asked = requestsSince(mark);
        ASSERT_FALSE(asked.empty());
        const std::vector<std::string> request = fields(asked.front());
        ASSERT_EQ(request.size(), 6u) << asked.front();
        EXPECT_EQ(request[0], "link");
        EXPECT_EQ(request[1], "201");
        EXPECT_EQ(request[4], qktest::hexBytes(recordedLineRecord(held + 1)));
        EXPECT_EQ(request[5], "0");
        EXPECT_EQ(countLines(asked, "link", "201"), 1u);
        EXPECT_EQ(countLines(asked, "transfer", "15"), raised - held);
        EXPECT_EQ(countLines(asked, "done"), raised - held);
        held = raised;
    }

    // The controller's memory was cut: the loaded lines follow without asking for anything.
    const std::size_t mark = requests().size();
    setControllerLines(12);
    ASSERT_EQ(refresh_(), 0);
    EXPECT_EQ(loadedLines_(), 12);
    EXPECT_EQ(savedLines(), generatedLines(12));
    EXPECT_EQ(loadFrame_(13, 0), 3);
    ASSERT_EQ(refresh_(), 0) << "nothing new";
    EXPECT_EQ(loadedLines_(), 12);
    const std::vector<std::string> asked = requestsSince(mark);
    EXPECT_EQ(countLines(asked, "link", "201"), 0u);
    EXPECT_EQ(countLines(asked, "transfer", "15"), 0u);
}

TEST_F(RecordedDataTest, RefreshWithoutATestLoadsTheRecordedData)
{
    startController();
    ASSERT_EQ(refresh_(), 0);
    EXPECT_EQ(loadedLines_(), static_cast<std::int32_t>(RunLines));
    EXPECT_EQ(savedLines(), generatedLines(RunLines));
    EXPECT_EQ(countLines(requests(), "transfer", "0"), 1u);
}

TEST_F(RecordedDataTest, FailedRefreshKeepsTheLoadedLines)
{
    for (const Refusal &c :
         {Refusal {"line request busy", {"--busy", "201"}, 2},
          Refusal {"line request refused", {"--answer", "201=5"}, 13},
          Refusal {"line request without slot", {"--answer", "201=3"}, 5},
          Refusal {"line request failed", {"--answer", "201=4"}, 3},
          Refusal {"line transfer busy", {"--transfer-answer", "15=1"}, 2},
          Refusal {"line block one byte short", {"--short-transfer", "15=1"}, 3}}) {
        SCOPED_TRACE(c.name);
        startController(c.args);
        setControllerLines(25);
        ASSERT_EQ(load_(nullptr, 0), 0);
        setControllerLines(31);
        EXPECT_EQ(refresh_(), c.result);
        EXPECT_EQ(loadedLines_(), 25);
        EXPECT_EQ(savedLines(), generatedLines(25));
        stopComms();
    }
}

TEST_F(RecordedDataTest, RefreshBeyondWhatTheControllerHoldsFailsAndRecovers)
{
    startController();
    setControllerLines(25);
    ASSERT_EQ(load_(nullptr, 0), 0);

    // The frames claim more lines than the controller's memory has: the fetch of the first
    // missing one is answered 3.
    setControllerLines(RunLines + 5);
    EXPECT_EQ(refresh_(), 3);
    const std::vector<std::string> lines = requests();
    const auto last = std::find_if(lines.rbegin(), lines.rend(), [](const std::string &l) {
        return fields(l).at(0) == "transfer" && fields(l).at(1) == "15";
    });
    ASSERT_NE(last, lines.rend());
    EXPECT_EQ(fields(*last).back(), "3");
    // Whatever arrived before is the run's own lines.
    const std::int32_t kept = loadedLines_();
    EXPECT_GE(kept, 25);
    EXPECT_LE(kept, static_cast<std::int32_t>(RunLines));
    EXPECT_EQ(savedLines(), generatedLines(static_cast<std::uint32_t>(kept)));

    // Once the frames agree with the memory again, a refresh completes the run.
    setControllerLines(RunLines);
    ASSERT_EQ(refresh_(), 0);
    EXPECT_EQ(loadedLines_(), static_cast<std::int32_t>(RunLines));
    EXPECT_EQ(savedLines(), generatedLines(RunLines));
}

} // namespace
