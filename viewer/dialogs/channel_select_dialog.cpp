/*
 * Offers one list of channels in two orders, by name and by number, and hands back the chosen
 * entry as a number, a kind and a text. The constructor only builds the controls and the entry
 * lists; the widgets are filled at the first show, once the shared filter is final. Each click on
 * a radio button follows the same path: refill the entry list if its filter or order changed, note
 * the selected text, then let FillControls rebuild both widgets and select that text again.
 * Digital inputs reuse the same widgets in a separate mode, with the choice of the other mode set
 * aside.
 */
#include "viewer/dialogs/channel_select_dialog.h"

#include "datamodel/help.h"
#include "platform/message_box.h"
#include "viewer/core/view_rules.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace channellists;

namespace {

// Both values outlive each dialog. Digital mode writes the sort order too, so a visit there leaves
// later dialogs sorted by number.
int sharedFilter = FilterAll;
int sharedSortMode = SortByName;

// The help topic of the dialog in the suite's help file.
constexpr std::uint32_t HelpContext = 146;

// The Show Channels buttons with the filter bit each stands for.
struct ShowChoice
{
    int bit;
    const char *label;
};
// The order matters: SetupWindow checks the button of the first entry whose bit is set in the
// shared filter. The "All" entry is passed over in that search and tested separately, where it
// wins over the others.
constexpr ShowChoice showChoices[] = {{FilterAll, "All"},
                                      {FilterCalculated, "Calculated"},
                                      {FilterSpecifications, "Specifications"},
                                      {FilterMeasured, "Measured"},
                                      {FilterSystem, "System (Sys)"}};

QString ListText(const std::string &text)
{
    return QString::fromLatin1(text);
}

// Selects the first item beginning with the text; an empty text selects nothing, so a channel
// missing from the list leaves the list without a choice.
void SelectPrefix(QListWidget *list, const std::string &text)
{
    list->setCurrentRow(-1);
    list->clearSelection();
    if (text.empty())
        return;
    const QString prefix = ListText(text);
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->text().startsWith(prefix, Qt::CaseSensitive)) {
            list->setCurrentRow(row);
            return;
        }
}

} // namespace

