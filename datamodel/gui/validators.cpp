/*
 * Checks the text of line edits as Windows-1252 bytes, at two moments. While the user types, Qt
 * calls validate(), which turns the answers of the virtual IsValidInput() and IsValid() into one
 * of three states. When the focus moves on, the event filter set by Attach() runs CheckEntry(),
 * which shows the error box through Error() and lets the filter take the focus back. The filter
 * and range validators supply the two answers from a character set and, for the range, from the
 * number read out of the text.
 */
#include "datamodel/gui/validators.h"

#include "platform/message_box.h"
#include "platform/qt/windows1252.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QPointer>

#include <charconv>

namespace {

// The decoder run backwards: each byte is decoded once, on the first call, and the table is kept
// for the rest of the run.
const QHash<char16_t, unsigned char> &windows1252Bytes()
{
    static const QHash<char16_t, unsigned char> bytes = [] {
        QHash<char16_t, unsigned char> map;
        // Counting down lets the lowest byte win if two bytes give the same character, since
        // insert() replaces the earlier entry. Byte 0 is left out, so a text holding a null
        // character has no conversion.
        for (int b = 255; b >= 1; --b) {
            const char c = static_cast<char>(b);
            const QString text = platform::qt::fromWindows1252(std::string_view(&c, 1));
            if (text.size() == 1)
                map.insert(text.at(0).unicode(), static_cast<unsigned char>(b));
        }
        return map;
    }();
    return bytes;
}

} // namespace

// All or nothing: one character without a byte discards the whole result. An empty text gives an
// empty string, which is not the same as no result.
std::optional<std::string> toWindows1252(const QString &text)
{
    const QHash<char16_t, unsigned char> &bytes = windows1252Bytes();
    std::string out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const auto found = bytes.constFind(ch.unicode());
        if (found == bytes.constEnd())
            return std::nullopt;
        out.push_back(static_cast<char>(found.value()));
    }
    return out;
}

// For "0-9+-" the first step adds the ten digits and skips to "+"; the last "-" has nothing after
// it, so "+" and "-" are added as single members.
CharSet::CharSet(std::string_view members)
{
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto first = static_cast<unsigned char>(members[i]);
        if (i + 2 < members.size() && members[i + 1] == '-') {
            const auto last = static_cast<unsigned char>(members[i + 2]);
            // The counter is wider than a byte, so a range ending at 255 still ends the loop. A
            // range written backwards, such as "9-0", adds nothing.
            for (unsigned c = first; c <= last; ++c)
                bits_.set(c);
            i += 2;
        } else {
            bits_.set(first);
        }
    }
}

QKValidator::QKValidator(std::string_view errorText, QObject *parent)
    : QValidator(parent)
    , errorText_(errorText)
{ }

QKValidator::~QKValidator() = default;

void QKValidator::Error(QWidget *owner) const
{
    // The sink shows every box of the program; a task-modal box needs no owner of its own.
    (void)owner;
    platform::messageBox(errorText_, DataEntryErrorCaption,
                         platform::MB_OK | platform::MB_ICONEXCLAMATION | platform::MB_TASKMODAL);
}

bool QKValidator::Valid(std::string_view input, QWidget *owner) const
{
    if (IsValid(input))
        return true;
    Error(owner);
    return false;
}

bool QKValidator::CheckEntry(QLineEdit *edit)
{
    if (!edit)
        return true;
    // The cast gives null both for an edit without a validator and for one with a validator of
    // another class; either way the entry passes.
    const auto *validator = qobject_cast<const QKValidator *>(edit->validator());
    if (!validator)
        return true;
    const std::optional<std::string> text = toWindows1252(edit->text());
    if (text && validator->IsValid(*text))
        return true;
    validator->Error(edit->window());
    return false;
}

// Neither call takes ownership, so the validator has to be kept alive by its parent or its
// creator. One validator can serve several edits, because the filter works on the edit that sent
// the event.
void QKValidator::Attach(QLineEdit *edit)
{
    if (!edit)
        return;
    edit->setValidator(this);
    edit->installEventFilter(this);
}

bool QKValidator::eventFilter(QObject *watched, QEvent *event)
{
    // Only a move to another control of the same window is the user leaving the entry: not the
    // box's own taking of the focus, another program's window, nor the window closing.
    if (event->type() == QEvent::FocusOut && !checking_) {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        // Qt has already moved its focus widget when FocusOut arrives, so this is the control
        // gaining the focus, or null when the whole program loses it.
        const QWidget *next = QApplication::focusWidget();
        if (edit && edit->validator() == this && edit->isVisible() && next && next != edit
            && next->window() == edit->window()) {
            // Focus changes caused by the box or by setFocus() below come back into this filter;
            // the flag keeps them from starting a second check.
            checking_ = true;
            // Becomes null if the edit is destroyed during the check, so the focus is not given to
            // a dead object.
            QPointer<QLineEdit> guard(edit);
            if (!CheckEntry(edit) && guard)
                guard->setFocus();
            checking_ = false;
        }
    }
    return QValidator::eventFilter(watched, event);
}

// With a range of 10 to 20, "15" is Acceptable, "1" is Intermediate because its characters are
// allowed but the number is too small, and "1x" is Invalid.
QValidator::State QKValidator::validate(QString &input, int &pos) const
{
    (void)pos;
    const std::optional<std::string> bytes = toWindows1252(input);
    if (!bytes || !IsValidInput(*bytes))
        return Invalid;
    return IsValid(*bytes) ? Acceptable : Intermediate;
}

QKFilterValidator::QKFilterValidator(const CharSet &validChars, QObject *parent)
    : QKValidator("Invalid Character in string.", parent)
    , validChars_(validChars)
{ }

QKFilterValidator::~QKFilterValidator() = default;

bool QKFilterValidator::IsValidInput(std::string_view input) const
{
    for (char c : input) {
        if (!validChars_.contains(c))
            return false;
    }
    return true;
}

bool QKFilterValidator::IsValid(std::string_view input) const
{
    // The qualified call bypasses overrides of IsValidInput() in derived classes. An empty text
    // passes here, which is why the range validator refuses it itself.
    return QKFilterValidator::IsValidInput(input);
}

RangeValidator::RangeValidator(std::int32_t minimum, std::int32_t maximum, QObject *parent)
    : QKFilterValidator(CharSet("0-9+-"), parent)
    , minimum_(minimum)
    , maximum_(maximum)
{
    // The owner gives the error text that names the entry before the validator is used.
    setErrorTextValue({});
}

RangeValidator::~RangeValidator() = default;

// Takes 16-bit limits although they are stored in 32 bits; wider limits can come only from the
// constructor.
void RangeValidator::SetRange(std::int16_t minimum, std::int16_t maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
}

bool RangeValidator::IsValid(std::string_view input) const
{
    if (!QKFilterValidator::IsValid(input) || input.empty())
        return false;
    std::string_view digits = input;
    // std::from_chars accepts a minus but no plus, so the plus is removed first. The test after it
    // keeps "+-5" from being read as -5.
    if (digits.front() == '+') {
        digits.remove_prefix(1);
        if (digits.empty() || digits.front() == '-')
            return false;
    }
    // Read in 64 bits, so a number beyond the 32-bit limits is compared as it is. Leading zeros
    // are accepted: "007" is 7.
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return false; // not one number (a sign alone, a sign inside, or out of any range)
    return value >= minimum_ && value <= maximum_;
}
