#include "protocol/environment/install_plan.h"

#include "protocol/wire/enum_read.h"

#include <QtCore/QUrl>

#include <algorithm>

using namespace tessaramundelion::facade::environment;

namespace {

QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

// A shown argument that holds white space is quoted, so the plan reads as the
// command that runs.
QString shownArgument(const QString &argument)
{
    if (!std::any_of(argument.begin(), argument.end(), [](QChar c) { return c.isSpace(); }))
        return argument;
    QString escaped = argument;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

InstallPlanReading readInstallPlan(const SoftwareInstallPlanResponse &plan, const QString &fallbackMessage)
{
    InstallPlanReading reading;
    if (!plan.success()) {
        reading.failed = true;
        const QString message = text(plan.error_message());
        reading.failureMessage = message.isEmpty() ? fallbackMessage : message;
        return reading;
    }
    for (const auto &step : plan.steps()) {
        const auto kind = readEnum(step.kind());
        if (kind == SOFTWARE_INSTALL_STEP_KIND_USER_ACTION) {
            reading.needsUser = true;
            if (const QString guidance = text(step.guidance()); !guidance.isEmpty())
                reading.userGuidance.append(guidance);
            continue;
        }
        if (kind != SOFTWARE_INSTALL_STEP_KIND_SKIP)
            reading.work.push_back(step);
    }
    reading.registriesToCheck = registryTypesForSteps(reading.work);
    return reading;
}

QString installGuidanceText(const InstallPlanReading &reading, const QString &fallback)
{
    return reading.userGuidance.isEmpty() ? fallback : reading.userGuidance.join(u'\n');
}

std::vector<SoftwareRegistryType> registryTypesForSteps(const std::vector<SoftwareInstallStep> &steps)
{
    std::vector<SoftwareRegistryType> types;
    for (const auto &step : steps) {
        SoftwareRegistryType type = SOFTWARE_REGISTRY_TYPE_UNSPECIFIED;
        if (step.package_manager() == "npm")
            type = SOFTWARE_REGISTRY_TYPE_NPM;
        else if (step.package_manager() == "pip")
            type = SOFTWARE_REGISTRY_TYPE_PIP;
        if (type != SOFTWARE_REGISTRY_TYPE_UNSPECIFIED && std::find(types.begin(), types.end(), type) == types.end())
            types.push_back(type);
    }
    return types;
}

QString planMessage(const std::vector<SoftwareInstallStep> &steps, const PlanMessageTexts &texts)
{
    QStringList lines{texts.header, QString()};
    for (const auto &step : steps) {
        QStringList arguments;
        for (const std::string &argument : step.args())
            arguments.append(shownArgument(text(argument)));
        lines.append(QStringLiteral("- ") + text(step.component_name()) + QStringLiteral(": ") + text(step.command()) +
                     QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
    }
    lines.append(QString());
    lines.append(texts.footer);
    return lines.join(u'\n');
}

QString registryFailureMessage(const google::protobuf::RepeatedPtrField<SoftwareRegistryCheckResult> &results,
                               const RegistryFailureTexts &texts)
{
    QStringList lines;
    for (const auto &result : results) {
        if (result.success())
            continue;
        const QString reason = text(result.error_message());
        lines.append(text(result.endpoint().name()) + QStringLiteral(": ") + (reason.isEmpty() ? texts.noReason : reason));
    }
    return lines.isEmpty() ? texts.noFailedResult : lines.join(u'\n');
}

std::vector<SoftwareRegistryEndpoint> mirrorEndpoints(const CheckSoftwareRegistryResponse &checked)
{
    std::vector<SoftwareRegistryEndpoint> endpoints;
    for (const auto &result : checked.results()) {
        // Packages from a plain-http source could be altered on the way.
        const QUrl url(text(result.endpoint().url()), QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty())
            endpoints.push_back(result.endpoint());
    }
    return endpoints;
}

GetSoftwareInstallPlanRequest installPlanRequest(const QStringList &names)
{
    GetSoftwareInstallPlanRequest request;
    for (const QString &name : names)
        request.add_components(name.toStdString());
    return request;
}

CheckSoftwareRegistryRequest checkRegistryRequest(const std::vector<SoftwareRegistryType> &types, bool tryMirrors)
{
    CheckSoftwareRegistryRequest request;
    for (SoftwareRegistryType type : types)
        request.add_types(type);
    request.set_try_mirrors(tryMirrors);
    return request;
}

SaveSoftwareRegistryConfigRequest saveRegistryConfigRequest(const std::vector<SoftwareRegistryEndpoint> &endpoints)
{
    SaveSoftwareRegistryConfigRequest request;
    for (const auto &endpoint : endpoints)
        *request.add_endpoints() = endpoint;
    return request;
}

InstallSoftwareRequest installSoftwareRequest(const QStringList &names,
                                              const std::vector<SoftwareRegistryEndpoint> &endpoints,
                                              const std::vector<SoftwareInstallStep> &steps)
{
    InstallSoftwareRequest request;
    for (const QString &name : names)
        request.add_components(name.toStdString());
    for (const auto &endpoint : endpoints)
        *request.add_endpoints() = endpoint;
    for (const auto &step : steps)
        *request.add_steps() = step;
    return request;
}
