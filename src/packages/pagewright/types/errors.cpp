#include "packages/pagewright/types/errors.h"

QString PdfError::typeName() const
{
    return QStringLiteral("PdfError");
}

QString PdfError::toString() const
{
    return typeName() + QStringLiteral(": ") + message();
}

QString PdfEngineError::typeName() const
{
    return QStringLiteral("PdfEngineError");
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
    static const std::exception_ptr shared = std::make_exception_ptr(PdfCancelled());
    return shared;
}

bool isPdfCancelled(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const PdfCancelled &) {
        return true;
    } catch (...) {
        return false;
    }
}
