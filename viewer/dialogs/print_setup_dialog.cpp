/*
 * Shows a print settings record in the dialog's controls and writes it back only when the user
 * closes with Apply or Print. The constructor copies the caller's record into shown_, and
 * SetupWindow sets the controls from that copy. On closing, CloseWith asks CanClose, which reads
 * the controls back into shown_ and checks the page range; only then is shown_ copied to the
 * caller's record. The printer is handled apart from this: ChoosePrinter changes the shared
 * printer object at once.
 */
#include "viewer/dialogs/print_setup_dialog.h"

#include "viewer/dialogs/qk_tprinter.h"

#include "datamodel/gui/center_window.h"
#include "datamodel/gui/validators.h"
#include "datamodel/help.h"
#include "platform/message_box.h"
#include "platform/qt/windows1252.h"

#include "ui_print_setup_dialog.h"

#include <QPushButton>

namespace {

constexpr std::uint32_t HelpContext = 177;

// Turns a control's state into the record's form; a flag loaded as any nonzero value is stored
// back as 1.
std::uint16_t Checked(const QAbstractButton *button)
{
    return button->isChecked() ? 1 : 0;
}

} // namespace

// The record and the printer are held by reference and must outlive the dialog; the group names
// and flags are copied.
PAGE_SEL_DIALOG::PAGE_SEL_DIALOG(QWidget *parent, printsetup::PrintSettingsRecord &record,
                                 QKTPrinter &printer,
                                 const std::array<std::string, 10> &groupNames,
                                 const std::array<bool, 10> &groupHasChannels,
                                 std::string helpPath)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::PrintSetupDialog>())
    , record_(record)
    , shown_(record)
    , printer_(printer)
    , groupNames_(groupNames)
    , groupHasChannels_(groupHasChannels)
    , helpPath_(std::move(helpPath))
{
    ui_->setupUi(this);
    CenterOnShow(this);
    // The range texts take digits only, four at most.
    for (QLineEdit *edit : {ui_->fromEdit, ui_->toEdit}) {
        edit->setMaxLength(int(printsetup::PageTextSize));
        // The edit is the validator's parent and deletes it.
        auto *validator = new QKFilterValidator(CharSet("0123456789"), edit);
        validator->Attach(edit);
    }
    // clicked comes from the user's clicks and not from setChecked, so SetupWindow has to call the
    // enabling methods itself after loading the controls.
    connect(ui_->allPages, &QRadioButton::clicked, this, &PAGE_SEL_DIALOG::EnableRangeControls);
    connect(ui_->pageRange, &QRadioButton::clicked, this, &PAGE_SEL_DIALOG::EnableRangeControls);
    connect(ui_->headerPageBox, &QCheckBox::clicked, this, &PAGE_SEL_DIALOG::EnableSections);
    connect(ui_->printerButton, &QPushButton::clicked, this, &PAGE_SEL_DIALOG::ChoosePrinter);
    connect(ui_->printButton, &QPushButton::clicked, this, [this] { CloseWith(PrintResult); });
    connect(ui_->applyButton, &QPushButton::clicked, this, [this] { CloseWith(ApplyResult); });
    connect(ui_->cancelButton, &QPushButton::clicked, this, &PAGE_SEL_DIALOG::reject);
    connect(ui_->helpButton, &QPushButton::clicked, this, [this] {
        if (!helpPath_.empty())
            ShowHelpContext(helpPath_, HelpContext);
    });
    // Enter presses Apply unless another auto-default button has the focus.
    ui_->applyButton->setDefault(true);
    SetupWindow();
}

// Defined here because the header only declares Ui::PrintSetupDialog, and unique_ptr needs the
// complete type to delete it.
PAGE_SEL_DIALOG::~PAGE_SEL_DIALOG() = default;

// Maps a group index from 0 to 9 to its check box; any other index gives null, so callers with a
// free index must check.
QCheckBox *PAGE_SEL_DIALOG::GroupBox(int group) const
{
    QCheckBox *boxes[] = {ui_->group0, ui_->group1, ui_->group2, ui_->group3, ui_->group4,
                          ui_->group5, ui_->group6, ui_->group7, ui_->group8, ui_->group9};
    return group >= 0 && group < 10 ? boxes[group] : nullptr;
}

