#pragma once

#include "viewer/dialogs/filter_page_base.h"

#include <memory>

namespace Ui {
class FilterPage;
}

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

// The "Filter" page: the channels to smooth (in table order or by name), the new file's name
// with Browse, and the filter order with its up-down control and Suggest. A test of fewer than
// two lines cannot be smoothed: the page says so and offers no channel.
class FILTER_DLG : public TDlgFilter
{
    Q_OBJECT

public:
    // The control ids of the page.
    enum Control {
        NameEdit = 3041,
        NameEcho = 3042,
        ChannelList = 3043,
        SortBox = 3045,
        SelectAllButton = 3046,
        OrderEdit = 3047,
        ChannelGroup = 3049,
        BrowseButton = 3051,
        OrderUpDown = 3052,
        SuggestButton = 3053,
    };

    FILTER_DLG(const FilterSheetSetup &setup, postprocess::PostProcessTable &table);
    ~FILTER_DLG() override;

    // The order, the name and the list shown again from the table.
    void Refresh();
    // The list refilled in the table's name order; the channels selected stay selected.
    void FillList();
    void UpdateCaption();
    void CmSelectAll();
    void CmSortByName();
    void CmBrowse();
    void CmSuggest();

    // The typed order (held to the test's range), the selection, the name and the output path
    // taken into the table, with the two questions before a file is made: nothing selected,
    // and a file of that name already there. No to either keeps the sheet open; an empty name
    // is refused.
    bool CanClose() override;

    QListWidget *List() const;
    QLineEdit *Name() const;
    QLabel *NameEchoLabel() const;
    QCheckBox *Sort() const;
    QPushButton *SelectAll() const;
    QSpinBox *Order() const;
    QPushButton *Suggest() const;
    QPushButton *Browse() const;
    QGroupBox *Group() const;
    QLabel *NoFilterNote() const;

private:
    std::unique_ptr<Ui::FilterPage> ui_;
    bool canFilter_ = false;
};
