#pragma once

#include "viewer/core/channel_lists.h"
#include "viewer/core/channel_order_pages.h"
#include "viewer/core/display_groups.h"
#include "viewer/dialogs/channel_order_file.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

class CHANNEL_SELECT;
class COMBO;
class MX610;
class QBoxLayout;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The edit text of a page name as the block's Windows-1252 bytes; a character the code page
// lacks becomes '?'.
std::string PageNameBytes(const QString &text);

// What both channel order dialogs do alike: a page list over the block's pages, each page's
// name, a count of slots shown and a channel in each slot chosen among the data source's
// channels, Apply, Save into a file, OK and Cancel. The block belongs to the creator; the
// dialog edits it in place. A dialog says by its Kind which count and which channels its
// slots stand for, and through the hooks what else a page shows.
class ChannelPagesDialog : public QDialog
{
    Q_OBJECT

public:
    // Runs the channel choice; true on OK.
    using ChannelChooser = std::function<bool(CHANNEL_SELECT &dialog)>;

    ~ChannelPagesDialog() override;

    // Copies the block as edited so far.
    void GetChannelOrder(std::span<std::uint8_t, ChannelOrderBlockSize> block) const;
    int CurrentPage() const { return page_; }
    // Shows the page without telling anyone (the data window's own page change).
    void SelectPage(int page);

    // The dialogs run on the way; an empty runner shows the real one.
    void SetChannelChooser(ChannelChooser chooser) { chooseChannel_ = std::move(chooser); }
    ChannelOrderFiles &Files() { return files_; }

    // The controls, by the role they play.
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
    // The shared controls of a dialog's form; the page list is made here and goes into the
    // top row after the first widget. The channel buttons are the form's "channelButton0" to
    // "channelButton8".
    struct Controls
    {
        QBoxLayout *topRow = nullptr;
        QLineEdit *name = nullptr;
        QSpinBox *count = nullptr;
        QPushButton *apply = nullptr;
        QPushButton *save = nullptr;
        QPushButton *help = nullptr;
        QPushButton *ok = nullptr;
        QPushButton *cancel = nullptr;
    };

    // What a dialog edits and offers: which of a page's slot lists the count box and the
    // channel buttons stand for, the channel kinds the channel choice offers and the filter it
    // opens on (none: the one the run's last channel choice left), and the help topic.
    struct Kind
    {
        channelorder::SlotList slotList = channelorder::SlotList::Channels;
        int chooserKinds = 0;
        std::optional<int> chooserFilter;
        std::uint32_t helpContext = 0;
    };

    // filePath: the file that Save writes into (a test group, QKD or QKP file, any other path
    // standing for the active test group).
    ChannelPagesDialog(QWidget *parent, std::span<std::uint8_t, ChannelOrderBlockSize> block,
                       const MX610 &library, std::int32_t source, std::string filePath,
                       const Kind &kind);

    // From the derived constructor once its form is set up: takes the controls and wires them.
    void TakeControls(const Controls &controls);
    // From the derived constructor last: fills the controls and shows the viewer's page; a
    // failure is told in a message box and leaves the dialog as far as it came.
    void Start();

    // The hooks, for what a dialog shows and keeps beyond a page's name, count and channels:
    // its own controls filled once before the first page shows, a page shown, the page shown
    // kept in the block, the slots shown for a count.
    virtual void SetUpDetails() { }
    virtual void ShowPageDetails(int /*page*/) { }
    virtual void SavePageDetails(int /*page*/) { }
    virtual void ShowSlotDetails(int /*count*/) { }
    // The count box changed from before to count, ahead of the page's count: the slots from
    // before up to count come into view.
    virtual void SlotsComingIntoView(int /*before*/, int /*count*/) { }

    void ShowPage(int page);
    void SetSlotChannel(int slot, std::uint16_t channel);
    std::uint16_t SlotChannel(int slot) const { return channels_[slot]; }
    void SaveToFile();

    std::span<std::uint8_t, ChannelOrderBlockSize> EditedBlock() const { return block_; }
    channelorder::EditablePages &Pages() { return pages_; }
    const channellists::ChannelFacts &Facts() const { return facts_; }
    std::int32_t Source() const { return source_; }

private:
    void SetupWindow();
    void SavePage();
    void ShowSlots(int count);
    void PageListChanged(int index);
    void CountChanged(int count);
    void ChooseChannel(int slot);
    void Apply();

    std::span<std::uint8_t, ChannelOrderBlockSize> block_;
    channelorder::EditablePages pages_;
    const MX610 &library_;
    channellists::ChannelFacts facts_;
    std::int32_t source_;
    std::string filePath_;
    Kind kind_;
    int page_ = 0;
    std::array<std::uint16_t, channelorder::MaxChannels> channels_ {};
    Controls controls_;
    std::array<QPushButton *, channelorder::MaxChannels> channelButtons_ {};
    COMBO *pageList_ = nullptr;
    ChannelChooser chooseChannel_;
    ChannelOrderFiles files_;
};
