/*
 * Adds a plot flag, a colour and a scale per slot to the paged channel editor that
 * ChannelPagesDialog drives. The base calls the overrides here: SetUpDetails before the first
 * page, ShowPageDetails and then ShowSlotDetails when a page is shown, SavePageDetails when it is
 * stored. Plot flags and scales stay in the widgets until SavePageDetails writes them through
 * Pages(), while a chosen colour is written straight away. The widget rows start at slot 1, so
 * index 0 of the widget arrays stays null.
 */
#include "viewer/dialogs/channel_order_dialog.h"

#include "viewer/controls/color_button.h"
#include "viewer/controls/colour_picker.h"
#include "viewer/core/channel_order_texts.h"

#include "ui_channel_order_dialog.h"

#include <QCheckBox>
#include <QColorDialog>

using channelorder::MaxChannels;

namespace {

constexpr std::uint32_t ChannelOrderHelpContext = 489;

QColor toQColor(std::uint32_t colour)
{
    return QColor(channelorder::RedOf(colour), channelorder::GreenOf(colour),
                  channelorder::BlueOf(colour));
}

} // namespace

CHANNEL_DIALOG::CHANNEL_DIALOG(QWidget *parent,
                               std::span<std::uint8_t, ChannelOrderBlockSize> block,
                               const MX610 &library, std::int32_t source, bool applyAllowed,
                               std::string filePath, bool saveAllowed)
    : ChannelPagesDialog(parent, block, library, source, std::move(filePath),
                         // Any channel can stand in a page; the choice opens on the filter
                         // the run's last channel choice left.
                         {.slotList = channelorder::SlotList::Channels,
                          .chooserKinds = channellists::ChannelFilterBits,
                          .chooserFilter = std::nullopt,
                          .helpContext = ChannelOrderHelpContext})
    , ui_(std::make_unique<Ui::ChannelOrderDialog>())
    , applyAllowed_(applyAllowed)
    , saveAllowed_(saveAllowed)
{
    // This has to come first: TakeControls and the findChild calls below look widgets up by the
    // names that setupUi gives them.
    ui_->setupUi(this);
    TakeControls({ui_->topRow, ui_->pageName, ui_->channelCount, ui_->applyButton, ui_->saveButton,
                  ui_->helpButton, ui_->okButton, ui_->cancelButton});
    // The scale boxes use activated because it is sent for the user's choice and not for
    // setCurrentText, so showing a page marks no scale as chosen. Picking the entry already shown
    // counts as a choice too.
    for (int i = 1; i < MaxChannels; ++i) {
        plotBoxes_[i] = findChild<QCheckBox *>(QStringLiteral("plotBox%1").arg(i));
        colourButtons_[i] = findChild<ColorButton *>(QStringLiteral("colorButton%1").arg(i));
        scaleBoxes_[i] = findChild<QComboBox *>(QStringLiteral("scaleBox%1").arg(i));
        connect(plotBoxes_[i], &QCheckBox::toggled, this, [this, i] { PlotBoxToggled(i); });
        connect(colourButtons_[i], &QPushButton::clicked, this, [this, i] { ChooseColour(i); });
        connect(scaleBoxes_[i], &QComboBox::activated, this,
                [this, i] { scaleChosen_[i] = true; });
    }
    connect(ui_->loadButton, &QPushButton::clicked, this,
            &CHANNEL_DIALOG::LoadChannelOrderFromFile);

    // Last, because it shows the first page through the overrides, which use the widget arrays
    // filled above. The base constructor could not do it, as a virtual call there does not reach
    // this class.
    Start();
}

CHANNEL_DIALOG::~CHANNEL_DIALOG() = default;

void CHANNEL_DIALOG::SetUpDetails()
{
    // Saving applies the block first, so without the right to apply both buttons go; without the
    // right to save Apply stays enabled.
    if (!applyAllowed_) {
        ui_->applyButton->setEnabled(false);
        ui_->saveButton->setEnabled(false);
        ui_->updateLabel->setEnabled(false);
    }
    if (!saveAllowed_) {
        ui_->saveButton->setEnabled(false);
        ui_->updateLabel->setEnabled(false);
    }
    // The entries must be in place before ShowPageDetails selects one by its label.
    for (int i = 1; i < MaxChannels; ++i) {
        for (const SCALE_HANDLER::Record &record : scales_.Records())
            scaleBoxes_[i]->addItem(QString::fromLatin1(record.label));
    }
}

