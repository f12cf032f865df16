/*
 * Provides what the preference pages share: filling the controls, noticing changes and writing
 * values back. The first show clears the radio buttons, lets the derived page fill its controls
 * and then connects them to the sheet's change notice. Apply saves through the derived page and
 * afterwards posts the settings message to the plot window. Controls are found by a name made from
 * their id, and the helpers here skip or treat as empty an id that has no control.
 */
#include "viewer/plot/plot_pref_pages.h"

#include "viewer/dialogs/channel_pages_dialog.h"
#include "viewer/plot/draw_window.h"
#include "viewer/plot/plot_pref_sheet.h"

#include "platform/message_box.h"
#include "platform/qt/windows1252.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>

#include <algorithm>

// The page information is copied, while the sheet and the plot window are held by reference and
// must outlive the page.
TDlgPreferences::TDlgPreferences(PlotPrefSheet &sheet, const plotpref::PageInfo &info,
                                 TDrawWindow &owner)
    : sheet_(sheet)
    , owner_(owner)
    , info_(info)
{ }

TDlgPreferences::~TDlgPreferences() = default;

void TDlgPreferences::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows return here, so entries not yet applied survive switching between pages.
    if (setUp_)
        return;
    setUp_ = true;
    // Cleared first, so a button the form checks by itself cannot pass for a stored choice.
    ClearRadios();
    SetupWindow();
    // Watched only now, so what set-up put into the controls is no change of the user's.
    WatchChanges();
}

// Does not test setUp_ itself: on a page that was not shown yet, the controls hold the form's
// contents, not the stored values. Callers can ask IsSetUp() first.
void TDlgPreferences::Apply()
{
    SaveValues();
    owner_.PostApplySettings();
}

void TDlgPreferences::Help()
{
    sheet_.OpenHelp(info_.helpContext);
}

// Searches nested children too, so a button inside a group box is found; null when no radio button
// has that name.
QRadioButton *TDlgPreferences::Radio(int id) const
{
    return findChild<QRadioButton *>(QString::fromStdString(plotpref::ControlName(id)));
}

QLineEdit *TDlgPreferences::Edit(int id) const
{
    return findChild<QLineEdit *>(QString::fromStdString(plotpref::ControlName(id)));
}

QWidget *TDlgPreferences::Control(int id) const
{
    return findChild<QWidget *>(QString::fromStdString(plotpref::ControlName(id)));
}

void TDlgPreferences::ClearRadios()
{
    // A checked button of an exclusive group cannot be cleared on its own.
    for (QRadioButton *radio : findChildren<QRadioButton *>()) {
        const bool exclusive = radio->autoExclusive();
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(exclusive);
    }
}

// Radio buttons report clicked, which code cannot trigger through setChecked(), but textChanged
// also fires on setText(). Connecting before set-up would thus mark the sheet changed. A click on
// a button already checked counts as a change too.
void TDlgPreferences::WatchChanges()
{
    for (QRadioButton *radio : findChildren<QRadioButton *>())
        connect(radio, &QRadioButton::clicked, this, [this] { sheet_.PageChanged(*this); });
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        connect(edit, &QLineEdit::textChanged, this, [this] { sheet_.PageChanged(*this); });
}

void TDlgPreferences::ShowChoice(const plotpref::ChoiceValue &value)
{
    SelectChoice(value, plotpref::ReadValue(value.name, value.pageDefault, plotpref::ValueBuffer));
}

void TDlgPreferences::SelectChoice(const plotpref::ChoiceValue &value, std::string_view stored)
{
    if (QRadioButton *radio = Radio(plotpref::SelectedButton(value, stored)))
        radio->setChecked(true);
}

void TDlgPreferences::ShowEdit(const plotpref::EditValue &value)
{
    QLineEdit *edit = Edit(value.edit);
    if (edit == nullptr)
        return;
    const QString text = platform::qt::fromWindows1252(
            plotpref::ReadValue(value.name, value.pageDefault, value.buffer));
    // A longer stored text is shown whole rather than cut at the limit, which would write a
    // shorter text back that nobody typed.
    edit->setMaxLength(std::max(value.limit, static_cast<int>(text.size())));
    edit->setText(text);
}

bool TDlgPreferences::IsChecked(int id) const
{
    const QRadioButton *radio = Radio(id);
    return radio != nullptr && radio->isChecked();
}

// Takes the first checked button in the order of the choices; 0 stands for none checked and is
// left to WrittenText to turn into a text.
std::string_view TDlgPreferences::ChosenText(const plotpref::ChoiceValue &value) const
{
    int selected = 0;
    for (const plotpref::Choice &choice : value.choices)
        if (selected == 0 && IsChecked(choice.button))
            selected = choice.button;
    return plotpref::WrittenText(value, selected);
}

std::string TDlgPreferences::EditText(const plotpref::EditValue &value) const
{
    const QLineEdit *edit = Edit(value.edit);
    return edit != nullptr ? PageNameBytes(edit->text()) : std::string();
}

void TDlgPreferences::SaveChoice(const plotpref::ChoiceValue &value)
{
    // A refused write is reported but not returned, so SaveValues carries on with its next value.
    if (!plotpref::WriteValue(value.name, ChosenText(value)))
        ReportWriteFailure();
}

void TDlgPreferences::SaveEdit(const plotpref::EditValue &value)
{
    if (!plotpref::WriteValue(value.name, EditText(value)))
        ReportWriteFailure();
}

void TDlgPreferences::EnableRange(const plotpref::RangeControls &range, bool enable)
{
    for (const int id : {range.group, range.minimum, range.maximum, range.labels[0],
                         range.labels[1], range.labels[2]})
        if (QWidget *control = Control(id))
            control->setEnabled(enable);
}

// The handlers keep a reference to range, so it must outlive the page; do not pass a temporary.
// They react to clicks alone, which is why SetupWindow sets the starting state with EnableRange.
void TDlgPreferences::SwitchRangeWith(int automatic, int manual,
                                      const plotpref::RangeControls &range)
{
    if (QRadioButton *radio = Radio(automatic))
        connect(radio, &QRadioButton::clicked, this,
                [this, &range] { EnableRange(range, false); });
    if (QRadioButton *radio = Radio(manual))
        connect(radio, &QRadioButton::clicked, this, [this, &range] { EnableRange(range, true); });
}

void TDlgPreferences::ReportWriteFailure() const
{
    platform::messageBox(plotpref::WriteErrorText, plotpref::WriteErrorCaption, platform::MB_OK);
}
