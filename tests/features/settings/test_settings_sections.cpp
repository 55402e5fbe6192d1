/*
 * Drives the cards of the settings page through the harness's fakes and checks what the user gets
 * back: provider values, stored entries, feedback messages and dialogs. A test sets the fakes up,
 * operates a combo, switch or row, then waits with QTRY macros for work that finishes later
 * through the event loop. Plain checks right after an action mark effects that must be there at
 * once. choose stands in for a pick in a drop-down, and offered builds the results the fake update
 * service hands back. State lives in the objects a test creates, apart from open dialogs, which
 * are reached through static calls.
 */
#include "core/debug/keys/core.h"
#include "core/debug/keys/settings.h"
#include "core/debug/keys/shell.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/toggle_switch.h"
#include "features/settings/presentation/providers/developer_settings_providers.h"

#include "features/settings/settings_test_support.h"
#include "support/app_test.h"
#include "support/feedback_frame.h"
#include "support/log_capture.h"
#include "support/wait_for_task.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

namespace tc = tessaramundelion::common;

namespace {

// Chooses an item as a user does: the combo's activation.
void choose(QComboBox *combo, const QVariant &value)
{
    // A missing value fails the test here, but QVERIFY returns from this helper alone, so the
    // caller runs on.
    const int index = combo->findData(value);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, and picking the shown item changes no index, so the
    // signal is sent by hand. That also lets a test choose the current value again.
    Q_EMIT combo->activated(index);
}

// Builds an available update whose release id follows from the target version: to = 2.0.0 gives
// rel-2.0.0, the text the dialog test looks for.
ComponentUpdateCheck offered(ClientComponent component, const QString &from, const QString &to)
{
    ComponentUpdateCheck check;
    check.component = component;
    check.currentVersion = from;
    check.version = to;
    check.available = true;
    check.releaseId = QStringLiteral("rel-") + to;
    return check;
}

} // namespace

class TestSettingsSections final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Dialogs are found through static harness calls, so one left open by a failed test could be
    // picked up by the next. cleanup runs after failures as well.
    void cleanup() { SettingsHarness::closeDialogs(); }
    void aiCorePreviewFollowsTheFamily();
    void themeChangesWithAnUnwritableFolder();
    void languageChangeSwitchesAtOnce();
    void languageRefusedByTheNodeAgentIsLocalOnly();
    void dropDownsReadTheNewLanguage();
    void languageWithoutServiceIsNoWarning();
    void flagsReadExactly_data();
    void flagsReadExactly();
    void developerSwitchesReportRefusals();
    void switchIsDisabledWhileItsFlagReloads();
    void updatesDisabledOnlyWarn();
    void aboutRowShowsItsFocus();
    void updateNoticeKeepsClearOfTheAboutRows_data();
    void updateNoticeKeepsClearOfTheAboutRows();
    void nodeAgentOfferedFirstThenInterface();
    void confirmedNodeUpdateReloadsTheVersion();
    void failedCheckClearsTheFlag();
    void noUpdateShowsTheInformation();
};

void TestSettingsSections::aiCorePreviewFollowsTheFamily()
{
    SettingsHarness h;
    auto *family = h.find<QComboBox>(QStringLiteral("settings_theme_family_dropdown"));
    QVERIFY(family);
    QCOMPARE(family->accessibleName(), h.t(QStringLiteral("settings.appearance.theme_family")));
    QVERIFY(!h.find<AiCoreThemePreview>());
    // The family is read back and the preview looked up without waiting, so both have to follow
    // within the choice itself. Its removal further down may take a turn of the event loop and is
    // waited for.
    choose(family, int(AppThemeFamily::aiCore));
    QCOMPARE(h.scope.read(themeFamilyProvider), AppThemeFamily::aiCore);
    auto *preview = h.find<AiCoreThemePreview>();
    QVERIFY(preview);
    QCOMPARE(preview->accessibleName(), h.t(QStringLiteral("settings.appearance.ai_core_preview")));
    choose(family, int(AppThemeFamily::minimal));
    QTRY_VERIFY(!h.find<AiCoreThemePreview>());
}

