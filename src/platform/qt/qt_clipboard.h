/*
 * Declares the Qt side of the Clipboard interface, covering text, images, URLs and raw data by
 * MIME type, without any members.
 */
#pragma once

#include "platform/clipboard.h"

// QGuiApplication's clipboard.
class QtClipboard final : public Clipboard
{
public:
    QString text() const override;
    void setText(const QString &text) override;
    QImage image() const override;
    void setImage(const QImage &image) override;
    QList<QUrl> urls() const override;
    QByteArray data(const QString &mimeType) const override;
    QStringList mimeTypes() const override;
};
