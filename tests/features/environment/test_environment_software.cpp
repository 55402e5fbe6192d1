#include "base/errors.h"
#include "core/debug/keys/environment.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/environment/presentation/providers/environment_providers.h"
#include "features/environment/ui/software/software_install_progress_dialog.h"
#include "features/environment/ui/software/software_repair_flow.h"
#include "features/environment/ui/software/software_section.h"

#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/pending_replies.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <deque>
#include <memory>

namespace env = tessaramundelion::facade::environment;

namespace {

// The node agent's side of the repair flow, scripted; records every call.
class ScriptedSoftwareService final : public SoftwareEnvironmentService
{
public:
    ScriptedSoftwareService()
        : SoftwareEnvironmentService(QStringLiteral("ScriptedSoftwareService"))
    {
    }

    // The constant false does not stop the flow: confirmedPlanIsInstalled reaches the progress
    // dialog with it.
    bool isConnected() const override { return false; }

    // The names are recorded before the outcome is chosen, so a failing or held call still counts
    // as a request. failPlan wins over holdPlan. As this is a coroutine, the exception is kept in
    // the task and reaches the caller when it awaits the result, not at the call itself.
    QCoro::Task<env::SoftwareInstallPlanResponse> getSoftwareInstallPlan(QStringList names) override
    {
        planRequests.append(names);
        if (failPlan)
            throw StateError(QStringLiteral("channel gone"));
        // Parks the coroutine until the test completes this reply by index. The value handed to
        // complete() is what the caller gets; the plan member is not used on this path.
        if (holdPlan) {
            auto reply = heldPlans.wait();
            env::SoftwareInstallPlanResponse held = co_await reply;
            co_return held;
        }
        // Copied into a local, so the member keeps its scripted value for a later call.
        env::SoftwareInstallPlanResponse answer = plan;
        co_return answer;
    }

    // tryMirrors picks the answer, so the official check and the mirror check can be scripted
    // apart. An answer left untouched has has_failure at its protobuf default of false, which is
    // how a test says that the official sources passed.
    QCoro::Task<env::CheckSoftwareRegistryResponse> checkSoftwareRegistry(
        std::vector<environment_plan::RegistryType> types, bool tryMirrors) override
    {
        checks.push_back({types, tryMirrors});
        env::CheckSoftwareRegistryResponse answer = tryMirrors ? mirrorCheck : officialCheck;
        co_return answer;
    }

    // Recorded before the answer is given, so a refused save is still visible in saved.
    QCoro::Task<env::SaveSoftwareRegistryConfigResponse> saveSoftwareRegistryConfig(
        std::vector<environment_plan::Endpoint> endpoints) override
    {
        saved.push_back(endpoints);
        env::SaveSoftwareRegistryConfigResponse answer = saveAnswer;
        co_return answer;
    }

    // Not a coroutine, so with failInstall the exception leaves the call itself and the caller
    // never holds a stream. Otherwise the caller gets the stream of the events controller, and a
    // test plays the node agent by adding events, adding an error or closing it.
    Stream<env::SoftwareInstallEvent> installSoftware(QStringList names,
                                                      std::vector<environment_plan::Endpoint> endpoints,
                                                      std::vector<environment_plan::Step> steps) override
    {
        installs.append(names);
        installedEndpoints = endpoints;
        installedSteps = steps;
        if (failInstall)
            throw StateError(QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版"));
        return events.stream();
    }

    // The script, set by the test. Untouched, the plan has no steps and success is false, so a
    // test that wants to get past the planning stage has to set success itself.
    env::SoftwareInstallPlanResponse plan;
    bool failPlan = false;
    bool holdPlan = false;
    // Calls waiting while holdPlan is set. A test has to see count() rise before it completes an
    // index, or there is no reply to complete yet.
    PendingReplies<env::SoftwareInstallPlanResponse> heldPlans;
    env::CheckSoftwareRegistryResponse officialCheck;
    env::CheckSoftwareRegistryResponse mirrorCheck;
    env::SaveSoftwareRegistryConfigResponse saveAnswer;
    bool failInstall = false;
    StreamController<env::SoftwareInstallEvent> events{StreamKind::single};

    // Call records, one entry per call in call order. An empty list therefore proves that the call
    // was not made.
    QList<QStringList> planRequests;
    // The registry types asked about, paired with the tryMirrors flag of that check.
    std::vector<std::pair<std::vector<environment_plan::RegistryType>, bool>> checks;
    std::vector<std::vector<environment_plan::Endpoint>> saved;
    QList<QStringList> installs;
    // Unlike the lists above, these two hold the arguments of the latest installSoftware call and
    // are overwritten by the next one.
    std::vector<environment_plan::Endpoint> installedEndpoints;
    std::vector<environment_plan::Step> installedSteps;
};

// Questions answered from a queue (an empty queue declines); the progress
// dialog is recorded instead of shown.
class ScriptedDialogs final : public SoftwareRepairDialogs
{
public:
    // Answers are used up in the order the questions come, so {true, false, true} in a run with
    // mirrors means switch to mirrors, do not save them, start the repair. The parent widget is
    // ignored, so how a question behaves when its parent goes away has to be tested with the real
    // dialogs, as questionClosedWithTheGuide does.
    QCoro::Task<bool> confirm(QWidget *, QString title, QString message, QString confirmLabel,
                              QString cancelLabel) override
    {
        questions.append({title, message, confirmLabel, cancelLabel});
        bool answer = false;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }

    // Finishes at once and starts nothing, so service.installs stays empty in flows that use this
    // fake. The whole request is kept, its onRefresh callback included, so that a test can call it
    // later.
    QCoro::Task<> showProgress(QWidget *, ProviderContainer &, SoftwareInstallRequest request) override
    {
        progress.push_back(std::move(request));
        co_return;
    }

    // Front is the answer to the next question. Answers that are left over have no effect.
    std::deque<bool> answers;
    QList<QStringList> questions; // title, message, confirm, cancel
    std::vector<SoftwareInstallRequest> progress;
};

// Builds one plan step. The title becomes the component name shown to the user, and the registry
// goes into package_manager, from which the flow works out which registry to check: "pip" there
// leads to a check of SOFTWARE_REGISTRY_TYPE_PIP.
env::SoftwareInstallStep installStep(env::SoftwareInstallStepKind kind, const char *title, const char *command,
                                     std::initializer_list<const char *> args = {}, const char *registry = "")
{
    env::SoftwareInstallStep s;
    s.set_kind(kind);
    s.set_component_name(title);
    s.set_command(command);
    for (const char *arg : args)
        s.add_args(arg);
    s.set_package_manager(registry);
    return s;
}

// Appends one endpoint result and keeps the summary flag in step with it. has_failure is raised by
// a failed result and not lowered by a later successful one, so the order of the calls does not
// matter to the flag. The endpoint is marked as a mirror even when the result goes into the
// official check.
void addRegistryResult(env::CheckSoftwareRegistryResponse &check, bool success, const char *name, const char *url,
                       const char *error = "")
{
    auto *result = check.add_results();
    result->set_success(success);
    result->mutable_endpoint()->set_name(name);
    result->mutable_endpoint()->set_url(url);
    result->mutable_endpoint()->set_mirror(true);
    result->set_error_message(error);
    if (!success)
        check.set_has_failure(true);
}

// name and displayName differ on purpose in some tests: name is what a plan request carries,
// displayName is what the page shows, as with "package-manager" and "Homebrew". The texts go
// through fromUtf8 because guides may hold Chinese characters.
SoftwareItem repairSoftwareItem(const char *name, const char *displayName, bool installed, const char *guide = "")
{
    SoftwareItem software;
    software.name = QString::fromUtf8(name);
    software.displayName = QString::fromUtf8(displayName);
    software.installed = installed;
    software.installGuide = QString::fromUtf8(guide);
    return software;
}

// One container with the scripted service and dialogs and the built-in texts.
struct SoftwareRepairHarness
{
    // service and dialogs stand before the container because it is given their addresses. Members
    // are destroyed in reverse order, so both outlive the container.
    ScriptedSoftwareService service;
    ScriptedDialogs dialogs;
    ProviderContainer container{{effectiveI18nProvider.overrideWithValue(std::nullopt),
                                 softwareGrpcServiceProvider.overrideWithValue(&service),
                                 softwareRepairDialogsProvider.overrideWithValue(&dialogs)}};
    // Held by pointer so that a test can destroy the guide while a flow is waiting, with
    // guide.reset().
    std::unique_ptr<QWidget> guide = std::make_unique<QWidget>();
    // Counts calls of the refresh callback handed to the code under test.
    int refreshes = 0;

    // Starts the flow and blocks until it has ended, so the records can be read right after it. A
    // test that has to act in the middle of a flow calls runSoftwareRepair itself and keeps the
    // task. The callback captures this, so a request kept in dialogs.progress may be used only
    // while the harness lives.
    void run(QStringList names = {QStringLiteral("nodejs")})
    {
        waitForTask(runSoftwareRepair(container, guide.get(), names, [this] { ++refreshes; }));
    }
    // Empty as long as no feedback has been given, which is how the tests recognise a silent end.
    std::optional<AppFeedbackEvent> notice() { return container.read(appFeedbackProvider); }
    // Compares only the start of the message, so text that follows the expected words does not
    // fail the check. False when there is no notice.
    bool noticeIs(AppFeedbackSeverity severity, const QString &text)
    {
        const auto event = notice();
        return event && event->severity == severity && event->message.startsWith(text);
    }
    // Scripts the smallest plan that gets as far as the questions: one package step that names a
    // registry, so that the sources are checked as well.
    void runnablePlan(const char *registry = "npm")
    {
        service.plan.set_success(true);
        *service.plan.add_steps() =
            installStep(env::SOFTWARE_INSTALL_STEP_KIND_INSTALL_PACKAGE, "Mermaid", "npm", {"install", "-g"}, registry);
    }
};

} // namespace

// Qt Test runs the private slots as test cases and finds the data for a case by name, the case's
// name plus _data. Both have to be renamed together, or the case runs without its rows.
class TestEnvironmentSoftware final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Run once by Qt Test, before the first test case.
    void initTestCase() { Screens::applyLook(); }
    void noNamesAsksNothing();
    void liteEditionCannotConnect();
    void planOutcomes_data();
    void planOutcomes();
    void confirmedPlanIsInstalled();
    void decliningEndsSilently_data();
    void decliningEndsSilently();
    void failedMirrorCheckListsEachFailure();
    void mirrorsForThisRunOnly();
    void refusedSaveStillInstalls();
    void guideRemovedMidCallEndsSilently();
    void questionClosedWithTheGuide();
    void progressWhileRunning();
    void progressNeverHangs_data();
    void progressNeverHangs();
    void closingRefreshesOnce();
    void sectionListsAndPassesActionItems();
    void copyingGuides();
    void readyRecordWithoutWork();
    void noticeStates();
};

