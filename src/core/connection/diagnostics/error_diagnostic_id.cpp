/*
 * Turns an error code into a printable id: 7 gives QX-0007.
 */
#include "core/connection/diagnostics/error_diagnostic_id.h"

QString stableDiagnosticId(int errorCode)
{
    const int code = errorCode == 0 ? 2000 : errorCode;
    return QStringLiteral("QX-%1").arg(code, 4, 10, QLatin1Char('0'));
}
