#pragma once

#include "base/errors.h"

#include <exception>

// A provider's build failure passed on with the provider it came from. The
// container itself rethrows a failure as it is; code that wraps one for
// context uses this form, and code that classifies failures looks through it
// with rootProviderError.
class ProviderBuildError final : public AppException
{
public:
    explicit ProviderBuildError(std::exception_ptr inner, const QString &providerName = {});

    const std::exception_ptr &inner() const noexcept { return m_inner; }

private:
    std::exception_ptr m_inner;
};

// The failure inside any number of ProviderBuildError wrappers; a wrapper
// around nothing, or around itself, is its own root.
std::exception_ptr rootProviderError(std::exception_ptr error);
