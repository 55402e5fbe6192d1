/*
 * Checks the functions that turn form input into analysis, plugin and environment request
 * messages, and those that turn service replies into text and lists to show or act on. The slots
 * call them on values built in place and compare fields of the result, so they share no state. A
 * slot with a _data partner runs once per row of that partner's table and reads the columns by
 * name. Bad digests and failed plans are fed in too, to pin the exception or the fallback text.
 * runAnalysisRuleTests hands the object to Qt Test and returns its result.
 */
#include "protocol/analysis/dictionary_requests.h"
#include "protocol/analysis/rule_editor.h"
#include "protocol/environment/install_plan.h"
#include "protocol/plugins/plugin_notice_reader.h"
#include "protocol/plugins/plugin_requests.h"
#include "protocol/protocol_test_support.h"
#include "protocol/wire/validating_decoder.h"

#include "base/errors.h"

#include <QtCore/QCryptographicHash>
#include <QtTest/QtTest>

namespace analysispb = tessaramundelion::facade::analysis;
namespace environmentpb = tessaramundelion::facade::environment;

// Qt Test handles data columns through the meta-type system, so the vector type is declared to it
// here. The macro has to stay at global scope and ahead of the first addColumn that uses the type.
Q_DECLARE_METATYPE(std::vector<QByteArray>)

class TestAnalysisRules final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds these slots through the meta-object. A slot ending in _data is not a test
    // itself but fills the table for the slot of the same name, so the two names must change
    // together.
    void importStream_data();
    void importStream();
    void importMeta();
    void dictionaryRequests();
    void splitRuleItems_data();
    void splitRuleItems();
    void relationWindowTokens_data();
    void relationWindowTokens();
    void dependencyRuleShape();
    void assetUpserts();
    void ruleFormOptions();
    void noticeDigest_data();
    void noticeDigest();
    void pluginRequests();
    void installPlan();
    void registryConfig();
};

// sentSizes lists the content messages expected after the leading meta message. Empty chunks have
// no entry there: chunks of 0, 10, 0 and 5 bytes give {10, 5}.
void TestAnalysisRules::importStream_data()
{
    QTest::addColumn<std::vector<QByteArray>>("chunks");
    QTest::addColumn<QList<int>>("sentSizes");
    QTest::newRow("empty file") << std::vector<QByteArray>{} << QList<int>{};
    QTest::newRow("0, 10, 0, 5") << std::vector<QByteArray>{{}, QByteArray(10, 'a'), {}, QByteArray(5, 'b')}
                                 << QList<int>{10, 5};
    QTest::newRow("only empty chunks") << std::vector<QByteArray>{{}, {}} << QList<int>{};
}

void TestAnalysisRules::importStream()
{
    QFETCH(std::vector<QByteArray>, chunks);
    QFETCH(QList<int>, sentSizes);
    const auto meta = importDictionaryMeta("space-1", {}, "词典", "zh", std::nullopt, 0);
    const auto stream = importDictionaryStream(meta, chunks);
    // One meta message comes first even for an empty file, so {10, 5} makes three messages.
    // QCOMPARE leaves the slot on a mismatch, which keeps the indexing below in range.
    QCOMPARE(stream.size(), size_t(sentSizes.size() + 1));
    QCOMPARE(stream[0].payload_case(), analysispb::ImportDictionaryRequest::kMeta);
    QCOMPARE(stream[0].meta().name(), meta.name());
    for (qsizetype i = 0; i < sentSizes.size(); ++i) {
        const auto &request = stream[size_t(i + 1)];
        QCOMPARE(request.payload_case(), analysispb::ImportDictionaryRequest::kContentChunk);
        QCOMPARE(int(request.content_chunk().size()), sentSizes[i]);
        // The index counts sent chunks, not input positions: in the "0, 10, 0, 5" row the 5-byte
        // chunk is fourth in the input but carries index 1.
        QCOMPARE(request.chunk_index(), qint64(i));
    }
}