void CHANNEL_DIALOG::ShowPageDetails(int page)
{
    // The flags belong to the page being shown; left set, they would make SavePageDetails write
    // scales the user never touched on this page.
    scaleChosen_.fill(false);
    for (int i = 1; i < MaxChannels; ++i) {
        colourButtons_[i]->SetColor(toQColor(Pages().Colour(page, i)));
        scaleBoxes_[i]->setCurrentText(
                QString::fromStdString(scales_.FactorToLabel(Pages().Scale(page, i))));
        // Without the blocker a changed tick would run PlotBoxToggled; the enabling is left to
        // ShowSlotDetails, which the base calls next.
        const QSignalBlocker blocker(plotBoxes_[i]);
        plotBoxes_[i]->setChecked(Pages().Plotted(page, i));
    }
}

void CHANNEL_DIALOG::ShowSlotDetails(int count)
{
    // Slot 0 is the X channel: it is never plotted against itself.
    for (int i = 1; i < MaxChannels; ++i) {
        const bool shown = i < count;
        plotBoxes_[i]->setVisible(shown);
        plotBoxes_[i]->setEnabled(shown);
        // Colour and scale follow the tick, so this must run after ShowPageDetails has set the
        // ticks of the new page.
        const bool plotted = plotBoxes_[i]->isChecked();
        colourButtons_[i]->setVisible(shown);
        colourButtons_[i]->setEnabled(plotted);
        scaleBoxes_[i]->setVisible(shown);
        scaleBoxes_[i]->setEnabled(plotted);
    }
    // With a count of 1 there is just the X channel and its axis label; from 2 on slot 1 is in
    // view and the other three headings are needed.
    ui_->axisLabel->setVisible(count >= 1);
    ui_->plotLabel->setVisible(count >= 2);
    ui_->colorLabel->setVisible(count >= 2);
    ui_->scaleLabel->setVisible(count >= 2);
}

void CHANNEL_DIALOG::SavePageDetails(int page)
{
    for (int i = 1; i < MaxChannels; ++i) {
        Pages().SetPlotted(page, i, plotBoxes_[i]->isChecked());
        if (scaleChosen_[i])
            Pages().SetScale(page, i,
                             scales_.LabelToFactor(scaleBoxes_[i]->currentText().toStdString()));
    }
}

void CHANNEL_DIALOG::SlotsComingIntoView(int before, int count)
{
    // Slots that come into view must show a channel that exists: one beyond the channel
    // numbers or unknown to the data source shows as no channel.
    const channellists::ChannelFacts &facts = Facts();
    // Going from 2 to 5 checks slots 2, 3 and 4; when the count falls the loop does not run.
    // Without an isValid function the limit on the number is the one check made.
    for (int i = before; i < count; ++i) {
        const std::uint16_t channel = SlotChannel(i);
        if (channel >= 257 || (facts.isValid && facts.isValid(channel, Source()) == 0)) {
            // Both places are cleared: if the dialog kept the old number in its own slot, the next
            // SavePage would write it back into the block.
            Pages().SetChannel(CurrentPage(), i, 0);
            SetSlotChannel(i, 0);
        }
    }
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
    const QColor initial = toQColor(Pages().Colour(CurrentPage(), slot));
    const std::optional<QColor> chosen = PickColour(this, initial, chooseColour_);
    if (!chosen)
        return;
    // A colour goes into the block at once, not with the page.
    Pages().SetColour(CurrentPage(), slot,
                      channelorder::ColourValue(static_cast<std::uint8_t>(chosen->red()),
                                                static_cast<std::uint8_t>(chosen->green()),
                                                static_cast<std::uint8_t>(chosen->blue())));
    colourButtons_[slot]->SetColor(*chosen);
}

void CHANNEL_DIALOG::LoadChannelOrderFromFile()
{
    // The page is shown again without being stored first, so what the user had typed on it gives
    // way to the loaded block. After a cancelled or failed load the controls keep their contents.
    if (Files().Load(EditedBlock()))
        ShowPage(CurrentPage());
}

// Slot 0 passes the range check but gives null, because the constructor fills the array from index
// 1; the same holds for the next two accessors.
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
QPushButton *CHANNEL_DIALOG::LoadButton() const
{
    return ui_->loadButton;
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
