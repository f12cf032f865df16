#pragma once

#include <array>
#include <string>
#include <string_view>

// The plot scale factors a channel can be drawn with and the labels the scale choices show for
// them. A stored factor need not be one of the seven: it shows as the label of the nearest
// factor below it.
class SCALE_HANDLER
{
public:
    struct Record
    {
        float factor;
        std::string_view label;
    };
    static constexpr int RecordCount = 7;

    const std::array<Record, RecordCount> &Records() const { return records_; }

    // The label of the first record whose successor's factor is greater than the factor;
    // "x1000" when none is (also for a factor that is no number).
    std::string FactorToLabel(float factor) const;
    // The factor of the record whose label equals the text ignoring case; 1.0 when none does.
    float LabelToFactor(std::string_view label) const;

private:
    std::array<Record, RecordCount> records_ {{{0.001f, "x0.001"},
                                               {0.01f, "x0.01"},
                                               {0.1f, "x0.1"},
                                               {1.0f, "x1"},
                                               {10.0f, "x10"},
                                               {100.0f, "x100"},
                                               {1000.0f, "x1000"}}};
};
