#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// A colour as the window gives it: red, green and blue.
struct ChartColour
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const ChartColour &, const ChartColour &) = default;
};

using ChartTexts = std::vector<std::string>;
// One property's array, of the type it was set with.
using ChartValues = std::variant<std::vector<float>, std::vector<double>, std::vector<int>,
                                 std::vector<ChartColour>, ChartTexts>;
// One element, of the type it was set with.
using ChartCell = std::variant<float, double, int, ChartColour, std::string>;

// Conversions between the element types: numbers to numbers (a colour counts as its RGB value
// 0xBBGGRR), anything to text and a numeric text back.
namespace chartvalue {
std::size_t size(const ChartValues &values);
ChartCell at(const ChartValues &values, std::size_t index);
double toDouble(const ChartCell &cell);
int toInt(const ChartCell &cell);
ChartColour toColour(const ChartCell &cell);
std::string toText(const ChartCell &cell);
// Stores the cell at the index, converted to the array's type.
void put(ChartValues &values, std::size_t index, const ChartCell &cell);
// An empty array of the cell's type.
ChartValues emptyLike(const ChartCell &cell);
} // namespace chartvalue
