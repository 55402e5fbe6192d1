/*
 * Runs a software repair as one coroutine made of service calls and dialogs in a fixed order.
 * runSoftwareRepair gets a plan, lets ensureRegistryReady settle which package sources to use,
 * asks for a final confirmation and hands names, endpoints, steps and the refresh callback to the
 * progress dialog. The guide widget may be destroyed while the flow is suspended, so it is held as
 * a QPointer and tested again before it is used. A dialog's answer is read only after the dialog
 * object is gone, which untilDestroyed makes awaitable. Exceptions end in one catch block that
 * logs them.
 */
#include "features/environment/ui/software/software_repair_flow.h"

#include "core/feedback/scaffold_messenger_x.h"
#include "core/log/log.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/environment/presentation/providers/environment_providers.h"
#include "features/environment/ui/widgets/environment_section_view.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <coroutine>

#include <exception>
#include <memory>

namespace env = tessaramundelion::facade::environment;

namespace {

namespace View = EnvironmentSectionView;
using View::text;

// The default value means "stop": a refusal, a failed mirror check and a vanished guide return it
// alike. The caller therefore ends quietly, and a message the user needs must be shown before
// returning it.
struct RegistryReadiness
{
    bool ready = false;
    std::vector<environment_plan::Endpoint> endpoints; // empty: the default sources
};

// Resumes once the object has been destroyed, in a later pass of the event
// loop: a dialog destroyed with the guide resumes the flow only once the
// guide is gone, so the flow's check sees that. (A QCoro signal await would
// never resume here: its queued call dies with the object.)
struct Destroyed
{
    QPointer<QObject> object;

    // An object that is already gone will not send destroyed again, so waiting for it would never
    // end. The null QPointer lets the coroutine go straight on instead.
    bool await_ready() const noexcept { return object.isNull(); }
    // The application object is the context of both the connection and the timer, so neither is
    // dropped along with the watched object.
    void await_suspend(std::coroutine_handle<> handle) const
    {
        QObject::connect(object.data(), &QObject::destroyed, QCoreApplication::instance(), [handle] {
            QTimer::singleShot(0, QCoreApplication::instance(), [handle] { handle.resume(); });
        });
    }
    void await_resume() const noexcept {}
};

// The dialogs delete themselves on close, also when their parent goes, so
// their destruction always comes, after the answer.
QCoro::Task<> untilDestroyed(QObject *object)
{
    Destroyed gone{object};
    co_await gone;
}

// Checks the default sources first and the mirrors only if the user agrees. Ready with no
// endpoints means the default sources answered; ready with endpoints means the mirrors did. The
// reference parameters must stay valid until the coroutine ends, as they are used after
// suspensions.
QCoro::Task<RegistryReadiness> ensureRegistryReady(ProviderContainer &c, QPointer<QWidget> guide,
                                                   SoftwareEnvironmentService &service, SoftwareRepairDialogs &dialogs,
                                                   std::vector<environment_plan::RegistryType> types)
{
    auto officialCheck = service.checkSoftwareRegistry(types, false);
    const env::CheckSoftwareRegistryResponse official = co_await officialCheck;
    if (!guide)
        co_return RegistryReadiness{};
    if (!official.has_failure())
        co_return RegistryReadiness{true, {}};

    auto switching = dialogs.confirm(guide, text(c, "environment.software.registry_poor_title", "网络连通性较差"),
                                     text(c, "environment.software.registry_poor_message",
                                          "官方 npm/PyPI 源连通失败，是否临时切换到国内镜像源重新检测？"),
                                     text(c, "environment.software.registry_try_mirror", "切换镜像检测"),
                                     text(c, "common.cancel", "取消"));
    const bool tryMirrors = co_await switching;
    // A refusal here ends the whole repair, not just the mirror check, because the caller stops on
    // a result that is not ready.
    if (!tryMirrors || !guide)
        co_return RegistryReadiness{};

    auto mirrorCheck = service.checkSoftwareRegistry(types, true);
    const env::CheckSoftwareRegistryResponse mirror = co_await mirrorCheck;
    if (!guide)
        co_return RegistryReadiness{};
    if (mirror.has_failure()) {
        ScaffoldMessengerX::showError(
            c, registryFailureMessage(
                   mirror.results(), {text(c, "environment.software.registry_connect_failed", "连接失败"),
                                      text(c, "environment.software.registry_mirror_failed", "镜像源连通性检查失败")}));
        co_return RegistryReadiness{};
    }

    // From here on the mirrors are usable. The question below decides only whether they are also
    // stored as the default, not whether this installation uses them.
    const std::vector<environment_plan::Endpoint> endpoints = mirrorEndpoints(mirror);
    // The question names what would be saved.
    QStringList urls;
    for (const auto &endpoint : endpoints)
        urls.append(QString::fromStdString(endpoint.url()));
    QString question =
        text(c, "environment.software.mirror_save_message", "镜像源连通性检查通过。是否保存为后续自动安装默认源？");
    // With two endpoints the question is followed by a blank line and then the two addresses, one
    // per line. With none, it stays as it is.
    if (!urls.isEmpty())
        question += QStringLiteral("\n\n") + urls.join(u'\n');
    auto saving = dialogs.confirm(guide, text(c, "environment.software.mirror_save_title", "保存镜像加速"), question,
                                  text(c, "environment.software.mirror_save", "保存"),
                                  text(c, "environment.software.mirror_once", "仅本次使用"));
    const bool save = co_await saving;
    // If the guide has gone, saving is skipped and the code still returns ready; the caller tests
    // the guide itself before using the endpoints.
    if (save && guide) {
        auto saveCall = service.saveSoftwareRegistryConfig(endpoints);
        const env::SaveSoftwareRegistryConfigResponse saved = co_await saveCall;
        if (!guide)
            co_return RegistryReadiness{};
        if (saved.success()) {
            ScaffoldMessengerX::showSuccess(c, text(c, "environment.software.mirror_saved", "镜像配置已保存"));
        } else {
            // A failed save is only a warning: the mirrors passed their check, so the installation
            // goes on with them. The service's own reason is preferred over the general text.
            const QString reason = QString::fromStdString(saved.error_message());
            ScaffoldMessengerX::showWarning(
                c, reason.isEmpty() ? text(c, "environment.software.mirror_save_failed", "镜像配置保存失败") : reason);
        }
    }
    co_return RegistryReadiness{true, endpoints};
}

} // namespace

