// The Lumaro run over a saved test: the backup, the smoothing and grid passes, and what every
// failure leaves of the file (nothing changed, whatever failed).

#include "processing/lumaro.h"
#include "processing/lumaro_settings.h"

#include "processing/qkd_handler.h"
#include "processing/qkd_processor.h"
#include "qkd_test_files.h"

#include "platform/files.h"
#include "support/registry_values.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace LUMARO;

// The run under test and the reference processor both take this step, so their results can be
// compared byte for byte; the check on the finished lines has it again as a plain 100.0.
constexpr std::uint16_t Increment = 100;

// The library as the smoothing pass asks it: the file it loads becomes the loaded test, whose
// channels 1 to 76 are measured ones.
struct Library
{
    std::string loaded;
    std::int32_t loadAnswer = 0;

    // The callbacks hold a pointer to this object, so it has to stay in place for as long as the
    // answers are in use.
    postprocess::LibraryFacts facts()
    {
        postprocess::LibraryFacts f;
        f.loadStoredData = [this](const std::string &path) {
            if (loadAnswer == 0)
                loaded = path;
            return loadAnswer;
        };
        f.validateFile = [](std::int32_t, const std::string &) { return 0; };
        f.isChannelValid = [](std::uint16_t c, std::int32_t) { return c <= 76 ? 1 : 0; };
        f.channelType = [](std::uint16_t, std::int32_t) { return std::uint8_t(0); };
        f.channelName = [](std::uint16_t, std::int32_t) -> const char * { return "Ch"; };
        f.channelValue = [](std::int32_t, std::uint16_t) { return 0.0f; };
        f.readComments = [](const std::string &, char *) { return -1; };
        f.loadedTestPath = [this] { return loaded; };
        return f;
    }
};

// The defaults are a combination that passes validation on a run from writeRun. A test changes a
// value or two and can then put the outcome down to that change.
struct Settings
{
    std::uint16_t smoothing = 10;
    std::uint16_t increment = Increment;
    std::uint16_t speed = qkdtest::SpeedChannel;
    std::uint16_t counter = qkdtest::CounterChannel;
    std::uint16_t noise = 0;
    bool backups = true;
};

class LumaroRun : public qktest::SessionTest
{
protected:
    // A run-up from 800 to 3000 rpm recorded at 100 lines a second, saved as a file.
    fs::path writeRun(const std::string &name, double secondsPerLine = 0.01)
    {
        auto file = qkdtest::traceFile(qkdtest::ramp(800, 3000, 400), secondsPerLine);
        const fs::path path = workDir() / name;
        file->SaveAs(path);
        return path;
    }

    // Validation happens in here: the constructor throws on a bad file or setting, before Process
    // is called. The fixture's library answers for the run, so a test can look at its loaded path
    // afterwards.
    Lumaro make(const fs::path &path, const Settings &s = {})
    {
        return Lumaro(path.string(), s.smoothing, s.increment, s.speed, s.counter, s.noise,
                      s.backups, false, library.facts());
    }

    // A file that cannot be read gives a marker text instead of an exception, so comparing it with
    // a real test's bytes simply fails.
    static std::string bytesOf(const fs::path &path)
    {
        return platform::readWholeFile(path).value_or("<unreadable>");
    }

    Library library;
};

