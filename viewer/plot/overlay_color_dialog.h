#pragma once

#include <QDialog>

class SettingsApply;
class TDrawWindow;

// "Select color for each overlay...": the colour of each of the ten test slots.
class OVERLAY_COLOR_DLG : public QDialog
{
    Q_OBJECT

public:
    OVERLAY_COLOR_DLG(QWidget *parent, SettingsApply &apply, TDrawWindow &plot);
    ~OVERLAY_COLOR_DLG() override;

    // Runs the dialog modally: 1 after OK, else 2.
    int Execute();

private:
    SettingsApply &apply_;
    TDrawWindow &plot_;
};