QCoro::Task<bool> AppSoftwareRepairDialogs::confirm(QWidget *context, QString title, QString message,
                                                    QString confirmLabel, QString cancelLabel)
{
    // Shared between this coroutine and the dialog's callback, so the value stays valid whichever
    // of the two lets go of it last.
    auto answer = std::make_shared<std::optional<bool>>();
    ResponsiveDialog *dialog = AppDialog::confirm(
        context, title, message, confirmLabel, [answer](std::optional<bool> result) { *answer = result; }, cancelLabel);
    auto closing = untilDestroyed(dialog);
    co_await closing;
    // An empty result, or a callback that never ran, counts as no. Only an explicit true lets the
    // caller change anything.
    co_return answer->value_or(false);
}

QCoro::Task<> AppSoftwareRepairDialogs::showProgress(QWidget *context, ProviderContainer &container,
                                                     SoftwareInstallRequest request)
{
    ResponsiveDialog *dialog = SoftwareInstallProgressDialog::open(context, container, std::move(request));
    auto closing = untilDestroyed(dialog);
    co_await closing;
}

QCoro::Task<> runSoftwareRepair(ProviderContainer &c, QPointer<QWidget> guide, QStringList softwareNames,
                                std::function<void()> onRefresh)
{
    if (softwareNames.isEmpty()) {
        ScaffoldMessengerX::showInfo(c,
                                     text(c, "environment.software.nothing_to_repair", "当前没有需要安装或修复的软件"));
        co_return;
    }
    // Both pointers are read once and used across later suspensions, so what they point to must
    // outlive the flow.
    SoftwareEnvironmentService *service = c.read(softwareGrpcServiceProvider);
    SoftwareRepairDialogs *dialogs = c.read(softwareRepairDialogsProvider);
    try {
        auto planCall = service->getSoftwareInstallPlan(softwareNames);
        const env::SoftwareInstallPlanResponse plan = co_await planCall;
        if (!guide)
            co_return;
        const InstallPlanReading reading =
            readInstallPlan(plan, text(c, "environment.software.plan_failed", "无法生成修复计划"));
        // The order of the next three tests matters. A plan that leaves steps to the user and has
        // no work of its own must show the guidance, not the message that everything is ready.
        if (reading.failed) {
            ScaffoldMessengerX::showError(c, reading.failureMessage);
            co_return;
        }
        if (reading.needsUser) {
            ScaffoldMessengerX::showWarning(c,
                                            installGuidanceText(reading, text(c, "environment.software.manual_required",
                                                                              "该组件需要按官方指引手动处理")));
            co_return;
        }
        if (reading.work.empty()) {
            ScaffoldMessengerX::showInfo(c, text(c, "environment.software.already_ready", "当前组件已经就绪"));
            co_return;
        }
        // Stays empty when the plan names no registry to check or the default sources answered;
        // the installation then gets no explicit endpoints.
        std::vector<environment_plan::Endpoint> endpoints;
        if (!reading.registriesToCheck.empty()) {
            auto readying = ensureRegistryReady(c, guide, *service, *dialogs, reading.registriesToCheck);
            const RegistryReadiness readiness = co_await readying;
            if (!guide || !readiness.ready)
                co_return;
            endpoints = readiness.endpoints;
        }
        auto confirming = dialogs->confirm(
            guide, text(c, "environment.software.repair_title", "执行安装/修复"),
            planMessage(reading.work,
                        {text(c, "environment.software.plan_header", "本地处理服务将执行以下安装步骤："),
                         text(c, "environment.software.plan_footer", "安装会修改本机开发环境，请确认后继续。")}),
            text(c, "environment.software.repair_start", "开始修复"), text(c, "common.cancel", "取消"));
        const bool confirmed = co_await confirming;
        if (!confirmed || !guide)
            co_return;
        // The request carries its own copies of names, endpoints, steps and callback, so the
        // progress dialog does not depend on locals of this coroutine.
        auto progress = dialogs->showProgress(guide, c, {softwareNames, endpoints, reading.work, onRefresh});
        co_await progress;
        co_return;
    } catch (...) {
        Log::w(QStringLiteral("组件修复未能完成"), LogError(std::current_exception()));
    }
    // Reached only after an exception, since the other paths through the try block end in
    // co_return. The failure is in the log even when no guide is left to show it to.
    if (guide)
        ScaffoldMessengerX::showError(
            c, text(c, "environment.software.service_unreachable", "无法连接本地处理服务，请稍后重试"));
}

// The instance is a function-local static, so containers that use this default share it and must
// not delete it. It has no fields, which makes the sharing harmless.
const Provider<SoftwareRepairDialogs *> softwareRepairDialogsProvider{[](Ref &) -> SoftwareRepairDialogs * {
    static AppSoftwareRepairDialogs dialogs;
    return &dialogs;
}};
