// The printer's settings: how each registry text is taken, the defaults stored for missing
// values, and values that cannot be read.

#include "printer/print_host.h"

#include "platform/registry.h"
#include "support/print_settings.h"
#include "support/registry_values.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace std::string_literals;
using platform::RegistryKey;

// The tests reach this key in two ways: raw through key() under the classes root, and through
// SetSuiteRegString as "Applications\\Ostrel". Both must name the same key, or values written by
// one way would not be seen by ReadPrintSettings or storedBytes.
const std::string Ostrel = "Korvath32\\Applications\\Ostrel";

struct PageCase
{
    const char *text;
    std::int32_t page;
};

TEST(HostSettings, PageNumbersConvertLikeThePrefixConversion)
{
    // Leading blanks and one sign are accepted, then digits up to the first other character. " +
    // 1" gives 0 because the blank after the sign ends the number before any digit, while "5
    // pages" gives 5.
    const PageCase cases[] = {
            {"0", 0},
            {"7", 7},
            {"  12", 12},
            {"\t3", 3},
            {"+4", 4},
            {"-2", -2},
            {"5 pages", 5},
            {"8x", 8},
            {"", 0},
            {"abc", 0},
            {"-", 0},
            {" + 1", 0},
            {"2147483647", 2147483647},
            {"-2147483648", INT32_MIN},
            // Too big for the page numbers: no page rather than a wrapped one.
            {"2147483648", 0},
            {"99999999999", 0},
            {"000000000009", 9},
    };
    // The brackets in the message make leading blanks and the empty text visible when a case
    // fails.
    for (const PageCase &c : cases)
        EXPECT_EQ(printsettings::printer::LeadingNumber(c.text), c.page) << "[" << c.text << "]";
}

struct ScaleCase
{
    const char *text;
    float scale;
};

TEST(HostSettings, LogoScaleIsAFiniteFactorUpToAHundred)
{
    // A usable factor lies above 0 and goes up to 100 inclusive; whatever falls outside becomes 0.
    // "1,5" stops at the comma and gives 1. "1e-50" is positive as a double but below the smallest
    // float, so it counts as 0. "0x10" must not be read as hexadecimal 16, which strtod would do.
    const ScaleCase cases[] = {
            {"1.0", 1.0f},
            {"0.5", 0.5f},
            {" 2.25", 2.25f},
            {"+3", 3.0f},
            {".5", 0.5f},
            {"1.5x", 1.5f},
            {"100", 100.0f},
            {"1e1", 10.0f},
            {"1,5", 1.0f},
            // Not a factor: no logo.
            {"", 0.0f},
            {"big", 0.0f},
            {"0", 0.0f},
            {"0.0", 0.0f},
            {"-1", 0.0f},
            {"100.5", 0.0f},
            {"1e300", 0.0f},
            {"1e999", 0.0f},
            {"inf", 0.0f},
            {"nan", 0.0f},
            {"0x10", 0.0f},
            {"1e-50", 0.0f},
    };
    // Exact comparison works here because the expected factors, such as 2.25, are held exactly by
    // a float. A NaN result would fail too, since NaN equals nothing.
    for (const ScaleCase &c : cases)
        EXPECT_EQ(printsettings::printer::LogoScale(c.text), c.scale) << "[" << c.text << "]";
}

class HostSettingsStore : public qktest::SessionTest
{
protected:
    // Opens the key, creating it when it is not there yet. The check is an EXPECT because an
    // ASSERT can only return from a void function; on failure the caller gets the key as it was
    // left.
    static RegistryKey key()
    {
        RegistryKey result;
        EXPECT_EQ(RegistryKey::classesRoot().createKey(Ostrel, platform::RegAccess::ReadWrite,
                                                       &result, nullptr),
                  platform::RegStatus::Ok);
        return result;
    }
    // Returns the value's raw bytes, terminator included, so a test can see exactly what was
    // stored. The text "<missing>" stands for a failed read and matches none of the expected
    // defaults.
    static std::string storedBytes(std::string_view name)
    {
        platform::RegValue value;
        if (key().readValue(name, &value) != platform::RegStatus::Ok)
            return "<missing>";
        return value.data;
    }
};

TEST_F(HostSettingsStore, MissingValuesAreStoredWithTheirDefaults)
{
    // This read must come before the storedBytes checks: reading a missing value is what stores
    // its default.
    const PrintSettings settings = ReadPrintSettings();
    EXPECT_TRUE(settings.printHeading && settings.printComments && settings.printConstants);
    EXPECT_TRUE(settings.printAverages && settings.printMinimums && settings.printMaximums);
    EXPECT_TRUE(settings.printAll);
    EXPECT_EQ(settings.startPage, 0);
    EXPECT_EQ(settings.endPage, 0);
    EXPECT_EQ(settings.logoPath, "");
    EXPECT_EQ(settings.logoScale, 1.0f);
    EXPECT_FALSE(settings.printLogo);

    // Each default is its text and one terminator, nothing of the rest of a buffer.
    const std::pair<const char *, std::string> defaults[] = {
            {"CustomerLogoFile", "\0"s},
            {"PrintCustomerLogo", "FALSE\0"s},
            {"CustomerLogoScaleFactor", "1.0\0"s},
            {"Print header heading", "1\0"s},
            {"Print header comments", "1\0"s},
            {"Print header constants", "1\0"s},
            {"Print averages", "1\0"s},
            {"Print minimums", "1\0"s},
            {"Print maximums", "1\0"s},
            {"Print pages", "all\0"s},
            {"Print start page", "0\0"s},
            {"Print end page", "0\0"s},
    };
    // The s suffix keeps the written zero as part of the string, so "1\0"s is two bytes long.
    // Built from a plain char pointer, the text would end before the zero and the terminator would
    // go unchecked.
    for (const auto &[name, bytes] : defaults)
        EXPECT_EQ(storedBytes(name), bytes) << name;
}

