#include "viewer/controls/combo.h"

#include <QKeyEvent>
#include <QLineEdit>

COMBO::COMBO(QWidget *parent, int id, const QRect &geometry, bool editable, int textLimit)
    : QComboBox(parent)
    , id_(id)
{
    if (!geometry.isNull())
        setGeometry(geometry);
    setEditable(editable);
    // Owners list modes and channels in their own order; an entry typed into the field goes
    // last rather than into a sorted place.
    setInsertPolicy(QComboBox::InsertAtBottom);
    if (editable && textLimit > 0)
        lineEdit()->setMaxLength(textLimit);
}

COMBO::~COMBO() = default;

void COMBO::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        // Queued, so the window closes after this key has been handled and not while the box is
        // still inside its own event; a window gone by then drops the call.
        if (QWidget *parent = parentWidget())
            QMetaObject::invokeMethod(parent->window(), "close", Qt::QueuedConnection);
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}
