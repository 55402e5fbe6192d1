/*
 * Carries engine messages from whatever thread posts them to handlers on the application's event
 * loop. One mutex guards a process-wide table of handlers by port number. A post copies its bytes
 * and queues a call, which looks the port up again and runs the handler with the lock released, so
 * a handler may open or close ports itself.
 */
#include "packages/pagewright/ffi/receive_ports.h"

#include "platform/pdf_engine/pdf_engine.h"

#include <QtCore/QCoreApplication>

#include <map>
#include <memory>
#include <mutex>

namespace {
struct Registry
{
    std::mutex mutex;
    std::map<qint64, std::shared_ptr<ReceivePorts::Handler>> ports;
    qint64 next = 1;
};

Registry &registry()
{
    static Registry r;
    return r;
}

// The shared pointer keeps a handler alive while it runs, even if it closes its own port.
std::shared_ptr<ReceivePorts::Handler> handlerOf(qint64 port)
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.ports.find(port);
    return it == r.ports.end() ? nullptr : it->second;
}
} // namespace

qint64 ReceivePorts::open(Handler handler)
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    // Numbers count up from 1 and are not reused, so a late message cannot reach a newer port's
    // handler.
    const qint64 port = r.next++;
    r.ports[port] = std::make_shared<Handler>(std::move(handler));
    return port;
}

void ReceivePorts::close(qint64 port)
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    r.ports.erase(port);
}

int ReceivePorts::openCount()
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    return int(r.ports.size());
}

bool ReceivePorts::post(int64_t port, void *message)
{
    // True means queued, not handled.
    if (!handlerOf(port))
        return false;
    QByteArray bytes;
    if (const auto *m = static_cast<const PdfEngineMessage *>(message); m && m->data)
        bytes = QByteArray(reinterpret_cast<const char *>(m->data), qsizetype(m->length));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [port, bytes] {
            // Looked up again: the port may have closed while this was queued.
            if (const auto handler = handlerOf(port))
                (*handler)(bytes);
        },
        Qt::QueuedConnection);
    return true;
}
