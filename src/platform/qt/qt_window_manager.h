/*
 * Keeps a guarded pointer to the window plus two flags, one read when a close event arrives and
 * one when the window moves.
 */
#pragma once

#include "platform/window_manager.h"

#include <QtCore/QPointer>

// Drives a top-level QWidget: watches its events for the signals and turns a
// prevented close into closeRequested().
class QtWindowManager final : public WindowManager
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtWindowManager)

public:
    explicit QtWindowManager(QObject *parent = nullptr);
    ~QtWindowManager() override;

    void attach(QWidget *window) override;

    QSize size() const override;
    void setSize(QSize size) override;
    QPoint position() const override;
    void setPosition(QPoint position) override;
    QRect bounds() const override;
    void setMinimumSize(QSize size) override;
    void setTitle(const QString &title) override;
    void center() override;

    bool isMaximized() const override;
    bool isFullScreen() const override;
    bool isVisible() const override;

    void setPreventClose(bool prevent) override;
    bool isPreventClose() const override;

    void show() override;
    void hide() override;
    void focus() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Not owned. QPointer turns null when the widget is destroyed, which the null checks in the
    // methods rely on.
    QPointer<QWidget> m_window;
    bool m_preventClose = false;
    // Set while a shown window still waits for its frame; center() works it out anew on each full
    // run.
    bool m_centreWhenFramed = false;
};
