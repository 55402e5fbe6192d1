/*
 * Builds one named pool of at least two threads on first use and never deletes it.
 */
#include "core/async/background.h"

#include "core/debug/keys/core.h"

#include <QtCore/QThreadPool>

QThreadPool *backgroundPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setObjectName(MCPDebugKeys::background());
        p->setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
        return p;
    }();
    return pool;
}
