#pragma once

#include "viewer/core/channel_order_pages.h"
#include "viewer/core/display_groups.h"
#include "viewer/core/scale_handler.h"
#include "viewer/dialogs/channel_pages_dialog.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

class ColorButton;
class MX610;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace Ui {
class ChannelOrderDialog;
}

// "Channel Order": each page's name and its channels, with the plot flag, colour and scale of
// every channel but the X channel of slot 0. It edits a block that its creator owns; Apply hands
// the block on at once, and Save and Load write it into or read it from a test group, QKD or
// QKP file.
class CHANNEL_DIALOG : public ChannelPagesDialog
{
    Q_OBJECT

public:
    // Runs a colour choice from the colour given; nothing when cancelled.
    using ColourChooser = std::function<std::optional<QColor>(const QColor &initial)>;

    // filePath: the file that Save writes into (a test group, QKD or QKP file, any other path
    // standing for the active test group). Without applyAllowed Apply and Save are disabled,
    // without saveAllowed Save.
    CHANNEL_DIALOG(QWidget *parent, std::span<std::uint8_t, ChannelOrderBlockSize> block,
                   const MX610 &library, std::int32_t source, bool applyAllowed,
                   std::string filePath, bool saveAllowed);
    ~CHANNEL_DIALOG() override;

    void SaveChannelOrderToFile() { SaveToFile(); }
    void LoadChannelOrderFromFile();

    // The colour dialog run on the way; an empty runner shows the real one.
    void SetColourChooser(ColourChooser chooser) { chooseColour_ = std::move(chooser); }

    // The controls of this dialog alone, by the role they play.
    QCheckBox *PlotBox(int slot) const; // none for slot 0
    ColorButton *ColourButton(int slot) const; // none for slot 0
    QComboBox *ScaleBox(int slot) const; // none for slot 0
    QPushButton *LoadButton() const;
    QLabel *UpdateLabel() const;
    QLabel *AxisLabel() const;
    QLabel *PlotLabel() const;
    QLabel *ColourLabel() const;
    QLabel *ScaleLabel() const;

    // The colour dialog's custom colours, set on its first use in the run.
    static void PrepareColourDialog();

protected:
    void SetUpDetails() override;
    void ShowPageDetails(int page) override;
    void SavePageDetails(int page) override;
    void ShowSlotDetails(int count) override;
    void SlotsComingIntoView(int before, int count) override;

private:
    void PlotBoxToggled(int slot);
    void ChooseColour(int slot);

    std::unique_ptr<Ui::ChannelOrderDialog> ui_;
    bool applyAllowed_;
    bool saveAllowed_;
    SCALE_HANDLER scales_;
    // The scale choices the user made on the page shown: only those are written back, so a
    // stored factor that is none of the seven stays as it is.
    std::array<bool, channelorder::MaxChannels> scaleChosen_ {};
    std::array<QCheckBox *, channelorder::MaxChannels> plotBoxes_ {};
    std::array<ColorButton *, channelorder::MaxChannels> colourButtons_ {};
    std::array<QComboBox *, channelorder::MaxChannels> scaleBoxes_ {};
    ColourChooser chooseColour_;
};
