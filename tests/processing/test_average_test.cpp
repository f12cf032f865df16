// Averaging saved tests: the common reference range over the tests' lines, the checks of every
// chosen file's bytes, and the averaged lines of both line families against means computed
// here from the same words.

#include "processing/average_range.h"
#include "processing/qkd_handler.h"
#include "processing/test_average.h"

#include "support/byte_order.h"
#include "support/controller_numbers.h"
#include "tests/common/session_fixture.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace average;

namespace {

// ---- The range scan over values given by hand ----

// One test as the library would give it: per line the frame's answer and the value.
struct FakeTest
{
    // Both arrays run side by side, one entry a line, so a comment line needs a placeholder in
    // `values` as well.
    std::vector<std::int32_t> frames; // 0 data, -1 comment, other failures
    std::vector<float> values;
};

FakeTest valuesTest(std::vector<float> values)
{
    FakeTest test;
    test.frames.assign(values.size(), 0);
    test.values = std::move(values);
    return test;
}

std::vector<float> steps(float from, float step, int count)
{
    std::vector<float> out;
    for (int i = 0; i < count; ++i)
        out.push_back(from + step * float(i));
    return out;
}

// Keeps the two things the callbacks share: the test last loaded and the line last framed. The
// callbacks hold a pointer to this object, so it must outlive the source it hands out, and they
// must be called in order: load, then loadFrame, then value. Before a frame was had, `current` is
// 0 and value would read in front of the array.
struct FakeLibrary
{
    std::map<std::string, FakeTest> tests;
    const FakeTest *loaded = nullptr;
    std::int32_t current = 0;

    ReferenceSource source()
    {
        ReferenceSource s;
        s.load = [this](const std::string &path) {
            const auto found = tests.find(path);
            if (found == tests.end())
                return 13;
            loaded = &found->second;
            return 0;
        };
        s.lineCount = [this] { return std::int32_t(loaded->frames.size()); };
        s.loadFrame = [this](std::int32_t line) {
            const std::int32_t answer = loaded->frames[std::size_t(line - 1)];
            // A comment line becomes the current line too, so a value read after answer -1 gives
            // that line's entry. Other failures keep the line before, and a scan that ignored them
            // would read the earlier value again.
            if (answer == 0 || answer == -1)
                current = line;
            return answer;
        };
        s.value = [this](std::uint16_t) { return loaded->values[std::size_t(current - 1)]; };
        return s;
    }
};

struct RangeCase
{
    const char *what;
    std::vector<FakeTest> tests;
    int code;
    // These and `start` are compared only where the code is 0, so the refused cases leave them
    // out.
    float minimum = 0, maximum = 0, interval = 0;
    std::vector<std::int32_t> start = {};
};

FakeTest withComment(FakeTest test, std::size_t at)
{
    test.frames.insert(test.frames.begin() + std::ptrdiff_t(at), -1);
    // 9999 lies far outside the ranges used here, so a scan that took a comment line's value would
    // show it as a wrong maximum or an uneven step.
    test.values.insert(test.values.begin() + std::ptrdiff_t(at), 9999.0f);
    return test;
}

TEST(CommonReferenceRange, FindsTheRangeTheStepAndTheStartLines)
{
    FakeTest frameFailure = valuesTest(steps(1, 1, 50));
    frameFailure.frames[20] = 3;
    // The common range runs from the highest of the files' minimums to the lowest of their
    // maximums, and a start line is the number of lines a file has before it. Shifted: 1..100,
    // -4..120 and 3..62 give 3 to 62, with 2, 7 and 0 lines in front. Descending: 100 down to 2
    // and 90 down to -8 give 2 to 90, and file 1 starts (100 - 90) / 2 = 5 lines in. With a
    // comment line, 1, 2, the comment, 3 and 4 stand before the 5, which is 5 lines again.
    const RangeCase cases[] = {
            {"same grid",
             {valuesTest(steps(1, 1, 100)), valuesTest(steps(1, 1, 100))},
             0,
             1,
             100,
             1,
             {0, 0}},
            {"shifted and longer",
             {valuesTest(steps(1, 1, 100)), valuesTest(steps(-4, 1, 125)),
              valuesTest(steps(3, 1, 60))},
             0,
             3,
             62,
             1,
             {2, 7, 0}},
            {"descending uses the step's size",
             {valuesTest(steps(100, -2, 50)), valuesTest(steps(90, -2, 50))},
             0,
             2,
             90,
             2,
             {5, 0}},
            {"comment lines are skipped and counted in the start line",
             {withComment(valuesTest(steps(1, 1, 40)), 2),
              withComment(valuesTest(steps(5, 1, 40)), 2)},
             0,
             5,
             40,
             1,
             {5, 0}},
            {"a file running the other way is uneven",
             {valuesTest(steps(1, 1, 50)), valuesTest(steps(50, -1, 50))},
             1},
            {"a step that changes in file 2 is uneven",
             {valuesTest(steps(1, 1, 50)), valuesTest({1, 2, 3, 5, 6, 7, 8, 9})},
             1},
            {"file 1 with one data line", {valuesTest({5}), valuesTest(steps(1, 1, 10))}, 2},
            {"file 1 with one data line and a comment",
             {withComment(valuesTest({5}), 0), valuesTest(steps(1, 1, 10))},
             2},
            {"ranges that do not overlap",
             {valuesTest(steps(1, 1, 10)), valuesTest(steps(20, 1, 10))},
             2},
            {"grids that do not line up",
             {valuesTest(steps(1, 2, 50)), valuesTest(steps(2, 2, 50))},
             2},
            {"a frame that cannot be had", {valuesTest(steps(1, 1, 50)), frameFailure}, 3},
    };
    for (const RangeCase &c : cases) {
        FakeLibrary library;
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < c.tests.size(); ++i) {
            paths.push_back("T" + std::to_string(i));
            library.tests[paths.back()] = c.tests[i];
        }
        AverageParams params;
        StartLines start {};
        EXPECT_EQ(FindCommonReferenceRange(paths, 231, library.source(), params, start), c.code)
                << c.what;
        if (c.code != RangeUsable)
            continue;
        EXPECT_EQ(params.rangeMinimum, c.minimum) << c.what;
        EXPECT_EQ(params.rangeMaximum, c.maximum) << c.what;
        EXPECT_EQ(params.interval, c.interval) << c.what;
        for (std::size_t i = 0; i < c.start.size(); ++i)
            EXPECT_EQ(start[i], c.start[i]) << c.what << " file " << i + 1;
    }
}

