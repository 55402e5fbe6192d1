/*
 * Checks the rules that turn what a user enters in a knowledge base form into error messages,
 * display text and the configuration that gets submitted. The table-driven tests feed text or byte
 * counts to the validators and the size formatter, while the others fill a form fields object,
 * build a result from it and compare what was kept, replaced or dropped. A stored base with a
 * locked embedding acts as the reference for editing. The last test covers how a document type
 * picks its name and description for a language.
 */
#include "features/knowledge_base/domain/models/document_type.h"
#include "features/knowledge_base/domain/models/knowledge_base_form_fields.h"
#include "support/app_test.h"

#include <QtTest/QTest>

namespace tc = tessaramundelion::common;

namespace {

// Flattens the optional so a data row can write "" for "no message". A null QString compares equal
// to an empty one, so valid input and an empty expected key match.
QString ruleKeyOf(const std::optional<FormMessage> &message)
{
    return message ? message->key : QString();
}

// Builds a base that has documents and a locked embedding. The profile, provider, size and
// policies differ from what a new form produces, so a test can tell whether a value came from
// storage or from a default.
KnowledgeBase lockedBase(AnalysisEngineMode mode, const QString &modelId)
{
    KnowledgeBase base;
    base.id = QStringLiteral("kb-1");
    base.name = QStringLiteral("资料");
    base.documentCount = 2;
    base.isEmbeddingLocked = true;
    base.embeddingConfig = EmbeddingConfig{QStringLiteral("emb-1"), 768};
    AnalysisEngineConfig analysis;
    analysis.mode = mode;
    analysis.profileId = QStringLiteral("custom:profile");
    analysis.aiProviderId = QStringLiteral("llm-1");
    analysis.aiModelId = modelId;
    analysis.aiModelName = QStringLiteral("Model Name");
    analysis.aiModelSizeBytes = 4096;
    analysis.resultConflictPolicy = AnalysisResultConflictPolicy::preferNewest;
    analysis.costPolicy = AnalysisCostPolicy::preferQuality;
    base.analysisEngineConfig = analysis;
    return base;
}

// Appends an entry without looking for one in the same language, so the order of calls is the
// order of the entries. The new entry belongs to the repeated field, and text must be UTF-8.
void addText(LocalizedTexts &texts, tc::Language language, const char *text)
{
    tc::LocalizedText *entry = texts.Add();
    entry->set_language(language);
    entry->set_text(text);
}

} // namespace

// Qt Test pairs each slot ending in _data with the slot of the same name and runs the latter once
// per row. The remaining slots run once.
class TestKnowledgeBaseFormRules final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nameValidator_data();
    void nameValidator();
    void chunkValidators_data();
    void chunkValidators();
    void modelSize_data();
    void modelSize();
    void analysisModesPickTheirProfile();
    void labelsKeepOneOfEach();
    void lockedBaseResendsStoredAnalysisWithoutEmbedding();
    void editedFieldsStartFromTheBase();
    void modeAiFallsBackToTheModelName();
    void ocrConfigFollowsSwitchAndType();
    void documentTypeNamesFollowTheLanguageChain();
};

void TestKnowledgeBaseFormRules::nameValidator_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    // clang-format off
    QTest::newRow("empty") << QString() << "knowledge.base_name.required";
    QTest::newRow("spaces") << QStringLiteral("   ") << "knowledge.base_name.required";
    // 53 characters come in, but 2 leading spaces and 1 trailing one are trimmed, leaving exactly
    // 50, the longest name accepted. The character takes three bytes in UTF-8, so a limit counted
    // in bytes would reject this row.
    QTest::newRow("50 after trim") << QStringLiteral("  ") + QString(50, QChar(0x8d44)) + QStringLiteral(" ") << "";
    QTest::newRow("51") << QString(51, QLatin1Char('a')) << "knowledge.base_name.too_long";
    QTest::newRow("60") << QString(60, QChar(0x8d44)) << "knowledge.base_name.too_long";
    // clang-format on
    const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    // One row per forbidden character, each placed in the middle of an otherwise good name. Rows
    // are labelled by index, "invalid 0" to "invalid 8", which avoids quotes and slashes in test
    // names.
    for (int i = 0; i < forbidden.size(); ++i) {
        const QString name = QStringLiteral("项目") + forbidden.at(i) + QStringLiteral("资料");
        QTest::newRow(qPrintable(QStringLiteral("invalid %1").arg(i))) << name << "knowledge.base_name.invalid_char";
    }
    QTest::newRow("leading invalid") << QStringLiteral("*资料") << "knowledge.base_name.invalid_char";
    QTest::newRow("ascii punctuation") << QStringLiteral("a-b_c.d") << "";
    // Full-width brackets and the Chinese comma are accepted; only the ASCII characters listed
    // above are tested as forbidden.
    QTest::newRow("chinese punctuation") << QStringLiteral("资料（一）、二") << "";
}