void TestAnalysisRules::importMeta()
{
    auto meta = importDictionaryMeta("s", {}, "n", "en", QStringLiteral("/home/u/dicts/words.txt"), 1234);
    // Just the last part of the path goes into the message, so the user's folder names stay out of
    // it.
    QCOMPARE(meta.file_name(), std::string("words.txt"));
    QCOMPARE(meta.total_bytes(), qint64(1234));
    QVERIFY(meta.merge());
    QVERIFY(meta.dictionary_id().empty());
    meta = importDictionaryMeta("s", {}, "n", "en", std::nullopt, 99);
    QVERIFY(meta.file_name().empty());
    // Without a file name the size is dropped as well: 99 was passed, yet the total stays 0.
    QCOMPARE(meta.total_bytes(), qint64(0));
}

void TestAnalysisRules::dictionaryRequests()
{
    // The limit stays at 50 for the first page, the second and one far down the list; the offset
    // has no influence on it.
    for (const int offset : {0, 50, 4000})
        QCOMPARE(queryEntriesRequest("s", "d", "", offset).limit(), 50);
    const auto remove = removeDictionaryEntryRequest("s", "d", "苹果");
    // A single word travels in the repeated words field, as a list of one.
    QCOMPARE(remove.words_size(), 1);
    QCOMPARE(QString::fromStdString(remove.words(0)), QStringLiteral("苹果"));
}

void TestAnalysisRules::splitRuleItems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    // clang-format off
    QTest::newRow("mixed separators") << QStringLiteral(" a ,b，c\nd\r\ne ") << QStringList { "a", "b", "c", "d", "e" };
    // Runs of separators and the blanks between them yield no items, so only x is left of this
    // text.
    QTest::newRow("empty items dropped") << QStringLiteral(",, ，\n\n x ,") << QStringList { "x" };
    QTest::newRow("blank") << QStringLiteral("   ") << QStringList {};
    // A space does not separate items. It is trimmed at the ends of an item and kept inside it, so
    // this text gives two items, not four.
    QTest::newRow("inner blanks kept") << QStringLiteral("New York, 北 京") << QStringList { "New York", "北 京" };
    // clang-format on
}

void TestAnalysisRules::splitRuleItems()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    // The leading :: is required. Inside the class the plain name finds the slot, which takes no
    // arguments and hides the free function.
    QCOMPARE(::splitRuleItems(text), items);
}

// box is the text as typed. In these rows, text that is not a whole number of at least 1 falls
// back to 8 tokens without an error; blanks around a number are ignored, so " 12 " gives 12.
void TestAnalysisRules::relationWindowTokens_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("tokens");
    QTest::newRow("empty") << QString() << 8;
    QTest::newRow("abc") << QStringLiteral("abc") << 8;
    QTest::newRow("1.5") << QStringLiteral("1.5") << 8;
    QTest::newRow("0") << QStringLiteral("0") << 8;
    QTest::newRow("-3") << QStringLiteral("-3") << 8;
    QTest::newRow("1") << QStringLiteral("1") << 1;
    QTest::newRow("5") << QStringLiteral("5") << 5;
    QTest::newRow("12") << QStringLiteral(" 12 ") << 12;
}

void TestAnalysisRules::relationWindowTokens()
{
    QFETCH(QString, box);
    QFETCH(int, tokens);
    // The predicate is passed with blanks around it and must come out trimmed, and the
    // comma-separated trigger text must become two triggers.
    const auto pattern = relationRulePattern({" 位于 ", "ORG", "LOC", "位于, 坐落于", box});
    QCOMPARE(pattern.schema_version(), std::string("analysis-extraction-rule-pattern-v1"));
    QCOMPARE(pattern.relation_windows_size(), 1);
    // Sizes cannot be negative, so a sum of 0 shows that both other rule lists are empty and the
    // pattern holds the relation window alone.
    QCOMPARE(pattern.entity_phrases_size() + pattern.dependency_matches_size(), 0);
    const auto &relation = pattern.relation_windows(0);
    QCOMPARE(relation.window_tokens(), tokens);
    QCOMPARE(QString::fromStdString(relation.predicate()), QStringLiteral("位于"));
    QCOMPARE(relation.triggers_size(), 2);
    QVERIFY(relation.rule_id().empty());
    // QCOMPARE compares floats with a relative tolerance, which shrinks to nothing at zero, so
    // this accepts only an exact 0.
    QCOMPARE(relation.confidence(), 0.0f);
}