QAbstractButton *PAGE_SEL_DIALOG::Button(int id) const
{
    // The group ids run on from FirstGroupBox, so 2343 is group 3. FromEditId and ToEditId are no
    // buttons and end in the default case below.
    if (id >= FirstGroupBox && id < FirstGroupBox + 10)
        return GroupBox(id - FirstGroupBox);
    switch (id) {
    case AllPagesButton:
        return ui_->allPages;
    case PageRangeButton:
        return ui_->pageRange;
    case HeaderPageBox:
        return ui_->headerPageBox;
    case ColumnDataBox:
        return ui_->columnDataBox;
    case PromptBox:
        return ui_->promptBox;
    case HeadingBox:
        return ui_->headingBox;
    case ConfigBox:
        return ui_->configBox;
    case CommentsBox:
        return ui_->commentsBox;
    case ConstantsBox:
        return ui_->constantsBox;
    case PrinterButton:
        return ui_->printerButton;
    case PrintButton:
        return ui_->printButton;
    case AveragesBox:
        return ui_->averagesBox;
    case MinimumsBox:
        return ui_->minimumsBox;
    case MaximumsBox:
        return ui_->maximumsBox;
    case ApplyButton:
        return ui_->applyButton;
    case CancelButton:
        return ui_->cancelButton;
    case HelpButton:
        return ui_->helpButton;
    default:
        return nullptr;
    }
}

QLineEdit *PAGE_SEL_DIALOG::FromEdit() const
{
    return ui_->fromEdit;
}

QLineEdit *PAGE_SEL_DIALOG::ToEdit() const
{
    return ui_->toEdit;
}

void PAGE_SEL_DIALOG::SetupWindow()
{
    // Kept but never shown: they carry their settings from the record back into it.
    ui_->hiddenControls->setVisible(false);
    ui_->fromLabel->setVisible(false);

    ui_->fromEdit->setText(QString::fromStdString(shown_.fromText));
    ui_->toEdit->setText(QString::fromStdString(shown_.toText));
    for (int g = 0; g < 10; ++g) {
        QCheckBox *box = GroupBox(g);
        box->setText(platform::qt::fromWindows1252(groupNames_[g]));
        box->setChecked(shown_.groupFlags[g] != 0);
        // A group without channels is greyed out but keeps its check mark, and TransferOut reads
        // that mark back, so its stored setting is not lost.
        box->setEnabled(groupHasChannels_[g]);
    }
    ui_->allPages->setChecked(shown_.allPages != 0);
    ui_->pageRange->setChecked(shown_.pageRange != 0);
    ui_->headerPageBox->setChecked(shown_.headerPage != 0);
    ui_->columnDataBox->setChecked(shown_.columnData != 0);
    ui_->promptBox->setChecked(shown_.promptBeforePrint != 0);
    ui_->headingBox->setChecked(shown_.heading != 0);
    ui_->configBox->setChecked(shown_.configuration != 0);
    ui_->commentsBox->setChecked(shown_.comments != 0);
    ui_->constantsBox->setChecked(shown_.constants != 0);
    ui_->averagesBox->setChecked(shown_.averages != 0);
    ui_->minimumsBox->setChecked(shown_.minimums != 0);
    ui_->maximumsBox->setChecked(shown_.maximums != 0);
    // These follow the setChecked calls because EnableRangeControls reads the state of allPages.
    EnableRangeControls();
    EnableSections();
    ShowSelectedPrinter();
}

// Only allPages decides: unless it is checked, the range can be edited. Both radio buttons lead
// here, since a click on either can change allPages.
void PAGE_SEL_DIALOG::EnableRangeControls()
{
    const bool range = !ui_->allPages->isChecked();
    for (QWidget *control :
         {static_cast<QWidget *>(ui_->fromLabel), static_cast<QWidget *>(ui_->toLabel),
          static_cast<QWidget *>(ui_->fromEdit), static_cast<QWidget *>(ui_->toEdit)})
        control->setEnabled(range);
    ui_->fromEdit->setReadOnly(!range);
    ui_->toEdit->setReadOnly(!range);
}

