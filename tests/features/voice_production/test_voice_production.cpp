/*
 * Drives the project service, the list notifier, the page and the create dialog with Qt Test,
 * without a real backend. Tests that need answers put a scripted client behind
 * voiceProductionServiceProvider; without that override a load or a creation ends in the generic
 * error, which several tests expect. Actions start in a widget or a notifier, and their results
 * are read back from a ProviderContainer, the widgets or the requests the client recorded.
 * Overrides hold raw pointers, so fakes are declared before the container that uses them, and
 * containers before the pages and dialogs that read them.
 */
#include "base/errors.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/node_agent_connection.h"
#include "core/debug/keys/voice_production.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/utils/file_utils_providers.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "features/voice_production/data/voice_production_project_service.h"
#include "features/voice_production/presentation/providers/project_list_notifier.h"
#include "features/voice_production/ui/pages/voice_production_page.h"
#include "features/voice_production/ui/widgets/create_project_dialog.h"
#include "platform/method_channel.h"

#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/pending_replies.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>

#include <memory>

using voice_production::ProjectListNotifier;
using voice_production::projectListProvider;

namespace {

// The parts tests reach, found among the view's children.
QPushButton *newProjectButton(const QWidget *view)
{
    // findChild searches all descendants by object name and gives null when nothing matches, so a
    // widget that loses its key shows up here only at run time.
    return view->findChild<QPushButton *>(MCPDebugKeys::voiceProductionNewProject());
}

QLineEdit *sourcePathField(const QWidget *view)
{
    return view->findChild<QLineEdit *>(MCPDebugKeys::novelSourcePath());
}

SegmentedButton *modeSwitch(const QWidget *view)
{
    return view->findChild<SegmentedButton *>(MCPDebugKeys::novelModeSwitch());
}

QWidget *manualNote(const QWidget *view)
{
    return view->findChild<QWidget *>(MCPDebugKeys::novelManualNote());
}

QToolButton *pickSourceButton(const QWidget *view)
{
    return view->findChild<QToolButton *>(MCPDebugKeys::novelPickSource());
}

QToolButton *pickOutputButton(const QWidget *view)
{
    return view->findChild<QToolButton *>(MCPDebugKeys::novelPickOutput());
}

// Made only while the split needs a provider; a replaced one leaves the dialog at once.
VoiceProviderSelector *providerSelectorOf(const QWidget *view)
{
    return view->findChild<VoiceProviderSelector *>(MCPDebugKeys::novelProviderSelector());
}

// Callers pass the current provider selector, not the whole dialog. The selector can be replaced
// or removed when the split mode changes, so both are looked up again after each switch and a kept
// box pointer is not reused.
QComboBox *providerBox(const QWidget *view)
{
    return view->findChild<QComboBox *>(MCPDebugKeys::novelProviderBox());
}

// Answers list calls in one of two ways: at once with `page`, or, while `hold` is set, only when
// the test completes or fails the matching entry of `heldLists`. The second way lets a test look
// at the loading state and choose the order in which answers arrive.
class FakeVoiceClient final : public VoiceProductionProjectClient
{
public:
    // Read when a list call starts, so it has to be set before the load or the page that triggers
    // the call.
    bool hold = false;
    // Indexed by the order of the calls from 0. An answered entry keeps its index, so the third
    // call is 2 even after the first two are done.
    PendingReplies<VoiceProjectPage> heldLists;
    VoiceProjectPage page;
    QList<CreateVoiceProjectRequest> created;
    int listCalls = 0;

    QCoro::Task<VoiceProjectPage> listProjects() override
    {
        // Counted before a possible wait, so a held call is already included.
        ++listCalls;
        if (hold)
            co_return co_await heldLists.wait();
        co_return page;
    }
    // Never held, whatever `hold` says. The request is taken by value, so the coroutine frame owns
    // it, and it is recorded before the answer is given. The new project is not added to `page`,
    // so a later list call does not show it.
    QCoro::Task<VoiceProductionProject> createProject(CreateVoiceProjectRequest request) override
    {
        created.append(request);
        co_return VoiceProductionProject{QStringLiteral("new"), request.name, request.sourcePath, request.outputDir};
    }
};

// A service over the fake with the channel reported available, behind the provider.
struct FakeVoiceService
{
    // Member order matters: initializers run from top to bottom, and the service is built from
    // `projects`, which is built from `client`.
    std::shared_ptr<FakeVoiceClient> client = std::make_shared<FakeVoiceClient>();
    VoiceProductionProjectService projects{client, [] { return true; }};
    VoiceProductionGrpcService service{projects};

