#pragma once

#include "tessaramundelion/facade/environment/environment.pb.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

// How the software repair flow reads and builds the environment messages.

namespace environment_plan {
using Step = tessaramundelion::facade::environment::SoftwareInstallStep;
using Endpoint = tessaramundelion::facade::environment::SoftwareRegistryEndpoint;
using RegistryType = tessaramundelion::facade::environment::SoftwareRegistryType;
} // namespace environment_plan

// An install plan as the repair flow acts on it.
struct InstallPlanReading
{
    bool failed = false;
    QString failureMessage;                   // the plan's message, or the caller's fallback
    bool needsUser = false;                   // some step must be done by hand: nothing is installed
    QStringList userGuidance;                 // the non-empty instructions of those steps
    std::vector<environment_plan::Step> work; // the steps the node agent runs (neither SKIP nor USER_ACTION)
    std::vector<environment_plan::RegistryType> registriesToCheck; // registryTypesForSteps(work)

    bool ready() const { return !failed && !needsUser && work.empty(); }
};

InstallPlanReading readInstallPlan(const tessaramundelion::facade::environment::SoftwareInstallPlanResponse &plan,
                                   const QString &fallbackMessage);

// The manual instructions joined by new lines, or `fallback` when none has a text.
QString installGuidanceText(const InstallPlanReading &reading, const QString &fallback);

// The registries the steps download from ("npm", "pip"), each once, in the
// order of first use.
std::vector<environment_plan::RegistryType> registryTypesForSteps(const std::vector<environment_plan::Step> &steps);

struct PlanMessageTexts
{
    QString header = QStringLiteral("本地处理服务将执行以下安装步骤：");
    QString footer = QStringLiteral("安装会修改本机开发环境，请确认后继续。");
};
// The confirmation text: header, one "- title: command args" line per step
// (an argument with white space in double quotes), footer.
QString planMessage(const std::vector<environment_plan::Step> &steps, const PlanMessageTexts &texts = {});

struct RegistryFailureTexts
{
    QString noReason = QStringLiteral("连接失败");
    QString noFailedResult = QStringLiteral("镜像源连通性检查失败");
};
// One "name: reason" line per failed result.
QString registryFailureMessage(
    const google::protobuf::RepeatedPtrField<tessaramundelion::facade::environment::SoftwareRegistryCheckResult>
        &results,
    const RegistryFailureTexts &texts = {});

// The endpoints of a passed mirror check, in order, without those whose
// address is empty or not https.
std::vector<environment_plan::Endpoint> mirrorEndpoints(
    const tessaramundelion::facade::environment::CheckSoftwareRegistryResponse &checked);

tessaramundelion::facade::environment::GetSoftwareInstallPlanRequest installPlanRequest(const QStringList &names);
tessaramundelion::facade::environment::CheckSoftwareRegistryRequest checkRegistryRequest(
    const std::vector<environment_plan::RegistryType> &types, bool tryMirrors);
tessaramundelion::facade::environment::SaveSoftwareRegistryConfigRequest saveRegistryConfigRequest(
    const std::vector<environment_plan::Endpoint> &endpoints);
tessaramundelion::facade::environment::InstallSoftwareRequest installSoftwareRequest(
    const QStringList &names, const std::vector<environment_plan::Endpoint> &endpoints,
    const std::vector<environment_plan::Step> &steps);
