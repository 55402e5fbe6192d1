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

// The engine (or the reply decoder) reported a failure.
class PdfEngineError final : public PdfError
{
public:
    using PdfError::PdfError;

    QString typeName() const override;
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
