/*
 * Drives the chat composer widget through real Qt events and checks what reaches the chat fakes.
 * ComposerHarness builds a shown thread and a window around one ChatInput; a test types, presses
 * Return or clicks a button, lets the pending work settle, then reads the recorded run starts, the
 * draft left in the field and the latest feedback notice. Failures are armed on the fakes before
 * the key press, because the send begins inside it. Provider overrides replace uploads, run
 * guidance, the secret dialog and the same-machine check, and what they capture must outlive the
 * harness.
 */
#include "chat_test_fakes.h"
#include "llm_catalog_fakes.h"

#include "core/async/async_result.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/debug/keys/llm.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/llm/presentation/providers/chat_attachment_messages.h"
#include "features/llm/presentation/providers/llm_goal_providers.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "features/llm/presentation/providers/llm_skill_tool_providers.h"
#include "features/llm/presentation/providers/voice/speech_input_controller.h"
#include "features/llm/ui/widgets/chat/composer/chat_input.h"
#include "features/llm/ui/widgets/chat/composer/composer_context_bar.h"
#include "features/llm/ui/widgets/chat/composer/speech_input_controls.h"
#include "features/llm/ui/widgets/chat/message_blocks/message_bubble.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtGui/QKeyEvent>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QToolButton>

namespace {

// Sets just the kind and leaves the other fields at their defaults, so a test using it depends on
// how the composer treats that kind alone.
CommonPublicFailure composerFailure(CommonPublicFailureKind kind)
{
    CommonPublicFailure::Fields fields;
    fields.kind = kind;
    return CommonPublicFailure(fields);
}

// Builds an attachment under /tmp with fixed sizes: 4 for a file, 0 for a folder. The image flag
// stays false whatever the name, so "a.png" would still count as a plain file; the folder flag and
// the directory MIME type are set together.
PendingChatAttachment fileAttachment(const QString &name, bool folder = false)
{
    return {name,           QStringLiteral("/tmp/") + name,
            folder ? 0 : 4, folder ? QStringLiteral("inode/directory") : guessAttachmentMimeType(name),
            false,          folder};
}

// Decides whether the agent appears to share the user's machine. With true, attachments travel as
// local paths; with false, files go through the upload provider and folders are refused.
Override sameMachine(bool same)
{
    return sameMachineCheckProvider.overrideWithValue(
        SameMachineCheck([same]() -> QCoro::Task<bool> { co_return same; }));
}

// The composer of a shown thread p/t over the chat fakes, in a window.
struct ComposerHarness
{
    // Extra overrides have to be passed in here, since the container is built with them before the
    // composer exists. The chat is shown first so that ChatInput is created over an open thread
    // p/t.
    explicit ComposerHarness(std::vector<Override> extra = {}, bool same = true)
        : chat(withDefaults(std::move(extra), same))
    {
        chat.show();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The stretch takes the spare height and keeps the composer at the bottom of the window.
        // The window owns both the layout and the input, so the raw pointers need no delete.
        layout->addStretch(1);
        input = new ChatInput(chat.container, std::nullopt, window.get());
        layout->addWidget(input);
        window->resize(900, 400);
        window->show();
        settle();
    }

    // Static because it runs in the initializer of chat, before the harness is fully constructed.
    // It places the Chinese language overrides and the machine check first and the test's own
    // overrides after them; the Chinese texts compared below depend on that language.
    static std::vector<Override> withDefaults(std::vector<Override> extra, bool same)
    {
        std::vector<Override> all = Screens::languageOverrides(QStringLiteral("zh_CN"));
        all.push_back(sameMachine(same));
        for (Override &o : extra)
            all.push_back(std::move(o));
        return all;
    }

    // Repeats the fake's settle ten times, so that work started by one round, such as a notice
    // raised after a failed send, can finish in a later one.
    void settle()
    {
        for (int i = 0; i < 10; ++i)
            chat.settle();
    }