void TestSettingsSections::themeChangesWithAnUnwritableFolder()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plain-file"));
    QFile blocker(file);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder below a plain file can never be made.
    SettingsHarness h({supportDirectoryResolverProvider.overrideWithValue(
        SupportDirectoryResolver([file] { return file + QStringLiteral("/sub"); }))});
    choose(h.find<QComboBox>(MCPDebugKeys::settingsThemeModeDropdown()), int(ThemeMode::dark));
    QCOMPARE(h.scope.read(themeModeProvider), ThemeMode::dark);
    // The choice shows at once while saving it may still be failing. Running the event loop gives
    // that failure time to come back; the mode must still be dark afterwards and nothing reported.
    QTest::qWait(0);
    QTRY_COMPARE(h.scope.read(themeModeProvider), ThemeMode::dark);
    QVERIFY(h.feedback.empty());
}

void TestSettingsSections::languageChangeSwitchesAtOnce()
{
    SettingsHarness h;
    h.agentSettings.accept = true;
    auto *tile = h.find<SettingsTile>(MCPDebugKeys::settingsLanguageTile());
    QComboBox *language = SettingsSectionBuilder::dropdownOf(tile);
    QCOMPARE(language->count(), 3);
    QCOMPARE(language->accessibleName(), h.t(QStringLiteral("settings.appearance.language")));
    choose(language, int(tc::LANGUAGE_EN_US));
    QCOMPARE(h.scope.read(languageProvider), tc::LANGUAGE_EN_US);
    QTRY_VERIFY(h.last(AppFeedbackSeverity::success));
    // Announced in the new language.
    QTRY_COMPARE(h.last(AppFeedbackSeverity::success)->message,
                 I18nService::load(tc::LANGUAGE_EN_US).tr(QStringLiteral("settings.language.changed")));
    // The macro looks the tile up again on every try, so the check holds whether the tile is
    // rebuilt or retitled in place.
    QTRY_COMPARE(h.find<SettingsTile>(MCPDebugKeys::settingsLanguageTile())->title(),
                 I18nService::load(tc::LANGUAGE_EN_US).tr(QStringLiteral("settings.appearance.language")));
    QCOMPARE(h.languageStore.values.value(kBootstrapLanguageKey).toInt(), int(tc::LANGUAGE_EN_US));

    // The current language chosen again is stored and reported again.
    const size_t before = h.feedback.size();
    // Counts are taken first so that the second choice is measured by its increase: one more
    // feedback and one more write to the agent.
    const int writes = int(h.agentSettings.writes.size());
    choose(SettingsSectionBuilder::dropdownOf(h.find<SettingsTile>(MCPDebugKeys::settingsLanguageTile())),
           int(tc::LANGUAGE_EN_US));
    QTRY_COMPARE(h.feedback.size(), before + 1);
    QCOMPARE(h.feedback.back().severity, AppFeedbackSeverity::success);
    QCOMPARE(int(h.agentSettings.writes.size()), writes + 1);
}

void TestSettingsSections::languageRefusedByTheNodeAgentIsLocalOnly()
{
    // agentSettings keeps the harness's defaults here, unlike the tests that set accept, and the
    // warning shows that the default is a refusal. The language still switches and the bootstrap
    // entry is still written; a success message must not appear beside the warning.
    SettingsHarness h;
    choose(SettingsSectionBuilder::dropdownOf(h.find<SettingsTile>(MCPDebugKeys::settingsLanguageTile())),
           int(tc::LANGUAGE_ZH_TW));
    QCOMPARE(h.scope.read(languageProvider), tc::LANGUAGE_ZH_TW);
    QTRY_VERIFY(h.last(AppFeedbackSeverity::warning));
    QVERIFY(!h.last(AppFeedbackSeverity::success));
    QCOMPARE(h.languageStore.values.value(kBootstrapLanguageKey).toInt(), int(tc::LANGUAGE_ZH_TW));
}

