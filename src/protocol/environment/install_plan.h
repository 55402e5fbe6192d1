#pragma once

#include "tessaramundelion/facade/environment/environment.pb.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <set>
#include <vector>

// How the repair flow reads an install plan.
struct InstallPlanReading
{
    bool failed = false;
    QString failureMessage;       // the plan's message, or the caller's fallback
    QStringList userGuidance;     // non-empty guidance of the steps the user must do
    std::vector<tessaramundelion::facade::environment::SoftwareInstallStep> work; // steps that are not SKIP
    std::set<tessaramundelion::facade::environment::SoftwareRegistryType> registriesToCheck;

    bool needsUser() const { return !userGuidance.isEmpty(); }
    bool ready() const { return !failed && work.empty(); }
};

InstallPlanReading readInstallPlan(
    const tessaramundelion::facade::environment::SoftwareInstallPlanResponse &plan, const QString &fallbackMessage);

// The user's guidance lines joined by new lines.
QString installGuidanceText(const InstallPlanReading &reading);

// Keeps the endpoints of successful checks; endpoints without a URL are never saved.
tessaramundelion::facade::environment::SaveSoftwareRegistryConfigRequest saveRegistryConfigRequest(
    const tessaramundelion::facade::environment::CheckSoftwareRegistryResponse &checked);

// A check failure as the name, ": " and the reason ("连接失败" when none is given).
QString registryCheckFailureText(const tessaramundelion::facade::environment::SoftwareRegistryCheckResult &result);
