/*
 * Drives the composer's widgets and the voice listener through their object names, menus and
 * buttons, and checks the provider state and visible texts that follow. A test builds a container
 * with overrides, shows a widget in a window, changes a project, a size or a field, and calls
 * settleComposer() so that queued work and layout happen before the checks. Coroutines are either
 * waited for with waitForTask() or started with fireAndForget() when the test must act while they
 * are suspended. Containers are declared before the windows that use them, so the widgets are
 * destroyed first. The last test saves pictures of the same parts by language and theme.
 */
#include "chat_test_fakes.h"
#include "llm_catalog_fakes.h"

#include "base/errors.h"
#include "core/async/async_result.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "features/llm/presentation/providers/llm_skill_tool_providers.h"
#include "features/llm/presentation/providers/voice/speech_output_waiter.h"
#include "features/llm/ui/widgets/chat/composer/chat_input.h"
#include "features/llm/ui/widgets/chat/composer/composer_context_bar.h"
#include "features/llm/ui/widgets/chat/composer/skill_secret_input_dialog.h"
#include "features/llm/ui/widgets/chat/project_config/goal_composer_control.h"
#include "features/llm/ui/widgets/global_speech_wake_listener.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

namespace {

// processEvents() handles what is pending and returns without waiting, while handling an event may
// post another, such as a layout after a provider change. Repeated passes let such chains run out.
// Nothing here waits for time to pass, so a timer that isn't due yet won't fire.
void settleComposer(int passes = 12)
{
    for (int i = 0; i < passes; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The language overrides come first and the test's own follow. The extras are taken by value
// because they are moved out one by one.
std::vector<Override> composerOverrides(const QString &tag, std::vector<Override> extra = {})
{
    std::vector<Override> all = Screens::languageOverrides(tag);
    for (Override &o : extra)
        all.push_back(std::move(o));
    return all;
}

// The tool ids are chosen for the knowledge base count: "kb/p" and "kb/q" count, plain "t"
// doesn't, so three selected tools give 2. The "t" passed to chatProject() is also the key under
// which the collaboration mode is read back later.
ChatProject agentProject(bool agent)
{
    ChatProject project = chatProject(QStringLiteral("p"), QStringLiteral("t"));
    project.agentMode = agent ? AgentMode::agent : AgentMode::chat;
    project.selectedToolIds = {QStringLiteral("kb/p"), QStringLiteral("kb/q"), QStringLiteral("t")};
    project.selectedSkillIds = {QStringLiteral("s1"), QStringLiteral("s2")};
    return project;
}

// Requirements made here differ in dependencyId and label but share one skill, so a form with two
// of them must find its fields by dependency. The digest is 32 equal bytes of 0x5a, which makes
// its hexadecimal tail predictable: 5a5a5a5a.
SkillSecretInputRequirement requirement(const QString &dependency, bool optional = false)
{
    SkillSecretInputRequirement item;
    item.skillId = QStringLiteral("deploy");
    item.name = QStringLiteral("Deploy to staging");
    item.dependencyId = dependency;
    item.inputLabel = QStringLiteral("API token ") + dependency;
    item.sourceText = QStringLiteral("scripts/deploy.sh");
    item.targetText = QStringLiteral("staging.example");
    item.consumerSha256 = QByteArray(32, '\x5a');
    item.optional = optional;
    return item;
}

ResponsiveDialog *openComposerDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // The visibility test matters when dialogs are opened one after another: a closed one may
        // still be listed as a top-level widget, and returning it would make the test act on the
        // wrong dialog.
        if (widget->objectName() == MCPDebugKeys::llmSkillSecretDialog() && widget->isVisible())
            return qobject_cast<ResponsiveDialog *>(widget);
    }
    return nullptr;
}

// The window takes ownership of the content through setParent(), so callers keep only the window
// and use the content pointer no longer than that. The margins are zero so that the content gets
// the window's full width, on which the compact layout depends. The content is parented before
// show(), because a child becomes visible with its window.
std::unique_ptr<QWidget> frame(QWidget *content, int width, int height)
{
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(window.get());
    layout->addWidget(content);
    window->resize(width, height);
    window->show();
    settleComposer();
    return window;
}

// The context bar's parts, found by their keys.
ContextActionButton *contextButton(const QWidget *bar, const QString &key)
{
    return bar->findChild<ContextActionButton *>(key);
}

ComposerContextBar *contextBarOf(const QWidget *input)
{
    return input->findChild<ComposerContextBar *>(MCPDebugKeys::llmComposerContextBar());
}

// The goal control placed in the bar; a replaced one is gone once deleted.
GoalComposerControl *goalControlOf(const QWidget *bar)
{
    return bar->findChild<GoalComposerControl *>();
}

} // namespace