TEST(CommonReferenceRange, AFileThatCannotBeLoadedGivesCode3)
{
    FakeLibrary library;
    library.tests["A"] = valuesTest(steps(1, 1, 10));
    const std::vector<std::string> paths = {"A", "missing"};
    AverageParams params;
    StartLines start {};
    EXPECT_EQ(FindCommonReferenceRange(paths, 231, library.source(), params, start),
              RangeLoadError);
    EXPECT_EQ(RangeErrorText(RangeNone), "A Common reference channel range does NOT exist.");
}

// ---- Files of generated tests ----

constexpr std::size_t ChannelOrderSize = 3090;

std::string orderBlock(char seed)
{
    std::string block(ChannelOrderSize, '\0');
    // Blocks of two different seeds differ in each byte, because the seed is added to the same
    // pattern before it is cut to eight bits. A comparison therefore tells which file an order
    // came from.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = char((i * 5 + std::size_t(seed)) & 0xFF);
    return block;
}

// `layout` is read once from the fresh `bytes`. A test that later changes the bytes keeps using it
// for positions, which holds as long as nothing in front of those positions moves.
struct SavedTest
{
    qktestdata::TestData run;
    std::string bytes;
    SourceLayout layout;
};

SavedTest makeTest(std::uint16_t version, std::uint32_t lines, std::uint32_t seed,
                   std::uint32_t commentEvery = 0, const std::string &qkdVersion = "1.10")
{
    qktestdata::Options options;
    options.formatVersion = version;
    options.lineCount = lines;
    options.commentEvery = commentEvery;
    options.seed = seed;
    SavedTest test {qktestdata::generateEngineRun(options), {}, {}};
    qktestdata::QkdSections sections;
    sections.config = test.run.config;
    sections.comments = "Averaging test " + std::to_string(seed);
    sections.data = test.run.rawFile();
    sections.channelOrder = orderBlock(char(seed));
    sections.version = qkdVersion;
    test.bytes = qktestdata::qkdImage(sections);
    // A 1.00 image has no channel order. The order block is the image's last part, so cutting its
    // length off the end removes just that.
    if (qkdVersion == "1.00")
        test.bytes.resize(test.bytes.size() - ChannelOrderSize);
    EXPECT_EQ(ReadSourceLayout(test.bytes, test.layout), NoError);
    return test;
}

