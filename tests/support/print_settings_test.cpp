// The print values the viewer and the printer share: each program's rules side by side, and what
// one program's reading leaves in the store for the other.

#include "support/print_settings.h"

#include "platform/registry.h"
#include "support/registry_values.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
namespace ps = printsettings;

// The brackets make an empty text and blanks at either end visible in a failure trace.
std::string shown(std::string_view text)
{
    std::string result = "[";
    for (const char c : text) {
        // Where char is signed, a byte such as 0xA0 is negative and would pass the test for
        // control characters below, so it is compared as unsigned.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32)
            result += "\\x" + std::to_string(byte);
        else
            result += c;
    }
    return result + "]";
}

// The two rules lean opposite ways on a text neither program knows. The viewer prints a range
// unless the text is exactly "all" in lower case, and the printer prints all pages unless it is
// "range", whose case does not matter. So "some" is a range to the viewer and all pages to the
// printer.
TEST(PrintSettings, PrintPagesAsksEachProgramForARangeByItsOwnWord)
{
    const struct
    {
        // The last row needs the sv suffix. Its view is six bytes long and includes the
        // terminator, while a plain literal would end after "range" and match the printer's word.
        std::string_view text;
        bool viewerRange;
        bool printerRange;
    } cases[] = {
            {"all", false, false},      {"ALL", true, false},    {"All", true, false},
            {"range", true, true},      {"Range", true, true},   {"RANGE", true, true},
            {"", true, false},          {"some", true, false},   {"all ", true, false},
            {" range", true, false},    {"range ", true, false}, {"ranges", true, false},
            {"range\0"sv, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(shown(c.text));
        EXPECT_EQ(ps::viewer::PrintsRange(c.text), c.viewerRange);
        EXPECT_EQ(ps::printer::PrintsRange(c.text), c.printerRange);
    }
    // Each program's own default asks for all pages, to either program.
    for (const std::string_view pages :
         {ps::viewer::PrintPagesDefault, ps::printer::PrintPagesDefault}) {
        EXPECT_FALSE(ps::viewer::PrintsRange(pages));
        EXPECT_FALSE(ps::printer::PrintsRange(pages));
    }
}

// The rules differ in which blanks may lead and in what becomes of a number that is out of range.
// Both take at most one sign and then digits up to the first other character, so "8x" is 8, and
// "+-1" and " + 1" have no digits after the sign and give 0.
TEST(PrintSettings, NumbersAreReadByEachProgramsRule)
{
    const struct
    {
        // Literals such as "\x01" "6" are split because a hex escape takes in all hex digits that
        // follow it. "\x0e-6" needs no split, since the minus ends the escape.
        std::string_view text;
        // The rows beyond 32 bits rely on a long of 64 bits, where LONG_MAX is
        // 9223372036854775807.
        long viewer;
        std::int32_t printer;
    } cases[] = {
            {"12", 12, 12},
            {"0", 0, 0},
            {"000000000009", 9, 9},
            {"  7 pages", 7, 7},
            {"8x", 8, 8},
            {"+4", 4, 4},
            {"-2", -2, -2},
            {"-0", 0, 0},
            {"", 0, 0},
            {"abc", 0, 0},
            {"-", 0, 0},
            {"+-1", 0, 0},
            {" + 1", 0, 0},
            // The C library's white space leads for both.
            {"\t3", 3, 3},
            {"\n\v\f\r 5", 5, 5},
            // The suite's other blanks lead only for the viewer.
            {"\x01"
             "6",
             6, 0},
            {"\x1f"
             "6",
             6, 0},
            {"\x0e-6", -6, 0},
            // Neither skips a terminator or a byte above the ASCII range.
            {"\0"
             "6"sv,
             0, 0},
            {"\xA0"
             "6",
             0, 0},
            // Beyond 32 bits the printer has no page; beyond long the viewer holds the end.
            {"2147483647", 2147483647, INT32_MAX},
            {"-2147483648", -2147483648L, INT32_MIN},
            {"2147483648", 2147483648L, 0},
            {"-2147483649", -2147483649L, 0},
            {"9223372036854775807", LONG_MAX, 0},
            {"-9223372036854775808", LONG_MIN, 0},
            {"9223372036854775808", LONG_MAX, 0},
            {"99999999999999999999", LONG_MAX, 0},
            {"-99999999999999999999", LONG_MIN, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(shown(c.text));
        EXPECT_EQ(ps::viewer::LeadingNumber(c.text), c.viewer);
        EXPECT_EQ(ps::printer::LeadingNumber(c.text), c.printer);
    }
}

TEST(PrintSettings, ARuleHoldsOrDropsANumberAtEitherEndOfItsRange)
{
    // Numbers outside -5 to 7 move to the nearer end, so 70 reads as 7 and -50 as -5.
    const ps::NumberRule held {ps::LeadingBlanks::SuiteBlanks, -5, 7, ps::OutOfRange::Nearest};
    // The same range with the other choice on both counts: 70 and -50 read as 0, and a byte 2 in
    // front of the digits stops the reading before it reaches them.
    const ps::NumberRule dropped {ps::LeadingBlanks::CWhiteSpace, -5, 7, ps::OutOfRange::Zero};
    const struct
    {
        std::string_view text;
        long held;
        long dropped;
    } cases[] = {
            {"7", 7, 7},
            {"8", 7, 0},
            {"70", 7, 0},
            {"-5", -5, -5},
            {"-6", -5, 0},
            {"-50", -5, 0},
            {"5", 5, 5},
            {"-3", -3, -3},
            {"007", 7, 7},
            {"\x02"
             "1",
             1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(shown(c.text));
        EXPECT_EQ(ps::LeadingNumber(c.text, held), c.held);
        EXPECT_EQ(ps::LeadingNumber(c.text, dropped), c.dropped);
    }
    // A range that ends at 0 on one side takes no number of that sign.
    const ps::NumberRule positive {ps::LeadingBlanks::SuiteBlanks, 0, 9, ps::OutOfRange::Nearest};
    // The end nearest to -1 is 0, which is why a number that was held and a true zero look the
    // same here.
    EXPECT_EQ(ps::LeadingNumber("-1", positive), 0);
    EXPECT_EQ(ps::LeadingNumber("-0", positive), 0);
    EXPECT_EQ(ps::LeadingNumber("9", positive), 9);
}

TEST(PrintSettings, SkipToNumberPointsIntoTheCallersText)
{
    // The text is a named string because the results are views into it and must not outlive it.
    const std::string text = "\x01 \t-42";
    const ps::SignedText suite = ps::SkipToNumber(text, ps::LeadingBlanks::SuiteBlanks);
    EXPECT_TRUE(suite.negative);
    EXPECT_EQ(suite.rest, "42");
    // Three blanks and the minus sign are passed over, so the rest starts at the fifth byte of the
    // same buffer.
    EXPECT_EQ(suite.rest.data(), text.data() + 4);

    // The C library's white space stops at the first byte, which is none of it.
    const ps::SignedText c = ps::SkipToNumber(text, ps::LeadingBlanks::CWhiteSpace);
    EXPECT_FALSE(c.negative);
    // With nothing skipped the rest is the whole text, control byte included, and a reader finds
    // no digit at its start.
    EXPECT_EQ(c.rest.data(), text.data());

    // A plus sign is consumed like a minus but leaves negative unset. Whether digits follow is not
    // checked at this step, so the rest may be "x".
    const ps::SignedText plus = ps::SkipToNumber(" +x", ps::LeadingBlanks::CWhiteSpace);
    EXPECT_FALSE(plus.negative);
    EXPECT_EQ(plus.rest, "x");
}

// Neither rule trims blanks or reads a number: "01" and "1 " leave a section off. The logo's word
// may be in any case, but "1" does not turn the logo on, nor "TRUE" a section.
TEST(PrintSettings, ThePrintersSectionsAndLogoTakeOnlyTheirOwnWord)
{
    const struct
    {
        std::string_view text;
        bool section;
        bool logo;
    } cases[] = {
            {"1", true, false},    {" 1", false, false},    {"1 ", false, false},
            {"01", false, false},  {"0", false, false},     {"", false, false},
            {"yes", false, false}, {"TRUE", false, true},   {"True", false, true},
            {"true", false, true}, {"TRUE ", false, false}, {"FALSE", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(shown(c.text));
        EXPECT_EQ(ps::printer::SectionOn(c.text), c.section);
        EXPECT_EQ(ps::printer::PrintsLogo(c.text), c.logo);
    }
    // The printer's defaults print every section and no logo.
    EXPECT_TRUE(ps::printer::SectionOn(ps::printer::SectionDefault));
    EXPECT_FALSE(ps::printer::PrintsLogo(ps::printer::PrintLogoDefault));
    EXPECT_EQ(ps::printer::LogoScale(ps::printer::LogoScaleDefault), 1.0f);
}

// How each program reads a page value: its default in the buffer, stored when missing, and at
// most its own number of bytes.
struct Reader
{
    // Used for the trace text only; the reading depends on the other two fields.
    const char *program;
    std::string_view endPageDefault;
    std::uint32_t size;
};

const Reader Viewer {"viewer", ps::viewer::EndPageDefault, ps::viewer::PageValueSize};
const Reader Printer {"printer", ps::printer::EndPageDefault, ps::printer::ValueSize};

class PrintSettingsStore : public qktest::SessionTest
{
protected:
    // Opens the key that both programs read, past the support functions, so that the tests can see
    // the stored bytes themselves. The check is an EXPECT because an ASSERT returns without a
    // value and cannot stand in a function that returns a key.
    static platform::RegistryKey ostrel()
    {
        platform::RegistryKey key;
        EXPECT_EQ(platform::RegistryKey::classesRoot().createKey(
                          std::string(SuiteRootKey) + "\\" + std::string(OstrelSettingsKey),
                          platform::RegAccess::ReadWrite, &key, nullptr),
                  platform::RegStatus::Ok);
        return key;
    }
    // Whatever the caller had in text is replaced by the reader's default before the call, so one
    // string can serve both readers in turn without carrying a result over.
    static bool readEndPage(const Reader &reader, std::string &text)
    {
        text = std::string(reader.endPageDefault);
        return GetSuiteRegString(OstrelSettingsKey, ps::PrintEndPageValue, text, reader.size,
                                 true);
    }
};

// The second program finds the first one's default in the store and its own no longer counts. The
// same missing value thus ends up as page 9999 or page 0, depending on which program ran first.
TEST_F(PrintSettingsStore, WhicheverProgramReadsAMissingEndPageFirstStoresItsDefault)
{
    const struct
    {
        const Reader &first;
        const Reader &second;
        const char *stored;
        long viewerPage;
        std::int32_t printerPage;
    } cases[] = {
            {Viewer, Printer, "9999", 9999, 9999},
            {Printer, Viewer, "0", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.first.program) + " first");
        // The first case leaves a value behind, which would hide the second reader's default. The
        // result is ignored because there may be nothing to delete.
        ostrel().deleteValue(ps::PrintEndPageValue);
        platform::RegValue value;
        // With a value still present the case would prove nothing about defaults, so it stops
        // here.
        ASSERT_NE(ostrel().readValue(ps::PrintEndPageValue, &value), platform::RegStatus::Ok);
        std::string firstText;
        std::string secondText;
        ASSERT_TRUE(readEndPage(c.first, firstText));
        ASSERT_TRUE(readEndPage(c.second, secondText));
        EXPECT_EQ(firstText, c.stored);
        EXPECT_EQ(secondText, c.stored);
        ASSERT_EQ(ostrel().readValue(ps::PrintEndPageValue, &value), platform::RegStatus::Ok);
        // The stored data includes the terminator. The s suffix is needed to append it, since a
        // plain "\0" is an empty C string and would add nothing.
        EXPECT_EQ(value.data, c.stored + "\0"s);
        EXPECT_EQ(ps::viewer::LeadingNumber(secondText), c.viewerPage);
        EXPECT_EQ(ps::printer::LeadingNumber(secondText), c.printerPage);
    }
}

TEST_F(PrintSettingsStore, AnEndPageTooLongForThePrinterStillReadsForTheViewer)
{
    // Each program's size holds one character less than it, for the terminator.
    const auto padded = [](std::size_t length) { return std::string(length - 2, '0') + "42"; };
    // The rows lie on both sides of each program's limit. Padding with zeros in front puts 42 in
    // the last two characters, so a text cut short on reading would give 4 or 0 instead of 42.
    const struct
    {
        std::string stored;
        bool viewerReads;
        bool printerReads;
    } cases[] = {
            {padded(ps::printer::ValueSize - 1), true, true},
            {padded(ps::printer::ValueSize), true, false},
            {padded(ps::viewer::PageValueSize - 1), true, false},
            {padded(ps::viewer::PageValueSize), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, ps::PrintEndPageValue, c.stored));
        std::string text;
        // A failed read gives an empty text, which is page 0.
        EXPECT_EQ(readEndPage(Viewer, text), c.viewerReads);
        EXPECT_EQ(ps::viewer::LeadingNumber(text), c.viewerReads ? 42 : 0);
        // The text still holds the viewer's result here; readEndPage resets it, so the printer's
        // outcome does not depend on the read before it.
        EXPECT_EQ(readEndPage(Printer, text), c.printerReads);
        EXPECT_EQ(ps::printer::LeadingNumber(text), c.printerReads ? 42 : 0);
        // A failed read leaves the stored text alone.
        platform::RegValue value;
        ASSERT_EQ(ostrel().readValue(ps::PrintEndPageValue, &value), platform::RegStatus::Ok);
        // Adding the character '\0' appends one byte, the terminator that is stored with the text.
        EXPECT_EQ(value.data, c.stored + '\0');
    }
}

} // namespace