void TestEnvironmentSoftware::noNamesAsksNothing()
{
    SoftwareRepairHarness h;
    // An explicit empty list, not the harness default of "nodejs". The empty planRequests below
    // shows that the flow ends before it asks the service anything.
    h.run({});
    QVERIFY(h.noticeIs(AppFeedbackSeverity::info, QStringLiteral("当前没有需要安装或修复的软件")));
    QVERIFY(h.service.planRequests.isEmpty());
}

void TestEnvironmentSoftware::liteEditionCannotConnect()
{
    // The service provider is not overridden here, unlike in the harness, so the flow works with
    // what the build itself supplies.
    ScriptedDialogs dialogs;
    ProviderContainer container({effectiveI18nProvider.overrideWithValue(std::nullopt),
                                 softwareRepairDialogsProvider.overrideWithValue(&dialogs)});
    QWidget guide;
    waitForTask(runSoftwareRepair(container, &guide, {QStringLiteral("nodejs")}, {}));
    const auto notice = container.read(appFeedbackProvider);
    QVERIFY(notice && notice->severity == AppFeedbackSeverity::error);
    QVERIFY(notice->message.startsWith(QStringLiteral("无法连接本地处理服务，请稍后重试")));
    QVERIFY(dialogs.questions.isEmpty());

    // The installation cannot start either: the dialog ends at once, failed.
    SoftwareInstallProgressDialog progress(container, {{QStringLiteral("nodejs")}, {}, {}, {}});
    // Checked straight after construction, with no waiting and without showing the dialog: the
    // installation is started by the constructor, and a failed start has to be settled by the time
    // it returns.
    QVERIFY(progress.finished() && !progress.succeeded());
    QCOMPARE(progress.statusMessage(), QStringLiteral("安装失败"));
    QVERIFY(progress.logLines().constLast().startsWith(QStringLiteral("安装失败: ")));
    QVERIFY(progress.closeButton()->isEnabled());
}

// Each row ends the flow right after the plan, with a notice and without a question. Step kinds
// and severities travel as int and are cast back in the test body.
void TestEnvironmentSoftware::planOutcomes_data()
{
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("manualText");
    QTest::addColumn<int>("severity");
    QTest::addColumn<QString>("notice");
    const int run = env::SOFTWARE_INSTALL_STEP_KIND_RUN_COMMAND, skip = env::SOFTWARE_INSTALL_STEP_KIND_SKIP,
              user = env::SOFTWARE_INSTALL_STEP_KIND_USER_ACTION;
    // One manual step is enough to stop the whole repair. The two runnable steps around it are not
    // carried out, and the guidance becomes the warning.
    QTest::newRow("manual step beside two runnable") << QList<int>{run, user, run} << true << "请先安装 Xcode"
                                                     << int(AppFeedbackSeverity::warning) << "请先安装 Xcode";
    // With no guidance on the step, a general text takes its place, so the warning is not blank.
    QTest::newRow("manual step without text")
        << QList<int>{user} << true << "" << int(AppFeedbackSeverity::warning) << "该组件需要按官方指引手动处理";
    QTest::newRow("all skip") << QList<int>{skip, skip} << true << "" << int(AppFeedbackSeverity::info)
                              << "当前组件已经就绪";
    // A plan marked as unsuccessful is an error even though it holds a runnable step, so success
    // has to be looked at before the steps.
    QTest::newRow("failed without message")
        << QList<int>{run} << false << "" << int(AppFeedbackSeverity::error) << "无法生成修复计划";
}

void TestEnvironmentSoftware::planOutcomes()
{
    QFETCH(QList<int>, kinds);
    QFETCH(bool, success);
    QFETCH(QString, manualText);
    QFETCH(int, severity);
    QFETCH(QString, notice);
    SoftwareRepairHarness h;
    h.service.plan.set_success(success);
    for (int kind : kinds) {
        env::SoftwareInstallStep s = installStep(env::SoftwareInstallStepKind(kind), "x", "cmd");
        if (kind == env::SOFTWARE_INSTALL_STEP_KIND_USER_ACTION)
            s.set_guidance(manualText.toStdString());
        *h.service.plan.add_steps() = s;
    }
    // Agrees to everything, so a question asked by mistake would lead on to an installation and be
    // noticed, rather than be declined by the empty queue and look like a correct end.
    h.dialogs.answers = {true, true, true};
    h.run({QStringLiteral("nodejs"), QStringLiteral("pip")});
    // Both names go out in one request, in the order given.
    QCOMPARE(h.service.planRequests, (QList<QStringList>{{"nodejs", "pip"}}));
    QVERIFY2(h.noticeIs(AppFeedbackSeverity(severity), notice), qPrintable(h.notice() ? h.notice()->message : "none"));
    QVERIFY(h.dialogs.questions.isEmpty());
    QVERIFY(h.service.installs.isEmpty() && h.dialogs.progress.empty());
}

