#pragma once

#include "viewer/core/channel_lists.h"

#include <QDialog>

#include <memory>
#include <string>

class QButtonGroup;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QRadioButton;

// "Select Channel": one channel, or with the digital kinds allowed one digital or relay input,
// chosen from a list shown by kind and sorted by name or by number. The filter and the sort
// order are shared by every such dialog of the run, so the next one opens as the user left the
// last one.
class CHANNEL_SELECT : public QDialog
{
    Q_OBJECT

public:
    // allowedKinds: filter bits (channellists::Filter*); currentDigitalKind 1 a digital input,
    // 2 a relay input, else a channel. helpPath names the suite's help file; empty shows none.
    CHANNEL_SELECT(QWidget *parent, const channellists::ChannelFacts &facts, int nameWidth,
                   int allowedKinds, int currentChannel, int currentDigitalKind,
                   std::int32_t source, std::string helpPath = {});
    ~CHANNEL_SELECT() override;

    // After OK: the channel number or the digital code (2000-2007, 2064-2127); the digital
    // kind (1 digital input, 2 relay input, 0 a channel); the channel's name or the digital
    // entry's text.
    int GetChannel() const { return channel_; }
    int GetDigitalKind() const;
    const std::string &GetSelectedText() const { return selectedText_; }

    // The filter every dialog starts from (initially "All").
    static void SetFilter(int filter);
    static int SharedFilter();
    static int SharedSortMode();
    // Back to "All" sorted by name, as at the start of the run.
    static void ResetSharedChoices();

    // The controls, by the role they play.
    QListWidget *NameList() const { return nameList_; }
    QListWidget *NumberList() const { return numberList_; }
    QRadioButton *ShowButton(int filterBit) const;
    QRadioButton *ChannelButton() const { return channelButton_; }
    QRadioButton *DigitalButton() const { return digitalButton_; }
    QRadioButton *SortByNameButton() const { return sortNameButton_; }
    QRadioButton *SortByNumberButton() const { return sortNumberButton_; }
    QGroupBox *DataTypeGroup() const { return dataTypeGroup_; }

    // OK: accepted only when a channel is selected; otherwise "No channel selected".
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void SetupWindow();
    void FillControls();
    void ShowChannelsClicked();
    void SortClicked(int sortMode);
    void DigitalClicked();
    void ChannelClicked();
    void EnableChannelGroups(bool enable);
    QListWidget *VisibleList() const;
    static std::string SelectedText(const QListWidget *list);

    channellists::ChannelFacts facts_;
    int allowedKinds_;
    std::int32_t source_;
    std::string helpPath_;
    std::unique_ptr<channellists::QK_CHANNEL_LIST> channelList_;
    std::unique_ptr<channellists::DIGITAL_CHANNEL_LIST> digitalList_;
    bool digitalMode_ = false;
    bool setUp_ = false;

    int channel_;
    int digitalKind_; // entry kind 2 or 3 of a digital choice, 0 a channel
    std::string selectedText_;
    std::string rememberedText_;
    // The choice of the mode not shown, taken up again when the user switches back.
    std::string savedChannelText_;
    int savedDigitalCode_ = 0;
    int savedDigitalKind_ = channellists::KindDigitalInput;
    std::string savedDigitalText_;

    QGroupBox *dataTypeGroup_ = nullptr;
    QGroupBox *showGroup_ = nullptr;
    QGroupBox *sortGroup_ = nullptr;
    QRadioButton *channelButton_ = nullptr;
    QRadioButton *digitalButton_ = nullptr;
    QButtonGroup *showButtons_ = nullptr;
    QRadioButton *sortNameButton_ = nullptr;
    QRadioButton *sortNumberButton_ = nullptr;
    QListWidget *nameList_ = nullptr;
    QListWidget *numberList_ = nullptr;
};
