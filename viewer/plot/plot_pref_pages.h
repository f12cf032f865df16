#pragma once

#include "viewer/core/plot_pref_values.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class PlotPrefSheet;
class QLineEdit;
class QRadioButton;
class SettingsApply;
class TDrawWindow;

namespace Ui {
class PlotPrefDisplay;
class PlotPrefXAxis;
class PlotPrefLeftY;
class PlotPrefRightY;
class PlotPrefStyles;
class PlotPrefTitle;
class PlotPrefPrinting;
} // namespace Ui

// A page of the plot preference sheet. Its controls carry their ids as object names
// (plotpref::ControlName). It reads its values the first time it is shown, so a page the user
// never visits neither writes a missing value's default nor applies anything; any click of one
// of its radio buttons or edit of its fields after that marks the sheet changed.
class TDlgPreferences : public QWidget
{
    Q_OBJECT

public:
    TDlgPreferences(PlotPrefSheet &sheet, const plotpref::PageInfo &info, TDrawWindow &owner);
    ~TDlgPreferences() override;

    int DialogId() const { return info_.dialog; }
    bool IsSetUp() const { return setUp_; }

    // The page's values written in their order (a refused write reported, the rest still
    // written), then the plot window told to read its settings again.
    void Apply();
    // The help file at the page's context.
    void Help();

    QRadioButton *Radio(int id) const;
    QLineEdit *Edit(int id) const;
    QWidget *Control(int id) const;

protected:
    void showEvent(QShowEvent *event) override;

    // Reads the values into the controls.
    virtual void SetupWindow() = 0;
    virtual void SaveValues() = 0;

    // Set-up helpers: the value read (its default created when missing) and shown.
    void ShowChoice(const plotpref::ChoiceValue &value);
    void SelectChoice(const plotpref::ChoiceValue &value, std::string_view stored);
    void ShowEdit(const plotpref::EditValue &value);
    // Apply helpers: the selected button's text, the field's text.
    void SaveChoice(const plotpref::ChoiceValue &value);
    void SaveEdit(const plotpref::EditValue &value);
    std::string_view ChosenText(const plotpref::ChoiceValue &value) const;
    std::string EditText(const plotpref::EditValue &value) const;
    bool IsChecked(int id) const;
    void EnableRange(const plotpref::RangeControls &range, bool enable);
    // Scaling buttons that switch the range controls when clicked.
    void SwitchRangeWith(int automatic, int manual, const plotpref::RangeControls &range);
    void ReportWriteFailure() const;

    PlotPrefSheet &sheet_;
    TDrawWindow &owner_;

private:
    void ClearRadios();
    void WatchChanges();

    plotpref::PageInfo info_;
    bool setUp_ = false;
};

// "Display": axes, legend, annotation position, line colour and compare mode.
class TDlgDisplayPreferences : public TDlgPreferences
{
    Q_OBJECT

public:
    TDlgDisplayPreferences(PlotPrefSheet &sheet, TDrawWindow &owner);
    ~TDlgDisplayPreferences() override;

    // Runs the overlay colour dialog and gives its answer (1 after OK); the default one builds
    // OVERLAY_COLOR_DLG. Replaceable by tests.
    using ColourDialogRunner
            = std::function<int(QWidget &parent, SettingsApply &apply, TDrawWindow &plot)>;
    void SetColourDialogRunner(ColourDialogRunner runner) { colourRunner_ = std::move(runner); }

    // The "Colors" button.
    void CmColors();

protected:
    void SetupWindow() override;
    void SaveValues() override;

private:
    std::unique_ptr<Ui::PlotPrefDisplay> ui_;
    ColourDialogRunner colourRunner_;
};

// "X-Axis": scaling and range, top axis and the active system's draw order.
class TDlgXPreferences : public TDlgPreferences
{
    Q_OBJECT

public:
    TDlgXPreferences(PlotPrefSheet &sheet, TDrawWindow &owner);
    ~TDlgXPreferences() override;

protected:
    void SetupWindow() override;
    void SaveValues() override;

private:
    std::unique_ptr<Ui::PlotPrefXAxis> ui_;
};

// What the two Y-axis pages keep, value by value.
struct YAxisValues
{
    const plotpref::ChoiceValue &automatic;
    const plotpref::EditValue &minimum;
    const plotpref::EditValue &maximum;
    const plotpref::ChoiceValue &scale;
    const plotpref::ChoiceValue &grid;
    const plotpref::RangeControls &range;
};

// "Left Y-Axis" and "Right Y-Axis" differ only in their values and controls.
class TDlgYAxisPreferences : public TDlgPreferences
{
    Q_OBJECT

public:
    TDlgYAxisPreferences(PlotPrefSheet &sheet, const plotpref::PageInfo &info, TDrawWindow &owner,
                         const YAxisValues &values);
    ~TDlgYAxisPreferences() override;

protected:
    // Called by the derived page once its form is made.
    void WatchScaling();
    void SetupWindow() override;
    void SaveValues() override;

private:
    YAxisValues values_;
};

class TDlgLYPreferences : public TDlgYAxisPreferences
{
    Q_OBJECT

public:
    TDlgLYPreferences(PlotPrefSheet &sheet, TDrawWindow &owner);
    ~TDlgLYPreferences() override;

private:
    std::unique_ptr<Ui::PlotPrefLeftY> ui_;
};

class TDlgRYPreferences : public TDlgYAxisPreferences
{
    Q_OBJECT

public:
    TDlgRYPreferences(PlotPrefSheet &sheet, TDrawWindow &owner);
    ~TDlgRYPreferences() override;

private:
    std::unique_ptr<Ui::PlotPrefRightY> ui_;
};

// "Styles": line style, grid style and grid shade.
class TDlgStylePreferences : public TDlgPreferences
{
    Q_OBJECT

public:
    TDlgStylePreferences(PlotPrefSheet &sheet, TDrawWindow &owner);
    ~TDlgStylePreferences() override;

protected:
    void SetupWindow() override;
    void SaveValues() override;

private:
    std::unique_ptr<Ui::PlotPrefStyles> ui_;
};

// "Custom Title": the text at the bottom of each plot page.
class TDlgTitlePreferences : public TDlgPreferences
{
    Q_OBJECT

public:
    TDlgTitlePreferences(PlotPrefSheet &sheet, TDrawWindow &owner);
    ~TDlgTitlePreferences() override;

protected:
    void SetupWindow() override;
    void SaveValues() override;

private:
    std::unique_ptr<Ui::PlotPrefTitle> ui_;
};

// "Printing": the orientation, and printing the plot from here.
class TDlgPrintPreferences : public TDlgPreferences
{
    Q_OBJECT

public:
    TDlgPrintPreferences(PlotPrefSheet &sheet, TDrawWindow &owner);
    ~TDlgPrintPreferences() override;

    // The "Print..." button: the sheet applied, then the plot window's print command posted
    // behind the settings it re-reads.
    void CmPrint();

protected:
    void SetupWindow() override;
    void SaveValues() override;

private:
    std::unique_ptr<Ui::PlotPrefPrinting> ui_;
};