std::string_view lineOf(const std::string &bytes, const SourceLayout &layout, std::size_t index)
{
    // `index` counts from 0 and includes comment lines. The view points into `bytes`, which has to
    // stay unchanged while the view is used.
    return std::string_view(bytes).substr(layout.LineOffset(index), layout.lineSize);
}

std::int64_t roundedMean(std::int64_t sum, std::size_t n)
{
    return std::int64_t(QKD_HANDLER::RoundHalfAway(double(sum) / double(n)));
}

// The averaged line as this test works it out from the files' lines.
std::string expectedLine(const std::vector<std::string_view> &lines, std::uint16_t version)
{
    // Starting from file 1's line means that fields which no step below touches keep that line's
    // bytes.
    std::string out(lines[0]);
    const std::size_t n = lines.size();
    const auto words = [&](std::size_t from, std::size_t count, bool isSigned) {
        for (std::size_t w = 0; w < count; ++w) {
            std::int64_t sum = 0;
            for (std::string_view line : lines) {
                const std::uint16_t raw = qkbytes::readBE16(line, from + 2 * w);
                // The sign matters to the mean: -1 and 1 give 0 as signed words, but read as 65535
                // and 1 they would give 32768.
                sum += isSigned ? std::int64_t(std::int16_t(raw)) : std::int64_t(raw);
            }
            qkbytes::writeBE16(out.data(), from + 2 * w, std::uint16_t(roundedMean(sum, n)));
        }
    };
    if (version >= 50) {
        // From format 50 a line starts with six 32-bit period counts. A count of 0 takes no part
        // in the sum or the divisor, so 1000 and 0 give 1000, not 500; with no pulse at all the
        // mean is 0 and the division is skipped.
        for (std::size_t k = 0; k < 6; ++k) {
            std::uint64_t sum = 0;
            std::size_t pulses = 0;
            for (std::string_view line : lines)
                if (const std::uint32_t c = qkbytes::readBE32(line, 4 * k); c != 0) {
                    sum += c;
                    ++pulses;
                }
            const std::uint32_t mean = pulses == 0
                    ? 0
                    : std::uint32_t(QKD_HANDLER::RoundHalfAway(double(sum) / double(pulses)));
            qkbytes::writeBE32(out.data(), 4 * k, mean);
        }
        words(40, 70, true);
        // Eleven floats from 214 end at 258, the size RequiredLineSize asks for format 50. They
        // are added up in double and cut to float once at the end; the later comparison is byte
        // for byte, so another way of rounding could fail it.
        for (std::size_t f = 0; f < 11; ++f) {
            double sum = 0;
            for (std::string_view line : lines)
                sum += std::bit_cast<float>(qkbytes::readBE32(line, 214 + 4 * f));
            qkbytes::writeBE32(out.data(), 214 + 4 * f,
                               std::bit_cast<std::uint32_t>(float(sum / double(n))));
        }
    } else {
        // Older lines hold six three-byte entries, a code and a 16-bit count. A count has a
        // meaning only together with its code, so each entry is turned into a frequency, the
        // frequencies are averaged and the mean is encoded again.
        for (std::size_t k = 0; k < 6; ++k) {
            double sum = 0;
            for (std::string_view line : lines)
                sum += ControllerFrequency(std::uint8_t(line[3 * k]),
                                           qkbytes::readBE16(line, 3 * k + 1));
            ControllerFrequencyCount code;
            ControllerFrequencyEncode(code, sum / double(n));
            out[3 * k] = char(code.code);
            qkbytes::writeBE16(out.data(), 3 * k + 1, code.count);
        }
        // 72 words from 30 end at 174, which is where formats below 40 stop averaging; the two
        // later words are read as unsigned.
        words(30, 72, true);
        if (version >= 40) {
            words(232, 1, false);
            words(234, 1, false);
        }
    }
    return out;
}