    // Passes the address of a member, so this struct must stay alive and in place for as long as a
    // container uses the override.
    Override override() { return voiceProductionServiceProvider.overrideWithValue(&service); }
};

// Derives each project from its name: "Demo" gets the id "demo", the source "/novels/Demo.txt" and
// an empty output folder. Names that differ only in case would share an id.
VoiceProjectPage pageOf(const QStringList &names)
{
    VoiceProjectPage page;
    for (const QString &name : names)
        page.projects.append(
            {name.toLower(), name, QStringLiteral("/novels/") + name + QStringLiteral(".txt"), QString()});
    page.total = int(names.size());
    return page;
}

// Gives an empty text when there has been no feedback; lastKind is the one that tells "no event"
// apart from an event.
QString lastMessage(ProviderContainer &container)
{
    const std::optional<AppFeedbackEvent> event = container.read(appFeedbackProvider);
    return event ? event->message : QString();
}

std::optional<AppFeedbackSeverity> lastKind(ProviderContainer &container)
{
    const std::optional<AppFeedbackEvent> event = container.read(appFeedbackProvider);
    return event ? std::optional<AppFeedbackSeverity>(event->severity) : std::nullopt;
}

// Built with publicErrorMessage from the error the service throws without a channel, so the
// expected text follows that function and is not repeated in the tests.
QString genericMessage()
{
    return publicErrorMessage(std::make_exception_ptr(StateError(kGrpcServiceUnavailableText)));
}

// Handling one event may post another, hence several passes. It does not wait for anything still
// to come, so it suits checks that something is absent or unchanged; for a result that must
// arrive, use the QTRY macros.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Every container here is built through this, so no test depends on a stored login. `extra` is
// taken by value, extended and moved out.
std::vector<Override> loggedOut(std::vector<Override> extra = {})
{
    extra.push_back(isLoggedInProvider.overrideWithValue(false));
    return extra;
}

CreateProjectDialog *contentOf(ResponsiveDialog *dialog)
{
    return dialog->findChild<CreateProjectDialog *>();
}

// The dialog open above a shown window.
struct DialogRig
{
    QWidget window;
    // Becomes null once the dialog is deleted, which is how the tests see that a creation closed
    // it.
    QPointer<ResponsiveDialog> dialog;
    // Lives inside the dialog and, unlike the QPointer above, is not cleared, so it must not be
    // used after the dialog has gone.
    CreateProjectDialog *content = nullptr;

    explicit DialogRig(ProviderContainer &container)
    {
        window.resize(1000, 760);
        window.show();
        dialog = CreateProjectDialog::open(container, &window);
        content = contentOf(dialog);
    }
};

} // namespace