// The entry lists are given facts_, the dialog's own copy, and not the caller's object. The
// digital list is made only when a digital or relay filter bit is allowed; otherwise digitalList_
// stays null, and DigitalClicked relies on that to refuse the mode.
CHANNEL_SELECT::CHANNEL_SELECT(QWidget *parent, const ChannelFacts &facts, int nameWidth,
                               int allowedKinds, int currentChannel, int currentDigitalKind,
                               std::int32_t source, std::string helpPath)
    : QDialog(parent)
    , facts_(facts)
    , allowedKinds_(allowedKinds)
    , source_(source)
    , helpPath_(std::move(helpPath))
    , channel_(currentChannel)
    , digitalKind_(currentDigitalKind == 1           ? KindDigitalInput
                           : currentDigitalKind == 2 ? KindRelayInput
                                                     : 0)
{
    setWindowTitle("Select Channel");
    channelList_ = std::make_unique<QK_CHANNEL_LIST>(facts_, sharedFilter, sharedSortMode,
                                                     nameWidth, source_);
    if (allowedKinds_ & (FilterDigitalInputs | FilterRelayInputs))
        digitalList_ = std::make_unique<DIGITAL_CHANNEL_LIST>(facts_, nameWidth, allowedKinds_,
                                                              source_);
    // The current channel is remembered by its entry text, not its number, because the text is
    // what survives refilling and reordering the widgets.
    if (const ChannelEntry *entry = channelList_->FindEntry(currentChannel))
        rememberedText_ = entry->text;

    dataTypeGroup_ = new QGroupBox("Data Type:", this);
    channelButton_ = new QRadioButton("Channel", dataTypeGroup_);
    digitalButton_ = new QRadioButton("Digital", dataTypeGroup_);
    auto *dataTypeLayout = new QVBoxLayout(dataTypeGroup_);
    dataTypeLayout->addWidget(channelButton_);
    dataTypeLayout->addWidget(digitalButton_);

    showGroup_ = new QGroupBox("Show Channels:", this);
    showButtons_ = new QButtonGroup(this);
    auto *showLayout = new QVBoxLayout(showGroup_);
    for (const ShowChoice &choice : showChoices) {
        auto *button = new QRadioButton(choice.label, showGroup_);
        // The filter bit doubles as the button's id, so checkedId() gives the bit directly and
        // ShowButton can look a button up by it.
        showButtons_->addButton(button, choice.bit);
        showLayout->addWidget(button);
    }

    sortGroup_ = new QGroupBox("Sort By:", this);
    sortNameButton_ = new QRadioButton("Name", sortGroup_);
    sortNumberButton_ = new QRadioButton("Number", sortGroup_);
    auto *sortLayout = new QVBoxLayout(sortGroup_);
    sortLayout->addWidget(sortNameButton_);
    sortLayout->addWidget(sortNumberButton_);

    // Both lists take the same place; the one of the current sort order shows.
    nameList_ = new QListWidget(this);
    numberList_ = new QListWidget(this);
    nameList_->setObjectName("nameList");
    numberList_->setObjectName("numberList");
    auto *headings = new QHBoxLayout;
    headings->addWidget(new QLabel("Name", this));
    headings->addStretch();
    headings->addWidget(new QLabel("[Chan Num]", this));
    auto *listLayout = new QVBoxLayout;
    listLayout->addLayout(headings);
    listLayout->addWidget(nameList_);
    listLayout->addWidget(numberList_);

    auto *buttons = new QDialogButtonBox(
            QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    auto *groups = new QVBoxLayout;
    groups->addWidget(dataTypeGroup_);
    groups->addWidget(showGroup_);
    groups->addWidget(sortGroup_);
    groups->addStretch();
    auto *body = new QHBoxLayout;
    body->addLayout(listLayout, 1);
    body->addLayout(groups);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CHANNEL_SELECT::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CHANNEL_SELECT::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (!helpPath_.empty())
            ShowHelpContext(helpPath_, HelpContext);
    });
    // These connections use the clicked signals, which only the user's action raises. Calls to
    // setChecked in this class therefore check a button without running its handler, and the code
    // has to call the handler itself where its effect is wanted.
    connect(showButtons_, &QButtonGroup::idClicked, this, [this] { ShowChannelsClicked(); });
    connect(sortNameButton_, &QRadioButton::clicked, this, [this] { SortClicked(SortByName); });
    connect(sortNumberButton_, &QRadioButton::clicked, this,
            [this] { SortClicked(SortByNumber); });
    connect(digitalButton_, &QRadioButton::clicked, this, [this] { DigitalClicked(); });
    connect(channelButton_, &QRadioButton::clicked, this, [this] { ChannelClicked(); });
    for (QListWidget *list : {nameList_, numberList_})
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

CHANNEL_SELECT::~CHANNEL_SELECT() = default;

// Translates the entry kind kept inside the dialog into the numbering the constructor takes:
// KindDigitalInput gives 1, KindRelayInput gives 2, and a channel, kept as 0, gives 0.
int CHANNEL_SELECT::GetDigitalKind() const
{
    if (digitalKind_ == KindDigitalInput)
        return 1;
    if (digitalKind_ == KindRelayInput)
        return 2;
    return 0;
}

void CHANNEL_SELECT::SetFilter(int filter)
{
    sharedFilter = filter;
}
int CHANNEL_SELECT::SharedFilter()
{
    return sharedFilter;
}
int CHANNEL_SELECT::SharedSortMode()
{
    return sharedSortMode;
}
void CHANNEL_SELECT::ResetSharedChoices()
{
    sharedFilter = FilterAll;
    sharedSortMode = SortByName;
}

QRadioButton *CHANNEL_SELECT::ShowButton(int filterBit) const
{
    return qobject_cast<QRadioButton *>(showButtons_->button(filterBit));
}

void CHANNEL_SELECT::showEvent(QShowEvent *event)
{
    // The controls are set up when the dialog first shows, so a filter set after construction
    // (the specification display does so) still decides what the lists show.
    if (!setUp_) {
        // Later shows of the same dialog skip the setup, so the lists, the mode and the selection
        // stay as they were when it was hidden.
        setUp_ = true;
        SetupWindow();
    }
    QDialog::showEvent(event);
}

