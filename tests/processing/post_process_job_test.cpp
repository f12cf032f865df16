// Smoothing a saved test's channels, and the comment text and specification values it rewrites.

#include "processing/post_process_job.h"

#include "support/byte_order.h"
#include "support/controller_numbers.h"
#include "tests/common/session_fixture.h"
#include "tests/processing/smoothing_reference.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include "platform/files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace postprocess;

namespace {

// ---- An image of a generated run, and the test's own reading of its layout ----

struct Image
{
    qktestdata::TestData run;
    std::string bytes;
    std::size_t d = 0; // data section
    std::size_t first = 0; // first line
    std::size_t lineSize = 0;
    std::size_t comments = 0;
};

// Only the first 26 characters read as text, as a zero follows them; the second piece at 240 and
// the mark at 5000 lie behind that end. A test can tell from them whether the whole block was
// overwritten or just its text.
std::string someComments()
{
    std::string block(5280, '\0');
    block.replace(0, 26, "Power run on the test cell");
    block.replace(240, 12, "Fuel: 98 RON");
    block[5000] = 'Z'; // beyond the text: must survive a new text
    return block;
}

// Passing 0 for commentEvery is how tests get a run of data lines alone. The section offsets are
// taken from the finished image and not assumed: 32-bit little-endian at 12 for the comments and
// at 16 for the data, with the lines starting right after the data header.
Image makeImage(std::uint16_t format, std::uint32_t lines, std::uint32_t commentEvery = 7)
{
    qktestdata::Options options;
    options.formatVersion = format;
    options.lineCount = lines;
    options.commentEvery = commentEvery;
    Image image;
    image.run = qktestdata::generateEngineRun(options);
    qktestdata::QkdSections sections;
    sections.config = image.run.config;
    sections.comments = someComments();
    sections.data = image.run.rawFile();
    image.bytes = qktestdata::qkdImage(sections);
    image.d = qkbytes::readLE32(image.bytes, 16);
    image.comments = qkbytes::readLE32(image.bytes, 12);
    image.first = image.d + image.run.header.size();
    image.lineSize = image.run.lineSize();
    return image;
}

// l counts from 0, while isComment counts lines from 1, hence the l + 1 in the callers. The result
// points into bytes, so that string must outlive it and keep its size.
std::string_view lineOf(const std::string &bytes, const Image &image, std::size_t l)
{
    return std::string_view(bytes).substr(image.first + l * image.lineSize, image.lineSize);
}

float beFloat(std::string_view bytes, std::size_t at)
{
    const std::uint32_t bits = qkbytes::readBE32(bytes, at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Where a channel lies and how it is read and written, written out here on its own.
struct Place
{
    std::size_t offset;
    std::size_t width;
};

// Current files are those of format 50 and up; older ones have other widths and offsets. A current
// line holds channels 7 to 12 from 0, the 16-bit channels from 40 and channels 220 and up from
// 214. An old line has no place for 220 and up, so callers must not ask for one.
Place placeOf(std::uint16_t c, bool current)
{
    if (current) {
        if (c >= 7 && c <= 12)
            return {4u * (c - 7u), 4};
        if (c >= 220)
            return {214u + 4u * (c - 220u), 4};
        // Channels 1 to 6 take 40 to 50 and channel 13 follows at 52, closing the gap that 7 to 12
        // would leave; channel 21 is at 40 + 2 * 14 = 68.
        return {40u + 2u * (c <= 6 ? c - 1u : c - 7u), 2};
    }
    if (c >= 7 && c <= 12)
        return {3u * (c - 7u), 3};
    return c <= 6 ? Place {30u + 2u * (c - 1u), 2} : Place {42u + 2u * (c - 13u), 2};
}

// Turns the stored bytes into the value that is smoothed. offset and scale matter only for the
// frequency channels 7 to 12 of a current file; the other encodings ignore them.
double readValue(std::string_view line, std::uint16_t c, bool current, double offset, double scale)
{
    const Place p = placeOf(c, current);
    if (current && c >= 7 && c <= 12) {
        const std::uint32_t count = qkbytes::readBE32(line, p.offset);
        // A count of 0 stands for the offset itself, which also keeps the division from running on
        // 0. With offset 0 and scale 1 a count of 4 reads as 0.25.
        return count == 0 ? offset : offset + scale / count;
    }
    if (current && c >= 220)
        return beFloat(line, p.offset);
    if (current)
        return qkbytes::readBE16(line, p.offset);
    if (c >= 7 && c <= 12)
        return ControllerFloatToDouble(qkbytes::readBE16(line, p.offset + 1),
                                       static_cast<std::uint8_t>(line[p.offset]));
    // Old files keep these words signed: 0xFFFF is -1 here and 65535 in a current file.
    return static_cast<std::int16_t>(qkbytes::readBE16(line, p.offset));
}

// The inverse of readValue, giving the bytes the job should have written for y. Nothing is
// clamped, so it fits only values inside the range of their encoding; the tests that leave the
// range work out their own expectation.
std::string expectedBytes(double y, std::uint16_t c, bool current, double offset, double scale)
{
    std::string out(4, '\0');
    if (current && c >= 7 && c <= 12) {
        const double d = y - offset;
        // Undoes offset + scale / count: with offset 0 and scale 1 a value of 0.25 gives 4. A
        // value equal to the offset has no finite count and is written as 0.
        qkbytes::writeBE32(out.data(), 0, d == 0 ? 0 : std::uint32_t(std::llround(scale / d)));
    } else if (current && c >= 220) {
        const float f = float(y);
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        qkbytes::writeBE32(out.data(), 0, bits);
    } else if (current) {
        qkbytes::writeBE16(out.data(), 0, std::uint16_t(std::llround(y)));
    } else if (c >= 7 && c <= 12) {
        std::uint16_t m;
        std::uint8_t e;
        DoubleToControllerFloat(y, m, e);
        out[0] = char(e);
        qkbytes::writeBE16(out.data(), 1, m);
    } else {
        // Goes through the signed type so that a negative value gives its two's complement word:
        // -3 becomes 0xFFFD.
        qkbytes::writeBE16(out.data(), 0, std::uint16_t(std::int16_t(std::llround(y))));
    }
    return out.substr(0, placeOf(c, current).width);
}

// A library that answers for one loaded test.
struct FakeLibrary
{
    std::string loaded;
    std::int32_t validate = 0;
    std::int32_t load = 0;
    std::int32_t comments = 0;
    std::string commentBlock = "Comments the library read";
    std::map<std::uint16_t, std::uint8_t> types; // configured channels
    std::vector<std::string> loads; // what was loaded

    // The callbacks refer back to this object, so a test can change an answer after handing them
    // out, and the object must outlive the job that uses them.
    LibraryFacts facts()
    {
        LibraryFacts f;
        f.loadStoredData = [this](const std::string &path) {
            loads.push_back(path);
            if (load == 0)
                loaded = path;
            return load;
        };
        f.validateFile = [this](std::int32_t type, const std::string &) {
            return type == 7 ? validate : -100;
        };
        // A channel counts as configured when it is in types, and only for source 1; asking with
        // another source finds no channels.
        f.isChannelValid = [this](std::uint16_t c, std::int32_t source) {
            return source == 1 && types.count(c) ? 1 : 0;
        };
        f.channelType = [this](std::uint16_t c, std::int32_t) {
            return types.count(c) ? types.at(c) : std::uint8_t(3);
        };
        f.channelName = [](std::uint16_t c, std::int32_t) -> const char * {
            // Static, because the caller gets a bare pointer that must still be good after the
            // callback returns. The blanks around the name are there to be trimmed: the table is
            // expected to hold C7 for channel 7.
            static std::map<std::uint16_t, std::string> names;
            names[c] = "  C" + std::to_string(c) + " ";
            return names[c].c_str();
        };
        f.channelValue = [](std::int32_t, std::uint16_t c) { return float(c) * 0.5f; };
        f.readComments = [this](const std::string &, char *block) {
            if (comments == 0)
                std::memcpy(block, commentBlock.c_str(), commentBlock.size() + 1);
            return comments;
        };
        f.loadedTestPath = [this] { return loaded; };
        return f;
    }
};

// Entries are not indexed by channel number: 1 to 76 take 0 to 75 and 220 follows at 76, so
// channel 21 is entry 20 and 221 is entry 77. A channel without an entry is passed over silently.
// The comment text and specification values stay at their defaults, which the job then writes into
// the image.
PostProcessTable tableSelecting(std::initializer_list<std::uint16_t> channels, int n)
{
    PostProcessTable table;
    for (std::size_t i = 0; i < UsedEntries; ++i) {
        table.entries[i].number = std::uint8_t(EntryChannel(i));
        for (std::uint16_t c : channels)
            if (EntryChannel(i) == c)
                table.entries[i].valid = table.entries[i].selected = 1;
    }
    table.smoothingAmount = std::int16_t(n);
    return table;
}

// ProcessImage works on the bytes handed in, so no file test.qkd has to exist. The library is
// local, so nothing one run loads or changes reaches the next.
RunResult process(const PostProcessTable &table, std::string_view bytes)
{
    FakeLibrary library;
    return PostProcessJob("test.qkd", table, library.facts()).ProcessImage(bytes);
}

} // namespace

// ---- The moving average ----

TEST(MovingAverage, ReflectsTheEndsThroughTheFirstAndLastSample)
{
    // The missing neighbours are point reflections through the end samples: 2 * 1 - 2 = 0 in front
    // and 2 * 8 - 4 = 12 behind. The means at the ends are then (0 + 1 + 2) / 3 = 1 and (4 + 8 +
    // 12) / 3 = 8, so the first and last sample stay as they are.
    const std::vector<double> x = {1, 2, 4, 8};
    MirroredEnds ends;
    MirrorSeriesEnds(x, 1, ends);
    EXPECT_EQ(ends.before[0], 0.0);
    EXPECT_EQ(ends.after[0], 12.0);
    std::vector<double> y(4);
    MovingAverage(x, 1, y);
    EXPECT_DOUBLE_EQ(y[0], 1.0);
    EXPECT_DOUBLE_EQ(y[1], 7.0 / 3);
    EXPECT_DOUBLE_EQ(y[2], 14.0 / 3);
    EXPECT_DOUBLE_EQ(y[3], 8.0);
}

TEST(MovingAverage, MatchesTheDefinitionAndKeepsAStraightLine)
{
    std::vector<double> x;
    for (int i = 0; i < 300; ++i)
        x.push_back(std::sin(i * 0.1) * 100 + (i % 7) * 3.0);
    std::vector<double> line;
    for (int i = 0; i < 50; ++i)
        line.push_back(3.0 * i - 20);
    for (int n : {0, 1, 5, 100}) {
        std::vector<double> y(x.size());
        MovingAverage(x, n, y);
        const std::vector<double> want = smoothingtest::Reference(x, n);
        for (std::size_t k = 0; k < x.size(); ++k)
            ASSERT_NEAR(y[k], want[k], 1e-9) << n << " " << k;
        std::vector<double> straight(line.size());
        // A window reaching past the ends still averages to the line's own value, because the
        // reflection continues a straight line. The half width stops at 49, one less than the 50
        // samples.
        MovingAverage(line, std::min(n, 49), straight);
        for (std::size_t k = 0; k < line.size(); ++k)
            ASSERT_NEAR(straight[k], line[k], 1e-9) << n << " " << k;
    }
}

TEST(MovingAverage, ShortSeriesClampTheHalfWidthOrStayAsTheyAre)
{
    const std::vector<double> three = {5, -1, 9};
    std::vector<double> wide(3), clamped(3);
    MovingAverage(three, 100, wide);
    MovingAverage(three, 2, clamped);
    EXPECT_EQ(wide, clamped);
    EXPECT_EQ(clamped, smoothingtest::Reference(three, 2));
    const std::vector<double> one = {42};
    std::vector<double> y(1, 0.0);
    MovingAverage(one, 10, y);
    EXPECT_EQ(y[0], 42.0);
    std::vector<double> none;
    MovingAverage(none, 10, none); // nothing to read or write
    EXPECT_TRUE(none.empty());
}

// ---- Each encoding, read and written where the format keeps it ----

struct EncodingCase
{
    std::uint16_t format;
    std::uint16_t channel;
    int n;
};

class PostProcessEncoding : public ::testing::TestWithParam<EncodingCase>
{
};

TEST_P(PostProcessEncoding, SmoothsTheChannelAndLeavesEverythingElse)
{
    const EncodingCase param = GetParam();
    const Image image = makeImage(param.format, 120);
    const bool current = param.format >= 50;
    double offset = 0, scale = 0;
    if (current && param.channel >= 7 && param.channel <= 12) {
        // The channel descriptions are 10 bytes apart, with the offset at 764 + 10 * channel and
        // the scale 4 bytes on; channel 8 has them at 844 and 848.
        offset = beFloat(image.bytes, image.d + 764 + 10 * param.channel);
        scale = beFloat(image.bytes, image.d + 768 + 10 * param.channel);
    }
    std::vector<double> x;
    std::size_t commentLines = 0;
    for (std::uint32_t l = 0; l < image.run.lines.size(); ++l) {
        // Comment lines carry no samples. They are left out of the series, so the data lines
        // before and after one are neighbours in the average.
        if (image.run.isComment(l + 1)) {
            ++commentLines;
            continue;
        }
        x.push_back(
                readValue(lineOf(image.bytes, image, l), param.channel, current, offset, scale));
    }
    ASSERT_GT(commentLines, 0u);
    const std::vector<double> y = smoothingtest::Reference(x, param.n);

    const RunResult result = process(tableSelecting({param.channel}, param.n), image.bytes);
    ASSERT_EQ(result.code, NoError) << ErrorText(result.code);
    ASSERT_TRUE(result.image);
    ASSERT_EQ(result.image->size(), image.bytes.size());
    const Place place = placeOf(param.channel, current);
    std::size_t k = 0, changed = 0;
    for (std::uint32_t l = 0; l < image.run.lines.size(); ++l) {
        const std::string_view before = lineOf(image.bytes, image, l);
        const std::string_view after = lineOf(*result.image, image, l);
        if (image.run.isComment(l + 1)) {
            EXPECT_EQ(after, before) << "comment line " << l + 1;
            continue;
        }
        // k moves on with data lines alone, as x and y have no entries for comment lines; l counts
        // the lines of the file.
        const std::string want = expectedBytes(y[k++], param.channel, current, offset, scale);
        EXPECT_EQ(after.substr(place.offset, place.width), want) << "line " << l + 1;
        changed += after.substr(place.offset, place.width)
                != before.substr(place.offset, place.width);
        EXPECT_EQ(after.substr(0, place.offset), before.substr(0, place.offset));
        EXPECT_EQ(after.substr(place.offset + place.width),
                  before.substr(place.offset + place.width));
    }
    // A job that did nothing could still pass if smoothing gave the same words back, so at least
    // one line has to differ.
    EXPECT_GT(changed, 0u) << "the smoothing changed nothing";
    // The header and the sections around the lines stay, but for the comments and values.
    EXPECT_EQ(result.image->substr(image.first + image.run.lines.size() * image.lineSize),
              image.bytes.substr(image.first + image.run.lines.size() * image.lineSize));
}

INSTANTIATE_TEST_SUITE_P(
        Formats, PostProcessEncoding,
        ::testing::Values(EncodingCase {50, 1, 3}, // unsigned 16-bit, channels 1..6
                          EncodingCase {50, 21, 2}, // unsigned 16-bit, channels 13..76
                          EncodingCase {50, 8, 3}, // frequency count
                          EncodingCase {51, 7, 1}, // frequency count
                          EncodingCase {53, 221, 4}, // float
                          EncodingCase {40, 3, 3}, // signed 16-bit at 34
                          EncodingCase {45, 21, 2}, // signed 16-bit, channels 13..76
                          EncodingCase {40, 8, 2}, // controller float
                          EncodingCase {30, 7, 5})); // controller float

TEST(PostProcessJob, NoSmoothingRewritesTheSameValues)
{
    const Image image = makeImage(50, 40);
    PostProcessTable table = tableSelecting({1, 2, 3, 21, 22}, 0);
    // The job writes the table's text into the block, so the table gets the 26 characters already
    // there. With another text the comparison below would find a difference.
    table.SetCommentText(image.bytes.substr(image.comments, 26));
    const RunResult result = process(table, image.bytes);
    ASSERT_EQ(result.code, NoError);
    // Only the specification values may differ (the table's are 0).
    const std::size_t spec = image.d + 2772 + 6 * 77;
    // Compared in two stretches, up to the specification values and from the first line on; what
    // lies between is left out.
    EXPECT_EQ(result.image->substr(0, spec), image.bytes.substr(0, spec));
    EXPECT_EQ(result.image->substr(image.first), image.bytes.substr(image.first));
}

TEST(PostProcessJob, AnOldSmoothedValueIsRoundedHalfAwayFromZeroAndKeptInRange)
{
    // Three data lines of channel 3 (signed, at 34) and channel 21 of a current file
    // (unsigned, at 68): the middle value is the mean of the three.
    struct Case
    {
        std::uint16_t format;
        std::uint16_t channel;
        std::size_t at;
        std::vector<std::int32_t> raw;
        std::uint16_t middle; // the word written for line 2
    };
    const std::vector<Case> cases = {
            {40, 3, 34, {-1, -4, -3}, std::uint16_t(-3)}, // mean -2.667 gives -3
            {40, 3, 34, {-1, -2, -4}, std::uint16_t(-2)}, // -2.333 gives -2
            {40, 3, 34, {-2, -3, -2}, std::uint16_t(-2)}, // -2.333
            {50, 21, 68, {0, 65535, 65535}, 43690}, // 43690
            {50, 21, 68, {1, 2, 2}, 2}, // 1.667 gives 2
    };
    for (const Case &c : cases) {
        Image image = makeImage(c.format, 3, 0);
        for (std::size_t l = 0; l < 3; ++l)
            qkbytes::writeBE16(image.bytes.data(), image.first + l * image.lineSize + c.at,
                               std::uint16_t(c.raw[l]));
        const RunResult result = process(tableSelecting({c.channel}, 1), image.bytes);
        ASSERT_EQ(result.code, NoError);
        const std::string_view line2 = lineOf(*result.image, image, 1);
        EXPECT_EQ(qkbytes::readBE16(line2, c.at), c.middle) << c.format << " " << c.raw[1];
        // The ends are the first and last samples.
        EXPECT_EQ(qkbytes::readBE16(lineOf(*result.image, image, 0), c.at),
                  std::uint16_t(c.raw[0]));
    }
    // Reflection can reach beyond the word's range (74897 and -9362 here): the words are held
    // at 65535 and 0, never wrapped.
    for (const std::vector<double> &series :
         {std::vector<double> {65535, 0, 0, 65535}, std::vector<double> {0, 65535, 65535, 0}}) {
        Image image = makeImage(50, 4, 0);
        for (std::size_t l = 0; l < 4; ++l)
            qkbytes::writeBE16(image.bytes.data(), image.first + l * image.lineSize + 68,
                               std::uint16_t(series[l]));
        const RunResult result = process(tableSelecting({21}, 3), image.bytes);
        ASSERT_EQ(result.code, NoError);
        const std::vector<double> want = smoothingtest::Reference(series, 3);
        ASSERT_TRUE(want[1] > 65535 || want[1] < 0) << want[1];
        for (std::size_t l = 0; l < 4; ++l) {
            // An unclamped -9362 would wrap round to 56174 in 16 bits.
            const double clamped = std::clamp(std::round(want[l]), 0.0, 65535.0);
            EXPECT_EQ(qkbytes::readBE16(lineOf(*result.image, image, l), 68),
                      std::uint16_t(clamped))
                    << l << " " << want[l];
        }
    }
}

TEST(PostProcessJob, FrequencyCountsStayInsideTheirRange)
{
    // Channel 7 with offset 0 and scale 1: counts 0, 0xFFFFFFFF, 0 give values 0, 2.3e-10, 0;
    // their mean asks for a count three times the largest, which is held at the largest.
    // A value equal to the offset is written as count 0.
    Image image = makeImage(50, 3, 0);
    char *bytes = image.bytes.data();
    const auto putFloat = [&](std::size_t at, float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        qkbytes::writeBE32(bytes, at, bits);
    };
    putFloat(image.d + 764 + 70, 0.0f);
    putFloat(image.d + 768 + 70, 1.0f);
    const std::uint32_t counts[3] = {0, 0xFFFFFFFFu, 0};
    for (std::size_t l = 0; l < 3; ++l)
        qkbytes::writeBE32(bytes, image.first + l * image.lineSize, counts[l]);
    const RunResult result = process(tableSelecting({7}, 1), image.bytes);
    ASSERT_EQ(result.code, NoError);
    EXPECT_EQ(qkbytes::readBE32(lineOf(*result.image, image, 0), 0), 0u);
    EXPECT_EQ(qkbytes::readBE32(lineOf(*result.image, image, 1), 0), 0xFFFFFFFFu);
    EXPECT_EQ(qkbytes::readBE32(lineOf(*result.image, image, 2), 0), 0u);

    // A negative scale over a positive difference asks for a negative count: 0.
    putFloat(image.d + 768 + 70, -1.0f);
    const std::uint32_t some[3] = {0, 4, 0};
    for (std::size_t l = 0; l < 3; ++l)
        qkbytes::writeBE32(bytes, image.first + l * image.lineSize, some[l]);
    const RunResult negative = process(tableSelecting({7}, 1), image.bytes);
    ASSERT_EQ(negative.code, NoError);
    // Values 0, -0.25, 0: the mean -1/12 gives -1 / (-1/12) = 12.
    EXPECT_EQ(qkbytes::readBE32(lineOf(*negative.image, image, 1), 0), 12u);
}

TEST(PostProcessJob, ShortSeriesAreSmoothedWithinThemselves)
{
    // Asking for 100 on 5 lines must give what 4 gives, one less than the number of lines. With no
    // line or one line the half width comes down to 0 and the data stays as it was.
    for (std::uint32_t lines : {0u, 1u, 2u, 5u}) {
        const Image image = makeImage(50, lines, 0);
        const RunResult wide = process(tableSelecting({1, 21}, 100), image.bytes);
        ASSERT_EQ(wide.code, NoError) << lines;
        const RunResult clamped
                = process(tableSelecting({1, 21}, lines > 1 ? int(lines) - 1 : 0), image.bytes);
        EXPECT_EQ(*wide.image, *clamped.image) << lines;
        if (lines <= 1) {
            EXPECT_EQ(wide.image->substr(image.first), image.bytes.substr(image.first));
        }
    }
}

TEST(PostProcessJob, TheVersionWordsTopBitIsNotPartOfTheVersion)
{
    const Image image = makeImage(50, 30);
    std::string flagged = image.bytes;
    qkbytes::writeBE16(flagged.data(), image.d + 757, 0x8000 | 50);
    const PostProcessTable table = tableSelecting({1, 8, 21}, 2);
    const RunResult plain = process(table, image.bytes);
    const RunResult withBit = process(table, flagged);
    ASSERT_EQ(withBit.code, NoError);
    // Compares from the first line on, since the headers differ in the version word itself.
    EXPECT_EQ(withBit.image->substr(image.first), plain.image->substr(image.first));
}

TEST(PostProcessJob, MemoryChannelsAreLeftAloneInOldFiles)
{
    const Image image = makeImage(40, 30);
    // Selecting them is no error: an old line has no place for channels 220 and up, so the job
    // answers NoError and the lines stay the same.
    const RunResult result = process(tableSelecting({220, 221, 230}, 3), image.bytes);
    ASSERT_EQ(result.code, NoError);
    EXPECT_EQ(result.image->substr(image.first), image.bytes.substr(image.first));
}

TEST(PostProcessJob, ReportsProgressForEachSmoothedEntry)
{
    const Image image = makeImage(50, 20);
    PostProcessTable table = tableSelecting({1, 21, 221}, 1);
    table.entries[3].valid = 1; // selected but not valid: skipped
    std::vector<std::pair<int, int>> calls;
    FakeLibrary library;
    PostProcessJob job("x.qkd", table, library.facts(), [&](const int *entry, const int *count) {
        calls.emplace_back(*entry, *count);
    });
    ASSERT_EQ(job.ProcessImage(image.bytes).code, NoError);
    // Channel 1 is entry 0, 21 is entry 20 and 221 is entry 77, reported in table order out of 87.
    // Entry 3, whose selected flag stays 0, gets no call.
    const std::vector<std::pair<int, int>> want = {{0, 87}, {20, 87}, {77, 87}};
    EXPECT_EQ(calls, want);
}

// ---- Comment text and specification values ----

TEST(PostProcessJob, WritesTheCommentTextAndKeepsTheRestOfTheBlock)
{
    const Image image = makeImage(50, 10);
    PostProcessTable table = tableSelecting({}, 0);
    table.SetCommentText("New comment");
    RunResult result = process(table, image.bytes);
    ASSERT_EQ(result.code, NoError);
    // The length of 12 is given so that the closing zero is compared as well; without it the
    // string would end before the zero.
    EXPECT_EQ(result.image->substr(image.comments, 12), std::string("New comment\0", 12));
    // The old text was longer than the new one, and what is left of it behind the zero stays. The
    // block is not cleared.
    EXPECT_EQ(result.image->substr(image.comments + 12, 5280 - 12),
              image.bytes.substr(image.comments + 12, 5280 - 12));
    EXPECT_EQ((*result.image)[image.comments + 5000], 'Z');

    // A text filling the whole field is cut to 5279 characters and terminated inside it.
    const std::string longText(6000, 'q');
    table.SetCommentText(longText);
    EXPECT_EQ(table.CommentText().size(), 5279u);
    result = process(table, image.bytes);
    ASSERT_EQ(result.code, NoError);
    EXPECT_EQ(result.image->substr(image.comments, 5279), std::string(5279, 'q'));
    EXPECT_EQ((*result.image)[image.comments + 5279], '\0');
    // The data section starts right after the block and is not the comments' to touch.
    EXPECT_EQ(result.image->substr(image.comments + 5280, 64),
              image.bytes.substr(image.comments + 5280, 64));
}

TEST(PostProcessJob, WritesTheSpecificationValuesInTheFilesOwnEncoding)
{
    for (std::uint16_t format : {50, 53, 40, 45, 30}) {
        const Image image = makeImage(format, 10);
        PostProcessTable table = tableSelecting({}, 0);
        // The values run -7, -5.5, -4 and so on. Small multiples of 0.5 have an exact float form,
        // so the results can be compared with equality, without a tolerance.
        for (std::size_t i = 0; i < SpecValueCount; ++i)
            table.SetSpecValue(i, 1.5f * float(i) - 7.0f);
        const RunResult result = process(table, image.bytes);
        ASSERT_EQ(result.code, NoError) << format;
        for (std::size_t i = 0; i < SpecValueCount; ++i) {
            const double want = 1.5 * double(i) - 7.0;
            if (format >= 50) {
                // Specification values follow the channel numbers from 77 on, in records of 6
                // bytes: the first is at 2772 + 6 * 77 = 3234 in the data section.
                EXPECT_EQ(beFloat(*result.image, image.d + 2772 + 6 * (77 + i)), float(want));
            } else {
                // An old file has them 5 bytes apart from 641 on, so the second is at 646. The
                // value takes the first 3 of them.
                const std::size_t at = image.d + 641 + 5 * i;
                EXPECT_EQ(ControllerFloatToDouble(qkbytes::readBE16(*result.image, at + 1),
                                                  std::uint8_t((*result.image)[at])),
                          want)
                        << format << " " << i;
                // The last 2 bytes of the record are not part of the value and must keep what they
                // held.
                EXPECT_EQ(result.image->substr(at + 3, 2), image.bytes.substr(at + 3, 2));
            }
        }
    }
}

// ---- Refusals: bad input gets a code and no image ----

TEST(PostProcessJob, RefusesImagesWhoseFieldsLieOutside)
{
    const Image image = makeImage(50, 20);
    const std::size_t d = image.d;
    struct Case
    {
        const char *what;
        // Damages one field of an otherwise good image, so the code that comes back belongs to
        // that field alone.
        std::function<void(std::string &)> spoil;
        int code;
    };
    const std::vector<Case> cases = {
            {"short head", [](std::string &b) { b.resize(20); }, NotQkd},
            {"wrong magic", [](std::string &b) { b[0] ^= 1; }, NotQkd},
            {"data offset beyond",
             [](std::string &b) { qkbytes::writeLE32(b.data(), 16, 0xFFFFFFF0u); }, ReadError},
            {"data header cut", [d](std::string &b) { b.resize(d + 700); }, ReadError},
            {"lines cut", [](std::string &b) { b.resize(b.size() - 3090 - 1); }, ReadError},
            {"line size 395", [d](std::string &b) { qkbytes::writeLE16(b.data(), d + 770, 395); },
             ReadError},
            {"line count too large",
             [d](std::string &b) { qkbytes::writeBE16(b.data(), d + 755, 60000); }, ReadError},
            {"comments beyond",
             [](std::string &b) {
                 // The block needs 5280 bytes and gets 5279, so it is refused for a single byte.
                 qkbytes::writeLE32(b.data(), 12, std::uint32_t(b.size() - 5279));
             },
             ReadError},
            {"configuration beyond",
             [](std::string &b) { qkbytes::writeLE32(b.data(), 8, std::uint32_t(b.size() - 5)); },
             ReadError},
            {"configuration name beyond",
             [](std::string &b) {
                 // The name is found through the word at 8 in the configuration section; 0xFFFF
                 // sends it past the end of the image.
                 qkbytes::writeBE16(b.data(), qkbytes::readLE32(b, 8) + 8, 0xFFFF);
             },
             ReadError},
    };
    const PostProcessTable table = tableSelecting({1, 8, 221}, 3);
    for (const Case &c : cases) {
        std::string bytes = image.bytes;
        c.spoil(bytes);
        DataHeaderInfo info;
        EXPECT_EQ(ReadDataHeaderInfo(bytes, info), c.code) << c.what;
        const RunResult result = process(table, bytes);
        EXPECT_EQ(result.code, c.code) << c.what;
        EXPECT_FALSE(result.image) << c.what;
    }
    DataHeaderInfo info;
    ASSERT_EQ(ReadDataHeaderInfo(image.bytes, info), NoError);
    EXPECT_EQ(info.dataOffset, d);
    EXPECT_EQ(info.formatVersion, 50);
    EXPECT_EQ(info.headerSize, 3370);
    EXPECT_EQ(info.lineSize, image.lineSize);
    EXPECT_EQ(info.lineCount, 20);
    EXPECT_EQ(info.configName, "ENGINE1");
    EXPECT_EQ(info.fileLength, image.bytes.size());
}

TEST(PostProcessJob, RefusesASmoothingAmountOutside0To100)
{
    const Image image = makeImage(50, 20);
    for (int n : {-1, 101, 32767}) {
        const RunResult result = process(tableSelecting({1}, n), image.bytes);
        EXPECT_EQ(result.code, SmoothingOutOfRange) << n;
        EXPECT_FALSE(result.image);
    }
    // The limit itself is allowed, even on a run of 20 lines, where the half width is brought down
    // to fit.
    EXPECT_EQ(process(tableSelecting({1}, 100), image.bytes).code, NoError);
}

TEST(PostProcessJob, ErrorTextsByCode)
{
    EXPECT_EQ(ErrorText(0), "No error.");
    EXPECT_EQ(ErrorText(1), "Error reading file.");
    EXPECT_EQ(ErrorText(2), "Invalid file type (not an *.QKD file).");
    EXPECT_EQ(ErrorText(3), "Invalid QKD version.");
    EXPECT_EQ(ErrorText(4), "Error opening file.");
    EXPECT_EQ(ErrorText(5), "DDF version numbers do not match.");
    EXPECT_EQ(ErrorText(6), "DDF record sizes do not match.");
    EXPECT_EQ(ErrorText(7), "Configurations (*.CFA'S) do not match.");
    EXPECT_EQ(ErrorText(8), "Could not allocate memory.");
    EXPECT_EQ(ErrorText(9), "Could not lock memory.");
    EXPECT_NE(ErrorText(SmoothingOutOfRange), ErrorText(NotLoadedTest));
}

// ---- With files: the table from the loaded test, a run, the write ----

class PostProcessFiles : public qktest::SessionTest
{
};

TEST_F(PostProcessFiles, ValidationAnswersBecomeCodesAndTheFileStays)
{
    const Image image = makeImage(50, 20);
    const std::string path = writeFile("run.qkd", image.bytes).string();
    const std::vector<std::pair<std::int32_t, int>> cases
            = {{-9, WrongVersion}, {-4, OpenError}, {-3, NotQkd}, {-7, ReadError}, {0, NoError}};
    for (const auto &[answer, code] : cases) {
        FakeLibrary library;
        library.validate = answer;
        const PostProcessJob job(path, tableSelecting({1}, 2), library.facts());
        const RunResult result = job.Run();
        EXPECT_EQ(result.code, code) << answer;
        EXPECT_EQ(result.image.has_value(), code == NoError);
        // Run hands the result back in memory and leaves the disk alone, on success too; putting
        // it in place is the work of WriteImage.
        EXPECT_EQ(platform::readWholeFile(path), image.bytes);
    }
    FakeLibrary library;
    // The library would answer 0 here, so OpenError has to come from the job's own attempt to read
    // the file.
    const PostProcessJob missing(file("none.qkd").string(), tableSelecting({1}, 2),
                                 library.facts());
    EXPECT_EQ(missing.Run().code, OpenError);
}

TEST_F(PostProcessFiles, FillsTheTableFromTheLoadedTestOnly)
{
    const Image image = makeImage(53, 20);
    const std::string path = writeFile("run.qkd", image.bytes).string();
    FakeLibrary library;
    // Types 0, 1, 2 and 4 are expected to come out as valid below, 5 and 6 as not valid even
    // though the library knows those channels.
    library.types = {{1, 0}, {2, 1}, {7, 2}, {13, 4}, {14, 5}, {15, 6}};
    PostProcessTable table;
    // Another file is loaded: nothing is taken from it.
    library.loaded = file("other.qkd").string();
    EXPECT_EQ(PostProcessJob::FillChannelTable(table, path, 0, library.facts()), NotLoadedTest);
    library.loaded.clear();
    EXPECT_EQ(PostProcessJob::FillChannelTable(table, path, 0, library.facts()), NotLoadedTest);

    library.loaded = path;
    // The 0 matches no channel, and with it no entry is selected.
    ASSERT_EQ(PostProcessJob::FillChannelTable(table, path, 0, library.facts()), NoError);
    EXPECT_EQ(table.CommentText(), "Comments the library read");
    EXPECT_EQ(table.layoutFlag, 1);
    for (std::size_t i = 0; i < UsedEntries; ++i) {
        const std::uint16_t c = EntryChannel(i);
        // Channels 220 and up are valid in this format 53 file although the library does not list
        // them; the other entries need both a listing and a type that is accepted.
        const bool valid = c >= 220 || c == 1 || c == 2 || c == 7 || c == 13;
        EXPECT_EQ(table.entries[i].valid, valid ? 1 : 0) << c;
        EXPECT_EQ(table.entries[i].selected, 0) << c;
        EXPECT_EQ(table.entries[i].number, c);
        EXPECT_EQ(std::string(table.entries[i].name.data()), "C" + std::to_string(c));
    }
    EXPECT_EQ(table.entries[13].type, 5);
    for (std::size_t i = 0; i < SpecValueCount; ++i)
        EXPECT_EQ(table.SpecValue(i), float(77 + i) * 0.5f);

    // Excluding a channel selects all the others; comments the library cannot read leave the
    // file's own text, never a failure text over the user's comments.
    library.comments = 2;
    ASSERT_EQ(PostProcessJob::FillChannelTable(table, path, 1, library.facts()), NoError);
    // The file's block is read up to its first zero, so the piece at 240 is not part of the text.
    EXPECT_EQ(table.CommentText(), "Power run on the test cell");
    // Selection does not look at validity: channel 3, unknown to the library, is selected too.
    for (std::size_t i = 0; i < UsedEntries; ++i)
        EXPECT_EQ(table.entries[i].selected, EntryChannel(i) == 1 ? 0 : 1);

    const Image old = makeImage(40, 10);
    const std::string oldPath = writeFile("old.qkd", old.bytes).string();
    library.loaded = oldPath;
    ASSERT_EQ(PostProcessJob::FillChannelTable(table, oldPath, 0, library.facts()), NoError);
    EXPECT_EQ(table.layoutFlag, 0);
}

TEST_F(PostProcessFiles, TheLumaroJobLoadsTheFileAndSmoothsAllButTheSpeed)
{
    const Image image = makeImage(50, 60);
    const std::string path = writeFile("run.qkd", image.bytes).string();
    FakeLibrary library;
    library.types = {{1, 0}, {2, 0}, {21, 0}};
    // Another test is loaded at first, so the constructor has to load path itself before it can
    // fill the table.
    library.loaded = file("other.qkd").string();
    const PostProcessJob job(path, 1, 4, library.facts());
    EXPECT_EQ(library.loads, std::vector<std::string> {path});
    EXPECT_EQ(std::string(job.Table().outputPath.data()), path);
    EXPECT_EQ(job.Table().smoothingAmount, 4);
    const RunResult result = job.Run();
    ASSERT_EQ(result.code, NoError);
    // Speed (channel 1) stays, torque (channel 2) is smoothed.
    std::size_t speedChanged = 0, torqueChanged = 0;
    for (std::size_t l = 0; l < 60; ++l) {
        speedChanged += lineOf(*result.image, image, l).substr(40, 2)
                != lineOf(image.bytes, image, l).substr(40, 2);
        torqueChanged += lineOf(*result.image, image, l).substr(42, 2)
                != lineOf(image.bytes, image, l).substr(42, 2);
    }
    EXPECT_EQ(speedChanged, 0u);
    EXPECT_GT(torqueChanged, 0u);

    // A file the library cannot load is refused, and nothing is taken from the test before.
    FakeLibrary failing;
    failing.load = 4;
    // The path already counts as the loaded test, so comparing paths would not stop the job. The
    // refusal has to come from the failed load.
    failing.loaded = path;
    const PostProcessJob refused(path, 1, 4, failing.facts());
    EXPECT_NE(refused.Run().code, NoError);
    EXPECT_FALSE(refused.Run().image);
}

TEST_F(PostProcessFiles, WriteImageReplacesTheFileWhole)
{
    const Image image = makeImage(50, 30);
    const std::string path = writeFile("run.qkd", image.bytes).string();
    FakeLibrary library;
    const PostProcessJob job(path, tableSelecting({2, 8}, 3), library.facts());
    const RunResult result = job.Run();
    ASSERT_EQ(result.code, NoError);
    // Asking for one byte more than the image holds is refused with 1, and the file keeps its old
    // content.
    EXPECT_EQ(PostProcessJob::WriteImage(*result.image, path, result.image->size() + 1), 1);
    EXPECT_EQ(platform::readWholeFile(path), image.bytes);
    EXPECT_EQ(PostProcessJob::WriteImage(*result.image, path, result.image->size()), 0);
    EXPECT_EQ(platform::readWholeFile(path), *result.image);
    const std::string target = file("new.qkd").string();
    // A smaller length writes just that much of the image, and a target that does not exist yet is
    // created.
    EXPECT_EQ(PostProcessJob::WriteImage(*result.image, target, 100), 0);
    EXPECT_EQ(platform::readWholeFile(target), result.image->substr(0, 100));
    EXPECT_EQ(PostProcessJob::WriteImage(*result.image, file("no/such/folder.qkd"), 10), 2);
}