void TestEnvironmentSoftware::confirmedPlanIsInstalled()
{
    // The plan mixes a step to skip with a step to run. Only the second may appear in the question
    // and in the request, so two planned steps become one.
    SoftwareRepairHarness h;
    h.service.plan.set_success(true);
    *h.service.plan.add_steps() = installStep(env::SOFTWARE_INSTALL_STEP_KIND_SKIP, "Node.js", "node");
    *h.service.plan.add_steps() =
        installStep(env::SOFTWARE_INSTALL_STEP_KIND_INSTALL_PACKAGE, "依赖", "pip", {"install", "x y"}, "pip");
    h.dialogs.answers = {true};
    h.run({QStringLiteral("pip")});
    QCOMPARE(h.service.checks.size(), size_t(1));
    // The type is derived from the "pip" registry of the step. The single entry, with its flag
    // false, shows that mirrors are not tried when the official check passes.
    QCOMPARE(h.service.checks.at(0).first, (std::vector{env::SOFTWARE_REGISTRY_TYPE_PIP}));
    QVERIFY(!h.service.checks.at(0).second);
    QCOMPARE(h.dialogs.questions.size(), 1);
    QCOMPARE(h.dialogs.questions.at(0).at(0), QStringLiteral("执行安装/修复"));
    // An argument with a space is quoted, so install and x y read as: pip install "x y". Without
    // the quotes the line would look like three arguments.
    QVERIFY(h.dialogs.questions.at(0).at(1).contains(QStringLiteral("\n- 依赖: pip install \"x y\"\n")));
    QVERIFY(!h.dialogs.questions.at(0).at(1).contains(QStringLiteral("Node.js")));
    // mid(2) leaves out title and message and keeps the two button labels.
    QCOMPARE(h.dialogs.questions.at(0).mid(2), (QStringList{"开始修复", "取消"}));
    QCOMPARE(h.dialogs.progress.size(), size_t(1));
    const SoftwareInstallRequest &request = h.dialogs.progress.at(0);
    QCOMPARE(request.softwareNames, QStringList{"pip"});
    QVERIFY(request.endpoints.empty());        // official sources passed
    QCOMPARE(request.steps.size(), size_t(1)); // the confirmed steps travel with the request
    QCOMPARE(request.steps.at(0).component_name(), std::string("依赖"));
    // The scripted dialog never closes, so the callback is called by hand to prove that the one
    // given to run() is the one in the request.
    request.onRefresh();
    QCOMPARE(h.refreshes, 1);
}

void TestEnvironmentSoftware::decliningEndsSilently_data()
{
    // The questions column says how many questions are asked before the flow ends. It tells the
    // rows apart, since each ends with no notice and no installation.
    QTest::addColumn<bool>("officialFails");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("questions");
    QTest::newRow("plan declined") << false << QList<bool>{false} << 1;
    QTest::newRow("mirror switch declined") << true << QList<bool>{false} << 1;
    // Switching is accepted, then saving is declined, then the start is declined: three questions.
    // Declining to save does not end the flow, or the count would be 2.
    QTest::newRow("plan declined after mirrors") << true << QList<bool>{true, false, false} << 3;
}

void TestEnvironmentSoftware::decliningEndsSilently()
{
    QFETCH(bool, officialFails);
    QFETCH(QList<bool>, answers);
    QFETCH(int, questions);
    SoftwareRepairHarness h;
    h.runnablePlan();
    if (officialFails)
        addRegistryResult(h.service.officialCheck, false, "npm", "https://registry.npmjs.org");
    // Scripted for each row, but used only once the user has agreed to switch to mirrors.
    addRegistryResult(h.service.mirrorCheck, true, "npmmirror", "https://registry.npmmirror.com");
    h.dialogs.answers.assign(answers.begin(), answers.end());
    h.run();
    QCOMPARE(h.dialogs.questions.size(), questions);
    // Backing out is the user's own choice, so it is not reported.
    QVERIFY(!h.notice());
    QVERIFY(h.dialogs.progress.empty());
    QVERIFY(h.service.saved.empty());
}

void TestEnvironmentSoftware::failedMirrorCheckListsEachFailure()
{
    SoftwareRepairHarness h;
    h.runnablePlan();
    addRegistryResult(h.service.officialCheck, false, "npm", "https://registry.npmjs.org");
    // A success among the failures. It must not appear in the notice, nor does it let the flow go
    // on with the one mirror that works.
    addRegistryResult(h.service.mirrorCheck, true, "tuna", "https://pypi.tuna.example/simple");
    addRegistryResult(h.service.mirrorCheck, false, "npmmirror", "https://registry.npmmirror.com", "超时");
    addRegistryResult(h.service.mirrorCheck, false, "aliyun", "https://mirrors.aliyun.example/pypi");
    // Covers the switch to mirrors only. The flow has to stop at the failed check, without asking
    // to save or to start.
    h.dialogs.answers = {true};
    h.run();
    QCOMPARE(h.dialogs.questions.at(0).at(0), QStringLiteral("网络连通性较差"));
    QCOMPARE(h.service.checks.size(), size_t(2));
    QVERIFY(h.service.checks.at(1).second);
    // Failures come one per line as name and reason, in the order of the results. aliyun has no
    // error text, so the general "连接失败" is filled in.
    QVERIFY(h.noticeIs(AppFeedbackSeverity::error, QStringLiteral("npmmirror: 超时\naliyun: 连接失败")));
    QVERIFY(h.dialogs.progress.empty());
}