// Brings the widgets in line with the shared filter and sort order. The entry list is filled and
// formatted before the lookup, because the remembered text has to match the rows that FillControls
// is about to add.
void CHANNEL_SELECT::SetupWindow()
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    nameList_->setFont(fixed);
    numberList_->setFont(fixed);
    // A filter set between construction and the run (the specification display sets one) may
    // hold the current channel where the constructor's list did not: look for it again, so the
    // current channel is chosen whenever the shown list has it.
    channelList_->Fill(sharedFilter, sharedSortMode);
    channelList_->FormatChannelEntries();
    if (const ChannelEntry *entry = channelList_->FindEntry(channel_))
        rememberedText_ = entry->text;
    FillControls();
    channelButton_->setChecked(true);
    // The lowest bit of the shared filter names its button; a filter without one keeps "All".
    QRadioButton *shown = ShowButton(FilterAll);
    for (const ShowChoice &choice : showChoices)
        if ((sharedFilter & choice.bit) && choice.bit != FilterAll) {
            shown = ShowButton(choice.bit);
            break;
        }
    if (sharedFilter & FilterAll)
        shown = ShowButton(FilterAll);
    shown->setChecked(true);
    (sharedSortMode == SortByNumber ? sortNumberButton_ : sortNameButton_)->setChecked(true);
    // The choice between Channel and Digital makes sense only when the allowed kinds hold at least
    // one bit of each side, so otherwise the group is disabled.
    const bool both = (allowedKinds_ & ChannelFilterBits)
            && (allowedKinds_ & (FilterDigitalInputs | FilterRelayInputs));
    dataTypeGroup_->setEnabled(both);
    for (const ShowChoice &choice : showChoices)
        ShowButton(choice.bit)->setEnabled((allowedKinds_ & choice.bit) != 0);
    // Called directly because setChecked raised no click. It reduces the filter to the checked
    // button's bit: with Calculated and Measured both set, Calculated is checked and becomes the
    // only one of the two still in force. The selection made by FillControls above is read back
    // and kept.
    ShowChannelsClicked();
}

QListWidget *CHANNEL_SELECT::VisibleList() const
{
    // The condition groups as (sorted by number or digital mode), so digital entries appear in the
    // number list whatever the sort order.
    return sharedSortMode == SortByNumber || digitalMode_ ? numberList_ : nameList_;
}

// A list can have a current item that is not selected, so both are checked; without a selection
// the result is empty. The text is cut to MaxEntryText, which callers and SelectPrefix have to
// allow for.
std::string CHANNEL_SELECT::SelectedText(const QListWidget *list)
{
    const QListWidgetItem *item = list->currentItem();
    if (item == nullptr || !item->isSelected())
        return {};
    std::string text = item->text().toLatin1().toStdString();
    text.resize(std::min(text.size(), MaxEntryText));
    return text;
}

// Rebuilds both widgets from the entry list of the current mode, whichever is showing. The number
// list takes the entries in the order the entry list holds them, while the name list gets a sorted
// copy. Callers must set the mode, the sort order and rememberedText_ first, since clearing the
// widgets loses the old selection.
void CHANNEL_SELECT::FillControls()
{
    nameList_->clear();
    numberList_->clear();
    const CHANNEL_LIST_BASE *list = channelList_.get();
    if (digitalMode_)
        list = digitalList_.get();
    else
        channelList_->FormatChannelEntries();
    if (list != nullptr) {
        std::vector<std::string> texts;
        for (const ChannelEntry &entry : list->GetEntries()) {
            numberList_->addItem(ListText(entry.text));
            texts.push_back(entry.text);
        }
        // The name list keeps itself sorted, ignoring case as the platform's lists do.
        std::stable_sort(texts.begin(), texts.end(), [](const auto &a, const auto &b) {
            return ListText(a).compare(ListText(b), Qt::CaseInsensitive) < 0;
        });
        for (const std::string &text : texts)
            nameList_->addItem(ListText(text));
    }
    SelectPrefix(numberList_, rememberedText_);
    if (!digitalMode_)
        SelectPrefix(nameList_, rememberedText_);
    QListWidget *visible = VisibleList();
    QListWidget *hidden = visible == nameList_ ? numberList_ : nameList_;
    visible->setVisible(true);
    visible->setEnabled(true);
    hidden->setVisible(false);
    hidden->setEnabled(false);
}

