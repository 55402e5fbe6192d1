/*
 * Checks the plain value types of the knowledge base feature without any widget, provider or
 * service. It covers size formatting, the copyWith rules of a base and its chunk settings, the
 * mapping from failure numbers to reasons and text keys, and the way an ingest batch is judged
 * busy, terminal or somewhere along its pipeline. The mapping, size and batch tests are driven by
 * rows from their _data functions. The rows place their inputs at the limits where the outcome
 * changes, so they also serve as a table of the rules.
 */
#include "core/models/document_failure_reason.h"
#include "features/knowledge_base/domain/models/ingest_progress.h"
#include "features/knowledge_base/domain/models/knowledge_base.h"
#include "support/app_test.h"

#include <QtTest/QTest>

// Makes the types known to QMetaType, which addColumn and QFETCH use to carry them in test rows.
// The declarations must come before the first use of the types there.
Q_DECLARE_METATYPE(DocumentFailureReason)
Q_DECLARE_METATYPE(IngestBatchProgress)

class TestKnowledgeBaseModel final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formattedSize_data();
    void formattedSize();
    void copyWithSharingDecidesTheDeclaration();
    void copyWithKeepsWhatItMustNotChange();
    void chunkConfigCopyWith();
    void failureReasonKeys_data();
    void failureReasonKeys();
    void terminalNeedsAReportedFile_data();
    void terminalNeedsAReportedFile();
    void pipelineSnapshot_data();
    void pipelineSnapshot();
};

// The unit changes at each power of 1024, and from KB upward the text has one decimal.
void TestKnowledgeBaseModel::formattedSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0 B";
    // Anything below 1024, negative numbers included, is written as plain bytes.
    QTest::newRow("negative") << qint64(-3) << "-3 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1.0 KB";
    // 1535 / 1024 is about 1.499, which rounds to 1.5; cutting after one decimal would give 1.4.
    QTest::newRow("rounded, not cut") << qint64(1535) << "1.5 KB";
    // The unit is picked from the byte count before rounding. 1048575 is below 1048576, so it
    // stays in KB, and 1023.999 then rounds up to 1024.0.
    QTest::newRow("just under 1 MiB") << qint64(1048575) << "1024.0 KB";
    QTest::newRow("1 MiB") << qint64(1048576) << "1.0 MB";
    QTest::newRow("5 MiB") << qint64(5242880) << "5.0 MB";
    QTest::newRow("just under 1 GiB") << qint64(1073741823) << "1024.0 MB";
    QTest::newRow("1 GiB") << qint64(1073741824) << "1.0 GB";
    // This count is above 2147483647, the limit of a signed 32-bit int, so a size narrowed on its
    // way to the text would fail here.
    QTest::newRow("3 GiB") << qint64(3221225472) << "3.0 GB";
}

void TestKnowledgeBaseModel::formattedSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    KnowledgeBase knowledgeBase;
    knowledgeBase.totalSizeBytes = bytes;
    QCOMPARE(knowledgeBase.formattedSize(), text);
}

// The result depends on two things together: whether the copy shares, and whether a declaration
// was passed. A base that does not share ends up without a declaration in either case.
void TestKnowledgeBaseModel::copyWithSharingDecidesTheDeclaration()
{
    // The two declarations differ in both language and time, so a mix-up of current and given
    // cannot pass.
    const NetworkSharingDeclaration current{QStringLiteral("zh-CN"), QDateTime(QDate(2024, 3, 1), QTime(9, 0))};
    const NetworkSharingDeclaration given{QStringLiteral("en-US"), QDateTime(QDate(2024, 4, 2), QTime(10, 0))};
    KnowledgeBase shared;
    shared.enableNetworkSharing = true;
    shared.networkSharingDeclaration = current;

    // Sharing off drops even a declaration that was passed.
    const KnowledgeBase off = shared.copyWith({.enableNetworkSharing = false, .networkSharingDeclaration = given});
    QVERIFY(!off.enableNetworkSharing);
    QVERIFY(!off.networkSharingDeclaration);
    // Sharing on without a declaration keeps the current one; with one takes it.
    QCOMPARE(shared.copyWith({.enableNetworkSharing = true}).networkSharingDeclaration, current);
    // Changing some other field, here the name, leaves both the sharing switch and its declaration
    // as they were.
    QCOMPARE(shared.copyWith({.name = QStringLiteral("n")}).networkSharingDeclaration, current);
    QCOMPARE(shared.copyWith({.networkSharingDeclaration = given}).networkSharingDeclaration, given);
    // A declaration on a base that does not share is not taken.
    KnowledgeBase unshared;
    // The base is default-made and the call does not turn sharing on, so the passed declaration is
    // dropped.
    QVERIFY(!unshared.copyWith({.networkSharingDeclaration = given}).networkSharingDeclaration);
}

