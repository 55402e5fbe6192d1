/*
 * Builds the message of a wrapped build failure, and peels such wrappers off again until an
 * exception of another kind is left.
 */
#include "core/state/provider_build_error.h"

ProviderBuildError::ProviderBuildError(std::exception_ptr inner, const QString &providerName)
    : AppException(providerName.isEmpty() ? QStringLiteral("provider build failed")
                                          : QStringLiteral("provider build failed: ") + providerName)
    , m_inner(std::move(inner))
{
}

std::exception_ptr rootProviderError(std::exception_ptr error)
{
    while (error) {
        std::exception_ptr inner;
        try {
            std::rethrow_exception(error);
        } catch (const ProviderBuildError &wrapper) {
            inner = wrapper.inner();
        } catch (...) {
            return error;
        }
        // Going on with a null inner would lose the wrapper and return null; a wrapper holding
        // itself would loop forever.
        if (!inner || inner == error)
            return error;
        error = inner;
    }
    return error;
}