std::vector<SourceFile> sources(const std::vector<SavedTest> &tests)
{
    std::vector<SourceFile> files;
    // 0 is the validation result of an accepted file, and the name is what shows up in the list
    // added to the comments.
    for (std::size_t i = 0; i < tests.size(); ++i)
        files.push_back({"RUN" + std::to_string(i + 1), tests[i].bytes, 0});
    return files;
}

// With an interval of 1 the span asks for maximum - minimum + 1 lines, so 1 to 4 means four lines.
AverageParams rangeOf(float minimum, float maximum, std::size_t files)
{
    AverageParams params;
    params.fileCount = std::int16_t(files);
    params.referenceChannel = 231;
    params.rangeMinimum = minimum;
    params.rangeMaximum = maximum;
    params.interval = 1.0f;
    return params;
}

// `start` counts the lines skipped in each file. `expectedLines` is the shortest remainder, such
// as 77 from 80 - 3, 90 - 0 and 85 - 7.
struct AverageCase
{
    const char *what;
    std::uint16_t version;
    std::vector<std::uint32_t> lines;
    std::vector<std::int32_t> start;
    std::size_t expectedLines;
};

TEST(BuildAverageImage, AveragesEveryFieldOfTheAlignedLinesOfBothFamilies)
{
    const AverageCase cases[] = {
            {"same grid, format 50", 50, {100, 100}, {0, 0}, 100},
            {"different lengths, format 53", 53, {120, 100}, {0, 0}, 100},
            {"shifted grids, three files, format 51", 51, {80, 90, 85}, {3, 0, 7}, 77},
            {"same grid, format 45", 45, {60, 60}, {0, 0}, 60},
            {"shifted grids, format 40", 40, {70, 75}, {5, 0}, 65},
            {"shifted grids, format 30", 30, {50, 52}, {0, 2}, 50},
    };
    for (const AverageCase &c : cases) {
        std::vector<SavedTest> tests;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            tests.push_back(makeTest(c.version, c.lines[i], std::uint32_t(11 + 7 * i)));
        StartLines start {};
        for (std::size_t i = 0; i < c.start.size(); ++i)
            start[i] = c.start[i];
        const std::vector<SourceFile> files = sources(tests);
        // The range asks for 1000 lines, more than the files hold, so the number of lines is set
        // by the shortest remainder and not by the range.
        const BuildResult result
                = BuildAverageImage(files, rangeOf(1, 1000, files.size()), start, {});
        ASSERT_EQ(result.code, NoError) << c.what;
        ASSERT_EQ(result.lines, c.expectedLines) << c.what;

        SourceLayout out;
        ASSERT_EQ(ReadSourceLayout(result.image, out), NoError) << c.what;
        EXPECT_EQ(out.lineCount, c.expectedLines) << c.what;
        EXPECT_EQ(out.dataOffset, tests[0].layout.dataOffset) << c.what;
        for (std::size_t j = 0; j < c.expectedLines; ++j) {
            std::vector<std::string_view> aligned;
            for (std::size_t i = 0; i < tests.size(); ++i)
                aligned.push_back(lineOf(tests[i].bytes, tests[i].layout, start[i] + j));
            // Every field that is not averaged is file 1's aligned line's own.
            const std::string expected = expectedLine(aligned, c.version);
            // The whole line is compared, so an averaged field at a wrong offset or a changed byte
            // between the fields fails too.
            ASSERT_EQ(lineOf(result.image, out, j), expected) << c.what << " line " << j;
        }
        // The channel order is file 1's, the comments list the files after the text.
        EXPECT_EQ(result.image.substr(result.image.size() - ChannelOrderSize),
                  orderBlock(char(11)))
                << c.what;
        std::string expectedComments = "Averaging test 11\r\n\r\navg[231]: RUN1, RUN2";
        if (tests.size() == 3)
            expectedComments += ", RUN3";
        EXPECT_EQ(std::string(qkbytes::fieldText(result.image, out.commentsOffset, 5280)),
                  expectedComments)
                << c.what;
    }
}

