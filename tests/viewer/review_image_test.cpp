// The main window with a test shown, saved as an image for people to look at; only what the
// window reports is checked here, not its pixels.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/table/tab_win.h"

#include <QApplication>
#include <QImage>

namespace {

using viewertest::ViewerTest;
namespace fs = std::filesystem;

class ReviewImageTest : public ViewerTest
{
};

TEST_F(ReviewImageTest, TheMainWindowWithATestShownIsSavedForReview)
{
    const fs::path path = writeTest("Run1", 120);
    ostrelApp &app = startViewer();
    ASSERT_EQ(app.ViewTestData(path.string().c_str()), 0);
    SDIDecFrame &frame = *app.Frame();
    frame.resize(900, 700);
    QApplication::processEvents();

    const QImage image = frame.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), frame.size() * frame.devicePixelRatio());
    const fs::path folder = QK_REVIEW_DIR;
    fs::create_directories(folder);
    const fs::path saved = folder / "main_window.png";
    ASSERT_TRUE(image.save(QString::fromStdString(saved.string())));
    EXPECT_GT(fs::file_size(saved), 0u);
    // What the image shows: the test and its first lines, with nothing reported wrong.
    EXPECT_TRUE(app.Document().IsDataLoaded());
    EXPECT_EQ(app.DataWindow()->TopLine(), 1);
    EXPECT_TRUE(boxes.requests().empty());
}

} // namespace
