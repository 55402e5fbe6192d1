/*
 * Forwards reads and writes to QGuiApplication's clipboard and keeps no state, so a read sees the
 * present content; a QGuiApplication must exist.
 */
#include "platform/qt/qt_clipboard.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

QString QtClipboard::text() const
{
    return QGuiApplication::clipboard()->text();
}

void QtClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

QImage QtClipboard::image() const
{
    return QGuiApplication::clipboard()->image();
}

void QtClipboard::setImage(const QImage &image)
{
    QGuiApplication::clipboard()->setImage(image);
}

QList<QUrl> QtClipboard::urls() const
{
    // The clipboard owns this object, so it is used only within the call. A null one and one
    // without URLs both give an empty list.
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasUrls() ? mime->urls() : QList<QUrl>{};
}

QByteArray QtClipboard::data(const QString &mimeType) const
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    return mime ? mime->data(mimeType) : QByteArray{};
}

QStringList QtClipboard::mimeTypes() const
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    return mime ? mime->formats() : QStringList{};
}
