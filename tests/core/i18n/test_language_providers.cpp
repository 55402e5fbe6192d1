/*
 * Checks how a language choice is found at start-up, changed while running and turned into
 * translated text. The first cases call LanguageBootstrap directly on an in-memory store. The
 * later ones build a ProviderContainer whose overrides supply the starting language and the
 * stores, then call set on the languageProvider notifier and read back what the other providers
 * and stores hold. Each case makes its own stores, so nothing carries over. Asynchronous work is
 * run to its end by waitForTask, which rethrows a task's failure.
 */
#include "core/i18n/language_providers.h"
#include "core/services/user_preference_store_provider.h"
#include "platform/qt/qt_preference_store.h"
#include "support/fake_user_preference_store.h"

#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/special_files.h"
#include "support/wait_for_task.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace commonpb = tessaramundelion::common;

// Qt Test runs the private slots in turn and feeds a slot from the one with the same name plus
// _data, so the two names must change together.
class TestLanguageProviders final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initialLanguage_data();
    void initialLanguage();
    void storeFailureFailsStartUp();
    void setNormalisesAndCaches();
    void choiceNotKeptNamesItsCause_data();
    void choiceNotKeptNamesItsCause();
    void effectiveTablesFollowTheLanguage();
};

// An invalid QVariant stands for a missing key. The last three rows work out their expected value
// from the system language at run time, so they hold whatever language the machine uses.
void TestLanguageProviders::initialLanguage_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("cached traditional") << QVariant(2) << int(commonpb::LANGUAGE_ZH_TW);
    QTest::newRow("cached english") << QVariant(3) << int(commonpb::LANGUAGE_EN_US);
    // A stored 4 is not mapped to a neighbouring language but dropped, with the same fallback as 7
    // or no value at all.
    QTest::newRow("en-GB is ignored") << QVariant(4)
                                      << int(AppLanguage::forApplication(LanguageBootstrap::detectSystemLanguage()));
    QTest::newRow("7 is ignored") << QVariant(7)
                                  << int(AppLanguage::forApplication(LanguageBootstrap::detectSystemLanguage()));
    QTest::newRow("nothing stored") << QVariant()
                                    << int(AppLanguage::forApplication(LanguageBootstrap::detectSystemLanguage()));
}

void TestLanguageProviders::initialLanguage()
{
    QFETCH(QVariant, stored);
    QFETCH(int, expected);
    InMemoryPreferenceStore store;
    // Inserting an invalid value would create the key, which is a different case from a key that
    // was not stored.
    if (stored.isValid())
        store.values.insert(kBootstrapLanguageKey, stored);
    const Language language = waitForTask(LanguageBootstrap::resolveInitialLanguage(store));
    QCOMPARE(int(language), expected);
    // The result is also written back: a stored 7 is replaced by the detected language, and a
    // cached 2 stays 2.
    QCOMPARE(store.values.value(kBootstrapLanguageKey).toInt(), expected);
}

void TestLanguageProviders::storeFailureFailsStartUp()
{
    InMemoryPreferenceStore store;
    // Nothing is stored, so the resolver has to write the language it detected; the refused write
    // must come out as an exception and not as a returned language.
    store.failWrites = true;
    bool failed = false;
    try {
        waitForTask(LanguageBootstrap::resolveInitialLanguage(store));
    } catch (const std::exception &) {
        failed = true;
    }
    QVERIFY(failed);
}

void TestLanguageProviders::setNormalisesAndCaches()
{
    InMemoryPreferenceStore store;
    FakeUserPreferenceStore agent;
    // The container is given plain pointers to the stores, so they are declared before it and
    // destroyed after it.
    ProviderContainer container({bootstrapLanguageProvider.overrideWithValue(commonpb::LANGUAGE_ZH_CN),
                                 languagePreferenceStoreProvider.overrideWithValue(&store),
                                 userPreferenceStoreProvider.overrideWithValue(&agent)});
    QCOMPARE(container.read(languageProvider), commonpb::LANGUAGE_ZH_CN);
    // The language is normalised before it is passed on: EN_GB goes in, and the agent, the
    // provider, the local store and the locale all get EN_US.
    QVERIFY(waitForTask(container.notifier(languageProvider).set(commonpb::LANGUAGE_EN_GB)));
    QCOMPARE(agent.writes,
             QStringList{QStringLiteral("ui.language=") + AppLanguage::storageValue(commonpb::LANGUAGE_EN_US)});
    QCOMPARE(container.read(languageProvider), commonpb::LANGUAGE_EN_US);
    QCOMPARE(store.values.value(kBootstrapLanguageKey).toInt(), int(commonpb::LANGUAGE_EN_US));
    QCOMPARE(container.read(localeProvider), QLocale(QLocale::English, QLocale::UnitedStates));

    // A node agent that refuses the value makes the change local only.
    agent.accept = false;
    QVERIFY(!waitForTask(container.notifier(languageProvider).set(commonpb::LANGUAGE_ZH_CN)));
    QCOMPARE(container.read(languageProvider), commonpb::LANGUAGE_ZH_CN);
    QCOMPARE(store.values.value(kBootstrapLanguageKey).toInt(), int(commonpb::LANGUAGE_ZH_CN));

    // The opposite failure: the agent accepts but the local write fails. The answer is again
    // false, and the running session still switches to ZH_TW.
    agent.accept = true;
    store.failWrites = true;
    QVERIFY(!waitForTask(container.notifier(languageProvider).set(commonpb::LANGUAGE_ZH_TW)));
    QCOMPARE(container.read(languageProvider), commonpb::LANGUAGE_ZH_TW);
}

