/*
 * Creates the lane host, falling back to the process's shared engine when given no bindings, and
 * picks a default lane count.
 */
#include "packages/pagewright/runtime/host.h"

#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "packages/pagewright/runtime/native/host.h"

#include <QtCore/QThread>

#include <algorithm>

std::shared_ptr<LaneHost> createLaneHost(std::shared_ptr<PdfEngineBindings> bindings)
{
    return std::make_shared<NativeLaneHost>(bindings ? std::move(bindings) : PdfEngineBindings::shared());
}

int defaultLaneCount(int processors)
{
    // Half the processors, but at least two: 8 gives 4, while 1 or 3 gives 2.
    return std::max(2, processors / 2);
}

int defaultLaneCount()
{
    return defaultLaneCount(QThread::idealThreadCount());
}
