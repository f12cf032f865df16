// The plot scale factors and their labels: which label a stored factor shows and which factor a
// chosen label stores.

#include "viewer/core/scale_handler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The lookups in the tests below lean on this ascending order: a stored factor is matched to the
// nearest record at or below it.
TEST(ScaleHandlerTest, TheSevenRecordsInOrder)
{
    const SCALE_HANDLER scales;
    const struct
    {
        float factor;
        const char *label;
    } expected[] = {{0.001f, "x0.001"}, {0.01f, "x0.01"}, {0.1f, "x0.1"},    {1.0f, "x1"},
                    {10.0f, "x10"},     {100.0f, "x100"}, {1000.0f, "x1000"}};
    // A size mismatch has to stop the test here, since the loop indexes Records() by the length of
    // the expected table.
    ASSERT_EQ(scales.Records().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // Float equality is exact, so a record must hold the very float its literal gives, not one
        // a rounding step away.
        EXPECT_EQ(scales.Records()[i].factor, expected[i].factor) << i;
        EXPECT_EQ(scales.Records()[i].label, expected[i].label) << i;
    }
}

// The lookup rounds down, not to the nearest: 0.999 still shows x0.1 although 1 is far closer.
// Zero and negative factors lie below the first record and take its label. NaN fails every ordered
// comparison and is expected to end at the last label, like a factor above 1000.
TEST(ScaleHandlerTest, AFactorShowsAsTheLabelOfTheRecordAtOrBelowIt)
{
    const SCALE_HANDLER scales;
    const struct
    {
        float factor;
        const char *label;
    } cases[] = {
            {0.0f, "x0.001"},
            {-5.0f, "x0.001"},
            {0.001f, "x0.001"},
            {0.0099f, "x0.001"},
            {0.01f, "x0.01"},
            {0.05f, "x0.01"},
            {0.1f, "x0.1"},
            {0.5f, "x0.1"},
            {0.999f, "x0.1"},
            {1.0f, "x1"},
            {9.99f, "x1"},
            {10.0f, "x10"},
            {99.0f, "x10"},
            {100.0f, "x100"},
            {999.0f, "x100"},
            {1000.0f, "x1000"},
            {123456.0f, "x1000"},
            {std::numeric_limits<float>::infinity(), "x1000"},
            {std::numeric_limits<float>::quiet_NaN(), "x1000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scales.FactorToLabel(c.factor), c.label) << c.factor;
}

// The whole label must match apart from case, so "x10 " with its trailing blank and "10" without
// the x fall back to 1, as do unknown labels and the empty text. A result of 1 therefore does not
// tell "x1" from a label that was not recognised.
TEST(ScaleHandlerTest, ALabelStoresItsFactorIgnoringCaseAndAnyOtherTextOne)
{
    const SCALE_HANDLER scales;
    const struct
    {
        const char *label;
        float factor;
    } cases[] = {{"x10", 10.0f}, {"X10", 10.0f}, {"x0.001", 0.001f}, {"X1000", 1000.0f},
                 {"x1", 1.0f},   {"x0.1", 0.1f}, {"", 1.0f},         {"x10 ", 1.0f},
                 {"x5", 1.0f},   {"10", 1.0f},   {"x0.01", 0.01f},   {"x100", 100.0f}};
    // The table covers each of the seven labels, so the round trip after it rests on factors
    // already checked one by one.
    for (const auto &c : cases)
        EXPECT_EQ(scales.LabelToFactor(c.label), c.factor) << c.label;
    // Every label leads back to its own factor.
    for (const SCALE_HANDLER::Record &record : scales.Records())
        EXPECT_EQ(scales.FactorToLabel(scales.LabelToFactor(record.label)), record.label);
}

} // namespace
