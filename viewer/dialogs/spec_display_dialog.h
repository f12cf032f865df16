#pragma once

#include "viewer/core/channel_lists.h"
#include "viewer/core/channel_order_pages.h"
#include "viewer/core/display_groups.h"
#include "viewer/dialogs/channel_order_file.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

class CHANNEL_SELECT;
class COMBO;
class MX610;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace Ui {
class SpecDisplayDialog;
}

// "Plot Specification Display Configuration": each page's name and the specification channels
// its plot shows. It edits a block that its creator owns; Apply hands the block on at once and
// Save writes it into a test group, QKD or QKP file.
class CONST_DIALOG : public QDialog
{
    Q_OBJECT

public:
    // Runs the channel choice; true on OK.
    using ChannelChooser = std::function<bool(CHANNEL_SELECT &dialog)>;

    // filePath: the file that Save writes into (a test group, QKD or QKP file, any other path
    // standing for the active test group).
    CONST_DIALOG(QWidget *parent, std::span<std::uint8_t, ChannelOrderBlockSize> block,
                 const MX610 &library, std::int32_t source, std::string filePath);
    ~CONST_DIALOG() override;

    void GetChannelOrder(std::span<std::uint8_t, ChannelOrderBlockSize> block) const;
    int CurrentPage() const { return page_; }
    // Shows the page without telling anyone (the data window's own page change).
    void SelectPage(int page);

    void SaveSpecOrderToFile();

    // The dialogs run on the way; empty runners show the real ones.
    void SetChannelChooser(ChannelChooser chooser) { chooseChannel_ = std::move(chooser); }
    ChannelOrderFiles &Files() { return files_; }

    QComboBox *PageList() const;
    QLineEdit *NameEdit() const;
    QSpinBox *CountBox() const;
    QPushButton *ChannelButton(int slot) const;
    QPushButton *ApplyButton() const;
    QPushButton *SaveButton() const;
    QPushButton *HelpButton() const;
    QPushButton *OkButton() const;
    QPushButton *CancelButton() const;

    // OK: the page shown is kept in the block, then the dialog closes.
    void accept() override;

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
    void Apply();
    void SetSlotChannel(int slot, std::uint16_t channel);

    std::unique_ptr<Ui::SpecDisplayDialog> ui_;
    std::span<std::uint8_t, ChannelOrderBlockSize> block_;
    channelorder::EditablePages pages_;
    const MX610 &library_;
    channellists::ChannelFacts facts_;
    std::int32_t source_;
    std::string filePath_;
    int page_ = 0;
    std::array<std::uint16_t, channelorder::MaxChannels> channels_ {};
    COMBO *pageList_ = nullptr;
    std::array<QPushButton *, channelorder::MaxChannels> channelButtons_ {};
    ChannelChooser chooseChannel_;
    ChannelOrderFiles files_;
};
