#include "viewer/dialogs/avg_data_dialog.h"

#include "viewer/core/channel_lists.h"

#include "datamodel/gui/center_window.h"
#include "datamodel/gui/validators.h"
#include "datamodel/help.h"
#include "datamodel/integer_digits.h"
#include "platform/message_box.h"
#include "platform/qt/windows1252.h"

#include "ui_avg_data_dialog.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char *RangeErrorCaption = "Can't average using this channel...";
constexpr const char *SelectAnotherText
        = "\n\rPlease select another reference channel.\n\r(Such as LineNo.)";
// The edits take only the characters "." to "9".
constexpr const char *NumberCharacters = "./0123456789";
constexpr int NumberTextSize = 24;

double editNumber(const QLineEdit *edit)
{
    const std::string text = edit->text().left(NumberTextSize).toStdString();
    return std::strtod(text.c_str(), nullptr);
}

} // namespace

AvgDataDlg::AvgDataDlg(QWidget *parent, const channellists::CHANNEL_LIST_BASE &list,
                       average::AverageParams &params, RangeFinder finder, Decimals decimals)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::AvgDataDialog>())
    , list_(list)
    , params_(params)
    , finder_(std::move(finder))
    , decimals_(std::move(decimals))
    , channel_(static_cast<std::uint16_t>(params.referenceChannel))
{
    ui_->setupUi(this);
    CenterOnShow(this);
    ui_->referenceCombo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    for (QLineEdit *edit : {ui_->minimumEdit, ui_->maximumEdit, ui_->intervalEdit}) {
        auto *validator = new QKFilterValidator(CharSet(NumberCharacters), edit);
        validator->Attach(edit);
    }
    connect(ui_->referenceCombo, &QComboBox::activated, this, [this](int) { EvSelChange(); });
    connect(ui_->okButton, &QPushButton::clicked, this, &AvgDataDlg::CmOk);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &AvgDataDlg::reject);
    connect(ui_->helpButton, &QPushButton::clicked, this,
            [] { ShowHelpContext(HelpFile, HelpContext); });
    ui_->okButton->setDefault(true);
    SetupWindow();
}

AvgDataDlg::~AvgDataDlg() = default;

void AvgDataDlg::SetupWindow()
{
    std::vector<std::string> texts;
    for (const channellists::ChannelEntry &entry : list_.GetEntries())
        texts.push_back(entry.text);
    std::sort(texts.begin(), texts.end());
    for (const std::string &text : texts)
        ui_->referenceCombo->addItem(platform::qt::fromWindows1252(text),
                                     QString::fromStdString(text));
    // By number: a name's first characters need not be what an entry shows.
    ui_->referenceCombo->setCurrentIndex(-1);
    if (const channellists::ChannelEntry *entry = list_.FindEntry(channel_))
        ui_->referenceCombo->setCurrentIndex(
                ui_->referenceCombo->findData(QString::fromStdString(entry->text)));
    ComputeRange();
}

std::string AvgDataDlg::FormatValue(float value) const
{
    const int decimals = decimals_ ? decimals_(channel_) : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", IntegerDigits(value) + decimals, double(value));
    return text;
}

void AvgDataDlg::ComputeRange()
{
    average::AverageParams range = params_;
    const int code = finder_ ? finder_(channel_, range) : average::RangeLoadError;
    if (code == average::RangeUsable) {
        params_.rangeMinimum = range.rangeMinimum;
        params_.rangeMaximum = range.rangeMaximum;
        params_.interval = range.interval;
        ui_->minimumEdit->setText(QString::fromStdString(FormatValue(range.rangeMinimum)));
        ui_->maximumEdit->setText(QString::fromStdString(FormatValue(range.rangeMaximum)));
        ui_->intervalEdit->setText(QString::fromStdString(FormatValue(range.interval)));
        ui_->okButton->setEnabled(true);
        return;
    }
    ui_->okButton->setEnabled(false);
    for (QLineEdit *edit : {ui_->minimumEdit, ui_->maximumEdit, ui_->intervalEdit})
        edit->clear();
    platform::messageBox(std::string(average::RangeErrorText(code)) + SelectAnotherText,
                         RangeErrorCaption, platform::MB_OK | platform::MB_ICONSTOP);
}

void AvgDataDlg::EvSelChange()
{
    const int index = ui_->referenceCombo->currentIndex();
    if (index < 0)
        return;
    const int channel = list_.ChannelFromEntry(
            ui_->referenceCombo->itemData(index).toString().toStdString());
    if (channel < 0)
        return;
    channel_ = static_cast<std::uint16_t>(channel);
    ComputeRange();
}

void AvgDataDlg::CmOk()
{
    if (!ui_->okButton->isEnabled())
        return;
    // With nothing selected the channel whose range is shown stays the reference.
    params_.referenceChannel = static_cast<std::int16_t>(channel_);
    // The engine works with the values as the user saw them.
    params_.rangeMinimum = static_cast<float>(editNumber(ui_->minimumEdit));
    params_.rangeMaximum = static_cast<float>(editNumber(ui_->maximumEdit));
    params_.interval = static_cast<float>(editNumber(ui_->intervalEdit));
    accept();
}

QComboBox *AvgDataDlg::Combo() const
{
    return ui_->referenceCombo;
}

QLineEdit *AvgDataDlg::Edit(int id) const
{
    switch (id) {
    case MinimumEdit:
        return ui_->minimumEdit;
    case MaximumEdit:
        return ui_->maximumEdit;
    case IntervalEdit:
        return ui_->intervalEdit;
    default:
        return nullptr;
    }
}

QPushButton *AvgDataDlg::Button(int id) const
{
    switch (id) {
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
