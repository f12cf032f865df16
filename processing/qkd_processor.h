#pragma once

#include "processing/qkd_handler.h"

#include <cstdint>
#include <vector>

// The rpm-grid processor: reduces an open QKD file to one data line per engine
// speed step. Construction removes the comment lines and checks the record rate; Process
// optionally repairs speed spikes, splits the run at its highest speed, picks for every multiple
// of the rpm increment the line whose speed is nearest, writes the exact grid speed into that
// line's speed channel and deletes every other line. The caller saves the file afterwards.
//
// Both steps change the file in memory. When either throws, the lines may already have been
// changed (comment lines removed, spikes repaired, speeds rewritten, lines deleted): the
// caller must not save the file then.
namespace QKD_PROCESSOR {

struct Pair
{
    std::uint32_t line = 0; // 1 to the line count
    float value = 0.0f;
};

// Fewer than 100 lines, fewer than 100 lines a second (10 % tolerance) between lines 1 and 100,
// or no positive time between them.
class InvalidRecordRate {};
// No grid: the increment gives no grid value in a gridded part (the speed never crosses a
// multiple of it, or the part is constant), or two grid values chose the same line.
class InvalidRpmIncrement {};
// The speed channel is no frequency channel (7 to 12) or the counter channel no constant
// (77 to 99); thrown before the file is touched.
class InvalidChannel {};

class QKDProcessor
{
public:
    // noisePercent 0 turns noise rejection off; otherwise the noise factor is 60 - p / 2, and
    // rejection runs when that is 10 or more (p up to 100). Throws InvalidChannel (file
    // untouched) or InvalidRecordRate (comment lines already removed).
    QKDProcessor(QKD_HANDLER::QKDFile &file, std::uint16_t rpmIncrement,
                 std::uint16_t speedChannel, std::uint16_t counterChannel, double noisePercent,
                 bool coastDown);

    // Throws InvalidRpmIncrement; see above for the state of the file then.
    void Process();

    double NoiseFactor() const { return noise_; }
    bool CoastDown() const { return coastDown_; }
    float Scale() const { return scale_; }
    const std::vector<Pair> &Pairs() const { return pairs_; }
    const std::vector<Pair> &RisingPart() const { return rising_; }
    const std::vector<Pair> &FallingPart() const { return falling_; }
    // The lines (as numbered before Process deleted any) that the noise rejection repaired.
    const std::vector<std::uint32_t> &RepairedLines() const { return repaired_; }

private:
    void rejectNoise();
    std::size_t repair(std::size_t i, double mean, double limit);
    void setSpeed(std::uint32_t line, double value);
    std::vector<Pair> grid(const std::vector<Pair> &part) const;

    QKD_HANDLER::QKDFile &file_;
    std::uint16_t increment_;
    std::uint16_t speedChannel_;
    std::uint16_t counterChannel_;
    double noise_ = 0.0;
    bool coastDown_;
    float scale_ = 1.0f;
    std::vector<std::uint32_t> lineList_;
    std::vector<Pair> pairs_;
    std::vector<Pair> rising_;
    std::vector<Pair> falling_;
    std::vector<std::uint32_t> repaired_;
};

} // namespace QKD_PROCESSOR
