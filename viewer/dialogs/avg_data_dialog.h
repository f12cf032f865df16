#pragma once

#include "processing/average_range.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class AvgDataDialog;
}
namespace channellists {
class CHANNEL_LIST_BASE;
}

class QComboBox;
class QLineEdit;
class QPushButton;

// "Select the average reference channel...": the loaded test's channels in a sorted list, the
// common range of the chosen one over the tests (as the range finder computes it) shown in
// three read-only edits; OK only while the range is usable. OK hands the channel and the range
// as shown (rounded to the channel's decimals) back in the parameters.
class AvgDataDlg : public QDialog
{
    Q_OBJECT

public:
    enum Control {
        ReferenceCombo = 1152,
        MinimumEdit = 2256,
        MaximumEdit = 2255,
        IntervalEdit = 2254,
        OkButton = 1,
        CancelButton = 2,
        HelpButton = 9,
    };

    // Computes the range for the channel into the parameters; a code of average::RangeCode.
    using RangeFinder = std::function<int(std::uint16_t channel, average::AverageParams &params)>;
    // The channel's decimals (the low byte of its format).
    using Decimals = std::function<int(std::uint16_t channel)>;

    // The list and the parameters must outlive the dialog; params.referenceChannel is the
    // channel preselected (by number).
    AvgDataDlg(QWidget *parent, const channellists::CHANNEL_LIST_BASE &list,
               average::AverageParams &params, RangeFinder finder, Decimals decimals);
    ~AvgDataDlg() override;

    // The range of the selected channel: the edits filled and OK enabled, or OK disabled and
    // the reason shown.
    void ComputeRange();
    // A new selection in the list: the channel taken from its text, the range computed again.
    void EvSelChange();
    // Takes the channel (the current one when nothing is selected) and the shown range.
    void CmOk();

    QComboBox *Combo() const;
    QLineEdit *Edit(int id) const;
    QPushButton *Button(int id) const;

    static constexpr const char *HelpFile = "Halvex";
    static constexpr std::uint32_t HelpContext = 865;

private:
    void SetupWindow();
    std::string FormatValue(float value) const;

    std::unique_ptr<Ui::AvgDataDialog> ui_;
    const channellists::CHANNEL_LIST_BASE &list_;
    average::AverageParams &params_;
    RangeFinder finder_;
    Decimals decimals_;
    std::uint16_t channel_ = 0;
};