// Fills the base, copies it with four values changed, and then checks three groups: fields
// copyWith carries over untouched, fields it could change but was not given, and fields it was
// given.
void TestKnowledgeBaseModel::copyWithKeepsWhatItMustNotChange()
{
    KnowledgeBase original;
    original.id = QStringLiteral("kb-1");
    original.name = QStringLiteral("旧名称");
    original.isDefault = true;
    original.createdAt = QDateTime(QDate(2023, 5, 6), QTime(7, 8));
    original.isIndexed = true;
    original.isEmbeddingLocked = true;
    original.documentCount = 12;
    original.totalSizeBytes = 4096;
    original.documentType = QStringLiteral("contract");
    original.embeddingConfig = EmbeddingConfig{QStringLiteral("embed-a"), 0};

    // Designated initializers must follow the order in which the members are declared, so a new
    // entry has to go in its declared place and not at the end.
    const KnowledgeBase copy = original.copyWith({
        .chunkConfig = ChunkConfig{ChunkSplitMode::sentence, 800, 50},
        .description = QStringLiteral("说明"),
        .labels = QStringList{QStringLiteral("x")},
        .name = QStringLiteral("新名称"),
    });
    QCOMPARE(copy.id, original.id);
    QCOMPARE(copy.isDefault, original.isDefault);
    QCOMPARE(copy.createdAt, original.createdAt);
    QCOMPARE(copy.isIndexed, original.isIndexed);
    QCOMPARE(copy.isEmbeddingLocked, original.isEmbeddingLocked);
    QCOMPARE(copy.documentCount, original.documentCount);
    QCOMPARE(copy.totalSizeBytes, original.totalSizeBytes);
    // Omitted values keep the current ones.
    QCOMPARE(copy.documentType, original.documentType);
    QCOMPARE(copy.embeddingConfig, original.embeddingConfig);
    // The original has no OCR settings, and leaving the field out must not create any.
    QVERIFY(!copy.ocrConfig);
    // Given ones replace.
    QCOMPARE(copy.name, QStringLiteral("新名称"));
    QCOMPARE(copy.description, QStringLiteral("说明"));
    QCOMPARE(copy.labels, QStringList{QStringLiteral("x")});
    QCOMPARE(copy.chunkConfig, (ChunkConfig{ChunkSplitMode::sentence, 800, 50}));
    // With nothing given, the copy equals the original in full.
    QCOMPARE(original.copyWith({}), original);
}

// Starts from the defaults of paragraph, 500 and 100, so each expected value shows which parts
// were replaced and which were kept.
void TestKnowledgeBaseModel::chunkConfigCopyWith()
{
    const ChunkConfig defaults = ChunkConfig::defaults();
    QCOMPARE(defaults, (ChunkConfig{ChunkSplitMode::paragraph, 500, 100}));
    QCOMPARE(defaults.copyWith({.chunkSize = 900}), (ChunkConfig{ChunkSplitMode::paragraph, 900, 100}));
    // An overlap of 0 is a real value, not a sign for "not given": the result has 0 and not the
    // default 100, while the size stays 500.
    QCOMPARE(defaults.copyWith({.mode = ChunkSplitMode::fixedSize, .chunkOverlap = 0}),
             (ChunkConfig{ChunkSplitMode::fixedSize, 500, 0}));
}

// Numbers 1 to 5 have a reason each. Zero and negative numbers give unspecified, whose key is
// empty, so a caller can tell that there is no text to show.
void TestKnowledgeBaseModel::failureReasonKeys_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<DocumentFailureReason>("reason");
    QTest::addColumn<QString>("key");
    QTest::newRow("unspecified") << 0 << DocumentFailureReason::unspecified << QString();
    QTest::newRow("negative") << -1 << DocumentFailureReason::unspecified << QString();
    QTest::newRow("empty") << 1 << DocumentFailureReason::emptyFile << "task_monitor.document_failure.empty_file";
    QTest::newRow("corrupt") << 2 << DocumentFailureReason::corruptFile << "task_monitor.document_failure.corrupt_file";
    QTest::newRow("encrypted") << 3 << DocumentFailureReason::encryptedFile
                               << "task_monitor.document_failure.encrypted_file";
    QTest::newRow("unsupported") << 4 << DocumentFailureReason::unsupportedFormat
                                 << "task_monitor.document_failure.unsupported_format";
    QTest::newRow("no content") << 5 << DocumentFailureReason::noExtractableContent
                                << "task_monitor.document_failure.no_extractable_content";
    // A number above the known range falls back to the last reason instead of unspecified, so a
    // failure still gets a text.
    QTest::newRow("a later reason") << 9 << DocumentFailureReason::noExtractableContent
                                    << "task_monitor.document_failure.no_extractable_content";
}

