/*
 * Builds the progress window and feeds its gauge. The constructor fixes the layout and starts the
 * gauge at the default minimum; the owner then calls SetRange() and reports progress through
 * SetValue(), which drops values outside the kept bounds.
 */
#include "datamodel/gui/gauge_window.h"

#include "platform/qt/windows1252.h"

#include <QGuiApplication>
#include <QScreen>

GaugeBar::GaugeBar(const QString &title, QWidget *parent)
    : QProgressBar(parent)
    , title_(title)
{ }

GaugeWindow::GaugeWindow(QWidget *parent, std::string_view title, bool topmost)
    : QWidget(parent)
    , title_(title)
{
    // CustomizeWindowHint switches off the default title bar hints, so only the title asked for
    // here remains.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (topmost)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setWindowTitle(QStringLiteral("In Process"));

    // Centred across the screen and a little above its middle.
    QSize screen(Width, Height);
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screen = primary->geometry().size();
    // 175 exceeds Height, which lifts the window: on a 1920 by 1080 screen its top lands at 452,
    // not at 490.
    setGeometry((screen.width() - Width) / 2, (screen.height() - 175) / 2, Width, Height);

    gauge_ = new GaugeBar(platform::qt::fromWindows1252(title_), this);
    gauge_->setObjectName(QString::number(GaugeId));
    gauge_->setOrientation(Qt::Horizontal);
    gauge_->setTextVisible(true);
    gauge_->setAlignment(Qt::AlignCenter);
    gauge_->setContentsMargins(1, 1, 1, 1);
    gauge_->setGeometry(5, 15, 388, 50);
    gauge_->setRange(minimum_, maximum_);
    gauge_->setValue(minimum_);
}

GaugeWindow::~GaugeWindow() = default;

void GaugeWindow::SetRange(std::int16_t minimum, std::int16_t maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
    gauge_->setRange(minimum, maximum);
}

void GaugeWindow::SetValue(int value)
{
    if (value < minimum_ || value > maximum_)
        return;
    gauge_->setValue(value);
}
