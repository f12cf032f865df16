#include "viewer/app/ostrel_app.h"

#include "platform/qt/message_bridge.h"
#include "platform/qt/qt_message_box.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // The platform's messages (other programs, timers) run inside Qt's loop, and every box of
    // the viewer is a Qt box.
    platform::qt::MessageBridge bridge;
    platform::qt::installMessageBoxSink();
    return OwlMain(argc, argv);
}
