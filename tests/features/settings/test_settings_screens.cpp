/*
 * Renders the settings page, its version scope, log and licence sub-pages and a signed-in state to
 * PNG files. Each data row supplies a language and a dark flag, which also go into the file names.
 * One log service over a temporary folder serves both widths, while a fresh harness is built per
 * width. A sub-page is opened, shot and popped before the next one opens, and content that loads
 * asynchronously is waited for before its shot.
 */
#include "core/async/uncaught_error.h"
#include "core/log/app_log_service.h"
#include "core/log/log_preferences.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/settings/presentation/providers/log_settings_providers.h"
#include "features/settings/ui/pages/licenses_page.h"
#include "features/settings/ui/pages/log_settings_page.h"
#include "features/settings/ui/pages/version_scope/version_scope_page.h"

#include "features/settings/settings_test_support.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>

// Pictures of every settings page, wide and narrow, per language and in dark.
class TestSettingsScreens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each data row, also after one that failed half way, so a logout dialog left open
    // by an early return does not reach the next row.
    void cleanup() { SettingsHarness::closeDialogs(); }
    void pages_data();
    void pages();
};

void TestSettingsScreens::pages_data()
{
    Screens::addLanguageAndThemeRows();
}

void TestSettingsScreens::pages()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    // For zh_CN the suffix is zh_CN in light and zh_CN_dark in dark, so the rows do not overwrite
    // each other's pictures.
    const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());

    QTemporaryDir data;
    QDir(data.path()).mkpath(QStringLiteral("logs"));
    {
        QFile log(QDir(data.filePath(QStringLiteral("logs"))).filePath(QStringLiteral("daskel.log")));
        QVERIFY(log.open(QIODevice::WriteOnly));
        // i % 50 keeps the seconds between 10 and 59, so they stay two digits: entry 49 gets 59
        // and entry 50 starts again at 10.
        for (int i = 0; i < 60; ++i)
            log.write("2026-01-01 10:00:" + QByteArray::number(10 + i % 50) + " INFO  [App] 启动步骤 "
                      + QByteArray::number(i) + " 完成\n");
    }
    AppLogService logs;
    logs.setPreferences(std::make_unique<QSettingsLogPreferences>(
        std::make_unique<QSettings>(data.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat)));
    waitForTask(logs.initialize(data.path()));

    for (const auto &[width, name] :
         {std::pair{1180, QStringLiteral("wide")}, std::pair{560, QStringLiteral("narrow")}}) {
        SettingsHarness h({appLogServiceProvider.overrideWithValue(&logs)}, language, QSize(width, 1500));
        QTest::qWait(50);
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("settings_page_%1_%2.png").arg(name, suffix)));

        h.page->openVersionScope();
        h.window.resize(width, 2300);
        QTest::qWait(50);
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("settings_version_scope_%1_%2.png").arg(name, suffix)));
        h.navigator->pop();

        h.window.resize(width, 1100);
        h.page->openLogSettings();
        auto *logPage = qobject_cast<LogSettingsPage *>(h.navigator->top());
        QVERIFY(logPage);
        QTRY_COMPARE(logPage->view(), LogSettingsPage::View::content);
        QTest::qWait(50);
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("settings_logs_%1_%2.png").arg(name, suffix)));
        h.navigator->pop();

        h.window.resize(width, 800);
        h.page->openLicenses();
        QTest::qWait(50);
        QVERIFY(Screens::shoot(&h.window, QStringLiteral("settings_licenses_%1_%2.png").arg(name, suffix)));
        h.navigator->pop();
    }
    // Signed in, with the AI-core family and its preview.
    SettingsHarness signedIn({authStatusProvider.overrideWith([](Ref &) -> QCoro::Task<AuthStatus> {
                                 AuthStatus status;
                                 status.loggedIn = true;
                                 status.displayName = QStringLiteral("alice");
                                 co_return status;
                             })},
                             language, QSize(900, 1300));
    QTRY_VERIFY(signedIn.find(QStringLiteral("settings_account_logout")));
    // The task of set is not awaited here; the preview turning up is the sign that the new family
    // reached the page.
    fireAndForget(signedIn.scope.notifier(themeFamilyProvider).set(AppThemeFamily::aiCore));
    QTRY_VERIFY(signedIn.find<AiCoreThemePreview>());
    QTest::qWait(50);
    QVERIFY(Screens::shoot(&signedIn.window, QStringLiteral("settings_page_signed_in_%1.png").arg(suffix)));
    signedIn.find<SettingsTile>(QStringLiteral("settings_account_logout"))->tap();
    QTRY_VERIFY(SettingsHarness::openDialog());
    QTest::qWait(50);
    QVERIFY(Screens::shoot(SettingsHarness::openDialog(), QStringLiteral("settings_logout_dialog_%1.png").arg(suffix)));
    // data is declared before logs and so is destroyed after it; the flush runs while the folder
    // still exists.
    logs.flush();
}

APP_TEST(TestSettingsScreens)
#include "test_settings_screens.moc"
