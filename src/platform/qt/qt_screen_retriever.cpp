/*
 * Copies Qt's live screen objects into plain ScreenInfo values, so a caller holds a snapshot that
 * does not follow later display changes.
 */
#include "platform/qt/qt_screen_retriever.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace {

ScreenInfo screenInfoOf(const QScreen *screen)
{
    return ScreenInfo{screen->name(), screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio(),
                      screen == QGuiApplication::primaryScreen()};
}

} // namespace

QList<ScreenInfo> QtScreenRetriever::screens() const
{
    QList<ScreenInfo> result;
    for (const QScreen *screen : QGuiApplication::screens())
        result << screenInfoOf(screen);
    return result;
}

std::optional<ScreenInfo> QtScreenRetriever::primaryScreen() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Qt has no primary screen while no display is attached, and screenInfoOf() dereferences its
    // argument.
    if (!screen)
        return std::nullopt;
    return screenInfoOf(screen);
}
