// The rpm-grid processor on generated speed traces.

#include "processing/qkd_processor.h"

#include "tests/processing/qkd_test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace QKD_PROCESSOR;
using QKD_HANDLER::QKDFile;
using qkdtest::CounterChannel;
using qkdtest::ramp;
using qkdtest::SpeedChannel;
using qkdtest::traceFile;

namespace {

std::vector<double> concat(std::vector<double> a, const std::vector<double> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

float speedOf(const QKDFile &file, std::size_t n)
{
    return file.Channels()[SpeedChannel].GetValue(file.Lines()[n]);
}

// The number a line had when the trace was made (the model renumbers only when it writes).
std::uint16_t originalNumber(const QKDFile &file, std::size_t n)
{
    return qkbytes::readBE16(file.Lines()[n].View(), QKD_HANDLER::LineNumberOffset);
}

// The line of `part` nearest to g, ties to the lower value, by a plain search.
std::uint32_t nearestLine(const std::vector<Pair> &part, double g)
{
    std::uint32_t best = 0;
    double bestDistance = INFINITY;
    float bestValue = 0;
    for (const Pair &p : part) {
        const double d = std::fabs(p.value - g);
        // Only a strictly smaller distance or value replaces the best, so among lines of equal
        // speed the first one stays. For 1000 between 800 and 1200 the second condition picks 800.
        // An empty part gives 0, which no line has, since lines count from 1.
        if (d < bestDistance || (d == bestDistance && p.value < bestValue)) {
            best = p.line;
            bestDistance = d;
            bestValue = p.value;
        }
    }
    return best;
}

std::vector<bool> commentFlags(const QKDFile &file)
{
    std::vector<bool> flags;
    for (std::size_t n = 1; n <= file.Lines().Count(); ++n)
        flags.push_back(file.Lines()[n].IsComment());
    return flags;
}

} // namespace

TEST(RpmGrid, NoiseFactorFromThePercent)
{
    auto file = traceFile(ramp(1000, 2000, 120));
    // After the file come the grid increment, the speed channel, the counter channel, the noise
    // percent and whether to look for a coast-down. A larger percent gives a smaller factor, 70
    // giving 25 and 100 giving 10, but 0 gives 0.
    EXPECT_EQ(QKDProcessor(*file, 0, SpeedChannel, CounterChannel, 70, false).NoiseFactor(), 25);
    EXPECT_EQ(QKDProcessor(*file, 0, SpeedChannel, CounterChannel, 100, false).NoiseFactor(), 10);
    EXPECT_EQ(QKDProcessor(*file, 0, SpeedChannel, CounterChannel, 0, false).NoiseFactor(), 0);
}

TEST(RpmGrid, RunUpAndCoastDownGiveTheGridBothWays)
{
    const std::vector<double> trace = concat(ramp(800, 3000, 200), ramp(2990, 700, 200));
    auto file = traceFile(trace);
    QKDProcessor processor(*file, 500, SpeedChannel, CounterChannel, 0, true);
    EXPECT_TRUE(processor.CoastDown());
    const std::vector<Pair> pairs = processor.Pairs();
    processor.Process();
    ASSERT_EQ(processor.RisingPart().size(), 200u);
    ASSERT_EQ(processor.FallingPart().size(), 200u);
    EXPECT_EQ(processor.RisingPart().back().line, 200u);

    // The peak speed 3000 is a multiple of 500 but yields no line. The falling half runs downward
    // because the kept lines stay in recorded order.
    const std::vector<float> expected = {1000, 1500, 2000, 2500, 2500, 2000, 1500, 1000};
    ASSERT_EQ(file->Lines().Count(), expected.size());
    for (std::size_t n = 1; n <= expected.size(); ++n) {
        // Speeds are stored as whole period counts, so a grid value comes back slightly off: near
        // 2500 rpm the count is 24000 and one count is worth about 0.1 rpm.
        EXPECT_NEAR(speedOf(*file, n), expected[n - 1], 0.2) << n;
        const auto &part = n <= 4 ? processor.RisingPart() : processor.FallingPart();
        EXPECT_EQ(originalNumber(*file, n), nearestLine(part, expected[n - 1])) << n;
    }
    // The kept lines are as written, but for the speed.
    QKDFile again(file->ToBytes(), "");
    EXPECT_EQ(again.Lines().Count(), 8u);
}

TEST(RpmGrid, WithoutCoastDownOnlyTheRunUpIsGridded)
{
    const std::vector<double> trace = concat(ramp(800, 3000, 200), ramp(2990, 700, 200));
    auto file = traceFile(trace);
    QKDProcessor processor(*file, 500, SpeedChannel, CounterChannel, 0, false);
    processor.Process();
    ASSERT_EQ(file->Lines().Count(), 4u);
    for (std::size_t n = 1; n <= 4; ++n)
        EXPECT_NEAR(speedOf(*file, n), 500.0 + 500.0 * n, 0.2);

    // A coast-down that ends above the start is no coast-down.
    auto higher = traceFile(concat(ramp(800, 3000, 200), ramp(2990, 900, 200)));
    QKDProcessor up(*higher, 500, SpeedChannel, CounterChannel, 0, true);
    EXPECT_FALSE(up.CoastDown());
    up.Process();
    EXPECT_EQ(higher->Lines().Count(), 4u);
}

TEST(RpmGrid, IncrementZeroOnlyRemovesTheCommentLines)
{
    auto file = traceFile(ramp(1000, 3000, 150), 0.01, 0.0, 10);
    ASSERT_GT(file->Lines().Count(), 150u);
    QKDProcessor processor(*file, 0, SpeedChannel, CounterChannel, 0, false);
    // The constructor alone has taken out the fifteen comment lines; Process has not run yet.
    EXPECT_EQ(file->Lines().Count(), 150u);
    processor.Process();
    ASSERT_EQ(file->Lines().Count(), 150u);
    const std::vector<double> trace = ramp(1000, 3000, 150);
    for (std::size_t n = 1; n <= 150; ++n) {
        EXPECT_TRUE(file->Lines()[n].IsData());
        EXPECT_NEAR(speedOf(*file, n), trace[n - 1], 0.2);
    }
}

TEST(RpmGrid, TwoGridValuesOnOneLineAreAnInvalidIncrement)
{
    std::vector<double> trace(50, 1000.0);
    trace.resize(100, 2000.0);
    auto file = traceFile(trace);
    // The grid values 1100 to 1400 are all nearest to the 1000 rpm lines, and with no speeds in
    // between one line would have to carry several grid values.
    QKDProcessor processor(*file, 100, SpeedChannel, CounterChannel, 0, false);
    EXPECT_THROW(processor.Process(), InvalidRpmIncrement);
}

TEST(RpmGrid, AnEmptyGridIsAnInvalidIncrement)
{
    auto constant = traceFile(std::vector<double>(120, 2000.0));
    QKDProcessor flat(*constant, 100, SpeedChannel, CounterChannel, 0, false);
    EXPECT_THROW(flat.Process(), InvalidRpmIncrement);

    auto narrow = traceFile(ramp(1010, 1090, 120));
    // The nearest multiples of 100, 1000 and 1100, lie on either side of the whole trace.
    QKDProcessor between(*narrow, 100, SpeedChannel, CounterChannel, 0, false);
    EXPECT_THROW(between.Process(), InvalidRpmIncrement);

    // A coast-down part without a grid value fails as well.
    auto tail = traceFile(concat(ramp(2960, 3000, 100), ramp(2990, 2955, 100)));
    QKDProcessor both(*tail, 50, SpeedChannel, CounterChannel, 0, true);
    EXPECT_TRUE(both.CoastDown());
    EXPECT_THROW(both.Process(), InvalidRpmIncrement);
}

TEST(RpmGrid, TheCounterScalesTheSpeeds)
{
    auto file = traceFile(ramp(400, 1500, 200));
    qkdtest::putHeaderFloat(*file, 2772 + 6 * CounterChannel, 30.0f);
    QKDProcessor processor(*file, 500, SpeedChannel, CounterChannel, 0, false);
    // 60 divided by the counter's 30 gives 2. The grid is laid over the scaled speeds, 800 to
    // 3000, and gives 1000 to 2500; the lines get these divided by 2 again, 500 to 1250.
    EXPECT_EQ(processor.Scale(), 2.0f);
    EXPECT_NEAR(processor.Pairs().front().value, 800.0f, 0.1);
    processor.Process();
    ASSERT_EQ(file->Lines().Count(), 4u);
    for (std::size_t n = 1; n <= 4; ++n)
        EXPECT_NEAR(speedOf(*file, n), (500.0 + 500.0 * n) / 2, 0.1) << n;

    // A counter of 0 or no number scales by 1.
    for (float counter : {0.0f, NAN}) {
        auto other = traceFile(ramp(400, 1500, 200));
        qkdtest::putHeaderFloat(*other, 2772 + 6 * CounterChannel, counter);
        EXPECT_EQ(QKDProcessor(*other, 500, SpeedChannel, CounterChannel, 0, false).Scale(), 1.0f);
    }
}

TEST(RpmGrid, HalfwayTheLowerValueIsChosen)
{
    std::vector<double> trace(50, 800.0); // counts 75000 and 50000: exact values
    trace.resize(99, 1200.0);
    trace.push_back(1600.0);
    auto file = traceFile(trace);
    QKDProcessor processor(*file, 1000, SpeedChannel, CounterChannel, 0, false);
    processor.Process();
    ASSERT_EQ(file->Lines().Count(), 1u);
    EXPECT_EQ(originalNumber(*file, 1), 50);
    // The kept line carries the grid speed, not the 800 it was recorded with.
    EXPECT_FLOAT_EQ(speedOf(*file, 1), 1000.0f);
}

TEST(RpmGrid, NoiseRejectionRepairsASpikeAndTheValueAfterIt)
{
    std::vector<double> trace(150);
    for (std::size_t i = 0; i < trace.size(); ++i)
        trace[i] = 1000.0 * std::pow(1.01, double(i));
    trace[60] = trace[59] * 1.2; // a spike of 20 %
    trace[100] = trace[99] * 1.105; // 10.5 %: within 11 %
    trace[101] = trace[100] * 1.01;
    for (std::size_t i = 102; i < trace.size(); ++i)
        trace[i] = trace[i - 1] * 1.01;
    auto file = traceFile(trace);
    QKDProcessor processor(*file, 0, SpeedChannel, CounterChannel, 100, false);
    // A copy, because Process repairs the pairs in place.
    const std::vector<Pair> before = processor.Pairs();
    processor.Process();
    EXPECT_EQ(processor.RepairedLines(), (std::vector<std::uint32_t> {61, 62}));
    const std::vector<Pair> &after = processor.Pairs();
    EXPECT_NEAR(after[60].value, before[59].value, 0.01);
    EXPECT_NEAR(after[61].value, before[59].value * 1.01, before[59].value * 2e-4);
    EXPECT_NEAR(speedOf(*file, 61), before[59].value, 0.2);
    EXPECT_NEAR(speedOf(*file, 62), before[59].value * 1.01, 0.3);
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i != 60 && i != 61) {
            EXPECT_EQ(after[i].value, before[i].value) << i;
        }
    }
    EXPECT_EQ(file->Lines().Count(), 150u);
}

