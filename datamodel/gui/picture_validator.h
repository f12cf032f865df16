#pragma once

#include "datamodel/gui/validators.h"

#include <memory>
#include <string>
#include <string_view>

// Accepts texts that match a picture, the layout of an entry such as "##:##" for a time or
// "&&-####" for a code. In the picture:
//   #  a digit                     ?  a letter            &  a letter, made upper case
//   @  any character               !  any character, made upper case
//   ;  takes the next character literally
//   *  repeats what follows: "*3#" three digits, "*#" any number of them (none included)
//   [] an optional part            {} a group             ,  separates alternatives
// Any other character stands for itself, matched ignoring case and written as the picture has
// it. Letters are the ASCII letters and the bytes 128 to 255 of the code page. While the user
// types, a text that can still grow into a match is held, upper-case positions are converted,
// and with auto-fill the characters that can only be literals are filled in. A picture with
// unbalanced brackets, or ending in ";" or "*", matches nothing.
class QKPictureValidator : public QKValidator
{
    Q_OBJECT
public:
    QKPictureValidator(std::string_view picture, bool autoFill, QObject *parent = nullptr);
    ~QKPictureValidator() override;

    void SetErrorText(std::string_view text) { setErrorTextValue(text); }

    const std::string &Picture() const { return picture_; }
    bool PictureIsValid() const { return root_ != nullptr; }

    bool IsValidInput(std::string_view input) const override;
    bool IsValid(std::string_view input) const override;

    // The input as the picture writes it (upper-case positions converted, literals in the
    // picture's case, and with auto-fill the literals that must come next appended); nothing
    // when the input cannot grow into a match.
    std::optional<std::string> Complete(std::string_view input) const;

    State validate(QString &input, int &pos) const override;

    struct Node;

private:
    std::string picture_;
    bool autoFill_;
    std::shared_ptr<const Node> root_;
};
