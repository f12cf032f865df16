#include "viewer/controls/screen_areas.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

std::vector<ScreenArea> WorkAreas()
{
    std::vector<ScreenArea> screens;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect g = screen->availableGeometry();
        screens.push_back({g.x(), g.y(), g.width(), g.height()});
    }
    return screens;
}
