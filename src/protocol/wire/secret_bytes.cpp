#include "protocol/wire/secret_bytes.h"

namespace {

// Volatile stores so the compiler cannot drop the writes to a dying buffer.
void zero(char *data, size_t size)
{
    volatile char *bytes = data;
    for (size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

} // namespace

void wipeSecret(std::string &bytes)
{
    zero(bytes.data(), bytes.size());
    bytes.clear();
}

void wipeSecret(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        zero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}
