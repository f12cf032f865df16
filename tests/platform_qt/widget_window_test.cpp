#include "platform/message_queue.h"
#include "platform/qt/message_bridge.h"
#include "platform/qt/widget_window.h"
#include "platform/window.h"
#include "tests/common/session_fixture.h"
#include "tests/platform_qt/qt_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <memory>

namespace {

using namespace platform;

// Finds the window by title, waits until its owner reports it minimised, asks for a restore
// and a raise, and waits until the owner reports it restored. Exits 0 when all of that
// happened, 90 and up at the step that failed.
QK_TEST_CHILD(qtShowRequester)
{
    WindowHandle target = 0;
    if (args.empty()
        || !qktest::waitFor([&] { return (target = findWindow(std::nullopt, args[0])) != 0; }))
        return 90;
    if (!qktest::waitFor([&] { return isIconic(target); }))
        return 91;
    if (!showWindow(target, SW_RESTORE) || !bringToFront(target))
        return 92;
    if (!qktest::waitFor([&] { return !isIconic(target); }))
        return 93;
    return 0;
}

class WidgetWindowTest : public qktest::SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        bridge_ = std::make_unique<qt::MessageBridge>();
    }
    void TearDown() override
    {
        bridge_.reset();
        SessionTest::TearDown();
    }

private:
    std::unique_ptr<qt::MessageBridge> bridge_;
};

TEST_F(WidgetWindowTest, ShowRequestsAreCarriedOutOnTheWidget)
{
    QWidget widget;
    widget.resize(240, 120);
    int requests = 0;
    qt::WidgetWindow bound(&widget, "QtWidgetTest", "Shown Window", [&](const Message &m) {
        requests += m.message == WM_PLATFORM_SHOW;
        return 0;
    });
    ASSERT_NE(bound.handle(), 0u);
    EXPECT_EQ(findWindow("QtWidgetTest", "Shown Window"), bound.handle());

    struct Case
    {
        std::int32_t command;
        bool visible;
        bool minimised;
        bool maximised;
    } cases[] = {
            {SW_SHOWNORMAL, true, false, false},  {SW_MINIMIZE, true, true, false},
            {SW_RESTORE, true, false, false},     {SW_SHOWMAXIMIZED, true, false, true},
            {SW_SHOWMINIMIZED, true, true, true}, // minimised, remembering the maximised size
            {SW_RESTORE, true, false, true}, // back to maximised, as before the minimise
            {SW_RESTORE, true, false, false}, // not minimised: back to the normal size
            {SW_HIDE, false, false, false},       {SW_SHOW, true, false, false},
            {4711, true, false, false}, // unknown: left as it is
    };
    for (const Case &c : cases) {
        const int before = requests;
        ASSERT_TRUE(showWindow(bound.handle(), c.command));
        ASSERT_TRUE(qktest::runQtUntil([&] { return requests > before; })) << c.command;
        EXPECT_EQ(widget.isVisible(), c.visible) << c.command;
        EXPECT_EQ(widget.isMinimized(), c.minimised) << c.command;
        EXPECT_EQ(widget.isMaximized(), c.maximised) << c.command;
        EXPECT_EQ(isIconic(bound.handle()), c.minimised) << c.command;
    }
}

TEST_F(WidgetWindowTest, RaiseRequestActivatesTheWidget)
{
    QWidget first;
    QWidget second;
    qt::WidgetWindow bound(&first, "QtWidgetTest", "Raised Window");
    first.show();
    second.show();
    second.activateWindow();
    ASSERT_TRUE(qktest::runQtUntil([&] { return QApplication::activeWindow() == &second; }));

    ASSERT_TRUE(bringToFront(bound.handle()));
    EXPECT_TRUE(qktest::runQtUntil([&] { return QApplication::activeWindow() == &first; }));
}

TEST_F(WidgetWindowTest, AnotherProcessSeesTheMinimisedStateAndRestoresTheWindow)
{
    QWidget widget;
    qt::WidgetWindow bound(&widget, "QtWidgetTest", "Restored Window");
    widget.show();
    // Minimised by the widget itself (as by the user), not by a request: the state others
    // read must still follow.
    widget.showMinimized();
    ASSERT_TRUE(isIconic(bound.handle()));

    auto child = qktest::startChild("qtShowRequester", {"Restored Window"});
    ASSERT_TRUE(child);
    int code = -1;
    EXPECT_TRUE(qktest::runQtUntil([&] { return child->wait(0, &code) == Process::Wait::Exited; },
                                   20000));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(widget.isMinimized());
    EXPECT_TRUE(widget.isVisible());
}

TEST_F(WidgetWindowTest, WindowGoesWithItsBindingAndOutlivesNoWidget)
{
    WindowHandle handle = 0;
    {
        auto widget = std::make_unique<QWidget>();
        qt::WidgetWindow bound(widget.get(), "QtWidgetTest", "Short Window");
        handle = bound.handle();
        ASSERT_TRUE(isWindow(handle));
        widget.reset();
        // The widget is gone: requests are taken and ignored, nothing touches freed memory.
        ASSERT_TRUE(showWindow(handle, SW_SHOWNORMAL));
        ASSERT_TRUE(bringToFront(handle));
        EXPECT_TRUE(processPendingMessages());
        EXPECT_EQ(bound.widget(), nullptr);
    }
    EXPECT_FALSE(isWindow(handle));
}

} // namespace
