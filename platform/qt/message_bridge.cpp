#include "platform/qt/message_bridge.h"

#include "platform/debug_output.h"
#include "platform/message_queue.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace platform::qt {

MessageBridge::MessageBridge(QObject *parent)
    : QObject(parent)
{
    const int descriptor = platform::messageDescriptor();
    if (descriptor < 0) {
        platform::debugOutput("message bridge: this thread has no message descriptor");
        return;
    }
    notifier_ = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &MessageBridge::processMessages);

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    // A coarse timer may fire a few percent late; window timers are expected on time.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &MessageBridge::processMessages);

    // Setting a platform timer does not wake the descriptor, so a timer set outside a drain (in a
    // Qt slot, or just before a dialog opens) would go unnoticed until the next message. Looking
    // again whenever the loop is about to sleep catches it, in nested loops too.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
        aboutToBlock_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                                &MessageBridge::armTimer);
    }
    armTimer();
}

MessageBridge::~MessageBridge()
{
    disconnect(aboutToBlock_);
}

void MessageBridge::processMessages()
{
    if (!notifier_)
        return;
    // A procedure may run a nested loop or even delete the bridge; nothing of this object is
    // touched after the drain unless it still exists.
    QPointer<MessageBridge> self(this);
    std::int32_t exitCode = 0;
    const bool goOn = platform::processPendingMessages(&exitCode);
    if (!self)
        return;
    armTimer();
    if (goOn)
        return;
    emit quitRequested(exitCode);
    QCoreApplication *application = QCoreApplication::instance();
    if (application && application->thread() == QThread::currentThread())
        QCoreApplication::exit(exitCode);
    else
        QThread::currentThread()->exit(exitCode);
}

void MessageBridge::armTimer()
{
    if (!timer_)
        return;
    const std::optional<std::uint32_t> next = platform::msUntilNextTimer();
    if (!next) {
        timer_->stop();
        return;
    }
    const int wanted = static_cast<int>(std::min<std::uint32_t>(*next, INT_MAX));
    // Called every time the loop goes to sleep: leave a timer alone that is already set for
    // the same moment.
    if (timer_->isActive() && std::abs(timer_->remainingTime() - wanted) <= 1)
        return;
    timer_->start(wanted);
}

} // namespace platform::qt
