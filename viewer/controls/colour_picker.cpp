/*
 * Swaps a caller's custom colours into Qt's shared table around one run of the picker. PickColour
 * does the swap and Run gets the colour, from the chooser or a modal dialog; without a table,
 * PickColour goes straight to Run.
 */
#include "viewer/controls/colour_picker.h"

#include <QColorDialog>

namespace {

CustomColourTable QtCustomColours()
{
    CustomColourTable table;
    for (int i = 0; i < int(table.size()); ++i)
        table[std::size_t(i)] = QColorDialog::customColor(i);
    return table;
}

void SetQtCustomColours(const CustomColourTable &table)
{
    for (int i = 0; i < int(table.size()); ++i)
        QColorDialog::setCustomColor(i, table[std::size_t(i)]);
}

std::optional<QColor> Run(QWidget *parent, const QColor &initial, const ColourChooser &chooser)
{
    std::optional<QColor> chosen;
    if (chooser) {
        chosen = chooser(initial);
    } else {
        QColorDialog dialog(initial, parent);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedColor();
    }
    // A chooser may return a filled optional holding an invalid QColor; emptying it leaves callers
    // one test for "no colour".
    if (chosen && !chosen->isValid())
        chosen.reset();
    return chosen;
}

} // namespace

std::optional<QColor> PickColour(QWidget *parent, const QColor &initial,
                                 const ColourChooser &chooser, CustomColourTable *customColours)
{
    if (customColours == nullptr)
        return Run(parent, initial, chooser);
    const CustomColourTable qtOwn = QtCustomColours();
    SetQtCustomColours(*customColours);
    // Qt's table goes back however the picker ends.
    struct Restore
    {
        const CustomColourTable &table;
        CustomColourTable &kept;
        ~Restore()
        {
            // Must read before the next line overwrites Qt's table; this also runs after a cancel,
            // so edited custom colours survive it.
            kept = QtCustomColours();
            SetQtCustomColours(table);
        }
    } restore {qtOwn, *customColours};
    return Run(parent, initial, chooser);
}