void TestKnowledgeBaseFormRules::nameValidator()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    const std::optional<FormMessage> message = knowledge_base_form::validateName(name);
    // Must come before the fallback checks. QCOMPARE leaves the function on a mismatch, so message
    // is known to hold a value once a non-empty key has matched.
    QCOMPARE(ruleKeyOf(message), key);
    if (key == QLatin1String("knowledge.base_name.required"))
        QCOMPARE(message->fallback, QStringLiteral("请输入知识库名称"));
    if (key == QLatin1String("knowledge.base_name.too_long"))
        QCOMPARE(message->fallback, QStringLiteral("名称不能超过 50 个字符"));
    if (key == QLatin1String("knowledge.base_name.invalid_char"))
        QCOMPARE(message->fallback, QStringLiteral("名称包含无效字符"));
}

void TestKnowledgeBaseFormRules::chunkValidators_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("overlap");
    // Each row carries two expected keys because size and overlap are validated separately, and
    // one can fail while the other passes.
    QTest::addColumn<QString>("sizeKey");
    QTest::addColumn<QString>("overlapKey");
    // clang-format off
    QTest::newRow("defaults") << "500" << "100" << "" << "";
    QTest::newRow("empty size") << "" << "100" << "kb.chunk_config.size_required" << "";
    // Both fail here: 0 is not a positive size, and an overlap of 0 is not less than a size of 0.
    // The overlap is still compared although the size is itself invalid.
    QTest::newRow("zero") << "0" << "0" << "kb.chunk_config.size_positive" << "kb.chunk_config.overlap_less_than_size";
    // The upper bound is inclusive: 20000 passes and 20001 in the next row does not.
    QTest::newRow("max") << "20000" << "0" << "" << "";
    QTest::newRow("over max") << "20001" << "0" << "kb.chunk_config.size_too_large" << "";
    QTest::newRow("equal") << "500" << "500" << "" << "kb.chunk_config.overlap_less_than_size";
    QTest::newRow("below") << "500" << "499" << "" << "";
    // -1 is less than 500, so the comparison with the size alone would let it through; the sign
    // has its own message.
    QTest::newRow("negative") << "500" << "-1" << "" << "kb.chunk_config.overlap_non_negative";
    QTest::newRow("overlap above size") << "80" << "120" << "" << "kb.chunk_config.overlap_less_than_size";
    // With no readable size there is nothing to compare against, so even an overlap of 5000 gets
    // no message. Only the size field reports the problem.
    QTest::newRow("size not a number") << "abc" << "5000" << "kb.chunk_config.size_required" << "";
    QTest::newRow("overlap empty") << "500" << " " << "" << "kb.chunk_config.overlap_required";
    // Surrounding spaces and a leading zero are tolerated: the size reads as 700, and 100 is below
    // it.
    QTest::newRow("spaces and zeros") << " 0700 " << "100" << "" << "";
    // clang-format on
}

void TestKnowledgeBaseFormRules::chunkValidators()
{
    QFETCH(QString, size);
    QFETCH(QString, overlap);
    QFETCH(QString, sizeKey);
    QFETCH(QString, overlapKey);
    QCOMPARE(ruleKeyOf(knowledge_base_form::validateChunkSize(size)), sizeKey);
    // The overlap rule needs the size as well, passed as raw text, so a change to either field can
    // change its result.
    QCOMPARE(ruleKeyOf(knowledge_base_form::validateOverlap(overlap, size)), overlapKey);
}