TEST(BuildAverageImage, AveragesTheConstantsOfTheDataHeader)
{
    for (std::uint16_t version : {50, 45}) {
        std::vector<SavedTest> tests = {makeTest(version, 20, 3), makeTest(version, 20, 4)};
        // One data offset serves both files and the result, which works because they share the
        // version and the layout.
        const std::size_t d = tests[0].layout.dataOffset;
        const double values[2] = {10.0, 20.5};
        for (std::size_t t = 0; t < 2; ++t) {
            char *bytes = tests[t].bytes.data();
            // From format 50 the constants are big-endian floats in entries of six bytes from
            // 2772. Older headers have entries of five bytes from 640: a first byte that is not
            // averaged, the exponent at 641 and the 16-bit mantissa at 642. Exponent and mantissa
            // cannot be averaged one by one; (10.0 + 20.5) / 2 = 15.25 holds only for the decoded
            // numbers.
            if (version >= 50) {
                qkbytes::writeBE32(bytes, d + 2772 + 6 * 80,
                                   std::bit_cast<std::uint32_t>(float(values[t])));
            } else {
                std::uint16_t mantissa = 0;
                std::uint8_t exponent = 0;
                DoubleToControllerFloat(values[t], mantissa, exponent);
                bytes[d + 641 + 5 * 3] = char(exponent);
                qkbytes::writeBE16(bytes, d + 642 + 5 * 3, mantissa);
            }
        }
        const BuildResult result = BuildAverageImage(sources(tests), rangeOf(1, 20, 2), {}, {});
        ASSERT_EQ(result.code, NoError);
        const double mean = version >= 50
                ? std::bit_cast<float>(qkbytes::readBE32(result.image, d + 2772 + 6 * 80))
                : ControllerFloatToDouble(qkbytes::readBE16(result.image, d + 642 + 5 * 3),
                                          std::uint8_t(result.image[d + 641 + 5 * 3]));
        EXPECT_NEAR(mean, 15.25, 1e-3) << version;
        // The entry's own first byte is file 1's.
        if (version < 50)
            EXPECT_EQ(result.image[d + 640 + 5 * 3], tests[0].bytes[d + 640 + 5 * 3]);
    }
}

TEST(BuildAverageImage, PeriodCountsOfZeroAreNoPulseAndSumsDoNotOverflow)
{
    // Two counts of 0xFFFFFFF0 add up to more than 32 bits hold, so the last row fails if the sum
    // is kept in the counts' own type. Offset 8, used below, is the third count of the line.
    struct CountCase
    {
        std::uint32_t a, b, mean;
    } cases[] = {
            {1000, 0, 1000},
            {0, 0, 0},
            {1000, 3000, 2000},
            {0xFFFFFFF0u, 0xFFFFFFF0u, 0xFFFFFFF0u},
    };
    for (const CountCase &c : cases) {
        std::vector<SavedTest> tests = {makeTest(50, 5, 1), makeTest(50, 5, 2)};
        for (std::size_t t = 0; t < 2; ++t)
            qkbytes::writeBE32(tests[t].bytes.data(), tests[t].layout.LineOffset(0) + 8,
                               t == 0 ? c.a : c.b);
        const BuildResult result = BuildAverageImage(sources(tests), rangeOf(1, 5, 2), {}, {});
        ASSERT_EQ(result.code, NoError);
        EXPECT_EQ(qkbytes::readBE32(result.image, tests[0].layout.LineOffset(0) + 8), c.mean)
                << c.a << " and " << c.b;
    }
}

TEST(BuildAverageImage, WordsRoundHalfAwayFromZero)
{
    // 1.5 goes to 2 and -1.5 to -2, where adding a half and rounding down would give -1. Two times
    // 32767 needs a sum wider than 16 bits.
    const struct
    {
        std::int16_t a, b, mean;
    } cases[] = {{-1, 1, 0}, {1, 2, 2}, {-1, -2, -2}, {32767, 32767, 32767}};
    for (const auto &c : cases) {
        std::vector<SavedTest> tests = {makeTest(50, 3, 1), makeTest(50, 3, 2)};
        for (std::size_t t = 0; t < 2; ++t)
            qkbytes::writeBE16(tests[t].bytes.data(), tests[t].layout.LineOffset(1) + 40,
                               std::uint16_t(t == 0 ? c.a : c.b));
        const BuildResult result = BuildAverageImage(sources(tests), rangeOf(1, 3, 2), {}, {});
        ASSERT_EQ(result.code, NoError);
        EXPECT_EQ(
                std::int16_t(qkbytes::readBE16(result.image, tests[0].layout.LineOffset(1) + 40)),
                c.mean);
    }
}

