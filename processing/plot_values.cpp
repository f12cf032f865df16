#include "processing/plot_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace plotvalues {

namespace {

struct Key
{
    float key;
    std::int32_t position;
    bool finite;
};

// Digits before the decimal point of the magnitude (0 below 1), as the table texts count them.
int DigitsBeforePoint(double value)
{
    double magnitude = std::fabs(value);
    if (!std::isfinite(magnitude))
        return 0;
    int digits = 0;
    while (magnitude >= 1.0 && digits < 400) {
        magnitude /= 10.0;
        ++digits;
    }
    return digits;
}

} // namespace

void SortLinesByX(std::span<std::int32_t> lines, std::span<const float> x, int direction)
{
    const float sign = direction == -1 ? -1.0f : 1.0f;
    const std::size_t n = std::min(lines.size(), x.size());
    std::vector<Key> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float k = x[i] * sign;
        keys[i] = {k, static_cast<std::int32_t>(i), std::isfinite(k)};
    }
    // Equal values put the later line first, as inserting each line before the first sorted
    // one that is not smaller does; non-finite values compare equal among themselves, so the
    // order stays a strict weak one.
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.finite != b.finite)
            return a.finite;
        if (a.finite && a.key != b.key)
            return a.key < b.key;
        return a.position > b.position;
    });
    std::vector<std::int32_t> sorted(n);
    for (std::size_t i = 0; i < n; ++i)
        sorted[i] = lines[static_cast<std::size_t>(keys[i].position)];
    std::copy(sorted.begin(), sorted.end(), lines.begin());
}

float PlottedValue(int mode, float y, float b, float scale)
{
    switch (mode) {
    case Difference:
        return y - b;
    case Change: {
        float divisor = b;
        if (divisor == 0.0f)
            divisor = y == 0.0f ? 1.0f : y;
        return (y - b) / divisor * 100.0f;
    }
    default:
        return y * scale;
    }
}

int BoundedDecimals(double value, int decimals)
{
    const int room = std::max(0, 17 - DigitsBeforePoint(value));
    return std::clamp(decimals, 0, room);
}

std::string FixedText(double value, int decimals)
{
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", BoundedDecimals(value, decimals), value);
    return text;
}

std::string SignificantText(double value, int digits)
{
    digits = std::clamp(digits, 1, 17);
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    std::string out(text);
    // The decimal form always shows its point, as "25." for a whole number.
    if (std::isfinite(value) && out.find_first_of(".e") == std::string::npos)
        out += '.';
    return out;
}

} // namespace plotvalues