void TestEnvironmentSoftware::mirrorsForThisRunOnly()
{
    SoftwareRepairHarness h;
    h.runnablePlan();
    addRegistryResult(h.service.officialCheck, false, "npm", "https://registry.npmjs.org");
    addRegistryResult(h.service.mirrorCheck, true, "npmmirror", "https://registry.npmmirror.com");
    // Three mirrors pass the check but only one is usable: this one has no address and the next is
    // plain http. Both have to be dropped before the save question and before the request.
    addRegistryResult(h.service.mirrorCheck, true, "blank", "");
    addRegistryResult(h.service.mirrorCheck, true, "plain", "http://mirror.example/npm");
    h.dialogs.answers = {true, false, true}; // switch, "仅本次使用", start
    h.run();
    QCOMPARE(h.dialogs.questions.size(), 3);
    const QStringList save = h.dialogs.questions.at(1);
    QCOMPARE(save.at(0), QStringLiteral("保存镜像加速"));
    // The blank line directly before the address, and nothing after it, show that it is the only
    // address listed.
    QVERIFY(save.at(1).endsWith(QStringLiteral("\n\nhttps://registry.npmmirror.com")));
    QCOMPARE(save.mid(2), (QStringList{"保存", "仅本次使用"}));
    // Declining to save keeps the mirror out of the stored settings, while the request below still
    // carries it for this run.
    QVERIFY(h.service.saved.empty());
    QCOMPARE(h.dialogs.progress.size(), size_t(1));
    QCOMPARE(h.dialogs.progress.at(0).endpoints.size(), size_t(1));
    QCOMPARE(h.dialogs.progress.at(0).endpoints.at(0).url(), std::string("https://registry.npmmirror.com"));
}

void TestEnvironmentSoftware::refusedSaveStillInstalls()
{
    SoftwareRepairHarness h;
    h.runnablePlan();
    addRegistryResult(h.service.officialCheck, false, "npm", "https://registry.npmjs.org");
    addRegistryResult(h.service.mirrorCheck, true, "npmmirror", "https://registry.npmmirror.com");
    h.service.saveAnswer.set_success(false);
    // Switch, save and start are all accepted; the refusal comes from the service, not from the
    // user.
    h.dialogs.answers = {true, true, true};
    h.run();
    QCOMPARE(h.service.saved.size(), size_t(1));
    // The whole endpoint is sent to be saved, not just its address, so the name is there too.
    QCOMPARE(h.service.saved.at(0).at(0).name(), std::string("npmmirror"));
    QCOMPARE(h.dialogs.progress.size(), size_t(1));
    QCOMPARE(h.dialogs.progress.at(0).endpoints.size(), size_t(1));
    // The warning does not end the flow: the request with its mirror has gone out as well.
    QVERIFY(h.noticeIs(AppFeedbackSeverity::warning, QStringLiteral("镜像配置保存失败")));

    // A fresh harness, because the first container still holds the warning and the first service
    // its records.
    SoftwareRepairHarness accepted;
    accepted.runnablePlan();
    addRegistryResult(accepted.service.officialCheck, false, "npm", "https://registry.npmjs.org");
    addRegistryResult(accepted.service.mirrorCheck, true, "npmmirror", "https://registry.npmmirror.com");
    accepted.service.saveAnswer.set_success(true);
    // The start is declined after the save was accepted. Saving comes first, so its success notice
    // stands although nothing is installed.
    accepted.dialogs.answers = {true, true, false};
    accepted.run();
    QVERIFY(accepted.noticeIs(AppFeedbackSeverity::success, QStringLiteral("镜像配置已保存")));
    QVERIFY(accepted.dialogs.progress.empty());
}

void TestEnvironmentSoftware::guideRemovedMidCallEndsSilently()
{
    SoftwareRepairHarness h;
    h.service.holdPlan = true;
    // Not started through run(), which would block: the held plan is completed only further down,
    // by this same test.
    auto flow = runSoftwareRepair(h.container, h.guide.get(), {QStringLiteral("nodejs")}, {});
    // Waits until the flow is parked in the plan call. Only then does removing the guide fall into
    // the middle of the call, and only then is there a reply 0 to complete.
    QTRY_COMPARE(h.service.heldPlans.count(), 1);
    h.guide.reset();
    // A good plan with a runnable step, which would lead to a question if the flow went on after
    // its guide had gone.
    env::SoftwareInstallPlanResponse plan;
    plan.set_success(true);
    *plan.add_steps() = installStep(env::SOFTWARE_INSTALL_STEP_KIND_RUN_COMMAND, "x", "cmd");
    h.service.heldPlans.complete(0, plan);
    waitForTask(std::move(flow));
    QVERIFY(!h.notice());
    QVERIFY(h.dialogs.questions.isEmpty());

    // A failing call with the guide still shown: the unreachable notice.
    SoftwareRepairHarness failing;
    failing.service.failPlan = true;
    failing.run();
    QVERIFY(failing.noticeIs(AppFeedbackSeverity::error, QStringLiteral("无法连接本地处理服务，请稍后重试")));
}

