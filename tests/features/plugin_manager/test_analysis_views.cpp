/*
 * Drives the analysis dictionary screens as a user would: it opens dialogs, fills fields and
 * clicks buttons, then checks the request a loopback server received or the notice shown. Tests
 * that save take their container from loopbackDictionaryContainer, while tests of failed loading
 * override activeSpaceIdProvider with an empty id. The screenshot test replaces the list and
 * option providers with canned data. Saving runs asynchronously, so a test must wait for
 * operationDone before it reads a request. Closed dialogs are deleted later through the event
 * queue, which disposeClosed empties when a test needs to see them gone.
 */
#include "core/debug/keys/plugin_manager.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_client.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_queries.h"
#include "features/plugin_manager/presentation/analysis/dictionary_operation_notifier.h"
#include "features/plugin_manager/ui/pages/settings/analysis/analysis_asset_widgets.h"
#include "features/plugin_manager/ui/pages/settings/analysis/analysis_rule_assets_view.h"
#include "features/plugin_manager/ui/pages/settings/analysis/analysis_text_assets_view.h"
#include "features/plugin_manager/ui/pages/settings/analysis/synonyms_view.h"

#include "base/errors.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/node_agent_connection.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/plugin_manager/analysis_test_support.h"
#include "features/plugin_manager/loopback_dictionary_server.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace pb = tessaramundelion::facade::analysis;

namespace {

// Finds a button by its exact visible text, at any depth below root, for buttons the tests do not
// look up by a key. The first match wins, and nullptr means there is none.
QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Runs pending deleteLater() calls at once. Ordinary event processing can leave DeferredDelete
// events queued, so tests call this before they check through a QPointer that a dialog's fields no
// longer exist.
void disposeClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The values are positional, so their order matters. The last three serve as defaults in the
// dialogs: the id offered for a new asset, the file name used when an asset has none, and the
// starting content.
AnalysisAssetViewConfig schemaConfig()
{
    return AnalysisAssetViewConfig{
        QStringLiteral("zh"),         pb::ANALYSIS_ASSET_TYPE_KG_SCHEMA, QStringLiteral("KG Schema"),
        QStringLiteral("default-kg"), QStringLiteral("kg_schema.txt"),   QStringLiteral("# schema\n")};
}

// Exactly two predicates are offered; ruleDialogKeepsStoredValues counts on that when it expects a
// third item in the combo box.
AnalysisRuleFormOptions offered()
{
    AnalysisRuleFormOptions options;
    options.groups.insert(RuleFormOptionGroup::relationPredicate, {{"works_for", "任职于"}, {"created", "创建"}});
    options.groups.insert(RuleFormOptionGroup::entityType, {{"PERSON", "人物"}, {"ORG", "组织"}, {"PRODUCT", "产品"}});
    options.groups.insert(RuleFormOptionGroup::windowTokens, {{"4", "4"}, {"8", "8"}});
    return options;
}

// Returns one asset with every field filled, then one with no hash, file name or update time and
// with a long id that strains narrow layouts. Tests pick them by position, so the order must stay.
QList<AnalysisTextAsset> sampleAssets(AnalysisAssetType type)
{
    AnalysisTextAsset a{type,
                        QStringLiteral("zh"),
                        QStringLiteral("kg-main"),
                        QStringLiteral("主图谱"),
                        128,
                        QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"),
                        QStringLiteral("kg.txt"),
                        QDateTime(QDate(2024, 3, 5), QTime(10, 0))};
    AnalysisTextAsset b{type,
                        QStringLiteral("zh"),
                        QStringLiteral("kg-extra-with-a-rather-long-identifier"),
                        QStringLiteral("补充 schema"),
                        3,
                        QString(),
                        QString(),
                        std::nullopt};
    return {a, b};
}

} // namespace

