#include "viewer/dialogs/message_queue.h"

#include "platform/debug_output.h"
#include "platform/message_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Takes the thread's posted repaint requests aside while they are delivered, remembering their
// receivers: Qt offers no look at its posted events that leaves them queued, so a look is a
// delivery that is caught and then posted again.
class RepaintCatcher : public QObject
{
public:
    std::vector<QPointer<QObject>> receivers;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return false;
        receivers.emplace_back(watched);
        return true;
    }
};

} // namespace

MessageQueue::MessageQueue()
    : invar_(INVAR)
{ }

MessageQueue::~MessageQueue()
{
    CheckInvariant();
    invar_ = 0;
}

void MessageQueue::CheckInvariant() const
{
    if (invar_ == INVAR)
        return;
    std::fprintf(stderr, "Assertion failed: invar_ == INVAR, file %s, line %d\n", __FILE__,
                 __LINE__);
    platform::debugOutput("Assertion failed: invar_ == INVAR");
    std::abort();
}

bool MessageQueue::IsEmpty() const
{
    CheckInvariant();
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return true;
    RepaintCatcher catcher;
    application->installEventFilter(&catcher);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    application->removeEventFilter(&catcher);
    // Back into the queue as they were: low priority, as Qt posts them.
    for (const QPointer<QObject> &receiver : catcher.receivers) {
        if (receiver) {
            QCoreApplication::postEvent(receiver, new QEvent(QEvent::UpdateRequest),
                                        Qt::LowEventPriority);
        }
    }
    return catcher.receivers.empty();
}

void MessageQueue::DispatchOne()
{
    CheckInvariant();
    if (!QCoreApplication::instance())
        return;
    // Only the repaint requests: posted events of every other kind, window-system input,
    // socket notifiers and timers are left to the normal loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void MessageQueue::Wait() const
{
    CheckInvariant();
    if (!IsEmpty())
        return;
    platform::waitMessage(-1);
}
