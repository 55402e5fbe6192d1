/*
 * Checks the persona rules from the draft up to the controller: validation and normalising, the
 * mapping to the wire request, the gRPC gateway's refusal of bad drafts, and the controller's
 * loading, watching and saving. The controller tests build an IdentityHarness, then a
 * ControllerUnderTest that starts the first load, and answer the fake gateway's recorded calls by
 * index. Choosing the order of those answers lets a test produce stale, contradicting and late
 * results without timing.
 */
#include "core/connection/node_agent_connection.h"
#include "features/identity/data/persona_wire.h"
#include "features/identity/presentation/persona_providers.h"

#include "features/identity/identity_test_support.h"
#include "support/app_test.h"

#include <QtCore/QUuid>
#include <QtTest/QTest>

namespace {

// Has to match the status set in init, since the controller works only while its scope is the
// current one.
const ProfileIdentityScope kScope(QStringLiteral("p1"), 4);

// The digest follows from the revision alone, for example "d3" for revision 3, and the time is
// fixed. Two calls with the same arguments therefore compare equal, which the state comparisons
// below rely on.
PersonaSnapshot snapshotOf(qint64 revision, const QString &name = QStringLiteral("Orvane"),
                           const ProfileIdentityScope &scope = kScope)
{
    return PersonaSnapshot{scope, PersonaDraft{QStringLiteral("Ann"), name, PersonaPreset::professional, QString()},
                           revision, QByteArray("d") + QByteArray::number(revision),
                           QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC)};
}

// The controller of kScope, listened to, with its first load answered.
struct ControllerUnderTest
{
    // The subscription in the initialiser list starts the load, and the wait lets it reach the
    // gateway before call 0 is answered. Passing nullopt leaves that call open, so the test can
    // fail it instead.
    explicit ControllerUnderTest(IdentityHarness &h, std::optional<PersonaSnapshot> first = snapshotOf(3))
        : harness(h)
        , listening(h.root.listen(personaProvider(kScope), ignore<PersonaState>))
    {
        QTRY_COMPARE(h.gateway.personaGets.count(), 1);
        if (first)
            h.gateway.personaGets.complete(0, *first);
    }
    PersonaController &controller() { return harness.root.notifier(personaProvider(kScope)); }
    PersonaState state() { return harness.root.read(personaProvider(kScope)); }
    // The newest watch. One is opened only after a load has been answered, so this needs a
    // successful first load.
    StreamController<PersonaSnapshot> &watch() { return *harness.gateway.watches.back(); }

    IdentityHarness &harness;
    Subscription listening;
};

PersonaDraft warmDraft()
{
    return PersonaDraft{QStringLiteral("Ann"), QStringLiteral("Nova"), PersonaPreset::warm,
                        QStringLiteral("Be brief.")};
}

} // namespace

