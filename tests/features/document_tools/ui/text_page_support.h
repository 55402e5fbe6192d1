#pragma once

#include "core/feedback/app_feedback_notifier.h"
#include "core/state/providers.h"
#include "support/screens.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <optional>

// What the text tool page tests share.
namespace TextPageSupport {

inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
    return path;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lets posted layout requests run, so a picture shows the layout that the
// last change asked for.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

inline bool shootSettled(QWidget *widget, const QString &name)
{
    settle();
    return Screens::shoot(widget, name);
}

inline std::optional<AppFeedbackEvent> notice(ProviderContainer &container)
{
    return container.read(appFeedbackProvider);
}

// The visible button of a tree with this tooltip (the pages' icon buttons
// carry no automation keys).
template <typename T = QAbstractButton> T *buttonWithTip(QWidget *root, const QString &tip)
{
    for (T *button : root->findChildren<T *>()) {
        if (button->toolTip() == tip)
            return button;
    }
    return nullptr;
}

template <typename T = QAbstractButton> T *buttonWithText(QWidget *root, const QString &text)
{
    for (T *button : root->findChildren<T *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace TextPageSupport
