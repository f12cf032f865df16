#include "viewer/plot/overlay_color_dialog.h"

OVERLAY_COLOR_DLG::OVERLAY_COLOR_DLG(QWidget *parent, SettingsApply &apply, TDrawWindow &plot)
    : QDialog(parent)
    , apply_(apply)
    , plot_(plot)
{ }

OVERLAY_COLOR_DLG::~OVERLAY_COLOR_DLG() = default;

int OVERLAY_COLOR_DLG::Execute()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}
