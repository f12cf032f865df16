/*
 * Shows the stored Lumaro settings in a dialog and writes them back on OK. The constructor
 * attaches a range check to each edit, connects the boxes and then loads the values. Clicks on the
 * governing boxes refill or enable the edits, and OK checks the enabled edits before anything is
 * written. The enable states therefore also decide which entries can hold up OK.
 */
#include "viewer/dialogs/lumaro_setup_dialog.h"

#include "datamodel/gui/center_window.h"
#include "datamodel/gui/validators.h"
#include "datamodel/help.h"
#include "datamodel/mx610.h"
#include "platform/message_box.h"

#include "ui_lumaro_setup_dialog.h"

#include <QCheckBox>
#include <QPushButton>

#include <cstdlib>
#include <string>

namespace {

// The user access bit that allows changing the settings.
constexpr std::uint32_t SetupAccessBit = 4;

// The most characters of an edit read as a number.
constexpr int NumberTextSize = 24;

QString Number(std::uint16_t value)
{
    return QString::number(value);
}

// The edit's text as a decimal number, kept to 16 bits as the store holds it.
std::uint16_t EditNumber(const QLineEdit *edit)
{
    // Text without a leading number gives 0, and reading stops at the first character that is no
    // digit. Only the low 16 bits are kept, so 70000 would become 4464; the range checks keep
    // enabled edits well below that.
    const std::string text = edit->text().left(NumberTextSize).toStdString();
    return static_cast<std::uint16_t>(std::strtol(text.c_str(), nullptr, 10));
}

} // namespace

// The check holds a reference to the library object, which must therefore outlive the dialog.
LumaroDlg::LumaroDlg(QWidget *parent, const MX610 &binding)
    : LumaroDlg(parent, [&binding] { return binding.HasUserAccess(SetupAccessBit) != 0; })
{ }

LumaroDlg::LumaroDlg(QWidget *parent, AccessCheck hasUserAccess)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::LumaroSetupDialog>())
    , hasUserAccess_(std::move(hasUserAccess))
{
    ui_->setupUi(this);
    CenterOnShow(this);
    // One row per edit: its limits, both allowed, and the text for an entry outside them. The
    // validators attached from it are what OK later consults.
    const struct
    {
        QLineEdit *edit;
        std::int32_t minimum;
        std::int32_t maximum;
        const char *errorText;
    } ranges[] = {
            {ui_->smoothingEdit, 0, 100, "Invalid smoothing amount."},
            {ui_->incrementEdit, 0, 1000, "Invalid RPM increment."},
            {ui_->counterEdit, 77, 99, "Invalid rev counter channel."},
            {ui_->speedEdit, 7, 12, "Invalid dyno speed channel."},
            {ui_->noiseEdit, 0, 100, "Invalid noise rejection value."},
    };
    for (const auto &range : ranges) {
        // The edit is the validator's parent and deletes it, so no pointer is kept.
        auto *validator = new RangeValidator(range.minimum, range.maximum, range.edit);
        validator->SetErrorText(range.errorText);
        validator->Attach(range.edit);
    }
    // The clicked signal comes from a click and not from setChecked, so loading the stored state
    // of "Use defaults" does not overwrite the stored values with the defaults.
    for (int id : {EnableBox, DefaultsBox, NoiseBox}) {
        connect(Box(id), &QAbstractButton::clicked, this, [this, id] { EvCheckBox(id); });
    }
    connect(ui_->okButton, &QPushButton::clicked, this, &LumaroDlg::CmOk);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &LumaroDlg::reject);
    connect(ui_->helpButton, &QPushButton::clicked, this,
            [] { ShowHelpContext(HelpFile, HelpContext); });
    ui_->okButton->setDefault(true);
    // Comes last, as it fills the widgets and asks the access check, which must both be in place.
    SetupWindow();
}

LumaroDlg::~LumaroDlg() = default;

QAbstractButton *LumaroDlg::Box(int id) const
{
    switch (id) {
    case EnableBox:
        return ui_->enableBox;
    case DefaultsBox:
        return ui_->defaultsBox;
    case NoiseBox:
        return ui_->noiseBox;
    case BackupBox:
        return ui_->backupBox;
    case CoastdownBox:
        return ui_->coastdownBox;
    case OkButton:
        return ui_->okButton;
    case CancelButton:
        return ui_->cancelButton;
    case HelpButton:
        return ui_->helpButton;
    default:
        return nullptr;
    }
}

// CmOk uses the result without a null test, so an id added to its list needs a case here.
QLineEdit *LumaroDlg::Edit(int id) const
{
    switch (id) {
    case SmoothingEdit:
        return ui_->smoothingEdit;
    case IncrementEdit:
        return ui_->incrementEdit;
    case CounterEdit:
        return ui_->counterEdit;
    case SpeedEdit:
        return ui_->speedEdit;
    case NoiseEdit:
        return ui_->noiseEdit;
    default:
        return nullptr;
    }
}

