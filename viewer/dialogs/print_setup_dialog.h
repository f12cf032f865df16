#pragma once

#include "viewer/core/print_setup.h"

#include <QDialog>

#include <array>
#include <memory>
#include <string>

namespace Ui {
class PrintSetupDialog;
}

class QAbstractButton;
class QCheckBox;
class QKTPrinter;
class QLineEdit;

// "Print Setup": the channel groups to print, the page range and the report's sections, and the
// printer. It starts from a print settings record and leaves the controls' states in it when it
// closes with Apply or Print; Cancel leaves the record as it was.
class PAGE_SEL_DIALOG : public QDialog
{
    Q_OBJECT

public:
    // How the dialog ended: Apply (1), Cancel (2) or Print.
    static constexpr int ApplyResult = 1;
    static constexpr int CancelResult = 2;
    static constexpr int PrintResult = 2364;

    // The groups' names and whether each has channels caption and enable the group boxes.
    PAGE_SEL_DIALOG(QWidget *parent, printsetup::PrintSettingsRecord &record, QKTPrinter &printer,
                    const std::array<std::string, 10> &groupNames,
                    const std::array<bool, 10> &groupHasChannels, std::string helpPath = {});
    ~PAGE_SEL_DIALOG() override;

    // The checks of closing: a range text that is not a page shows the validator's box, a from
    // page above the to page shows "Invalid Page Numbers"; the dialog stays open then. Either
    // way the controls' states go into the record.
    bool CanClose();
    // Closes with the result when CanClose allows it.
    void CloseWith(int result);

    // The control ids of the dialog's buttons, boxes and edits.
    enum Control {
        FirstGroupBox = 2340, // to 2349
        AllPagesButton = 2350,
        PageRangeButton = 2351,
        FromEditId = 2352,
        ToEditId = 2354,
        HeaderPageBox = 2356,
        ColumnDataBox = 2357,
        PromptBox = 2358,
        HeadingBox = 2359,
        ConfigBox = 2360,
        CommentsBox = 2361,
        ConstantsBox = 2362,
        PrinterButton = 2363,
        PrintButton = 2364,
        AveragesBox = 2370,
        MinimumsBox = 2371,
        MaximumsBox = 2372,
        ApplyButton = 1,
        CancelButton = 2,
        HelpButton = 9,
    };
    // The button or box of that id; null for another id.
    QAbstractButton *Button(int id) const;
    QCheckBox *GroupBox(int group) const;
    QLineEdit *FromEdit() const;
    QLineEdit *ToEdit() const;
    QString SelectedPrinterText() const;

protected:
    void reject() override;

private:
    void SetupWindow();
    void EnableRangeControls();
    void EnableSections();
    void ShowSelectedPrinter();
    void ChoosePrinter();
    void TransferOut();

    std::unique_ptr<Ui::PrintSetupDialog> ui_;
    printsetup::PrintSettingsRecord &record_;
    printsetup::PrintSettingsRecord shown_;
    QKTPrinter &printer_;
    std::array<std::string, 10> groupNames_;
    std::array<bool, 10> groupHasChannels_;
    std::string helpPath_;
};
