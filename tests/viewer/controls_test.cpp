// The shared controls: the key-forwarding text area, the unsorted combo box, the colour swatch
// button and the centring property sheet.

#include "viewer/controls/color_button.h"
#include "viewer/controls/combo.h"
#include "viewer/controls/qk_edit.h"
#include "viewer/controls/qk_prop_sheet.h"

#include "tests/platform_qt/qt_test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// One key event as a widget received it.
struct KeySeen
{
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    // Part of the comparison, so a key handed on with its text lost or changed does not count as
    // the same key.
    QString text;

    bool operator==(const KeySeen &other) const
    {
        return type == other.type && key == other.key && modifiers == other.modifiers
                && text == other.text;
    }
};

// Google Test finds this through the argument's namespace and uses it to print the lists when they
// differ, instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const KeySeen &seen)
{
    return out << (seen.type == QEvent::KeyPress ? "press " : "release ") << seen.key << " mod "
               << seen.modifiers.toInt() << " '" << seen.text.toStdString() << "'";
}

// A parent that notes every key it gets, taken or not by a child first.
class KeyRecorder : public QWidget
{
public:
    // In order of arrival, so that tests can check order and duplicates as well as presence.
    std::vector<KeySeen> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { note(event); }
    void keyReleaseEvent(QKeyEvent *event) override { note(event); }

private:
    void note(QKeyEvent *event)
    {
        // The values are copied out because the event does not outlive its delivery.
        keys.push_back({event->type(), event->key(), event->modifiers(), event->text()});
        // An accepted key event does not travel further up the chain of parents.
        event->accept();
    }
};

// Delivers the event synchronously. Whatever the target posts in response stays in the queue until
// the test calls sendPostedEvents, and the tests below use that gap to tell posting from direct
// handling.
void sendKey(QWidget *target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {},
             const QString &text = QString())
{
    QKeyEvent event(type, key, modifiers, text);
    QCoreApplication::sendEvent(target, &event);
}

void typeKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = {},
             const QString &text = QString())
{
    sendKey(target, QEvent::KeyPress, key, modifiers, text);
    sendKey(target, QEvent::KeyRelease, key, modifiers, text);
}

TEST(QkEdit, IsReadOnlyInTheFixedFontAndKeepsItsArguments)
{
    KeyRecorder parent;
    // The arguments are checked back below: id 701, text limit 500 and, from the final false, not
    // multi-line. The double space in the text must survive unchanged.
    QK_EDIT edit(&parent, 701, QStringLiteral("rpm  torque"), QRect(3, 4, 200, 90), 500, false);
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_EQ(edit.font(), QFontDatabase::systemFont(QFontDatabase::FixedFont));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("rpm  torque"));
    EXPECT_EQ(edit.geometry(), QRect(3, 4, 200, 90));
    EXPECT_EQ(edit.Id(), 701);
    EXPECT_EQ(edit.TextLimit(), 500);
    EXPECT_FALSE(edit.IsMultiLine());
    EXPECT_EQ(edit.lineWrapMode(), QPlainTextEdit::NoWrap);
}

// F9 stands for a right click; every other key is posted on to the parent, exactly once each.
TEST(QkEdit, PostsItsKeysToTheParentAndOpensTheMenuOnF9)
{
    const struct
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int menus;
        // False for F9, whose press becomes the menu request. Its release still goes to the
        // parent, which is why the expected list below ends with a release in each case.
        bool parentGetsPress;
    } cases[] = {
            {"F9", Qt::Key_F9, {}, {}, 1, false},
            {"Shift+F9", Qt::Key_F9, Qt::ShiftModifier, {}, 1, false},
            {"F5", Qt::Key_F5, {}, {}, 0, true},
            // A letter the read-only area does not take still reaches the parent only once.
            {"x", Qt::Key_X, {}, QStringLiteral("x"), 0, true},
            {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"), 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        KeyRecorder parent;
        // The parent owns the area and deletes it at the end of the case.
        auto *edit = new QK_EDIT(&parent, 1, QStringLiteral("line one\nline two"));
        // With this policy Qt emits customContextMenuRequested instead of opening a menu, so
        // requests can be counted without a popup on the screen.
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        std::vector<QPoint> menus;
        QObject::connect(edit, &QWidget::customContextMenuRequested,
                         [&](const QPoint &at) { menus.push_back(at); });

        typeKey(edit, c.key, c.modifiers, c.text);
        // Posted, not sent: nothing has arrived while the area handles the key.
        EXPECT_TRUE(parent.keys.empty());
        // The menu request is posted too, so it must not have arrived yet either.
        EXPECT_TRUE(menus.empty());

        QCoreApplication::sendPostedEvents();
        // F5 gives a press and a release, F9 the release alone. Comparing whole lists also catches
        // a key that arrives twice, once posted and once passed up by Qt as unhandled.
        std::vector<KeySeen> expected;
        if (c.parentGetsPress)
            expected.push_back({QEvent::KeyPress, c.key, c.modifiers, c.text});
        expected.push_back({QEvent::KeyRelease, c.key, c.modifiers, c.text});
        EXPECT_EQ(parent.keys, expected);
        // A wrong count ends the test here, before front() could be called on an empty list.
        ASSERT_EQ(static_cast<int>(menus.size()), c.menus);
        if (c.menus) {
            EXPECT_EQ(menus.front(), QPoint(0, 0)); // where a click at the corner would be
        }
        EXPECT_EQ(edit->toPlainText(), QStringLiteral("line one\nline two"));
    }
}

