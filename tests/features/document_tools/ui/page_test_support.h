#pragma once

#include "core/feedback/app_feedback_notifier.h"
#include "core/state/providers.h"
#include "support/fake_platform.h"
#include "support/screens.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

#include <optional>

// What the document tool page tests share.
namespace PageTestSupport {

// The clear button of a text diff side ("text_diff_left_panel" holds
// "text_diff_left_clear").
inline QToolButton *diffClearButton(const QWidget *panel)
{
    QString name = panel->objectName();
    return panel->findChild<QToolButton *>(name.replace(QStringLiteral("_panel"), QStringLiteral("_clear")));
}

// The loaded file's name a text diff side shows; empty while it shows none.
inline QString diffFileName(const QWidget *panel)
{
    QString name = panel->objectName();
    const auto *label =
        panel->findChild<QLabel *>(name.replace(QStringLiteral("_panel"), QStringLiteral("_file_name")));
    return label && !label->isHidden() ? label->text() : QString();
}

// Empties what an earlier test left in the scripted platform.
inline void resetPlatform(FakePlatform &platform)
{
    platform.preferences->values.clear();
    platform.filePicker->answers.clear();
    platform.filePicker->fileRequests.clear();
    platform.filePicker->saveRequests.clear();
    platform.clipboard->currentText.clear();
}

inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
    return path;
}

inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    return writeFile(dir.filePath(name), bytes);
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

// The id of the latest notice, 0 before any.
inline int noticeId(ProviderContainer &container)
{
    const std::optional<AppFeedbackEvent> event = notice(container);
    return event ? event->id : 0;
}

// Presses a start button and waits for the notice its run ends with.
inline void clickAndAwaitNotice(ProviderContainer &container, QAbstractButton *start, int timeout = 20000)
{
    const int before = noticeId(container);
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(noticeId(container) != before, timeout);
}

// The visible button of a tree with this tooltip (the pages' icon buttons
// carry no automation keys).
template <typename T = QAbstractButton>
T *buttonWithTip(QWidget *root, const QString &tip)
{
    for (T *button : root->findChildren<T *>()) {
        if (button->toolTip() == tip)
            return button;
    }
    return nullptr;
}

template <typename T = QAbstractButton>
T *buttonWithText(QWidget *root, const QString &text)
{
    for (T *button : root->findChildren<T *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace PageTestSupport
