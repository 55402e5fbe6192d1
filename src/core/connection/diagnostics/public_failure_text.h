#pragma once

#include <QtCore/QString>

// Lines shared by both public failure shapes.
QString publicRetryLines(bool retryable);
QString withDiagnosticId(const QString &text, int errorCode);
