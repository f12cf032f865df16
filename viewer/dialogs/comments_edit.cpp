/*
 * Handles three shortcuts itself and passes other keys to the plain text editor; a handled key
 * returns early, so the base class never sees it.
 */
#include "viewer/dialogs/comments_edit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

COMMENTS_EDIT::COMMENTS_EDIT(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Wrapping affects only the display and adds no line breaks to the text.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

QMenu *COMMENTS_EDIT::MakeEditMenu()
{
    return createStandardContextMenu();
}

void COMMENTS_EDIT::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (event->key() == Qt::Key_F9 && modifiers == Qt::NoModifier) {
        // Posted, as a right click would arrive: the menu opens once this key is done with.
        const QPoint at = cursorRect().bottomLeft();
        // The event queue takes ownership of a posted event, so it must be allocated with new.
        // cursorRect() is in viewport coordinates, hence the viewport as receiver.
        QCoreApplication::postEvent(viewport(),
                                    new QContextMenuEvent(QContextMenuEvent::Keyboard, at,
                                                          viewport()->mapToGlobal(at)));
        emit editMenuRequested();
        return;
    }
    if (event->key() == Qt::Key_Backspace && modifiers == Qt::AltModifier) {
        undo();
        return;
    }
    if (event->key() == Qt::Key_Tab && modifiers == Qt::ControlModifier) {
        focusNextChild();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