TEST(RpmGrid, ChangesFromZeroAreNotMeasured)
{
    std::vector<double> trace(10, 0.0);
    for (int i = 0; i < 140; ++i)
        trace.push_back(1000.0 + 10.0 * i);
    auto file = traceFile(trace);
    QKDProcessor processor(*file, 0, SpeedChannel, CounterChannel, 100, false);
    processor.Process();
    // The step from 0 to 1000 has no finite percentage, so it must neither be repaired nor bring
    // infinity into the pairs.
    EXPECT_TRUE(processor.RepairedLines().empty());
    for (const Pair &pair : processor.Pairs())
        EXPECT_TRUE(std::isfinite(pair.value));
    // With a grid the zeros are simply the lowest speeds.
    auto gridded = traceFile(trace);
    QKDProcessor grid(*gridded, 500, SpeedChannel, CounterChannel, 100, false);
    grid.Process();
    EXPECT_EQ(gridded->Lines().Count(), 4u); // 500 (nearest 0 or 1000), 1000, 1500, 2000
}

TEST(RpmGrid, RecordRate)
{
    // 99 data lines.
    auto few = traceFile(ramp(1000, 2000, 99));
    EXPECT_THROW(QKDProcessor(*few, 500, SpeedChannel, CounterChannel, 0, false),
                 InvalidRecordRate);
    // 1.2 s between lines 1 and 100 (rate 83) fails, 1.05 s (rate 95.2) passes.
    auto slow = traceFile(ramp(1000, 2000, 100), 1.2 / 99);
    EXPECT_THROW(QKDProcessor(*slow, 500, SpeedChannel, CounterChannel, 0, false),
                 InvalidRecordRate);
    auto fine = traceFile(ramp(1000, 2000, 100), 1.05 / 99);
    EXPECT_NO_THROW(QKDProcessor(*fine, 500, SpeedChannel, CounterChannel, 0, false));
    // Across a minute change.
    auto minute = traceFile(ramp(1000, 2000, 100), 0.01, 29.5);
    EXPECT_NO_THROW(QKDProcessor(*minute, 500, SpeedChannel, CounterChannel, 0, false));
    // No time between the lines.
    auto still = traceFile(ramp(1000, 2000, 100), 0.0);
    EXPECT_THROW(QKDProcessor(*still, 500, SpeedChannel, CounterChannel, 0, false),
                 InvalidRecordRate);
    // Comment lines do not count.
    auto commented = traceFile(ramp(1000, 2000, 99), 0.01, 0.0, 5);
    // 99 data lines and 19 comment lines make 118, so a plain line count would reach the hundred.
    ASSERT_GT(commented->Lines().Count(), 100u);
    EXPECT_THROW(QKDProcessor(*commented, 500, SpeedChannel, CounterChannel, 0, false),
                 InvalidRecordRate);
    auto enough = traceFile(ramp(1000, 2000, 100), 0.01, 0.0, 5);
    EXPECT_NO_THROW(QKDProcessor(*enough, 500, SpeedChannel, CounterChannel, 0, false));
}