void TestAnalysisRules::dependencyRuleShape()
{
    // The second input is a form left blank. It must give the same three nodes and two edges, with
    // empty constraints in place of missing nodes.
    for (const auto &input : {DependencyRuleInput{"p", "A", "B", "VERB", "nsubj", "dobj"}, DependencyRuleInput{}}) {
        const auto pattern = dependencyRulePattern(input);
        QCOMPARE(pattern.dependency_matches_size(), 1);
        const auto &match = pattern.dependency_matches(0);
        QCOMPARE(match.nodes_size(), 3);
        // These ids are the link between the parts: the edges and the subject, predicate and
        // object fields refer to nodes by them. Changing one id means changing each place that
        // names it.
        QCOMPARE(match.nodes(0).id(), std::string("verb"));
        QCOMPARE(match.nodes(1).id(), std::string("subject"));
        QCOMPARE(match.nodes(2).id(), std::string("object"));
        QCOMPARE(match.nodes(0).pos(), input.verbPos.toStdString());
        QCOMPARE(match.nodes(1).dep(), input.subjectDep.toStdString());
        // The verb is constrained by part of speech alone and the subject by dependency label
        // alone, so the opposite field of each stays empty.
        QVERIFY(match.nodes(0).dep().empty() && match.nodes(1).pos().empty());
        QCOMPARE(match.edges_size(), 2);
        QCOMPARE(match.edges(0).parent(), std::string("verb"));
        QCOMPARE(match.edges(0).child(), std::string("subject"));
        QCOMPARE(match.edges(1).child(), std::string("object"));
        QCOMPARE(match.edges(1).relation(), std::string(">"));
        QCOMPARE(match.subject_node(), std::string("subject"));
        QCOMPARE(match.predicate_node(), std::string("verb"));
        QCOMPARE(match.object_node(), std::string("object"));
    }
    const auto entity = entityRulePattern({" 公司 ", "甲，乙\n丙", " 甲公司 "});
    // A full-width comma and a line break both separate phrases here, so the text gives three.
    QCOMPARE(entity.entity_phrases(0).phrases_size(), 3);
    QCOMPARE(QString::fromStdString(entity.entity_phrases(0).normalized()), QStringLiteral("甲公司"));
    QVERIFY(!entity.entity_phrases(0).case_sensitive());
}

void TestAnalysisRules::assetUpserts()
{
    const AssetAddress address{"space", analysispb::ANALYSIS_ASSET_TYPE_ENTITY_DICTIONARY, "zh", "a1"};
    // A text asset carries its lines in content and has no payload. A rule asset, further down, is
    // the reverse.
    const auto text = textAssetUpsertRequest(address, "实体", "e.txt", "北京\n上海");
    QCOMPARE(text.format(), analysispb::ANALYSIS_ASSET_FORMAT_TEXT_LINES_UTF8);
    QVERIFY(text.enabled());
    QVERIFY(!text.has_payload());
    QVERIFY(!text.content().empty());
    // This reuses an address of the dictionary type and still gets the binary format, so the
    // format follows the function called and not the address.
    const auto rule = ruleAssetUpsertRequest(address, "规则", "", entityRulePattern({"L", "x", ""}));
    QCOMPARE(rule.format(), analysispb::ANALYSIS_ASSET_FORMAT_PROTO_BINARY);
    QVERIFY(rule.has_payload() && rule.payload().has_extraction_rule_pattern());
    QVERIFY(rule.content().empty() && rule.payload().text().empty());
    QVERIFY(rule.model_id().empty());
}

