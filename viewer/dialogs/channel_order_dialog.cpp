#include "viewer/dialogs/channel_order_dialog.h"

#include "viewer/controls/color_button.h"
#include "viewer/controls/combo.h"
#include "viewer/core/channel_order_texts.h"
#include "viewer/core/view_rules.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/dialogs/channel_select_dialog.h"

#include "datamodel/gui/center_window.h"
#include "datamodel/help.h"
#include "datamodel/registry_param_ids.h"
#include "platform/message_box.h"
#include "platform/qt/windows1252.h"

#include "ui_channel_order_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDatabase>
#include <QHash>
#include <QShowEvent>

#include <algorithm>
#include <exception>

using channelorder::MaxChannels;

namespace {

constexpr std::uint32_t HelpContext = 489;
// The channel choice offers every channel kind, names shown 6 characters wide.
constexpr int ChooserNameWidth = 7;
constexpr int ChooserKinds = channellists::ChannelFilterBits;

QColor toQColor(std::uint32_t colour)
{
    return QColor(channelorder::RedOf(colour), channelorder::GreenOf(colour),
                  channelorder::BlueOf(colour));
}

// The suite's help file, "Halvex" in the active installation's Programs folder.
std::string HelpFile(const MX610 &library)
{
    const std::string programs = regparam::Read(library, regparam::Programs);
    return programs.empty() ? std::string("Halvex") : programs + "\\Halvex";
}

} // namespace

std::string PageNameBytes(const QString &text)
{
    // The code page's bytes by the characters they show, from the one conversion the viewer
    // has, so both directions agree.
    static const QHash<char16_t, char> bytes = [] {
        QHash<char16_t, char> table;
        for (int byte = 1; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            const QString shown = platform::qt::fromWindows1252(std::string_view(&c, 1));
            if (shown.size() == 1)
                table.insert(shown.at(0).unicode(), c);
        }
        return table;
    }();
    std::string result;
    result.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar ch : text)
        result += bytes.value(ch.unicode(), '?');
    return result;
}

CHANNEL_DIALOG::CHANNEL_DIALOG(QWidget *parent,
                               std::span<std::uint8_t, ChannelOrderBlockSize> block,
                               const MX610 &library, std::int32_t source, bool applyAllowed,
                               std::string filePath, bool saveAllowed)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::ChannelOrderDialog>())
    , block_(block)
    , pages_(block)
    , library_(library)
    , facts_(channellists::BoundChannelFacts(library))
    , source_(source)
    , applyAllowed_(applyAllowed)
    , saveAllowed_(saveAllowed)
    , filePath_(std::move(filePath))
    , files_(this, library)
{
    ui_->setupUi(this);
    setModal(true);
    pageList_ = new COMBO(this, 1162);
    pageList_->setObjectName("pageList");
    ui_->topRow->insertWidget(1, pageList_);
    for (int i = 0; i < MaxChannels; ++i) {
        channelButtons_[i] = findChild<QPushButton *>(QStringLiteral("channelButton%1").arg(i));
        if (i == 0)
            continue;
        plotBoxes_[i] = findChild<QCheckBox *>(QStringLiteral("plotBox%1").arg(i));
        colourButtons_[i] = findChild<ColorButton *>(QStringLiteral("colorButton%1").arg(i));
        scaleBoxes_[i] = findChild<QComboBox *>(QStringLiteral("scaleBox%1").arg(i));
    }

    connect(pageList_, &QComboBox::activated, this, &CHANNEL_DIALOG::PageListChanged);
    connect(ui_->channelCount, &QSpinBox::valueChanged, this, &CHANNEL_DIALOG::CountChanged);
    for (int i = 0; i < MaxChannels; ++i) {
        connect(channelButtons_[i], &QPushButton::clicked, this, [this, i] { ChooseChannel(i); });
        if (i == 0)
            continue;
        connect(plotBoxes_[i], &QCheckBox::toggled, this, [this, i] { PlotBoxToggled(i); });
        connect(colourButtons_[i], &QPushButton::clicked, this, [this, i] { ChooseColour(i); });
        connect(scaleBoxes_[i], &QComboBox::activated, this,
                [this, i] { scaleChosen_[i] = true; });
    }
    connect(ui_->okButton, &QPushButton::clicked, this, &CHANNEL_DIALOG::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &CHANNEL_DIALOG::reject);
    connect(ui_->applyButton, &QPushButton::clicked, this, &CHANNEL_DIALOG::Apply);
    connect(ui_->saveButton, &QPushButton::clicked, this, &CHANNEL_DIALOG::SaveChannelOrderToFile);
    connect(ui_->loadButton, &QPushButton::clicked, this,
            &CHANNEL_DIALOG::LoadChannelOrderFromFile);
    connect(ui_->helpButton, &QPushButton::clicked, this,
            [this] { ShowHelpContext(HelpFile(library_), HelpContext); });

    try {
        SetupWindow();
    } catch (const std::exception &error) {
        platform::messageBox(error.what(), "Error", platform::MB_OK);
    }
}

