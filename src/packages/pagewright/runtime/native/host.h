#pragma once

#include "packages/pagewright/runtime/lane.h"

#include <memory>

class PdfEngineBindings;

// Starts lanes of the native engine; the first start hands the engine the
// host's post function.
class NativeLaneHost final : public LaneHost
{
public:
    explicit NativeLaneHost(std::shared_ptr<PdfEngineBindings> bindings);

    std::unique_ptr<Lane> spawn() override;

private:
    std::shared_ptr<PdfEngineBindings> m_bindings;
};
