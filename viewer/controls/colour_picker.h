#pragma once

#include <QColor>

#include <array>
#include <functional>
#include <optional>

class QWidget;

// The colour picker the dialogs run from a swatch: Qt's colour dialog, or a chooser that tests
// put in its place.
using ColourChooser = std::function<std::optional<QColor>(const QColor &initial)>;

// Qt's colour dialog has one table of custom colours for the whole process; a dialog that keeps
// a table of its own hands it in here.
using CustomColourTable = std::array<QColor, 16>;

// Runs the chooser (Qt's colour dialog over parent when it is empty) from the initial colour;
// nothing when cancelled or answered with an invalid colour. With a table, Qt's custom colours
// are put aside while the picker runs on the table's, what the picker leaves in them is kept in
// the table, and Qt's are put back.
std::optional<QColor> PickColour(QWidget *parent, const QColor &initial,
                                 const ColourChooser &chooser,
                                 CustomColourTable *customColours = nullptr);
