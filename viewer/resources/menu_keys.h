#pragma once

#include <Qt>

// Key combinations as the accelerator tables write them.
namespace mainmenu {

constexpr int key(Qt::Key k)
{
    return QKeyCombination(k).toCombined();
}
constexpr int key(Qt::KeyboardModifiers modifiers, Qt::Key k)
{
    return QKeyCombination(modifiers, k).toCombined();
}

constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Alt = Qt::AltModifier;

} // namespace mainmenu
