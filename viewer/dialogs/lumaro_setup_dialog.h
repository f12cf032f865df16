#pragma once

#include "processing/lumaro_settings.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class LumaroSetupDialog;
}

class MX610;
class QAbstractButton;
class QLineEdit;

// "Lumaro Setup": the ten Lumaro settings, shown as stored and written only by OK, all of them
// and only when every enabled entry is within its range. Cancel writes nothing.
class LumaroDlg : public QDialog
{
    Q_OBJECT

public:
    // The control ids of the dialog's boxes, edits and buttons.
    enum Control {
        EnableBox = 7230,
        DefaultsBox = 7221,
        SmoothingEdit = 7234,
        IncrementEdit = 7235,
        CounterEdit = 7237,
        SpeedEdit = 7236,
        NoiseBox = 7223,
        NoiseEdit = 7238,
        BackupBox = 7239,
        CoastdownBox = 7240,
        OkButton = 1,
        CancelButton = 2,
        HelpButton = 9,
    };

    // Whether the user holds the access bit that lets the settings be changed.
    using AccessCheck = std::function<bool()>;

    // The user's access comes from the bound interface library (bit 4).
    LumaroDlg(QWidget *parent, const MX610 &binding);
    // The user's access comes from the check, which is asked each time the enable states are
    // set.
    LumaroDlg(QWidget *parent, AccessCheck hasUserAccess);
    ~LumaroDlg() override;

    // Enable states: "Enable Lumaro" always; the other boxes when it is ticked and the user has
    // access; the four value edits also only without "Use defaults"; the noise percentage only
    // with noise rejection ticked.
    void UpdateControls();
    // Puts the defaults of smoothing amount, rpm increment, speed channel and counter channel
    // into their edits; the noise percentage is left alone.
    void ApplyDefaults();
    // A click on a box: "Use defaults" first refills the four edits; the three boxes that
    // govern others then set the enable states.
    void EvCheckBox(int id);
    // OK: checks every enabled edit (the first entry out of its range shows its box and keeps
    // the dialog open, nothing written), then writes all ten values and closes.
    void CmOk();

    // The box or button of that id, the edit of that id; null for another id.
    QAbstractButton *Box(int id) const;
    QLineEdit *Edit(int id) const;

    // The help file and topic of this dialog.
    static constexpr const char *HelpFile = "Halvex";
    static constexpr std::uint32_t HelpContext = 848;

private:
    void SetupWindow();
    bool WriteSettings();

    std::unique_ptr<Ui::LumaroSetupDialog> ui_;
    AccessCheck hasUserAccess_;
    LUMARO_SETTINGS::LumaroSettings settings_;
};
