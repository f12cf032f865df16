/*
 * Covers the entry validators from the bottom up: the character set, the conversion of Qt text to
 * code page bytes, the filter and range checks built on them, and the error box. Checks on plain
 * strings come first, then the same rules as a line edit applies them while typing. The fixture at
 * the end puts two edits in a real window, where losing the focus or an explicit CheckEntry
 * triggers the check. The message box recorder stands in those tests to count the boxes and read
 * their contents.
 */
#include "datamodel/gui/validators.h"
#include "tests/common/message_box_recorder.h"
#include "tests/platform_qt/qt_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <string>
#include <vector>

namespace {

using platform::MB_ICONEXCLAMATION;
using platform::MB_OK;
using platform::MB_TASKMODAL;

// The full style is compared, so a box with another icon, button set or modality fails the tests.
constexpr std::uint32_t ErrorBoxStyle = MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL;

TEST(CharSet, ListsCharactersAndRanges)
{
    // A dash between two characters makes a range and is not itself a member. The slash and the
    // colon are the direct neighbours of 0 and 9 in the character table, so they catch a range
    // that is one too wide at either end.
    const CharSet digits("0-9");
    for (char c = '0'; c <= '9'; ++c)
        EXPECT_TRUE(digits.contains(c)) << c;
    EXPECT_FALSE(digits.contains('-'));
    EXPECT_FALSE(digits.contains('/'));
    EXPECT_FALSE(digits.contains(':'));

    // With nothing after it to end a range, the last dash is an ordinary character.
    const CharSet number("0-9.-");
    EXPECT_TRUE(number.contains('.'));
    EXPECT_TRUE(number.contains('-'));
    EXPECT_TRUE(number.contains('5'));
    EXPECT_FALSE(number.contains(','));

    // A dash in first place is literal too. The upper range uses bytes that are negative where
    // char is signed, so its ends must be compared as unsigned values; \xdf is the byte just below
    // it.
    const CharSet leading("-a-c\xe0-\xff");
    EXPECT_TRUE(leading.contains('-'));
    EXPECT_TRUE(leading.contains('b'));
    EXPECT_FALSE(leading.contains('d'));
    EXPECT_TRUE(leading.contains('\xe9'));
    EXPECT_TRUE(leading.contains('\xff'));
    EXPECT_FALSE(leading.contains('\xdf'));

    CharSet edited("ab");
    edited.add('c');
    edited.remove('a');
    EXPECT_EQ(edited, CharSet("bc"));
}

TEST(Windows1252Text, GivesTheCodePagesBytesOrNothing)
{
    EXPECT_EQ(toWindows1252(QStringLiteral("abc")), "abc");
    // Two and three UTF-8 bytes become one byte each: é is \xe9 and the euro sign \x80.
    EXPECT_EQ(toWindows1252(QString::fromUtf8("\xc3\xa9\xe2\x82\xac")), "\xe9\x80");
    // A null string converts to empty text, which is a result. Only a character the code page
    // lacks gives none, as on the next line.
    EXPECT_EQ(toWindows1252(QString()), "");
    EXPECT_EQ(toWindows1252(QString::fromUtf8("\xe4\xb8\x80")), std::nullopt);
}

TEST(QKFilterValidatorTest, AcceptsOnlyTheCharactersOfItsSet)
{
    QKFilterValidator validator(CharSet("0-9"));
    EXPECT_EQ(validator.ErrorText(), "Invalid Character in string.");
    EXPECT_TRUE(validator.IsValid("0123"));
    EXPECT_TRUE(validator.IsValid(""));
    EXPECT_FALSE(validator.IsValid("12a"));
    EXPECT_FALSE(validator.IsValidInput("-1"));

    // Changes to the set act on the next check. Removing 0 makes "10" fail while "19" still
    // passes, so a text is judged character by character.
    validator.AllowChar('-');
    EXPECT_TRUE(validator.IsValid("-1"));
    validator.DisallowChar('0');
    EXPECT_FALSE(validator.IsValid("10"));
    EXPECT_TRUE(validator.IsValid("19"));

    validator.SetErrorText("Only digits, please.");
    EXPECT_EQ(validator.ErrorText(), "Only digits, please.");
}

TEST(RangeValidatorTest, AcceptsWholeNumbersInItsRange)
{
    RangeValidator validator(77, 99);
    EXPECT_EQ(validator.ErrorText(), "");
    struct Case
    {
        std::string text;
        bool valid;
    };
    // Passing the character check is not enough: "8-0" and "--80" use permitted characters but are
    // no numbers. A leading plus or zero is read normally, so "076" fails because 76 is below 77.
    // The empty text fails here, unlike in the plain filter, and the twenty-digit number must be
    // refused, not wrapped into the range.
    const std::vector<Case> cases {
            {"77", true},    {"99", true},   {"85", true},    {"+80", true},
            {"076", false},  {"76", false},  {"100", false},  {"", false},
            {"-", false},    {"+", false},   {"8-0", false},  {"+-80", false},
            {"--80", false}, {"8 0", false}, {"80.0", false}, {"99999999999999999999", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(validator.IsValid(c.text), c.valid);
    }

    // Written as a subtraction because 2147483648 does not fit an int, so negating it would not be
    // an int expression. Both ends of the int range are accepted and one past the upper end is
    // not.
    RangeValidator wide(-2147483647 - 1, 2147483647);
    EXPECT_TRUE(wide.IsValid("-2147483648"));
    EXPECT_TRUE(wide.IsValid("2147483647"));
    EXPECT_FALSE(wide.IsValid("2147483648"));

    validator.SetRange(-5, 5);
    EXPECT_EQ(validator.Minimum(), -5);
    EXPECT_EQ(validator.Maximum(), 5);
    EXPECT_TRUE(validator.IsValid("-5"));
    EXPECT_FALSE(validator.IsValid("6"));
    EXPECT_FALSE(validator.IsValid("85"));

    // The character set is checked as well as the range: without the dash "-5" is refused although
    // -5 lies within -5 to 5.
    validator.DisallowChar('-');
    EXPECT_FALSE(validator.IsValid("-5"));
    validator.AllowChar(' ');
    EXPECT_TRUE(validator.IsValidInput("1 "));
}

TEST(RangeValidatorTest, TypingRefusesForeignCharactersAndHoldsIncompleteNumbers)
{
    RangeValidator validator(0, 100);
    struct Case
    {
        QString text;
        QValidator::State state;
    };
    // Out of range is Intermediate, not Invalid, because further editing can repair it: deleting a
    // digit turns 150 into 15. A character outside the set, or one with no byte in the code page,
    // can never become right and is Invalid.
    const std::vector<Case> cases {
            {QStringLiteral("50"), QValidator::Acceptable},
            {QStringLiteral(""), QValidator::Intermediate},
            {QStringLiteral("-"), QValidator::Intermediate},
            {QStringLiteral("150"), QValidator::Intermediate},
            {QStringLiteral("5a"), QValidator::Invalid},
            {QString::fromUtf8("5\xe4\xb8\x80"), QValidator::Invalid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString text = c.text;
        int pos = static_cast<int>(text.size());
        EXPECT_EQ(validator.validate(text, pos), c.state);
    }

    // An edit with the validator takes what may become a number and refuses the rest.
    QLineEdit edit;
    edit.setValidator(&validator);
    // The edit drops an insertion that would make its text Invalid, so the x disappears and the
    // digits around it join.
    edit.insert(QStringLiteral("4"));
    edit.insert(QStringLiteral("x"));
    edit.insert(QStringLiteral("2"));
    EXPECT_EQ(edit.text(), QStringLiteral("42"));
    EXPECT_TRUE(edit.hasAcceptableInput());
}

TEST(ValidatorErrorBox, ShowsTheErrorTextUnderTheDataEntryCaption)
{
    qktest::MessageBoxRecorder boxes;
    RangeValidator range(0, 100);
    range.SetErrorText("Invalid smoothing amount.");
    QKFilterValidator filter(CharSet("0-9"));

    // An accepted entry must stay silent, which is checked before the refusals add their boxes.
    EXPECT_TRUE(range.Valid("100", nullptr));
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_FALSE(range.Valid("101", nullptr));
    EXPECT_FALSE(filter.Valid("1.5", nullptr));

    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].text, "Invalid smoothing amount.");
    EXPECT_EQ(requests[1].text, "Invalid Character in string.");
    for (const auto &request : requests) {
        EXPECT_EQ(request.caption, "DATA ENTRY ERROR");
        EXPECT_EQ(request.style, ErrorBoxStyle);
    }
}

TEST(ValidatorErrorBox, LongErrorTextsAreShownWhole)
{
    qktest::MessageBoxRecorder boxes;
    // 601 bytes, ending in a non-ASCII one, so that both a cut through a fixed buffer and a lost
    // last character would show.
    const std::string text = std::string(600, 'e') + "\xe9";
    RangeValidator range(0, 1);
    range.SetErrorText(text);
    // Called directly, the box appears without any entry being checked.
    range.Error(nullptr);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, text);
}

