#pragma once

#include "base/errors.h"

#include <exception>

// Base of the bridge's failures. Its text form is the concrete type's name,
// ": " and the message.
class PdfError : public AppException
{
public:
    using AppException::AppException;

    virtual QString typeName() const;
    QString toString() const;
};

// What the engine says made a job fail (its PdfEngineCause).
enum class PdfEngineErrorCause {
    unspecified,
    damaged,          // the document cannot be read
    passwordRequired, // the document needs a password
    sourceFailed,     // a read of the host's source failed
    sinkFailed,       // the host's sink refused a chunk
};

// The engine (or the reply decoder) reported a failure.
class PdfEngineError final : public PdfError
{
public:
    explicit PdfEngineError(QString message, PdfEngineErrorCause cause = PdfEngineErrorCause::unspecified);

    QString typeName() const override;
    PdfEngineErrorCause cause() const { return m_cause; }
    // The cause an error reply names by number; unspecified for one unknown here.
    static PdfEngineErrorCause causeFromWire(qint64 number);

private:
    PdfEngineErrorCause m_cause;
};

// The operation was cancelled. One shared instance serves every cancellation.
class PdfCancelled final : public PdfError
{
public:
    PdfCancelled();

    QString typeName() const override;
    static std::exception_ptr instance();
};

bool isPdfCancelled(const std::exception_ptr &error);
