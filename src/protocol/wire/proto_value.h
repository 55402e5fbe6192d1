#pragma once

#include "protocol/wire/encoding.h"

// A protocol message held as a value: equal when its deterministic encodings
// are, so records that carry one can keep `operator== = default`.
template <typename Message>
struct ProtoValue
{
    Message message;

    bool operator==(const ProtoValue &other) const
    {
        return encodeDeterministic(message) == encodeDeterministic(other.message);
    }
};