// A dialog-like window with two edits, the first checked by a range validator.
class ValidatedEdits : public ::testing::Test
{
protected:
    // The window is the parent of both edits and the first edit is the parent of the validator, so
    // destroying window_ releases them all. Attach is what ties the check to the edit, and the
    // second edit is left without one for comparison.
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window_);
        first_ = new QLineEdit(&window_);
        second_ = new QLineEdit(&window_);
        layout->addWidget(first_);
        layout->addWidget(second_);
        validator_ = new RangeValidator(0, 1000, first_);
        validator_->SetErrorText("Invalid RPM increment.");
        validator_->Attach(first_);
    }

    // Shows the window with the focus in the first edit; false when the platform gives no
    // window the focus.
    bool showWithFocus()
    {
        // Focus can only be held in an active window, so activation is awaited before the edit
        // asks for it. Both steps depend on the event loop running.
        window_.show();
        window_.activateWindow();
        if (!qktest::runQtUntil([&] { return window_.isActiveWindow(); }, 2000))
            return false;
        first_->setFocus();
        return qktest::runQtUntil([&] { return first_->hasFocus(); });
    }

    // Held by value, and the owner of the objects behind the pointers below, which must not be
    // deleted separately.
    QWidget window_;
    QLineEdit *first_ = nullptr;
    QLineEdit *second_ = nullptr;
    RangeValidator *validator_ = nullptr;
};