void TestAnalysisRules::ruleFormOptions()
{
    const auto request = ruleFormOptionsRequest("space", tessaramundelion::common::LANGUAGE_ZH_CN);
    QCOMPARE(request.groups_size(), 5);
    // The groups are asked for by number, 1 to 5 in ascending order, so number 0 is not requested.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(int(request.groups(i)), i + 1);

    analysispb::ListAnalysisRuleFormOptionsResponse response;
    response.add_option_sets()->set_group(analysispb::ANALYSIS_RULE_FORM_OPTION_GROUP_ENTITY_TYPE);
    response.add_option_sets()->set_group(analysispb::ANALYSIS_RULE_FORM_OPTION_GROUP_UNSPECIFIED);
    // The cast puts in a number in place of a named group, as a reply from a service with more
    // groups would.
    response.add_option_sets()->set_group(static_cast<analysispb::AnalysisRuleFormOptionGroup>(42));
    response.add_option_sets()->set_group(analysispb::ANALYSIS_RULE_FORM_OPTION_GROUP_WINDOW_TOKENS);
    const auto sets = usableOptionSets(response);
    // Of the four sets, the unspecified one and number 42 are dropped. The other two keep their
    // order, which moves the window tokens set from position 3 to 1.
    QCOMPARE(sets.size(), size_t(2));
    QCOMPARE(sets[1].group(), analysispb::ANALYSIS_RULE_FORM_OPTION_GROUP_WINDOW_TOKENS);
}

// reported is the digest inside the reply and listed is the one the caller already holds. An empty
// text marks a row that must throw instead of returning.
void TestAnalysisRules::noticeDigest_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("text");

    const QByteArray licence = QByteArrayLiteral("MIT License \xc2\xa9");
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(licence, QCryptographicHash::Sha256).toHex());
    // The bytes ff and fe cannot occur in UTF-8, so this content has a proper digest but no valid
    // text.
    const QByteArray malformed = QByteArrayLiteral("bad \xff\xfe bytes");
    const QString malformedDigest =
        QString::fromLatin1(QCryptographicHash::hash(malformed, QCryptographicHash::Sha256).toHex());
    QTest::newRow("accepted") << licence << digest << digest << QStringLiteral("MIT License ©");
    // toHex writes lower case, so this row shows that the digest of the bytes is compared with the
    // listed one without regard to case.
    QTest::newRow("listed in capitals, bytes match")
        << licence << digest.toUpper() << digest.toUpper() << QStringLiteral("MIT License ©");
    // The reported and listed digests, in contrast, must agree to the letter: the same digest in
    // another case is refused.
    QTest::newRow("reported differs in case") << licence << digest.toUpper() << digest << QString();
    QTest::newRow("reported differs") << licence << QStringLiteral("abc") << digest << QString();
    // The agent names the listed digest, but the bytes hash to something else.
    QTest::newRow("bytes changed") << QByteArrayLiteral("GPL") << digest << digest << QString();
    // All digests agree in this row, so the refusal can come only from decoding the text.
    QTest::newRow("malformed UTF-8") << malformed << malformedDigest << malformedDigest << QString();
}

void TestAnalysisRules::noticeDigest()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reported);
    QFETCH(QString, listed);
    QFETCH(QString, text);
    tessaramundelion::client::plugins::management::ReadInstalledPluginNoticeResponse response;
    response.set_sha256(reported.toStdString());
    response.set_utf8_content(content.toStdString());
    if (!text.isEmpty()) {
        QCOMPARE(readPluginNoticeText(response, listed), text);
        return;
    }
    QVERIFY_THROWS_EXCEPTION(FormatError, readPluginNoticeText(response, listed));
}

