#pragma once

#include "features/image_tools/domain/models/image_code_models.h"

// Reads a QR code back from a picture file. Stateless, thread-safe,
// blocking: run it on a worker. Never throws.
class ImageQRCodeService final
{
public:
    static ImageQRCodeService &instance();

    ImageQRCodeDecodeResult decodeFile(const QString &path) const;

    // Pictures whose longest side is below this get a second, doubled try.
    static constexpr int retrySideLimit = 1000;

private:
    ImageQRCodeService() = default;
};
