#pragma once

#include "features/image_tools/domain/models/image_code_models.h"

#include <QCoro/QCoroTask>

// Reads a QR code back from a picture file.
// Pages reach it through imageQRCodeServiceProvider.
class ImageQRCodeService
{
public:
    static ImageQRCodeService &instance();

    // decodeFile on a worker. No code found, or a picture that cannot be
    // read, is an answer (a record with its text), not a failure. Nothing stops
    // it: a run goes on to its end after its page closes, and the page
    // drops the result. Virtual so that a test's fake can hold the answer on a
    // FakeClock.
    virtual QCoro::Task<ImageQRCodeDecodeResult> decode(QString path) const;
    // Blocking, thread-safe; never throws.
    static ImageQRCodeDecodeResult decodeFile(const QString &path);

    // Pictures whose longest side is below this get a second, doubled try.
    static constexpr int retrySideLimit = 1000;

    virtual ~ImageQRCodeService() = default;

protected:
    ImageQRCodeService() = default;
};