void TestAnalysisRules::pluginRequests()
{
    using namespace tessaramundelion::client::plugins;
    // 08 is the tag of field 1 as a varint and 28 is 40, the number of the ASR worker type. With
    // an empty second argument nothing else is written.
    QCOMPARE(encodedBytes(startPluginRequest(tessaramundelion::client::plugins::WORKER_TYPE_ASR, {})),
             QByteArray::fromHex("0828"));
    // The tag a2 01 is 162, which is field 20 with a length-delimited value; 03 is the length and
    // 61 73 72 spells "asr".
    QCOMPARE(encodedBytes(startPluginRequest(tessaramundelion::client::plugins::WORKER_TYPE_ASR, "asr")),
             QByteArray::fromHex("0828a20103617372"));

    auto market = marketPageRequest({}, 2);
    QVERIFY(market.keyword().empty());
    QCOMPARE(market.sort_by(), management::MARKET_SORT_BY_POPULAR);
    QCOMPARE(market.page_size(), 100);
    QVERIFY(market.machine_id().empty() && !market.only_updatable());
    QCOMPARE(marketPageRequest("ocr", 1).keyword(), std::string("ocr"));

    const auto install = installPluginRequest("p", {}, tessaramundelion::client::plugins::WORKER_TYPE_IMAGE_OCR);
    // has_gpu_acceptance tests presence, so the request must leave the field out altogether and
    // not merely send a default.
    QVERIFY(install.auto_start() && install.version().empty() && !install.has_gpu_acceptance());
    QCOMPARE(install.device_preference(), management::PLUGIN_DEVICE_PREFERENCE_AUTO);
    QVERIFY(installedPluginsRequest().include_runtime_status());
    // No filter is expressed as an empty list of worker types, while a given list is passed on
    // with its size unchanged.
    QCOMPARE(watchPluginStatusRequest(std::nullopt).worker_type_size(), 0);
    QCOMPARE(watchPluginStatusRequest(std::vector{tessaramundelion::client::plugins::WORKER_TYPE_TTS,
                                                  tessaramundelion::client::plugins::WORKER_TYPE_LLM})
                 .worker_type_size(),
             2);
}

void TestAnalysisRules::installPlan()
{
    using namespace tessaramundelion::facade::environment;
    // This one plan grows through the slot, and each readInstallPlan reads it from the start, so
    // the expected counts are cumulative.
    environmentpb::SoftwareInstallPlanResponse plan;
    plan.set_success(true);
    for (int i = 0; i < 2; ++i)
        plan.add_steps()->set_kind(environmentpb::SOFTWARE_INSTALL_STEP_KIND_SKIP);
    auto reading = readInstallPlan(plan, "fallback");
    // A plan with nothing but steps to skip is ready and asks nothing of the user.
    QVERIFY(reading.ready());
    QVERIFY(!reading.needsUser);

    // The step belongs to plan; the returned pointer just lets a caller add guidance in the same
    // statement.
    const auto addStep = [&plan](SoftwareInstallStepKind kind, const char *registry) {
        auto *step = plan.add_steps();
        step->set_kind(kind);
        step->set_package_manager(registry);
        return step;
    };
    addStep(environmentpb::SOFTWARE_INSTALL_STEP_KIND_INSTALL_PACKAGE, "pip");
    addStep(environmentpb::SOFTWARE_INSTALL_STEP_KIND_RUN_COMMAND, "npm");
    addStep(environmentpb::SOFTWARE_INSTALL_STEP_KIND_INSTALL_PACKAGE, "pip");
    reading = readInstallPlan(plan, "fallback");
    // Five steps are in the plan by now, and the two to skip do not count as work.
    QCOMPARE(reading.work.size(), size_t(3));
    // Each registry is listed once, in order of first use: pip, npm, pip gives PIP, then NPM.
    QCOMPARE(reading.registriesToCheck,
             (std::vector{environmentpb::SOFTWARE_REGISTRY_TYPE_PIP, environmentpb::SOFTWARE_REGISTRY_TYPE_NPM}));

    // A manual step, even one without a text, stops the plan; it is never work.
    addStep(environmentpb::SOFTWARE_INSTALL_STEP_KIND_USER_ACTION, "npm");
    reading = readInstallPlan(plan, "fallback");
    QVERIFY(reading.needsUser && !reading.ready());
    QCOMPARE(reading.work.size(), size_t(3));
    // The manual step has no guidance yet, so the text passed by the caller is used.
    QCOMPARE(installGuidanceText(reading, "manual"), QStringLiteral("manual"));
    addStep(environmentpb::SOFTWARE_INSTALL_STEP_KIND_USER_ACTION, "")->set_guidance("安装 Xcode 命令行工具");
    addStep(SOFTWARE_INSTALL_STEP_KIND_USER_ACTION, "")->set_guidance("重启");
    // Three manual steps are now present. The one without guidance adds no line, and the other two
    // texts are joined by a line break in plan order.
    QCOMPARE(installGuidanceText(readInstallPlan(plan, "fallback"), "manual"),
             QStringLiteral("安装 Xcode 命令行工具\n重启"));

    // A fresh reply has success unset, which reads as false, so it counts as failed. The service's
    // own message, once set, replaces the fallback.
    environmentpb::SoftwareInstallPlanResponse failed;
    QCOMPARE(readInstallPlan(failed, "fallback").failureMessage, QStringLiteral("fallback"));
    failed.set_error_message("磁盘已满");
    QCOMPARE(readInstallPlan(failed, "fallback").failureMessage, QStringLiteral("磁盘已满"));

    environmentpb::SoftwareInstallStep dependency;
    dependency.set_component_name("依赖");
    dependency.set_command("pip");
    dependency.add_args("install");
    dependency.add_args("x y");
    environmentpb::SoftwareInstallStep bare;
    bare.set_component_name("Node.js");
    bare.set_command("setup");
    // An argument with a space is quoted for display. The command is followed by a space even when
    // it has no arguments, so "setup " ends in one here.
    QCOMPARE(planMessage({dependency, bare}),
             QStringLiteral("本地处理服务将执行以下安装步骤：\n\n- 依赖: pip install \"x y\"\n- Node.js: setup \n\n"
                            "安装会修改本机开发环境，请确认后继续。"));
    const auto request = installSoftwareRequest({"pip"}, {}, {dependency});
    QCOMPARE(request.steps_size(), 1);
    // The quotes belong to the displayed text alone; the request carries the argument as plain x
    // y.
    QCOMPARE(request.steps(0).args(1), std::string("x y"));
}

