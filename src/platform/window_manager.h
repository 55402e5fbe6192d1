#pragma once

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>

class QWidget;

// The one main window. Sizes are the window's content size and positions its
// frame's top-left corner, both in logical pixels, so saving the bounds and
// applying them again gives the same window.
class WindowManager : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowManager)

public:
    explicit WindowManager(QObject *parent = nullptr);
    ~WindowManager() override;

    // The window this manager drives; the caller keeps ownership.
    virtual void attach(QWidget *window) = 0;

    virtual QSize size() const = 0;
    virtual void setSize(QSize size) = 0;
    virtual QPoint position() const = 0;
    virtual void setPosition(QPoint position) = 0;
    // Position and size together.
    virtual QRect bounds() const = 0;
    virtual void setMinimumSize(QSize size) = 0;
    virtual void setTitle(const QString &title) = 0;
    // Centres the window on the screen it is on (the primary one before it shows).
    virtual void center() = 0;

    virtual bool isMaximized() const = 0;
    virtual bool isFullScreen() const = 0;
    virtual bool isVisible() const = 0;

    // While on, a close request does not close the window: closeRequested()
    // is emitted instead and the application decides.
    virtual void setPreventClose(bool prevent) = 0;
    virtual bool isPreventClose() const = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;

Q_SIGNALS:
    void moved();
    void resized();
    void maximized();
    void unmaximized();
    void closeRequested();
};