TEST(QkEdit, F9OpensTheStandardMenuWhenTheOwnerSetNoneOfItsOwn)
{
    KeyRecorder parent;
    parent.resize(300, 200);
    // The context menu policy is left at Qt's default, so the request that F9 raises ends in the
    // text area's standard menu and no signal is involved.
    auto *edit = new QK_EDIT(&parent, 1, QStringLiteral("text"), QRect(0, 0, 300, 200));
    parent.show();
    // With no popup open beforehand, the one found after the key must come from F9.
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);

    typeKey(edit, Qt::Key_F9);
    QCoreApplication::sendPostedEvents();
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->actions().isEmpty());
    // An open popup would stay the application's active one and disturb later tests.
    menu->close();
}

// Handing the keys on does not take them from the area: it still selects and scrolls.
TEST(QkEdit, StillSelectsAndScrollsAsAReadOnlyArea)
{
    KeyRecorder parent;
    parent.resize(200, 80);
    QStringList lines;
    // 200 lines in an area 80 pixels high are sure to overflow, which the check on the scroll
    // bar's maximum confirms before anything is scrolled.
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("line %1").arg(i);
    auto *edit = new QK_EDIT(&parent, 1, lines.join('\n'), QRect(0, 0, 200, 80));
    parent.show();
    // Lets the work queued by showing the window finish, so the scroll bar has its range before it
    // is read.
    QCoreApplication::sendPostedEvents();
    QScrollBar *bar = edit->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), 0);

    typeKey(edit, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    // The sizes agree because selectedText replaces a line break with a single paragraph
    // separator, so the count of characters does not change.
    EXPECT_EQ(edit->textCursor().selectedText().size(), edit->toPlainText().size());

    // In a read-only text area Space moves one page down. Nothing is typed.
    typeKey(edit, Qt::Key_Space, {}, QStringLiteral(" "));
    EXPECT_GT(bar->value(), 0);
    QCoreApplication::sendPostedEvents();
    // Two keys with a press and a release each make four events, although the area acted on both
    // keys itself.
    EXPECT_EQ(parent.keys.size(), 4u);
}

