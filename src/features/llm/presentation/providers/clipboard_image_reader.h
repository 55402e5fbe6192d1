#pragma once

#include "features/llm/domain/models/chat/pending_chat_attachment.h"

#include <QCoro/QCoroTask>

#include <QtCore/QVariant>

#include <optional>

class MethodChannelRegistry;

// Asks the host for a picture on the clipboard over
// "tessaramundelion/clipboard_image". No handler, the host's failure or a
// path that no longer exists give none; a mistyped answer is thrown.
class PlatformClipboardImageReader final
{
public:
    // The process's registry unless one is given.
    explicit PlatformClipboardImageReader(const MethodChannelRegistry *registry = nullptr);

    QCoro::Task<std::optional<PendingChatAttachment>> readImage() const;

private:
    const MethodChannelRegistry *m_registry;
};

// The attachment an answer of the host names: name, size and type from the
// answer, else from the path, the file and the extension table. ArgumentError
// for a value of the wrong type.
std::optional<PendingChatAttachment> clipboardAnswerAttachment(const QVariant &answer);

// Whether the file lies in the host's clipboard folder (a picture the host
// wrote, never one of the user's own files that was copied).
bool isHostClipboardImage(const QString &path, const QString &folder);
// Deletes a pasted picture that was never sent, only from the host's folder.
void discardUnsentClipboardImage(const PendingChatAttachment &attachment);