// Goes up through the layers: first the service on its own, then the notifier, then the page with
// its cards and delete prompt.
class TestVoiceProductionList final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test, so all tests of the class share one look.
    void initTestCase() { Screens::applyLook(); }

    void serviceRefusesBeforeAnyRequestWithoutChannel()
    {
        // This client would answer if it were asked, so the zero call count at the end proves that
        // the refusal comes before the client and not from it.
        auto client = std::make_shared<FakeVoiceClient>();
        VoiceProductionProjectService projects(client, [] { return false; });
        try {
            waitForTask(projects.listProjects());
            QFAIL("listed without a channel");
        } catch (const StateError &error) {
            // Caught by hand because the text matters too; the macro used below checks only the
            // exception type.
            QCOMPARE(error.message(), kGrpcServiceUnavailableText);
        }
        QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(projects.createProject({})));
        QCOMPARE(client->listCalls, 0);
        QVERIFY(client->created.isEmpty());
        // The process-wide one in this edition.
        QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(VoiceProductionGrpcService::instance().listProjects()));
    }

    void liteLoadFailsKeepingProjectsAndNewestLoadDecides()
    {
        ProviderContainer lite(loggedOut());
        auto &notifier = lite.notifier(projectListProvider);
        // The load itself does not throw: the failure is stored in the state's `error`, and
        // loading ends.
        waitForTask(notifier.load());
        QCOMPARE(lite.read(projectListProvider).error, std::optional<QString>(genericMessage()));
        // Pins the code in the text as a literal, because the comparison above would still pass if
        // the shared message changed on both sides.
        QVERIFY(lite.read(projectListProvider).error->contains(QStringLiteral("QX-2000")));
        QVERIFY(!lite.read(projectListProvider).isLoading);

        FakeVoiceService fake;
        fake.client->hold = true;
        ProviderContainer container(loggedOut({fake.override()}));
        auto &list = container.notifier(projectListProvider);
        // QCoro tasks start running when they are called, so both loads have reached the client
        // and wait there before either is awaited.
        auto older = list.load();
        auto newer = list.load();
        QCOMPARE(fake.client->heldLists.count(), 2);
        QVERIFY(container.read(projectListProvider).isLoading);
        // Index 1 is the second load, so the newer one is answered first.
        fake.client->heldLists.complete(1, pageOf({QStringLiteral("Newer")}));
        waitForTask(std::move(newer));
        QCOMPARE(container.read(projectListProvider).projects.size(), 1);
        // The older answer arrives last and changes nothing.
        fake.client->heldLists.complete(0, pageOf({QStringLiteral("A"), QStringLiteral("B")}));
        // Awaiting the older load to its end gives it the chance to overwrite the state before the
        // checks look at it.
        waitForTask(std::move(older));
        QCOMPARE(container.read(projectListProvider).projects.at(0).name, QStringLiteral("Newer"));
        QCOMPARE(container.read(projectListProvider).total, 1);
        QVERIFY(!container.read(projectListProvider).isLoading);

        // A failure keeps the projects of the last success.
        auto failing = list.load();
        fake.client->heldLists.fail(2, std::make_exception_ptr(StateError(QStringLiteral("x"))));
        waitForTask(std::move(failing));
        QCOMPARE(container.read(projectListProvider).projects.size(), 1);
        QVERIFY(container.read(projectListProvider).error.has_value());
    }

    // Held calls are used up in order: 0 is the page's own first load, 1 the retry, 2 the F5 key
    // and 3 the refresh button.
    void pageShowsSpinnerThenErrorAndRetries()
    {
        FakeVoiceService fake;
        fake.client->hold = true;
        ProviderContainer container(loggedOut({fake.override()}));
        VoiceProductionPage page(container);
        page.resize(1000, 700);
        page.show();
        // Showing the page is enough to start a load; nothing here asks for one.
        QTRY_COMPARE(fake.client->heldLists.count(), 1);
        settle();
        QVERIFY(page.findChild<QWidget *>(MCPDebugKeys::voiceProductionLoading()));
        QVERIFY(newProjectButton(&page)->isVisible());
        fake.client->heldLists.fail(0, std::make_exception_ptr(StateError(kGrpcServiceUnavailableText)));
        QTRY_VERIFY(page.findChild<QLabel *>(MCPDebugKeys::voiceProductionErrorText()));
        QCOMPARE(page.findChild<QLabel *>(MCPDebugKeys::voiceProductionErrorText())->text(), genericMessage());
        QVERIFY(newProjectButton(&page)->isVisible());

        page.findChild<QPushButton *>(MCPDebugKeys::voiceProductionRetry())->click();
        QTRY_COMPARE(fake.client->heldLists.count(), 2);
        settle();
        QVERIFY(page.findChild<QWidget *>(MCPDebugKeys::voiceProductionLoading()));
        fake.client->heldLists.complete(1, pageOf({QStringLiteral("Demo")}));
        QTRY_COMPARE(page.cards().size(), 1);

        // With projects, a later error is not shown.
        QTest::keyClick(&page, Qt::Key_F5);
        QTRY_COMPARE(fake.client->heldLists.count(), 3);
        fake.client->heldLists.fail(2, std::make_exception_ptr(StateError(QStringLiteral("x"))));
        // Waits for the failure in the state first. The card count is already 1, so checking it
        // alone would pass before the failure had arrived.
        QTRY_VERIFY(container.read(projectListProvider).error.has_value());
        settle();
        QCOMPARE(page.cards().size(), 1);
        QVERIFY(!page.findChild<QLabel *>(MCPDebugKeys::voiceProductionErrorText()));
        page.refreshButton()->click();
        // Only the request is checked; this fourth call is left unanswered.
        QTRY_COMPARE(fake.client->heldLists.count(), 4);
    }

    void deletePromptNamesTheProject()
    {
        FakePlatform platform;
        FakeVoiceService fake;
        fake.client->page = pageOf({QStringLiteral("Demo")});
        // The page's own texts throughout: tables of the system language that
        // finish loading while the list settles would replace them.
        ProviderContainer container(
            loggedOut({fake.override(), effectiveI18nProvider.overrideWithValue(std::optional<I18nService>())}));
        VoiceProductionPage page(container);
        page.resize(1000, 700);
        page.show();
        QTRY_COMPARE(page.cards().size(), 1);
        page.cards().at(0)->deleteButton()->click();
        ResponsiveDialog *dialog = nullptr;
        // The assignment is part of the condition, so the lookup is repeated until the dialog
        // exists and the pointer is then ready for use.
        QTRY_VERIFY((dialog = page.findChild<ResponsiveDialog *>()) != nullptr);
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        // On failure the message lists all label texts found, joined by "|", which shows what the
        // prompt said instead.
        QVERIFY2(texts.contains(QStringLiteral("确定要删除「Demo」吗？\n相关音频文件也将被删除。")),
                 qPrintable(texts.join('|')));
        QVERIFY(texts.contains(QStringLiteral("确认")));
        const QString typed = QStringLiteral("输入“Demo”以确认");
        bool found = texts.contains(typed);
        // The hint may be a label or the placeholder of the input field; either is accepted.
        for (QLineEdit *field : dialog->findChildren<QLineEdit *>())
            found = found || field->placeholderText() == typed;
        QVERIFY(found);
        dialog->reject();

        // Opening a card selects its project.
        QTest::mouseClick(page.cards().at(0), Qt::LeftButton, {}, QPoint(20, 20));
        // The card is named "Demo" and pageOf gave it the id "demo", so this shows that the id is
        // stored and not the name.
        QCOMPARE(container.read(selectedProjectIdProvider), std::optional<QString>(QStringLiteral("demo")));
    }
};

