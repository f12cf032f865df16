#pragma once

#include "viewer/plot/chart/chart_runners.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// The chart's own customisation dialog: texts, the left axis's grid and scale, the look.
class ChartCustomiseDialog : public QDialog
{
    Q_OBJECT
public:
    ChartCustomiseDialog(const ChartCustomisation &settings, QWidget *parent);
    ChartCustomisation settings() const;

private:
    ChartCustomisation start_;
    QLineEdit *title_;
    QLineEdit *xLabel_;
    QLineEdit *yLabel_;
    QCheckBox *grid_;
    QCheckBox *logarithmic_;
    QComboBox *gridStyle_;
    QCheckBox *legend_;
    QSpinBox *lineWidth_;
};
