/*
 * Checks a small progress window from outside: its placement and flags, the gauge child it owns,
 * and the values it lets through to that gauge. The tests set values on the window and read them
 * back from the gauge, so they cover the forwarding as well as the range check.
 */
#include "datamodel/gui/gauge_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <vector>

namespace {

QSize screenSize()
{
    return QGuiApplication::primaryScreen()->geometry().size();
}

TEST(GaugeWindowTest, IsACaptionedWindowAboveTheMiddleOfTheScreen)
{
    GaugeWindow window(nullptr, "Lumaro processing...", false);
    EXPECT_TRUE(window.isWindow());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("In Process"));
    // The top edge is computed from 175 although the window is 100 high, which lifts it above the
    // middle. On a 1920 by 1080 screen the corner is (760, 452), where true centring would give y
    // = 490.
    EXPECT_EQ(
            window.geometry(),
            QRect((screenSize().width() - 400) / 2, (screenSize().height() - 175) / 2, 400, 100));
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));

    // A parent must not turn it into an embedded child: it stays a window of its own.
    GaugeWindow topmost(&window, "x", true);
    EXPECT_TRUE(topmost.isWindow());
    EXPECT_EQ(topmost.parentWidget(), &window);
    EXPECT_TRUE(topmost.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(GaugeWindowTest, HoldsAHorizontalGaugeShowingTheTitle)
{
    // The title goes in as single-byte text, where \xe9 is é, and must reach Qt as the same
    // letter. Title() gives back the original bytes.
    GaugeWindow window(nullptr, "Creating Test Data Diskette 3 \xe9 50%", false);
    GaugeBar *gauge = window.Gauge();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->parentWidget(), &window);
    EXPECT_EQ(gauge->objectName(), QStringLiteral("1850"));
    EXPECT_EQ(gauge->geometry(), QRect(5, 15, 388, 50));
    EXPECT_EQ(gauge->orientation(), Qt::Horizontal);
    // The title is the text as given, the percent sign too, whatever the value.
    const QString title = QString::fromUtf8("Creating Test Data Diskette 3 \xc3\xa9 50%");
    EXPECT_EQ(gauge->text(), title);
    window.SetValue(42);
    EXPECT_EQ(gauge->text(), title);
    EXPECT_EQ(window.Title(), "Creating Test Data Diskette 3 \xe9 50%");
    window.show();
    EXPECT_TRUE(gauge->isVisible());
}

TEST(GaugeWindowTest, TakesOnlyValuesInsideItsRange)
{
    GaugeWindow window(nullptr, "t", false);
    window.SetRange(0, 100);
    EXPECT_EQ(window.Minimum(), 0);
    EXPECT_EQ(window.Maximum(), 100);
    EXPECT_EQ(window.Gauge()->minimum(), 0);
    EXPECT_EQ(window.Gauge()->maximum(), 100);
    struct Step
    {
        int value;
        int shown;
    };
    // The order matters, since a refused value leaves the previous one showing instead of being
    // clamped: 120 after 1 still shows 1, and -1 after 100 still shows 100.
    const std::vector<Step> steps {
            {1, 1}, {120, 1}, {100, 100}, {-1, 100}, {0, 0}, {101, 0}, {55, 55},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.value);
        window.SetValue(step.value);
        EXPECT_EQ(window.Gauge()->value(), step.shown);
    }

    // Zero gets no special treatment: here it lies above the maximum of -200 and is refused.
    window.SetRange(-300, -200);
    EXPECT_EQ(window.Gauge()->minimum(), -300);
    EXPECT_EQ(window.Gauge()->maximum(), -200);
    window.SetValue(-250);
    EXPECT_EQ(window.Gauge()->value(), -250);
    window.SetValue(0);
    EXPECT_EQ(window.Gauge()->value(), -250);
}

} // namespace
