/*
 * Checks the message boxes that messageBox shows through the Qt sink: which buttons and icon a
 * style gives, what text appears, and which id comes back. A box blocks its caller in a modal
 * loop, so each test first calls whenBoxOpens, whose timer later finds the box from inside that
 * loop, and only then opens the box. The action records what it sees in the test's locals and ends
 * the box, which lets messageBox return. The expectations then compare those locals with the
 * answer.
 */
#include "platform/message_box.h"
#include "platform/qt/qt_message_box.h"
#include "tests/platform_qt/qt_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using namespace platform;

// Installs the Qt sink for one test and puts back the one it replaced.
class QtMessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override { previous_ = qt::installMessageBoxSink(); }
    void TearDown() override { setMessageBoxSink(std::move(previous_)); }

    // Once the box is open, hands it to the action, which must end it. The action runs from a
    // Qt timer inside the box's own loop. Should no box come, or the action leave it open, the
    // box is ended after a while so that the test fails instead of hanging.
    static void whenBoxOpens(std::function<void(QMessageBox &)> action)
    {
        // The timer has to outlive this call, which returns before any box exists, so qApp is its
        // parent and deleteLater ends it.
        auto *poll = new QTimer(qApp);
        // Counts the ticks that found no box. At 5 ms a tick, passing 4000 takes about 20 seconds.
        auto started = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, started, action] {
            // Gives null both when nothing is modal and when the modal widget is not a
            // QMessageBox; either way the tick counts as a miss.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box) {
                action(*box);
                // Checked right after the action, so an action has to end the box before it
                // returns, not from a later event.
                if (box->isVisible()) {
                    ADD_FAILURE() << "the action left the box open";
                    box->done(0);
                }
                poll->deleteLater();
            } else if (++*started > 4000) {
                ADD_FAILURE() << "no message box came";
                poll->deleteLater();
            }
        });
        poll->start(5);
    }

    // A failed ASSERT leaves only this helper. The box then stays open, and whenBoxOpens reports
    // and ends it.
    static void clickStandard(QMessageBox &box, QMessageBox::StandardButton which)
    {
        QAbstractButton *button = box.button(which);
        ASSERT_NE(button, nullptr) << which;
        button->click();
    }

    // For buttons without a StandardButton value. The text must match exactly, including the "&"
    // of the shortcut.
    static void clickText(QMessageBox &box, const QString &text)
    {
        for (QAbstractButton *button : box.buttons()) {
            if (button->text() == text) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    // sendEvent delivers the key before it returns and needs no keyboard focus, so the box has
    // already reacted when whenBoxOpens looks at it.
    static void pressEscape(QMessageBox &box)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&box, &press);
    }

private:
    MessageBoxSink previous_;
};