CHANNEL_DIALOG::~CHANNEL_DIALOG() = default;

void CHANNEL_DIALOG::SetupWindow()
{
    if (!applyAllowed_) {
        ui_->applyButton->setEnabled(false);
        ui_->saveButton->setEnabled(false);
        ui_->updateLabel->setEnabled(false);
    }
    if (!saveAllowed_) {
        ui_->saveButton->setEnabled(false);
        ui_->updateLabel->setEnabled(false);
    }
    ui_->channelCount->setRange(0, MaxChannels);
    for (int page = 1; page <= channelorder::PageCount; ++page)
        pageList_->addItem(QStringLiteral(" %1").arg(page));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int i = 0; i < MaxChannels; ++i) {
        channelButtons_[i]->setFont(fixed);
        if (i == 0)
            continue;
        for (const SCALE_HANDLER::Record &record : scales_.Records())
            scaleBoxes_[i]->addItem(QString::fromLatin1(record.label));
    }
    ShowPage(std::clamp(CurrentScreen, 0, channelorder::PageCount - 1));
}

void CHANNEL_DIALOG::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        CenterWindowOnScreen(this);
}

void CHANNEL_DIALOG::GetChannelOrder(std::span<std::uint8_t, ChannelOrderBlockSize> block) const
{
    std::copy(block_.begin(), block_.end(), block.begin());
}

void CHANNEL_DIALOG::ShowPage(int page)
{
    page_ = page;
    ui_->pageName->setText(platform::qt::fromWindows1252(pages_.Name(page)));
    pageList_->setCurrentIndex(page);
    const int count = pages_.ChannelCount(page);
    {
        // Showing a page is no change of its count.
        const QSignalBlocker blocker(ui_->channelCount);
        ui_->channelCount->setValue(count);
    }
    for (int i = 0; i < MaxChannels; ++i) {
        SetSlotChannel(i, pages_.Channel(page, i));
        scaleChosen_[i] = false;
        if (i == 0)
            continue;
        colourButtons_[i]->SetColor(toQColor(pages_.Colour(page, i)));
        scaleBoxes_[i]->setCurrentText(
                QString::fromStdString(scales_.FactorToLabel(pages_.Scale(page, i))));
        const QSignalBlocker blocker(plotBoxes_[i]);
        plotBoxes_[i]->setChecked(pages_.Plotted(page, i));
    }
    ShowSlots(count);
}

void CHANNEL_DIALOG::ShowSlots(int count)
{
    for (int i = 0; i < MaxChannels; ++i) {
        const bool shown = i < count;
        channelButtons_[i]->setVisible(shown);
        channelButtons_[i]->setEnabled(shown);
        // Slot 0 is the X channel: it is never plotted against itself.
        if (i == 0)
            continue;
        plotBoxes_[i]->setVisible(shown);
        plotBoxes_[i]->setEnabled(shown);
        const bool plotted = plotBoxes_[i]->isChecked();
        colourButtons_[i]->setVisible(shown);
        colourButtons_[i]->setEnabled(plotted);
        scaleBoxes_[i]->setVisible(shown);
        scaleBoxes_[i]->setEnabled(plotted);
    }
    ui_->axisLabel->setVisible(count >= 1);
    ui_->plotLabel->setVisible(count >= 2);
    ui_->colorLabel->setVisible(count >= 2);
    ui_->scaleLabel->setVisible(count >= 2);
}

void CHANNEL_DIALOG::SavePage()
{
    pages_.SetName(page_, PageNameBytes(ui_->pageName->text()));
    pages_.SetChannelCount(page_, ui_->channelCount->value());
    for (int i = 0; i < MaxChannels; ++i) {
        pages_.SetChannel(page_, i, channels_[i]);
        if (i == 0)
            continue;
        pages_.SetPlotted(page_, i, plotBoxes_[i]->isChecked());
        if (scaleChosen_[i])
            pages_.SetScale(page_, i,
                            scales_.LabelToFactor(scaleBoxes_[i]->currentText().toStdString()));
    }
}

void CHANNEL_DIALOG::SetSlotChannel(int slot, std::uint16_t channel)
{
    channels_[slot] = channel;
    const char *name = facts_.name ? facts_.name(channel, source_) : nullptr;
    channelButtons_[slot]->setText(platform::qt::fromWindows1252(
            channelordertext::ChannelButtonCaption(view::LibraryText(name), channel)));
}

void CHANNEL_DIALOG::PageListChanged(int index)
{
    if (index < 0 || index >= channelorder::PageCount || index == page_)
        return;
    SavePage();
    ShowPage(index);
    emit pageChosen(index);
}

void CHANNEL_DIALOG::SelectPage(int page)
{
    if (page < 0 || page >= channelorder::PageCount || page == page_)
        return;
    SavePage();
    ShowPage(page);
}

