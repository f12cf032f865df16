/*
 * Edits the pages of a channel order block one at a time: name, slot count and the channel of each
 * slot. A derived dialog builds its form, hands the shared widgets to TakeControls and then calls
 * Start, which shows the first page. ShowPage copies a page from the block into the widgets and
 * channels_, and SavePage copies it back before another page is shown and on Apply, OK or a
 * confirmed save. The count is the exception and enters the block as it changes. Derived dialogs
 * add their own details through hooks called along the same path.
 */
#include "viewer/dialogs/channel_pages_dialog.h"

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

#include <QBoxLayout>
#include <QFontDatabase>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <exception>

using channelorder::MaxChannels;

namespace {

// The channel choice shows names 6 characters wide.
constexpr int ChooserNameWidth = 7;

// The suite's help file, "Halvex" in the active installation's Programs folder.
std::string HelpFile(const MX610 &library)
{
    // With no Programs folder on record the bare name is used, without a leading backslash.
    const std::string programs = regparam::Read(library, regparam::Programs);
    return programs.empty() ? std::string("Halvex") : programs + "\\Halvex";
}

} // namespace

std::string PageNameBytes(const QString &text)
{
    // The code page's bytes by the characters they show, from the one conversion the viewer
    // has, so both directions agree.
    static const QHash<char16_t, char> bytes = [] {
        // Byte 0 is left out, and so is a byte that does not convert to exactly one character. The
        // table is built on the first call and kept.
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
    // A character outside the code page becomes '?': "Ω1" gives "?1". The loop goes by UTF-16
    // units, so a character made of a surrogate pair gives two question marks.
    for (const QChar ch : text)
        result += bytes.value(ch.unicode(), '?');
    return result;
}

// The block is held as a view and not copied, so its owner must keep it alive as long as the
// dialog.
ChannelPagesDialog::ChannelPagesDialog(QWidget *parent,
                                       std::span<std::uint8_t, ChannelOrderBlockSize> block,
                                       const MX610 &library, std::int32_t source,
                                       std::string filePath, const Kind &kind)
    : QDialog(parent)
    , block_(block)
    , pages_(block)
    , library_(library)
    , facts_(channellists::BoundChannelFacts(library))
    , source_(source)
    , filePath_(std::move(filePath))
    , kind_(kind)
    , files_(this, library)
{
    CenterOnShow(this);
}

ChannelPagesDialog::~ChannelPagesDialog() = default;

// Needs the finished form, since the channel buttons are found by name, and must run before Start,
// which fills the page list created here.
void ChannelPagesDialog::TakeControls(const Controls &controls)
{
    controls_ = controls;
    setModal(true);
    pageList_ = new COMBO(this, 1162);
    pageList_->setObjectName("pageList");
    controls_.topRow->insertWidget(1, pageList_);
    for (int i = 0; i < MaxChannels; ++i)
        channelButtons_[i] = findChild<QPushButton *>(QStringLiteral("channelButton%1").arg(i));

    // activated is sent for the user's choice alone, so the setCurrentIndex in ShowPage does not
    // come back as a page change.
    connect(pageList_, &QComboBox::activated, this, &ChannelPagesDialog::PageListChanged);
    connect(controls_.count, &QSpinBox::valueChanged, this, &ChannelPagesDialog::CountChanged);
    for (int i = 0; i < MaxChannels; ++i)
        connect(channelButtons_[i], &QPushButton::clicked, this, [this, i] { ChooseChannel(i); });
    connect(controls_.ok, &QPushButton::clicked, this, &ChannelPagesDialog::accept);
    connect(controls_.cancel, &QPushButton::clicked, this, &ChannelPagesDialog::reject);
    connect(controls_.apply, &QPushButton::clicked, this, &ChannelPagesDialog::Apply);
    connect(controls_.save, &QPushButton::clicked, this, &ChannelPagesDialog::SaveToFile);
    connect(controls_.help, &QPushButton::clicked, this,
            [this] { ShowHelpContext(HelpFile(library_), kind_.helpContext); });
}

// Called from the derived constructor, where the hooks already reach the derived class. An
// exception during setup ends in a box here and does not leave the constructor.
void ChannelPagesDialog::Start()
{
    try {
        SetupWindow();
    } catch (const std::exception &error) {
        platform::messageBox(error.what(), "Error", platform::MB_OK);
    }
}

void ChannelPagesDialog::SetupWindow()
{
    // The hook goes first so that the derived controls are ready when ShowPage fills them.
    SetUpDetails();
    controls_.count->setRange(0, MaxChannels);
    for (int page = 1; page <= channelorder::PageCount; ++page)
        pageList_->addItem(QStringLiteral(" %1").arg(page));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (QPushButton *button : channelButtons_)
        button->setFont(fixed);
    // The list shows pages from 1 but indices run from 0, so index 0 is the entry " 1". The clamp
    // turns a remembered screen outside the pages into the nearest page.
    ShowPage(std::clamp(CurrentScreen, 0, channelorder::PageCount - 1));
}

// Gives the block as last stored: a name typed or a channel chosen on the page shown is missing
// until SavePage has run.
void ChannelPagesDialog::GetChannelOrder(
        std::span<std::uint8_t, ChannelOrderBlockSize> block) const
{
    std::copy(block_.begin(), block_.end(), block.begin());
}

void ChannelPagesDialog::ShowPage(int page)
{
    page_ = page;
    controls_.name->setText(platform::qt::fromWindows1252(pages_.Name(page)));
    pageList_->setCurrentIndex(page);
    const int count = pages_.Count(kind_.slotList, page);
    {
        // Showing a page is no change of its count.
        const QSignalBlocker blocker(controls_.count);
        controls_.count->setValue(count);
    }
    // Slots beyond the count are filled too, so that raising the count has channels to show and
    // SavePage writes the hidden ones back unchanged.
    for (int i = 0; i < MaxChannels; ++i)
        SetSlotChannel(i, pages_.ListChannel(kind_.slotList, page, i));
    // Details before slots: ShowSlots ends in a hook that may depend on the page's values already
    // being in the widgets.
    ShowPageDetails(page);
    ShowSlots(count);
}

void ChannelPagesDialog::ShowSlots(int count)
{
    for (int i = 0; i < MaxChannels; ++i) {
        channelButtons_[i]->setVisible(i < count);
        channelButtons_[i]->setEnabled(i < count);
    }
    ShowSlotDetails(count);
}

void ChannelPagesDialog::SavePage()
{
    pages_.SetName(page_, PageNameBytes(controls_.name->text()));
    pages_.SetCount(kind_.slotList, page_, controls_.count->value());
    for (int i = 0; i < MaxChannels; ++i)
        pages_.SetListChannel(kind_.slotList, page_, i, channels_[i]);
    SavePageDetails(page_);
}

// Changes the dialog's copy and the button caption, not the block; SavePage carries the number
// over.
void ChannelPagesDialog::SetSlotChannel(int slot, std::uint16_t channel)
{
    channels_[slot] = channel;
    const char *name = facts_.name ? facts_.name(channel, source_) : nullptr;
    channelButtons_[slot]->setText(platform::qt::fromWindows1252(
            channelordertext::ChannelButtonCaption(view::LibraryText(name), channel)));
}

void ChannelPagesDialog::PageListChanged(int index)
{
    if (index < 0 || index >= channelorder::PageCount || index == page_)
        return;
    // The old page must be stored while page_ still names it, as ShowPage overwrites both page_
    // and the widgets.
    SavePage();
    ShowPage(index);
    emit pageChosen(index);
}

// The way for code to change the page: it stores and shows like the list does but emits no
// pageChosen, so a receiver of that signal can call it without an echo.
void ChannelPagesDialog::SelectPage(int page)
{
    if (page < 0 || page >= channelorder::PageCount || page == page_)
        return;
    SavePage();
    ShowPage(page);
}

void ChannelPagesDialog::CountChanged(int count)
{
    if (count < 0 || count > MaxChannels)
        return;
    // The block still holds the old count here, which tells the hook which slots are new: from 2
    // to 4 it gets 2 and 4, for slots 2 and 3. After SetCount the two numbers would be equal.
    SlotsComingIntoView(pages_.Count(kind_.slotList, page_), count);
    pages_.SetCount(kind_.slotList, page_, count);
    ShowSlots(count);
}

void ChannelPagesDialog::ChooseChannel(int slot)
{
    CHANNEL_SELECT chooser(this, facts_, ChooserNameWidth, kind_.chooserKinds, channels_[slot], 0,
                           source_, HelpFile(library_));
    // A filter of the dialog's own is where the choice opens, and where the run's next channel
    // choice starts too.
    if (const std::optional<int> filter = kind_.chooserFilter)
        CHANNEL_SELECT::SetFilter(*filter);
    // A runner, when set, gets the fully prepared chooser in place of exec. On cancel the slot
    // keeps its channel.
    const bool chosen
            = chooseChannel_ ? chooseChannel_(chooser) : chooser.exec() == QDialog::Accepted;
    if (chosen)
        SetSlotChannel(slot, static_cast<std::uint16_t>(chooser.GetChannel()));
}

// Stores the page before the signal, so receivers find the block complete. The dialog stays open.
void ChannelPagesDialog::Apply()
{
    SavePage();
    emit applied();
}

// Stores the page and closes without emitting applied(); whoever ran the dialog takes the block
// from the accepted result.
void ChannelPagesDialog::accept()
{
    SavePage();
    QDialog::accept();
}

void ChannelPagesDialog::SaveToFile()
{
    // Apply runs once the user has confirmed, so cancelling the question stores nothing. The
    // result can be dropped because Save reports failures itself.
    files_.Save(filePath_, block_, [this] { Apply(); });
}

// This and the accessors below return what TakeControls stored, so they are of use after it has
// run; the widgets stay the dialog's.
QComboBox *ChannelPagesDialog::PageList() const
{
    return pageList_;
}
QLineEdit *ChannelPagesDialog::NameEdit() const
{
    return controls_.name;
}
QSpinBox *ChannelPagesDialog::CountBox() const
{
    return controls_.count;
}
// A slot outside the array gives null, while a hidden slot still gives its button.
QPushButton *ChannelPagesDialog::ChannelButton(int slot) const
{
    return slot >= 0 && slot < MaxChannels ? channelButtons_[slot] : nullptr;
}
QPushButton *ChannelPagesDialog::ApplyButton() const
{
    return controls_.apply;
}
QPushButton *ChannelPagesDialog::SaveButton() const
{
    return controls_.save;
}
QPushButton *ChannelPagesDialog::HelpButton() const
{
    return controls_.help;
}
QPushButton *ChannelPagesDialog::OkButton() const
{
    return controls_.ok;
}
QPushButton *ChannelPagesDialog::CancelButton() const
{
    return controls_.cancel;
}
