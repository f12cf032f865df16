/*
 * Checks the export table first as plain data and then against the loaded library. The data test
 * wants unique names with the common prefix and fixed positions for a few of them, because the
 * binding goes by order. The library test looks up each name with and without a leading underscore
 * and expects one address.
 */
#include "qklib/export_table.h"
#include "tests/qklib/library_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

TEST(ExportTable, HoldsEachPlainNameOnce)
{
    std::set<std::string_view> seen;
    for (const qklib::ExportEntry &entry : qklib::ExportTable) {
        SCOPED_TRACE(std::string(entry.name));
        EXPECT_TRUE(entry.name.starts_with("QK"));
        EXPECT_TRUE(seen.insert(entry.name).second) << "listed twice";
    }
    // Ties the constant to the number of distinct names.
    EXPECT_EQ(seen.size(), qklib::ExportCount);
    // The binding's member order starts and ends with these; a shifted table would bind the
    // wrong functions to its members.
    EXPECT_EQ(qklib::ExportTable.front().name, "QKInitMx610");
    EXPECT_EQ(qklib::ExportTable[18].name, "QKGetRegistryParam");
    EXPECT_EQ(qklib::ExportTable[90].name, "QKIsSystemInstalled");
    EXPECT_EQ(qklib::ExportTable.back().name, "QKGetPBDraw");
}

class ExportVisibilityTest : public qktest::LibraryTest
{
};

TEST_F(ExportVisibilityTest, EveryExportHasBothSpellingsAtOneAddress)
{
    for (const qklib::ExportEntry &entry : qklib::ExportTable) {
        SCOPED_TRACE(std::string(entry.name));
        void *plain = library().symbol(entry.name);
        void *underscored = library().symbol("_"s + std::string(entry.name));
        // Needed beside the comparison, as two failed lookups would be equal.
        EXPECT_NE(plain, nullptr);
        EXPECT_EQ(underscored, plain);
    }
}

} // namespace
