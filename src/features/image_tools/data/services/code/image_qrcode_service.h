#pragma once

#include "features/image_tools/domain/models/image_code_models.h"

// Reads a QR code back from a picture file. Stateless, thread-safe,
// blocking: run it on a worker. Never throws.
// Pages reach it through imageQRCodeServiceProvider (a step). Takes a path; no
// cancel token: a run goes on to its end after its page closes, and the page
// drops the result.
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
