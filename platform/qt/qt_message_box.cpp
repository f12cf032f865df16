/*
 * Shows a message box request as a modal QMessageBox and turns the click back into a button id. On
 * the GUI thread the box is shown directly; a call from another thread is queued there and blocks
 * until the answer is written; without a QApplication the text is logged and the default answer
 * returned. The request's style decides icon, buttons, default and escape answer, while caption
 * and text share one conversion to Unicode. No state is kept between calls.
 */
#include "platform/qt/qt_message_box.h"

#include "platform/debug_output.h"
#include "platform/qt/windows1252.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform::qt {

namespace {

// The box owns the button returned. An id outside these cases gives null, so the caller must test
// the result before using it.
QPushButton *addButton(QMessageBox &box, int id)
{
    switch (id) {
    case IDOK:
        return box.addButton(QMessageBox::Ok);
    case IDCANCEL:
        return box.addButton(QMessageBox::Cancel);
    case IDABORT:
        return box.addButton(QMessageBox::Abort);
    case IDRETRY:
        return box.addButton(QMessageBox::Retry);
    case IDIGNORE:
        return box.addButton(QMessageBox::Ignore);
    case IDYES:
        return box.addButton(QMessageBox::Yes);
    case IDNO:
        return box.addButton(QMessageBox::No);
    // Qt has no standard buttons for these two.
    case IDTRYAGAIN:
        return box.addButton(QCoreApplication::translate("QMessageBox", "&Try Again"),
                             QMessageBox::AcceptRole);
    case IDCONTINUE:
        return box.addButton(QCoreApplication::translate("QMessageBox", "&Continue"),
                             QMessageBox::AcceptRole);
    default:
        return nullptr;
    }
}

// The icon is a number within the masked bits, not a set of flags, so the masked value is compared
// whole.
QMessageBox::Icon iconOf(std::uint32_t style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// What Escape and closing the box choose: the refusing button of the group, or the only button.
int escapeAnswerOf(std::uint32_t style)
{
    const std::vector<int> buttons = messageBoxButtons(style);
    // The order is the preference: a group holding both IDCANCEL and IDNO gives IDCANCEL.
    for (int id : {IDCANCEL, IDNO, IDABORT}) {
        if (std::find(buttons.begin(), buttons.end(), id) != buttons.end())
            return id;
    }
    return buttons.empty() ? IDOK : buttons.front();
}

// The suite writes line breaks as CR LF; a label shows only LF as a break.
QString displayText(std::string_view bytes)
{
    QString text = fromWindows1252(bytes);
    // Pairs go first: "a\r\nb" becomes "a\nb", while replacing single CRs first would turn it into
    // two breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

int showInThisThread(const MessageBoxRequest &request)
{
    QMessageBox box;
    box.setWindowTitle(displayText(request.caption));
    // Texts come from files, the registry and other programs: a "<" in them is not markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(request.text));
    box.setIcon(iconOf(request.style));
    box.setWindowModality(Qt::ApplicationModal);
    if (request.style & (MB_SYSTEMMODAL | MB_TOPMOST))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);

    const int defaultAnswer = defaultMessageBoxAnswer(request.style);
    const int escapeAnswer = escapeAnswerOf(request.style);
    // Keeps the id beside each button, as the role cannot tell Try Again from Continue: both are
    // AcceptRole.
    std::vector<std::pair<QAbstractButton *, int>> buttons;
    for (int id : messageBoxButtons(request.style)) {
        QPushButton *button = addButton(box, id);
        if (!button)
            continue;
        buttons.emplace_back(button, id);
        if (id == defaultAnswer)
            box.setDefaultButton(button);
        if (id == escapeAnswer)
            box.setEscapeButton(button);
    }

    // The result of exec is not used, because for the custom buttons Qt gives an opaque value; the
    // clicked button is looked up instead.
    box.exec();
    if (QAbstractButton *chosen = box.clickedButton()) {
        for (const auto &[button, id] : buttons) {
            if (button == chosen)
                return id;
        }
    }
    // Ended without a click (the loop was told to quit): the refusing choice, never a "Yes" or
    // "OK" nobody gave.
    return escapeAnswer;
}

} // namespace

int showMessageBox(const MessageBoxRequest &request)
{
    // The cast also gives null for a QCoreApplication or QGuiApplication, which cannot show
    // widgets.
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application) {
        platform::debugOutput("message box without a window system: " + request.caption + ": "
                              + request.text);
        return defaultMessageBoxAnswer(request.style);
    }
    if (QThread::currentThread() == application->thread())
        return showInThisThread(request);
    // Preset so that the caller still gets the default answer if the call cannot be queued.
    int answer = defaultMessageBoxAnswer(request.style);
    // Capturing locals by reference works because this thread waits until the lambda has run. The
    // GUI thread must have returned above: a blocking call to itself would deadlock.
    QMetaObject::invokeMethod(
            application, [&request, &answer] { answer = showInThisThread(request); },
            Qt::BlockingQueuedConnection);
    return answer;
}

MessageBoxSink installMessageBoxSink()
{
    return platform::setMessageBoxSink(&showMessageBox);
}

} // namespace platform::qt