void LumaroDlg::SetupWindow()
{
    // The values as stored, whatever they are: the run checks the ones it uses.
    ui_->enableBox->setChecked(settings_.GetLumaroEnabled());
    ui_->defaultsBox->setChecked(settings_.GetDefaultsEnabled());
    ui_->smoothingEdit->setText(Number(settings_.GetSmoothingAmount()));
    ui_->incrementEdit->setText(Number(settings_.GetRpmIncrement()));
    ui_->counterEdit->setText(Number(settings_.GetCounterChannel()));
    ui_->speedEdit->setText(Number(settings_.GetSpeedChannel()));
    ui_->noiseBox->setChecked(settings_.GetNoiseRejectionEnabled());
    ui_->noiseEdit->setText(Number(settings_.GetPercentNoiseRejection()));
    ui_->backupBox->setChecked(settings_.GetBackupsEnabled());
    ui_->coastdownBox->setChecked(settings_.GetCoastdownEnabled());
    UpdateControls();
}

void LumaroDlg::UpdateControls()
{
    // An empty check counts as no access; it is tested first because calling an empty
    // std::function throws. With the box unticked the check is not asked at all.
    const bool enabled = ui_->enableBox->isChecked() && hasUserAccess_ && hasUserAccess_();
    ui_->enableBox->setEnabled(true);
    for (QCheckBox *box : {ui_->defaultsBox, ui_->noiseBox, ui_->backupBox, ui_->coastdownBox})
        box->setEnabled(enabled);
    // The noise percentage is left out here because the defaults do not cover it: it stays
    // editable with "Use defaults" ticked.
    const bool values = enabled && !ui_->defaultsBox->isChecked();
    for (QLineEdit *edit :
         {ui_->smoothingEdit, ui_->incrementEdit, ui_->speedEdit, ui_->counterEdit})
        edit->setEnabled(values);
    ui_->noiseEdit->setEnabled(enabled && ui_->noiseBox->isChecked());
}

void LumaroDlg::ApplyDefaults()
{
    ui_->smoothingEdit->setText(Number(settings_.DefaultSmoothingAmount()));
    ui_->incrementEdit->setText(Number(settings_.DefaultRpmIncrement()));
    ui_->speedEdit->setText(Number(settings_.DefaultSpeedChannel()));
    ui_->counterEdit->setText(Number(settings_.DefaultCounterChannel()));
}

void LumaroDlg::EvCheckBox(int id)
{
    // Unticking refills the edits as well, so they become editable with the defaults in them and
    // numbers typed earlier are replaced.
    if (id == DefaultsBox)
        ApplyDefaults();
    if (id == EnableBox || id == DefaultsBox || id == NoiseBox)
        UpdateControls();
}

void LumaroDlg::CmOk()
{
    // The order of this list decides which bad entry is reported first when there are several.
    for (int id : {SmoothingEdit, IncrementEdit, CounterEdit, SpeedEdit, NoiseEdit}) {
        QLineEdit *edit = Edit(id);
        // A disabled edit is skipped, as the user could not correct it. A stored counter channel
        // of 0, for example, does not block OK while "Use defaults" is ticked, and it is written
        // back unchanged.
        if (edit->isEnabled() && !QKValidator::CheckEntry(edit)) {
            edit->setFocus();
            return;
        }
    }
    if (!WriteSettings()) {
        // Some values may be written by now; the dialog stays open so that OK can be tried
        // again and nothing the user entered is lost.
        platform::messageBox("The Lumaro settings could not be saved.", "Lumaro Setup",
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return;
    }
    accept();
}

bool LumaroDlg::WriteSettings()
{
    // The results are joined with &= and not &&, so each setter is called even after one has
    // failed. If the smoothing amount cannot be written, the eight settings after it are still
    // tried and the result is false. Values of disabled edits are written too.
    bool written = settings_.SetLumaroEnabled(ui_->enableBox->isChecked());
    written &= settings_.SetSmoothingAmount(EditNumber(ui_->smoothingEdit));
    written &= settings_.SetRpmIncrement(EditNumber(ui_->incrementEdit));
    written &= settings_.SetSpeedChannel(EditNumber(ui_->speedEdit));
    written &= settings_.SetCounterChannel(EditNumber(ui_->counterEdit));
    written &= settings_.SetPercentNoiseRejection(EditNumber(ui_->noiseEdit));
    written &= settings_.SetDefaultsEnabled(ui_->defaultsBox->isChecked());
    written &= settings_.SetNoiseRejectionEnabled(ui_->noiseBox->isChecked());
    written &= settings_.SetBackupsEnabled(ui_->backupBox->isChecked());
    written &= settings_.SetCoastdownEnabled(ui_->coastdownBox->isChecked());
    return written;
}
