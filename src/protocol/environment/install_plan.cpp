/*
 * Reads a software install plan, puts it into words for the user and builds the requests around
 * it. readInstallPlan splits the steps into guidance for the user and work to run, and
 * registryTypesForSteps derives from that work which registries to check. The check results feed
 * registryFailureMessage and mirrorEndpoints, whose endpoints fit the save and install requests.
 * The functions share no state, so the caller carries the results from one to the next.
 */
#include "protocol/environment/install_plan.h"

#include "protocol/wire/enum_read.h"

#include <QtCore/QUrl>

#include <algorithm>

namespace environmentpb = tessaramundelion::facade::environment;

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
    // Backslashes must be doubled first; the other way round, the one added before a quote would
    // be doubled as well. The argument a "b" is shown as "a \"b\"".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

// Callers need to look at failed first: a failed plan returns early with only the flag and the
// message filled in, and its steps are not read.
InstallPlanReading readInstallPlan(const environmentpb::SoftwareInstallPlanResponse &plan,
                                   const QString &fallbackMessage)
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
        // needsUser is set even when the step has no guidance text, so an empty userGuidance does
        // not mean that nothing is asked of the user. installGuidanceText covers that case with
        // its fallback.
        if (kind == environmentpb::SOFTWARE_INSTALL_STEP_KIND_USER_ACTION) {
            reading.needsUser = true;
            if (const QString guidance = text(step.guidance()); !guidance.isEmpty())
                reading.userGuidance.append(guidance);
            continue;
        }
        // Tested by exclusion: any kind other than user action and skip counts as work, in the
        // order of the plan.
        if (kind != environmentpb::SOFTWARE_INSTALL_STEP_KIND_SKIP)
            reading.work.push_back(step);
    }
    // Has to follow the loop, since it needs the complete work list; skipped and user steps
    // therefore ask for no registry check.
    reading.registriesToCheck = registryTypesForSteps(reading.work);
    return reading;
}

QString installGuidanceText(const InstallPlanReading &reading, const QString &fallback)
{
    return reading.userGuidance.isEmpty() ? fallback : reading.userGuidance.join(u'\n');
}

// Manager names must match exactly, and a step with any other manager adds nothing. The search
// keeps each type once, in order of first use: pip, npm, pip gives PIP, NPM.
std::vector<environmentpb::SoftwareRegistryType> registryTypesForSteps(
    const std::vector<environmentpb::SoftwareInstallStep> &steps)
{
    std::vector<environmentpb::SoftwareRegistryType> types;
    for (const auto &step : steps) {
        environmentpb::SoftwareRegistryType type = environmentpb::SOFTWARE_REGISTRY_TYPE_UNSPECIFIED;
        if (step.package_manager() == "npm")
            type = environmentpb::SOFTWARE_REGISTRY_TYPE_NPM;
        else if (step.package_manager() == "pip")
            type = environmentpb::SOFTWARE_REGISTRY_TYPE_PIP;
        if (type != environmentpb::SOFTWARE_REGISTRY_TYPE_UNSPECIFIED
            && std::find(types.begin(), types.end(), type) == types.end())
            types.push_back(type);
    }
    return types;
}

// The text is for display only; installSoftwareRequest carries the steps themselves. A component
// Foo with command npm and the arguments install and a b reads: - Foo: npm install "a b". The
// empty strings become blank lines after the header and before the footer.
QString planMessage(const std::vector<environmentpb::SoftwareInstallStep> &steps, const PlanMessageTexts &texts)
{
    QStringList lines{texts.header, QString()};
    for (const auto &step : steps) {
        QStringList arguments;
        for (const std::string &argument : step.args())
            arguments.append(shownArgument(text(argument)));
        lines.append(QStringLiteral("- ") + text(step.component_name()) + QStringLiteral(": ") + text(step.command())
                     + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
    }
    lines.append(QString());
    lines.append(texts.footer);
    return lines.join(u'\n');
}

QString registryFailureMessage(
    const google::protobuf::RepeatedPtrField<environmentpb::SoftwareRegistryCheckResult> &results,
    const RegistryFailureTexts &texts)
{
    QStringList lines;
    for (const auto &result : results) {
        if (result.success())
            continue;
        const QString reason = text(result.error_message());
        lines.append(text(result.endpoint().name()) + QStringLiteral(": ")
                     + (reason.isEmpty() ? texts.noReason : reason));
    }
    // No lines means that no result failed, which is also so for an empty result list; the caller
    // then gets a text of its own and not an empty message.
    return lines.isEmpty() ? texts.noFailedResult : lines.join(u'\n');
}

std::vector<environmentpb::SoftwareRegistryEndpoint> mirrorEndpoints(
    const environmentpb::CheckSoftwareRegistryResponse &checked)
{
    std::vector<environmentpb::SoftwareRegistryEndpoint> endpoints;
    for (const auto &result : checked.results()) {
        // Packages from a plain-http source could be altered on the way.
        const QUrl url(text(result.endpoint().url()), QUrl::StrictMode);
        // StrictMode makes a malformed address invalid where the default mode would try to repair
        // it. QUrl gives the scheme in lower case, so "HTTPS" passes as well.
        if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty())
            endpoints.push_back(result.endpoint());
    }
    return endpoints;
}

environmentpb::GetSoftwareInstallPlanRequest installPlanRequest(const QStringList &names)
{
    environmentpb::GetSoftwareInstallPlanRequest request;
    for (const QString &name : names)
        request.add_components(name.toStdString());
    return request;
}

environmentpb::CheckSoftwareRegistryRequest checkRegistryRequest(
    const std::vector<environmentpb::SoftwareRegistryType> &types, bool tryMirrors)
{
    environmentpb::CheckSoftwareRegistryRequest request;
    // Types are sent as given, duplicates included; registryTypesForSteps already returns distinct
    // ones.
    for (environmentpb::SoftwareRegistryType type : types)
        request.add_types(type);
    request.set_try_mirrors(tryMirrors);
    return request;
}

environmentpb::SaveSoftwareRegistryConfigRequest saveRegistryConfigRequest(
    const std::vector<environmentpb::SoftwareRegistryEndpoint> &endpoints)
{
    environmentpb::SaveSoftwareRegistryConfigRequest request;
    for (const auto &endpoint : endpoints)
        *request.add_endpoints() = endpoint;
    return request;
}

// The steps go back as full message copies, so fields that no code here reads travel along too.
// Names, endpoints and steps are not matched against each other, so the caller must pass sets that
// belong together.
environmentpb::InstallSoftwareRequest installSoftwareRequest(
    const QStringList &names, const std::vector<environmentpb::SoftwareRegistryEndpoint> &endpoints,
    const std::vector<environmentpb::SoftwareInstallStep> &steps)
{
    environmentpb::InstallSoftwareRequest request;
    for (const QString &name : names)
        request.add_components(name.toStdString());
    for (const auto &endpoint : endpoints)
        *request.add_endpoints() = endpoint;
    for (const auto &step : steps)
        *request.add_steps() = step;
    return request;
}
