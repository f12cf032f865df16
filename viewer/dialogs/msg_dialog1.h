#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class MsgDialog1;
}

// The question before a channel order block is written into a file: the message, OK, Cancel
// (the default answer) and Browse, which picks another file to write to. The dialog writes the
// chosen file into its caller's path and asks again for it.
class MSG_DIALOG1 : public QDialog
{
    Q_OBJECT

public:
    // Picks another file; nothing when the user cancels (or the choice was refused and
    // reported).
    using Browser = std::function<std::optional<std::string>()>;

    // The caption replaces the form's when it is not empty. The path must outlive the dialog.
    MSG_DIALOG1(QWidget *parent, std::string &path, const std::string &caption,
                const std::string &message, Browser browse);
    ~MSG_DIALOG1() override;

    // The message as shown (Windows-1252 bytes).
    const std::string &Message() const { return message_; }
    QString MessageText() const;

    // Browse: a chosen file becomes the target, and the question is made again for its kind
    // and name.
    void BrowseUpdateTarget();

    QPushButton *OkButton() const;
    QPushButton *CancelButton() const;
    QPushButton *BrowseButton() const;

private:
    void ShowMessage();

    std::unique_ptr<Ui::MsgDialog1> ui_;
    std::string &path_;
    std::string message_;
    Browser browse_;
};
