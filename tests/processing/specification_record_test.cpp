// The constants of a specification file's record.

#include "processing/specification_record.h"

#include "tests/processing/specification_records.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using spectest::someValues;
using spectest::specRecord;

TEST(SpecificationRecord, TheConstantsArePcOrderFloatsFromOffset28)
{
    const std::vector<float> values = someValues();
    const auto read = specrecord::ReadConstants(specRecord(values));
    ASSERT_TRUE(read);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ((*read)[i], values[i]) << i;
    // Twenty-three floats of 4 bytes from offset 28 end exactly at 120, so a record of 119 bytes
    // cannot hold the last one, while bytes beyond 120 do not matter.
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
        // Index 22 is the last constant, so the check has to reach the end of the array to find
        // NaN or an infinity there.
        values[22] = bad;
        EXPECT_FALSE(specrecord::AllFinite(*specrecord::ReadConstants(specRecord(values))));
    }
}
