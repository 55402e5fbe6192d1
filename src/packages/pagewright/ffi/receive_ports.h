#pragma once

#include <QtCore/QByteArray>

#include <functional>

// Receive ports for engine replies. The engine posts from any thread; the
// post copies the bytes and queues the port's handler on the event loop.
class ReceivePorts final
{
public:
    ReceivePorts() = delete;

    using Handler = std::function<void(const QByteArray &message)>;

    // Call on the event loop's thread; the handler runs there.
    static qint64 open(Handler handler);
    // Messages still queued for a closed port are dropped.
    static void close(qint64 port);
    static int openCount();

    // The host's message-posting function handed to the engine; message
    // points to a PdfEngineMessage.
    static bool post(int64_t port, void *message);
};