// Every item of every drop-down, the shown one too, reads the new tables.
void TestSettingsSections::dropDownsReadTheNewLanguage()
{
    SettingsHarness h;
    h.agentSettings.accept = true;
    choose(SettingsSectionBuilder::dropdownOf(h.find<SettingsTile>(MCPDebugKeys::settingsLanguageTile())),
           int(tc::LANGUAGE_ZH_TW));
    // Expected texts come from a table loaded apart from the page, so a page that kept its old
    // tables cannot match by reading the same ones.
    const I18nService traditional = I18nService::load(tc::LANGUAGE_ZH_TW);
    QTRY_COMPARE(h.find<SettingsTile>(MCPDebugKeys::settingsLanguageTile())->title(),
                 traditional.tr(QStringLiteral("settings.appearance.language")));
    auto *mode = h.find<QComboBox>(MCPDebugKeys::settingsThemeModeDropdown());
    QVERIFY(mode);
    const QStringList modes{traditional.tr(QStringLiteral("settings.theme.system")),
                            traditional.tr(QStringLiteral("settings.theme.light")),
                            traditional.tr(QStringLiteral("settings.theme.dark"))};
    QCOMPARE(mode->count(), modes.size());
    for (int i = 0; i < modes.size(); ++i)
        QCOMPARE(mode->itemText(i), modes.at(i));
    QCOMPARE(mode->currentText(), modes.at(mode->currentIndex()));
    auto *family = h.find<QComboBox>(QStringLiteral("settings_theme_family_dropdown"));
    QCOMPARE(family->itemText(0), traditional.tr(QStringLiteral("settings.theme_family.minimal")));
    QComboBox *language =
        SettingsSectionBuilder::dropdownOf(h.find<SettingsTile>(MCPDebugKeys::settingsLanguageTile()));
    QCOMPARE(language->currentText(), traditional.tr(QStringLiteral("settings.language.zh_TW")));
    QCOMPARE(language->itemText(0), traditional.tr(QStringLiteral("settings.language.zh_CN")));
    QVERIFY(Screens::shoot(&h.window, QStringLiteral("settings_switched_to_zh_TW.png")));
}

// An edition without the service has nowhere else to keep the language: the
// switch is simply done, and the missing copy is only logged.
void TestSettingsSections::languageWithoutServiceIsNoWarning()
{
    SettingsHarness h;
    h.agentSettings.accept = false;
    h.agentSettings.hasService = false;
    // Has to exist before the choice, or the line about the missed copy could be logged unseen.
    LogCapture log;
    choose(SettingsSectionBuilder::dropdownOf(h.find<SettingsTile>(MCPDebugKeys::settingsLanguageTile())),
           int(tc::LANGUAGE_EN_US));
    QTRY_VERIFY(h.last(AppFeedbackSeverity::success));
    QVERIFY(!h.last(AppFeedbackSeverity::warning));
    QTRY_VERIFY(log.contains(QStringLiteral("语言已切换，但未能同步到本地处理服务")));
    QCOMPARE(h.languageStore.values.value(kBootstrapLanguageKey).toInt(), int(tc::LANGUAGE_EN_US));
}

void TestSettingsSections::flagsReadExactly_data()
{
    // Just the lower-case word true counts as on: TRUE and 1 read as off, as does a missing entry,
    // which the null string of the last row stands for.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("on");
    QTest::newRow("true") << "true" << true;
    QTest::newRow("TRUE") << "TRUE" << false;
    QTest::newRow("1") << "1" << false;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("none") << QString() << false;
}

void TestSettingsSections::flagsReadExactly()
{
    QFETCH(QString, stored);
    QFETCH(bool, on);
    FakeUserPreferenceStore store;
    // A null string leaves both keys out of the store, which tests absence and not an empty value.
    if (!stored.isNull()) {
        store.values.insert(kDeveloperModeSettingKey, stored);
        store.values.insert(kExperimentalFeaturesSettingKey, stored);
    }
    ProviderContainer container({userPreferenceStoreProvider.overrideWithValue(&store)});
    // The callbacks do nothing; the subscriptions are kept in locals so that both providers stay
    // listened to while the loads finish.
    const Subscription keepDeveloper = container.listen(developerModeProvider, [](const auto *, const auto &) {});
    const Subscription keepExperimental =
        container.listen(experimentalFeaturesProvider, [](const auto *, const auto &) {});
    QTRY_VERIFY(!container.read(developerModeProvider).isLoading());
    QTRY_VERIFY(!container.read(experimentalFeaturesProvider).isLoading());
    QCOMPARE(*container.read(developerModeProvider).valueOrNull(), on);
    QCOMPARE(*container.read(experimentalFeaturesProvider).valueOrNull(), on);
}

