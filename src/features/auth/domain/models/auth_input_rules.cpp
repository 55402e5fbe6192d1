#include "features/auth/domain/models/auth_input_rules.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

bool isValidAuthEmail(const QString &text)
{
    // Anchored on the whole text: "$" alone would also accept a final newline.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[^\\s@]+@[^\\s@]+\\.[^\\s@]+")),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(text).hasMatch();
}

QString normalizedAuthReturnTo(const QString &returnTo)
{
    const QString home = QStringLiteral("/");
    const QString trimmed = returnTo.trimmed();
    if (trimmed.isEmpty() || !trimmed.startsWith(QLatin1Char('/')) || trimmed.startsWith(QLatin1String("//")))
        return home;
    const QUrl url(trimmed, QUrl::StrictMode);
    // The decoded path, so an escaped spelling of this page cannot loop back to it.
    if (!url.isValid() || url.path() == QLatin1String("/auth/required"))
        return home;
    return trimmed;
}