TEST_F(ValidatedEdits, LeavingAnOutOfRangeEntryShowsTheOwnersTextAndKeepsTheFocus)
{
    qktest::MessageBoxRecorder boxes;
    if (!showWithFocus())
        GTEST_SKIP() << "this platform gives no window the focus";
    // Inserted as if typed. 5000 is above the maximum of 1000 but only Intermediate, so the edit
    // takes it and the refusal is left to the moment of leaving.
    first_->insert(QStringLiteral("5000"));
    EXPECT_EQ(first_->text(), QStringLiteral("5000"));
    second_->setFocus();
    ASSERT_TRUE(qktest::runQtUntil([&] { return !boxes.requests().empty(); }));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "Invalid RPM increment.");
    EXPECT_EQ(boxes.requests()[0].caption, "DATA ENTRY ERROR");
    EXPECT_EQ(boxes.requests()[0].style, ErrorBoxStyle);
    // The return of the focus is awaited, since it need not have happened by the time the box is
    // recorded.
    EXPECT_TRUE(qktest::runQtUntil([&] { return first_->hasFocus(); }));

    // A valid entry is left without a box.
    first_->setText(QStringLiteral("150"));
    second_->setFocus();
    EXPECT_TRUE(qktest::runQtUntil([&] { return second_->hasFocus(); }));
    EXPECT_EQ(boxes.requests().size(), 1u);
}

TEST_F(ValidatedEdits, ClosingTheWindowIsNotLeavingTheEntry)
{
    qktest::MessageBoxRecorder boxes;
    if (!showWithFocus())
        GTEST_SKIP() << "this platform gives no window the focus";
    first_->insert(QStringLiteral("5000"));
    // Closing takes the focus from an edit with a bad entry, but no other edit receives it, so no
    // box may appear.
    window_.close();
    EXPECT_TRUE(qktest::runQtUntil([&] { return !window_.isVisible(); }));
    // A synthetic loss of focus without a new focus inside the window is ignored too.
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(first_, &event);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ValidatedEdits, CheckEntryTestsEachEditAsADialogDoesOnOk)
{
    qktest::MessageBoxRecorder boxes;
    first_->setText(QStringLiteral("250"));
    EXPECT_TRUE(QKValidator::CheckEntry(first_));
    // An edit without a validator, or no edit, has nothing to check.
    EXPECT_TRUE(QKValidator::CheckEntry(second_));
    EXPECT_TRUE(QKValidator::CheckEntry(nullptr));
    EXPECT_TRUE(boxes.requests().empty());

    // The empty entry and -1 both fail, though typing would have held either as unfinished.
    // CheckEntry asks for a final answer, and each refusal shows one box.
    first_->setText(QString());
    EXPECT_FALSE(QKValidator::CheckEntry(first_));
    first_->setText(QStringLiteral("-1"));
    EXPECT_FALSE(QKValidator::CheckEntry(first_));
    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].text, "Invalid RPM increment.");
}

} // namespace
