#pragma once

#include "core/connection/base_grpc_service.h"

// The node agent's image conversions. This edition defines no operation.
class ConvertAdvancedGrpcService final : public BaseGrpcService
{
public:
    static ConvertAdvancedGrpcService &instance();

private:
    ConvertAdvancedGrpcService();
};

// Seam for conversions the node agent would perform; nothing calls it yet.
class AdvancedImageConvertExecutor
{
public:
    virtual ~AdvancedImageConvertExecutor() = default;
};

class GrpcAdvancedImageConvertExecutor final : public AdvancedImageConvertExecutor
{
public:
    explicit GrpcAdvancedImageConvertExecutor(
        ConvertAdvancedGrpcService &service = ConvertAdvancedGrpcService::instance())
        : m_service(service)
    {
    }

    ConvertAdvancedGrpcService &service() const { return m_service; }

private:
    ConvertAdvancedGrpcService &m_service;
};