void TestSettingsSections::developerSwitchesReportRefusals()
{
    SettingsHarness h;
    ToggleSwitch *developer =
        SettingsSectionBuilder::switchOf(h.find<SettingsTile>(MCPDebugKeys::settingsDeveloperModeTile()));
    auto *experimental = h.find<ToggleSwitch>(MCPDebugKeys::settingsExperimentalFeaturesSwitch());
    QVERIFY(developer && experimental);
    // The switches become enabled once their flags have loaded; a click before that could be lost
    // on a disabled switch.
    QTRY_VERIFY(developer->isEnabled() && experimental->isEnabled());
    QVERIFY(!developer->isChecked() && !experimental->isChecked());
    QCOMPARE(developer->accessibleName(), h.t(QStringLiteral("settings.developer.mode")));

    // A refused developer flag is reported as info and a refused experimental flag as a warning,
    // so the two messages can be told apart by severity. Both switches have to fall back to off.
    developer->click();
    QTRY_VERIFY(h.last(AppFeedbackSeverity::info));
    QCOMPARE(h.last(AppFeedbackSeverity::info)->message, h.t(QStringLiteral("settings.developer.mode.local_only")));
    QTRY_VERIFY(!developer->isChecked());
    experimental->click();
    QTRY_VERIFY(h.last(AppFeedbackSeverity::warning));
    QCOMPARE(h.last(AppFeedbackSeverity::warning)->message, h.t(QStringLiteral("settings.experimental.save_failed")));
    QTRY_VERIFY(!experimental->isChecked());
    // The fake records attempts as key=value even when it refuses them, so this shows that one
    // write per click was tried, in click order.
    QCOMPARE(h.agentSettings.writes, (QStringList{kDeveloperModeSettingKey + QStringLiteral("=true"),
                                                  kExperimentalFeaturesSettingKey + QStringLiteral("=true")}));
}

void TestSettingsSections::switchIsDisabledWhileItsFlagReloads()
{
    SettingsHarness h;
    h.agentSettings.accept = true;
    ToggleSwitch *developer =
        SettingsSectionBuilder::switchOf(h.find<SettingsTile>(MCPDebugKeys::settingsDeveloperModeTile()));
    QTRY_VERIFY(developer->isEnabled());
    // Reads are held from here and not from the start, since the first load has to finish for the
    // switch to be enabled. The click then writes, and the reload that follows hangs.
    h.agentSettings.holdReads = true;
    developer->click();
    QTRY_VERIFY(!developer->isEnabled());
    h.agentSettings.readGate.complete(0, true);
    QTRY_VERIFY(developer->isEnabled());
    QVERIFY(developer->isChecked());
    QVERIFY(!h.last(AppFeedbackSeverity::info));
}

void TestSettingsSections::updatesDisabledOnlyWarn()
{
    // updates.enabled is not set, so the tap ends in a warning and checkAll is not called on the
    // service.
    SettingsHarness h;
    h.find<SettingsTile>(MCPDebugKeys::settingsCheckUpdate())->tap();
    QTRY_VERIFY(h.last(AppFeedbackSeverity::warning));
    QCOMPARE(h.last(AppFeedbackSeverity::warning)->message, h.t(QStringLiteral("settings.about.update_disabled")));
    QVERIFY(h.find<ProgressRing>(MCPDebugKeys::settingsCheckUpdateProgress())->isHidden());
    QVERIFY(!h.updates.calls.contains(QStringLiteral("checkAll")));
}