void TestKnowledgeBaseFormRules::modelSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "未上报";
    QTest::newRow("negative") << qint64(-1) << "未上报";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1.0 KB";
    // 1048575 / 1024 is 1023.999, which rounds to 1024.0. The unit is chosen from the byte count
    // before rounding, so this stays in KB and does not become 1.0 MB.
    QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
    QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
    QTest::newRow("1572864") << qint64(1572864) << "1.5 MB";
    QTest::newRow("1073741824") << qint64(1073741824) << "1.0 GB";
    // 2147483648 is one more than a signed 32-bit integer can hold, so this row fails if the size
    // is ever narrowed to int.
    QTest::newRow("2147483648") << qint64(2147483648LL) << "2.0 GB";
}

void TestKnowledgeBaseFormRules::modelSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    // The text for an unknown size is supplied by the caller and comes back unchanged for zero and
    // negative counts.
    QCOMPARE(knowledge_base_form::formatModelSize(bytes, QStringLiteral("未上报")), text);
}

void TestKnowledgeBaseFormRules::analysisModesPickTheirProfile()
{
    // The whole create-with-a-name answer is checked through the dialog.
    KnowledgeBaseFormFields fields = KnowledgeBaseFormFields::initial(std::nullopt);
    // These AI values are set while the mode is still spacy, to show that building the config
    // leaves them out instead of copying every field.
    fields.analysisAIProviderId = QStringLiteral("kept-but-not-sent");
    fields.analysisAIModelSizeBytes = 99;
    const AnalysisEngineConfig local = buildAnalysisEngineConfig(fields, std::nullopt);
    QCOMPARE(local.mode, AnalysisEngineMode::spacy);
    QCOMPARE(local.profileId, QStringLiteral("spacy:default"));
    QVERIFY(local.aiProviderId.isEmpty());
    QCOMPARE(local.aiModelSizeBytes, qint64(0));
    QCOMPARE(local.costPolicy, AnalysisCostPolicy::balanced);
    fields.analysisEngineMode = AnalysisEngineMode::disabled;
    const AnalysisEngineConfig off = buildAnalysisEngineConfig(fields, std::nullopt);
    QCOMPARE(off.profileId, QStringLiteral("analysis:disabled"));
    QVERIFY(off.aiProviderId.isEmpty());
    // The AI fields survive the mode changes and are sent in mode ai.
    fields.analysisEngineMode = AnalysisEngineMode::ai;
    QCOMPARE(buildAnalysisEngineConfig(fields, std::nullopt).aiProviderId, QStringLiteral("kept-but-not-sent"));
}

// Labels are trimmed before they are checked and stored, and addLabel returns false when nothing
// was added. Comparison is case-sensitive, so "a" and "A" coexist, and removal keeps the order of
// the rest.
void TestKnowledgeBaseFormRules::labelsKeepOneOfEach()
{
    KnowledgeBaseFormFields fields;
    QVERIFY(fields.addLabel(QStringLiteral("a")));
    QVERIFY(!fields.addLabel(QStringLiteral("a")));
    QVERIFY(!fields.addLabel(QStringLiteral("   ")));
    QVERIFY(fields.addLabel(QStringLiteral("  b ")));
    QVERIFY(fields.addLabel(QStringLiteral("A")));
    QCOMPARE(fields.labels, QStringList({"a", "b", "A"}));
    fields.removeLabel(QStringLiteral("b"));
    QCOMPARE(fields.labels, QStringList({"a", "A"}));
}

