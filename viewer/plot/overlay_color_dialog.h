#pragma once

#include "viewer/controls/colour_picker.h"
#include "viewer/core/plot_notes_texts.h"

#include <QDialog>

#include <array>
#include <memory>

class ColorButton;
class QLabel;
class QPushButton;
class SettingsApply;
class TDrawWindow;

namespace Ui {
class OverlayColorDialog;
}

// "Select color for each overlay...": the colour of each of the ten test slots.
class OVERLAY_COLOR_DLG : public QDialog
{
    Q_OBJECT

public:
    OVERLAY_COLOR_DLG(QWidget *parent, SettingsApply &apply, TDrawWindow &plot);
    ~OVERLAY_COLOR_DLG() override;

    // Runs the dialog modally: 1 after OK, else 2.
    int Execute();

    // The colour picker a swatch runs; an empty chooser shows Qt's colour dialog.
    void SetColourChooser(ColourChooser chooser) { chooser_ = std::move(chooser); }

    ColorButton *Swatch(int slot) const;
    QLabel *Label(int slot) const;
    QPushButton *OkButton() const;
    QPushButton *ApplyButton() const;
    QPushButton *CancelButton() const;
    // The dialog's working colour of the slot (red in the low byte).
    plotnotes::Colour Colour(int slot) const;

private:
    void ChooseColour(int slot);
    // The ten colours written; one box however many writes fail.
    void Save();

    std::unique_ptr<Ui::OverlayColorDialog> ui_;
    SettingsApply &apply_;
    TDrawWindow &plot_;
    std::array<plotnotes::Colour, plotnotes::SlotCount> colours_ {};
    std::array<ColorButton *, plotnotes::SlotCount> swatches_ {};
    std::array<QLabel *, plotnotes::SlotCount> labels_ {};
    ColourChooser chooser_;
};