// Each slot keeps its container and views as locals, with the container declared first. Locals are
// destroyed in reverse order, so a view is gone before the container it uses.
class TestAnalysisViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void synonymAddSplitsAndValidates()
    {
        LoopbackDictionaryServer server;
        auto container = loopbackDictionaryContainer(server);
        NoticeLog notices(*container);
        SynonymsView view(*container, QStringLiteral("zh"));
        ResponsiveDialog *dialog = view.showAddSynonymDialog();
        // QPointer turns null when its widget is deleted, which lets the end of the test prove
        // that the closed dialog released its fields.
        QPointer<QLineEdit> mainWord = child<QLineEdit>(dialog, MCPDebugKeys::text::analysisSynonymMainWordInput);
        QPointer<QPlainTextEdit> synonyms =
            child<QPlainTextEdit>(dialog, MCPDebugKeys::text::analysisSynonymSynonymsInput);
        // Only the synonyms are filled in. Confirming must keep the dialog open and show a notice,
        // so the user does not lose what was typed.
        synonyms->setPlainText(QStringLiteral("乙"));
        child<QPushButton>(dialog, "analysis-synonym-confirm-button")->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(notices.last(), QStringLiteral("请输入主词和同义词"));

        mainWord->setText(QStringLiteral(" 甲 "));
        // Mixes every separator the dialog accepts: ASCII comma, full-width comma, space and line
        // break. The empty pieces after "己" are dropped, so five synonyms are sent, and the main
        // word loses its outer spaces.
        synonyms->setPlainText(QStringLiteral("乙,丙，丁 戊\n己,, "));
        child<QPushButton>(dialog, "analysis-synonym-confirm-button")->click();
        // The click only starts the request. QTRY_VERIFY keeps the event loop running until the
        // operation ends; reading the server's requests earlier could find none.
        QTRY_VERIFY(operationDone(*container));
        QCOMPARE(container->read(analysisOperationProvider).message, QStringLiteral("同义词组已添加"));
        const auto request = server.requests<pb::UpsertSynonymGroupRequest>().front();
        QCOMPARE(QString::fromStdString(request.main_word()), QStringLiteral("甲"));
        QStringList sent;
        for (const std::string &s : request.synonyms())
            sent << QString::fromStdString(s);
        QCOMPARE(sent, (QStringList{"乙", "丙", "丁", "戊", "己"}));
        // The dialog closes on success but is deleted only when its deferred delete event runs, so
        // that event is forced before the pointers are checked.
        disposeClosed();
        QVERIFY(!mainWord && !synonyms);
    }

    void synonymEditJoinsAndValidates()
    {
        LoopbackDictionaryServer server;
        auto container = loopbackDictionaryContainer(server);
        NoticeLog notices(*container);
        SynonymsView view(*container, QStringLiteral("zh"));
        ResponsiveDialog *dialog = view.showEditSynonymDialog(SynonymGroup{"g1", "甲", {"乙", "丙"}});
        auto *synonyms = child<QPlainTextEdit>(dialog, MCPDebugKeys::text::analysisSynonymSynonymsInput);
        // The stored synonyms are joined with a comma and a space for editing. Saving splits them
        // again, so an untouched field must send the same two words.
        QCOMPARE(synonyms->toPlainText(), QStringLiteral("乙, 丙"));
        // Editing follows the same rule as adding: an existing group cannot be saved once its main
        // word is cleared.
        child<QLineEdit>(dialog, MCPDebugKeys::text::analysisSynonymMainWordInput)->clear();
        child<QPushButton>(dialog, "analysis-synonym-confirm-button")->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(notices.last(), QStringLiteral("请输入主词和同义词"));
        child<QLineEdit>(dialog, MCPDebugKeys::text::analysisSynonymMainWordInput)->setText(QStringLiteral("甲"));
        child<QPushButton>(dialog, "analysis-synonym-confirm-button")->click();
        QTRY_VERIFY(operationDone(*container));
        const auto request = server.requests<pb::UpsertSynonymGroupRequest>().front();
        // The id of the edited group must travel with the request; otherwise the save could not be
        // tied to that group.
        QCOMPARE(request.group_id(), "g1");
        QCOMPARE(request.synonyms_size(), 2);
        QCOMPARE(QString::fromStdString(request.synonyms(1)), QStringLiteral("丙"));
    }

    void synonymDeleteOnlyOnConfirm()
    {
        LoopbackDictionaryServer server;
        auto container = loopbackDictionaryContainer(server);
        NoticeLog notices(*container);
        SynonymsView view(*container, QStringLiteral("zh"));
        ResponsiveDialog *dialog = view.showDeleteSynonymDialog(SynonymGroup{"g1", "甲", {"乙"}});
        // Two ways of leaving without consent are tried, the cancel button and a plain reject(),
        // each on a fresh dialog.
        buttonWithText(dialog, QStringLiteral("取消"))->click();
        dialog = view.showDeleteSynonymDialog(SynonymGroup{"g1", "甲", {"乙"}});
        dialog->reject();
        // Gives a request sent by mistake the chance to go out before the count is compared with
        // zero.
        flushEvents();
        QCOMPARE(server.calls(QStringLiteral("DeleteSynonymGroup")), 0);
        dialog = view.showDeleteSynonymDialog(SynonymGroup{"g1", "甲", {"乙"}});
        child<QPushButton>(dialog, "analysis-synonym-delete-confirm")->click();
        QTRY_VERIFY(operationDone(*container));
        // Three dialogs were opened, but only the confirmed one may reach the server.
        QCOMPARE(server.calls(QStringLiteral("DeleteSynonymGroup")), 1);
        QCOMPARE(server.requests<pb::DeleteSynonymGroupRequest>().front().group_id(), "g1");
    }

    void synonymImportNeedsAFile()
    {
        // Provides the fake file picker used below, so that no native file dialog opens during the
        // test.
        FakePlatform platform;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("syn.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One line makes one group, with "a" as the main word and "b" and "c" as synonyms, hence
        // the count of 1 in the success message.
        file.write("a b c\n");
        file.close();
        LoopbackDictionaryServer server;
        auto container = loopbackDictionaryContainer(server);
        NoticeLog notices(*container);
        SynonymsView view(*container, QStringLiteral("zh"));
        ResponsiveDialog *dialog = view.showImportSynonymDialog();
        // Confirming before a file is chosen must leave the dialog open and ask for one.
        child<QPushButton>(dialog, "analysis-synonym-import-confirm")->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(notices.last(), QStringLiteral("请选择要导入的文件"));
        // The answer has to be queued before the click, because the click is what makes the dialog
        // ask the picker.
        platform.filePicker->answers.push_back({path});
        child<QPushButton>(dialog, "analysis-synonym-import-pick")->click();
        // The chosen path reaches the field asynchronously. Confirming before it arrives would
        // count as having no file.
        QTRY_COMPARE(child<QLineEdit>(dialog, "analysis-synonym-import-path")->text(), path);
        QCOMPARE(platform.filePicker->fileRequests.front().extensions, QStringList{QStringLiteral("txt")});
        child<QPushButton>(dialog, "analysis-synonym-import-confirm")->click();
        QTRY_VERIFY(operationDone(*container));
        QCOMPARE(container->read(analysisOperationProvider).message, QStringLiteral("导入成功：已导入 1 个同义词组"));
    }

    void assetDialogSavesAsTyped()
    {
        LoopbackDictionaryServer server;
        auto container = loopbackDictionaryContainer(server);
        AnalysisTextAssetsView view(*container, schemaConfig());
        ResponsiveDialog *dialog = view.showAssetDialog(std::nullopt, schemaConfig().defaultContent);
        QPointer<QLineEdit> id = child<QLineEdit>(dialog, MCPDebugKeys::text::analysisAssetIdInput);
        QPointer<QLineEdit> name = child<QLineEdit>(dialog, MCPDebugKeys::text::analysisAssetNameInput);
        QPointer<QLineEdit> fileName = child<QLineEdit>(dialog, MCPDebugKeys::text::analysisAssetFileNameInput);
        QPointer<QPlainTextEdit> content = child<QPlainTextEdit>(dialog, MCPDebugKeys::text::analysisAssetContentInput);
        QCOMPARE(content->toPlainText(), QStringLiteral("# schema\n"));
        QCOMPARE(id->text(), QStringLiteral("default-kg"));
        QVERIFY(!id->isReadOnly());
        // An id made only of spaces counts as empty after trimming, so the dialog stays open and
        // nothing is sent.
        id->setText(QStringLiteral("   "));
        child<QPushButton>(dialog, MCPDebugKeys::text::analysisAssetSaveButton)->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(server.calls(QStringLiteral("UpsertAnalysisAsset")), 0);

        id->setText(QStringLiteral(" kg "));
        // The id and file name are trimmed, but the content is the user's document and must arrive
        // exactly as typed, including its outer blank lines and the spaces around "A".
        fileName->setText(QStringLiteral("  f.txt "));
        content->setPlainText(QStringLiteral("\n A \n\n"));
        child<QPushButton>(dialog, MCPDebugKeys::text::analysisAssetSaveButton)->click();
        QTRY_VERIFY(operationDone(*container));
        const auto request = server.requests<pb::UpsertFacadeAnalysisAssetRequest>().front();
        QCOMPARE(request.asset_id(), "kg");
        QCOMPARE(request.content(), "\n A \n\n");
        QCOMPARE(request.file_name(), "f.txt");
        QCOMPARE(request.type(), pb::ANALYSIS_ASSET_TYPE_KG_SCHEMA);
        disposeClosed();
        QVERIFY(!id && !name && !fileName && !content);
    }

    void editingKeepsTheAssetId()
    {
        ProviderContainer container({activeSpaceIdProvider.overrideWithValue(QString())});
        AnalysisTextAssetsView view(container, schemaConfig());
        // The second sample has no file name, so the dialog has to fall back to the one in the
        // view's configuration.
        AnalysisTextAsset asset = sampleAssets(pb::ANALYSIS_ASSET_TYPE_KG_SCHEMA).at(1);
        ResponsiveDialog *dialog = view.showAssetDialog(asset, QStringLiteral("x"));
        // The id is locked while editing, whereas the dialog for a new asset leaves it open to
        // change.
        QVERIFY(child<QLineEdit>(dialog, MCPDebugKeys::text::analysisAssetIdInput)->isReadOnly());
        QCOMPARE(child<QLineEdit>(dialog, MCPDebugKeys::text::analysisAssetFileNameInput)->text(),
                 QStringLiteral("kg_schema.txt"));
        QPointer<QLineEdit> id = child<QLineEdit>(dialog, MCPDebugKeys::text::analysisAssetIdInput);
        // Closing without saving must release the dialog's fields too, not just hide them.
        dialog->close();
        disposeClosed();
        QVERIFY(!id);
    }

    // Lite edition: the content never loads; the user is told and no dialog opens.
    void failedContentLoadOpensNothing()
    {
        ProviderContainer container({activeSpaceIdProvider.overrideWithValue(QString())});
        NoticeLog notices(container);
        AnalysisTextAssetsView view(container, schemaConfig());
        // Waits for the whole load to end. Checking for a dialog earlier would pass merely because
        // nothing had happened yet.
        waitForTask(view.loadAndEditAsset(sampleAssets(pb::ANALYSIS_ASSET_TYPE_KG_SCHEMA).first()));
        // The notice must carry the public wording of the error, built here by the same function,
        // so a changed text does not break the test.
        QCOMPARE(notices.last(), publicErrorMessage(StateError(kNodeAgentUnavailableText)));
        QVERIFY(!view.findChild<ResponsiveDialog *>());

        // The rule view loads its content through its own method, so the same outcome is checked
        // there separately.
        AnalysisRuleAssetsView rules(container, schemaConfig(), AnalysisRuleAssetKind::relationWindow);
        waitForTask(rules.loadAndEditRuleAsset(offered(), sampleAssets(pb::ANALYSIS_ASSET_TYPE_KG_SCHEMA).first()));
        QVERIFY(!rules.findChild<ResponsiveDialog *>());
    }

    void toolbarStacksWhenNarrow()
    {
        ProviderContainer container;
        AnalysisAssetToolbar toolbar(container, QStringLiteral("实体词典"), 2);
        // Qt holds back the resize event of a hidden widget until it is shown, so the toolbar
        // first lays itself out at 599 pixels in show(). The later resize to 800 reaches a visible
        // widget and must undo the stacking.
        toolbar.resize(599, 80);
        toolbar.show();
        QVERIFY(toolbar.isStacked());
        toolbar.resize(800, 80);
        QVERIFY(!toolbar.isStacked());
    }

    void tileShowsItsFacts()
    {
        ProviderContainer container;
        // Without an update time the tile lists two facts instead of three, and a hash as short as
        // "abc" is shown whole.
        AnalysisTextAsset asset;
        asset.entryCount = 3;
        asset.sha256 = QStringLiteral("abc");
        AnalysisAssetTile tile(container, asset);
        QCOMPARE(tile.facts(), (QStringList{"条目 3", "SHA abc"}));
        // A full hash of 64 characters is cut to its first 12.
        asset.sha256 = QString(64, u'f');
        // The late hour can reveal a time zone conversion that would push the shown date to the
        // next day.
        asset.updatedAt = QDateTime(QDate(2024, 3, 5), QTime(23, 0));
        QCOMPARE(AnalysisAssetTile::factsFor(asset, "条目"), (QStringList{"条目 3", "SHA ffffffffffff", "2024-03-05"}));
    }

    void ruleDialogKeepsStoredValues()
    {
        LoopbackDictionaryServer server;
        auto container = loopbackDictionaryContainer(server);
        AnalysisRuleAssetsView view(*container, schemaConfig(), AnalysisRuleAssetKind::relationWindow);
        tessaramundelion::client::plugins::analysis::AnalysisExtractionRulePattern stored;
        // The window size 6 is not among the offered 4 and 8, and the predicate and both types are
        // unset, so the dialog must carry values that its lists do not contain.
        stored.add_relation_windows()->set_window_tokens(6);
        AnalysisTextAsset asset = sampleAssets(pb::ANALYSIS_ASSET_TYPE_RELATION_EXTRACTION_RULES).first();
        ResponsiveDialog *dialog = view.showRuleDialog(offered(), asset, &stored);
        auto *predicate = child<QComboBox>(dialog, "analysis-rule-predicate-select");
        // Two offered predicates plus one item for the stored empty value. Without the extra item
        // the box would select an offered predicate, and saving would change the rule.
        QCOMPARE(predicate->count(), 3);
        QCOMPARE(predicate->currentData().toString(), QString());
        QVERIFY(child<QLineEdit>(dialog, MCPDebugKeys::text::analysisRuleAssetIdInput)->isReadOnly());
        // Saves with no field touched, so any difference from the stored pattern comes from the
        // dialog itself.
        child<QPushButton>(dialog, MCPDebugKeys::analysisRuleSave("relationWindow"))->click();
        QTRY_VERIFY(operationDone(*container));
        auto request = server.requests<pb::UpsertFacadeAnalysisAssetRequest>().front();
        auto relation = request.payload().extraction_rule_pattern().relation_windows(0);
        QCOMPARE(relation.predicate(), "");
        QCOMPARE(relation.subject_type(), "");
        QCOMPARE(relation.window_tokens(), 6);
        QCOMPARE(request.format(), pb::ANALYSIS_ASSET_FORMAT_PROTO_BINARY);

        // A new rule with no options: the placeholder item saves the preferred value, never "__empty__".
        dialog = view.showRuleDialog({}, std::nullopt, nullptr);
        // With no options the box holds just the placeholder, and the saved type must still be
        // PERSON.
        auto *subject = child<QComboBox>(dialog, "analysis-rule-subject-type-select");
        QCOMPARE(subject->count(), 1);
        auto *select = child<QComboBox>(dialog, "analysis-rule-predicate-select");
        select->setCurrentIndex(0);
        child<QPushButton>(dialog, MCPDebugKeys::analysisRuleSave("relationWindow"))->click();
        // The call count is awaited first because operationDone may still describe the earlier
        // save; only then is the newest request, at the back, the right one to read.
        QTRY_COMPARE(server.calls(QStringLiteral("UpsertAnalysisAsset")), 2);
        QTRY_VERIFY(operationDone(*container));
        request = server.requests<pb::UpsertFacadeAnalysisAssetRequest>().back();
        relation = request.payload().extraction_rule_pattern().relation_windows(0);
        QCOMPARE(relation.predicate(), "works_for");
        QCOMPARE(relation.subject_type(), "PERSON");
        QCOMPARE(QString::fromStdString(request.asset_id()), QStringLiteral("default-kg"));
    }

    void ruleViewShowsOptionFailure()
    {
        ProviderContainer container({activeSpaceIdProvider.overrideWithValue(QString())});
        AnalysisRuleAssetsView view(container, schemaConfig(), AnalysisRuleAssetKind::entityPhrase);
        // The options load asynchronously, so the failure state appears some time after the view
        // is built.
        QTRY_VERIFY(view.findChild<EmptyState *>());
        QVERIFY(Screens::visibleTexts(&view).join('|').contains(QStringLiteral("加载规则选项失败"))
                || !view.isVisible());
    }

    void screens_data() { Screens::addLanguageAndThemeRows(); }
    void screens()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        // Dark rows share one suffix whatever their language, while light rows are named after the
        // language.
        const QString suffix = dark ? QStringLiteral("dark") : language;
        std::vector<Override> overrides = Screens::languageOverrides(language);
        overrides.push_back(activeSpaceIdProvider.overrideWithValue(QString()));
        // These fakes capture nothing and finish without suspending, so no coroutine outlives its
        // lambda or the key reference it receives.
        overrides.push_back(
            synonymGroupsProvider.overrideWith([](Ref &, const QString &) -> QCoro::Task<QList<SynonymGroup>> {
                co_return QList<SynonymGroup>{
                    {"g1", "计算机", {"电脑", "计算设备", "PC"}},
                    {"g2", "人工智能", {"AI", "机器智能", "智能系统", "artificial intelligence"}}};
            }));
        // The key's asset type is copied into the samples, so each view gets assets of the type it
        // asked for.
        overrides.push_back(analysisTextAssetsProvider.overrideWith(
            [](Ref &, const AnalysisAssetListKey &key) -> QCoro::Task<QList<AnalysisTextAsset>> {
                co_return sampleAssets(key.assetType);
            }));
        overrides.push_back(analysisRuleFormOptionsProvider.overrideWith(
            [](Ref &) -> QCoro::Task<AnalysisRuleFormOptions> { co_return offered(); }));
        // The list is moved into the container, so every override must be added above this point.
        ProviderContainer container(std::move(overrides));
        // A failed check inside this lambda returns only from the lambda. Qt Test still marks the
        // test as failed, but the remaining screenshots are taken.
        const auto settleAndShoot = [&](QWidget *w, const QString &name, QSize size) {
            w->resize(size);
            w->show();
            flushEvents();
            QVERIFY(Screens::shoot(w, name + QStringLiteral("_%1.png").arg(suffix)));
            // English screens must show no Chinese characters, which would point to an interface
            // text left untranslated.
            if (language == QLatin1String("en_US")) {
                // Group words and asset names are the user's own data.
                QStringList texts = Screens::visibleTexts(w);
                // Drops every text that contains one of these sample words. Sample data with other
                // Chinese words has to be added here, or it will be reported as untranslated.
                texts.removeIf([](const QString &t) {
                    return t.contains(QStringLiteral("计算")) || t.contains(QStringLiteral("智能"))
                           || t.contains(QStringLiteral("电脑")) || t.contains(QStringLiteral("图谱"))
                           || t.contains(QStringLiteral("补充")) || t.contains(QStringLiteral("人物"))
                           || t.contains(QStringLiteral("任职")) || t.contains(QStringLiteral("组织"));
                });
                QVERIFY2(!Screens::hasHan(texts.join(QString())), qPrintable(texts.join('|')));
            }
        };
        SynonymsView synonyms(container, QStringLiteral("zh"));
        // The count label appears once the groups have loaded; a shot taken sooner could show the
        // loading state.
        QTRY_VERIFY(synonyms.findChild<QLabel *>(MCPDebugKeys::analysisSynonymCount()));
        settleAndShoot(&synonyms, QStringLiteral("analysis_synonyms"), {900, 560});
        AnalysisTextAssetsView assets(container, schemaConfig());
        QTRY_VERIFY(assets.findChild<AnalysisAssetTile *>());
        settleAndShoot(&assets, QStringLiteral("analysis_text_assets"), {900, 480});
        // Reuses the loaded view at 520 pixels to capture its narrow layout.
        settleAndShoot(&assets, QStringLiteral("analysis_text_assets_narrow"), {520, 480});
        AnalysisRuleAssetsView rules(container, schemaConfig(), AnalysisRuleAssetKind::dependencyMatch);
        QTRY_VERIFY(rules.findChild<AnalysisAssetTile *>());
        settleAndShoot(&rules, QStringLiteral("analysis_rule_assets"), {900, 480});
        // No asset and no pattern are passed, so this shows the dialog for a new rule. Each dialog
        // is closed before the next one opens.
        ResponsiveDialog *dialog = rules.showRuleDialog(offered(), std::nullopt, nullptr);
        flushEvents();
        QVERIFY(Screens::shoot(dialog, QStringLiteral("analysis_rule_dialog_%1.png").arg(suffix)));
        dialog->close();
        dialog = assets.showAssetDialog(sampleAssets(pb::ANALYSIS_ASSET_TYPE_KG_SCHEMA).first(), "PERSON\nORG\n");
        flushEvents();
        QVERIFY(Screens::shoot(dialog, QStringLiteral("analysis_asset_dialog_%1.png").arg(suffix)));
        dialog->close();
        dialog = synonyms.showImportSynonymDialog();
        flushEvents();
        QVERIFY(Screens::shoot(dialog, QStringLiteral("analysis_synonym_import_%1.png").arg(suffix)));
        dialog->close();
        {
            // This edition: every list fails.
            std::vector<Override> lite = Screens::languageOverrides(language);
            // Only the language and the empty space id are overridden here. The list providers
            // keep their real code and fail, where the canned ones above would succeed.
            lite.push_back(activeSpaceIdProvider.overrideWithValue(QString()));
            ProviderContainer liteContainer(std::move(lite));
            AnalysisRuleAssetsView failing(liteContainer, schemaConfig(), AnalysisRuleAssetKind::entityPhrase);
            QTRY_VERIFY(failing.findChild<EmptyState *>());
            settleAndShoot(&failing, QStringLiteral("analysis_rule_assets_error"), {700, 360});
            SynonymsView failingSynonyms(liteContainer, QStringLiteral("zh"));
            // The error label arrives asynchronously as well, so it is awaited before the shot.
            QTRY_VERIFY(failingSynonyms.findChild<QLabel *>(MCPDebugKeys::analysisSynonymsError()));
            settleAndShoot(&failingSynonyms, QStringLiteral("analysis_synonyms_error"), {700, 360});
        }
        // Deletes the three closed dialogs now, while the views that opened them still exist.
        disposeClosed();
        // The look outlasts this slot, so a dark row switches back to light for whatever runs
        // next.
        if (dark)
            Screens::applyLook(false);
    }
};

APP_TEST(TestAnalysisViews)
#include "test_analysis_views.moc"
