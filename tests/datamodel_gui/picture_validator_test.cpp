/*
 * Exercises a validator that matches text against a picture, a small pattern language. A picture
 * is parsed once on construction, and the tests then ask three different questions of it: whether
 * a text is a whole match, whether it could still grow into one, and what it looks like once case
 * and literals are filled in. The last part follows the same validator into a line edit and into
 * its error box.
 */
#include "datamodel/gui/picture_validator.h"
#include "tests/common/message_box_recorder.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(QKPictureValidatorTest, MatchesWholeEntriesAgainstThePicture)
{
    struct Case
    {
        std::string picture;
        std::string text;
        bool valid;
    };
    // Between them the cases pin down the language: # takes a digit, ? and & a letter, accented
    // ones included, and @ takes punctuation too. A star repeats what follows, exactly three times
    // in *3# and any number of times, even none, in *#. Brackets make a part optional, braces list
    // alternatives that match in either case, and a semicolon makes the next character literal, so
    // #;## wants 1#2.
    const std::vector<Case> cases {
            {"##:##", "12:30", true},
            {"##:##", "12:3", false},
            {"##:##", "1a:30", false},
            {"##:##", "12:300", false},
            {"?#", "a1", true},
            {"?#", std::string(1, '\xe9') + "1", true},
            {"?#", "11", false},
            {"&&-####", "ab-1234", true},
            {"@@", "%$", true},
            {"*3#", "123", true},
            {"*3#", "12", false},
            {"*3#", "1234", false},
            {"*#", "", true},
            {"*#", "98765", true},
            {"*#", "9a", false},
            {"#[#]", "1", true},
            {"#[#]", "12", true},
            {"#[#]", "123", false},
            {"{yes,no}", "YES", true},
            {"{yes,no}", "no", true},
            {"{yes,no}", "maybe", false},
            {"#;##", "1#2", true},
            {"#;##", "123", false},
            {"*{#,.}", "1.2.3", true},
            // Backtracking: the optional part must give way for the rest to match.
            {"[#]#", "5", true},
            {"*#5", "125", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picture + " / " + c.text);
        QKPictureValidator validator(c.picture, false);
        ASSERT_TRUE(validator.PictureIsValid());
        EXPECT_EQ(validator.IsValid(c.text), c.valid);
    }
}

TEST(QKPictureValidatorTest, TypingHoldsTextsThatCanStillMatch)
{
    // A prefix is held while some continuation could complete it. "12:" can still become "12:30",
    // but "123" has a digit where the colon must stand, and "12:304" is already too long.
    QKPictureValidator validator("##:##", false);
    EXPECT_EQ(validator.ErrorText(), "Invalid data entered.");
    EXPECT_EQ(validator.Picture(), "##:##");
    EXPECT_TRUE(validator.IsValidInput(""));
    EXPECT_TRUE(validator.IsValidInput("1"));
    EXPECT_TRUE(validator.IsValidInput("12:"));
    EXPECT_FALSE(validator.IsValidInput("123"));
    EXPECT_FALSE(validator.IsValidInput("12:304"));

    QString text = QStringLiteral("12:3");
    int pos = 4;
    EXPECT_EQ(validator.validate(text, pos), QValidator::Intermediate);
    text = QStringLiteral("12:34");
    EXPECT_EQ(validator.validate(text, pos), QValidator::Acceptable);
    text = QStringLiteral("12x");
    EXPECT_EQ(validator.validate(text, pos), QValidator::Invalid);
}

TEST(QKPictureValidatorTest, WritesUpperCaseAndThePicturesLiterals)
{
    // Three rules meet in one text: & and ! raise letters, so \xe9 becomes \xc9, the dash is
    // copied, and "yes" takes the picture's own spelling "Yes". A text that cannot match, such as
    // "a1" with a digit in a letter's place, gives no result at all, not a partial one.
    QKPictureValidator validator("&&-!!{Yes,No}", false);
    EXPECT_EQ(validator.Complete("ab-c\xe9yes"), "AB-C\xc9Yes");
    EXPECT_EQ(validator.Complete("ab"), "AB");
    EXPECT_EQ(validator.Complete("a1"), std::nullopt);
    EXPECT_TRUE(validator.IsValid("ab-cdNO"));
    // Without auto-fill nothing is added.
    EXPECT_EQ(QKPictureValidator("##:##", false).Complete("12"), "12");
}

TEST(QKPictureValidatorTest, AutoFillAddsTheLiteralsThatMustComeNext)
{
    QKPictureValidator validator("##:##[ {am,pm}]", true);
    struct Case
    {
        std::string text;
        std::optional<std::string> expected;
    };
    // Filling stops as soon as there is a choice or the text is already complete. After "12" only
    // a colon can follow, so it is added; after "12:30 a" only "am" is left, so the m is added.
    const std::vector<Case> cases {
            {"1", "1"},
            {"12", "12:"},
            {"12:3", "12:3"},
            // Complete already: the optional part is not forced.
            {"12:30", "12:30"},
            {"12:30 a", "12:30 am"},
            {"12:30 x", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(validator.Complete(c.text), c.expected);
    }

    // In an edit, typing the digits brings the colon along.
    QLineEdit edit;
    edit.setValidator(&validator);
    // The second digit yields "12:", and the next insertion must land behind the added colon. The
    // final "12:45" therefore also shows that the cursor moved along with the filled text.
    edit.insert(QStringLiteral("1"));
    edit.insert(QStringLiteral("2"));
    EXPECT_EQ(edit.text(), QStringLiteral("12:"));
    edit.insert(QStringLiteral("4"));
    edit.insert(QStringLiteral("5"));
    EXPECT_EQ(edit.text(), QStringLiteral("12:45"));
    EXPECT_TRUE(edit.hasAcceptableInput());
}

TEST(QKPictureValidatorTest, AMalformedPictureMatchesNothing)
{
    // An unclosed or unopened bracket, an unclosed brace, a semicolon with nothing to quote, and a
    // star with nothing to repeat. Even the empty text is refused as input, although a well-formed
    // picture holds it as a possible beginning.
    for (const char *picture : {"[##", "##]", "{a,b", "a;", "*", "*5"}) {
        SCOPED_TRACE(picture);
        QKPictureValidator validator(picture, true);
        EXPECT_FALSE(validator.PictureIsValid());
        EXPECT_FALSE(validator.IsValid(""));
        EXPECT_FALSE(validator.IsValid("a"));
        EXPECT_FALSE(validator.IsValidInput(""));
    }
}

TEST(QKPictureValidatorTest, ItsErrorBoxCarriesItsText)
{
    // The recorder must exist before the first refusal, as it collects the requests. Two refusals
    // give two entries and the accepted "123" adds none; changing the text affects only later
    // boxes.
    qktest::MessageBoxRecorder boxes;
    QKPictureValidator validator("###", false);
    EXPECT_FALSE(validator.Valid("12", nullptr));
    validator.SetErrorText("Three digits, please.");
    EXPECT_FALSE(validator.Valid("1234", nullptr));
    EXPECT_TRUE(validator.Valid("123", nullptr));
    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].text, "Invalid data entered.");
    EXPECT_EQ(requests[1].text, "Three digits, please.");
    EXPECT_EQ(requests[1].caption, "DATA ENTRY ERROR");
}

} // namespace