// The order of steps counts: Fill changes the entry list but not the widgets, so the selected text
// can still be read from the old rows afterwards. A channel that the new filter leaves out finds
// no row in FillControls, and the list then shows no choice.
void CHANNEL_SELECT::ShowChannelsClicked()
{
    const int bit = showButtons_->checkedId();
    // Only the channel bits are replaced; other bits in the shared filter stay. checkedId() is -1
    // when no button is checked, and that must not be merged in, as it would set every bit.
    sharedFilter = (sharedFilter & ~ChannelFilterBits) | (bit > 0 ? bit : 0);
    channelList_->Fill(sharedFilter, sharedSortMode);
    rememberedText_ = SelectedText(VisibleList());
    FillControls();
}

void CHANNEL_SELECT::SortClicked(int sortMode)
{
    // The selection is taken from the list of the other order, which still holds its old rows
    // until FillControls runs.
    const QListWidget *before = sortMode == SortByName ? numberList_ : nameList_;
    sharedSortMode = sortMode;
    channelList_->Fill(sharedFilter, sharedSortMode);
    rememberedText_ = SelectedText(before);
    FillControls();
}

// Enabling again goes through the allowed kinds, so returning from digital mode does not open up a
// filter that the caller ruled out.
void CHANNEL_SELECT::EnableChannelGroups(bool enable)
{
    showGroup_->setEnabled(enable);
    for (const ShowChoice &choice : showChoices)
        ShowButton(choice.bit)->setEnabled(enable && (allowedKinds_ & choice.bit) != 0);
    sortGroup_->setEnabled(enable);
}

// Sets the channel choice aside and takes up the digital one. The number list still holds the
// channel rows when its selection is saved, so this has to happen before FillControls replaces
// them.
void CHANNEL_SELECT::DigitalClicked()
{
    if (digitalMode_ || !digitalList_)
        return;
    digitalMode_ = true;
    sharedSortMode = SortByNumber;
    sortNumberButton_->setChecked(true);
    savedChannelText_ = SelectedText(numberList_);
    channel_ = savedDigitalCode_;
    digitalKind_ = savedDigitalKind_;
    rememberedText_ = savedDigitalText_;
    EnableChannelGroups(false);
    FillControls();
}

// The way back from digital mode. The mode flag is cleared first, yet the number list still shows
// digital rows until FillControls, so its selection can be saved here. The sort order remains by
// number, as DigitalClicked left it.
void CHANNEL_SELECT::ChannelClicked()
{
    if (!digitalMode_)
        return;
    digitalMode_ = false;
    savedDigitalText_ = SelectedText(numberList_);
    savedDigitalCode_ = digitalList_->DigitalChannelCode(savedDigitalText_);
    savedDigitalKind_ = digitalList_->DigitalEntryKind(savedDigitalText_) == KindDigitalInput
            ? KindDigitalInput
            : KindRelayInput;
    rememberedText_ = savedChannelText_;
    digitalKind_ = 0;
    EnableChannelGroups(true);
    channelList_->Fill(sharedFilter, sharedSortMode);
    FillControls();
}

// Turns the selected row back into a number and a kind through the entry list it came from. With
// nothing selected the text has length 0, the message appears and the dialog stays open.
void CHANNEL_SELECT::accept()
{
    digitalKind_ = 0;
    const std::string text = SelectedText(VisibleList());
    if (text.size() < 2) {
        platform::messageBox("No channel selected", "Error",
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return;
    }
    if (!digitalMode_) {
        channel_ = channelList_->ChannelFromEntry(text);
        // The name is looked up only for a positive channel number, as the lookup takes an
        // unsigned 16-bit value and a negative one would turn into some other channel.
        const char *name = facts_.name && channel_ > 0
                ? facts_.name(static_cast<std::uint16_t>(channel_), source_)
                : nullptr;
        selectedText_ = view::LibraryText(name);
    } else {
        channel_ = digitalList_->DigitalChannelCode(text);
        digitalKind_ = digitalList_->DigitalEntryKind(text) == KindDigitalInput ? KindDigitalInput
                                                                                : KindRelayInput;
        // The text comes from the entry found for the code and kind, not from the possibly
        // shortened row text; if no entry is found it is empty.
        const auto index = digitalList_->DigitalEntryName(channel_, digitalKind_, allowedKinds_);
        selectedText_ = index ? digitalList_->GetEntries()[*index].text : std::string {};
    }
    QDialog::accept();
}