TEST(Combo, F5ClosesTheWindowItSitsInOnceTheKeyIsHandled)
{
    const struct
    {
        const char *name;
        bool dialog;
        // Puts a plain widget between the box and the window. F5 must then close the window and
        // not merely the direct parent.
        bool nested;
    } cases[] = {
            {"child of a window", false, false},
            {"inside a frame of a window", false, true},
            {"child of a dialog", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Held as a QWidget for both kinds. Deleting a QDialog through it is sound, since
        // QWidget's destructor is virtual.
        std::unique_ptr<QWidget> window
                = c.dialog ? std::make_unique<QDialog>() : std::make_unique<QWidget>();
        QWidget *holder = window.get();
        if (c.nested)
            holder = new QWidget(window.get());
        auto *combo = new COMBO(holder, 5, QRect(0, 0, 120, 24));
        combo->addItem(QStringLiteral("Mean"));
        window->show();

        typeKey(combo, Qt::Key_F5);
        // Both press and release have been delivered by now, yet the window is still up: the close
        // waits in the event queue, so the box is not closed from under its own key handler.
        EXPECT_TRUE(window->isVisible()) << "closed inside the key's own handling";
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(window->isVisible());
    }
}

TEST(Combo, OtherKeysGetTheBoxsOwnHandling)
{
    QWidget window;
    auto *combo = new COMBO(&window, 5);
    // Two items are needed so that Down has somewhere to go, from index 0 to 1. The window staying
    // visible shows that this key does not trigger the close.
    combo->addItems({QStringLiteral("b"), QStringLiteral("a")});
    window.show();
    ASSERT_EQ(combo->currentIndex(), 0);

    typeKey(combo, Qt::Key_Down);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_TRUE(window.isVisible());
}

TEST(Combo, F5OnABoxWithoutParentClosesNothing)
{
    // Without a parent the box is its own window, so a close aimed at the enclosing window could
    // hit the box itself. It must stay visible.
    COMBO combo(nullptr, 5);
    combo.show();
    typeKey(&combo, Qt::Key_F5);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(combo.isVisible());
}

TEST(Combo, ItemsStayInTheOrderAdded)
{
    const struct
    {
        const char *name;
        bool editable;
    } cases[] = {{"drop-down list", false}, {"editable", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        // Declared after its parent, the box is destroyed first and removes itself from the
        // window, so it is not deleted twice. The last argument, 12, is the length limit of the
        // edit line.
        COMBO combo(&window, 5, QRect(), c.editable, 12);
        combo.addItem(QStringLiteral("b"));
        combo.addItem(QStringLiteral("a"));
        combo.addItem(QStringLiteral("c"));
        ASSERT_EQ(combo.count(), 3);
        EXPECT_EQ(combo.itemText(0), QStringLiteral("b"));
        EXPECT_EQ(combo.itemText(1), QStringLiteral("a"));
        EXPECT_EQ(combo.itemText(2), QStringLiteral("c"));
        // The list that is not editable has no line edit, so lineEdit() would be null there.
        if (c.editable) {
            // A typed entry goes last, not into a sorted place.
            combo.setEditText(QStringLiteral("aa"));
            // Return goes to the line edit, which is where a user's typing lands. In sorted order
            // "aa" would come between "a" and "b", but it has to end up at index 3.
            typeKey(combo.lineEdit(), Qt::Key_Return, {}, QStringLiteral("\r"));
            ASSERT_EQ(combo.count(), 4);
            EXPECT_EQ(combo.itemText(3), QStringLiteral("aa"));
            EXPECT_EQ(combo.lineEdit()->maxLength(), 12);
        }
    }
}

// Paints the button alone, with no background, on a colour the button never uses.
const QColor unpainted(1, 2, 3);

QImage paintAlone(ColorButton &button)
{
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(unpainted);
    // The empty flags matter: by default render also draws the window background, which would
    // cover the fill colour and hide which pixels the button left alone.
    button.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

TEST(ColorButton, PaintsTheSwatchForItsState)
{
    const QColor swatch(200, 30, 40);
    // Names what a pixel should show. The real colours are looked up later, because the outline
    // depends on the palette and on the button's state.
    enum Pixel { Outline, Swatch, Unpainted };
    const struct
    {
        const char *name;
        bool enabled;
        bool isDefault;
        Pixel corner; // (0, 0) and the opposite corner
        // The only place where the default mark shows: an enabled default button has an outline
        // two pixels thick, so this ring changes from swatch to outline. When disabled, the mark
        // makes no difference.
        Pixel innerRing; // one pixel inside: (1, 1) and its opposite
        Pixel inside; // two pixels inside and the middle
    } cases[] = {
            {"disabled", false, false, Outline, Unpainted, Unpainted},
            {"disabled default", false, true, Outline, Unpainted, Unpainted},
            {"enabled", true, false, Outline, Swatch, Swatch},
            {"enabled default", true, true, Outline, Outline, Swatch},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget dialog;
        ColorButton button(&dialog, swatch);
        button.resize(40, 20);
        button.setEnabled(c.enabled);
        button.setDefault(c.isDefault);
        // Focus is ruled out because the table has no column for it.
        ASSERT_FALSE(button.hasFocus());
        // Read after setEnabled, since a palette lookup without a group uses the widget's current
        // one, and that differs for a disabled button.
        const QColor outline = button.palette().color(QPalette::WindowText);
        // The three colours must differ from one another, or a matching pixel would not prove
        // which of them was painted.
        ASSERT_NE(outline, swatch);
        ASSERT_NE(outline, unpainted);
        const auto colorOf = [&](Pixel pixel) {
            return pixel == Outline ? outline : pixel == Swatch ? swatch : unpainted;
        };

        const QImage image = paintAlone(button);
        EXPECT_EQ(image.pixelColor(0, 0), colorOf(c.corner));
        // The button is 40 by 20, so its last pixel is (39, 19), and the ring inside it ends at
        // (38, 18).
        EXPECT_EQ(image.pixelColor(39, 19), colorOf(c.corner));
        EXPECT_EQ(image.pixelColor(1, 1), colorOf(c.innerRing));
        EXPECT_EQ(image.pixelColor(38, 18), colorOf(c.innerRing));
        EXPECT_EQ(image.pixelColor(2, 2), colorOf(c.inside));
        EXPECT_EQ(image.pixelColor(20, 10), colorOf(c.inside));
    }
}

// Notes the colour of every painting it does.
class WatchedColorButton : public ColorButton
{
public:
    using ColorButton::ColorButton;
    std::vector<QColor> painted;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The real painting comes first, so an entry stands for a painting already done with that
        // colour.
        ColorButton::paintEvent(event);
        painted.push_back(Color());
    }
};

TEST(ColorButton, SetColorKeepsTheColourAndRepaintsAShownButton)
{
    QWidget dialog;
    dialog.resize(100, 60);
    auto *button = new WatchedColorButton(&dialog, Qt::red);
    button->setGeometry(10, 10, 40, 20);
    dialog.show();
    // The first painting has to be over before the colour changes. Otherwise a late first painting
    // in blue could pass for the repaint SetColor must cause. It also makes back() valid from here
    // on.
    ASSERT_TRUE(qktest::runQtUntil([&] { return !button->painted.empty(); }));
    ASSERT_EQ(button->painted.back(), QColor(Qt::red));

    const QColor blue(20, 40, 220);
    button->SetColor(blue);
    EXPECT_EQ(button->Color(), blue);
    EXPECT_TRUE(qktest::runQtUntil([&] { return button->painted.back() == blue; }));
    // Rendering calls paintEvent as well and adds an entry, so this comes after the wait for the
    // button's own repaint. The pixel is the middle of the 40 by 20 button.
    EXPECT_EQ(paintAlone(*button).pixelColor(20, 10), blue);
}

// The primary screen's size, whatever the platform makes it.
QSize screenSize()
{
    // The full geometry, not the available one, so room taken by panels or task bars does not
    // shift the centre.
    return QGuiApplication::primaryScreen()->geometry().size();
}

TEST(QkPropSheet, CentresItselfOnTheScreenUnclampedHalvesRoundedTowardZero)
{
    const struct
    {
        const char *name;
        QSize excess; // the sheet's frame beyond the screen's size
        // Minus half the excess, with the fraction dropped: -101 gives 50, 101 gives -50 and not
        // -51, and 1 gives 0. A sheet larger than the screen keeps its negative corner and is not
        // pushed back to 0.
        QPoint topLeft;
    } cases[] = {
            {"smaller", {-101, -57}, {50, 28}},
            {"larger", {101, 57}, {-50, -28}},
            {"one pixel larger", {1, 1}, {0, 0}},
            {"exactly the screen", {0, 0}, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QKPropSheet sheet(nullptr, QStringLiteral("Preferences"));
        sheet.AddPage(new QWidget, QStringLiteral("Page"));
        // A start away from the origin, so a sheet that never centres itself cannot pass the two
        // cases that expect (0, 0).
        sheet.move(7, 9);
        sheet.show();
        // The frame's own margins are the platform's; the sheet is sized so its frame is the
        // wanted excess over the screen.
        const QSize margins = sheet.frameGeometry().size() - sheet.size();
        sheet.hide();
        // resize sets the size without the frame, so the margins are taken off to make the frame
        // come out at screen plus excess.
        sheet.resize(screenSize() + c.excess - margins);
        sheet.show();
        QCoreApplication::sendPostedEvents();
        // Checks that the platform granted the requested size, because the expected corner is
        // worked out from it.
        ASSERT_EQ(sheet.frameGeometry().size(), screenSize() + c.excess);
        EXPECT_EQ(sheet.frameGeometry().topLeft(), c.topLeft);
    }
}

TEST(QkPropSheet, ShowsItsStartPageAndClosesOnOk)
{
    // Start page 1 is named before any page exists. It takes effect although the pages are added
    // only afterwards.
    QKPropSheet sheet(nullptr, QStringLiteral("Post Process"), 1);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Post Process"));
    // AddPage returns the index of the new page, counted from 0 in the order added.
    EXPECT_EQ(sheet.AddPage(new QWidget, QStringLiteral("Smoothing")), 0);
    EXPECT_EQ(sheet.AddPage(new QWidget, QStringLiteral("Grid")), 1);
    sheet.show();
    EXPECT_EQ(sheet.Pages()->currentIndex(), 1);
    EXPECT_TRUE(sheet.CanClose());

    sheet.accept();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST(QkPropSheet, OkWaitsForCanClose)
{
    class RefusingSheet : public QKPropSheet
    {
    public:
        // A page set that is not ready to close is played by this override. accept() has to ask it
        // first and leave the sheet open on false.
        bool CanClose() override { return false; }
    };
    RefusingSheet sheet;
    sheet.show();
    sheet.accept();
    EXPECT_TRUE(sheet.isVisible());
}

} // namespace
