/*
 * Drives the real persona page through its widgets, over the fake gateway and a child container
 * that sets the language. A test builds PersonaPageUnderTest, usually calls load to answer the
 * first requests, then clicks or types and checks the form, the recorded gateway calls and the
 * collected notices. Expected texts are Chinese because zh_CN is the default language of the
 * fixture. The last test also renders the page in each language and saves screenshots.
 */
#include "core/debug/keys/identity.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "features/identity/presentation/persona_providers.h"
#include "features/identity/ui/pages/persona_page.h"

#include "features/identity/identity_test_support.h"
#include "support/app_test.h"
#include "support/screens.h"

#include <QtGui/QShortcut>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

namespace {

const ProfileIdentityScope kPageScope(QStringLiteral("p7"), 2);

AuthStatus personaPageSignedIn()
{
    AuthStatus status = readyStatus(kPageScope.profileId, kPageScope.generation);
    // The outer blanks are there to be trimmed: the account label is expected to read "Ann Lee".
    // The name is also shown in preference to the email address.
    status.displayName = QStringLiteral("  Ann Lee ");
    status.email = QStringLiteral("ann@example.org");
    return status;
}

// Name, address, preset and instructions all differ from the page's defaults when the name is
// "Nova", so restoring the defaults has to change every field.
PersonaSnapshot pageSnapshotOf(qint64 revision, const QString &name, PersonaPreset preset = PersonaPreset::warm)
{
    return PersonaSnapshot{
        kPageScope, PersonaDraft{QStringLiteral("Ann"), name, preset, QStringLiteral("Answer in short paragraphs.")},
        revision, QByteArray::number(revision), QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC)};
}

// The page over the fake gateway in a language scope, with its notices.
struct PersonaPageUnderTest
{
    explicit PersonaPageUnderTest(const QString &tag = QStringLiteral("zh_CN"))
        : scope(Screens::languageOverrides(tag), &h.root)
    {
        // The provider can also report an empty event, which is not a notice and is left out of
        // the list.
        feedbackWatch = scope.listen(appFeedbackProvider, [this](const std::optional<AppFeedbackEvent> *,
                                                                 const std::optional<AppFeedbackEvent> &event) {
            if (event)
                feedback.push_back(*event);
        });
        page = new PersonaPage(scope);
        page->resize(1000, 900);
        page->show();
        // Shortcuts and focus need the window to be the active one.
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page));
    }
    // The page goes before the members are destroyed, because it was built on scope.
    ~PersonaPageUnderTest() { delete page; }

    // Answers the first load and the active space, and lists the space.
    void load(const PersonaSnapshot &snapshot)
    {
        QTRY_COMPARE(h.gateway.personaGets.count(), 1);
        h.gateway.personaGets.complete(0, snapshot);
        QTRY_COMPARE(h.gateway.gets.count(), 1);
        h.gateway.gets.complete(0, ActiveSpaceSnapshot(kPageScope, QStringLiteral("s1"), 1));
        // The item's id "s1" matches the active space answered above, which is how the page finds
        // the name "Design team".
        h.systemInfo.add(SystemInfo{kPageScope.profileId,
                                    QStringLiteral("ready"),
                                    {WorkspaceItem{QStringLiteral("s1"), QStringLiteral("Design team"), false, true}}});
        // Once the name shows, the form has been filled and the test may edit it. The space label
        // is not waited for here.
        QTRY_COMPARE(name()->text(), snapshot.draft.assistantName);
    }
    template <typename T = QWidget>
    T *find(const QString &key) const
    {
        // Looks the widget up by object name and gives null when the page has no such child of
        // that type.
        return page->findChild<T *>(key);
    }
    QLineEdit *name() const { return find<QLineEdit>(QStringLiteral("persona_assistant_name")); }
    QPushButton *saveButton() const { return find<QPushButton>(MCPDebugKeys::personaSave()); }
    PersonaState state() { return h.root.read(personaProvider(kPageScope)); }
    // Needs the name field to be enabled, as a disabled field takes neither focus nor keys.
    void pressSave() const
    {
        name()->setFocus();
        QTest::keyClick(name(), Qt::Key_S, Qt::ControlModifier);
    }

    // The order matters: scope is a child of the harness's root, and the subscription writes into
    // feedback, so each is destroyed before what it uses.
    IdentityHarness h;
    ProviderContainer scope;
    std::vector<AppFeedbackEvent> feedback;
    Subscription feedbackWatch;
    PersonaPage *page = nullptr;
};

