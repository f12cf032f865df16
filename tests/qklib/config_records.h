#pragma once

#include "support/byte_order.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qktest {

// The smallest valid configuration record: magic, length 4 and a checksum that covers the length
// word itself (0 + 4 + 3 + 250 = 257).
inline std::string smallestConfigRecord()
{
    std::string record(8, '\0');
    qkbytes::writeBE16(record.data(), 0, 0x5678);
    qkbytes::writeBE16(record.data(), 2, 257);
    qkbytes::writeBE16(record.data(), 4, 4);
    record[6] = 3;
    record[7] = static_cast<char>(250);
    return record;
}

// Sets a record's length word (every byte after the first four) and its checksum (the 16-bit sum
// of the bytes from offset 4).
inline std::string finishConfigRecord(std::string record)
{
    qkbytes::writeBE16(record.data(), 4, static_cast<std::uint16_t>(record.size() - 4));
    std::uint16_t sum = 0;
    for (std::size_t i = 4; i < record.size(); ++i)
        sum = static_cast<std::uint16_t>(sum + static_cast<std::uint8_t>(record[i]));
    qkbytes::writeBE16(record.data(), 2, sum);
    return record;
}

// A configuration record as the controller writes it (the formulas as (channel, bytes) pairs of
// any byte container): measured channels 1 to 4, the table channels 130 to 139 and the given
// calculated channels, whose descriptors follow each other in the order given. Unless
// `endsWithLastFormula`, 32 zero bytes follow the last formula, which keeps its descriptor as long
// as a measured channel's even when the formula is short.
template<typename Formulas>
inline std::string calculatedConfigRecord(const Formulas &formulas, bool endsWithLastFormula)
{
    std::string bytes(520, '\0');
    qkbytes::writeBE16(bytes.data(), 0, 0x5678);
    for (int channel = 1; channel <= 139; ++channel)
        bytes[96 + 3 * (channel - 1)] = static_cast<char>(0x80);
    const auto entry = [&](int channel, std::uint8_t type) {
        const std::size_t at = 96 + 3 * std::size_t(channel - 1);
        bytes[at] = static_cast<char>(type);
        qkbytes::writeBE16(bytes.data(), at + 1, static_cast<std::uint16_t>(bytes.size()));
    };
    for (int channel = 1; channel <= 4; ++channel) {
        entry(channel, 0);
        std::string descriptor(32, '\0');
        descriptor.replace(1, 6, "Input" + std::to_string(channel));
        bytes += descriptor;
    }
    // The form of each table channel; 133 is a constant channel and 134 is absent.
    const std::vector<std::pair<int, std::uint8_t>> tables = {
            {130, 126}, {131, 127}, {132, 126}, {133, 5},   {135, 126},
            {136, 126}, {137, 127}, {138, 126}, {139, 126},
    };
    for (const auto &[channel, type] : tables) {
        entry(channel, type);
        bytes += std::string(32, '\0');
    }
    for (const auto &[channel, formula] : formulas) {
        entry(channel, 6);
        std::string descriptor(23, '\0');
        descriptor.replace(1, 4, "Calc");
        descriptor[15] = 6;
        bytes += descriptor;
        bytes.append(formula.begin(), formula.end());
    }
    if (!endsWithLastFormula)
        bytes += std::string(32, '\0');
    return finishConfigRecord(std::move(bytes));
}

} // namespace qktest