class TestCreateProjectDialog final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Screens::applyLook(); }

    void pickedFilesFillNameAndMode()
    {
        FakePlatform platform;
        ProviderContainer container(loggedOut());
        DialogRig rig(container);
        QPointer<ResponsiveDialog> &dialog = rig.dialog;
        CreateProjectDialog *content = rig.content;
        QVERIFY(content);
        // Only the last suffix is dropped, so dots within a title survive, and a file without a
        // suffix keeps its whole name.
        QCOMPARE(CreateProjectDialog::nameFromFile(QStringLiteral("/n/Three Kingdoms.part1.epub")),
                 QStringLiteral("Three Kingdoms.part1"));
        QCOMPARE(CreateProjectDialog::nameFromFile(QStringLiteral("/n/README")), QStringLiteral("README"));

        // Queued before the click so that the picker has an answer when it is asked.
        platform.filePicker->answers.push_back({QStringLiteral("/n/journey.west.txt")});
        pickSourceButton(content)->click();
        QTRY_COMPARE(sourcePathField(content)->text(), QStringLiteral("/n/journey.west.txt"));
        QCOMPARE(content->nameField()->text(), QStringLiteral("journey.west"));
        // The mode follows the file's suffix: this .txt gives local, and the .docx picked below
        // gives plugin.
        QCOMPARE(content->splitterMode(), SplitterMode::local);
        QCOMPARE(platform.filePicker->fileRequests.at(0).extensions,
                 QStringList({"txt", "epub", "pdf", "docx", "doc"}));

        // A name that did not come from the picked file must survive the next pick, while the path
        // and the mode still change. setText does not emit textEdited, so this holds for a name
        // set by code as well.
        content->nameField()->setText(QStringLiteral("My name"));
        platform.filePicker->answers.push_back({QStringLiteral("/n/other.docx")});
        pickSourceButton(content)->click();
        QTRY_COMPARE(sourcePathField(content)->text(), QStringLiteral("/n/other.docx"));
        QCOMPARE(content->nameField()->text(), QStringLiteral("My name"));
        QCOMPARE(content->splitterMode(), SplitterMode::plugin);
        QVERIFY(content->splitterRadio(SplitterMode::plugin)->isChecked());
        dialog->reject();
    }

    void checksRefuseBeforeClosing()
    {
        FakePlatform platform;
        ProviderContainer container(loggedOut());
        DialogRig rig(container);
        QPointer<ResponsiveDialog> &dialog = rig.dialog;
        CreateProjectDialog *content = rig.content;
        // Spaces alone count as no source file.
        sourcePathField(content)->setText(QStringLiteral("   "));
        QVERIFY(!content->create());
        QCOMPARE(lastMessage(container), QStringLiteral("请选择源文件，或切换到「手动编写」模式"));
        // Input the user can still correct is a warning; a creation that fails later is reported
        // as an error.
        QCOMPARE(lastKind(container), std::optional<AppFeedbackSeverity>(AppFeedbackSeverity::warning));
        QVERIFY(dialog->isVisible());

        sourcePathField(content)->setText(QStringLiteral("/n/a.txt"));
        // This mode needs a provider, so a valid path is no longer enough for create() to go
        // ahead.
        content->splitterRadio(SplitterMode::llm)->click();
        QVERIFY(providerSelectorOf(content));
        // Logged out, the provider list is empty.
        QTRY_COMPARE(providerSelectorOf(content)->messageLabel()->text(),
                     QStringLiteral("未配置 AI Provider，请先在设置中添加"));
        QTRY_VERIFY(providerSelectorOf(content)->messageLabel()->isVisible());
        QVERIFY(!content->create());
        QCOMPARE(lastMessage(container), QStringLiteral("请选择 AI Provider"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(sourcePathField(content)->text(), QStringLiteral("/n/a.txt"));
        dialog->reject();
    }

    void providerFollowsTheModeAndCapability()
    {
        FakePlatform platform;
        // Shared, because the override keeps its own copy of the lambda while the test reads the
        // same list.
        auto asked = std::make_shared<QList<ProviderCapability>>();
        ProviderDetail provider;
        provider.id = QStringLiteral("p1");
        provider.name = QStringLiteral("Provider One");
        provider.enabled = true;
        // Captures belong to the lambda and not to the coroutine frame. The body reaches co_return
        // without suspending, so they are read during the call itself; keep that in mind before
        // adding a co_await.
        ProviderContainer container(loggedOut({aiProvidersByCapabilityProvider.overrideWith(
            [asked, provider](Ref &, const ProviderCapability &capability) -> QCoro::Task<QList<ProviderDetail>> {
                asked->append(capability);
                co_return QList<ProviderDetail>{provider};
            })}));
        DialogRig rig(container);
        QPointer<ResponsiveDialog> &dialog = rig.dialog;
        CreateProjectDialog *content = rig.content;
        content->splitterRadio(SplitterMode::vlm)->click();
        QTRY_VERIFY(providerBox(providerSelectorOf(content))->isVisible());
        QVERIFY(asked->contains(ProviderCapability::vlm));
        QComboBox *box = providerBox(providerSelectorOf(content));
        // Even a single provider is not chosen in advance.
        QCOMPARE(box->currentIndex(), -1);
        box->setCurrentIndex(0);
        // setCurrentIndex does not emit `activated`, which QComboBox sends only for a user's
        // choice, so it is emitted by hand.
        Q_EMIT box->activated(0);
        QCOMPARE(content->selectedProviderId(), std::optional<QString>(QStringLiteral("p1")));
        content->splitterRadio(SplitterMode::llm)->click();
        // Each mode asks for its own capability: vlm was asked for above, and the switch brings a
        // second query for llm.
        QTRY_VERIFY(asked->contains(ProviderCapability::llm));
        // A split that needs no provider drops the choice; back to llm, nothing is chosen.
        content->splitterRadio(SplitterMode::plugin)->click();
        QVERIFY(!content->selectedProviderId());
        QVERIFY(!providerSelectorOf(content));
        content->splitterRadio(SplitterMode::llm)->click();
        // Looked up afresh, since `box` belonged to a selector that has left the dialog.
        QTRY_VERIFY(providerBox(providerSelectorOf(content))->isVisible());
        QCOMPARE(providerBox(providerSelectorOf(content))->currentIndex(), -1);
        dialog->reject();
    }

    void manualCreationClosesAndReportsTheFailure()
    {
        FakePlatform platform;
        ProviderContainer container(loggedOut());
        DialogRig rig(container);
        QPointer<ResponsiveDialog> &dialog = rig.dialog;
        CreateProjectDialog *content = rig.content;
        modeSwitch(content)->segment(QStringLiteral("manual"))->click();
        QCOMPARE(modeSwitch(content)->selected(), QStringLiteral("manual"));
        QVERIFY(!content->findChild<QWidget *>(MCPDebugKeys::novelImportSection())->isVisible());
        QVERIFY(manualNote(content)->isVisible());
        // True means only that the checks passed. The request runs on after that, so its failure
        // arrives as feedback when the dialog is already gone. Manual mode passes without a source
        // file.
        QVERIFY(content->create());
        QTRY_VERIFY(!dialog);
        QTRY_COMPARE(lastMessage(container), QStringLiteral("创建失败: ") + genericMessage());
        QCOMPARE(lastKind(container), std::optional<AppFeedbackSeverity>(AppFeedbackSeverity::error));
        // The list is not reloaded after a failure.
        QVERIFY(!container.read(projectListProvider).error);
    }

    // Each field carries outer spaces, for example "  Tale ", which must be gone in the request.
    // The mode is not touched, so the request also shows the defaults: local, with the split
    // started after creation.
    void successfulCreationSendsTheTrimmedFieldsAndReloads()
    {
        FakePlatform platform;
        FakeVoiceService fake;
        ProviderContainer container(loggedOut({fake.override()}));
        DialogRig rig(container);
        CreateProjectDialog *content = rig.content;
        content->nameField()->setText(QStringLiteral("  Tale "));
        sourcePathField(content)->setText(QStringLiteral(" /n/tale.txt "));
        content->outputDirField()->setText(QStringLiteral(" /out "));
        QVERIFY(content->create());
        QTRY_COMPARE(fake.client->created.size(), 1);
        const CreateVoiceProjectRequest &request = fake.client->created.at(0);
        QCOMPARE(request.name, QStringLiteral("Tale"));
        QCOMPARE(request.sourcePath, QStringLiteral("/n/tale.txt"));
        QCOMPARE(request.outputDir, QStringLiteral("/out"));
        QCOMPARE(request.splitterMode, SplitterMode::local);
        QVERIFY(request.autoSplitAfterCreate);
        // No page is open in this test, so the one list call can only come from the reload after
        // the creation.
        QTRY_COMPARE(fake.client->listCalls, 1);
        QTRY_VERIFY(!rig.dialog);
    }

    void outputFolderAsksForABookmark()
    {
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        // The bookmark cache file lies under the home folder, so HOME points to a temporary one
        // while the test runs and is put back at the end.
        qputenv("HOME", QFile::encodeName(home.path()));
        FakePlatform platform;
        MethodChannelRegistry registry;
        QStringList asked;
        registry.setHandler(MacosBookmarkService::channelName,
                            [&asked](const MethodCall &call) -> QCoro::Task<MethodResult> {
                                // Records the path asked for and answers with a fixed text; the
                                // cache must hold that same text under the path.
                                asked << call.arguments.toMap().value(QStringLiteral("path")).toString();
                                co_return MethodResult::success(QStringLiteral("Ym9va21hcms="));
                            });
        MacosBookmarkService bookmarks(&registry);
        ProviderContainer container(loggedOut({macosBookmarkServiceProvider.overrideWithValue(&bookmarks)}));
        DialogRig rig(container);
        QPointer<ResponsiveDialog> &dialog = rig.dialog;
        CreateProjectDialog *content = rig.content;
        platform.filePicker->answers.push_back({QStringLiteral("/audio/out")});
        pickOutputButton(content)->click();
        QTRY_COMPARE(asked, QStringList{QStringLiteral("/audio/out")});
        // The field shows the plain path; the bookmark goes only to the cache.
        QCOMPARE(content->outputDirField()->text(), QStringLiteral("/audio/out"));
        QTRY_COMPARE(bookmarks.cache().value(QStringLiteral("/audio/out")), QStringLiteral("Ym9va21hcms="));

        // Without a handler only the debug line is written and the folder stays.
        MethodChannelRegistry empty;
        MacosBookmarkService unanswered(&empty);
        ProviderContainer bare(loggedOut({macosBookmarkServiceProvider.overrideWithValue(&unanswered)}));
        // A second dialog above the same window, with its own container, so its feedback is read
        // apart from the first one's.
        QPointer<ResponsiveDialog> second = CreateProjectDialog::open(bare, &rig.window);
        // Has to be registered before the call that logs. Qt Test also fails the test if the
        // announced message never comes, so this checks the line as well as hiding it.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^\\[Bookmark\\] 创建失败 \\(/audio/other\\): ")));
        contentOf(second)->applyOutputDir(QStringLiteral("/audio/other"));
        settle();
        QCOMPARE(contentOf(second)->outputDirField()->text(), QStringLiteral("/audio/other"));
        QVERIFY(unanswered.cache().isEmpty());
        // No feedback event at all: a folder without a bookmark is not reported to the user.
        QVERIFY(!lastKind(bare));
        second->reject();
        dialog->reject();
        qputenv("HOME", oldHome);
    }
};

// Writes pictures of the page and the dialog for each language and theme row. Apart from the
// waits, it checks only that each picture could be made.
class TestVoiceProductionScreens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with screenshots() by its name and runs that once per row; the rows must
    // supply the `language` and `dark` columns fetched there.
    void screenshots_data() { Screens::addLanguageAndThemeRows(); }

    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        // Applied per row and not once for the class, because the theme changes between rows.
        Screens::applyLook(dark);
        FakePlatform platform;
        // Keeps the rows from overwriting each other: language "en" in dark gives
        // "voice_production_error_en_dark.png".
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        {
            // No service override here, so the load fails and the page settles on its error view,
            // which is the first picture.
            ProviderContainer container(loggedOut(Screens::languageOverrides(language)));
            VoiceProductionPage page(container);
            page.resize(1000, 680);
            page.show();
            QTRY_VERIFY(container.read(projectListProvider).error.has_value());
            settle();
            QVERIFY(Screens::shoot(&page, QStringLiteral("voice_production_error_%1.png").arg(suffix)));
            ResponsiveDialog *dialog = CreateProjectDialog::open(container, &page);
            contentOf(dialog)->splitterRadio(SplitterMode::llm)->click();
            settle();
            QVERIFY(Screens::shoot(dialog, QStringLiteral("voice_production_dialog_%1.png").arg(suffix)));
            modeSwitch(contentOf(dialog))->segment(QStringLiteral("manual"))->click();
            settle();
            QVERIFY(Screens::shoot(dialog, QStringLiteral("voice_production_dialog_manual_%1.png").arg(suffix)));
            dialog->reject();
        }
        {
            // A separate scope: the page and container of the error view are destroyed before the
            // list view is built with its own overrides.
            FakeVoiceService fake;
            fake.client->page = pageOf({QStringLiteral("Demo"), QStringLiteral("Journey to the West")});
            std::vector<Override> overrides = Screens::languageOverrides(language);
            overrides.push_back(fake.override());
            ProviderContainer container(loggedOut(std::move(overrides)));
            VoiceProductionPage page(container);
            page.resize(1000, 680);
            page.show();
            QTRY_COMPARE(page.cards().size(), 2);
            settle();
            QVERIFY(Screens::shoot(&page, QStringLiteral("voice_production_list_%1.png").arg(suffix)));
        }
    }
};

// Each test class needs its own line here. The .moc include below is needed because the Q_OBJECT
// classes are defined in this source file and not in a header.
APP_TEST(TestVoiceProductionList)
APP_TEST(TestCreateProjectDialog)
APP_TEST(TestVoiceProductionScreens)
#include "test_voice_production.moc"
