#pragma once

#include <QMetaObject>
#include <QObject>

class QSocketNotifier;
class QTimer;

namespace platform::qt {

// Runs the calling thread's platform message queue inside the thread's Qt event loop: a socket
// notifier on the queue's descriptor and a single-shot timer for the next platform timer both
// drain the queue. Both live in the thread's event dispatcher, so Qt's nested loops (a dialog's
// exec(), a message box) keep delivering messages and timer ticks. When the queue hands out the
// quit request, the thread's Qt loops end with its exit code (QCoreApplication::exit in the
// application's thread, QThread::exit elsewhere).
//
// Create one per thread, in the thread whose messages it is to run, after the Qt application.
class MessageBridge : public QObject
{
    Q_OBJECT
public:
    explicit MessageBridge(QObject *parent = nullptr);
    ~MessageBridge() override;

    // False when the thread has no message descriptor (the queue could not be set up); the
    // bridge then does nothing.
    bool isActive() const { return notifier_ != nullptr; }

    // Runs everything that is pending now and arms the timer for the next tick. The notifier and
    // the timer call it; a caller that knows it queued something may call it too.
    void processMessages();

signals:
    // The quit request was handed out; the Qt loops of the thread have been told to end.
    void quitRequested(int exitCode);

private:
    void armTimer();

    QSocketNotifier *notifier_ = nullptr;
    QTimer *timer_ = nullptr;
    QMetaObject::Connection aboutToBlock_;
};

} // namespace platform::qt