void TestLanguageProviders::choiceNotKeptNamesItsCause_data()
{
    UnwritableFile::addFaultRows();
}

// A settings file the system refuses: the switch answers that the choice
// was not kept and the log names the failure once.
void TestLanguageProviders::choiceNotKeptNamesItsCause()
{
    QFETCH(int, fault);
    const UnwritableFile file{UnwritableFile::Fault(fault)};
    if (!file.ready())
        QSKIP("this fault needs a scratch mount, which only root can make");
    QtPreferenceStore store(file.path());
    FakeUserPreferenceStore agent;
    ProviderContainer container({bootstrapLanguageProvider.overrideWithValue(commonpb::LANGUAGE_ZH_CN),
                                 languagePreferenceStoreProvider.overrideWithValue(&store),
                                 userPreferenceStoreProvider.overrideWithValue(&agent)});
    // The capture has to exist before set is called, because the lines checked below are logged
    // during that call.
    LogCapture log;
    QVERIFY(!waitForTask(container.notifier(languageProvider).set(commonpb::LANGUAGE_EN_US)));
    QCOMPARE(container.read(languageProvider), commonpb::LANGUAGE_EN_US);
    const QStringList lines = log.settledLines();
    // filter matches part of a line, so this counts the message whatever surrounds it; contains
    // below needs a whole line equal to the text.
    QVERIFY2(lines.filter(QStringLiteral("界面语言未保存到本机")).size() == 1, qPrintable(lines.join('\n')));
    QVERIFY2(lines.contains(QStringLiteral("error_type=FileSystemError")), qPrintable(lines.join('\n')));
}

void TestLanguageProviders::effectiveTablesFollowTheLanguage()
{
    const I18nService zh({{QStringLiteral("greeting"), QStringLiteral("你好 {name}")}}, commonpb::LANGUAGE_ZH_CN);
    const I18nService en({{QStringLiteral("greeting"), QStringLiteral("Hello {name}")}}, commonpb::LANGUAGE_EN_US);
    InMemoryPreferenceStore store;
    ProviderContainer container({bootstrapLanguageProvider.overrideWithValue(commonpb::LANGUAGE_ZH_CN),
                                 bootstrapI18nProvider.overrideWithValue(zh),
                                 languagePreferenceStoreProvider.overrideWithValue(&store),
                                 i18nProvider.overrideWith([en, zh](Ref &ref) -> QCoro::Task<I18nService> {
                                     // Watching, and not just reading, makes the table be built
                                     // again when the language changes.
                                     const Language language = ref.watch(languageProvider);
                                     co_return language == commonpb::LANGUAGE_EN_US ? en : zh;
                                 })});
    const TrArgs args{{QStringLiteral("name"), QStringLiteral("A")}};
    // The bootstrap table and the overridden one are both Chinese here, so the result does not
    // depend on whether the asynchronous table is ready.
    QCOMPARE(i18n::tr(&container, QStringLiteral("greeting"), {}, args), QStringLiteral("你好 A"));
    // Neither table has this key, so the fallback text is used and its placeholder is filled too,
    // with the number 42 turned into text.
    QCOMPARE(i18n::tr(&container, QStringLiteral("missing"), QStringLiteral("加载失败: {error}"),
                      {{QStringLiteral("error"), 42}}),
             QStringLiteral("加载失败: 42"));
    // With no container and no fallback text, the key itself comes back.
    QCOMPARE(i18n::tr(nullptr, QStringLiteral("missing")), QStringLiteral("missing"));

    // The subscription is kept in a named variable so that it lasts to the end of the test; a
    // discarded one would end at once.
    const Subscription keep = container.listen(effectiveI18nProvider, [](const auto *, const auto &) {});
    waitForTask(container.notifier(languageProvider).set(commonpb::LANGUAGE_EN_US));
    // The English table arrives through a coroutine, so the comparison is retried while the event
    // loop runs.
    QTRY_COMPARE(i18n::tr(&container, QStringLiteral("greeting"), {}, args), QStringLiteral("Hello A"));
}

APP_TEST(TestLanguageProviders)
#include "test_language_providers.moc"
