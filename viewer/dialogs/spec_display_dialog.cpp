#include "viewer/dialogs/spec_display_dialog.h"

#include "viewer/controls/combo.h"
#include "viewer/core/channel_order_texts.h"
#include "viewer/core/view_rules.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/dialogs/channel_order_dialog.h"
#include "viewer/dialogs/channel_select_dialog.h"

#include "datamodel/gui/center_window.h"
#include "datamodel/help.h"
#include "datamodel/registry_param_ids.h"
#include "platform/message_box.h"
#include "platform/qt/windows1252.h"

#include "ui_spec_display_dialog.h"

#include <QFontDatabase>
#include <QShowEvent>

#include <algorithm>
#include <exception>

using channelorder::MaxChannels;

namespace {

constexpr std::uint32_t HelpContext = 116;
// The channel choice offers the specification channels only, names shown 6 characters wide.
constexpr int ChooserNameWidth = 7;
constexpr int ChooserKinds = channellists::FilterSpecifications;

// The suite's help file, "Halvex" in the active installation's Programs folder.
std::string HelpFile(const MX610 &library)
{
    const std::string programs = regparam::Read(library, regparam::Programs);
    return programs.empty() ? std::string("Halvex") : programs + "\\Halvex";
}

} // namespace

CONST_DIALOG::CONST_DIALOG(QWidget *parent, std::span<std::uint8_t, ChannelOrderBlockSize> block,
                           const MX610 &library, std::int32_t source, std::string filePath)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::SpecDisplayDialog>())
    , block_(block)
    , pages_(block)
    , library_(library)
    , facts_(channellists::BoundChannelFacts(library))
    , source_(source)
    , filePath_(std::move(filePath))
    , files_(this, library)
{
    ui_->setupUi(this);
    setModal(true);
    pageList_ = new COMBO(this, 1162);
    pageList_->setObjectName("pageList");
    ui_->topRow->insertWidget(1, pageList_);
    for (int i = 0; i < MaxChannels; ++i)
        channelButtons_[i] = findChild<QPushButton *>(QStringLiteral("channelButton%1").arg(i));

    connect(pageList_, &QComboBox::activated, this, &CONST_DIALOG::PageListChanged);
    connect(ui_->specCount, &QSpinBox::valueChanged, this, &CONST_DIALOG::CountChanged);
    for (int i = 0; i < MaxChannels; ++i)
        connect(channelButtons_[i], &QPushButton::clicked, this, [this, i] { ChooseChannel(i); });
    connect(ui_->okButton, &QPushButton::clicked, this, &CONST_DIALOG::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &CONST_DIALOG::reject);
    connect(ui_->applyButton, &QPushButton::clicked, this, &CONST_DIALOG::Apply);
    connect(ui_->saveButton, &QPushButton::clicked, this, &CONST_DIALOG::SaveSpecOrderToFile);
    connect(ui_->helpButton, &QPushButton::clicked, this,
            [this] { ShowHelpContext(HelpFile(library_), HelpContext); });

    try {
        SetupWindow();
    } catch (const std::exception &error) {
        platform::messageBox(error.what(), "Error", platform::MB_OK);
    }
}

CONST_DIALOG::~CONST_DIALOG() = default;

void CONST_DIALOG::SetupWindow()
{
    ui_->specCount->setRange(0, MaxChannels);
    for (int page = 1; page <= channelorder::PageCount; ++page)
        pageList_->addItem(QStringLiteral(" %1").arg(page));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (QPushButton *button : channelButtons_)
        button->setFont(fixed);
    ShowPage(std::clamp(CurrentScreen, 0, channelorder::PageCount - 1));
}

void CONST_DIALOG::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        CenterWindowOnScreen(this);
}

void CONST_DIALOG::GetChannelOrder(std::span<std::uint8_t, ChannelOrderBlockSize> block) const
{
    std::copy(block_.begin(), block_.end(), block.begin());
}

