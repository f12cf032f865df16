#pragma once

#include <string>
#include <vector>

// The plotted values as text: a heading line of the series labels (each "label X" and
// "label Y"), then one line per point with X and Y of every series, tab-separated. A cell
// that holds no point (the no-point value, NaN or infinite) is an empty field.
struct ChartTextData
{
    int series = 0;
    int points = 0;
    const float *x = nullptr; // series x points cells each, or fewer: the rest hold no point
    std::size_t xCount = 0;
    const float *y = nullptr;
    std::size_t yCount = 0;
    float noPointX = -999999.9f;
    float noPointY = -999999.9f;
    std::vector<std::string> labels;
};

std::string chartValuesText(const ChartTextData &data);