void TestAnalysisRules::registryConfig()
{
    using namespace tessaramundelion::facade::environment;
    environmentpb::CheckSoftwareRegistryResponse checked;
    const auto addResult = [&checked](bool success, const char *name, const char *url, const char *error = "") {
        auto *result = checked.add_results();
        result->set_success(success);
        result->mutable_endpoint()->set_name(name);
        result->mutable_endpoint()->set_url(url);
        result->set_error_message(error);
    };
    addResult(true, "npmmirror", "https://registry.npmmirror.com");
    addResult(true, "empty", "");
    addResult(true, "plain", "http://mirror.example/simple");
    // No result has failed so far, so the general message is returned.
    QCOMPARE(registryFailureMessage(checked.results()), QStringLiteral("镜像源连通性检查失败"));
    addResult(false, "PyPI", "https://pypi.org/simple");
    addResult(false, "npm", "https://registry.npmjs.org", "timeout");
    // Five results give three endpoints, the first result's still in front, and saving them sends
    // on the same number.
    const auto endpoints = mirrorEndpoints(checked);
    QCOMPARE(endpoints.size(), size_t(3));
    QCOMPARE(endpoints.at(0).url(), std::string("https://registry.npmmirror.com"));
    QCOMPARE(saveRegistryConfigRequest(endpoints).endpoints_size(), 3);
    // Successful results add no line. PyPI came without an error text and gets the standard one,
    // while npm keeps its own "timeout".
    QCOMPARE(registryFailureMessage(checked.results()), QStringLiteral("PyPI: 连接失败\nnpm: timeout"));
    const auto check = checkRegistryRequest({environmentpb::SOFTWARE_REGISTRY_TYPE_NPM}, true);
    QVERIFY(check.try_mirrors() && check.types_size() == 1);
}

// Returns 0 when no test failed, so a caller can build an exit code from it. Passing argc and argv
// on keeps Qt Test's command-line options working.
int runAnalysisRuleTests(int argc, char **argv)
{
    TestAnalysisRules tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_analysis_rules.moc"
