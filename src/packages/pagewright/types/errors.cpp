/*
 * Gives the bridge's failures their names and text, maps the engine's cause numbers to the enum,
 * and tells cancellations from real errors. Callers holding only an exception pointer use
 * isPdfCancelled for that last step.
 */
#include "packages/pagewright/types/errors.h"

#include "platform/pdf_engine/pdf_engine.h"

#include <utility>

QString PdfError::typeName() const
{
    return QStringLiteral("PdfError");
}

QString PdfError::toString() const
{
    // typeName is virtual, so a cancellation reads "PdfCancelled: Operation cancelled" even
    // through a PdfError reference.
    return typeName() + QStringLiteral(": ") + message();
}

PdfEngineError::PdfEngineError(QString message, PdfEngineErrorCause cause)
    : PdfError(std::move(message))
    , m_cause(cause)
{
}

QString PdfEngineError::typeName() const
{
    return QStringLiteral("PdfEngineError");
}

PdfEngineErrorCause PdfEngineError::causeFromWire(qint64 number)
{
    switch (number) {
    case PDF_ENGINE_CAUSE_DAMAGED:
        return PdfEngineErrorCause::damaged;
    case PDF_ENGINE_CAUSE_PASSWORD:
        return PdfEngineErrorCause::passwordRequired;
    case PDF_ENGINE_CAUSE_SOURCE_FAILED:
        return PdfEngineErrorCause::sourceFailed;
    case PDF_ENGINE_CAUSE_SINK_FAILED:
        return PdfEngineErrorCause::sinkFailed;
    default:
        return PdfEngineErrorCause::unspecified;
    }
}

PdfCancelled::PdfCancelled()
    : PdfError(QStringLiteral("Operation cancelled"))
{
}

QString PdfCancelled::typeName() const
{
    return QStringLiteral("PdfCancelled");
}

std::exception_ptr PdfCancelled::instance()
{
    // Built on the first call, with initialization that is safe across threads. Later calls return
    // a pointer to the same exception object.
    static const std::exception_ptr shared = std::make_exception_ptr(PdfCancelled());
    return shared;
}

bool isPdfCancelled(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        // An exception pointer reveals its type only when rethrown. Matching by type also accepts
        // a PdfCancelled other than the shared instance.
        std::rethrow_exception(error);
    } catch (const PdfCancelled &) {
        return true;
    } catch (...) {
        return false;
    }
}