void CONST_DIALOG::ShowPage(int page)
{
    page_ = page;
    ui_->pageName->setText(platform::qt::fromWindows1252(pages_.Name(page)));
    pageList_->setCurrentIndex(page);
    const int count = pages_.SpecCount(page);
    {
        const QSignalBlocker blocker(ui_->specCount);
        ui_->specCount->setValue(count);
    }
    for (int i = 0; i < MaxChannels; ++i)
        SetSlotChannel(i, pages_.SpecChannel(page, i));
    ShowSlots(count);
}

void CONST_DIALOG::ShowSlots(int count)
{
    for (int i = 0; i < MaxChannels; ++i) {
        channelButtons_[i]->setVisible(i < count);
        channelButtons_[i]->setEnabled(i < count);
    }
}

void CONST_DIALOG::SavePage()
{
    pages_.SetName(page_, PageNameBytes(ui_->pageName->text()));
    pages_.SetSpecCount(page_, ui_->specCount->value());
    for (int i = 0; i < MaxChannels; ++i)
        pages_.SetSpecChannel(page_, i, channels_[i]);
}

void CONST_DIALOG::SetSlotChannel(int slot, std::uint16_t channel)
{
    channels_[slot] = channel;
    const char *name = facts_.name ? facts_.name(channel, source_) : nullptr;
    channelButtons_[slot]->setText(platform::qt::fromWindows1252(
            channelordertext::ChannelButtonCaption(view::LibraryText(name), channel)));
}

void CONST_DIALOG::PageListChanged(int index)
{
    if (index < 0 || index >= channelorder::PageCount || index == page_)
        return;
    SavePage();
    ShowPage(index);
    emit pageChosen(index);
}

void CONST_DIALOG::SelectPage(int page)
{
    if (page < 0 || page >= channelorder::PageCount || page == page_)
        return;
    SavePage();
    ShowPage(page);
}

void CONST_DIALOG::CountChanged(int count)
{
    if (count < 0 || count > MaxChannels)
        return;
    // The specification channels stay as they are; only how many of them show changes.
    pages_.SetSpecCount(page_, count);
    ShowSlots(count);
}

void CONST_DIALOG::ChooseChannel(int slot)
{
    CHANNEL_SELECT chooser(this, facts_, ChooserNameWidth, ChooserKinds, channels_[slot], 0,
                           source_, HelpFile(library_));
    // The choice opens on the specification channels, and the next channel choice of the run
    // starts from them too.
    CHANNEL_SELECT::SetFilter(channellists::FilterSpecifications);
    const bool chosen
            = chooseChannel_ ? chooseChannel_(chooser) : chooser.exec() == QDialog::Accepted;
    if (chosen)
        SetSlotChannel(slot, static_cast<std::uint16_t>(chooser.GetChannel()));
}

void CONST_DIALOG::Apply()
{
    SavePage();
    emit applied();
}

void CONST_DIALOG::accept()
{
    SavePage();
    QDialog::accept();
}

void CONST_DIALOG::SaveSpecOrderToFile()
{
    files_.Save(filePath_, block_, [this] { Apply(); });
}

QComboBox *CONST_DIALOG::PageList() const
{
    return pageList_;
}
QLineEdit *CONST_DIALOG::NameEdit() const
{
    return ui_->pageName;
}
QSpinBox *CONST_DIALOG::CountBox() const
{
    return ui_->specCount;
}
QPushButton *CONST_DIALOG::ChannelButton(int slot) const
{
    return slot >= 0 && slot < MaxChannels ? channelButtons_[slot] : nullptr;
}
QPushButton *CONST_DIALOG::ApplyButton() const
{
    return ui_->applyButton;
}
QPushButton *CONST_DIALOG::SaveButton() const
{
    return ui_->saveButton;
}
QPushButton *CONST_DIALOG::HelpButton() const
{
    return ui_->helpButton;
}
QPushButton *CONST_DIALOG::OkButton() const
{
    return ui_->okButton;
}
QPushButton *CONST_DIALOG::CancelButton() const
{
    return ui_->cancelButton;
}