// The row the keyboard is on draws the ring at its edge, the others none.
void TestSettingsSections::aboutRowShowsItsFocus()
{
    SettingsHarness h;
    h.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h.window));
    auto *update = h.find<SettingsTile>(MCPDebugKeys::settingsCheckUpdate());
    auto *licences = h.find<SettingsTile>(MCPDebugKeys::settingsLicensesEntry());
    const QRgb ring = ThemeContextX::of(update).colorScheme.primary.rgb();
    // Samples the left-most pixel at half height, a spot where the focus ring runs; an image 60
    // pixels high is read at x = 0, y = 30.
    const auto edge = [](QWidget *row) {
        const QImage image = row->grab().toImage();
        return image.pixelColor(0, image.height() / 2);
    };
    update->setFocus(Qt::TabFocusReason);
    QVERIFY(update->hasFocus());
    QCOMPARE(edge(update).rgb(), ring);
    // rgb() carries no transparency, so a faint pixel of the same colour could pass for a ring. An
    // alpha under 200 or another colour both count as no ring.
    QVERIFY(edge(licences).alpha() < 200 || edge(licences).rgb() != ring);
}

void TestSettingsSections::updateNoticeKeepsClearOfTheAboutRows_data()
{
    QTest::addColumn<QString>("language");
    for (const QString &language : Screens::languageTags())
        QTest::newRow(qPrintable(language)) << language;
}

// Scrolled down to the About card, as a user who checks for updates sees
// it: the notice that this edition has no online update leaves the row
// pressed and the rows after it in view.
void TestSettingsSections::updateNoticeKeepsClearOfTheAboutRows()
{
    QFETCH(QString, language);
    SettingsHarness h({}, language);
    // A second page is built on the harness's scope and put in a FeedbackFrame, so the notice is
    // laid out over this page while h still records the event.
    auto *page = new SettingsPage(h.scope);
    FeedbackFrame frame(h.scope, page, QSize(1280, 800));
    // Bars centre right of the open sidebar, as the shell places them at this width.
    frame.listener->setContentLeftInset(256);
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    // The scroll bar's maximum is known after layout, so events are processed before jumping to
    // the end, and again after it before positions are read.
    QCoreApplication::processEvents();
    auto *scroll = page->findChild<QScrollArea *>(MCPDebugKeys::settingsPageScroll());
    QVERIFY(scroll);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    auto *update = page->findChild<SettingsTile *>(MCPDebugKeys::settingsCheckUpdate());
    auto *licenses = page->findChild<SettingsTile *>(MCPDebugKeys::settingsLicensesEntry());
    QVERIFY(update && licenses);
    // The licences row has to be fully in view beforehand; otherwise a bar that misses it would
    // prove nothing.
    QCOMPARE(licenses->visibleRegion().boundingRect(), licenses->rect());
    update->tap();
    QTRY_VERIFY(h.last(AppFeedbackSeverity::warning));
    QTRY_VERIFY(frame.barShown());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QVERIFY(frame.barClearOf(update));
    QVERIFY(frame.barClearOf(licenses));
    QVERIFY(frame.window.rect().contains(frame.areaOf(frame.bar())));
    QVERIFY(Screens::shoot(&frame.window, QStringLiteral("settings_update_notice_%1.png").arg(language)));
}

void TestSettingsSections::nodeAgentOfferedFirstThenInterface()
{
    SettingsHarness h;
    h.updates.enabled = true;
    // With the reply held, the check stays under way: the ring shows, the row is disabled and a
    // second tap starts no second checkAll.
    h.updates.holdCheck = true;
    auto *tile = h.find<SettingsTile>(MCPDebugKeys::settingsCheckUpdate());
    tile->tap();
    QVERIFY(h.find<ProgressRing>(MCPDebugKeys::settingsCheckUpdateProgress())->isVisible());
    QVERIFY(!tile->isEnabled());
    tile->tap();
    QCOMPARE(h.updates.calls.count(QStringLiteral("checkAll")), 1);
    // The interface comes first in the reply, yet the node agent has to be offered first, so the
    // order cannot come from the list.
    h.updates.checkReplies.complete(
        0, {offered(ClientComponent::ui, QStringLiteral("1.0.0"), QStringLiteral("1.1.0")),
            offered(ClientComponent::nodeAgent, QStringLiteral("1.0.0"), QStringLiteral("2.0.0"))});
    QTRY_VERIFY(SettingsHarness::dialogButton(QStringLiteral("settings_apply_update_nodeagent")));
    QVERIFY(!SettingsHarness::dialogButton(QStringLiteral("settings_apply_update_ui")));
    QVERIFY(SettingsHarness::openDialog()
                ->findChild<QLabel *>(MCPDebugKeys::dialogMessage())
                ->text()
                .contains(QStringLiteral("1.0.0 → 2.0.0\nrel-2.0.0")));
    // The first button declines: the flow goes on to the next offer, and the checks at the end
    // find neither apply call.
    SettingsHarness::openDialog()->findChildren<QPushButton *>().first()->click();
    QTRY_VERIFY(SettingsHarness::dialogButton(QStringLiteral("settings_apply_update_ui")));
    SettingsHarness::openDialog()->findChildren<QPushButton *>().first()->click();
    QTRY_VERIFY(h.find<ProgressRing>(MCPDebugKeys::settingsCheckUpdateProgress())->isHidden());
    QVERIFY(tile->isEnabled());
    QVERIFY(!h.updates.calls.contains(QStringLiteral("applyNodeAgent")));
    QVERIFY(!h.updates.calls.contains(QStringLiteral("applyUiAndExit")));
}

