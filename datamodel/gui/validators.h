#pragma once

#include <QValidator>

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QLineEdit;
class QWidget;

// The caption of every validator's error box.
constexpr const char *DataEntryErrorCaption = "DATA ENTRY ERROR";

// A set of single-byte (Windows-1252) characters. The text form lists characters and ranges:
// "0-9" is the ten digits, "0-9.-" adds the point and the minus; a "-" that does not stand
// between two characters is itself a member.
class CharSet
{
public:
    CharSet() = default;
    explicit CharSet(std::string_view members);

    bool contains(char c) const { return bits_.test(static_cast<unsigned char>(c)); }
    void add(char c) { bits_.set(static_cast<unsigned char>(c)); }
    void remove(char c) { bits_.reset(static_cast<unsigned char>(c)); }
    bool operator==(const CharSet &other) const { return bits_ == other.bits_; }

private:
    std::bitset<256> bits_;
};

// The input check of an edit control. Texts are checked as Windows-1252 bytes; a character the
// code page cannot hold is never valid. While the user types, input that cannot become valid is
// refused, and text that can still grow into a valid entry is held as intermediate. A complete
// entry that fails the check shows the validator's error text in a task-modal box captioned
// "DATA ENTRY ERROR" (through the platform's message-box sink).
class QKValidator : public QValidator
{
    Q_OBJECT
public:
    explicit QKValidator(std::string_view errorText, QObject *parent = nullptr);
    ~QKValidator() override;

    // Whether the characters typed so far can be part of a valid entry.
    virtual bool IsValidInput(std::string_view input) const = 0;
    // Whether the text is a complete valid entry.
    virtual bool IsValid(std::string_view input) const = 0;

    // Shows the error box for the owner window (a box of the whole program: task-modal).
    virtual void Error(QWidget *owner) const;

    // True when the text is valid; otherwise shows the error box and gives false.
    bool Valid(std::string_view input, QWidget *owner) const;

    // Checks the edit's text with the validator set on it (true for an edit without one), as
    // a dialog does for each enabled edit before it takes the entries.
    static bool CheckEntry(QLineEdit *edit);

    // Sets the validator on the edit and checks the entry each time the edit loses the focus,
    // showing the error box and giving the focus back when the entry is not valid.
    void Attach(QLineEdit *edit);

    const std::string &ErrorText() const { return errorText_; }

    State validate(QString &input, int &pos) const override;

protected:
    void setErrorTextValue(std::string_view text) { errorText_ = text; }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::string errorText_;
    bool checking_ = false;
};

// The bytes of a Qt text in Windows-1252; nothing when a character has no byte there.
std::optional<std::string> toWindows1252(const QString &text);

// Accepts texts made of the characters of a set.
class QKFilterValidator : public QKValidator
{
    Q_OBJECT
public:
    explicit QKFilterValidator(const CharSet &validChars, QObject *parent = nullptr);
    ~QKFilterValidator() override;

    void SetErrorText(std::string_view text) { setErrorTextValue(text); }
    void AllowChar(char c) { validChars_.add(c); }
    void DisallowChar(char c) { validChars_.remove(c); }
    const CharSet &ValidChars() const { return validChars_; }

    bool IsValidInput(std::string_view input) const override;
    bool IsValid(std::string_view input) const override;

protected:
    CharSet validChars_;
};

// Accepts whole numbers from minimum to maximum, written with the digits and a sign.
class RangeValidator : public QKFilterValidator
{
    Q_OBJECT
public:
    RangeValidator(std::int32_t minimum, std::int32_t maximum, QObject *parent = nullptr);
    ~RangeValidator() override;

    void SetRange(std::int16_t minimum, std::int16_t maximum);
    std::int32_t Minimum() const { return minimum_; }
    std::int32_t Maximum() const { return maximum_; }

    bool IsValid(std::string_view input) const override;

private:
    std::int32_t minimum_;
    std::int32_t maximum_;
};
