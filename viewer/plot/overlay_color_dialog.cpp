/*
 * Lets the user pick the colour of each overlaid test. The dialog edits its own copy of the plot's
 * colours: a swatch click changes only that copy, and Save writes all slots to the settings store.
 * OK saves and ends with 1, leaving the caller to apply, whereas Apply saves and applies while the
 * dialog stays open. Cancel does not take back what Apply has already stored.
 */
#include "viewer/plot/overlay_color_dialog.h"

#include "viewer/controls/color_button.h"
#include "viewer/document/overlay_slots.h"
#include "viewer/plot/draw_window.h"
#include "viewer/plot/settings_apply.h"

#include "datamodel/gui/center_window.h"
#include "platform/message_box.h"
#include "platform/qt/windows1252.h"
#include "support/registry_values.h"

#include "ui_overlay_color_dialog.h"

#include <QLabel>
#include <QPushButton>

#include <vector>

namespace {

QColor ToQColor(plotnotes::Colour colour)
{
    return QColor(plotnotes::RedOf(colour), plotnotes::GreenOf(colour), plotnotes::BlueOf(colour));
}

// The picker's custom colours, one table for every run of the dialog in the process (kept apart
// from Qt's own, which the channel order dialog uses); filled at the first swatch click.
CustomColourTable *SharedCustomColours()
{
    static CustomColourTable table;
    static bool filled = false;
    // Filled once only, so that custom colours the user defines in the picker are still there in
    // later runs; filling again would overwrite them.
    if (!filled) {
        filled = true;
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = ToQColor(plotnotes::InitialCustomColours[i]);
    }
    return &table;
}

} // namespace

// apply and plot are kept as references and must outlive the dialog. The colours are copied, so
// picks do not touch the plot's settings.
OVERLAY_COLOR_DLG::OVERLAY_COLOR_DLG(QWidget *parent, SettingsApply &apply, TDrawWindow &plot)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::OverlayColorDialog>())
    , apply_(apply)
    , plot_(plot)
    , colours_(plot.settings().testColours)
{
    ui_->setupUi(this);
    setWindowTitle(QString::fromUtf8(plotnotes::ColourCaption));
    CenterOnShow(this);
    for (int i = 0; i < plotnotes::SlotCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        // The widgets are found by object name, swatch0 and label0 upward. The form must contain
        // one of each for every slot, because the pointers are used without a null check.
        swatches_[slot] = findChild<ColorButton *>(QStringLiteral("swatch%1").arg(i));
        labels_[slot] = findChild<QLabel *>(QStringLiteral("label%1").arg(i));
        swatches_[slot]->SetColor(ToQColor(colours_[slot]));
        connect(swatches_[slot], &QPushButton::clicked, this, [this, i] { ChooseColour(i); });
    }

    // Without overlays the list stays empty, and ColourLabels still supplies the label texts.
    std::vector<plotnotes::LabelSlot> labelSlots;
    if (const overlay::OverlaySlots *overlays = plot_.overlays()) {
        for (const overlay::FileSlot &slot : overlays->Slots())
            labelSlots.push_back({slot.path, slot.shown});
    }
    const auto labels = plotnotes::ColourLabels(labelSlots);
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels_[i]->setText(platform::qt::fromWindows1252(labels[i]));

    connect(ui_->okButton, &QPushButton::clicked, this, [this] {
        // Save must come before done, because the caller reads the store as soon as Execute
        // returns 1.
        Save();
        done(1);
    });
    connect(ui_->applyButton, &QPushButton::clicked, this, [this] {
        Save();
        apply_.Apply();
    });
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

OVERLAY_COLOR_DLG::~OVERLAY_COLOR_DLG() = default;

int OVERLAY_COLOR_DLG::Execute()
{
    // Cancel, Escape and closing the window end exec with 0, which callers see as 2.
    return exec() == 1 ? 1 : 2;
}

ColorButton *OVERLAY_COLOR_DLG::Swatch(int slot) const
{
    // A slot out of range gives null here and in Label, while Colour throws std::out_of_range
    // through at.
    return slot >= 0 && slot < plotnotes::SlotCount ? swatches_[std::size_t(slot)] : nullptr;
}

QLabel *OVERLAY_COLOR_DLG::Label(int slot) const
{
    return slot >= 0 && slot < plotnotes::SlotCount ? labels_[std::size_t(slot)] : nullptr;
}

QPushButton *OVERLAY_COLOR_DLG::OkButton() const
{
    return ui_->okButton;
}

QPushButton *OVERLAY_COLOR_DLG::ApplyButton() const
{
    return ui_->applyButton;
}

QPushButton *OVERLAY_COLOR_DLG::CancelButton() const
{
    return ui_->cancelButton;
}

plotnotes::Colour OVERLAY_COLOR_DLG::Colour(int slot) const
{
    return colours_.at(static_cast<std::size_t>(slot));
}

void OVERLAY_COLOR_DLG::ChooseColour(int slot)
{
    const auto index = static_cast<std::size_t>(slot);
    // From the colour the plot draws with, not from an earlier pick in this run of the dialog.
    const QColor initial = ToQColor(plot_.settings().testColours[index]);
    const std::optional<QColor> chosen
            = PickColour(this, initial, chooser_, SharedCustomColours());
    if (!chosen)
        return;
    // Only red, green and blue are kept. The swatch is painted from the converted value, so it
    // shows exactly what Save will write.
    colours_[index] = plotnotes::RgbColour(static_cast<std::uint8_t>(chosen->red()),
                                           static_cast<std::uint8_t>(chosen->green()),
                                           static_cast<std::uint8_t>(chosen->blue()));
    swatches_[index]->SetColor(ToQColor(colours_[index]));
}

void OVERLAY_COLOR_DLG::Save()
{
    bool all = true;
    // The write stands to the left of && so that each slot is tried even after one has failed;
    // with all first, the first failure would skip the rest. However many writes fail, one message
    // is shown.
    for (int i = 0; i < plotnotes::SlotCount; ++i)
        all = SetSuiteRegString(OstrelSettingsKey, plotnotes::ColourValueName(i),
                                plotnotes::ColourValueText(colours_[std::size_t(i)]))
                && all;
    if (!all)
        platform::messageBox(plotnotes::ColourWriteErrorText, plotnotes::ColourWriteErrorCaption,
                             platform::MB_OK);
}