void TestSettingsSections::confirmedNodeUpdateReloadsTheVersion()
{
    SettingsHarness h;
    h.updates.enabled = true;
    h.updates.checks = {offered(ClientComponent::nodeAgent, QStringLiteral("1.0.0"), QStringLiteral("2.0.0"))};
    auto *tile = h.find<SettingsTile>(MCPDebugKeys::settingsCheckUpdate());
    // Waiting for the first version means one installedVersion call has been made before the
    // update; the reload after it brings the count to 2.
    QTRY_VERIFY(tile->subtitle().endsWith(QStringLiteral(": 1.0.0")));
    tile->tap();
    QTRY_VERIFY(SettingsHarness::dialogButton(QStringLiteral("settings_apply_update_nodeagent")));
    SettingsHarness::dialogButton(QStringLiteral("settings_apply_update_nodeagent"))->click();
    QTRY_VERIFY(h.last(AppFeedbackSeverity::success));
    QCOMPARE(h.last(AppFeedbackSeverity::success)->message, h.t(QStringLiteral("settings.about.node_updated")));
    QTRY_VERIFY(tile->subtitle().endsWith(QStringLiteral(": 2.0.0")));
    QCOMPARE(h.updates.calls.count(QStringLiteral("installedVersion")), 2);
    QTRY_VERIFY(h.find<ProgressRing>(MCPDebugKeys::settingsCheckUpdateProgress())->isHidden());
}

void TestSettingsSections::failedCheckClearsTheFlag()
{
    SettingsHarness h;
    h.updates.enabled = true;
    h.updates.failCheck = true;
    h.find<SettingsTile>(MCPDebugKeys::settingsCheckUpdate())->tap();
    QTRY_VERIFY(h.last(AppFeedbackSeverity::error));
    QCOMPARE(h.last(AppFeedbackSeverity::error)->message, h.t(QStringLiteral("settings.about.update_failed")));
    // Checked without a retry: once the error is reported, the progress flag must be down already,
    // so the user can try again.
    QVERIFY(h.find<ProgressRing>(MCPDebugKeys::settingsCheckUpdateProgress())->isHidden());
    QVERIFY(h.find<SettingsTile>(MCPDebugKeys::settingsCheckUpdate())->isEnabled());
}

void TestSettingsSections::noUpdateShowsTheInformation()
{
    SettingsHarness h;
    h.updates.enabled = true;
    // No offers are put into checks, so the enabled service answers with nothing to install. That
    // outcome is a dialog the user closes, not a feedback message, and the ring is hidden once the
    // dialog is gone.
    h.find<SettingsTile>(MCPDebugKeys::settingsCheckUpdate())->tap();
    QTRY_VERIFY(SettingsHarness::openDialog());
    QVERIFY(SettingsHarness::openDialog()->findChild<QLabel *>(MCPDebugKeys::dialogMessage())->text()
            == h.t(QStringLiteral("settings.about.no_update")));
    SettingsHarness::openDialog()->findChildren<QPushButton *>().first()->click();
    QTRY_VERIFY(h.find<ProgressRing>(MCPDebugKeys::settingsCheckUpdateProgress())->isHidden());
    QVERIFY(h.feedback.empty());
}

APP_TEST(TestSettingsSections)
#include "test_settings_sections.moc"