// Used before checks that something did not happen, where a QTRY macro would pass at once. Several
// passes give work queued by earlier events its turn too.
void settlePersonaPage()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestPersonaPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { currentStatus = personaPageSignedIn(); }
    // Puts the light look back after a dark row, so that the look does not carry over into the
    // next test.
    void cleanup() { Screens::applyLook(false); }

    void withoutScopeTheLoadingViewStays()
    {
        // Replaces the status from init, and must do so before the harness is built. Without a
        // signed-in profile there is no scope to load for, so the gateway gets no request.
        currentStatus = AuthStatus::loggedOut();
        PersonaPageUnderTest t;
        settlePersonaPage();
        QCOMPARE(t.page->view(), PersonaPage::View::loading);
        QCOMPARE(t.h.gateway.personaGets.count(), 0);
        // Without a loaded snapshot the shortcut has to do nothing at all, not even report an
        // error.
        QTest::keyClick(t.page, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(t.feedback.empty());
        QCOMPARE(t.page->view(), PersonaPage::View::loading);
    }

    void snapshotFillsTheForm()
    {
        PersonaPageUnderTest t;
        QCOMPARE(t.page->view(), PersonaPage::View::loading);
        t.load(pageSnapshotOf(3, QStringLiteral("Nova")));
        QCOMPARE(t.page->view(), PersonaPage::View::form);
        QCOMPARE(t.page->selectedPreset(), PersonaPreset::warm);
        QVERIFY(t.find<QRadioButton>(QStringLiteral("persona_preset_warm"))->isChecked());
        QVERIFY(!t.page->isDirty());
        QVERIFY(!t.saveButton()->isEnabled());
        QCOMPARE(t.find<QLabel>(QStringLiteral("persona_assistant_name_bytes"))->text(), QStringLiteral("4 字节"));
        // Waited for, because load returns as soon as the name is filled in, which may be before
        // the space name arrives.
        QTRY_COMPARE(t.find<QLabel>(QStringLiteral("persona_scope_space"))->text(),
                     QStringLiteral("空间: Design team"));
        QCOMPARE(t.find<QLabel>(QStringLiteral("persona_scope_account"))->text(), QStringLiteral("账号: Ann Lee"));
        // Byte counts are UTF-8 lengths.
        t.name()->setText(QStringLiteral("诺瓦"));
        // Two characters of three bytes each give 6, while "Nova" above gives 4.
        QCOMPARE(t.find<QLabel>(QStringLiteral("persona_assistant_name_bytes"))->text(), QStringLiteral("6 字节"));
    }

    void restoreMarksDirtyWithoutSaving()
    {
        PersonaPageUnderTest t;
        t.load(pageSnapshotOf(3, QStringLiteral("Nova")));
        QTest::mouseClick(t.find<QPushButton>(MCPDebugKeys::personaReset()), Qt::LeftButton);
        QCOMPARE(t.name()->text(), QStringLiteral("Orvane"));
        QCOMPARE(t.find<QLineEdit>(QStringLiteral("persona_user_address"))->text(), QString());
        QCOMPARE(t.find<QPlainTextEdit>(MCPDebugKeys::personaCustomInstructions())->toPlainText(), QString());
        QCOMPARE(t.page->selectedPreset(), PersonaPreset::professional);
        // The defaults count as an unsaved edit because they differ from the loaded snapshot, and
        // that enables the save button.
        QVERIFY(t.page->isDirty());
        QVERIFY(t.saveButton()->isEnabled());
        // Gives a save started by mistake the time to reach the gateway before the check that none
        // did.
        settlePersonaPage();
        QVERIFY(t.h.gateway.personaDrafts.isEmpty());
    }

    void shortcutSavesDirtyOrNot()
    {
        PersonaPageUnderTest t;
        t.load(pageSnapshotOf(3, QStringLiteral("Nova")));
        // The button is disabled for an unchanged form, but the shortcut still saves it.
        QVERIFY(!t.page->isDirty());
        t.pressSave();
        QTRY_COMPARE(t.h.gateway.personaDrafts.size(), 1);
        QCOMPARE(t.h.gateway.personaDrafts.value(0).assistantName, QStringLiteral("Nova"));
        QCOMPARE(t.state().phase, PersonaPhase::saving);
        QVERIFY(!t.name()->isEnabled());
        QVERIFY(!t.saveButton()->isEnabled());
        // Not while saving (the fields are disabled, so the shortcut is fired directly).
        auto *shortcut = t.page->findChild<QShortcut *>();
        QVERIFY(shortcut);
        // Firing the signal goes round the disabled fields, so only the page's own check for a
        // running save can hold back a second request.
        Q_EMIT shortcut->activated();
        settlePersonaPage();
        QCOMPARE(t.h.gateway.personaDrafts.size(), 1);
        t.h.gateway.personaUpdates.complete(0, pageSnapshotOf(4, QStringLiteral("Nova")));
        QTRY_VERIFY(!t.feedback.empty());
        QCOMPARE(t.feedback.back().severity, AppFeedbackSeverity::success);
        QCOMPARE(t.feedback.back().message, QStringLiteral("身份与个性化设置已保存"));
        QVERIFY(t.name()->isEnabled());
    }

    void invalidNameFocusesTheField()
    {
        PersonaPageUnderTest t;
        t.load(pageSnapshotOf(3, QStringLiteral("Nova")));
        // Blanks differ from "Nova", so the form is dirty and the button can be clicked; trimming
        // then leaves an empty name, which validation refuses.
        t.name()->setText(QStringLiteral("   "));
        // Moves the focus away first, so that finding it on the name field later shows that the
        // page put it there.
        t.find<QPlainTextEdit>(MCPDebugKeys::personaCustomInstructions())->setFocus();
        QTest::mouseClick(t.saveButton(), Qt::LeftButton);
        QCOMPARE(t.feedback.size(), std::size_t(1));
        QCOMPARE(t.feedback.back().severity, AppFeedbackSeverity::error);
        QCOMPARE(t.feedback.back().message, QStringLiteral("请检查输入的内容"));
        QTRY_VERIFY(t.name()->hasFocus());
        QVERIFY(t.h.gateway.personaDrafts.isEmpty());
    }

    void newerSnapshotsKeepUnsavedEdits()
    {
        PersonaPageUnderTest t;
        t.load(pageSnapshotOf(3, QStringLiteral("Nova")));
        // With the old text selected, the typed keys replace "Nova" instead of adding to it.
        t.name()->selectAll();
        QTest::keyClicks(t.name(), QStringLiteral("Typed"));
        QVERIFY(t.page->isDirty());
        t.h.gateway.watches.back()->add(pageSnapshotOf(5, QStringLiteral("Elsewhere")));
        settlePersonaPage();
        // The newer snapshot reaches the controller's state while the form keeps the user's text;
        // the two are allowed to differ while the form is dirty.
        QCOMPARE(t.state().snapshot->revision, 5);
        QCOMPARE(t.name()->text(), QStringLiteral("Typed"));
        // A stale save: conflict, the summary takes the focus, the typed text stays.
        QTest::mouseClick(t.saveButton(), Qt::LeftButton);
        // The save sends revision 5 from the state, not revision 3 that the form was filled from.
        QTRY_COMPARE(t.h.gateway.personaRevisions, QList<qint64>{5});
        t.h.gateway.personaUpdates.fail(
            0, std::make_exception_ptr(IdentityFailure(IdentityFailureReason::revisionConflict)));
        QTRY_COMPARE(t.state().phase, PersonaPhase::conflict);
        QWidget *summary = t.find(MCPDebugKeys::personaErrorSummary());
        QVERIFY(summary->isVisible());
        QTRY_VERIFY(summary->hasFocus());
        QCOMPARE(t.find<QLabel>(QStringLiteral("persona_error_title"))->text(),
                 QStringLiteral("设置已在其他地方被修改"));
        QCOMPARE(t.name()->text(), QStringLiteral("Typed"));
        QVERIFY(t.page->isDirty());
        // Reload starts again from the loading view.
        QTest::mouseClick(t.find<QPushButton>(MCPDebugKeys::personaReload()), Qt::LeftButton);
        QCOMPARE(t.page->view(), PersonaPage::View::loading);
        // Call 0 was the first load, so a count of 2 means the reload sent exactly one new
        // request.
        QCOMPARE(t.h.gateway.personaGets.count(), 2);
    }

    void loadFailureOffersRetry()
    {
        PersonaPageUnderTest t;
        QTRY_COMPARE(t.h.gateway.personaGets.count(), 1);
        t.h.gateway.personaGets.fail(0, std::make_exception_ptr(StateError(QStringLiteral("down"))));
        QCOMPARE(t.page->view(), PersonaPage::View::loadFailed);
        auto *retry = t.find<QPushButton>(MCPDebugKeys::personaRetry());
        QCOMPARE(retry->text(), QStringLiteral("重试"));
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(t.h.gateway.personaGets.count(), 2);
        QCOMPARE(t.page->view(), PersonaPage::View::loading);
    }

    void scopeChangeEmptiesTheForm()
    {
        PersonaPageUnderTest t;
        t.load(pageSnapshotOf(3, QStringLiteral("Nova")));
        t.name()->setText(QStringLiteral("Typed"));
        // The same profile with generation 3 is a different scope, so text typed for the old one
        // must not stay in the form.
        t.h.switchTo(readyStatus(kPageScope.profileId, kPageScope.generation + 1));
        QCOMPARE(t.name()->text(), QString());
        QVERIFY(!t.page->isDirty());
        // The snapshot had chosen warm; professional is the preset of an empty form.
        QCOMPARE(t.page->selectedPreset(), PersonaPreset::professional);
        QCOMPARE(t.page->view(), PersonaPage::View::loading);
    }

    void screens_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("dark");
        // One light row for each language, and a single dark row after them.
        for (const QString &tag : Screens::languageTags())
            QTest::newRow(qPrintable(tag)) << tag << false;
        QTest::newRow("zh_CN dark") << QStringLiteral("zh_CN") << true;
    }

    void screens()
    {
        QFETCH(QString, tag);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        PersonaPageUnderTest t(tag);
        t.page->resize(1000, 1180);
        t.load(pageSnapshotOf(3, QStringLiteral("Nova")));
        // An error after a successful load keeps the snapshot, so the picture shows the filled
        // form and the error summary together.
        t.h.gateway.watches.back()->addError(std::make_exception_ptr(StateError(QStringLiteral("watch ended"))));
        QTRY_VERIFY(t.find(MCPDebugKeys::personaErrorSummary())->isVisible());
        settlePersonaPage();
        const QStringList texts = Screens::visibleTexts(t.page);
        // The space name may stand alone or inside a longer label such as "空间: Design team", so
        // the joined texts are searched as well.
        QVERIFY(texts.contains(QStringLiteral("Design team"))
                || texts.join(u' ').contains(QStringLiteral("Design team")));
        if (tag == QLatin1String("en_US")) {
            // The test data shown on the page is all in Latin letters, so a Han character here
            // means a text that was not translated.
            for (const QString &text : texts)
                QVERIFY2(!Screens::hasHan(text), qPrintable(text));
        }
        // Keeps the pictures of the rows apart, for example persona_page_zh_CN_dark.png beside
        // persona_page_zh_CN.png.
        const QString suffix = tag + (dark ? QStringLiteral("_dark") : QString());
        QVERIFY(Screens::shoot(t.page, QStringLiteral("persona_page_%1.png").arg(suffix)));
        t.page->resize(640, 1180);
        // Lets the layout adapt to the width of 640 before the second picture is taken.
        settlePersonaPage();
        QVERIFY(Screens::shoot(t.page, QStringLiteral("persona_page_narrow_%1.png").arg(suffix)));
    }
};

APP_TEST(TestPersonaPage)

#include "test_persona_page.moc"
