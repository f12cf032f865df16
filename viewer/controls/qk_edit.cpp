#include "viewer/controls/qk_edit.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QKeyEvent>

QK_EDIT::QK_EDIT(QWidget *parent, int id, const QString &text, const QRect &geometry,
                 int textLimit, bool multiLine)
    : QPlainTextEdit(text, parent)
    , id_(id)
    , textLimit_(textLimit)
    , multiLine_(multiLine)
{
    if (!geometry.isNull())
        setGeometry(geometry);
    setReadOnly(true);
    // Columns of figures line up only in a fixed-pitch font.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (!multiLine) {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

QK_EDIT::~QK_EDIT() = default;

void QK_EDIT::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F9) {
        // F9 stands for the right mouse button, so the menu is reachable from the keyboard; it
        // is not a key of the area's and its press is not handed on.
        openContextMenu();
        event->accept();
        return;
    }
    forwardToParent(event);
    QPlainTextEdit::keyPressEvent(event);
    // The parent has its copy already; a key the area left alone must not reach it twice.
    event->accept();
}

void QK_EDIT::keyReleaseEvent(QKeyEvent *event)
{
    forwardToParent(event);
    QPlainTextEdit::keyReleaseEvent(event);
    event->accept();
}

void QK_EDIT::forwardToParent(const QKeyEvent *event)
{
    // Posted, not sent: the parent handles the key after the area has scrolled or selected,
    // and a parent that closes the window on a key does not pull the area away mid-event.
    if (QWidget *parent = parentWidget())
        QCoreApplication::postEvent(parent, event->clone());
}

void QK_EDIT::openContextMenu()
{
    // What a right click at the area's top-left corner delivers, posted the way the click would
    // be; the viewport routes it to contextMenuEvent or customContextMenuRequested, whichever
    // policy the owner chose.
    QWidget *target = viewport();
    const QPoint corner(0, 0);
    QCoreApplication::postEvent(
            target,
            new QContextMenuEvent(QContextMenuEvent::Mouse, corner, target->mapToGlobal(corner)));
}
