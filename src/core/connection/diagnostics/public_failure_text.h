#pragma once

#include <QtCore/QString>

#include <functional>

class CommonPublicFailure;
class GrpcPublicFailure;

// Looks a public failure text up by key; fallback is the built-in Chinese.
using PublicFailureLookup = std::function<QString(const QString &key, const QString &fallback)>;
// The application installs the lookup of its current tables on every language
// change; without one the texts stay the built-in Chinese.
void setPublicFailureLookup(PublicFailureLookup lookup);
// The text of key in the interface language when localized, else the fallback.
QString publicFailureText(bool localized, const QString &key, const QString &fallback);

// A failure's message in the interface language (its message() stays the
// built-in Chinese, for logs).
QString localizedPublicMessage(const CommonPublicFailure &failure);
QString localizedPublicMessage(const GrpcPublicFailure &failure);

// Lines shared by both public failure shapes.
QString publicRetryLines(bool retryable, bool localized = false);
QString withDiagnosticId(const QString &text, int errorCode, bool localized = false);