// The four section boxes are enabled whatever headerPageBox holds.
void PAGE_SEL_DIALOG::EnableSections()
{
    for (QCheckBox *box : {ui_->headingBox, ui_->configBox, ui_->commentsBox, ui_->constantsBox})
        box->setEnabled(true);
}

QString PAGE_SEL_DIALOG::SelectedPrinterText() const
{
    return ui_->selectedPrinter->text();
}

void PAGE_SEL_DIALOG::ShowSelectedPrinter()
{
    // A system without printers has nothing to name.
    if (printer_.DeviceName().empty()) {
        ui_->selectedPrinter->setText(QStringLiteral("Selected printer: none"));
        return;
    }
    // The two-argument arg fills both places in one pass, so a "%2" inside a printer name is not
    // taken for a placeholder.
    ui_->selectedPrinter->setText(QStringLiteral("Selected printer: %1 on %2")
                                          .arg(QString::fromStdString(printer_.DeviceName()),
                                               QString::fromStdString(printer_.PortName())));
}

// The choice lives in the printer object and not in the record, so closing with Cancel does not
// undo it. After a cancelled selection the printer is unchanged and the same text is shown again.
void PAGE_SEL_DIALOG::ChoosePrinter()
{
    printer_.Setup(this);
    ShowSelectedPrinter();
}

// Fills shown_ from the controls and leaves the caller's record alone. It must read every control
// that SetupWindow loads; a field left out here would go back with its old value.
void PAGE_SEL_DIALOG::TransferOut()
{
    for (int g = 0; g < 10; ++g)
        shown_.groupFlags[g] = Checked(GroupBox(g));
    shown_.allPages = Checked(ui_->allPages);
    shown_.pageRange = Checked(ui_->pageRange);
    // Cut to PageTextSize, the same limit the constructor sets on the edits.
    shown_.fromText = ui_->fromEdit->text().left(int(printsetup::PageTextSize)).toStdString();
    shown_.toText = ui_->toEdit->text().left(int(printsetup::PageTextSize)).toStdString();
    shown_.headerPage = Checked(ui_->headerPageBox);
    shown_.columnData = Checked(ui_->columnDataBox);
    shown_.promptBeforePrint = Checked(ui_->promptBox);
    shown_.heading = Checked(ui_->headingBox);
    shown_.configuration = Checked(ui_->configBox);
    shown_.comments = Checked(ui_->commentsBox);
    shown_.constants = Checked(ui_->constantsBox);
    shown_.averages = Checked(ui_->averagesBox);
    shown_.minimums = Checked(ui_->minimumsBox);
    shown_.maximums = Checked(ui_->maximumsBox);
}

// Refreshes shown_ first, because the page check reads its texts. A refused close therefore
// changes shown_ but not the caller's record.
bool PAGE_SEL_DIALOG::CanClose()
{
    TransferOut();
    for (QLineEdit *edit : {ui_->fromEdit, ui_->toEdit}) {
        if (!QKValidator::CheckEntry(edit))
            return false;
    }
    // Compared as numbers, since as text "9" would come after "10". From 12 to 5 is refused, while
    // from 5 to 5 passes as a single page.
    if (printsetup::PageNumber(shown_.toText) < printsetup::PageNumber(shown_.fromText)) {
        platform::messageBox("Start page cannot be greater than end page", "Invalid Page Numbers",
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void PAGE_SEL_DIALOG::CloseWith(int result)
{
    if (!CanClose())
        return;
    // The record is written before done ends the dialog, so a caller finds the new settings as
    // soon as exec returns.
    record_ = shown_;
    done(result);
}

// The Cancel button, Escape and closing the window all come through here. The result is
// CancelResult (2) instead of Qt's Rejected (0), so callers must compare with the dialog's own
// constants. Neither CanClose nor the copy to the record runs.
void PAGE_SEL_DIALOG::reject()
{
    done(CancelResult);
}
