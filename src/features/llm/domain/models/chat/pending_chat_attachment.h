#pragma once

#include <QtCore/QString>

// A file, image or folder picked (or pasted) but not sent yet. The composer
// and the run guidance dialog both turn these into attachment messages.
struct PendingChatAttachment
{
    QString name;
    QString path;
    qint64 size = 0;
    QString mimeType;
    bool isImage = false;
    bool isFolder = false;

    bool operator==(const PendingChatAttachment &) const = default;
};

// By the text after the last "." (the whole name without one), case-blind;
// "application/octet-stream" for anything else.
QString guessAttachmentMimeType(const QString &name);
