#pragma once

#include "viewer/core/channel_lists.h"
#include "viewer/core/channel_order_pages.h"
#include "viewer/core/display_groups.h"
#include "viewer/core/scale_handler.h"
#include "viewer/dialogs/channel_order_file.h"

#include <QColor>
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

class CHANNEL_SELECT;
class COMBO;
class ColorButton;
class MX610;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace Ui {
class ChannelOrderDialog;
}

// The edit text of a page name as the block's Windows-1252 bytes; a character the code page
// lacks becomes '?'.
std::string PageNameBytes(const QString &text);

// "Channel Order": each page's name and its channels, with the plot flag, colour and scale of
// every channel but the X channel of slot 0. It edits a block that its creator owns; Apply hands
// the block on at once, and Save and Load write it into or read it from a test group, QKD or
// QKP file.
class CHANNEL_DIALOG : public QDialog
{
    Q_OBJECT

public:
    // Runs the channel choice; true on OK.
    using ChannelChooser = std::function<bool(CHANNEL_SELECT &dialog)>;
    // Runs a colour choice from the colour given; nothing when cancelled.
    using ColourChooser = std::function<std::optional<QColor>(const QColor &initial)>;

    // filePath: the file that Save writes into (a test group, QKD or QKP file, any other path
    // standing for the active test group). Without applyAllowed Apply and Save are disabled,
    // without saveAllowed Save.
    CHANNEL_DIALOG(QWidget *parent, std::span<std::uint8_t, ChannelOrderBlockSize> block,
                   const MX610 &library, std::int32_t source, bool applyAllowed,
                   std::string filePath, bool saveAllowed);
    ~CHANNEL_DIALOG() override;

    // Copies the block as edited so far.
    void GetChannelOrder(std::span<std::uint8_t, ChannelOrderBlockSize> block) const;
    int CurrentPage() const { return page_; }
    // Shows the page without telling anyone (the data window's own page change).
    void SelectPage(int page);

    void SaveChannelOrderToFile();
    void LoadChannelOrderFromFile();

    // The dialogs run on the way; empty runners show the real ones.
    void SetChannelChooser(ChannelChooser chooser) { chooseChannel_ = std::move(chooser); }
    void SetColourChooser(ColourChooser chooser) { chooseColour_ = std::move(chooser); }
    ChannelOrderFiles &Files() { return files_; }

    // The controls, by the role they play.
    QComboBox *PageList() const;
    QLineEdit *NameEdit() const;
    QSpinBox *CountBox() const;
    QPushButton *ChannelButton(int slot) const;
    QCheckBox *PlotBox(int slot) const; // none for slot 0
    ColorButton *ColourButton(int slot) const; // none for slot 0
    QComboBox *ScaleBox(int slot) const; // none for slot 0
    QPushButton *ApplyButton() const;
    QPushButton *SaveButton() const;
    QPushButton *LoadButton() const;
    QPushButton *HelpButton() const;
    QPushButton *OkButton() const;
    QPushButton *CancelButton() const;
    QLabel *UpdateLabel() const;
    QLabel *AxisLabel() const;
    QLabel *PlotLabel() const;
    QLabel *ColourLabel() const;
    QLabel *ScaleLabel() const;

    // OK: the page shown is kept in the block, then the dialog closes.
    void accept() override;

    // The colour dialog's custom colours, set on its first use in the run.
    static void PrepareColourDialog();

signals:
    // The user picked another page in the page list.
    void pageChosen(int page);
    // Apply: the block is ready to be taken.
    void applied();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void SetupWindow();
    void ShowPage(int page);
    void SavePage();
    void ShowSlots(int count);
    void PageListChanged(int index);
    void CountChanged(int count);
    void ChooseChannel(int slot);
    void PlotBoxToggled(int slot);
    void ChooseColour(int slot);
    void Apply();
    void SetSlotChannel(int slot, std::uint16_t channel);

    std::unique_ptr<Ui::ChannelOrderDialog> ui_;
    std::span<std::uint8_t, ChannelOrderBlockSize> block_;
    channelorder::EditablePages pages_;
    const MX610 &library_;
    channellists::ChannelFacts facts_;
    std::int32_t source_;
    bool applyAllowed_;
    bool saveAllowed_;
    std::string filePath_;
    int page_ = 0;
    SCALE_HANDLER scales_;
    std::array<std::uint16_t, channelorder::MaxChannels> channels_ {};
    // The scale choices the user made on the page shown: only those are written back, so a
    // stored factor that is none of the seven stays as it is.
    std::array<bool, channelorder::MaxChannels> scaleChosen_ {};
    COMBO *pageList_ = nullptr;
    std::array<QPushButton *, channelorder::MaxChannels> channelButtons_ {};
    std::array<QCheckBox *, channelorder::MaxChannels> plotBoxes_ {};
    std::array<ColorButton *, channelorder::MaxChannels> colourButtons_ {};
    std::array<QComboBox *, channelorder::MaxChannels> scaleBoxes_ {};
    ChannelChooser chooseChannel_;
    ColourChooser chooseColour_;
    ChannelOrderFiles files_;
};
