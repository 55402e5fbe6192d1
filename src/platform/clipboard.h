#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtGui/QImage>

// The system clipboard.
class Clipboard
{
public:
    virtual ~Clipboard() = default;

    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
    // A null image when the clipboard holds none.
    virtual QImage image() const = 0;
    virtual void setImage(const QImage &image) = 0;
    // The URLs on the clipboard (copied files are file URLs), in order.
    virtual QList<QUrl> urls() const = 0;
    // The raw bytes of one format ("image/png"); empty when absent.
    virtual QByteArray data(const QString &mimeType) const = 0;
    // The formats on offer, as the owner lists them.
    virtual QStringList mimeTypes() const = 0;
};