TEST(BuildAverageImage, TheSpanIsCutToWhatEveryFileHolds)
{
    // 99.95 shown with one decimal reads back as 100: one line more than the files hold.
    const std::vector<SavedTest> tests = {makeTest(50, 100, 1), makeTest(50, 100, 2)};
    StartLines start {};
    // File 2 skips one line and has 99 left, while the range 1 to 100 asks for 100. The result
    // takes 99 lines, and its header and data have to agree on that for the image to read back.
    start[1] = 1;
    const BuildResult result = BuildAverageImage(sources(tests), rangeOf(1, 100, 2), start, {});
    ASSERT_EQ(result.code, NoError);
    EXPECT_EQ(result.lines, 99U);
    SourceLayout out;
    EXPECT_EQ(ReadSourceLayout(result.image, out), NoError);
}

TEST(BuildAverageImage, AnOlderQkdVersionGivesTheCurrentOneWithTheActiveChannelOrder)
{
    // File 1 leads the result but has no channel order, and file 2's is not used in its place. The
    // order passed in fills the gap, and the version text at offset 4 rises to 1.10, as the image
    // now has the block.
    const std::vector<SavedTest> tests = {makeTest(50, 30, 1, 0, "1.00"), makeTest(50, 30, 2)};
    const std::string active = orderBlock('A');
    const BuildResult result = BuildAverageImage(sources(tests), rangeOf(1, 30, 2), {}, active);
    ASSERT_EQ(result.code, NoError);
    EXPECT_EQ(result.image.substr(4, 4), "1.10");
    SourceLayout out;
    ASSERT_EQ(ReadSourceLayout(result.image, out), NoError);
    EXPECT_TRUE(out.hasChannelOrder);
    EXPECT_EQ(result.image.substr(result.image.size() - ChannelOrderSize), active);
    // Without an order to give it, the file is refused rather than written without one.
    EXPECT_EQ(BuildAverageImage(sources(tests), rangeOf(1, 30, 2), {}, {}).code, WrongVersion);
}

TEST(BuildAverageImage, TheFileListGoesOnlyOverZeroBytesOfTheComments)
{
    std::vector<SavedTest> tests = {makeTest(50, 10, 1), makeTest(50, 10, 2)};
    const std::size_t c = tests[0].layout.commentsOffset;
    // Text on the second comment line, after zeros that are too few for the list.
    tests[0].bytes.replace(c + 20, 6, "Second");
    // The text of 16 characters leaves 4 zero bytes before offset 20, and the list, with its two
    // line ends, needs 24. It is then left out whole and the averaging still succeeds, so existing
    // text is not overwritten.
    const BuildResult crowded = BuildAverageImage(sources(tests), rangeOf(1, 10, 2), {}, {});
    ASSERT_EQ(crowded.code, NoError);
    EXPECT_EQ(crowded.image.substr(c, 5280), tests[0].bytes.substr(c, 5280));

    tests[0].bytes.replace(c + 20, 6, std::string(6, '\0'));
    tests[0].bytes.replace(c + 240, 6, "Second");
    const BuildResult roomy = BuildAverageImage(sources(tests), rangeOf(1, 10, 2), {}, {});
    ASSERT_EQ(roomy.code, NoError);
    EXPECT_EQ(std::string(qkbytes::fieldText(roomy.image, c, 240)),
              "Averaging test 1\r\n\r\navg[231]: RUN1, RUN2");
    EXPECT_EQ(roomy.image.substr(c + 240, 6), "Second");

    // A block without a zero byte has no room at all.
    tests[0].bytes.replace(c, 5280, std::string(5280, 'x'));
    // A full block is no error either; its text passes through unchanged.
    const BuildResult full = BuildAverageImage(sources(tests), rangeOf(1, 10, 2), {}, {});
    ASSERT_EQ(full.code, NoError);
    EXPECT_EQ(full.image.substr(c, 5280), std::string(5280, 'x'));
}