    // Replaces the whole draft without key events, so it cannot trigger a send. Qt puts the cursor
    // back at the start when text is set this way.
    void type(const QString &text) { input->field()->setPlainText(text); }
    // Delivers Return straight to the field, so window focus does not matter, and settles before
    // returning. With autoRepeat the event looks like a key being held down.
    void enter(bool autoRepeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
        QApplication::sendEvent(input->field(), &press);
        settle();
    }
    std::optional<AppFeedbackEvent> notice() { return chat.container.read(appFeedbackProvider); }
    QString tr(const char *key) { return i18n::tr(&chat.container, QString::fromUtf8(key)); }
    QToolButton *button(const char *name) { return input->findChild<QToolButton *>(QString::fromLatin1(name)); }

    // Member order matters: the fake platform is constructed before the chat, and on destruction
    // the window with its ChatInput goes first, while the container the input was given still
    // exists.
    FakePlatform platform;
    ChatHarness chat;
    std::unique_ptr<QWidget> window;
    ChatInput *input = nullptr;
};

// A dialog stand-in that answers one secret and keeps its holder for the test.
struct SecretDialogScript
{
    // Shares ownership of the bytes handed to the composer, so the test can still inspect them
    // after the send is over.
    std::shared_ptr<SkillSecretValues> values;
    int opened = 0;

    // The dialog function captures this script by pointer, so the script must be declared before
    // the harness that uses the override.
    Override override()
    {
        return skillSecretInputDialogProvider.overrideWithValue(SkillSecretDialogFn(
            [this](QWidget *,
                   QList<SkillSecretInputRequirement> requirements) -> QCoro::Task<std::optional<SkillSecretAnswer>> {
                ++opened;
                SkillSecretAnswer answer;
                for (const SkillSecretInputRequirement &requirement : requirements) {
                    // The answer is derived from the requirement's name, so a requirement named
                    // TOKEN yields "tok-TOKEN", which the test can recognise at the run start.
                    QByteArray typed = QByteArrayLiteral("tok-") + requirement.name.toUtf8();
                    SkillSecretInputFields input;
                    input.skillId = requirement.skillId;
                    input.dependencyId = requirement.name;
                    // The holder takes over the bytes and returns a pointer to its own copy. The
                    // input therefore refers into the holder and is usable only while the holder
                    // lives.
                    input.value = answer.values->add(typed);
                    answer.inputs.append(input);
                }
                // Keeps a second reference before the answer is returned; otherwise the test would
                // have nothing left to examine once the composer drops its own.
                values = answer.values;
                co_return answer;
            }));
    }
};

} // namespace

