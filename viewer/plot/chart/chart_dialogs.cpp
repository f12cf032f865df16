/*
 * Supplies the chart's runners with real modal dialogs for printing, image export and customising,
 * each reporting a cancel through its return value.
 */
#include "viewer/plot/chart/chart_runners.h"

#include "viewer/plot/chart/chart_customise_dialog.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

ChartRunners ChartRunners::dialogs()
{
    ChartRunners runners;
    runners.print = [](QWidget *owner, QPrinter &printer) {
        // The dialog works on the caller's printer, so the user's choices are in it when this
        // returns true.
        QPrintDialog dialog(&printer, owner);
        return dialog.exec() == QDialog::Accepted;
    };
    runners.imagePath = [](QWidget *owner) -> std::optional<std::filesystem::path> {
        const QString path = QFileDialog::getSaveFileName(
                owner, QStringLiteral("Export Image"), QString(),
                QStringLiteral(
                        "PNG image (*.png);;JPEG image (*.jpg);;Bitmap (*.bmp);;PDF (*.pdf)"));
        // Qt returns an empty path when the user cancels.
        if (path.isEmpty())
            return std::nullopt;
        return std::filesystem::path(path.toStdString());
    };
    runners.customise = [](QWidget *owner, ChartCustomisation &settings) {
        ChartCustomiseDialog dialog(settings, owner);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Reached only after OK, so a cancel leaves the caller's settings as they were.
        settings = dialog.settings();
        return true;
    };
    return runners;
}
