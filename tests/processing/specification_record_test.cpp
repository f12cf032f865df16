// The constants of a specification file's record.

#include "processing/specification_record.h"

#include "support/byte_order.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

std::string specRecord(const std::vector<float> &values, std::size_t size = 120)
{
    std::string record(size, '\0');
    record.replace(0, 7, "P117531");
    for (std::size_t i = 0; i < values.size() && 28 + 4 * i + 4 <= size; ++i)
        qkbytes::writeLEFloat(record.data(), 28 + 4 * i, values[i]);
    return record;
}

std::vector<float> someValues()
{
    std::vector<float> values;
    for (int i = 0; i < 23; ++i)
        values.push_back(1.5f * float(i) - 4.0f);
    return values;
}

} // namespace

TEST(SpecificationRecord, TheConstantsArePcOrderFloatsFromOffset28)
{
    const std::vector<float> values = someValues();
    const auto read = specrecord::ReadConstants(specRecord(values));
    ASSERT_TRUE(read);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ((*read)[i], values[i]) << i;
    EXPECT_FALSE(specrecord::ReadConstants(specRecord(values, 119)));
    EXPECT_TRUE(specrecord::ReadConstants(specRecord(values, 4000)));
}

TEST(SpecificationRecord, OnlyFiniteConstantsCanBeSent)
{
    std::vector<float> values = someValues();
    EXPECT_TRUE(specrecord::AllFinite(*specrecord::ReadConstants(specRecord(values))));
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        values[22] = bad;
        EXPECT_FALSE(specrecord::AllFinite(*specrecord::ReadConstants(specRecord(values))));
    }
}
