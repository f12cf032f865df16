#include "support/print_settings.h"

#include "platform/files.h"
#include "support/text.h"

#include <charconv>
#include <cmath>

namespace printsettings {

namespace {

constexpr float MaximumLogoScale = 100.0f;

bool isCWhiteSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

SignedText SkipToNumber(std::string_view text, LeadingBlanks blanks)
{
    if (blanks == LeadingBlanks::SuiteBlanks) {
        text = SkipLeadingBlanks(text);
    } else {
        std::size_t at = 0;
        while (at < text.size() && isCWhiteSpace(text[at]))
            ++at;
        text.remove_prefix(at);
    }
    SignedText result;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        result.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    result.rest = text;
    return result;
}

long LeadingNumber(std::string_view text, const NumberRule &rule)
{
    const SignedText number = SkipToNumber(text, rule.blanks);
    // The magnitude is gathered unsigned, so that the most negative number of the range fits.
    using Magnitude = unsigned long long;
    const Magnitude limit = number.negative ? Magnitude {0} - static_cast<Magnitude>(rule.lowest)
                                            : static_cast<Magnitude>(rule.highest);
    Magnitude magnitude = 0;
    for (const char c : number.rest) {
        if (!isDigit(c))
            break;
        const auto digit = static_cast<Magnitude>(c - '0');
        if (digit > limit || magnitude > (limit - digit) / 10) {
            if (rule.outOfRange == OutOfRange::Zero)
                return 0;
            return number.negative ? rule.lowest : rule.highest;
        }
        magnitude = magnitude * 10 + digit;
    }
    return number.negative ? static_cast<long>(Magnitude {0} - magnitude)
                           : static_cast<long>(magnitude);
}

namespace viewer {

bool PrintsRange(std::string_view printPages)
{
    return printPages != AllPagesText;
}

long LeadingNumber(std::string_view text)
{
    return printsettings::LeadingNumber(text, Numbers);
}

} // namespace viewer

namespace printer {

bool PrintsRange(std::string_view printPages)
{
    return platform::equalsIgnoringCase(printPages, RangePagesText);
}

bool SectionOn(std::string_view text)
{
    return text == "1";
}

bool PrintsLogo(std::string_view text)
{
    return platform::equalsIgnoringCase(text, "TRUE");
}

std::int32_t LeadingNumber(std::string_view text)
{
    // The rule's range is that of std::int32_t.
    return static_cast<std::int32_t>(printsettings::LeadingNumber(text, Numbers));
}

float LogoScale(std::string_view text)
{
    const SignedText number = SkipToNumber(text, LeadingBlanks::CWhiteSpace);
    if (number.negative)
        return 0.0f;
    const std::string_view rest = number.rest;
    if (rest.empty() || !(isDigit(rest.front()) || rest.front() == '.'))
        return 0.0f;
    double value = 0.0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value,
                                        std::chars_format::general);
    if (error != std::errc() || !std::isfinite(value) || value > MaximumLogoScale)
        return 0.0f;
    const float scale = static_cast<float>(value);
    return scale > 0.0f ? scale : 0.0f;
}

} // namespace printer

} // namespace printsettings