void TestKnowledgeBaseFormRules::lockedBaseResendsStoredAnalysisWithoutEmbedding()
{
    const KnowledgeBase base = lockedBase(AnalysisEngineMode::ai, QStringLiteral("model-7"));
    KnowledgeBaseFormFields fields = KnowledgeBaseFormFields::initial(base);
    // The form shows other choices; the stored analysis and no embedding are sent.
    fields.analysisEngineMode = AnalysisEngineMode::disabled;
    fields.analysisAIProviderId = QStringLiteral("other");
    fields.embeddingProviderId = QStringLiteral("emb-2");
    // The two policies are the exception to the lock: they are taken from the form, while mode,
    // profile, provider and model come from the stored config.
    fields.analysisCostPolicy = AnalysisCostPolicy::localOnly;
    fields.analysisResultConflictPolicy = AnalysisResultConflictPolicy::preferHighestConfidence;
    const KnowledgeBaseFormValues values = assembleFormValues(fields, base.name, {}, base);
    QVERIFY(!values.embeddingConfig);
    const AnalysisEngineConfig sent = *values.analysisEngineConfig;
    QCOMPARE(sent.mode, AnalysisEngineMode::ai);
    QCOMPARE(sent.profileId, QStringLiteral("custom:profile"));
    QCOMPARE(sent.aiProviderId, QStringLiteral("llm-1"));
    QCOMPARE(sent.aiModelId, QStringLiteral("model-7"));
    QCOMPARE(sent.aiModelName, QStringLiteral("Model Name"));
    QCOMPARE(sent.aiModelSizeBytes, qint64(4096));
    QCOMPARE(sent.costPolicy, AnalysisCostPolicy::localOnly);
    QCOMPARE(sent.resultConflictPolicy, AnalysisResultConflictPolicy::preferHighestConfidence);

    // The same form values against a base with no documents and no lock. Now the form wins: the
    // mode becomes disabled, and the embedding is emb-2 with 0, not the stored emb-1 with 768.
    KnowledgeBase empty = base;
    empty.documentCount = 0;
    empty.isEmbeddingLocked = false;
    QVERIFY(!isAnalysisProfileLocked(empty));
    QCOMPARE(assembleFormValues(fields, base.name, {}, empty).analysisEngineConfig->mode, AnalysisEngineMode::disabled);
    QCOMPARE(assembleFormValues(fields, base.name, {}, empty).embeddingConfig,
             std::optional<EmbeddingConfig>(EmbeddingConfig{QStringLiteral("emb-2"), 0}));
}

void TestKnowledgeBaseFormRules::editedFieldsStartFromTheBase()
{
    KnowledgeBase base = lockedBase(AnalysisEngineMode::spacy, {});
    base.labels = {QStringLiteral("x")};
    base.documentType = QStringLiteral("contract");
    // A stored type of unspecified leaves the OCR switch off, yet the type and the provider id are
    // still loaded into the form.
    base.ocrConfig = OCRConfig{OCRType::unspecified, {}, VLMOCRConfig{QStringLiteral("vlm-1")}};
    base.chunkConfig = ChunkConfig{ChunkSplitMode::unspecified, 800, 50};
    const KnowledgeBaseFormFields fields = KnowledgeBaseFormFields::initial(base);
    QCOMPARE(fields.labels, base.labels);
    QCOMPARE(fields.documentType, QStringLiteral("contract"));
    QVERIFY(!fields.ocrEnabled);
    QCOMPARE(fields.ocrType, OCRType::unspecified);
    QCOMPARE(fields.vlmProviderId, QStringLiteral("vlm-1"));
    QCOMPARE(fields.embeddingProviderId, QStringLiteral("emb-1"));
    QCOMPARE(fields.chunkConfig, *base.chunkConfig);
    QCOMPARE(fields.analysisCostPolicy, AnalysisCostPolicy::preferQuality);

    // A base that exists but has nothing configured gets defaults. A missing OCR config gives the
    // type local, unlike the stored unspecified above, which is kept as it is.
    const KnowledgeBaseFormFields plain = KnowledgeBaseFormFields::initial(KnowledgeBase{});
    QCOMPARE(plain.chunkConfig, ChunkConfig::defaults());
    QCOMPARE(plain.ocrType, OCRType::local);
    QCOMPARE(plain.analysisEngineMode, AnalysisEngineMode::spacy);
}

void TestKnowledgeBaseFormRules::modeAiFallsBackToTheModelName()
{
    KnowledgeBaseFormFields fields;
    fields.analysisEngineMode = AnalysisEngineMode::ai;
    fields.analysisAIProviderId = QStringLiteral("llm-1");
    fields.analysisAIModelName = QStringLiteral("qwen");
    fields.analysisAIModelSizeBytes = 10;
    const AnalysisEngineConfig config = buildAnalysisEngineConfig(fields, std::nullopt);
    // The model id was left empty, so the name stands in for it. Once an id is set, as below, it
    // takes precedence.
    QCOMPARE(config.aiModelId, QStringLiteral("qwen"));
    QCOMPARE(config.aiModelName, QStringLiteral("qwen"));
    // Without a stored base, mode ai still uses the spacy profile id; the mode field is what tells
    // the two apart.
    QCOMPARE(config.profileId, QStringLiteral("spacy:default"));
    QCOMPARE(config.aiModelSizeBytes, qint64(10));
    fields.analysisAIModelId = QStringLiteral("qwen-id");
    QCOMPARE(buildAnalysisEngineConfig(fields, std::nullopt).aiModelId, QStringLiteral("qwen-id"));
}