// Checks both steps for a row: the number gives the reason, and that reason gives the text key.
void TestKnowledgeBaseModel::failureReasonKeys()
{
    QFETCH(int, value);
    QFETCH(DocumentFailureReason, reason);
    QFETCH(QString, key);
    QCOMPARE(documentFailureReasonFromValue(value), reason);
    QCOMPARE(documentFailureReasonKey(reason), key);
}

// A batch is busy while its pending or processing count is above zero. It is terminal when it is
// not busy and at least one file is reported, through a count or through the file list.
void TestKnowledgeBaseModel::terminalNeedsAReportedFile_data()
{
    QTest::addColumn<IngestBatchProgress>("progress");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("terminal");
    // Neither busy nor terminal. Taking all zeros as finished would end a batch before its first
    // file was registered.
    QTest::newRow("all zero: not registered yet") << IngestBatchProgress{} << false << false;
    QTest::newRow("three completed") << IngestBatchProgress{.completedCount = 3} << false << true;
    QTest::newRow("one failed") << IngestBatchProgress{.failedCount = 1} << false << true;
    // All counts are zero here, but one listed file is enough to make the batch terminal.
    QTest::newRow("files listed only") << IngestBatchProgress{.files = {IngestFileProgress{
                                                                  .fileName = QStringLiteral("a.pdf"),
                                                                  .status = IngestStatus::completed}}}
                                       << false << true;
    // Two completed files do not end the batch while one is still pending.
    QTest::newRow("pending") << IngestBatchProgress{.pendingCount = 1, .completedCount = 2} << true << false;
    QTest::newRow("processing") << IngestBatchProgress{.processingCount = 1} << true << false;
}

void TestKnowledgeBaseModel::terminalNeedsAReportedFile()
{
    QFETCH(IngestBatchProgress, progress);
    QFETCH(bool, busy);
    QFETCH(bool, terminal);
    QCOMPARE(progress.isBusy(), busy);
    QCOMPARE(progress.isTerminal(), terminal);
}

// The rows spell out the six stage states in order. They are stored as ints, so the column and the
// comparison work on a plain QList<int>.
void TestKnowledgeBaseModel::pipelineSnapshot_data()
{
    using S = StageStatus;
    QTest::addColumn<IngestBatchProgress>("progress");
    QTest::addColumn<QList<int>>("stages");
    auto file = [](IngestStatus status) {
        return IngestFileProgress{.fileName = QStringLiteral("f"), .status = status};
    };
    auto list = [](std::initializer_list<S> stages) {
        QList<int> out;
        for (S s : stages)
            out << int(s);
        return out;
    };
    // One completed file has been through every step, so five stages are done although the listed
    // file is still pending. The last stage waits because the batch is still busy.
    QTest::newRow("busy with one completed")
        << IngestBatchProgress{.pendingCount = 1, .completedCount = 1, .files = {file(IngestStatus::pending)}}
        << list({S::done, S::done, S::done, S::done, S::done, S::pending});
    // The furthest file decides: parsing is the third stage, so the two before it are done and the
    // pending file does not hold them back.
    QTest::newRow("nothing completed, furthest parsing")
        << IngestBatchProgress{.pendingCount = 1,
                               .processingCount = 1,
                               .files = {file(IngestStatus::pending), file(IngestStatus::parsing)}}
        << list({S::done, S::done, S::active, S::pending, S::pending, S::pending});
    // With no file past pending, the first stage is the active one.
    QTest::newRow("only pending files") << IngestBatchProgress{.pendingCount = 2,
                                                               .files = {file(IngestStatus::pending)}}
                                        << list(
                                               {S::active, S::pending, S::pending, S::pending, S::pending, S::pending});
    QTest::newRow("finished with completed files")
        << IngestBatchProgress{.completedCount = 2, .files = {file(IngestStatus::completed)}}
        << list({S::done, S::done, S::done, S::done, S::done, S::done});
    // The failed file does not decide how far the batch has come. Scanning does, which makes the
    // second stage active and the first one done.
    QTest::newRow("failed files count as submitted")
        << IngestBatchProgress{.processingCount = 1,
                               .failedCount = 1,
                               .files = {file(IngestStatus::failed), file(IngestStatus::scanning)}}
        << list({S::done, S::active, S::pending, S::pending, S::pending, S::pending});
}

void TestKnowledgeBaseModel::pipelineSnapshot()
{
    QFETCH(IngestBatchProgress, progress);
    QFETCH(QList<int>, stages);
    // The leading :: is needed because the test method of the same name hides the free function
    // inside this class.
    const PipelineSnapshot snapshot = ::pipelineSnapshot(progress);
    QList<int> actual;
    for (StageStatus status : snapshot)
        actual << int(status);
    QCOMPARE(actual, stages);
}

APP_TEST(TestKnowledgeBaseModel)

#include "test_knowledge_base_model.moc"
