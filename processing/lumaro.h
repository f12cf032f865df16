#pragma once

#include "processing/post_process_job.h"

#include <cstdint>
#include <functional>
#include <string>

// The Lumaro filter's run over one saved QKD test: an optional read-only backup, a moving
// average over the measured channels, then the reduction to an engine-speed grid. The file is
// changed once, at the end: both passes work on its image in memory and the result is written
// as a new file renamed over it, so a failure in either pass leaves the file as it was.
namespace LUMARO {

// The failures, as empty classes the client turns into its boxes.
class FileNotFound
{
};
class FileIsReadOnly
{
};
class FileNotSupported
{
};
class InvalidRecordRate
{
};
class InvalidRpmIncrement
{
};
class ValidationError
{
};
class FilterError
{
};
class ProcessError
{
};

// The highest smoothing half-width and noise rejection percent the run takes.
inline constexpr std::uint16_t MaxSmoothingAmount = 100;
inline constexpr std::uint16_t MaxNoisePercent = 100;

class Lumaro
{
public:
    // Called with the channel entry about to be smoothed and the number of entries.
    using Progress = postprocess::PostProcessJob::Progress;

    // The run with the settings as stored (noise rejection 0 while it is switched off), then
    // the file validated. An object that exists has passed validation.
    Lumaro(std::string fileName, postprocess::LibraryFacts facts, Progress progress = {});
    // The same with the settings given.
    Lumaro(std::string fileName, std::uint16_t smoothingAmount, std::uint16_t rpmIncrement,
           std::uint16_t speedChannel, std::uint16_t counterChannel, std::uint16_t noisePercent,
           bool backupsEnabled, bool coastdownEnabled, postprocess::LibraryFacts facts,
           Progress progress = {});

    // Backup, smoothing, grid; the file is replaced only when both passes succeeded. With
    // backups on, a run whose backup could not be made stops first (FilterError).
    void Process();
    // "*** LUMARO" and a line break put in front of the file's comment text, the file saved
    // (through a renamed new file); any failure is a ProcessError.
    void StampComments();

    // The backup the last Process made; empty when none.
    const std::string &BackupName() const { return backupName_; }

private:
    void Validate();
    void BackupFile();
    std::string SmoothPass();
    std::string GridPass(const std::string &image);

    std::string fileName_;
    postprocess::LibraryFacts facts_;
    Progress progress_;
    std::uint16_t smoothingAmount_ = 0;
    std::uint16_t rpmIncrement_ = 0;
    std::uint16_t speedChannel_ = 0;
    std::uint16_t counterChannel_ = 0;
    std::uint16_t noisePercent_ = 0;
    bool backupsEnabled_ = false;
    bool coastdownEnabled_ = false;
    std::string backupName_;
};

} // namespace LUMARO