void TestKnowledgeBaseFormRules::ocrConfigFollowsSwitchAndType()
{
    KnowledgeBaseFormFields fields;
    fields.ocrType = OCRType::vlm;
    fields.vlmProviderId = QStringLiteral("vlm-1");
    // With the switch off no OCR config is sent at all, even though a type and a provider are
    // filled in.
    QVERIFY(!assembleFormValues(fields, QStringLiteral("n"), {}, std::nullopt).ocrConfig);
    fields.ocrEnabled = true;
    QCOMPARE(assembleFormValues(fields, QStringLiteral("n"), {}, std::nullopt).ocrConfig,
             std::optional<OCRConfig>(OCRConfig{OCRType::vlm, {}, VLMOCRConfig{QStringLiteral("vlm-1")}}));
    // An empty provider id yields a config without the VLM part, not one holding an empty id.
    fields.vlmProviderId.clear();
    QCOMPARE(assembleFormValues(fields, QStringLiteral("n"), {}, std::nullopt).ocrConfig,
             std::optional<OCRConfig>(OCRConfig{OCRType::vlm, {}, std::nullopt}));
    fields.ocrType = OCRType::local;
    // The provider is set again but the type is local, so the VLM part is dropped. It is sent only
    // when the type is vlm and an id is present.
    fields.vlmProviderId = QStringLiteral("vlm-1");
    QCOMPARE(assembleFormValues(fields, QStringLiteral("n"), {}, std::nullopt).ocrConfig,
             std::optional<OCRConfig>(OCRConfig{OCRType::local, {}, std::nullopt}));
}

void TestKnowledgeBaseFormRules::documentTypeNamesFollowTheLanguageChain()
{
    DocumentTypeItem item;
    item.id = QStringLiteral("invoice");
    // With no names at all the label falls back to the id, so it still has something to show. A
    // description has no such fallback and stays unset.
    QCOMPARE(item.label(tc::LANGUAGE_ZH_CN), QStringLiteral("invoice"));
    QVERIFY(!item.description(tc::LANGUAGE_ZH_CN));
    addText(item.names, tc::LANGUAGE_JA_JP, "請求書");
    // This entry exists but its text is empty, and the lookup below still returns no value, not an
    // empty string.
    addText(item.descriptions, tc::LANGUAGE_EN_US, "");
    // No name along the chain: another language's.
    QCOMPARE(item.label(tc::LANGUAGE_ZH_CN), QStringLiteral("請求書"));
    QVERIFY(!item.description(tc::LANGUAGE_ZH_CN));
    // Added after the Japanese name yet chosen over it: for Chinese, English ranks ahead of other
    // languages whatever the insertion order. An exact match, added next, beats both.
    addText(item.names, tc::LANGUAGE_EN_US, "Invoice");
    QCOMPARE(item.label(tc::LANGUAGE_ZH_CN), QStringLiteral("Invoice"));
    addText(item.names, tc::LANGUAGE_ZH_CN, "发票");
    QCOMPARE(item.label(tc::LANGUAGE_ZH_CN), QStringLiteral("发票"));
    QCOMPARE(item.label(tc::LANGUAGE_EN_US), QStringLiteral("Invoice"));
    DocumentTypeItem copy = item;
    QVERIFY(copy == item);
    // Changing the copy must not reach the original. The two then differ by a description alone,
    // which shows that equality covers descriptions too.
    addText(copy.descriptions, tc::LANGUAGE_ZH_CN, "票据");
    QVERIFY(!(copy == item));
    // A request for Traditional Chinese is answered with the Simplified Chinese text, past the
    // empty English entry copied from the original.
    QCOMPARE(copy.description(tc::LANGUAGE_ZH_TW), std::optional<QString>(QStringLiteral("票据")));
}

// The class is declared in a source file and uses Q_OBJECT, so the generated moc output has to be
// included after it.
APP_TEST(TestKnowledgeBaseFormRules)

#include "test_knowledge_base_form_rules.moc"
