/*
 * Builds the one shared service on first use and passes its name to the base class.
 */
#include "features/convert/data/services/convert_advanced_grpc_service.h"

ConvertAdvancedGrpcService &ConvertAdvancedGrpcService::instance()
{
    static ConvertAdvancedGrpcService service;
    return service;
}

ConvertAdvancedGrpcService::ConvertAdvancedGrpcService()
    : BaseGrpcService(QStringLiteral("ConvertAdvancedGrpcService"))
{
}
