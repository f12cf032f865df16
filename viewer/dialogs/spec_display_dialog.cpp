#include "viewer/dialogs/spec_display_dialog.h"

#include "ui_spec_display_dialog.h"

namespace {

constexpr std::uint32_t SpecDisplayHelpContext = 116;

} // namespace

CONST_DIALOG::CONST_DIALOG(QWidget *parent, std::span<std::uint8_t, ChannelOrderBlockSize> block,
                           const MX610 &library, std::int32_t source, std::string filePath)
    : ChannelPagesDialog(parent, block, library, source, std::move(filePath),
                         // The specification channels only: the choice opens on them, and
                         // the next channel choice of the run starts from them too. A count
                         // change only shows more or fewer of them, none cleared.
                         {.slotList = channelorder::SlotList::Specifications,
                          .chooserKinds = channellists::FilterSpecifications,
                          .chooserFilter = channellists::FilterSpecifications,
                          .helpContext = SpecDisplayHelpContext})
    , ui_(std::make_unique<Ui::SpecDisplayDialog>())
{
    ui_->setupUi(this);
    TakeControls({ui_->topRow, ui_->pageName, ui_->specCount, ui_->applyButton, ui_->saveButton,
                  ui_->helpButton, ui_->okButton, ui_->cancelButton});
    Start();
}

CONST_DIALOG::~CONST_DIALOG() = default;