void CHANNEL_DIALOG::CountChanged(int count)
{
    if (count < 0 || count > MaxChannels)
        return;
    const int before = pages_.ChannelCount(page_);
    // Slots that come into view must show a channel that exists: one beyond the channel
    // numbers or unknown to the data source shows as no channel.
    for (int i = before; i < count; ++i) {
        const std::uint16_t channel = channels_[i];
        if (channel >= 257 || (facts_.isValid && facts_.isValid(channel, source_) == 0)) {
            pages_.SetChannel(page_, i, 0);
            SetSlotChannel(i, 0);
        }
    }
    pages_.SetChannelCount(page_, count);
    ShowSlots(count);
}

void CHANNEL_DIALOG::ChooseChannel(int slot)
{
    CHANNEL_SELECT chooser(this, facts_, ChooserNameWidth, ChooserKinds, channels_[slot], 0,
                           source_, HelpFile(library_));
    const bool chosen
            = chooseChannel_ ? chooseChannel_(chooser) : chooser.exec() == QDialog::Accepted;
    if (chosen)
        SetSlotChannel(slot, static_cast<std::uint16_t>(chooser.GetChannel()));
}

void CHANNEL_DIALOG::PlotBoxToggled(int slot)
{
    const bool plotted = plotBoxes_[slot]->isChecked();
    colourButtons_[slot]->setEnabled(plotted);
    scaleBoxes_[slot]->setEnabled(plotted);
}

void CHANNEL_DIALOG::PrepareColourDialog()
{
    // Once per run: afterwards the custom colours are the user's.
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    const auto &colours = channelordertext::CustomColours;
    for (std::size_t i = 0; i < colours.size(); ++i)
        QColorDialog::setCustomColor(static_cast<int>(i),
                                     QColor(colours[i].red, colours[i].green, colours[i].blue));
}

void CHANNEL_DIALOG::ChooseColour(int slot)
{
    PrepareColourDialog();
    const QColor initial = toQColor(pages_.Colour(page_, slot));
    std::optional<QColor> chosen;
    if (chooseColour_) {
        chosen = chooseColour_(initial);
    } else {
        QColorDialog dialog(initial, this);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedColor();
    }
    if (!chosen || !chosen->isValid())
        return;
    // A colour goes into the block at once, not with the page.
    pages_.SetColour(page_, slot,
                     channelorder::ColourValue(static_cast<std::uint8_t>(chosen->red()),
                                               static_cast<std::uint8_t>(chosen->green()),
                                               static_cast<std::uint8_t>(chosen->blue())));
    colourButtons_[slot]->SetColor(*chosen);
}

void CHANNEL_DIALOG::Apply()
{
    SavePage();
    emit applied();
}

void CHANNEL_DIALOG::accept()
{
    SavePage();
    QDialog::accept();
}

void CHANNEL_DIALOG::SaveChannelOrderToFile()
{
    files_.Save(filePath_, block_, [this] { Apply(); });
}

void CHANNEL_DIALOG::LoadChannelOrderFromFile()
{
    if (files_.Load(block_))
        ShowPage(page_);
}

QComboBox *CHANNEL_DIALOG::PageList() const
{
    return pageList_;
}
QLineEdit *CHANNEL_DIALOG::NameEdit() const
{
    return ui_->pageName;
}
QSpinBox *CHANNEL_DIALOG::CountBox() const
{
    return ui_->channelCount;
}
QPushButton *CHANNEL_DIALOG::ChannelButton(int slot) const
{
    return slot >= 0 && slot < MaxChannels ? channelButtons_[slot] : nullptr;
}
QCheckBox *CHANNEL_DIALOG::PlotBox(int slot) const
{
    return slot >= 0 && slot < MaxChannels ? plotBoxes_[slot] : nullptr;
}
ColorButton *CHANNEL_DIALOG::ColourButton(int slot) const
{
    return slot >= 0 && slot < MaxChannels ? colourButtons_[slot] : nullptr;
}
QComboBox *CHANNEL_DIALOG::ScaleBox(int slot) const
{
    return slot >= 0 && slot < MaxChannels ? scaleBoxes_[slot] : nullptr;
}
QPushButton *CHANNEL_DIALOG::ApplyButton() const
{
    return ui_->applyButton;
}
QPushButton *CHANNEL_DIALOG::SaveButton() const
{
    return ui_->saveButton;
}
QPushButton *CHANNEL_DIALOG::LoadButton() const
{
    return ui_->loadButton;
}
QPushButton *CHANNEL_DIALOG::HelpButton() const
{
    return ui_->helpButton;
}
QPushButton *CHANNEL_DIALOG::OkButton() const
{
    return ui_->okButton;
}
QPushButton *CHANNEL_DIALOG::CancelButton() const
{
    return ui_->cancelButton;
}
QLabel *CHANNEL_DIALOG::UpdateLabel() const
{
    return ui_->updateLabel;
}
QLabel *CHANNEL_DIALOG::AxisLabel() const
{
    return ui_->axisLabel;
}
QLabel *CHANNEL_DIALOG::PlotLabel() const
{
    return ui_->plotLabel;
}
QLabel *CHANNEL_DIALOG::ColourLabel() const
{
    return ui_->colorLabel;
}
QLabel *CHANNEL_DIALOG::ScaleLabel() const
{
    return ui_->scaleLabel;
}
