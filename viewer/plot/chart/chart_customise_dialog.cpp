/*
 * Shows part of a chart's customisation in a form and reads the edited values back. The
 * constructor keeps a copy of the settings it is given and fills the widgets from them; settings()
 * lays the widgets' values over that copy. Nothing is written to the caller's object, so the
 * caller decides after the dialog closes whether to take the result.
 */
#include "viewer/plot/chart/chart_customise_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

ChartCustomiseDialog::ChartCustomiseDialog(const ChartCustomisation &settings, QWidget *parent)
    : QDialog(parent)
    , start_(settings)
{
    setWindowTitle(QStringLiteral("Customize Chart"));
    // The layout is installed on the dialog, and the widgets have the dialog as parent, so Qt
    // deletes them with it and the raw pointers need no cleanup.
    auto *form = new QFormLayout(this);
    title_ = new QLineEdit(QString::fromStdString(settings.title), this);
    xLabel_ = new QLineEdit(QString::fromStdString(settings.xLabel), this);
    yLabel_ = new QLineEdit(QString::fromStdString(settings.leftYLabel), this);
    grid_ = new QCheckBox(this);
    grid_->setChecked(settings.leftGrid);
    logarithmic_ = new QCheckBox(this);
    logarithmic_->setChecked(settings.leftLogarithmic);
    gridStyle_ = new QComboBox(this);
    // The order of the items is the stored value: index 0 thin, 1 thick, 2 dotted, 3 dashed, as
    // for chartid::GridStyle. New styles must keep these positions.
    gridStyle_->addItems({QStringLiteral("Thin"), QStringLiteral("Thick"),
                          QStringLiteral("Dotted"), QStringLiteral("Dashed")});
    gridStyle_->setCurrentIndex(settings.look.gridStyle);
    legend_ = new QCheckBox(this);
    legend_->setChecked(settings.look.legendShown != 0);
    lineWidth_ = new QSpinBox(this);
    // The spin box clamps to this range, so a width of 12 shows as 10 and settings() returns 10
    // even if the user changes nothing.
    lineWidth_->setRange(1, 10);
    lineWidth_->setValue(settings.look.lineWidth);
    form->addRow(QStringLiteral("Title"), title_);
    form->addRow(QStringLiteral("X label"), xLabel_);
    form->addRow(QStringLiteral("Y label"), yLabel_);
    form->addRow(QStringLiteral("Grid lines"), grid_);
    form->addRow(QStringLiteral("Logarithmic Y"), logarithmic_);
    form->addRow(QStringLiteral("Grid style"), gridStyle_);
    form->addRow(QStringLiteral("Legend"), legend_);
    form->addRow(QStringLiteral("Line width"), lineWidth_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

ChartCustomisation ChartCustomiseDialog::settings() const
{
    // Starting from the kept copy carries through the fields that have no widget here.
    ChartCustomisation s = start_;
    s.title = title_->text().toStdString();
    s.xLabel = xLabel_->text().toStdString();
    s.leftYLabel = yLabel_->text().toStdString();
    s.leftGrid = grid_->isChecked();
    s.leftLogarithmic = logarithmic_->isChecked();
    s.look.gridStyle = gridStyle_->currentIndex();
    // Stored as an int, so any nonzero value that came in goes back as 1 while the box stays
    // checked.
    s.look.legendShown = legend_->isChecked() ? 1 : 0;
    s.look.lineWidth = lineWidth_->value();
    return s;
}
