// Help > About: the viewer's own box, or the suite's About program when the Programs folder
// holds one.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/dialogs/about_dialog.h"
#include "viewer/frame/sdi_dec_frame.h"

#include "platform/process.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Runs the About command in a started viewer and checks which of two things answers it, the
// viewer's own modal box or an external program. A modal box holds the command up until someone
// closes it, so runWatched lets a timer look for one, note its contents in a ModalWatch and close
// it. The external program leaves its arguments in a marker file, which readFile reads back.
class AppAboutTest : public viewertest::ViewerTest
{
protected:
    // Closes every modal window that opens while the command runs, noting what it showed.
    struct ModalWatch
    {
        QStringList titles;
        QString versionText;
        QString libraryText;
        QRect geometry;
    };
    static void runWatched(const std::function<void()> &command, ModalWatch &watch)
    {
        QTimer timer;
        timer.setInterval(10);
        // The command blocks inside the box's own event loop, and this slot runs from there.
        // Without it the test would hang at the first box.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                return;
            watch.titles << modal->windowTitle();
            if (auto *about = qobject_cast<AboutDialog *>(modal)) {
                watch.versionText = about->VersionText();
                watch.libraryText = about->LibraryText();
                watch.geometry = about->frameGeometry();
                about->accept();
            } else {
                modal->close();
            }
        });
        timer.start();
        command();
    }
    static std::string readFile(const fs::path &path)
    {
        // A file that is not there yet gives an empty string, not an error, so a waiting test can
        // poll with this.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(AppAboutTest, TheBoxShowsTheViewersVersionAndTheLowestLibraryCentred)
{
    ostrelApp &app = startViewer();
    ModalWatch watch;
    runWatched([&] { app.Command(cmd::CM_ABOUT); }, watch);
    ASSERT_EQ(watch.titles, QStringList({"About Ostrel"}));
    EXPECT_EQ(watch.versionText, QString("Ostrel Data Viewer version 5.2.0"));
    EXPECT_EQ(watch.libraryText, QString("DLL Version: 4.4.3"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Whole-number division, so an odd remainder is dropped: a box 301 wide on a screen 800 wide
    // is expected at x = 249.
    EXPECT_EQ(watch.geometry.x(), (screen.width() - watch.geometry.width()) / 2);
    EXPECT_EQ(watch.geometry.y(), (screen.height() - watch.geometry.height()) / 2);
}

TEST_F(AppAboutTest, TheSuitesAboutProgramTakesThePlaceOfTheBox)
{
    const fs::path marker = file("about.marker");
    const fs::path program = suite() / "Programs" / "QKAbout";
    // The script writes its argument count, a colon and the first argument. A path split at a
    // blank would show as a count above 1.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s:%s' \"$#\" \"$1\" > '" << marker.string()
                           << "'\n";
    fs::permissions(program, fs::perms::owner_all);

    ostrelApp &app = startViewer();
    ModalWatch watch;
    runWatched([&] { app.Command(cmd::CM_ABOUT); }, watch);
    EXPECT_TRUE(watch.titles.isEmpty()) << "no box";
    // The shell creates the marker before printf fills it, so the wait is for content, not for the
    // file to exist.
    ASSERT_TRUE(qktest::waitFor([&] { return !readFile(marker).empty(); }));
    // The viewer's own path, in quotation marks, as one parameter.
    EXPECT_EQ(readFile(marker), "1:\"" + platform::programFile().string() + "\"");
}

} // namespace
