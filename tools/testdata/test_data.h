#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Realistic recorded test data of an engine power run, written in the controller's formats: a
// configuration record, a data header and recorded lines, as the controller would send them.
// The generator also keeps the engineering value it meant for every channel of every line, so
// that readers can be checked against it. It is what tests and the demo use as their data.
namespace qktestdata {

struct Options
{
    // The data format version: 50 and later (the current line layout; 51 adds the millisecond
    // timer, 53 the transmission values), or an older one (their own layouts).
    std::uint16_t formatVersion = 50;
    // Recorded lines, comment lines included: 0 to 65535.
    std::uint32_t lineCount = 600;
    // Every `commentEvery`-th line is a comment line (0: none). The first line is a data line.
    std::uint32_t commentEvery = 150;
    std::uint32_t seed = 1;
    // The configuration's name (at most 8 characters), written into the record and the header.
    std::string configName = "ENGINE1";
    // The line size written at 770 (0 writes 0, which readers take as 174); unset: the
    // format's own size.
    std::optional<std::uint16_t> lineSize;
    // Time stamps in the controller's packed form (hundredths since midnight and a day number)
    // instead of the broken-down one (12-hour clock with an afternoon flag). Formats from 50.
    bool packedStamps = false;
};

// A configured channel as the configuration describes it.
struct Channel
{
    std::uint16_t number = 0;
    std::string name; // at most 7 characters
    std::string units; // at most 7 characters
    std::uint8_t type = 0; // 0/1 analog, 2 frequency, 3 no value, 4 linearised, 5 constant,
                           // 6 calculated, 126/127 interpolation table
    std::uint8_t decimals = 0;
    float maximum = 0.0f;
    float minimum = 0.0f;
};

struct TestData
{
    Options options;
    std::string config; // the configuration record as a .cfa file holds it
    std::string header; // the data header in the controller's order, of the version's size
    std::vector<std::string> lines; // each line in the controller's order, of the line size
    std::vector<Channel> channels; // the configured channels, by number

    // The raw recorded-data file: the header followed by the lines.
    std::string rawFile() const;
    // The bytes of every line (the size at 770, 174 for 0).
    std::size_t lineSize() const;

    const Channel *channel(std::uint16_t number) const;
    // Line numbers count from 1.
    bool isComment(std::uint32_t line) const;
    std::string commentText(std::uint32_t line) const;

    // The value the generator put into a channel (configured, system or transmission) of a
    // data line, as the controller's numbers give it (after quantisation to the recorded raw
    // form); nothing for a comment line, a channel the data does not carry, or a value it
    // leaves to others to compute exactly (calculated channels give the intended value, which
    // a reader matches within single-precision rounding).
    std::optional<double> expectedValue(std::uint32_t line, std::uint16_t channel) const;

    // The values behind expectedValue: [line - 1][channel], NaN where there is none.
    std::vector<std::vector<double>> values;
};

// Throws std::invalid_argument for more than 65535 lines or a format version above 0x7FFF;
// a longer configuration name is cut to 8 characters.
TestData generateEngineRun(const Options &options = {});

// Writes <configName>.cfa into `configFolder` and the raw file to `rawPath`; false when either
// cannot be written. Blanks are left out of the .cfa name, as the library leaves them out when
// it looks for a raw file's configuration.
bool writeFiles(const TestData &data, const std::filesystem::path &configFolder,
                const std::filesystem::path &rawPath);

} // namespace qktestdata
