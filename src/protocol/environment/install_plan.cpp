#include "protocol/environment/install_plan.h"

#include "protocol/wire/enum_read.h"

using namespace tessaramundelion::facade::environment;

InstallPlanReading readInstallPlan(const SoftwareInstallPlanResponse &plan, const QString &fallbackMessage)
{
    InstallPlanReading reading;
    if (!plan.success()) {
        reading.failed = true;
        const QString message = QString::fromStdString(plan.error_message());
        reading.failureMessage = message.isEmpty() ? fallbackMessage : message;
        return reading;
    }
    for (const auto &step : plan.steps()) {
        const auto kind = readEnum(step.kind());
        if (kind == SOFTWARE_INSTALL_STEP_KIND_USER_ACTION) {
            const QString guidance = QString::fromStdString(step.guidance());
            if (!guidance.isEmpty())
                reading.userGuidance.append(guidance);
        }
        if (kind == SOFTWARE_INSTALL_STEP_KIND_SKIP)
            continue;
        reading.work.push_back(step);
        if (step.package_manager() == "npm")
            reading.registriesToCheck.insert(SOFTWARE_REGISTRY_TYPE_NPM);
        else if (step.package_manager() == "pip")
            reading.registriesToCheck.insert(SOFTWARE_REGISTRY_TYPE_PIP);
    }
    return reading;
}

QString installGuidanceText(const InstallPlanReading &reading)
{
    return reading.userGuidance.join(u'\n');
}

SaveSoftwareRegistryConfigRequest saveRegistryConfigRequest(const CheckSoftwareRegistryResponse &checked)
{
    SaveSoftwareRegistryConfigRequest request;
    for (const auto &result : checked.results()) {
        if (result.success() && !result.endpoint().url().empty())
            request.add_endpoints()->CopyFrom(result.endpoint());
    }
    return request;
}

QString registryCheckFailureText(const SoftwareRegistryCheckResult &result)
{
    QString reason = QString::fromStdString(result.error_message());
    if (reason.isEmpty())
        reason = QStringLiteral("连接失败");
    return QString::fromStdString(result.endpoint().name()) + QStringLiteral(": ") + reason;
}