TEST_F(HostSettingsStore, StoredTextsAreTakenByTheirRules)
{
    struct Setting
    {
        const char *name;
        const char *text;
    };
    // The texts mix accepted and refused spellings. " 1" is off although page numbers skip leading
    // blanks, and an empty text is a stored value here, so it gives off and not the default "1".
    // "RANGE" shows that upper case works for the pages word.
    const Setting stored[] = {
            {"CustomerLogoFile", "/srv/logos/customer.bmp"},
            {"PrintCustomerLogo", "true"},
            {"CustomerLogoScaleFactor", "2.5"},
            {"Print header heading", "1"},
            {"Print header comments", "0"},
            {"Print header constants", " 1"},
            {"Print averages", ""},
            {"Print minimums", "yes"},
            {"Print maximums", "1"},
            {"Print pages", "RANGE"},
            {"Print start page", "2"},
            {"Print end page", "5"},
    };
    // A store that failed would leave the value missing, and the read would then quietly use the
    // default, so the test stops here instead.
    for (const Setting &s : stored)
        ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", s.name, s.text)) << s.name;
    const PrintSettings settings = ReadPrintSettings();
    EXPECT_EQ(settings.logoPath, "/srv/logos/customer.bmp");
    EXPECT_TRUE(settings.printLogo);
    EXPECT_EQ(settings.logoScale, 2.5f);
    // Only exactly "1" switches a section on.
    EXPECT_TRUE(settings.printHeading);
    EXPECT_FALSE(settings.printComments);
    EXPECT_FALSE(settings.printConstants);
    EXPECT_FALSE(settings.printAverages);
    EXPECT_FALSE(settings.printMinimums);
    EXPECT_TRUE(settings.printMaximums);
    EXPECT_FALSE(settings.printAll);
    EXPECT_EQ(settings.startPage, 2);
    EXPECT_EQ(settings.endPage, 5);

    // Each pass overwrites the one value and reads the settings again. Case does not matter for
    // the word, but "1" does not switch the logo on, unlike the section switches.
    for (const char *word : {"TRUE", "True", "yes", "1", "FALSE", ""}) {
        ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "PrintCustomerLogo", word));
        const bool on = std::string(word) == "TRUE" || std::string(word) == "True";
        EXPECT_EQ(ReadPrintSettings().printLogo, on) << word;
    }
}

TEST_F(HostSettingsStore, ValuesOfAnotherTypeCountAsFailedReads)
{
    const char *names[]
            = {"CustomerLogoFile",     "PrintCustomerLogo",     "CustomerLogoScaleFactor",
               "Print header heading", "Print header comments", "Print header constants",
               "Print averages",       "Print minimums",        "Print maximums",
               "Print pages",          "Print start page",      "Print end page"};
    RegistryKey ostrel = key();
    // Only the value type is wrong: read as text, these bytes would be valid settings, so a result
    // that differs from them comes from the type check.
    for (const char *name : names) {
        // Texts that would switch everything on, stored as binary.
        const std::string bytes = std::string(name) == "Print pages" ? "range"s + '\0'
                : std::string(name) == "PrintCustomerLogo"           ? "TRUE\0"s
                                                                     : "1\0"s;
        ASSERT_EQ(ostrel.setValue(name, platform::RegBinary, bytes), platform::RegStatus::Ok);
    }
    const PrintSettings settings = ReadPrintSettings();
    EXPECT_FALSE(settings.printHeading || settings.printComments || settings.printConstants
                 || settings.printAverages || settings.printMinimums || settings.printMaximums);
    // A failed read does not fall back the same way for each setting: the sections and the logo go
    // off, yet the pages stay at all.
    EXPECT_TRUE(settings.printAll);
    EXPECT_EQ(settings.startPage, 0);
    EXPECT_EQ(settings.endPage, 0);
    EXPECT_EQ(settings.logoPath, "");
    // The scale shows the difference between missing and unreadable: a missing value gives 1.0, an
    // unreadable one gives 0.
    EXPECT_EQ(settings.logoScale, 0.0f);
    EXPECT_FALSE(settings.printLogo);
    // The failed reads stored nothing over them.
    EXPECT_EQ(storedBytes("Print pages"), "range\0"s);
}

TEST_F(HostSettingsStore, OverlongTextsAreFailedReads)
{
    // Ten bytes hold nine characters and the terminator.
    ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Print start page", "000000003"));
    // Ten digits need eleven bytes with the terminator, one more than fits, so this read fails and
    // the end page becomes 0 rather than a number cut short.
    ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Print end page", "0000000004"));
    ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Print pages", "range"));
    const PrintSettings settings = ReadPrintSettings();
    EXPECT_EQ(settings.startPage, 3);
    EXPECT_EQ(settings.endPage, 0);
    // The failed end page leaves the other settings alone: the start page and the range word are
    // still taken.
    EXPECT_FALSE(settings.printAll);
}

} // namespace