// Opens one box per table row. A default position beyond the last button falls back to the first:
// MB_YESNO | MB_DEFBUTTON3 has two buttons, and its default answers IDYES. Escape does not follow
// the default: MB_ABORTRETRYIGNORE | MB_DEFBUTTON2 still gives IDABORT.
TEST_F(QtMessageBoxTest, ButtonsOfTheStyleAnswerWithTheirIds)
{
    using Action = std::function<void(QMessageBox &)>;
    const Action clickDefault = [](QMessageBox &box) {
        ASSERT_NE(box.defaultButton(), nullptr);
        box.defaultButton()->click();
    };
    auto click = [](QMessageBox::StandardButton which) {
        return Action([which](QMessageBox &box) { clickStandard(box, which); });
    };
    auto clickCustom = [](const char *text) {
        return Action([text](QMessageBox &box) { clickText(box, QString::fromLatin1(text)); });
    };
    const Action escape = &pressEscape;
    // Closes the box with no button clicked, so the answer has to come from the style alone.
    const Action endWithoutChoice = [](QMessageBox &box) { box.done(0); };

    struct Case
    {
        std::uint32_t style;
        Action action;
        int answer;
        // The expected number of buttons; a surplus button would not show in the answer.
        int buttons;
        QMessageBox::Icon icon;
    } cases[] = {
            {MB_OK, clickDefault, IDOK, 1, QMessageBox::NoIcon},
            {MB_OK | MB_ICONHAND, escape, IDOK, 1, QMessageBox::Critical},
            {MB_OKCANCEL | MB_DEFBUTTON2, clickDefault, IDCANCEL, 2, QMessageBox::NoIcon},
            {MB_OKCANCEL | MB_ICONQUESTION, click(QMessageBox::Ok), IDOK, 2,
             QMessageBox::Question},
            {MB_OKCANCEL, escape, IDCANCEL, 2, QMessageBox::NoIcon},
            {MB_OKCANCEL, endWithoutChoice, IDCANCEL, 2, QMessageBox::NoIcon},
            {MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION, clickDefault, IDNO, 3,
             QMessageBox::Warning},
            {MB_YESNOCANCEL, click(QMessageBox::Yes), IDYES, 3, QMessageBox::NoIcon},
            {MB_YESNO | MB_ICONASTERISK, click(QMessageBox::No), IDNO, 2,
             QMessageBox::Information},
            {MB_YESNO | MB_DEFBUTTON3, clickDefault, IDYES, 2, QMessageBox::NoIcon},
            {MB_YESNO, escape, IDNO, 2, QMessageBox::NoIcon},
            {MB_YESNO, endWithoutChoice, IDNO, 2, QMessageBox::NoIcon}, // never a "Yes"
            {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, clickDefault, IDIGNORE, 3, QMessageBox::NoIcon},
            {MB_ABORTRETRYIGNORE, click(QMessageBox::Retry), IDRETRY, 3, QMessageBox::NoIcon},
            {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, escape, IDABORT, 3, QMessageBox::NoIcon},
            {MB_RETRYCANCEL | MB_DEFBUTTON2, clickDefault, IDCANCEL, 2, QMessageBox::NoIcon},
            {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, clickDefault, IDTRYAGAIN, 3,
             QMessageBox::NoIcon},
            {MB_CANCELTRYCONTINUE, clickCustom("&Continue"), IDCONTINUE, 3, QMessageBox::NoIcon},
            {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, escape, IDCANCEL, 3, QMessageBox::NoIcon},
            {0xE | MB_DEFBUTTON2, clickDefault, IDOK, 1, QMessageBox::NoIcon}, // unknown group
    };
    for (const Case &c : cases) {
        // No box has -1 buttons, so the count also proves that the action ran. The icon cannot, as
        // its starting value is what many rows expect.
        int buttons = -1;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Capturing locals by reference works because messageBox below returns only after the box
        // has ended.
        whenBoxOpens([&](QMessageBox &box) {
            buttons = static_cast<int>(box.buttons().size());
            icon = box.icon();
            c.action(box);
        });
        EXPECT_EQ(messageBox("Continue?", "Ostrel", c.style), c.answer) << std::hex << c.style;
        EXPECT_EQ(buttons, c.buttons) << std::hex << c.style;
        EXPECT_EQ(icon, c.icon) << std::hex << c.style;
    }
}

TEST_F(QtMessageBoxTest, CaptionAndTextAreShownAsPlainCodePageText)
{
    QString caption;
    QString text;
    // Starts as the opposite of the expected value, so PlainText can only have come from the box.
    Qt::TextFormat format = Qt::RichText;
    whenBoxOpens([&](QMessageBox &box) {
        caption = box.windowTitle();
        text = box.text();
        format = box.textFormat();
        box.defaultButton()->click();
    });
    // The literal is split after \xB0 because a hex escape takes every hex digit that follows, and
    // the "C" would become part of it. The bytes 0x80, 0x84, 0x93 and 0x96 tell the code page from
    // Latin-1, the tags must stay visible, and "\r\n" must arrive as "\n".
    EXPECT_EQ(messageBox("Oil at 120 \xB0"
                         "C \x96 <b>check</b>\r\nthe \x80 price",
                         "Ostrel \x84Q\x93", MB_OK | MB_ICONEXCLAMATION),
              IDOK);
    EXPECT_EQ(caption, QString::fromUtf8("Ostrel \u201EQ\u201C"));
    EXPECT_EQ(text, QString::fromUtf8("Oil at 120 \u00B0C \u2013 <b>check</b>\nthe \u20AC price"));
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(QtMessageBoxTest, BoxFromAnotherThreadIsShownInTheGuiThread)
{
    // 0 means no answer yet. The worker writes it while this thread polls it, hence the atomic.
    std::atomic<int> answer {0};
    std::atomic<bool> shownInGuiThread {false};
    whenBoxOpens([&](QMessageBox &box) {
        shownInGuiThread = box.thread() == qApp->thread();
        clickStandard(box, QMessageBox::No);
    });
    std::thread worker([&answer] { answer = messageBox("Save?", "Worker", MB_YESNO); });
    // This thread must run Qt's loop before it joins: the box is shown here, and the worker waits
    // for its answer. Joining first would leave both waiting for each other.
    const bool answered = qktest::runQtUntil([&] { return answer.load() != 0; }, 20000);
    worker.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(answer.load(), IDNO);
    EXPECT_TRUE(shownInGuiThread.load());
}

} // namespace
