#pragma once

// The generated assistant messages, with short aliases for their namespaces.
#include "tessaramundelion/facade/llm/llm.pb.h"
#include "tessaramundelion/facade/route/route.pb.h"

namespace llmpb = tessaramundelion::facade::llm;
namespace routepb = tessaramundelion::facade::route;