class TestPersona final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { currentStatus = readyStatus(kScope.profileId, kScope.generation); }

    void rules_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("instructions");
        QTest::addColumn<QString>("invalid");
        // 42 characters of three bytes make 126 bytes, within the limit of 128; a 43rd makes 129.
        // A limit counted in characters would let both rows pass.
        const QString han(42, QChar(0x4E2D));
        // 4094 letters plus the tab and the line feed make exactly 4096 bytes, so one more letter
        // is enough to cross the limit.
        QString instructions = QString(4094, u'a');
        instructions.insert(100, u'\t');
        instructions.insert(200, u'\n');
        // clang-format off
        QTest::newRow("name of 128 bytes") << "" << QString(128, u'n') << "" << "";
        QTest::newRow("name of 129 bytes") << "" << QString(129, u'n') << "" << "assistant_name";
        QTest::newRow("42 three-byte characters") << "" << han << "" << "";
        QTest::newRow("43 three-byte characters") << "" << (han + QChar(0x4E2D)) << "" << "assistant_name";
        QTest::newRow("empty name") << "Ann" << "" << "text" << "assistant_name";
        QTest::newRow("empty address and instructions") << "" << "Orvane" << "" << "";
        QTest::newRow("4096 bytes with tab and LF") << "" << "Orvane" << instructions << "";
        QTest::newRow("4097 bytes") << "" << "Orvane" << (instructions + u'a') << "custom_instructions";
        QTest::newRow("CR inside") << "" << "Orvane" << "one\rtwo" << "custom_instructions";
        QTest::newRow("DEL inside") << "" << "Orvane" << QString("one") + QChar(127) + "two" << "custom_instructions";
        QTest::newRow("tab in a name") << "" << "Or\tvane" << "" << "assistant_name";
        QTest::newRow("leading blank in a name") << "" << " Orvane" << "" << "assistant_name";
        // All three fields are invalid here, and the address is the one reported. Together with
        // the next row this fixes the order of checks: address, name, instructions.
        QTest::newRow("first invalid field named") << " Ann" << "" << "\r" << "preferred_user_address";
        QTest::newRow("name before instructions") << "Ann" << "" << "\r" << "assistant_name";
        // clang-format on
    }

    void rules()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QFETCH(QString, instructions);
        QFETCH(QString, invalid);
        const PersonaDraft draft{address, name, PersonaPreset::concise, instructions};
        // validate() names the first invalid field and gives nullopt for a valid draft, which
        // value_or turns into the empty string of the valid rows.
        QCOMPARE(draft.validate().value_or(QString()), invalid);
    }

    void normalisedDrafts()
    {
        const PersonaDraft draft{QStringLiteral(" Ann "), QStringLiteral(" Orvane"), PersonaPreset::warm,
                                 QStringLiteral("\r\n one\r\ntwo\rthree \r")};
        // Validation looks at the raw text and does not trim it first, so callers have to
        // normalise before they validate.
        QCOMPARE(draft.validate(), std::optional<QString>(QStringLiteral("preferred_user_address")));
        const PersonaDraft normal = draft.normalized();
        // CR LF and a lone CR each become one LF, and blanks and line breaks at both ends go. The
        // line breaks between the words stay, so three lines remain.
        QCOMPARE(normal, (PersonaDraft{QStringLiteral("Ann"), QStringLiteral("Orvane"), PersonaPreset::warm,
                                       QStringLiteral("one\ntwo\nthree")}));
        QCOMPARE(normal.validate(), std::nullopt);
    }

    void requestCarriesTheScopeAndRevision()
    {
        namespace identity = tessaramundelion::facade::identity;
        const auto request = personaUpdateRequest(warmDraft(), 7, QStringLiteral("req"), kScope);
        QCOMPARE(request.expected_profile_generation(), quint64(4));
        QCOMPARE(request.expected_revision(), quint64(7));
        QCOMPARE(request.personality_preset(), identity::PERSONALITY_PRESET_WARM);
        // The numbers are checked as well as the names, because they are what travels on the wire;
        // renumbering the presets would break peers even if this code still compiled.
        QCOMPARE(int(request.personality_preset()), 2);
        QCOMPARE(QString::fromStdString(request.assistant_name()), QStringLiteral("Nova"));
        QCOMPARE(int(personaWirePreset(PersonaPreset::professional)), 1);
        QCOMPARE(int(personaWirePreset(PersonaPreset::concise)), 3);
    }

    void grpcGatewayRefusesInvalidDraftsBeforeTheChannel()
    {
        ProfileIdentityGrpcGateway gateway;
        // The empty name makes this draft invalid; an empty address and empty instructions are
        // allowed.
        const PersonaDraft invalid{QString(), QString(), PersonaPreset::warm, QString()};
        const std::exception_ptr refused = failureOf(gateway.updatePersona(invalid, 1, QStringLiteral("r"), kScope));
        QVERIFY(refused);
        QCOMPARE(reasonOf(refused), IdentityFailureReason::invalidArgument);
        try {
            // reasonOf would also answer invalidArgument for a foreign error, so the rethrow
            // settles the type: anything but an IdentityFailure escapes the test function and
            // fails it.
            std::rethrow_exception(refused);
        } catch (const IdentityFailure &failure) {
            QCOMPARE(failure.detail(), QStringLiteral("assistant_name"));
        }
        // A valid draft gets as far as the channel, which this edition lacks.
        const std::exception_ptr unavailable =
            failureOf(gateway.updatePersona(warmDraft(), 1, QStringLiteral("r"), kScope));
        try {
            std::rethrow_exception(unavailable);
        } catch (const StateError &error) {
            QCOMPARE(error.message(), kNodeAgentUnavailableText);
        } catch (...) {
            // An IdentityFailure would end up here, meaning that the valid draft was refused
            // before the channel was tried.
            QFAIL("not the lite channel error");
        }
    }

    void watchAcceptance()
    {
        IdentityHarness h;
        ControllerUnderTest t(h);
        QCOMPARE(t.state().phase, PersonaPhase::ready);
        // The watch starts from the revision just loaded.
        QCOMPARE(h.gateway.watchedRevisions, QList<qint64>{3});
        // Lower revision: ignored.
        t.watch().add(snapshotOf(2, QStringLiteral("Old")));
        QCOMPARE(t.state(), (PersonaState{PersonaPhase::ready, snapshotOf(3), nullptr}));
        // The same revision with equal content: ignored.
        t.watch().add(snapshotOf(3));
        QCOMPARE(t.state(), (PersonaState{PersonaPhase::ready, snapshotOf(3), nullptr}));
        // A newer revision replaces it.
        t.watch().add(snapshotOf(5, QStringLiteral("Nova")));
        QCOMPARE(t.state(), (PersonaState{PersonaPhase::ready, snapshotOf(5, QStringLiteral("Nova")), nullptr}));
        // The same revision with other content contradicts the held one.
        PersonaSnapshot contradiction = snapshotOf(5, QStringLiteral("Nova"));
        // Revision and draft still equal the held snapshot, so the digest alone makes the content
        // differ.
        contradiction.digest = "other";
        t.watch().add(contradiction);
        QCOMPARE(t.state().phase, PersonaPhase::failed);
        // The contradicting snapshot is not taken over; the held one stays available beside the
        // error.
        QCOMPARE(t.state().snapshot, std::optional<PersonaSnapshot>(snapshotOf(5, QStringLiteral("Nova"))));
        QCOMPARE(reasonOf(t.state().error), IdentityFailureReason::protocolViolation);
        // A watch error keeps the snapshot.
        t.watch().addError(std::make_exception_ptr(StateError(QStringLiteral("gone"))));
        QCOMPARE(t.state().phase, PersonaPhase::failed);
        QVERIFY(t.state().snapshot);
    }

    void loadFailures()
    {
        IdentityHarness h;
        ControllerUnderTest t(h, std::nullopt);
        h.gateway.personaGets.fail(0, std::make_exception_ptr(StateError(QStringLiteral("down"))));
        QCOMPARE(t.state().phase, PersonaPhase::failed);
        QVERIFY(!t.state().snapshot);
        QVERIFY(t.state().error);
        // A watch that cannot start fails the load too.
        h.gateway.watchFailure = std::make_exception_ptr(StateError(QStringLiteral("no watch")));
        // The call runs until its first suspension, so the loading phase is visible at once. The
        // task is kept and waited for after the gateway has answered.
        auto reload = t.controller().reload();
        QCOMPARE(t.state().phase, PersonaPhase::loading);
        h.gateway.personaGets.complete(1, snapshotOf(1));
        waitForTask(std::move(reload));
        QCOMPARE(t.state().phase, PersonaPhase::failed);
        QVERIFY(!t.state().snapshot);
    }

    void saveSendsTheHeldRevision()
    {
        IdentityHarness h;
        ControllerUnderTest t(h);
        auto save = t.controller().save(warmDraft());
        QCOMPARE(t.state().phase, PersonaPhase::saving);
        // While saving, the state still shows the old snapshot; the draft is not shown as saved
        // before the gateway confirms it.
        QCOMPARE(t.state().snapshot, std::optional<PersonaSnapshot>(snapshotOf(3)));
        QCOMPARE(h.gateway.personaRevisions, QList<qint64>{3});
        QCOMPARE(h.gateway.personaScopes.size(), std::size_t(1));
        QVERIFY(h.gateway.personaScopes.front() == kScope);
        // Text that is not a UUID parses to a null one, so the null check comes before the version
        // check.
        const QUuid id(h.gateway.personaRequestIds.value(0));
        QVERIFY(!id.isNull());
        QCOMPARE(id.version(), QUuid::Random);
        // The fake records plain arguments, so they are put through the wire mapping here to check
        // what a real request would carry.
        const auto request =
            personaUpdateRequest(h.gateway.personaDrafts.value(0).normalized(), h.gateway.personaRevisions.value(0),
                                 h.gateway.personaRequestIds.value(0), h.gateway.personaScopes.front());
        QCOMPARE(request.expected_profile_generation(), quint64(kScope.generation));
        QCOMPARE(request.expected_revision(), quint64(3));
        QCOMPARE(int(request.personality_preset()), 2);
        h.gateway.personaUpdates.complete(0, snapshotOf(4, QStringLiteral("Nova")));
        QVERIFY(waitForTask(std::move(save)));
        QCOMPARE(t.state(), (PersonaState{PersonaPhase::ready, snapshotOf(4, QStringLiteral("Nova")), nullptr}));
        // A second save uses the new revision; an invalid draft sends nothing.
        QVERIFY(!waitForTask(t.controller().save(PersonaDraft{})));
        QCOMPARE(h.gateway.personaDrafts.size(), 1);
    }

    void saveFailures_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("keepsSnapshot");
        QTest::newRow("stale revision") << int(IdentityFailureReason::revisionConflict) << int(PersonaPhase::conflict)
                                        << true;
        // The one row that loses its snapshot: it was held for a generation the gateway no longer
        // accepts. The other failures leave it in place.
        QTest::newRow("generation mismatch")
            << int(IdentityFailureReason::profileGenerationMismatch) << int(PersonaPhase::failed) << false;
        QTest::newRow("other identity failure")
            << int(IdentityFailureReason::profileUnavailable) << int(PersonaPhase::failed) << true;
        // A negative reason makes saveFailures use a StateError instead of an IdentityFailure.
        QTest::newRow("any other error") << -1 << int(PersonaPhase::failed) << true;
    }

    void saveFailures()
    {
        QFETCH(int, reason);
        QFETCH(int, phase);
        QFETCH(bool, keepsSnapshot);
        IdentityHarness h;
        ControllerUnderTest t(h);
        auto save = t.controller().save(warmDraft());
        const std::exception_ptr error = reason < 0
                                             ? std::make_exception_ptr(StateError(QStringLiteral("boom")))
                                             : std::make_exception_ptr(IdentityFailure(IdentityFailureReason(reason)));
        h.gateway.personaUpdates.fail(0, error);
        QVERIFY(!waitForTask(std::move(save)));
        QCOMPARE(int(t.state().phase), phase);
        QCOMPARE(t.state().snapshot.has_value(), keepsSnapshot);
        // Exception pointers are equal only when they refer to the same exception object, so the
        // state has to hold the gateway's error itself and not a new one.
        QCOMPARE(t.state().error, error);
    }

    void lateResultsAreDropped()
    {
        IdentityHarness h;
        ControllerUnderTest t(h);
        // A newer reload wins over an older one.
        auto first = t.controller().reload();
        // Call 0 belongs to the constructor's load, so the first reload is call 1 and this one is
        // call 2.
        auto second = t.controller().reload();
        // The newer call is answered first. The older answer then arrives last and would replace
        // revision 9 with 8 if arrival order decided.
        h.gateway.personaGets.complete(2, snapshotOf(9));
        h.gateway.personaGets.complete(1, snapshotOf(8));
        waitForTask(std::move(first));
        waitForTask(std::move(second));
        QCOMPARE(t.state().snapshot, std::optional<PersonaSnapshot>(snapshotOf(9)));
        // The older watch no longer counts.
        QCOMPARE(h.gateway.watches.size(), std::size_t(2));
        // Revision 20 is above the held 9, so comparing revisions would accept it. It is dropped
        // because of the watch it comes from.
        h.gateway.watches.front()->add(snapshotOf(20));
        QCOMPARE(t.state().snapshot, std::optional<PersonaSnapshot>(snapshotOf(9)));

        // A save answered after the scope changed leaves the state alone.
        auto save = t.controller().save(warmDraft());
        h.switchTo(readyStatus(kScope.profileId, kScope.generation + 1));
        // Read after the switch, so the comparisons below show only what the late answers do.
        const PersonaState before = t.state();
        h.gateway.personaUpdates.complete(0, snapshotOf(10));
        // The gateway accepted the save, but the result is still false because its scope is no
        // longer current.
        QVERIFY(!waitForTask(std::move(save)));
        QCOMPARE(t.state(), before);
        // This is the newest watch and a higher revision, so only the changed scope can keep it
        // out.
        t.watch().add(snapshotOf(30));
        QCOMPARE(t.state(), before);
    }
};

APP_TEST(TestPersona)

#include "test_persona.moc"