TEST(RpmGrid, ChannelsAreCheckedBeforeTheFileIsTouched)
{
    auto file = traceFile(ramp(1000, 2000, 120), 0.01, 0.0, 10);
    const std::vector<bool> flags = commentFlags(*file);
    // The constructor removes comment lines, so a refused channel must be found before that step.
    // The first four pairs each change one number of the accepted 7 and 80, which ties the failure
    // to that channel.
    for (auto [speed, counter] : {std::pair {6, 80}, std::pair {13, 80}, std::pair {7, 76},
                                  std::pair {7, 100}, std::pair {0, 0}, std::pair {7, 65535}}) {
        EXPECT_THROW(QKDProcessor(*file, 500, static_cast<std::uint16_t>(speed),
                                  static_cast<std::uint16_t>(counter), 0, false),
                     InvalidChannel);
        EXPECT_EQ(commentFlags(*file), flags);
    }
}

TEST(RpmGrid, GridOfAGeneratedEngineRun)
{
    // The generator's own run (comment lines included), its stamps rewritten to 100 lines a
    // second: the grid's lines are the nearest of their part.
    auto file = traceFile(concat(ramp(1200, 5600, 300), ramp(5590, 1100, 300)), 0.01, 0.0, 37);
    QKDProcessor processor(*file, 250, SpeedChannel, CounterChannel, 0, true);
    processor.Process();
    std::vector<float> expected;
    for (int g = 1250; g < 5600; g += 250)
        expected.push_back(float(g));
    // There are 18 values for the way up, 1250 to 5500. The same number follows for the way down,
    // and only those are reversed below.
    const std::size_t up = expected.size();
    for (int g = 1250; g < 5590; g += 250)
        expected.push_back(float(g));
    std::reverse(expected.begin() + up, expected.end());
    ASSERT_EQ(file->Lines().Count(), expected.size());
    // One period count is worth about 0.5 rpm near 5500, hence a wider tolerance than at lower
    // speeds.
    for (std::size_t n = 1; n <= expected.size(); ++n)
        EXPECT_NEAR(speedOf(*file, n), expected[n - 1], 1.0) << n;
}
