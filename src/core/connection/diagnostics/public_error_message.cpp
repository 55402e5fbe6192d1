#include "core/connection/diagnostics/public_error_message.h"

// Until the service connection lands every error is a local one, and local
// errors all map to the generic internal failure.
QString publicErrorMessage(const std::exception_ptr &)
{
    return QStringLiteral("服务未能完成请求，无法确认操作是否完成。请刷新状态；若问题持续，请联系支持\n"
                          "数据状态：结果需要刷新确认，已有结果不会仅因本提示被删除。\n"
                          "自动重试：不会自动重复提交本次操作。\n"
                          "下一步：按上方提示修正条件；问题持续时携带诊断编号联系支持。"
                          "（诊断编号：QX-2000）");
}