TEST(BuildAverageImage, CommentLinesOutsideTheSpanAreNoObstacle)
{
    const std::vector<SavedTest> tests = {makeTest(50, 40, 1, 0), makeTest(50, 40, 2, 5)};
    // Finds the first comment line of file 2, counted from 1. The limit of 30 leaves room for four
    // lines after it within the 40.
    std::uint32_t comment = 1;
    while (comment <= 40 && !tests[1].run.isComment(comment))
        ++comment;
    ASSERT_LT(comment, 30U);
    StartLines start {};
    // The span of four lines starts right after the comment line (its index is comment - 1).
    start[1] = std::int32_t(comment);
    const BuildResult after = BuildAverageImage(sources(tests), rangeOf(1, 4, 2), start, {});
    EXPECT_EQ(after.code, NoError);
    // The span now covers the indices comment - 3 to comment, so the comment line, at index
    // comment - 1, is the third of its four lines.
    start[1] = std::int32_t(comment) - 3;
    const BuildResult inside = BuildAverageImage(sources(tests), rangeOf(1, 4, 2), start, {});
    EXPECT_EQ(inside.code, CommentInRange);
    EXPECT_FALSE(ErrorText(CommentInRange).empty());
}

// ---- Refusals on small crafted files ----

using Change = std::function<void(std::vector<SavedTest> &, std::vector<SourceFile> &)>;

struct Refusal
{
    const char *what;
    // Changes to file contents go into the tests and are copied to the source files afterwards;
    // `validation` is set on the source files directly.
    Change change;
    int code;
};

void setLineSize(SavedTest &test, std::uint16_t size)
{
    // Changes the size the header claims and leaves the lines as they are. This field is
    // little-endian, unlike the line count at 755 in the same header.
    qkbytes::writeLE16(test.bytes.data(), test.layout.dataOffset + 770, size);
}

TEST(BuildAverageImage, RefusesEveryFileThatDoesNotHoldWhatItSays)
{
    // Each case starts from two matching files of eight lines in format 50 and disturbs one of
    // them, so the expected code belongs to that change. A validation result other than 0 has to
    // be answered even though the bytes are whole.
    const Refusal refusals[] = {
            {"validation: cannot open", [](auto &, auto &f) { f[1].validation = -4; }, OpenError},
            {"validation: version", [](auto &, auto &f) { f[0].validation = -9; }, WrongVersion},
            {"validation: not a QKD file", [](auto &, auto &f) { f[1].validation = -3; }, NotQkd},
            {"validation: short", [](auto &, auto &f) { f[1].validation = -2; }, ReadError},
            {"wrong magic", [](auto &t, auto &) { t[1].bytes[0] = 'X'; }, NotQkd},
            {"other version text", [](auto &t, auto &) { t[0].bytes.replace(4, 4, "1.20"); },
             WrongVersion},
            {"only a head", [](auto &t, auto &) { t[1].bytes.resize(20); }, ReadError},
            {"line size above the frame", [](auto &t, auto &) { setLineSize(t[0], 700); },
             LineSizeMismatch},
            {"line size below the memory floats", [](auto &t, auto &) { setLineSize(t[1], 250); },
             LineSizeMismatch},
            {"line sizes differ",
             [](auto &t, auto &) {
                 t[1] = makeTest(50, 8, 9);
                 setLineSize(t[1], 300);
                 // Each of the eight lines gets room to grow from 266 to 300 bytes, and the
                 // channel order's offset at 20 moves along. File 2 is then consistent by itself,
                 // and only its difference from file 1 can be refused.
                 t[1].bytes.insert(t[1].layout.LineOffset(0), 8 * (300 - 266), '\0');
                 qkbytes::writeLE32(t[1].bytes.data(), 20,
                                    std::uint32_t(t[1].bytes.size() - ChannelOrderSize));
             },
             LineSizeMismatch},
            {"format versions differ", [](auto &t, auto &) { t[1] = makeTest(51, 8, 9); },
             FormatMismatch},
            {"configurations differ",
             [](auto &t, auto &) {
                 const std::size_t at = t[1].layout.configOffset;
                 // The name's position is kept at configOffset + 8 and counts from the start of
                 // the configuration. Changing its first letter is enough to make the
                 // configurations differ.
                 const std::size_t name = at + qkbytes::readBE16(t[1].bytes, at + 8);
                 t[1].bytes[name] = 'Z';
             },
             ConfigMismatch},
            {"trailing bytes", [](auto &t, auto &) { t[1].bytes += "tail"; }, ReadError},
            {"a line missing",
             [](auto &t, auto &) { t[0].bytes.erase(t[0].layout.LineOffset(3), 266); }, ReadError},
            {"line count above the lines",
             [](auto &t, auto &) {
                 qkbytes::writeBE16(t[1].bytes.data(), t[1].layout.dataOffset + 755, 9);
             },
             ReadError},
            {"channel order offset elsewhere",
             [](auto &t, auto &) { qkbytes::writeLE32(t[0].bytes.data(), 20, 100); }, ReadError},
            {"data offset beyond the file",
             [](auto &t, auto &) { qkbytes::writeLE32(t[1].bytes.data(), 16, 0x7FFFFFF0); },
             ReadError},
            {"comments offset beyond the file",
             [](auto &t, auto &) { qkbytes::writeLE32(t[1].bytes.data(), 12, 0xFFFFFFF0); },
             ReadError},
            {"configuration name beyond the file",
             [](auto &t, auto &) {
                 qkbytes::writeBE16(t[1].bytes.data(), t[1].layout.configOffset + 8, 0xFFFF);
             },
             ReadError},
    };
    for (const Refusal &r : refusals) {
        std::vector<SavedTest> tests = {makeTest(50, 8, 1), makeTest(50, 8, 2)};
        std::vector<SourceFile> files = sources(tests);
        r.change(tests, files);
        for (std::size_t i = 0; i < tests.size(); ++i)
            files[i].bytes = tests[i].bytes;
        const BuildResult result = BuildAverageImage(files, rangeOf(1, 8, 2), {}, {});
        EXPECT_EQ(result.code, r.code) << r.what;
        // A refusal must not leave a partial image that a caller could write out.
        EXPECT_TRUE(result.image.empty()) << r.what;
    }
}