void TestEnvironmentSoftware::questionClosedWithTheGuide()
{
    // Declared before the container, which is given its address, so that it is destroyed after it.
    ScriptedSoftwareService service;
    service.plan.set_success(true);
    *service.plan.add_steps() =
        installStep(env::SOFTWARE_INSTALL_STEP_KIND_INSTALL_PACKAGE, "Mermaid", "npm", {}, "npm");
    addRegistryResult(service.officialCheck, false, "npm", "https://registry.npmjs.org");
    addRegistryResult(service.mirrorCheck, true, "npmmirror", "https://registry.npmmirror.com");
    // The application's own questions this time.
    ProviderContainer container({effectiveI18nProvider.overrideWithValue(std::nullopt),
                                 softwareGrpcServiceProvider.overrideWithValue(&service)});
    QWidget window;
    window.resize(900, 700);
    auto *column = new QVBoxLayout(&window);
    // The layout puts the guide into the window, which then owns it. QPointer turns null when the
    // test deletes the guide, so the window has nothing left to delete twice.
    QPointer<QWidget> guide = new QWidget;
    column->addWidget(guide);
    window.show();
    // Looks for a button by its text among the guide's descendants, so it finds a question only if
    // that was opened inside the guide. The visibility check passes over buttons of a dialog that
    // is hidden.
    const auto button = [&guide](const QString &text) -> QPushButton * {
        for (QPushButton *b : guide->findChildren<QPushButton *>()) {
            if (b->text() == text && b->isVisible())
                return b;
        }
        return nullptr;
    };
    auto flow = runSoftwareRepair(container, guide.data(), {QStringLiteral("mermaid")}, {});
    QPushButton *switchToMirrors = nullptr;
    // Assigns inside the condition so that the polling macro keeps the button it finds. The extra
    // parentheses mark the assignment as intended.
    QTRY_VERIFY((switchToMirrors = button(QStringLiteral("切换镜像检测"))));
    switchToMirrors->click();
    QTRY_VERIFY(button(QStringLiteral("仅本次使用")));
    // The record changes while the save question is open: its guide goes, and the question with it.
    delete guide.data();
    // The save question is destroyed without an answer, so the flow has to end by itself; if it
    // kept waiting for one, the test would not get past this line.
    waitForTask(std::move(flow));
    QVERIFY(!container.read(appFeedbackProvider));
    // Searches the window rather than the guide, which no longer exists. A dialog attached
    // elsewhere in the window would be found here.
    QVERIFY(window.findChildren<ResponsiveDialog *>().isEmpty());
    QVERIFY(service.saved.empty() && service.installs.isEmpty());
}

void TestEnvironmentSoftware::progressWhileRunning()
{
    SoftwareRepairHarness h;
    environment_plan::Endpoint mirror;
    mirror.set_url("https://registry.npmmirror.com");
    SoftwareInstallProgressDialog dialog(h.container,
                                         {{QStringLiteral("nodejs")},
                                          {mirror},
                                          {installStep(env::SOFTWARE_INSTALL_STEP_KIND_RUN_COMMAND, "Node.js", "apt")},
                                          {}});
    dialog.show();
    // The constructor alone has started the installation, with no button pressed, and has passed
    // on names, endpoints and steps.
    QCOMPARE(h.service.installs, (QList<QStringList>{{"nodejs"}}));
    QCOMPARE(h.service.installedEndpoints.size(), size_t(1));
    QCOMPARE(h.service.installedSteps.size(), size_t(1));
    QCOMPARE(dialog.findChild<QLabel *>(MCPDebugKeys::softwareInstallStatusIcon())->property("icon").toString(),
             QStringLiteral("download"));
    QCOMPARE(dialog.findChild<QLabel *>(MCPDebugKeys::softwareInstallStatus())->text(), QStringLiteral("准备安装"));
    auto *bar = dialog.findChild<QProgressBar *>(MCPDebugKeys::softwareInstallProgress());
    QCOMPARE(bar->maximum(), 0); // indeterminate
    QVERIFY(!dialog.closeButton()->isEnabled());

    env::SoftwareInstallEvent progress;
    progress.add_log_lines("npm install -g mermaid");
    progress.set_status_message("正在安装 Mermaid");
    progress.set_completed_steps(1);
    progress.set_total_steps(4);
    // The checks follow without waiting, so an event has to reach the dialog during add().
    h.service.events.add(progress);
    // One step of four is a quarter, shown as 250 on a bar that counts in thousandths. The first
    // event with a step total thus ends the indeterminate state.
    QCOMPARE(bar->value(), 250);
    QCOMPARE(dialog.statusMessage(), QStringLiteral("正在安装 Mermaid"));
    QCOMPARE(dialog.logLines(), QStringList{"npm install -g mermaid"});
    QVERIFY(!dialog.closeButton()->isEnabled());

    // Carries neither a status text nor log lines. The finished flag is what ends the
    // installation; four steps of four alone would not be a statement that it succeeded.
    env::SoftwareInstallEvent done;
    done.set_completed_steps(4);
    done.set_total_steps(4);
    done.set_finished(true);
    done.set_succeeded(true);
    h.service.events.add(done);
    QVERIFY(dialog.finished() && dialog.succeeded());
    QCOMPARE(dialog.findChild<QLabel *>(MCPDebugKeys::softwareInstallStatusIcon())->property("icon").toString(),
             QStringLiteral("check_circle"));
    QVERIFY(dialog.closeButton()->isEnabled());
}