// The composer's context bar, the skill secret dialog and the voice layer.
class TestComposerParts final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs one bar through three states: wide with a project, narrow with the same project, and
    // without any project.
    void contextBarCountsAndWidths()
    {
        ProviderContainer container(composerOverrides(QStringLiteral("zh_CN")));
        auto *bar = new ComposerContextBar(container);
        auto window = frame(bar, 800, 80);
        bar->setProject(agentProject(false));
        settleComposer();
        QVERIFY(!bar->isCompact());
        ContextActionButton *kb = contextButton(bar, MCPDebugKeys::llmComposerKnowledgeBase());
        // Two of the three selected tools are knowledge bases, hence the count "2".
        QCOMPARE(kb->label(), i18n::tr(&container, QStringLiteral("chat.input.knowledge_base_count"), {},
                                       {{QStringLiteral("count"), QStringLiteral("2")}}));
        QVERIFY(kb->isActive());
        QVERIFY(!kb->text().isEmpty());
        QVERIFY(contextButton(bar, MCPDebugKeys::llmComposerSkills())->isActive());
        QVERIFY(!contextButton(bar, MCPDebugKeys::llmComposerAttachments())->isActive());
        // Going from 800 to 480 pixels crosses the compact limit. The button then drops its text
        // but keeps label(), which the tooltip shows instead, and it must stay at least 34 by 34
        // pixels to remain easy to hit.
        window->resize(480, 80);
        settleComposer();
        QVERIFY(bar->isCompact());
        QCOMPARE(kb->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QVERIFY(kb->text().isEmpty());
        QCOMPARE(kb->toolTip(), kb->label());
        QVERIFY(kb->width() >= 34 && kb->height() >= 34);
        // Without a project the label falls back to the form without a number, rather than showing
        // a count of zero.
        bar->setProject(std::nullopt);
        QCOMPARE(kb->label(), i18n::tr(&container, QStringLiteral("chat.input.knowledge_base")));
        QVERIFY(!kb->isActive());
    }

    // A plain label stands in for the goal control, since the bar has to place and hide whatever
    // widget it is given. The same bar goes from a chat project to an agent project, so the
    // controls must appear on the change and not just at construction.
    void collaborationAndGoalOnlyForAgentProjects()
    {
        ProviderContainer container(composerOverrides(QStringLiteral("zh_CN")));
        auto *bar = new ComposerContextBar(container);
        auto window = frame(bar, 800, 80);
        auto *goal = new QLabel(QStringLiteral("goal"));
        bar->setGoalControl(goal);
        bar->setProject(agentProject(false));
        settleComposer();
        auto *mode = bar->findChild<QToolButton *>(MCPDebugKeys::llmCollaborationMode());
        QVERIFY(mode);
        QVERIFY(!mode->isVisible());
        QVERIFY(!goal->isVisible());
        bar->setProject(agentProject(true));
        settleComposer();
        QVERIFY(mode->isVisible());
        QVERIFY(goal->isVisible());
        // The label may sit in a nested container, where its own x() would be relative to that
        // parent; mapTo() gives its position within the bar.
        QVERIFY(goal->mapTo(bar, QPoint()).x() < contextButton(bar, MCPDebugKeys::llmComposerAttachments())->x());
        QAction *plan = mode->menu()->findChild<QAction *>(MCPDebugKeys::llmCollaborationModePlan());
        QVERIFY(plan);
        // The mode is stored per key, here "t" from the project, and both the provider and the
        // tooltip are expected to change during the trigger, without a pass of the event loop.
        plan->trigger();
        QCOMPARE(container.read(runCollaborationModeProvider(QStringLiteral("t"))), RunCollaborationMode::plan);
        QCOMPARE(mode->toolTip(), i18n::tr(&container, QStringLiteral("chat.input.collaboration_plan")));
    }

    void composerPlacesTheGoalControlByWidthClass()
    {
        FakePlatform platform;
        ChatHarness harness(composerOverrides(QStringLiteral("zh_CN")));
        harness.show();
        // The project is set before the input is built, so the goal control must come from the
        // state found at construction, not from a later change.
        harness.container.notifier(currentProjectProvider).setProject(agentProject(true));
        harness.settle();
        auto window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        auto *input = new ChatInput(harness.container, std::nullopt, window.get());
        layout->addWidget(input);
        window->resize(900, 300);
        window->show();
        settleComposer();
        ComposerContextBar *bar = contextBarOf(input);
        // The weak pointer shows whether the control was replaced: it turns null when the old
        // object is destroyed. With a plain pointer the check after the resize would read freed
        // memory.
        QPointer<QWidget> wide = goalControlOf(bar);
        QVERIFY(qobject_cast<GoalComposerControl *>(wide));
        QVERIFY(wide->isVisible());
        QCOMPARE(wide->maximumWidth(), 320);
        // Below the width class the control is made again, compact.
        window->resize(500, 300);
        settleComposer();
        // Destruction may come later than the resize itself, so this polls instead of checking
        // once. Only then is the bar searched, as two controls might otherwise be found. The new
        // one is capped at 220 pixels where the wide one had 320.
        QTRY_VERIFY(!wide);
        QVERIFY(goalControlOf(bar));
        QCOMPARE(goalControlOf(bar)->maximumWidth(), 220);
        // A chat project shows none.
        harness.container.notifier(currentProjectProvider).setProject(agentProject(false));
        settleComposer();
        // Either outcome is accepted, a control that was removed or one that is kept but hidden.
        QVERIFY(!goalControlOf(bar) || !goalControlOf(bar)->isVisible());
    }

    void reasoningMenuAndFailedWebSearchSave()
    {
        FakeFeatureGateway features;
        // The gateway fake is set up to fail, so the click on web search exercises the path where
        // the host can't store the setting.
        features.error = std::make_exception_ptr(StateError(QStringLiteral("gRPC service unavailable")));
        ProviderContainer container(
            composerOverrides(QStringLiteral("zh_CN"), {mcpFeatureGatewayProvider.overrideWithValue(&features)}));
        auto *bar = new ComposerContextBar(container);
        auto window = frame(bar, 800, 80);
        auto *reasoning = bar->findChild<QToolButton *>(MCPDebugKeys::llmReasoningEffort());
        QAction *off = reasoning->menu()->findChild<QAction *>(MCPDebugKeys::llmReasoningEffortDisabled());
        QAction *automatic = reasoning->menu()->findChild<QAction *>(MCPDebugKeys::llmReasoningEffortAutomatic());
        QVERIFY(off && automatic);
        QVERIFY(automatic->isChecked());
        off->trigger();
        // "Off" is a value of its own, distinct from the automatic choice that was checked at the
        // start.
        QCOMPARE(container.read(reasoningEffortProvider), RunReasoningEffort::disabled);
        auto *search = bar->findChild<QToolButton *>(MCPDebugKeys::llmWebSearch());
        QVERIFY(search);
        search->click();
        settleComposer();
        // The attempt did reach the gateway, once and with enabled set to true, yet the provider
        // must still say false. Otherwise the button would show a setting that was never stored.
        QCOMPARE(features.saved.size(), 1);
        QVERIFY(features.saved.first().enabled);
        QVERIFY(!container.read(webSearchConfigProvider).config.enabled);
    }

    // Authorizing takes a value in the required field and the confirmation tick together. The
    // optional "extra" field stays empty throughout, so it must neither block the button nor turn
    // up in the answer.
    void secretFormRules()
    {
        ProviderContainer container(composerOverrides(QStringLiteral("en_US")));
        auto *authorize = new QPushButton;
        auto *form = new SkillSecretInputForm(
            container, {requirement(QStringLiteral("token")), requirement(QStringLiteral("extra"), true)}, authorize);
        auto window = frame(form, 500, 600);
        // The form only enables and disables the button it was handed. Giving it a parent here
        // makes the window delete it.
        authorize->setParent(window.get());
        auto *token = form->findChild<QLineEdit *>(MCPDebugKeys::llmSkillSecretInput(QStringLiteral("token")));
        auto *extra = form->findChild<QLineEdit *>(MCPDebugKeys::llmSkillSecretInput(QStringLiteral("extra")));
        auto *confirm = form->findChild<QCheckBox *>(MCPDebugKeys::llmSkillSecretConfirm());
        QVERIFY(token && extra && confirm);
        QCOMPARE(token->echoMode(), QLineEdit::Password);
        QVERIFY(!authorize->isEnabled());
        // A single space counts as a value, because secrets aren't trimmed. The button stays
        // disabled here just for lack of the tick, as the next step shows.
        token->setText(QStringLiteral(" "));
        QVERIFY(!authorize->isEnabled());
        confirm->setChecked(true);
        QVERIFY(authorize->isEnabled());
        confirm->setChecked(false);
        QVERIFY(!authorize->isEnabled());
        confirm->setChecked(true);
        token->setText(QStringLiteral(" pässwört "));
        // Taking the answer also empties the fields, so the secret doesn't linger in the widgets
        // and a second call would find nothing. The blank optional input is left out, which gives
        // one entry instead of two. The spaces survive, and the text is encoded as UTF-8: 10
        // characters become 12 bytes, since ä and ö take two each.
        std::optional<SkillSecretAnswer> answer = form->takeAnswer();
        QVERIFY(answer);
        QCOMPARE(answer->inputs.size(), 1);
        QCOMPARE(*answer->inputs.first().value, QStringLiteral(" pässwört ").toUtf8());
        QCOMPARE(answer->inputs.first().dependencyId, QStringLiteral("token"));
        QCOMPARE(answer->inputs.first().consumerSha256, QByteArray(32, '\x5a'));
        QVERIFY(token->text().isEmpty());
        QVERIFY(extra->text().isEmpty());
        QVERIFY(form->findChild<QLabel *>(MCPDebugKeys::llmSkillSecretDigest())
                    ->text()
                    .endsWith(QStringLiteral("5a5a5a5a")));
    }

    // Goes through the dialog twice, once per button, and then asks with nothing required.
    void secretDialogAuthorizesAndCancels()
    {
        ProviderContainer container(composerOverrides(QStringLiteral("zh_CN")));
        QWidget parent;
        parent.resize(800, 700);
        parent.show();
        for (const bool authorizeIt : {true, false}) {
            // Two levels of optional keep two facts apart: an empty outer one means the coroutine
            // hasn't finished, while a filled outer one holding nullopt means the user cancelled.
            // It is shared so that the coroutine and the test can both hold it.
            auto result = std::make_shared<std::optional<std::optional<SkillSecretAnswer>>>();
            // The lambda takes parameters and captures nothing, because parameters are copied into
            // the coroutine's frame. Captures would live in the temporary lambda object and be
            // gone once the coroutine resumes after its first suspension.
            fireAndForget([](QWidget *on, ProviderContainer *c,
                             std::shared_ptr<std::optional<std::optional<SkillSecretAnswer>>> out) -> QCoro::Task<> {
                auto ask = showSkillSecretInputDialog(on, *c, {requirement(QStringLiteral("token"))});
                std::optional<SkillSecretAnswer> answer = co_await std::move(ask);
                *out = std::move(answer);
            }(&parent, &container, result));
            settleComposer();
            ResponsiveDialog *dialog = openComposerDialog();
            QVERIFY(dialog);
            auto *token = dialog->findChild<QLineEdit *>(MCPDebugKeys::llmSkillSecretInput(QStringLiteral("token")));
            token->setText(QStringLiteral("abc"));
            dialog->findChild<QCheckBox *>(MCPDebugKeys::llmSkillSecretConfirm())->setChecked(true);
            // Closing may delete the dialog along with its field. The check right after the click
            // accepts that or an emptied field, and it comes before any event loop pass, so the
            // secret has to go at once on both ways out.
            QPointer<QLineEdit> field(token);
            if (authorizeIt)
                dialog->findChild<QPushButton *>(MCPDebugKeys::llmSkillSecretSubmit())->click();
            else
                dialog->findChild<QPushButton *>(MCPDebugKeys::llmSkillSecretCancel())->click();
            QVERIFY(!field || field->text().isEmpty());
            settleComposer();
            QVERIFY(result->has_value());
            if (authorizeIt) {
                QVERIFY(result->value());
                QCOMPARE(*result->value()->inputs.first().value, QByteArrayLiteral("abc"));
            } else {
                QCOMPARE(result->value(), std::nullopt);
            }
        }
        // With no requirements there is nothing to ask: the task ends without a click and gives an
        // answer with no inputs. That differs from nullopt, which would read as a cancel.
        const std::optional<SkillSecretAnswer> none = waitForTask(showSkillSecretInputDialog(&parent, container, {}));
        QVERIFY(none && none->inputs.isEmpty());
    }

    void wakeListenerFoldsSynchronisations()
    {
        FakePlatform platform;
        ProviderContainer container(composerOverrides(QStringLiteral("zh_CN")));
        auto *listener = new GlobalSpeechWakeListener(container, new QLabel(QStringLiteral("page")));
        auto window = frame(listener, 800, 500);
        settleComposer();
        QCOMPARE(listener->synchronisations(), 1);
        QCOMPARE(listener->phase(), GlobalSpeechPhase::hidden);
        QVERIFY(listener->status()->isHidden());
        // Both changes arrive before the event loop runs again. The count goes from 1 to 2 with
        // that run still in progress, and the other request is kept for one follow-up run, which
        // brings it to 3 after settling. Runs therefore follow one another and never overlap here.
        listener->handleLifecycleChange(Qt::ApplicationInactive);
        listener->handleLifecycleChange(Qt::ApplicationActive);
        QCOMPARE(listener->synchronisations(), 2);
        QVERIFY(listener->isSyncing());
        settleComposer();
        QCOMPARE(listener->synchronisations(), 3);
        QVERIFY(!listener->isSyncing());
    }

    void userStopSurvivesLaterSynchronisations()
    {
        FakePlatform platform;
        QString visited;
        ProviderContainer container(composerOverrides(QStringLiteral("zh_CN")));
        auto *listener = new GlobalSpeechWakeListener(container, new QLabel(QStringLiteral("page")));
        // The lambda writes to a local by reference. That holds because visited is declared before
        // the window that owns the listener and so outlives it.
        QObject::connect(listener, &GlobalSpeechWakeListener::navigationRequested, listener,
                         [&visited](const QString &location) { visited = location; });
        auto window = frame(listener, 800, 500);
        waitForTask(listener->stopByUser());
        QCOMPARE(listener->phase(), GlobalSpeechPhase::stopped);
        QCOMPARE(listener->statusMessage(), QStringLiteral("语音助手已停止"));
        // A synchronisation normally ends in the hidden phase when nothing is going on. After a
        // stop by the user it must not do so, or the assistant would restart on its own with the
        // next change of window state.
        listener->handleLifecycleChange(Qt::ApplicationHidden);
        settleComposer();
        QCOMPARE(listener->phase(), GlobalSpeechPhase::stopped);
        QCOMPARE(listener->status()->message(), QStringLiteral("语音助手已停止"));
        QVERIFY(listener->status()->mainAction()->isVisible());
        QCOMPARE(listener->status()->mainAction()->text(), QStringLiteral("恢复唤醒"));
        QVERIFY(!listener->status()->findChild<QPushButton *>(MCPDebugKeys::globalVoiceSecondaryAction())->isVisible());
        // The main action lifts the stop and hides the card again.
        listener->status()->mainAction()->click();
        settleComposer();
        QCOMPARE(listener->phase(), GlobalSpeechPhase::hidden);
        QVERIFY(listener->status()->isHidden());
        // The listener doesn't navigate itself but emits the location. Opening the configuration
        // also puts the stop back: the next synchronisation ends in stopped, although the phase
        // was hidden just before.
        listener->openConfiguration();
        QCOMPARE(visited, QStringLiteral("/settings"));
        listener->handleLifecycleChange(Qt::ApplicationActive);
        settleComposer();
        QCOMPARE(listener->phase(), GlobalSpeechPhase::stopped);
    }

    // A gate holds the playback request open, so the card can be checked while the request is
    // pending and again after it ends as cancelled.
    void cancelledSpokenAnswerAndPendingControl()
    {
        FakePlatform platform;
        auto gate = std::make_shared<AsyncResult<void>>();
        GlobalSpeechControls controls;
        controls.cancelRun = []() -> QCoro::Task<> { co_return; };
        controls.stopPlayback = [gate]() -> QCoro::Task<> {
            // The copy lives in the coroutine's frame and keeps the gate alive across the
            // suspension, whatever happens to the lambda and its capture.
            const std::shared_ptr<AsyncResult<void>> held = gate;
            co_await *held;
            throw SpeechOutputFailure(SpeechOutputFailureKind::cancelled);
        };
        ProviderContainer container(
            composerOverrides(QStringLiteral("zh_CN"), {globalSpeechControlsProvider.overrideWithValue(controls)}));
        auto *listener = new GlobalSpeechWakeListener(container, new QLabel(QStringLiteral("page")));
        auto window = frame(listener, 800, 500);
        // Stopping first brings up a card with a visible action, without which its later
        // disappearance would prove nothing.
        waitForTask(listener->stopByUser());
        QVERIFY(listener->status()->mainAction()->isVisible());
        fireAndForget(listener->stopPlayback());
        settleComposer();
        // While the request runs the card offers nothing.
        QVERIFY(!listener->status()->mainAction()->isVisible());
        QVERIFY(!listener->status()->findChild<QPushButton *>(MCPDebugKeys::globalVoiceSecondaryAction())->isVisible());
        gate->resolve();
        settleComposer();
        // A cancelled playback lands in the error phase but is worded as a partial success: the
        // answer exists and just wasn't spoken. The feedback event carries the same text plus
        // guidance that results are kept and the user may try again.
        QCOMPARE(listener->phase(), GlobalSpeechPhase::error);
        QCOMPARE(listener->statusMessage(), QStringLiteral("回答已生成，播报已取消，已恢复唤醒"));
        const std::optional<AppFeedbackEvent> notice = container.read(appFeedbackProvider);
        QVERIFY(notice && notice->errorGuidance);
        QCOMPARE(notice->message, QStringLiteral("回答已生成，播报已取消，已恢复唤醒"));
        QCOMPARE(notice->errorGuidance->dataState, AppFeedbackDataState::existingResultsPreserved);
        QCOMPARE(notice->errorGuidance->retryState, AppFeedbackRetryState::userRetryAvailable);
        QCOMPARE(listener->status()->mainAction()->text(), QStringLiteral("恢复唤醒"));
    }

    void screens_data() { Screens::addLanguageAndThemeRows(); }
    // Each row of language and theme gives one set of pictures. The suffix keeps their names
    // apart: zh_CN in dark at width 900 becomes llm_composer_900_zh_CN_dark.png.
    void screens()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        FakePlatform platform;
        ChatHarness harness(composerOverrides(language));
        harness.show();
        harness.container.notifier(currentProjectProvider).setProject(agentProject(true));
        harness.settle();
        for (const int width : {900, 560}) {
            auto window = std::make_unique<QWidget>();
            auto *layout = new QVBoxLayout(window.get());
            layout->setContentsMargins(0, 0, 0, 0);
            // The stretch takes the spare height, so the input sits at the bottom of the window.
            layout->addStretch(1);
            auto *input =
                new ChatInput(harness.container, QStringLiteral("帮我总结这两个文件 / summarise these"), window.get());
            layout->addWidget(input);
            input->toggleAttachments();
            // The attachments are entries built by hand, a document and an image, so both kinds of
            // chip appear; the long name shows how a chip copes with limited width.
            input->addAttachments({{QStringLiteral("quarterly-report-final-version.pdf"), QStringLiteral("/tmp/q.pdf"),
                                    10, QStringLiteral("application/pdf"), false, false},
                                   {QStringLiteral("clipboard.png"), QStringLiteral("/tmp/c.png"), 10,
                                    QStringLiteral("image/png"), true, false}});
            window->resize(width, 360);
            window->show();
            settleComposer();
            QVERIFY(Screens::shoot(window.get(), QStringLiteral("llm_composer_%1_%2.png").arg(width).arg(suffix)));
            if (width == 900)
                QVERIFY(
                    Screens::shoot(contextBarOf(input), QStringLiteral("llm_composer_context_bar_%1.png").arg(suffix)));
        }

        QWidget parent;
        parent.resize(900, 760);
        parent.show();
        // The answer is of no interest here; the coroutine just has to keep the dialog open for
        // the picture.
        fireAndForget([](QWidget *on, ProviderContainer *c) -> QCoro::Task<> {
            auto ask = showSkillSecretInputDialog(
                on, *c, {requirement(QStringLiteral("token")), requirement(QStringLiteral("region"), true)});
            std::optional<SkillSecretAnswer> answer = co_await std::move(ask);
            Q_UNUSED(answer);
        }(&parent, &harness.container));
        settleComposer();
        ResponsiveDialog *dialog = openComposerDialog();
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>(MCPDebugKeys::llmSkillSecretInput(QStringLiteral("token")))
            ->setText(QStringLiteral("secret"));
        settleComposer();
        QVERIFY(Screens::shoot(dialog, QStringLiteral("llm_skill_secret_dialog_%1.png").arg(suffix)));
        // Rejecting lets the waiting coroutine finish while the parent and the container it points
        // to still exist; both are locals of this function.
        dialog->reject();
        settleComposer();

        ProviderContainer voice(composerOverrides(language));
        auto *listener = new GlobalSpeechWakeListener(voice, new QLabel(QStringLiteral(" ")));
        auto window = frame(listener, 720, 200);
        // The card is hidden while the listener is idle, so a stop by the user is what makes it
        // show for the picture.
        waitForTask(listener->stopByUser());
        settleComposer();
        QVERIFY(Screens::shoot(window.get(), QStringLiteral("llm_voice_card_%1.png").arg(suffix)));
    }
};

APP_TEST(TestComposerParts)
#include "test_composer_parts.moc"
