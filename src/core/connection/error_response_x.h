#pragma once

#include "tessaramundelion/client/common/error.pb.h"

// True when a response carries an error record whose code is neither
// unspecified nor success.
template <typename Response>
bool hasFailure(const Response &response)
{
    if (!response.has_error())
        return false;
    const auto code = response.error().code();
    return code != tessaramundelion::client::common::ERROR_CODE_UNSPECIFIED
           && code != tessaramundelion::client::common::ERROR_CODE_SUCCESS;
}