void TestEnvironmentSoftware::progressNeverHangs_data()
{
    QTest::addColumn<int>("how");
    // Three ways for an installation to end without a finished event: the call throws, the stream
    // reports an error, or the stream closes. Each has to count as a failure and release the close
    // button, or the user would be stuck in the dialog.
    QTest::newRow("install throws") << 0;
    QTest::newRow("stream fails") << 1;
    QTest::newRow("stream ends early") << 2;
}

void TestEnvironmentSoftware::progressNeverHangs()
{
    QFETCH(int, how);
    SoftwareRepairHarness h;
    // Set before the dialog is built, because its constructor makes the call that throws.
    h.service.failInstall = how == 0;
    // Has to exist before the dialog, as the first row already fails during construction.
    const LogCapture log;
    SoftwareInstallProgressDialog dialog(h.container, {{QStringLiteral("pip")}, {}, {}, {}});
    if (how == 1)
        h.service.events.addError(std::make_exception_ptr(StateError(QStringLiteral("stream broke"))));
    if (how == 2)
        h.service.events.close();
    QVERIFY(dialog.finished());
    QVERIFY(!dialog.succeeded());
    QCOMPARE(dialog.findChild<QLabel *>(MCPDebugKeys::softwareInstallStatusIcon())->property("icon").toString(),
             QStringLiteral("error"));
    QVERIFY(dialog.closeButton()->isEnabled());
    QVERIFY(!dialog.statusMessage().isEmpty());
    // Polled, while the state of the dialog above is checked at once: the log entry is allowed to
    // arrive later.
    QTRY_VERIFY(log.contains(QStringLiteral("自动安装软件失败")));
}

void TestEnvironmentSoftware::closingRefreshesOnce()
{
    SoftwareRepairHarness h;
    QWidget window;
    window.resize(900, 700);
    window.show();
    // open() returns the surrounding dialog, and the progress content is looked up inside it.
    // QPointer lets the test see when the dialog has been deleted.
    QPointer<ResponsiveDialog> dialog = SoftwareInstallProgressDialog::open(
        &window, h.container, {{QStringLiteral("pip")}, {}, {}, [&h] { ++h.refreshes; }});
    auto *content = dialog->findChild<SoftwareInstallProgressDialog *>();
    // Escape does not close it while the installation runs.
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    QVERIFY(dialog && dialog->isVisible());
    // Finished, with succeeded left at its default of false: a failure reported by the service
    // itself, as opposed to a broken stream.
    env::SoftwareInstallEvent done;
    done.set_finished(true);
    done.add_log_lines("failed: disk full");
    h.service.events.add(done);
    QVERIFY(content->finished() && !content->succeeded());
    // The end of the installation does not refresh the page; closing the dialog does. The count of
    // 1 further down shows that this also holds after a failure.
    QCOMPARE(h.refreshes, 0);
    content->closeButton()->click();
    // Waits for the dialog to be deleted, not just hidden, before the refreshes are counted.
    QTRY_VERIFY(!dialog);
    QCOMPARE(h.refreshes, 1);
}

void TestEnvironmentSoftware::sectionListsAndPassesActionItems()
{
    SoftwareRepairHarness h;
    SoftwareInfo info;
    info.state = SoftwareEnvironmentState::ready;
    // Given as pip, Node.js, npm, Homebrew. The page leaves out the installed npm and lists
    // Homebrew, Node.js, pip, so the order comes from the page and not from the input.
    info.items = {repairSoftwareItem("pip", "pip", false), repairSoftwareItem("nodejs", "Node.js", false),
                  repairSoftwareItem("npm", "npm", true), repairSoftwareItem("package-manager", "Homebrew", false)};
    // The counts are set by hand, and the "1/4" text is checked against them.
    info.installedCount = 1;
    info.totalCount = 4;
    std::unique_ptr<QWidget> content(softwareEnvContent(h.container, info, [&h] { ++h.refreshes; }));
    content->resize(900, 900);
    content->show();
    QVERIFY(Screens::visibleTexts(content.get()).contains(QStringLiteral("1/4 已安装")));
    QStringList entries;
    for (QLabel *entry : content->findChildren<QLabel *>(MCPDebugKeys::softwareActionEntry()))
        entries.append(entry->text());
    QCOMPARE(entries, (QStringList{"• Homebrew — 未安装", "• Node.js — 未安装", "• pip — 未安装"}));
    // Lets the flow stop right after its first call. That is enough here, where only the names
    // passed on matter.
    h.service.failPlan = true;
    content->findChild<QPushButton *>(MCPDebugKeys::environmentSoftwareAutoInstall())->click();
    // The request keeps the order of the list on the page but uses name, not displayName:
    // "package-manager" for Homebrew.
    QTRY_COMPARE(h.service.planRequests, (QList<QStringList>{{"package-manager", "nodejs", "pip"}}));
    QTRY_VERIFY(h.noticeIs(AppFeedbackSeverity::error, QStringLiteral("无法连接本地处理服务，请稍后重试")));
    content->findChild<QPushButton *>(MCPDebugKeys::environmentSoftwareRetry())->click();
    content->findChild<QToolButton *>(MCPDebugKeys::environmentSoftwareRefresh())->click();
    // Retry and refresh share the one callback, so two clicks give two calls. The failed repair
    // before them added none.
    QCOMPARE(h.refreshes, 2);
}

