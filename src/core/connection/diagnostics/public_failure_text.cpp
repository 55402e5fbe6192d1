#include "core/connection/diagnostics/public_failure_text.h"

#include "core/connection/diagnostics/error_diagnostic_id.h"

QString publicRetryLines(bool retryable)
{
    if (retryable)
        return QStringLiteral("自动重试：不会自动重复提交；确认当前状态后可以手动重试。\n"
                              "下一步：先刷新状态，再决定是否重试或联系支持。");
    return QStringLiteral("自动重试：不会自动重复提交本次操作。\n"
                          "下一步：按上方提示修正条件；问题持续时携带诊断编号联系支持。");
}

QString withDiagnosticId(const QString &text, int errorCode)
{
    return text + QStringLiteral("（诊断编号：") + stableDiagnosticId(errorCode) + QStringLiteral("）");
}
