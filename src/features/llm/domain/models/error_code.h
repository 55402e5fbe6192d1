#pragma once

// The protocol's error code, declared without the generated header so the
// domain headers stay light; the generated enum has the same fixed base type.
namespace tessaramundelion::client::common {
enum ErrorCode : int;
}

using LlmErrorCode = tessaramundelion::client::common::ErrorCode;