TEST_F(LumaroRun, ASmoothedRunIsGriddedOnceAndItsBackupKeepsTheRawTest)
{
    const fs::path path = writeRun("RUN.QKD");
    // Taken before the run, because Process overwrites the file at this path.
    const std::string raw = bytesOf(path);
    // Two backups of earlier runs are there: this one takes the next number.
    std::ofstream(workDir() / "RUN.000") << "older";
    std::ofstream(workDir() / "RUN.001") << "old";

    // The two passes as the processing library does them, on the raw test.
    postprocess::RunResult smoothed
            = postprocess::PostProcessJob(path.string(), qkdtest::SpeedChannel, 10,
                                          library.facts())
                      .Run();
    ASSERT_EQ(smoothed.code, 0);
    QKD_HANDLER::QKDFile expected(*smoothed.image, "");
    QKD_PROCESSOR::QKDProcessor(expected, Increment, qkdtest::SpeedChannel,
                                qkdtest::CounterChannel, 0, false)
            .Process();
    // The reference job went through the same library and left the path in loaded. Without this
    // reset the check further down would pass even if the run under test loaded nothing.
    library.loaded.clear();

    Lumaro run = make(path);
    run.Process();
    EXPECT_EQ(fs::path(run.BackupName()).filename(), "RUN.002");
    EXPECT_TRUE(bytesOf(workDir() / "RUN.002") == raw);
    EXPECT_TRUE(platform::isReadOnly(workDir() / "RUN.002"));
    EXPECT_EQ(library.loaded, path.string()) << "the smoothing pass reads the loaded test";
    EXPECT_TRUE(bytesOf(path) == expected.ToBytes());
    // Guards against both results being the untouched test, which the comparison above would
    // accept.
    EXPECT_FALSE(bytesOf(path) == raw);

    // What a user sees of it: one line per 100 rpm, rising.
    QKD_HANDLER::QKDFile result(path);
    // (3000 - 800) / 100 + 1 = 23 grid values fit into the run; the bounds are wide enough for
    // lines lost at either end.
    ASSERT_GT(result.Lines().Count(), 10u);
    ASSERT_LT(result.Lines().Count(), 40u);
    const QKD_HANDLER::Channel &speed = result.Channels()[qkdtest::SpeedChannel];
    double previous = 0;
    for (std::size_t n = 1; n <= result.Lines().Count(); ++n) {
        const double rpm = speed.GetValue(result.Lines()[n]);
        // Adding 1 before the remainder keeps values just below a multiple from wrapping: 1499.5
        // gives 0.5 and 1500.7 gives 1.7, both within 1 of 1, while 1450 gives 51 and fails.
        // Without it 1499.5 would leave 99.5.
        EXPECT_NEAR(std::fmod(rpm + 1.0, 100.0), 1.0, 1.0) << "line " << n << ": " << rpm;
        EXPECT_GT(rpm, previous);
        previous = rpm;
    }
}

TEST_F(LumaroRun, WithoutSmoothingOnlyTheGridPassRunsAndNothingIsLoaded)
{
    const fs::path path = writeRun("RUN.QKD");
    const std::string raw = bytesOf(path);
    Settings s;
    s.smoothing = 0;
    s.backups = false;
    make(path, s).Process();
    EXPECT_TRUE(library.loaded.empty());
    EXPECT_FALSE(fs::exists(workDir() / "RUN.000"));

    // Built from the bytes saved before the run, as the file itself already holds the result.
    QKD_HANDLER::QKDFile expected(raw, "");
    QKD_PROCESSOR::QKDProcessor(expected, Increment, qkdtest::SpeedChannel,
                                qkdtest::CounterChannel, 0, false)
            .Process();
    EXPECT_TRUE(bytesOf(path) == expected.ToBytes());
}

// A failure anywhere leaves the test byte for byte as it was.
TEST_F(LumaroRun, EveryFailureLeavesTheFileAsItWas)
{
    const auto smoothingFails
            = [](Settings &, Library &library, const fs::path &) { library.loadAnswer = 4; };
    // Takes every name from RUN.000 to RUN.999, so the search for a free number comes to its end.
    const auto noFreeBackup = [this](Settings &, Library &, const fs::path &) {
        for (int n = 0; n < 1000; ++n) {
            char extension[8];
            std::snprintf(extension, sizeof extension, ".%03d", n);
            // The stream is a temporary and closes at the end of the statement, so the thousand
            // empty files are not held open together.
            std::ofstream(workDir() / ("RUN" + std::string(extension))).flush();
        }
    };
    // The backup names are all taken by the case before: this one makes none.
    const auto tooFine = [](Settings &s, Library &, const fs::path &) {
        // No multiple of 9000 lies between 800 and 3000 rpm. The value gets through the
        // constructor, unlike 0, and fails when Process comes to the grid pass.
        s.increment = 9000;
        s.backups = false;
    };

    const fs::path path = writeRun("RUN.QKD");
    const std::string raw = bytesOf(path);

    // Failing in Process: the passes' own failures.
    const struct
    {
        const char *what;
        std::function<void(Settings &, Library &, const fs::path &)> prepare;
        bool filterError;
    } inProcess[] = {
            {"the smoothing job cannot load the test", smoothingFails, true},
            {"no backup name is free", noFreeBackup, true},
            {"the increment gives no grid", tooFine, false},
    };
    for (const auto &c : inProcess) {
        SCOPED_TRACE(c.what);
        Settings s;
        // A library of its own for each case, hiding the fixture's: a load answer set by one case
        // must not carry over to the next.
        Library library;
        c.prepare(s, library, path);
        // Constructed outside the try block: these cases have to pass validation, and an exception
        // from here would end the test instead of being taken for a failure of Process.
        Lumaro run(path.string(), s.smoothing, s.increment, s.speed, s.counter, s.noise, s.backups,
                   false, library.facts());
        const char *thrown = "nothing";
        try {
            run.Process();
        } catch (const FilterError &) {
            thrown = "FilterError";
        } catch (const InvalidRpmIncrement &) {
            thrown = "InvalidRpmIncrement";
        } catch (const ProcessError &) {
            // No case expects this name, so a different ProcessError fails the check below and
            // shows up by name.
            thrown = "ProcessError";
        }
        EXPECT_STREQ(thrown, c.filterError ? "FilterError" : "InvalidRpmIncrement");
        EXPECT_TRUE(bytesOf(path) == raw);
    }
}

