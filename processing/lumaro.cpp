/*
 * Runs the filter over one test file. Both constructors end in Validate, so Process starts from
 * settings and a file that were accepted once. Process then passes the file's bytes as a string
 * from the smoothing pass, or straight from disk, to the grid pass, and writes the file only with
 * the final result. StampComments is a separate step that opens the file again. What the handler
 * and the processor throw is translated into the empty classes of the header.
 */
#include "processing/lumaro.h"

#include "processing/lumaro_settings.h"
#include "processing/qkd_handler.h"
#include "processing/qkd_processor.h"

#include "platform/files.h"
#include "support/file_helpers.h"

#include <filesystem>
#include <utility>

namespace LUMARO {

namespace {

constexpr std::string_view Stamp = "*** LUMARO\r\n";

std::string ReadFile(const std::string &fileName)
{
    std::optional<std::string> bytes = platform::readWholeFile(platform::nativePath(fileName));
    if (!bytes)
        throw FileNotFound();
    return std::move(*bytes);
}

} // namespace

Lumaro::Lumaro(std::string fileName, postprocess::LibraryFacts facts, Progress progress)
    : fileName_(std::move(fileName))
    , facts_(std::move(facts))
    , progress_(std::move(progress))
{
    // The settings are copied once, so a change in the store after this point does not reach the
    // run.
    const LUMARO_SETTINGS::LumaroSettings settings;
    smoothingAmount_ = settings.GetSmoothingAmount();
    rpmIncrement_ = settings.GetRpmIncrement();
    speedChannel_ = settings.GetSpeedChannel();
    counterChannel_ = settings.GetCounterChannel();
    // The switch is folded into the percent: a stored 70 with rejection off becomes 0, and the
    // processor needs no flag of its own.
    noisePercent_ = settings.GetNoiseRejectionEnabled() ? settings.GetPercentNoiseRejection() : 0;
    backupsEnabled_ = settings.GetBackupsEnabled();
    coastdownEnabled_ = settings.GetCoastdownEnabled();
    Validate();
}

Lumaro::Lumaro(std::string fileName, std::uint16_t smoothingAmount, std::uint16_t rpmIncrement,
               std::uint16_t speedChannel, std::uint16_t counterChannel,
               std::uint16_t noisePercent, bool backupsEnabled, bool coastdownEnabled,
               postprocess::LibraryFacts facts, Progress progress)
    : fileName_(std::move(fileName))
    , facts_(std::move(facts))
    , progress_(std::move(progress))
    , smoothingAmount_(smoothingAmount)
    , rpmIncrement_(rpmIncrement)
    , speedChannel_(speedChannel)
    , counterChannel_(counterChannel)
    , noisePercent_(noisePercent)
    , backupsEnabled_(backupsEnabled)
    , coastdownEnabled_(coastdownEnabled)
{
    // Validation reads the members, so it comes after they are set; a throw here means no object
    // comes into being.
    Validate();
}

void Lumaro::Validate()
{
    if (!FileExists(fileName_))
        throw FileNotFound();
    if (platform::isReadOnly(platform::resolveForOpen(fileName_)))
        throw FileIsReadOnly();
    // Any program may have written the settings: what the passes cannot take is refused here,
    // before anything is touched.
    if (smoothingAmount_ > MaxSmoothingAmount || noisePercent_ > MaxNoisePercent
        || rpmIncrement_ == 0)
        throw ValidationError();
    // Both objects are built only for the checks their constructors make; the processor is not run
    // and nothing is saved. GridPass builds the same pair again for the real work.
    try {
        QKD_HANDLER::QKDFile file(platform::resolveForOpen(fileName_));
        QKD_PROCESSOR::QKDProcessor processor(file, rpmIncrement_, speedChannel_, counterChannel_,
                                              noisePercent_, coastdownEnabled_);
    } catch (const QKD_HANDLER::FileNotSupported &) {
        throw FileNotSupported();
    } catch (const QKD_PROCESSOR::InvalidRecordRate &) {
        throw InvalidRecordRate();
    } catch (const QKD_PROCESSOR::InvalidRpmIncrement &) {
        throw InvalidRpmIncrement();
    } catch (...) {
        throw ValidationError();
    }
}

void Lumaro::BackupFile()
{
    // Cleared first and set only after the copy and its read-only mark have both succeeded, so a
    // failed attempt does not leave the name of an earlier backup.
    backupName_.clear();
    std::string name;
    // The raw test is the only copy of the run: without its backup nothing is changed.
    if (!NextBackupFileName(fileName_, name))
        throw FilterError();
    const std::filesystem::path backup = platform::resolveForOpen(name);
    if (!platform::copyFile(platform::resolveForOpen(fileName_), backup, false)
        || !platform::setReadOnly(backup, true))
        throw FilterError();
    backupName_ = name;
}

std::string Lumaro::SmoothPass()
{
    const postprocess::PostProcessJob job(fileName_, static_cast<std::uint8_t>(speedChannel_),
                                          static_cast<std::int16_t>(smoothingAmount_), facts_,
                                          progress_);
    postprocess::RunResult result = job.Run();
    // A result without an image is a failure even when its code reports no error, because the
    // image is dereferenced next.
    if (result.code != postprocess::NoError || !result.image)
        throw FilterError();
    return std::move(*result.image);
}

std::string Lumaro::GridPass(const std::string &image)
{
    try {
        // The data comes from the image, since the file on disk still holds the unsmoothed values.
        QKD_HANDLER::QKDFile file(image, platform::resolveForOpen(fileName_));
        QKD_PROCESSOR::QKDProcessor processor(file, rpmIncrement_, speedChannel_, counterChannel_,
                                              noisePercent_, coastdownEnabled_);
        processor.Process();
        return file.ToBytes();
    } catch (const QKD_PROCESSOR::InvalidRpmIncrement &) {
        throw InvalidRpmIncrement();
    } catch (...) {
        // A bad record rate has no catch of its own here, unlike in Validate, and ends up as a
        // ProcessError too.
        throw ProcessError();
    }
}

// The backup comes first so that it holds the file as it was before this run. Each call starts
// from the file on disk, so a second call filters the already filtered result again.
void Lumaro::Process()
{
    if (backupsEnabled_)
        BackupFile();
    // An amount of 0 skips the smoothing job altogether and hands the file's bytes unchanged to
    // the grid pass.
    const std::string image = smoothingAmount_ != 0 ? SmoothPass() : ReadFile(fileName_);
    const std::string result = GridPass(image);
    if (!platform::replaceFile(platform::resolveForOpen(fileName_), result))
        throw ProcessError();
}

void Lumaro::StampComments()
{
    try {
        QKD_HANDLER::QKDFile file(platform::resolveForOpen(fileName_));
        // A comment "Run 4" becomes "*** LUMARO", a line break and "Run 4". An existing stamp is
        // not looked for, so each call adds another.
        file.SetComments(std::string(Stamp) + file.GetComments());
        file.Save();
    } catch (...) {
        throw ProcessError();
    }
}

} // namespace LUMARO
