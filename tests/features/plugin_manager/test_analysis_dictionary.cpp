/*
 * Checks the analysis dictionary code at three levels: the conversions from protobuf, the
 * providers when no client can be had, and whole operations against a loopback gRPC server.
 * Operation tests run a task of the notifier to its end, then read the outcome from
 * analysisOperationProvider and the requests from the server. Cache tests settle the providers,
 * run a write, settle them again and compare call counts, which shows exactly what the write
 * invalidated.
 */
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_client.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_mappers.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_queries.h"
#include "features/plugin_manager/presentation/analysis/dictionary_operation_notifier.h"

#include "base/errors.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/node_agent_connection.h"
#include "features/plugin_manager/analysis_test_support.h"
#include "features/plugin_manager/loopback_dictionary_server.h"
#include "support/app_test.h"
#include "support/log_capture.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace pb = tessaramundelion::facade::analysis;

namespace {

// Rethrowing is the way to look inside an exception_ptr. The pointer must not be null, so callers
// check hasError() first. An exception outside the AppException family yields a marker that
// matches no expected text.
QString errorMessageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("<other>");
    }
}

} // namespace

class TestAnalysisDictionaryMappers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs normalizesSpace once for each row added here.
    void normalizesSpace_data()
    {
        QTest::addColumn<QString>("space");
        QTest::addColumn<QString>("sent");
        // A space that is empty or only whitespace becomes "public"; any other is trimmed.
        QTest::newRow("empty") << QString() << QStringLiteral("public");
        QTest::newRow("blanks") << QStringLiteral("  \t ") << QStringLiteral("public");
        QTest::newRow("padded") << QStringLiteral(" s1 ") << QStringLiteral("s1");
    }
    void normalizesSpace()
    {
        QFETCH(QString, space);
        QFETCH(QString, sent);
        QCOMPARE(normalizeAnalysisSpaceId(space), sent);
    }

    void mapsManifests()
    {
        pb::AnalysisAssetManifest manifest;
        manifest.mutable_key()->set_type(pb::ANALYSIS_ASSET_TYPE_ENTITY_ALIASES);
        manifest.mutable_key()->set_asset_id("a1");
        manifest.mutable_key()->set_language("zh");
        manifest.set_entry_count(3);
        manifest.set_sha256("abc");
        // No display name is set yet, so the name comes from the asset type.
        AnalysisTextAsset asset = analysisTextAssetFromPb(manifest);
        QCOMPARE(asset.displayName, QStringLiteral("实体别名"));
        QCOMPARE(asset.assetId, QStringLiteral("a1"));
        QCOMPARE(asset.entryCount, 3);
        // An unset timestamp must give no date at all rather than the start of the epoch.
        QVERIFY(!asset.updatedAt);

        // A type without a label of its own falls back to the name of the enum value.
        manifest.mutable_key()->set_type(pb::ANALYSIS_ASSET_TYPE_DICTIONARY_CUSTOM);
        QCOMPARE(analysisTextAssetFromPb(manifest).displayName,
                 QStringLiteral("ANALYSIS_ASSET_TYPE_DICTIONARY_CUSTOM"));

        // A display name in the manifest wins over both fallbacks, although the type is still the
        // one without a label.
        manifest.set_display_name("Mine");
        // The timestamp is in seconds, as the check against toSecsSinceEpoch() shows.
        manifest.set_updated_at(1709600000);
        asset = analysisTextAssetFromPb(manifest);
        QCOMPARE(asset.displayName, QStringLiteral("Mine"));
        QVERIFY(asset.updatedAt);
        QCOMPARE(asset.updatedAt->toSecsSinceEpoch(), 1709600000);
    }

    void mapsEntriesAndDictionaries()
    {
        pb::DictionaryEntry entry;
        entry.set_word("w");
        entry.set_weight(2.5);
        // An unset part of speech maps to no value, not to an empty string; the description below
        // follows the same rule, while an unset size reads as 0.
        QVERIFY(!dictionaryEntryFromPb(entry).pos);
        entry.set_pos("n");
        QCOMPARE(dictionaryEntryFromPb(entry).pos, QStringLiteral("n"));

        pb::DictionaryInfo info;
        info.set_dictionary_id("d");
        info.set_entry_count(9);
        QVERIFY(!dictionaryInfoFromPb(info).description);
        QCOMPARE(dictionaryInfoFromPb(info).entryCount, 9);
        QCOMPARE(dictionaryInfoFromPb(info).sizeBytes, 0);
    }

    void mapsRuleFormOptions()
    {
        pb::ListAnalysisRuleFormOptionsResponse reply;
        // Each call adds a separate option set with a single option, so the same group can occur
        // twice in one reply.
        auto addSet = [&](pb::AnalysisRuleFormOptionGroup group, const char *value) {
            auto *set = reply.add_option_sets();
            set->set_group(group);
            auto *option = set->add_options();
            option->set_value(value);
            option->set_label(std::string(value) + "-label");
        };
        addSet(pb::ANALYSIS_RULE_FORM_OPTION_GROUP_TOKEN_POS, "NOUN");
        addSet(pb::ANALYSIS_RULE_FORM_OPTION_GROUP_UNSPECIFIED, "lost");
        // The second set for a group replaces the first instead of extending it, which is why only
        // VERB is expected below.
        addSet(pb::ANALYSIS_RULE_FORM_OPTION_GROUP_TOKEN_POS, "VERB");
        // Protobuf enums can carry numbers that the code has no name for. Such a group is dropped
        // like the unspecified one, leaving one group out of four sets.
        addSet(static_cast<pb::AnalysisRuleFormOptionGroup>(9), "unknown");
        const AnalysisRuleFormOptions options = analysisRuleFormOptionsFromPb(reply);
        QCOMPARE(options.groups.size(), 1);
        QCOMPARE(options.optionsFor(RuleFormOptionGroup::tokenPos),
                 (QList<RuleFormOption>{{QStringLiteral("VERB"), QStringLiteral("VERB-label")}}));
        // A group missing from the reply gives an empty list, so a caller needs no separate check.
        QVERIFY(options.optionsFor(RuleFormOptionGroup::windowTokens).isEmpty());
        // Converts each group to the facade enum and back, which catches a value mapped in only
        // one direction or two values mapped to the same one.
        for (RuleFormOptionGroup group : kAllRuleFormOptionGroups)
            QCOMPARE(fromFacadeRuleFormOptionGroup(toFacadeRuleFormOptionGroup(group)), group);
    }
};

class TestAnalysisDictionaryClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failsAfterOneRetry()
    {
        int builds = 0;
        // The factory succeeds but returns a null client, which is how an unavailable channel
        // looks to requireDictionaryClient.
        ProviderContainer container({analysisDictionaryClientProvider.overrideWith([&builds](Ref &) {
            ++builds;
            return AnalysisDictionaryClientPtr();
        })});
        // Has to exist before the read below, since that read writes the log line.
        LogCapture log;
        // requireDictionaryClient needs a Ref, which a provider body supplies. Catching the error
        // inside turns it into a plain value that read() can return.
        const Provider<QString> probe{[](Ref &ref) -> QString {
            try {
                requireDictionaryClient(ref);
                return QStringLiteral("client");
            } catch (const StateError &e) {
                return e.message();
            }
        }};
        QCOMPARE(container.read(probe), kAnalysisDictionaryChannelUnavailableText);
        // The first build plus one retry. The log line below must appear once for the whole
        // attempt, not once per build.
        QCOMPARE(builds, 2);
        const QStringList lines = log.settledLines();
        QVERIFY(lines.filter(QStringLiteral("[AnalysisDictionary] channel unavailable after retry")).size() == 1);
    }

    // Without a node agent every query is in error and every write records it.
    void liteEditionFailsEverything()
    {
        int assetListBuilds = 0;
        // The client provider is not overridden, so the queries meet the real lack of a node
        // agent. Only the asset list is replaced by one that succeeds and counts its builds, so
        // that a rebuild after a failed write would be noticed.
        ProviderContainer container(
            {activeSpaceIdProvider.overrideWithValue(QString()),
             analysisTextAssetsBySpaceProvider.overrideWith(
                 [&assetListBuilds](Ref &, const AnalysisAssetListKey &) -> QCoro::Task<QList<AnalysisTextAsset>> {
                     ++assetListBuilds;
                     co_return QList<AnalysisTextAsset>{};
                 })});
        // QVERIFY returns from the lambda on failure, so errorMessageOf is not reached with a
        // missing error.
        const auto expectLite = [](const auto &value) {
            QVERIFY(value.hasError());
            QCOMPARE(errorMessageOf(value.error()), kNodeAgentUnavailableText);
        };
        expectLite(settle(container, synonymGroupsProvider(QStringLiteral("zh"))));
        expectLite(settle(container, dictionariesProvider(QStringLiteral("zh"))));
        expectLite(settle(container, stopwordsProvider(QStringLiteral("zh"))));
        expectLite(settle(container, dictionaryEntriesProvider(DictionaryEntriesKey{QStringLiteral("d")})));
        expectLite(settle(container, analysisRuleFormOptionsProvider));
        const AnalysisAssetContentKey contentKey{QStringLiteral("a"), pb::ANALYSIS_ASSET_TYPE_KG_SCHEMA,
                                                 QStringLiteral("zh"), QStringLiteral("public")};
        expectLite(settle(container, analysisTextAssetContentProvider(contentKey)));
        expectLite(settle(container, analysisAssetPayloadProvider(contentKey)));

        const AnalysisAssetListKey listKey{pb::ANALYSIS_ASSET_TYPE_KG_SCHEMA, QStringLiteral("zh")};
        QVERIFY(settle(container, analysisTextAssetsProvider(listKey)).hasValue());
        QCOMPARE(assetListBuilds, 1);

        auto &operations = container.notifier(analysisOperationProvider);
        runDictionaryOperation(operations.saveAnalysisTextAsset(QStringLiteral("a"), pb::ANALYSIS_ASSET_TYPE_KG_SCHEMA,
                                                                QStringLiteral("x"), QStringLiteral("Name"), QString(),
                                                                QStringLiteral("zh")));
        // A failed write ends with loading off, no message, and an error made of the operation's
        // prefix and the public text.
        QCOMPARE(
            container.read(analysisOperationProvider),
            (DictionaryOperationState{false, std::nullopt, QStringLiteral("保存失败: ") + kNodeAgentUnavailableText}));
        runDictionaryOperation(operations.deleteAnalysisTextAsset(
            QStringLiteral("a"), pb::ANALYSIS_ASSET_TYPE_KG_SCHEMA, QStringLiteral("Name"), QStringLiteral("zh")));
        QCOMPARE(
            container.read(analysisOperationProvider),
            (DictionaryOperationState{false, std::nullopt, QStringLiteral("删除失败: ") + kNodeAgentUnavailableText}));
        QVERIFY(settle(container, analysisTextAssetsProvider(listKey)).hasValue());
        // Still 1: neither the failed save nor the failed delete dropped the cached list.
        // Invalidating on failure would give 2 here.
        QCOMPARE(assetListBuilds, 1);
    }

    void copyWithClearsMessages()
    {
        const DictionaryOperationState done{false, QStringLiteral("ok"), std::nullopt};
        // Fields left out of copyWith are reset, not kept: setting only isLoading also removes
        // "ok". A new operation thus starts without the outcome of the previous one.
        QCOMPARE(done.copyWith({.isLoading = true}), (DictionaryOperationState{true, std::nullopt, std::nullopt}));
        QCOMPARE(done.copyWith({}), DictionaryOperationState{});
    }
};