// The composer over the chat fakes: keys, sends and their failures, steering
// and stopping, attachments, secrets and spoken commands.
class TestChatComposer final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Send is disabled on an empty draft and becomes enabled with text. "  hi  " starts one run
    // with "hi", and the field is cleared after the successful start.
    void enterSendsTheTrimmedDraft()
    {
        ComposerHarness h;
        QVERIFY(h.button("send")->isEnabled() == false);
        h.type(QStringLiteral("  hi  "));
        QVERIFY(h.button("send")->isEnabled());
        h.enter();
        QCOMPARE(h.chat.runs.starts.size(), 1);
        QCOMPARE(h.chat.runs.starts.first().userMessage, QStringLiteral("hi"));
        QCOMPARE(h.input->field()->toPlainText(), QString());
    }

    // Three kinds of Return must not start a run: an auto-repeated one, one pressed during an
    // input method composition, and one with Shift.
    void repeatsAndCompositionsNeverSend()
    {
        ComposerHarness h;
        h.type(QStringLiteral("hi"));
        h.enter(true);
        // Preedit text without a commit puts the field into composition. The Return that follows
        // belongs to the input method, where it usually confirms a candidate.
        QInputMethodEvent composing(QStringLiteral("ni"), {});
        QApplication::sendEvent(h.input->field(), &composing);
        QVERIFY(h.input->field()->isComposing());
        h.enter();
        QCOMPARE(h.chat.runs.starts.size(), 0);
        // An event with a commit string and no preedit ends the composition, so the Shift+Return
        // below is tested on its own and not masked by the composing state.
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("你"));
        QApplication::sendEvent(h.input->field(), &committed);
        QVERIFY(!h.input->field()->isComposing());
        QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
        QApplication::sendEvent(h.input->field(), &shifted);
        h.settle();
        QCOMPARE(h.chat.runs.starts.size(), 0);
        QVERIFY(h.input->field()->toPlainText().contains(QLatin1Char('\n')));
    }

    // A draft of spaces counts as empty: Enter neither starts a run nor raises a notice, so an
    // accidental key press stays silent.
    void emptyDraftShowsNothing()
    {
        ComposerHarness h;
        h.type(QStringLiteral("   "));
        h.enter();
        QCOMPARE(h.chat.runs.starts.size(), 0);
        QCOMPARE(h.notice(), std::nullopt);
    }

    // The prompt is trimmed and used only while the field is empty: " first " becomes "first",
    // "second" leaves the typed "mine" alone, and "third" is accepted once the field has been
    // cleared.
    void initialPromptReplacesOnlyAnEmptyDraft()
    {
        ComposerHarness h;
        h.input->setInitialText(QStringLiteral(" first "));
        QCOMPARE(h.input->field()->toPlainText(), QStringLiteral("first"));
        h.type(QStringLiteral("mine"));
        h.input->setInitialText(QStringLiteral("second"));
        QCOMPARE(h.input->field()->toPlainText(), QStringLiteral("mine"));
        h.type(QString());
        h.input->setInitialText(QStringLiteral("third"));
        QCOMPARE(h.input->field()->toPlainText(), QStringLiteral("third"));
    }

    // The kind column carries an int so that -1 can mean a plain StateError in place of a public
    // failure. A refused authorization means nothing was changed, while an unexpected error leaves
    // open whether the run began.
    void failedSendRestoresTheDraft_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<AppFeedbackDataState>("state");
        QTest::newRow("authorization") << int(CommonPublicFailureKind::authorization)
                                       << AppFeedbackDataState::unchanged;
        QTest::newRow("state error") << -1 << AppFeedbackDataState::completionUnknown;
    }
    void failedSendRestoresTheDraft()
    {
        QFETCH(int, kind);
        QFETCH(AppFeedbackDataState, state);
        ComposerHarness h;
        // Armed before Enter because the fake raises it from the start call. The attempt is still
        // recorded, which is why one start is expected below.
        h.chat.runs.startError = kind < 0 ? std::make_exception_ptr(StateError(QStringLiteral("boom")))
                                          : std::make_exception_ptr(composerFailure(CommonPublicFailureKind(kind)));
        const QList<PendingChatAttachment> two{fileAttachment(QStringLiteral("a.txt")),
                                               fileAttachment(QStringLiteral("b.md"))};
        h.input->addAttachments(two);
        h.type(QStringLiteral("  hi "));
        h.enter();
        QCOMPARE(h.chat.runs.starts.size(), 1);
        // The draft comes back exactly as typed, with its outer spaces, and not as the trimmed
        // text used for sending.
        QCOMPARE(h.input->field()->toPlainText(), QStringLiteral("  hi "));
        // The cursor returns to the end of the draft: "  hi " is two spaces, two letters and one
        // space, so position 5. Setting the text alone would leave it at 0.
        QCOMPARE(h.input->field()->textCursor().position(), 5);
        // Both attachments return in their original order, and restoring them must not open the
        // panel.
        QCOMPARE(h.input->pendingAttachments(), two);
        QVERIFY(!h.input->panelOpen());
        const std::optional<AppFeedbackEvent> notice = h.notice();
        QVERIFY(notice);
        QCOMPARE(notice->severity, AppFeedbackSeverity::error);
        // A public text that carries its own guidance leaves none beside it.
        if (notice->errorGuidance)
            QCOMPARE(notice->errorGuidance->dataState, state);
        QVERIFY(!notice->message.isEmpty());
    }

    // An invalid request is explained differently when the project names a provider that is not in
    // the list. Here the list holds only "other" while the project asks for "gone", so the notice
    // is a warning with an action in place of the general error.
    void invalidRequestWithAMissingProviderPointsToSettings()
    {
        ProviderDetail other;
        other.id = QStringLiteral("other");
        other.enabled = true;
        ComposerHarness h({llmProviderListProvider.overrideWithValue(QList<ProviderDetail>{other})});
        ChatProject project = chatProject(QStringLiteral("p"), QStringLiteral("t"));
        project.providerId = QStringLiteral("gone");
        h.chat.container.notifier(currentProjectProvider).setProject(project);
        // Lets the composer take in the changed project before the send; the provider lookup
        // depends on its providerId.
        h.settle();
        h.chat.runs.startError = std::make_exception_ptr(composerFailure(CommonPublicFailureKind::invalidRequest));
        h.type(QStringLiteral("hi"));
        h.enter();
        const std::optional<AppFeedbackEvent> notice = h.notice();
        QVERIFY(notice);
        QCOMPARE(notice->severity, AppFeedbackSeverity::warning);
        QCOMPARE(notice->message, h.tr("chat.input.provider_not_ready"));
        QCOMPARE(notice->actionLabel, h.tr("chat.input.provider_not_ready_action"));
        // The label alone would give a button that does nothing, so the callback is checked too.
        // It is not invoked here.
        QVERIFY(notice->onAction);
        QCOMPARE(h.input->field()->toPlainText(), QStringLiteral("hi"));
    }

    // An earlier start for the same thread is still pending, so a new one is not accepted. The
    // user gets a warning, not an error, and keeps the text.
    void unconfirmedStartWarnsAndRestores()
    {
        ComposerHarness h;
        // Pending starts are keyed by thread id; "t" is the thread the harness shows, so this
        // entry applies to the next Enter.
        h.chat.runs.pending.insert(QStringLiteral("t"),
                                   PendingRunStart{QStringLiteral("req"), QStringLiteral("t"), QStringLiteral("old")});
        h.type(QStringLiteral("hi"));
        h.enter();
        const std::optional<AppFeedbackEvent> notice = h.notice();
        QVERIFY(notice);
        QCOMPARE(notice->severity, AppFeedbackSeverity::warning);
        QCOMPARE(notice->message, h.tr("stream.start_unconfirmed"));
        QCOMPARE(h.input->field()->toPlainText(), QStringLiteral("hi"));
    }

    // While a run generates, Enter sends guidance to it and starts no new run. Guidance needs the
    // run's id, so there is a phase where stopping is offered but steering is not.
    void steeringNeedsARunId()
    {
        // The submitter writes to these lists by reference, so they are declared before the
        // harness and outlive it.
        QList<std::pair<QString, QString>> guided;
        QList<RunGuidanceRuntimeMode> modes;
        ComposerHarness h({runGuidanceSubmitterProvider.overrideWithValue(
            RunGuidanceSubmitter([&](std::optional<QList<llmpb::Attachment>>, QString content,
                                     RunGuidanceRuntimeMode mode, QString runId) -> QCoro::Task<RunGuidanceRuntime> {
                guided.append({runId, content});
                modes.append(mode);
                co_return RunGuidanceRuntime{};
            }))});
        h.chat.container.notifier(isGeneratingProvider).set(true);
        h.type(QStringLiteral("steer me"));
        h.settle();
        // Generating is true but no run id has arrived: there is text in the field, yet steer
        // stays disabled because there is no run to address.
        QVERIFY(!h.button("steer")->isEnabled());
        QVERIFY(h.button("stop")->isVisible());
        h.chat.container.notifier(activeExecutionRunIdProvider).set(QStringLiteral("r1"));
        h.settle();
        QVERIFY(h.button("steer")->isEnabled());
        h.enter();
        QCOMPARE(guided.size(), 1);
        QCOMPARE(guided.first().first, QStringLiteral("r1"));
        QCOMPARE(guided.first().second, QStringLiteral("steer me"));
        // Guidance sent with Enter asks to be applied at the next safe boundary. After it is
        // accepted, the draft is cleared and an info notice appears.
        QCOMPARE(modes.first(), RunGuidanceRuntimeMode::nextSafeBoundary);
        QCOMPARE(h.input->field()->toPlainText(), QString());
        QCOMPARE(h.notice()->severity, AppFeedbackSeverity::info);
    }

    // A stop that fails must be visible, because the run may still be going. The title is compared
    // in Chinese, the language set by the harness.
    void failingStopShowsItsTitle()
    {
        ComposerHarness h;
        h.type(QStringLiteral("hi"));
        h.enter();
        QVERIFY(h.chat.generating());
        // Set after the run has begun, so only the cancel call fails. The fake records the run id
        // even for a failing cancel, which shows that the click addressed "run-1".
        h.chat.runs.cancelError = std::make_exception_ptr(StateError(QStringLiteral("no")));
        h.button("stop")->click();
        h.settle();
        const std::optional<AppFeedbackEvent> notice = h.notice();
        QVERIFY(notice);
        QCOMPARE(notice->title, QStringLiteral("取消本轮任务失败"));
        QCOMPARE(h.chat.runs.cancelled, QStringList{QStringLiteral("run-1")});
    }

    // A blank draft with a file is still sendable. The translated attachment-only text takes the
    // place of the message, so the run does not start with blank text.
    void attachmentOnlyDraftSendsTheAttachmentText()
    {
        ComposerHarness h;
        h.input->addAttachments({fileAttachment(QStringLiteral("a.txt"))});
        h.type(QStringLiteral("   "));
        h.enter();
        QCOMPARE(h.chat.runs.starts.size(), 1);
        QCOMPARE(h.chat.runs.starts.first().userMessage, h.tr("chat.input.attachment_only"));
        // The comparison above would also hold if both sides were empty; this check rules that
        // out.
        QVERIFY(!h.chat.runs.starts.first().userMessage.isEmpty());
        QCOMPARE(h.chat.runs.starts.first().attachments->size(), 1);
        // On the same machine the attachment's url is simply its local path, with no upload.
        QCOMPARE(h.chat.runs.starts.first().attachments->first().url(), std::string("/tmp/a.txt"));
    }

    // With the agent on another machine, files are uploaded first and the run receives the url
    // returned by the upload.
    void remoteAgentUploadsFilesAndRefusesFolders()
    {
        QStringList uploads;
        auto gate = std::make_shared<AsyncResult<void>>();
        // The gate is resolved in advance, so the upload's await passes without being held.
        gate->resolve();
        const auto upload = [&uploads, &gate](llmpb::AttachmentKind kind, QString, QString name, QString, QString,
                                              qint64) -> QCoro::Task<llmpb::Attachment> {
            uploads.append(name);
            // A local shared pointer keeps the awaited result alive for as long as the coroutine
            // is suspended on it.
            const std::shared_ptr<AsyncResult<void>> held = gate;
            co_await *held;
            llmpb::Attachment message;
            message.set_kind(kind);
            message.set_url("uploaded");
            co_return message;
        };
        ComposerHarness h({runAttachmentUploadProvider.overrideWithValue(RunAttachmentUpload(upload))}, false);
        h.input->addAttachments({fileAttachment(QStringLiteral("a.txt"))});
        h.type(QStringLiteral("look"));
        h.enter();
        QCOMPARE(uploads, QStringList{QStringLiteral("a.txt")});
        QCOMPARE(h.chat.runs.starts.size(), 1);
        QCOMPARE(h.chat.runs.starts.first().attachments->first().url(), std::string("uploaded"));
        // Ends the first run; while it was still generating, the next Enter would count as
        // steering and not as a new send.
        h.chat.runs.end();
        h.settle();

        // A folder on another machine fails the whole send; the draft stays.
        h.input->addAttachments({fileAttachment(QStringLiteral("docs"), true)});
        h.type(QStringLiteral("folder"));
        h.enter();
        QCOMPARE(h.chat.runs.starts.size(), 1);
        QCOMPARE(h.input->field()->toPlainText(), QStringLiteral("folder"));
        QCOMPARE(h.input->pendingAttachments().size(), 1);
        QCOMPARE(h.notice()->severity, AppFeedbackSeverity::error);
    }

    // A second Enter during a pending send must be ignored. The unresolved gate keeps the first
    // send waiting in its upload, so both key presses fall within the same send.
    void heldUploadWithTwoEntersSendsOnce()
    {
        auto gate = std::make_shared<AsyncResult<void>>();
        int uploads = 0;
        const auto upload = [&uploads, gate](llmpb::AttachmentKind kind, QString, QString, QString, QString,
                                             qint64) -> QCoro::Task<llmpb::Attachment> {
            ++uploads;
            const std::shared_ptr<AsyncResult<void>> held = gate;
            co_await *held;
            llmpb::Attachment message;
            message.set_kind(kind);
            co_return message;
        };
        ComposerHarness h({runAttachmentUploadProvider.overrideWithValue(RunAttachmentUpload(upload))}, false);
        h.input->addAttachments({fileAttachment(QStringLiteral("a.txt"))});
        h.type(QStringLiteral("once"));
        h.enter();
        h.enter();
        // Checked while the gate is still closed: the second Enter has not begun another upload.
        QCOMPARE(uploads, 1);
        // Opening the gate lets the one held send finish, giving a single start and a cleared
        // field.
        gate->resolve();
        h.settle();
        QCOMPARE(h.chat.runs.starts.size(), 1);
        QCOMPARE(h.input->field()->toPlainText(), QString());
    }

    void secretsAreZeroedOnEveryEnd_data()
    {
        QTest::addColumn<int>("ending"); // 0 success, 1 failure, 2 refusal
        QTest::newRow("success") << 0;
        QTest::newRow("failure") << 1;
        QTest::newRow("refusal") << 2;
    }
    // Runs one secret through a successful run, a failing start and a refused start, and checks
    // that its bytes are overwritten in each case.
    void secretsAreZeroedOnEveryEnd()
    {
        QFETCH(int, ending);
        // The overrides keep pointers to the dialog script and the skill gateway, so both are
        // declared ahead of the harness.
        SecretDialogScript dialog;
        FakeSkillGateway skills;
        SkillInfo skill;
        skill.id = QStringLiteral("s");
        // The selected skill needs a secret named TOKEN, which is what makes the composer open the
        // dialog during the send.
        skill.requirements = {SkillRequirement{QStringLiteral("secret"), QStringLiteral("TOKEN")}};
        skills.skills = {skill};
        skills.inspections.insert(QStringLiteral("s"), SkillDependencyInspection{QStringLiteral("s"), true});
        ComposerHarness h({dialog.override(), skillGatewayProvider.overrideWithValue(&skills)});
        ChatProject project = chatProject(QStringLiteral("p"), QStringLiteral("t"));
        project.selectedSkillIds = {QStringLiteral("s")};
        h.chat.container.notifier(currentProjectProvider).setProject(project);
        h.settle();
        if (ending == 1)
            h.chat.runs.startError = std::make_exception_ptr(StateError(QStringLiteral("boom")));
        // An entry already pending for thread t makes the composer's start be refused even though
        // the dialog has been answered.
        if (ending == 2)
            h.chat.runs.pending.insert(QStringLiteral("t"), PendingRunStart{});
        h.type(QStringLiteral("with secret"));
        h.enter();
        // A successful start hands the secret to a running task, so this case ends the run before
        // looking at the bytes.
        if (ending == 0) {
            h.chat.runs.end();
            h.settle();
        }
        QCOMPARE(dialog.opened, 1);
        QVERIFY(dialog.values);
        QCOMPARE(int(dialog.values->values().size()), 1);
        // Shows that the run got the real value, so the zeros below come from a later wipe. The
        // refused case is left out of this comparison.
        if (ending != 2)
            QCOMPARE(h.chat.runs.secretsAtStart, QList<QByteArray>{QByteArrayLiteral("tok-TOKEN")});
        // Wiping overwrites the bytes but keeps the length: "tok-TOKEN" must read as nine zero
        // bytes.
        for (const QByteArray &value : dialog.values->values())
            QCOMPARE(value, QByteArray(value.size(), '\0'));
    }

    // A spoken command names its account, space, project and thread, and is carried out only if
    // these match what is open. The overrides give the composer account u with revision 1 and
    // space s1, so the first command differs only in its thread.
    void spokenCommandsCheckTheirTarget()
    {
        QList<QString> guided;
        ComposerHarness h({profileIdentityScopeProvider.overrideWithValue(
                               std::optional<ProfileIdentityScope>(ProfileIdentityScope(QStringLiteral("u"), 1))),
                           activeSpaceIdProvider.overrideWithValue(QStringLiteral("s1")),
                           runGuidanceSubmitterProvider.overrideWithValue(RunGuidanceSubmitter(
                               [&](std::optional<QList<llmpb::Attachment>>, QString content, RunGuidanceRuntimeMode,
                                   QString) -> QCoro::Task<RunGuidanceRuntime> {
                                   guided.append(content);
                                   co_return RunGuidanceRuntime{};
                               }))});
        const std::shared_ptr<SpeechInputController> controller = h.chat.container.read(speechInputControllerProvider);
        h.type(QStringLiteral("typed"));
        SpeechWorkbenchCommand command;
        command.transcript = QStringLiteral("spoken");
        command.scope = ProfileIdentityScope(QStringLiteral("u"), 1);
        command.target = SpeechSessionTarget{QStringLiteral("s1"), QStringLiteral("p"), QStringLiteral("other")};
        AsyncResult<void> wrong = controller->commandDispatcher().post(command);
        h.settle();
        // The test macro returns on failure, so the rethrow below is reached only with an actual
        // exception; rethrowing a null pointer would be undefined.
        QVERIFY(wrong.isDone() && wrong.error());
        try {
            std::rethrow_exception(wrong.error());
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("语音命令目标与当前 AI 工作台不一致"));
        }
        // The rejected command must not touch what the user has typed.
        QCOMPARE(h.input->field()->toPlainText(), QStringLiteral("typed"));

        // While a run streams the transcript becomes guidance.
        h.chat.container.notifier(isGeneratingProvider).set(true);
        h.chat.container.notifier(activeExecutionRunIdProvider).set(QStringLiteral("r1"));
        // Pointing the same command at the open thread is enough for it to be accepted; its other
        // parts already matched.
        command.target.threadId = QStringLiteral("t");
        AsyncResult<void> steer = controller->commandDispatcher().post(command);
        h.settle();
        QVERIFY(steer.isDone());
        QVERIFY(!steer.error());
        QCOMPARE(guided, QList<QString>{QStringLiteral("spoken")});
    }

    // With no speech set up in the harness, the microphone is disabled, and starting it anyway
    // ends in a notice and not in an escaped exception.
    void failingMicrophoneStartShowsTheReason()
    {
        ComposerHarness h;
        auto *microphone = h.input->findChild<SpeechInputControls *>(MCPDebugKeys::llmSpeechInputMicrophone());
        QVERIFY(microphone);
        QVERIFY(!microphone->isEnabled());
        QCOMPARE(microphone->toolTip(), QStringLiteral("开始语音输入"));
        // Calls the toggle directly, since a click on a disabled widget would have no effect, and
        // waits for the task to end before reading the notice.
        waitForTask(microphone->toggleMicrophone());
        const std::optional<AppFeedbackEvent> notice = h.notice();
        QVERIFY(notice);
        QVERIFY(notice->message.startsWith(QStringLiteral("语音输入暂不可用：")));
        // The message must be longer than its fixed prefix, so that a reason actually follows the
        // colon.
        QVERIFY(notice->message.size() > QStringLiteral("语音输入暂不可用：").size());
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in this source file;
// without it the meta-object code would be missing at link time.
APP_TEST(TestChatComposer)
#include "test_chat_composer.moc"