TEST_F(LumaroRun, ValidationRefusesBeforeAnythingIsTouched)
{
    const fs::path path = writeRun("RUN.QKD");
    const fs::path slow = writeRun("SLOW.QKD", 0.05);
    // The extension is right and the content is not, so the refusal has to come from reading the
    // file.
    const fs::path text = workDir() / "notes.QKD";
    std::ofstream(text) << "not a test";
    const fs::path locked = writeRun("LOCKED.QKD");
    ASSERT_TRUE(platform::setReadOnly(locked, true));

    // The exception object is passed for its type alone. Process is not called, so the constructor
    // has to be what throws.
    const auto expectRefused = [&](const fs::path &file, const Settings &s, auto exception) {
        using Exception = decltype(exception);
        EXPECT_THROW(make(file, s), Exception) << file;
    };
    Settings plain;
    expectRefused(workDir() / "MISSING.QKD", plain, FileNotFound());
    expectRefused(locked, plain, FileIsReadOnly());
    expectRefused(text, plain, FileNotSupported());
    expectRefused(slow, plain, InvalidRecordRate());
    const struct
    {
        const char *what;
        std::function<void(Settings &)> change;
    } settings[] = {
            {"smoothing above 100", [](Settings &s) { s.smoothing = 101; }},
            {"speed channel not a frequency", [](Settings &s) { s.speed = 13; }},
            {"counter channel not a constant", [](Settings &s) { s.counter = 76; }},
            {"noise rejection above 100 %", [](Settings &s) { s.noise = 101; }},
            {"increment 0", [](Settings &s) { s.increment = 0; }},
    };
    for (const auto &c : settings) {
        SCOPED_TRACE(c.what);
        Settings s;
        c.change(s);
        expectRefused(path, s, ValidationError());
    }
    EXPECT_FALSE(fs::exists(workDir() / "RUN.000")) << "no backup for a refused run";
    EXPECT_FALSE(fs::exists(workDir() / "LOCKED.000"));
}

TEST_F(LumaroRun, TheStoredSettingsAreReadAndCheckedToo)
{
    const fs::path path = writeRun("RUN.QKD");
    const std::string raw = bytesOf(path);
    LUMARO_SETTINGS::LumaroSettings stored;
    ASSERT_TRUE(stored.SetSpeedChannel(qkdtest::SpeedChannel));
    ASSERT_TRUE(stored.SetCounterChannel(qkdtest::CounterChannel));
    // The setter stores 250 without complaint; the limit of 100 is applied when Lumaro reads the
    // settings.
    ASSERT_TRUE(stored.SetSmoothingAmount(250));
    EXPECT_THROW(Lumaro(path.string(), library.facts()), ValidationError);

    ASSERT_TRUE(stored.SetSmoothingAmount(0));
    ASSERT_TRUE(stored.SetBackupsEnabled(false));
    // Noise rejection switched off: its percent is not used, however it is set.
    ASSERT_TRUE(stored.SetNoiseRejectionEnabled(false));
    ASSERT_TRUE(stored.SetPercentNoiseRejection(250));
    Lumaro(path.string(), library.facts()).Process();
    EXPECT_FALSE(bytesOf(path) == raw);
    EXPECT_FALSE(fs::exists(workDir() / "RUN.000"));
}

TEST_F(LumaroRun, TheStampGoesInFrontOfTheComments)
{
    const fs::path path = writeRun("RUN.QKD");
    const std::string before = QKD_HANDLER::QKDFile(path).GetComments();
    Settings s;
    make(path, s).StampComments();
    EXPECT_EQ(QKD_HANDLER::QKDFile(path).GetComments(), "*** LUMARO\r\n" + before);
}

} // namespace