TEST(BuildAverageImage, OlderLinesMustHoldTheirAveragedWords)
{
    // Format 40 and later keep two words at 232 and 234; older ones end their words at 174.
    EXPECT_EQ(RequiredLineSize(45), 236U);
    EXPECT_EQ(RequiredLineSize(30), 174U);
    EXPECT_EQ(RequiredLineSize(50), 258U);
    qktestdata::Options options;
    options.formatVersion = 45;
    options.lineCount = 4;
    options.lineSize = 0; // 174 bytes: too short for the words at 232 and 234
    const qktestdata::TestData run = qktestdata::generateEngineRun(options);
    qktestdata::QkdSections sections;
    sections.config = run.config;
    sections.data = run.rawFile();
    const std::string bytes = qktestdata::qkdImage(sections);
    SourceLayout layout;
    // The layout reader itself refuses the file, before any lines are averaged.
    EXPECT_EQ(ReadSourceLayout(bytes, layout), LineSizeMismatch);
}

TEST(BuildAverageImage, RefusesARangeWithoutLines)
{
    const std::vector<SavedTest> tests = {makeTest(50, 8, 1), makeTest(50, 8, 2)};
    StartLines start {};
    start[1] = 8; // beyond file 2's lines
    EXPECT_EQ(BuildAverageImage(sources(tests), rangeOf(1, 8, 2), start, {}).code, NoCommonLines);
    AverageParams still = rangeOf(1, 8, 2);
    // An interval of 0 gives no line count, as it would have to divide the range, and a reversed
    // range counts below one. Both are answered as a range without lines.
    still.interval = 0;
    EXPECT_EQ(BuildAverageImage(sources(tests), still, {}, {}).code, NoCommonLines);
    AverageParams reversed = rangeOf(8, 1, 2);
    EXPECT_EQ(BuildAverageImage(sources(tests), reversed, {}, {}).code, NoCommonLines);
    const std::vector<SavedTest> one = {makeTest(50, 8, 1)};
    EXPECT_NE(BuildAverageImage(sources(one), rangeOf(1, 8, 1), {}, {}).code, NoError);
}

class WriteAverageFileTest : public qktest::SessionTest
{
};

TEST_F(WriteAverageFileTest, ReplacesTheTargetWholeOrLeavesItAlone)
{
    const std::filesystem::path target = workDir() / "AVERAGE1.QKD";
    // The unnamed stream closes at the end of this statement, so the old contents are written out
    // and the file is closed before it is replaced.
    std::ofstream(target, std::ios::binary) << "old";
    EXPECT_EQ(WriteAverageFile("new contents", target), 0);
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new contents");
    // A folder that is a file: nothing can be written there.
    EXPECT_EQ(WriteAverageFile("x", target / "inside.QKD"), 2);
    std::ifstream again(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "new contents");
}

} // namespace
