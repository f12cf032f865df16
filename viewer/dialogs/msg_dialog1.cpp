/*
 * Asks a question about a file path with OK, Cancel and Browse. Browse calls the function given by
 * the caller, and a chosen path replaces the target and rebuilds the question, so the text shown
 * matches the path. The dialog stays open after that, and OK or Cancel ends it.
 */
#include "viewer/dialogs/msg_dialog1.h"

#include "viewer/core/channel_order_texts.h"

#include "datamodel/gui/center_window.h"
#include "platform/qt/windows1252.h"

#include "ui_msg_dialog1.h"


// The message is cut by bytes, before its conversion from Windows-1252; an empty caption keeps the
// form's own title.
MSG_DIALOG1::MSG_DIALOG1(QWidget *parent, std::string &path, const std::string &caption,
                         const std::string &message, Browser browse)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::MsgDialog1>())
    , path_(path)
    , message_(message.substr(0, channelordertext::MaxQuestionLength))
    , browse_(std::move(browse))
{
    ui_->setupUi(this);
    CenterOnShow(this);
    setModal(true);
    if (!caption.empty())
        setWindowTitle(platform::qt::fromWindows1252(caption));
    ShowMessage();
    connect(ui_->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->browseButton, &QPushButton::clicked, this, &MSG_DIALOG1::BrowseUpdateTarget);
}

MSG_DIALOG1::~MSG_DIALOG1() = default;

QString MSG_DIALOG1::MessageText() const
{
    return ui_->messageText->text();
}

QPushButton *MSG_DIALOG1::OkButton() const
{
    return ui_->okButton;
}

QPushButton *MSG_DIALOG1::CancelButton() const
{
    return ui_->cancelButton;
}

QPushButton *MSG_DIALOG1::BrowseButton() const
{
    return ui_->browseButton;
}

void MSG_DIALOG1::ShowMessage()
{
    ui_->messageText->setText(platform::qt::fromWindows1252(message_));
}

void MSG_DIALOG1::BrowseUpdateTarget()
{
    // Without a browse function the button does nothing.
    if (!browse_)
        return;
    // No value means nothing was chosen, and path and question stay as they were.
    const std::optional<std::string> chosen = browse_();
    if (!chosen)
        return;
    // The browser refuses paths that do not fit; a chosen test group file is the target as it
    // stands, not the active test group.
    path_ = *chosen;
    message_
            = channelordertext::ChannelOrderQuestion(channelordertext::FileKindName(path_), path_);
    ShowMessage();
}
