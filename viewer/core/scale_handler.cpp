/*
 * Converts between scale factors and labels by searching the record table from its start.
 */
#include "viewer/core/scale_handler.h"

namespace {

// Folds only the letters A to Z, so the result does not depend on the locale.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

std::string SCALE_HANDLER::FactorToLabel(float factor) const
{
    for (int i = 0; i + 1 < RecordCount; ++i) {
        // This relies on the records rising by factor: 5.0 stops at "x1" because the next factor,
        // 10, is greater. Anything below 0.01 gives "x0.001".
        if (records_[i + 1].factor > factor)
            return std::string(records_[i].label);
    }
    return std::string(records_[RecordCount - 1].label);
}

float SCALE_HANDLER::LabelToFactor(std::string_view label) const
{
    for (const Record &record : records_) {
        if (equalsIgnoringCase(record.label, label))
            return record.factor;
    }
    return 1.0f;
}