void TestEnvironmentSoftware::copyingGuides()
{
    // Supplies the clipboard that the copy button writes to, so it has to be in place before the
    // click.
    FakePlatform platform;
    SoftwareRepairHarness h;
    SoftwareInfo info;
    info.state = SoftwareEnvironmentState::ready;
    info.platform = QStringLiteral("linux");
    info.items = {repairSoftwareItem("pip", "pip", false, "python3 -m ensurepip"),
                  repairSoftwareItem("nodejs", "Node.js", false, "安装 Node.js")};
    std::unique_ptr<QWidget> content(softwareEnvContent(h.container, info, {}));
    content->findChild<QPushButton *>(MCPDebugKeys::environmentSoftwareCopyGuide())->click();
    // Each missing item gives a heading with its state and then its guide, with an empty line
    // between items. Node.js comes first although pip was given first, the same ordering as in the
    // action list.
    QCOMPARE(platform.clipboard->currentText,
             QStringLiteral("# Node.js - 未安装\n安装 Node.js\n\n# pip - 未安装\npython3 -m ensurepip"));
    QVERIFY(h.noticeIs(AppFeedbackSeverity::success, QStringLiteral("安装指引已复制到剪贴板")));
}

void TestEnvironmentSoftware::readyRecordWithoutWork()
{
    SoftwareRepairHarness h;
    SoftwareInfo info;
    info.state = SoftwareEnvironmentState::ready;
    // Here the names are spelled like display names, "Node.js" rather than "nodejs", and the
    // Mermaid capability still has to be recognised as ready.
    info.items = {repairSoftwareItem("Node.js", "Node.js", true), repairSoftwareItem("npm", "npm", true),
                  repairSoftwareItem("Mermaid CLI", "Mermaid CLI", true)};
    std::unique_ptr<QWidget> content(softwareEnvContent(h.container, info, {}));
    content->resize(900, 700);
    content->show();
    auto *guide = content->findChild<SoftwareSetupGuide *>();
    QVERIFY(guide);
    QVERIFY(Screens::visibleTexts(guide).contains(QStringLiteral("环境已就绪")));
    QCOMPARE(guide->findChildren<QWidget *>(MCPDebugKeys::softwareCapabilityChip()).size(), 4);
    // With nothing to install, the guide has neither an action list nor a button, but it keeps its
    // four capability chips.
    QVERIFY(!guide->findChild<QWidget *>(MCPDebugKeys::softwareActionList()));
    QVERIFY(guide->findChildren<QPushButton *>().isEmpty());
    // Maps the label of each chip to its ready property, so the checks do not depend on the order
    // of the chips.
    QMap<QString, bool> ready;
    for (QWidget *chip : guide->findChildren<QWidget *>(MCPDebugKeys::softwareCapabilityChip()))
        ready.insert(chip->findChild<QLabel *>(MCPDebugKeys::softwareCapabilityLabel())->text(),
                     chip->property("ready").toBool());
    QCOMPARE(ready.value(QStringLiteral("Mermaid 图表")), true);
    QCOMPARE(ready.value(QStringLiteral("MCP 自动安装")), false); // no Python
}

void TestEnvironmentSoftware::noticeStates()
{
    SoftwareRepairHarness h;
    SoftwareInfo loggedOut;
    loggedOut.state = SoftwareEnvironmentState::loginRequired;
    loggedOut.message = QStringLiteral("登录后可查看和管理软件环境");
    std::unique_ptr<QWidget> locked(softwareEnvContent(h.container, loggedOut, {}));
    // Refreshing is blocked until the user has logged in. The disconnected case below keeps the
    // button enabled, since another try may help there.
    QVERIFY(!locked->findChild<QToolButton *>(MCPDebugKeys::environmentSoftwareRefresh())->isEnabled());
    QCOMPARE(locked->findChild<QLabel *>(MCPDebugKeys::softwareNoticeIcon())->property("icon").toString(),
             QStringLiteral("lock"));
    QVERIFY(!locked->findChild<SoftwareSetupGuide *>());

    // The state is left at its default, and only the message is set. The page then shows that
    // message with the plain info icon and no setup guide.
    SoftwareInfo disconnected;
    disconnected.message = QStringLiteral("后端服务未连接");
    std::unique_ptr<QWidget> info(softwareEnvContent(h.container, disconnected, {}));
    QVERIFY(info->findChild<QToolButton *>(MCPDebugKeys::environmentSoftwareRefresh())->isEnabled());
    QCOMPARE(info->findChild<QLabel *>(MCPDebugKeys::softwareNoticeIcon())->property("icon").toString(),
             QStringLiteral("info"));
    QCOMPARE(info->findChild<QLabel *>(MCPDebugKeys::softwareNoticeMessage())->text(), disconnected.message);
    QVERIFY(!info->findChild<SoftwareSetupGuide *>());
}

APP_TEST(TestEnvironmentSoftware)
#include "test_environment_software.moc"