class TestAnalysisDictionaryLoopback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void synonymChangeReloadsOnlyItsLanguage()
    {
        LoopbackDictionaryServer server;
        server.synonymReply.add_groups()->set_main_word("甲");
        auto container = loopbackDictionaryContainer(server);
        // The same language in another space, which must survive the change made in s1.
        const LanguageSpaceKey otherSpace{QStringLiteral("zh"), QStringLiteral("s2")};
        QCOMPARE(settle(*container, synonymGroupsProvider(QStringLiteral("zh"))).value().first().mainWord,
                 QStringLiteral("甲"));
        QVERIFY(settle(*container, synonymGroupsProvider(QStringLiteral("en"))).hasValue());
        QVERIFY(settle(*container, synonymGroupsBySpaceProvider(otherSpace)).hasValue());
        // One fetch each for zh in s1, en in s1 and zh in s2.
        QCOMPARE(server.calls(QStringLiteral("ListSynonymGroups")), 3);
        QCOMPARE(server.requests<pb::ListSynonymGroupsRequest>().front().space_id(), "s1");

        auto &operations = container->notifier(analysisOperationProvider);
        runDictionaryOperation(
            operations.addSynonymGroup(QStringLiteral("zh"), QStringLiteral("甲"), {QStringLiteral("乙")}));
        QCOMPARE(container->read(analysisOperationProvider).message, QStringLiteral("同义词组已添加"));
        const auto upsert = server.requests<pb::UpsertSynonymGroupRequest>().front();
        QCOMPARE(upsert.space_id(), "s1");
        // An empty group id marks a new group, not a change to an existing one.
        QCOMPARE(upsert.group_id(), "");

        QVERIFY(settle(*container, synonymGroupsProvider(QStringLiteral("zh"))).hasValue());
        QVERIFY(settle(*container, synonymGroupsProvider(QStringLiteral("en"))).hasValue());
        QVERIFY(settle(*container, synonymGroupsBySpaceProvider(otherSpace)).hasValue());
        // Only zh in s1 is fetched again, so 3 + 1 = 4. Without invalidation the count would stay
        // at 3, and dropping all the lists would make it 6.
        QCOMPARE(server.calls(QStringLiteral("ListSynonymGroups")), 4);
    }

    void assetChangeDropsContentsAndOneList()
    {
        LoopbackDictionaryServer server;
        server.contentReply.set_content("line");
        auto container = loopbackDictionaryContainer(server);
        const AnalysisAssetListKey schema{pb::ANALYSIS_ASSET_TYPE_KG_SCHEMA, QStringLiteral("zh")};
        const AnalysisAssetListKey aliases{pb::ANALYSIS_ASSET_TYPE_ENTITY_ALIASES, QStringLiteral("zh")};
        // This content belongs to another asset and another type than the one saved below, so its
        // reload shows that a save drops contents regardless of their key.
        const AnalysisAssetContentKey content{QStringLiteral("other"), pb::ANALYSIS_ASSET_TYPE_ENTITY_ALIASES,
                                              QStringLiteral("zh"), QStringLiteral("s1")};
        // Settles two lists and two views of one content. The text and payload providers each make
        // their own content request, so a first pass costs two list calls and two content calls.
        const auto readAll = [&] {
            QVERIFY(settle(*container, analysisTextAssetsProvider(schema)).hasValue());
            QVERIFY(settle(*container, analysisTextAssetsProvider(aliases)).hasValue());
            QCOMPARE(settle(*container, analysisTextAssetContentProvider(content)).value(), QStringLiteral("line"));
            QCOMPARE(settle(*container, analysisAssetPayloadProvider(content)).value().text(), "line");
        };
        readAll();
        QCOMPARE(server.calls(QStringLiteral("ListAnalysisAssets")), 2);
        QCOMPARE(server.calls(QStringLiteral("GetAnalysisAssetContent")), 2);

        auto &operations = container->notifier(analysisOperationProvider);
        runDictionaryOperation(operations.saveAnalysisTextAsset(
            QStringLiteral("schema"), pb::ANALYSIS_ASSET_TYPE_KG_SCHEMA, QStringLiteral("\nA\n"),
            QStringLiteral("图谱"), QStringLiteral("kg.txt"), QStringLiteral("zh")));
        QCOMPARE(container->read(analysisOperationProvider).message, QStringLiteral("图谱 已保存"));
        const auto upsert = server.requests<pb::UpsertFacadeAnalysisAssetRequest>().front();
        // The text goes out unchanged, with the line breaks at both ends.
        QCOMPARE(upsert.content(), "\nA\n");
        QCOMPARE(upsert.format(), pb::ANALYSIS_ASSET_FORMAT_TEXT_LINES_UTF8);
        QVERIFY(upsert.enabled());

        readAll();
        // Only the list of the saved type is fetched again, 2 + 1 = 3, while both content views
        // are, 2 + 2 = 4.
        QCOMPARE(server.calls(QStringLiteral("ListAnalysisAssets")), 3);
        QCOMPARE(server.calls(QStringLiteral("GetAnalysisAssetContent")), 4);
    }

    void replyErrorFailsWithPublicText()
    {
        LoopbackDictionaryServer server;
        // The calls themselves still succeed; the failure travels inside the reply, so this covers
        // the check of the reply's error field and not of the gRPC status.
        server.setReplyErrorCode(2000);
        auto container = loopbackDictionaryContainer(server);
        tessaramundelion::client::common::Error error;
        error.set_code(tessaramundelion::client::common::ERROR_CODE_INTERNAL_ERROR);
        // The expected text is taken from the mapper rather than written out, so rewording it does
        // not break the test.
        const QString publicText = commonPublicFailureFromError(&error).message();

        auto &operations = container->notifier(analysisOperationProvider);
        runDictionaryOperation(
            operations.addSynonymGroup(QStringLiteral("zh"), QStringLiteral("a"), {QStringLiteral("b")}));
        // A write puts its own prefix before the public text, while the failed query below carries
        // that text alone.
        QCOMPARE(container->read(analysisOperationProvider).error, QStringLiteral("添加失败: ") + publicText);
        const auto list = settle(*container, synonymGroupsProvider(QStringLiteral("zh")));
        QVERIFY(list.hasError());
        QCOMPARE(errorMessageOf(list.error()), publicText);
    }

    void stopwordImportSendsOneRequest()
    {
        QTemporaryDir dir;
        // The file mixes a byte order mark, CRLF, padding, a comment, a blank line and a repeated
        // word. The literal is split after the mark because the "a" that follows would otherwise
        // be read as part of the hex escape.
        const QString path = writeDictionaryFixture(dir, QStringLiteral("stop.txt"),
                                                    QByteArray("\xEF\xBB\xBF"
                                                               "a\r\n  b \n#c\n\nd e\nb\n"));
        LoopbackDictionaryServer server;
        // Differs from the 4 words sent, so the 7 in the final message can only come from the
        // reply.
        server.addedStopwords = 7;
        auto container = loopbackDictionaryContainer(server);
        auto &operations = container->notifier(analysisOperationProvider);
        runDictionaryOperation(operations.importDictionary(path, QStringLiteral("zh"), DictionaryType::stopword));
        QCOMPARE(server.methods(), QStringList{QStringLiteral("AddStopwords")});
        const auto request = server.requests<pb::AddStopwordsRequest>().front();
        // The comment and the blank line are gone. "d e" stays one word because a line is one
        // entry, and the second "b" is kept: duplicates are not removed before sending.
        QCOMPARE(request.words_size(), 4);
        QCOMPARE(request.words(0), "a");
        QCOMPARE(request.words(1), "b");
        QCOMPARE(request.words(2), "d e");
        QCOMPARE(request.words(3), "b");
        QCOMPARE(request.space_id(), "s1");
        QCOMPARE(container->read(analysisOperationProvider).message, QStringLiteral("导入成功：已导入 7 个停用词"));
    }

    void synonymImportUpsertsEachGroup()
    {
        QTemporaryDir dir;
        // Only two lines make a group. "# x y" is a comment, "solo" has no synonym, and "m,n" is a
        // single word because a comma does not separate. In "a #b c" the # is not at the start of
        // the line, so "#b" counts as a synonym.
        const QString path = writeDictionaryFixture(dir, QStringLiteral("syn.txt"), "a #b c\n# x y\nsolo\nm,n\np q\n");
        LoopbackDictionaryServer server;
        auto container = loopbackDictionaryContainer(server);
        auto &operations = container->notifier(analysisOperationProvider);
        runDictionaryOperation(operations.importDictionary(path, QStringLiteral("zh"), DictionaryType::synonym));
        const auto upserts = server.requests<pb::UpsertSynonymGroupRequest>();
        QCOMPARE(upserts.size(), size_t(2));
        QCOMPARE(upserts.at(0).main_word(), "a");
        QCOMPARE(upserts.at(0).synonyms(0), "#b");
        QCOMPARE(upserts.at(1).main_word(), "p");
        QCOMPARE(container->read(analysisOperationProvider).message, QStringLiteral("导入成功：已导入 2 个同义词组"));
    }

    void streamsCustomDictionaryInChunks()
    {
        QTemporaryDir dir;
        // One byte more than a chunk of 262144 bytes, which forces a second chunk of a single
        // byte.
        const QString path = writeDictionaryFixture(dir, QStringLiteral("words.txt"), QByteArray(262145, 'a'));
        LoopbackDictionaryServer server;
        auto container = loopbackDictionaryContainer(server);
        auto &operations = container->notifier(analysisOperationProvider);
        runDictionaryOperation(operations.importDictionary(path, QStringLiteral("zh")));
        QCOMPARE(server.methods(), QStringList{QStringLiteral("ImportDictionary")});
        const auto call = server.lastImport();
        // The meta comes first, followed by the two chunks numbered from 0.
        QCOMPARE(call.items.size(), size_t(3));
        QVERIFY(call.items.at(0).has_meta());
        const auto &meta = call.items.at(0).meta();
        QVERIFY(meta.merge());
        QCOMPARE(meta.file_name(), "words.txt");
        QCOMPARE(meta.total_bytes(), 262145);
        // Without a dictionary name, the import sends neither an id nor a name and creates no
        // dictionary beforehand.
        QCOMPARE(meta.dictionary_id(), "");
        QCOMPARE(meta.name(), "");
        QCOMPARE(meta.space_id(), "s1");
        QCOMPARE(call.items.at(1).chunk_index(), 0);
        QCOMPARE(call.items.at(2).chunk_index(), 1);
        QCOMPARE(call.chunkSizes, (std::vector<qint64>{262144, 1}));
        // The 2 is the loopback server's count of chunks, not of words; the message repeats what
        // the reply says.
        QCOMPARE(container->read(analysisOperationProvider).message, QStringLiteral("导入成功：已导入 2 条词条"));
    }

    void namedImportCreatesTheDictionaryFirst()
    {
        QTemporaryDir dir;
        const QString path = writeDictionaryFixture(dir, QStringLiteral("new.txt"), "词 n 1\n");
        LoopbackDictionaryServer server;
        auto container = loopbackDictionaryContainer(server);
        auto &operations = container->notifier(analysisOperationProvider);
        runDictionaryOperation(
            operations.importDictionary(path, QStringLiteral("zh"), DictionaryType::user, QStringLiteral("新词典")));
        // The order matters: the import needs the id that the reply to UpsertDictionary returns.
        QCOMPARE(server.methods(),
                 (QStringList{QStringLiteral("UpsertDictionary"), QStringLiteral("ImportDictionary")}));
        const auto upsert = server.requests<pb::UpsertDictionaryRequest>().front();
        QCOMPARE(QString::fromStdString(upsert.name()), QStringLiteral("新词典"));
        QCOMPARE(QString::fromStdString(upsert.description()), QStringLiteral("导入的词典"));
        const auto meta = server.lastImport().items.at(0).meta();
        // The default id from the server's upsert reply, passed on in the meta of the import.
        QCOMPARE(meta.dictionary_id(), "dict-new");
        QCOMPARE(QString::fromStdString(meta.name()), QStringLiteral("新词典"));
    }

    void malformedFileSendsNothing_data()
    {
        // Each target is imported by a different route, so each must reject the file by itself.
        QTest::addColumn<int>("target");
        QTest::newRow("user") << int(DictionaryType::user);
        QTest::newRow("stopword") << int(DictionaryType::stopword);
        QTest::newRow("synonym") << int(DictionaryType::synonym);
    }
    void malformedFileSendsNothing()
    {
        QFETCH(int, target);
        QTemporaryDir dir;
        // Valid at first, cut inside a sequence at a block edge later on.
        QByteArray bytes(262143, 'a');
        // Two bytes of a three-byte UTF-8 sequence. The first is byte 262144, the last of the
        // first block, and the second opens the next block, where the file ends. The fault shows
        // only if the decoder carries its state across blocks and also checks for an unfinished
        // sequence at the end.
        bytes.append("\xE4\xB8");
        const QString path = writeDictionaryFixture(dir, QStringLiteral("bad.txt"), bytes);
        LoopbackDictionaryServer server;
        auto container = loopbackDictionaryContainer(server);
        auto &operations = container->notifier(analysisOperationProvider);
        runDictionaryOperation(operations.importDictionary(path, QStringLiteral("zh"), DictionaryType(target)));
        // The "x" is arbitrary: the public text for a FormatError must not depend on its message.
        // No operation prefix is expected here.
        QCOMPARE(container->read(analysisOperationProvider).error,
                 publicErrorMessage(FormatError(QStringLiteral("x"))));
        // The whole file has to be checked before the first call, even for the user dictionary,
        // which is otherwise streamed in chunks. Checking while sending would leave an import
        // recorded here.
        QVERIFY(server.methods().isEmpty());
    }
};

// The include at the end brings in the meta-object code that moc generates for the Q_OBJECT
// classes of a .cpp file. It must follow the class definitions.
APP_TEST(TestAnalysisDictionaryMappers)
APP_TEST(TestAnalysisDictionaryClient)
APP_TEST(TestAnalysisDictionaryLoopback)
#include "test_analysis_dictionary.moc"
