/*
 * Starts an engine lane once the post callback is in place, and wraps its id in a NativeLane that
 * shares the bindings.
 */
#include "packages/pagewright/runtime/native/host.h"

#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "packages/pagewright/runtime/native/lane.h"

NativeLaneHost::NativeLaneHost(std::shared_ptr<PdfEngineBindings> bindings)
    : m_bindings(std::move(bindings))
{
}

std::unique_ptr<Lane> NativeLaneHost::spawn()
{
    m_bindings->ensurePostCallback();
    const qint64 id = m_bindings->laneSpawn();
    return std::make_unique<NativeLane>(m_bindings, id);
}
