/*
 * Supplies the wording shared by the public failure messages, in built-in Chinese or through a
 * lookup the application installs. Each text passes through publicFailureText, which returns the
 * fallback when localized is false or no lookup is set. The installed lookup is the only shared
 * state, and lookupLock guards both its replacement and its copying.
 */
#include "core/connection/diagnostics/public_failure_text.h"

#include "core/connection/diagnostics/error_diagnostic_id.h"

#include <QtCore/QMutex>

namespace {
QMutex lookupLock;
PublicFailureLookup &installedLookup()
{
    static PublicFailureLookup lookup;
    return lookup;
}
} // namespace

void setPublicFailureLookup(PublicFailureLookup lookup)
{
    const QMutexLocker locker(&lookupLock);
    installedLookup() = std::move(lookup);
}

QString publicFailureText(bool localized, const QString &key, const QString &fallback)
{
    if (!localized)
        return fallback;
    // The lookup is copied under the lock and called after its release. Called under the lock, a
    // lookup that itself came back here would deadlock, as QMutex is not recursive.
    PublicFailureLookup lookup;
    {
        const QMutexLocker locker(&lookupLock);
        lookup = installedLookup();
    }
    return lookup ? lookup(key, fallback) : fallback;
}

QString publicRetryLines(bool retryable, bool localized)
{
    const auto text = [localized](const char *key, const QString &fallback) {
        return publicFailureText(localized, QString::fromLatin1(key), fallback);
    };
    if (retryable)
        return text("common.public_failure.retry.manual",
                    QStringLiteral("自动重试：不会自动重复提交；确认当前状态后可以手动重试。"))
               + QLatin1Char('\n')
               + text("common.public_failure.next.refresh",
                      QStringLiteral("下一步：先刷新状态，再决定是否重试或联系支持。"));
    return text("common.public_failure.retry.none", QStringLiteral("自动重试：不会自动重复提交本次操作。"))
           + QLatin1Char('\n')
           + text("common.public_failure.next.fix",
                  QStringLiteral("下一步：按上方提示修正条件；问题持续时携带诊断编号联系支持。"));
}

QString withDiagnosticId(const QString &text, int errorCode, bool localized)
{
    // A translation has to keep the {id} placeholder; without it, replace finds nothing and the
    // message carries no id.
    return text
           + publicFailureText(localized, QStringLiteral("common.public_failure.diagnostic_id"),
                               QStringLiteral("（诊断编号：{id}）"))
                 .replace(QStringLiteral("{id}"), stableDiagnosticId(errorCode));
}
