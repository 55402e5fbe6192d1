#pragma once

#include <memory>

// The documents and editors a lane has open, by the lane's handle ids.
class EngineDocuments
{
public:
    virtual ~EngineDocuments() = default;
};

std::unique_ptr<EngineDocuments> createEngineDocuments();
