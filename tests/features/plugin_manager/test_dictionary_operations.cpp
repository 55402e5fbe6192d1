/*
 * Drives the dictionary operations of the analysis plugin against a loopback server and checks
 * both ends: the state the notifier publishes and the requests the server recorded. The usual path
 * is a server with prepared replies, a provider container built on it, one operation run to its
 * end, then a look at the final state, the call counts and the request fields. Reply codes, added
 * and skipped counts or export sizes have to be set on the server before the operation that should
 * meet them. Separate classes cover file export, the chunking of import streams and the loading of
 * import templates, the last two without a server.
 */
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_client.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_queries.h"
#include "features/plugin_manager/presentation/analysis/chunk_transformer.h"
#include "features/plugin_manager/presentation/analysis/dictionary_operation_notifier.h"
#include "features/plugin_manager/presentation/analysis/import_template_loader.h"

#include "base/errors.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/node_agent_connection.h"
#include "features/plugin_manager/analysis_test_support.h"
#include "features/plugin_manager/loopback_dictionary_server.h"
#include "protocol/analysis/dictionary_requests.h"
#include "support/app_test.h"
#include "support/log_capture.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <functional>

namespace pb = tessaramundelion::facade::analysis;

namespace {

// Every state the operation notifier takes while it lives.
class StateLog final
{
public:
    // The callback captures this, so a log has to stay at the address where it was built for as
    // long as the subscription lives.
    explicit StateLog(ProviderContainer &container)
        : m_subscription(container.listen(
            analysisOperationProvider,
            [this](const DictionaryOperationState *, const DictionaryOperationState &next) { states << next; }))
    {
    }
    // Looks at every state gathered since construction or the last clear of the list, so a test
    // that runs two operations has to empty states in between.
    bool sawLoading() const
    {
        return std::any_of(states.begin(), states.end(), [](const auto &s) { return s.isLoading; });
    }
    // Declared before the subscription, so it exists before the first callback can append and is
    // destroyed only after the subscription is gone.
    QList<DictionaryOperationState> states;

private:
    Subscription m_subscription;
};

using Operation = std::function<QCoro::Task<>(DictionaryOperationNotifier &)>;

// One row of the protocol table: the operation to run, the server method it must reach, and the
// texts expected when the server accepts or refuses it. Rows that end early take the defaults, so
// a plain failure text needs no flag.
struct OperationCase
{
    QString method;
    Operation run;
    // Whether a state with isLoading set must be seen during the run. False is checked just as
    // strictly: such an operation must never show as loading.
    bool busy = true;
    QString success;
    QString failure; // the prefix when the text of the error follows
    bool failureHasText = false;
};

// Builds the table afresh on each call, in a fixed order, because the test passes only an index
// and looks the row up again. AddDictionaryEntries occurs twice, for the single and the batch add.
// The 5 in the batch row is the 3 added plus 2 skipped that followTheResultProtocol puts into the
// reply; the 3 in the stopword row matches the three words passed.
QList<OperationCase> operationCases()
{
    const QString zh = QStringLiteral("zh");
    return {
        {"UpsertDictionary", [zh](auto &n) { return n.createDictionary(std::nullopt, zh, QStringLiteral("词典")); },
         true, "词典创建成功", "创建失败: ", true},
        {"DeleteDictionary", [zh](auto &n) { return n.deleteDictionary(QStringLiteral("d1"), zh); }, true, "词典已删除",
         "Delete failed"},
        {"UpdateDictionaryEnabled", [zh](auto &n) { return n.updateDictionaryEnabled(QStringLiteral("d1"), true, zh); },
         false, "词典已启用", "Update failed"},
        {"AddDictionaryEntries",
         [zh](auto &n) {
             return n.addDictionaryEntry(QStringLiteral("d1"), zh, std::nullopt, QStringLiteral("词"), 1.0);
         },
         true, "词条已添加", "添加失败: ", true},
        {"UpdateDictionaryEntry",
         [](auto &n) { return n.updateDictionaryEntry(QStringLiteral("d1"), QStringLiteral("n"), "词", 2.0); }, true,
         "词条已更新", "Update failed"},
        {"RemoveDictionaryEntries",
         [zh](auto &n) { return n.removeDictionaryEntry(QStringLiteral("d1"), zh, QStringLiteral("词")); }, false,
         "词条已删除", "Delete failed"},
        {"AddStopwords",
         [zh](auto &n) {
             return n.addStopwords(zh, {"a", "b", "c"});
         },
         true, "已添加 3 个停用词", "添加失败: ", true},
        {"RemoveStopwords", [zh](auto &n) { return n.removeStopwords(zh, {"a"}); }, false, "已删除 1 个停用词",
         "Delete failed"},
        {"AddDictionaryEntries",
         [zh](auto &n) { return n.batchAddDictionaryEntries(QStringLiteral("a\nb"), QStringLiteral("d1"), zh); }, true,
         "已处理 5 条词条", "批量添加失败: ", true},
    };
}

// Recorded requests are fetched by message type, hence one branch for each method name. It takes
// the newest request with back(), so the method must have been called at least once. A name
// without a branch gives an empty string, which fails the comparison with "s1"; a new method in
// the table needs a branch here.
QString operationSpaceIdOf(const LoopbackDictionaryServer &server, const QString &method)
{
    if (method == "UpsertDictionary")
        return QString::fromStdString(server.requests<pb::UpsertDictionaryRequest>().back().space_id());
    if (method == "DeleteDictionary")
        return QString::fromStdString(server.requests<pb::DeleteDictionaryRequest>().back().space_id());
    if (method == "UpdateDictionaryEnabled")
        return QString::fromStdString(server.requests<pb::UpdateDictionaryEnabledRequest>().back().space_id());
    if (method == "AddDictionaryEntries")
        return QString::fromStdString(server.requests<pb::AddDictionaryEntriesRequest>().back().space_id());
    if (method == "UpdateDictionaryEntry")
        return QString::fromStdString(server.requests<pb::UpdateDictionaryEntryRequest>().back().space_id());
    if (method == "RemoveDictionaryEntries")
        return QString::fromStdString(server.requests<pb::RemoveDictionaryEntriesRequest>().back().space_id());
    if (method == "AddStopwords")
        return QString::fromStdString(server.requests<pb::AddStopwordsRequest>().back().space_id());
    if (method == "RemoveStopwords")
        return QString::fromStdString(server.requests<pb::RemoveStopwordsRequest>().back().space_id());
    return {};
}

// The marker keeps a file that can't be opened distinct from one that exists but is empty, so a
// comparison fails with a telling value.
QByteArray readDictionaryFixture(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Covers the notifier's edit operations, the providers they refresh, the parsing of batch text and
// the supported languages.
class TestDictionaryOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followTheResultProtocol_data()
    {
        QTest::addColumn<int>("index");
        const auto cases = operationCases();
        // The index in the row name keeps the two AddDictionaryEntries rows apart: they become
        // "3-AddDictionaryEntries" and "8-AddDictionaryEntries".
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(i).arg(cases[i].method))) << i;
    }
    // Runs each operation twice on one container, first accepted and then refused, so the second
    // half also proves that the earlier success message is gone once an error is set.
    void followTheResultProtocol()
    {
        QFETCH(int, index);
        const OperationCase c = operationCases().at(index);
        LoopbackDictionaryServer server;
        // Only the batch row shows these numbers, as 3 + 2 = 5 processed entries; the single add
        // has a fixed text.
        server.addEntriesReply.set_added_count(3);
        server.addEntriesReply.set_skipped_count(2);
        // The blanks around the id are deliberate: the request must carry the trimmed "s1", which
        // the space id comparison below checks.
        auto container = loopbackDictionaryContainer(server, QStringLiteral("  s1 "));
        StateLog log(*container);
        auto &operations = container->notifier(analysisOperationProvider);

        runDictionaryOperation(c.run(operations));
        QCOMPARE(server.calls(c.method), 1);
        QCOMPARE(operationSpaceIdOf(server, c.method), QStringLiteral("s1"));
        QCOMPARE(container->read(analysisOperationProvider),
                 (DictionaryOperationState{false, c.success, std::nullopt}));
        QCOMPARE(log.sawLoading(), c.busy);

        server.setReplyErrorCode(tessaramundelion::client::common::ERROR_CODE_NOT_FOUND);
        // Without this, the loading state of the first run would still be in the log and
        // sawLoading would say nothing about the second.
        log.states.clear();
        runDictionaryOperation(c.run(operations));
        tessaramundelion::client::common::Error error;
        error.set_code(tessaramundelion::client::common::ERROR_CODE_NOT_FOUND);
        // Builds the expected text from the same error code through the shared public failure
        // mapping, so the test follows that wording instead of copying it. Rows without the flag
        // must show their fixed text and nothing of the error.
        const QString expected = c.failureHasText ? c.failure + commonPublicFailureFromError(&error).message()
                                                  : c.failure;
        QCOMPARE(container->read(analysisOperationProvider), (DictionaryOperationState{false, std::nullopt, expected}));
        QCOMPARE(log.sawLoading(), c.busy);
    }

    // A refused toggle is reported as such, never as "词典已启用".
    void refusedToggleFails()
    {
        LoopbackDictionaryServer server;
        server.setReplyErrorCode(tessaramundelion::client::common::ERROR_CODE_FORBIDDEN);
        auto container = loopbackDictionaryContainer(server, QStringLiteral("  s1 "));
        runDictionaryOperation(
            container->notifier(analysisOperationProvider).updateDictionaryEnabled("d1", false, "zh"));
        QCOMPARE(container->read(analysisOperationProvider).error, QStringLiteral("Update failed"));
        QVERIFY(!container->read(analysisOperationProvider).message);
        // The request must still carry false, the value asked for; the table row for this method
        // only tries true.
        const auto request = server.requests<pb::UpdateDictionaryEnabledRequest>().front();
        QCOMPARE(request.dictionary_id(), "d1");
        QVERIFY(!request.enabled());
    }

    // Counts server calls to show which cached providers each operation invalidates. Reading a
    // provider again costs a call only if it was invalidated, so every step is an operation, a
    // full read and a comparison of running totals.
    void successesReloadWhatChanged()
    {
        LoopbackDictionaryServer server;
        auto container = loopbackDictionaryContainer(server, QStringLiteral("  s1 "));
        // The page belongs to d1, the dictionary edited below, so that edits of its entries
        // concern this key.
        const DictionaryEntriesKey page{QStringLiteral("d1"), QString(), 50, 0};
        // Reads all four providers each time, including those expected to stay cached; otherwise a
        // needless invalidation would not show up in the counts.
        const auto readAll = [&] {
            QVERIFY(settle(*container, dictionariesProvider(QStringLiteral("zh"))).hasValue());
            QVERIFY(settle(*container, dictionariesProvider(QStringLiteral("en"))).hasValue());
            QVERIFY(settle(*container, stopwordsProvider(QStringLiteral("zh"))).hasValue());
            QVERIFY(settle(*container, dictionaryEntriesProvider(page)).hasValue());
        };
        readAll();
        // The totals are cumulative and in the order dictionaries, stopwords, entries.
        const auto counts = [&] {
            return QList<int>{server.calls("ListDictionaries"), server.calls("GetStopwords"),
                              server.calls("QueryEntries")};
        };
        // The dictionary list is fetched once for each language, hence 2 after the first read.
        QCOMPARE(counts(), (QList<int>{2, 1, 1}));
        auto &operations = container->notifier(analysisOperationProvider);
        runDictionaryOperation(operations.addDictionaryEntry("d1", "zh", std::nullopt, "w", 1));
        readAll();
        // Adding a zh entry refetches one of the two dictionary lists (2 to 3) and the entry page
        // (1 to 2); stopwords stay cached.
        QCOMPARE(counts(), (QList<int>{3, 1, 2}));
        runDictionaryOperation(operations.updateDictionaryEntry("d1", std::nullopt, "w", 1));
        readAll();
        // updateDictionaryEntry takes no language, and only the entry page is fetched again.
        QCOMPARE(counts(), (QList<int>{3, 1, 3}));
        runDictionaryOperation(operations.removeStopwords("zh", {"a"}));
        readAll();
        // A stopword change touches the stopword list alone.
        QCOMPARE(counts(), (QList<int>{3, 2, 3}));
        runDictionaryOperation(operations.deleteDictionary("d1", "zh"));
        readAll();
        // Deleting refetches one dictionary list, while the cached entry page of d1 is not queried
        // again.
        QCOMPARE(counts(), (QList<int>{4, 2, 3}));
        // A failure reloads nothing.
        server.setReplyErrorCode(2000);
        runDictionaryOperation(operations.createDictionary(QStringLiteral("说明"), "zh", "n"));
        readAll();
        QCOMPARE(counts(), (QList<int>{4, 2, 3}));
    }

    void requestsCarryTheArguments()
    {
        LoopbackDictionaryServer server;
        auto container = loopbackDictionaryContainer(server, QStringLiteral("  s1 "));
        auto &operations = container->notifier(analysisOperationProvider);
        // A name of two blanks goes out as it is, without trimming, and an absent description
        // becomes an empty string.
        runDictionaryOperation(operations.createDictionary(std::nullopt, "zh", QStringLiteral("  ")));
        auto create = server.requests<pb::UpsertDictionaryRequest>().front();
        QCOMPARE(create.name(), "  ");
        QCOMPARE(create.description(), "");
        QCOMPARE(create.entries_size(), 0);
        runDictionaryOperation(operations.addDictionaryEntry("d1", "zh", std::nullopt, "w", 0.5));
        auto add = server.requests<pb::AddDictionaryEntriesRequest>().front();
        // Single adds ask the server to skip words that already exist, just as the batch add does.
        QVERIFY(add.skip_existing());
        QCOMPARE(add.entries(0).pos(), "");
        QCOMPARE(add.entries(0).weight(), 0.5);
        runDictionaryOperation(operations.addStopwords("zh", {"b", "a", "b"}));
        auto stop = server.requests<pb::AddStopwordsRequest>().front();
        // Neither duplicates nor order are touched before sending: b, a, b arrives as three words
        // with b last.
        QCOMPARE(stop.words_size(), 3);
        QCOMPARE(stop.words(2), "b");
    }

    void batchAddParsesLines()
    {
        LoopbackDictionaryServer server;
        server.addEntriesReply.set_added_count(2);
        server.addEntriesReply.set_skipped_count(1);
        auto container = loopbackDictionaryContainer(server, QStringLiteral("  s1 "));
        auto &operations = container->notifier(analysisOperationProvider);
        // Five lines give three entries. The indented # line and the blank line are dropped, a run
        // of blanks counts as one separator, and the fourth field of the second entry is ignored.
        runDictionaryOperation(operations.batchAddDictionaryEntries(
            QStringLiteral("词一\n  # 注释\n\n词二  n 2.5 多余\n词三 v 重"), "d1", "zh"));
        QCOMPARE(server.calls("AddDictionaryEntries"), 1);
        const auto request = server.requests<pb::AddDictionaryEntriesRequest>().front();
        QVERIFY(request.skip_existing());
        QCOMPARE(request.space_id(), "s1");
        QCOMPARE(request.dictionary_id(), "d1");
        QCOMPARE(request.entries_size(), 3);
        QCOMPARE(QString::fromStdString(request.entries(0).word()), QStringLiteral("词一"));
        QCOMPARE(request.entries(0).pos(), "");
        // A line with only a word leaves the weight at 0.0, the value an unset protobuf number
        // reads as; the 1.0 fallback applies only when a weight field is present but is no number.
        QCOMPARE(request.entries(0).weight(), 0.0);
        QCOMPARE(QString::fromStdString(request.entries(1).word()), QStringLiteral("词二"));
        QCOMPARE(request.entries(1).pos(), "n");
        QCOMPARE(request.entries(1).weight(), 2.5);
        QCOMPARE(QString::fromStdString(request.entries(2).word()), QStringLiteral("词三"));
        QCOMPARE(request.entries(2).pos(), "v");
        // The third field here is a word, not a number, so the weight falls back to 1.0.
        QCOMPARE(request.entries(2).weight(), 1.0);
        // The number comes to 3 as 2 added plus 1 skipped from the reply.
        QCOMPARE(container->read(analysisOperationProvider).message, QStringLiteral("已处理 3 条词条"));

        StateLog log(*container);
        // Nothing here is an entry: "#x y" is a comment even without a blank after the #. The call
        // count must stay at 1, so no request is sent for an empty batch.
        runDictionaryOperation(operations.batchAddDictionaryEntries(QStringLiteral("# only\n\n   \n#x y"), "d1", "zh"));
        QCOMPARE(server.calls("AddDictionaryEntries"), 1);
        QCOMPARE(container->read(analysisOperationProvider),
                 (DictionaryOperationState{false, std::nullopt, QStringLiteral("未能解析出有效词条")}));
        // The busy state appears even though the operation ends without reaching the server.
        QVERIFY(log.sawLoading());
    }

    void weightsParseOrFallBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("weight");
        QTest::newRow("plain") << "2.5" << 2.5;
        QTest::newRow("blanks") << "  0.75 " << 0.75;
        QTest::newRow("word") << "abc" << 1.0;
        QTest::newRow("empty") << "" << 1.0;
    }
    // Surrounding blanks are accepted, so "  0.75 " gives 0.75, while text that is no number, the
    // empty string included, gives 1.0 rather than an error.
    void weightsParseOrFallBack()
    {
        QFETCH(QString, text);
        QFETCH(double, weight);
        QCOMPARE(parseEntryWeight(text), weight);
    }

    void stateCopiesKeepOrClear()
    {
        const DictionaryOperationState busy{true, QStringLiteral("m"), QStringLiteral("e")};
        // Fields left out of the change are treated differently: isLoading keeps its value,
        // whereas message and error are cleared. A message and an error therefore don't outlive
        // the state they were set for unless passed again.
        QCOMPARE(busy.copyWith({}), (DictionaryOperationState{true, std::nullopt, std::nullopt}));
        const DictionaryOperationState done{false, QStringLiteral("ok"), std::nullopt};
        QCOMPARE(done.copyWith({.error = QStringLiteral("bad")}),
                 (DictionaryOperationState{false, std::nullopt, QStringLiteral("bad")}));
        const DictionaryOperationState failed{false, std::nullopt, QStringLiteral("bad")};
        QCOMPARE(failed.copyWith({.message = QStringLiteral("ok")}),
                 (DictionaryOperationState{false, QStringLiteral("ok"), std::nullopt}));

        // clearMessage on a busy notifier keeps it busy.
        LoopbackDictionaryServer server;
        auto container = loopbackDictionaryContainer(server, QStringLiteral("  s1 "));
        auto &operations = container->notifier(analysisOperationProvider);
        // Set before clearMessage is called, because clearing changes the state from inside the
        // listener and could enter it again while isLoading is still true; the flag stops that
        // from repeating.
        bool clearedWhileBusy = false;
        Subscription s = container->listen(analysisOperationProvider,
                                           [&](const DictionaryOperationState *, const DictionaryOperationState &next) {
                                               if (next.isLoading && !clearedWhileBusy) {
                                                   clearedWhileBusy = true;
                                                   operations.clearMessage();
                                                   QVERIFY(container->read(analysisOperationProvider).isLoading);
                                               }
                                           });
        runDictionaryOperation(operations.deleteDictionary("d1", "zh"));
        // Proves that the listener branch ran at all; if no loading state had come, the check
        // inside it would have been skipped unnoticed.
        QVERIFY(clearedWhileBusy);
        // Clearing in mid-run must not swallow the result: the success message still arrives
        // afterwards.
        QCOMPARE(container->read(analysisOperationProvider).message, QStringLiteral("词典已删除"));
    }

    // The list keeps the order of the reply, and a language without a native name gets an empty
    // one.
    void supportedLanguagesInOrder()
    {
        LoopbackDictionaryServer server;
        auto *en = server.languagesReply.add_languages();
        en->set_code("en");
        en->set_display_name("English");
        auto *zh = server.languagesReply.add_languages();
        zh->set_code("zh");
        zh->set_display_name("中文");
        zh->set_native_name("简体中文");
        auto container = loopbackDictionaryContainer(server, QStringLiteral("  s1 "));
        const auto value = settle(*container, dictionaryLanguagesProvider);
        QCOMPARE(value.value(), (QList<SupportedLanguage>{{"en", "English", ""}, {"zh", "中文", "简体中文"}}));

        // A refusal by the server must surface as a provider error, not as an empty list.
        LoopbackDictionaryServer refusing;
        refusing.setReplyErrorCode(2000);
        auto other = loopbackDictionaryContainer(refusing, QStringLiteral("  s1 "));
        QVERIFY(settle(*other, dictionaryLanguagesProvider).hasError());

        // This container has no loopback server behind it; the provider must settle with an error
        // here too instead of waiting.
        ProviderContainer lite({activeSpaceIdProvider.overrideWithValue(QString())});
        QVERIFY(settle(lite, dictionaryLanguagesProvider).hasError());
    }
};

// Export runs through the same notifier but ends in a file, so these tests look at the directory
// as well as the state.
class TestDictionaryExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesTheStreamIntoTheFile()
    {
        QTemporaryDir dir;
        LoopbackDictionaryServer server;
        server.exportBytes = 600000;
        auto container = loopbackDictionaryContainer(server, QStringLiteral("  s1 "));
        // Neither deep nor er exists yet, so the export has to create the missing parent
        // directories.
        const QString path = dir.filePath(QStringLiteral("deep/er/词典.txt"));
        runDictionaryOperation(container->notifier(analysisOperationProvider).exportDictionary("d1", "zh", path));
        QCOMPARE(container->read(analysisOperationProvider).message, QStringLiteral("词典已导出"));
        QVERIFY(!container->read(analysisOperationProvider).isLoading);
        const QByteArray written = readDictionaryFixture(path);
        // The exact size shows that no part of the stream was lost or written twice.
        QCOMPARE(written.size(), 600000);
        QVERIFY(written.startsWith("词条\n"));
        const auto request = server.requests<pb::ExportDictionaryRequest>().front();
        QCOMPARE(request.space_id(), "s1");
        QCOMPARE(request.dictionary_id(), "d1");
        QCOMPARE(request.language(), "zh");
    }

    // A stream cut halfway leaves the existing file as it was, and no temporary beside it.
    void cutStreamKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = writeDictionaryFixture(dir.filePath(QStringLiteral("old.txt")), "old content\n");
        LoopbackDictionaryServer server;
        server.exportBytes = 1000000;
        // Makes the stream end early, after some data may already have been received, so that a
        // half-written result would be noticeable.
        server.exportCutAfter = 2;
        auto container = loopbackDictionaryContainer(server, QStringLiteral("  s1 "));
        runDictionaryOperation(container->notifier(analysisOperationProvider).exportDictionary("d1", "zh", path));
        const DictionaryOperationState state = container->read(analysisOperationProvider);
        // Only the presence of an error is required; its wording is left open.
        QVERIFY(state.error);
        QVERIFY(!state.isLoading);
        QCOMPARE(readDictionaryFixture(path), QByteArray("old content\n"));
        // Lists the whole directory, since a leftover temporary would have another name than the
        // target.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.txt")});
    }

    void liteEditionCreatesNoFile()
    {
        QTemporaryDir dir;
        ProviderContainer container({activeSpaceIdProvider.overrideWithValue(QString())});
        const QString path = dir.filePath(QStringLiteral("sub/out.txt"));
        runDictionaryOperation(container.notifier(analysisOperationProvider).exportDictionary("d1", "zh", path));
        QCOMPARE(container.read(analysisOperationProvider).error,
                 publicErrorMessage(StateError(kNodeAgentUnavailableText)));
        // Checks the parent, not just the file: a working export creates missing directories, so
        // this shows the failure comes before anything is made on disk.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("sub"))));
    }
};

namespace {

// Feeds parts into a transformer and gathers what comes out.
struct Chunked
{
    // Sizes pin where the cuts fall, and the joined bytes pin content and order; either alone
    // could be right while the other is wrong.
    QList<qsizetype> sizes;
    QByteArray bytes;
    QString error;
    bool done = false;
};

// Subscribes before feeding, then returns without running an event loop. The callbacks write into
// the local result by reference, so this relies on the stream delivering during add, addError and
// close.
Chunked chunkOf(const QList<QByteArray> &parts, bool fail = false)
{
    StreamController<QByteArray> source;
    Chunked out;
    StreamSubscription s = kImportChunkTransformer.bind(source.stream())
                               .subscribe(
                                   [&](const QByteArray &c) {
                                       out.sizes << c.size();
                                       out.bytes += c;
                                   },
                                   [&](std::exception_ptr e) {
                                       try {
                                           // Rethrowing is the way to get at the type inside an
                                           // exception_ptr. Only application exceptions become
                                           // text; any other type passes through the handler.
                                           std::rethrow_exception(e);
                                       } catch (const AppException &a) {
                                           out.error = a.message();
                                       }
                                   },
                                   [&] { out.done = true; });
    for (const QByteArray &part : parts)
        source.add(part);
    // The failing path never closes the source, so a done flag after an error comes from the
    // transformer ending the stream itself.
    if (fail)
        source.addError(std::make_exception_ptr(FileSystemError(QStringLiteral("read failed"), QStringLiteral("f"))));
    else
        source.close();
    return out;
}

// The 31-step cycle does not divide the chunk size, so neighbouring chunks start at different
// points of it (262144 % 31 is 8) and swapped or repeated chunks change the bytes. The loop fills
// every byte, which is why the array may start uninitialized.
QByteArray pattern(qsizetype n, char seed)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = char(seed + i % 31);
    return bytes;
}

} // namespace

// Checks that the import transformer regroups parts of arbitrary size into chunks of 262144 bytes,
// with only the last one shorter.
class TestChunkTransformer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cutsIntoFixedParts_data()
    {
        QTest::addColumn<QList<qsizetype>>("parts");
        QTest::addColumn<QList<qsizetype>>("chunks");
        // 700000 bytes in total: two full chunks take 524288 and leave 175712. The cuts ignore the
        // borders between the incoming parts.
        QTest::newRow("uneven") << QList<qsizetype>{200000, 200000, 200000, 100000}
                                << QList<qsizetype>{262144, 262144, 175712};
        QTest::newRow("one large") << QList<qsizetype>{600000} << QList<qsizetype>{262144, 262144, 75712};
        // The parentheses matter: they make 256 parts of 1024 bytes, where braces would make two
        // parts. The total is exactly one chunk, and no empty chunk may follow it.
        QTest::newRow("exact small") << QList<qsizetype>(256, 1024) << QList<qsizetype>{262144};
        QTest::newRow("empty") << QList<qsizetype>{} << QList<qsizetype>{};
        // Empty parts add nothing and must not produce chunks of their own.
        QTest::newRow("empty parts") << QList<qsizetype>{0, 5, 0} << QList<qsizetype>{5};
    }
    void cutsIntoFixedParts()
    {
        QFETCH(QList<qsizetype>, parts);
        QFETCH(QList<qsizetype>, chunks);
        QList<QByteArray> input;
        QByteArray all;
        for (qsizetype n : parts) {
            // Each part gets its own seed, a for the first and b for the second, so mixing up
            // parts shows in the joined bytes.
            input << pattern(n, char('a' + input.size()));
            all += input.last();
        }
        const Chunked out = chunkOf(input);
        QCOMPARE(out.sizes, chunks);
        QCOMPARE(out.bytes, all);
        QVERIFY(out.done);
    }

    void failingSourceEndsWithItsError()
    {
        // Of the 300000 bytes one full chunk is passed on; the remaining 37856 are dropped when
        // the error arrives, not flushed as a short last chunk.
        const Chunked out = chunkOf({QByteArray(300000, 'x')}, true);
        QCOMPARE(out.sizes, QList<qsizetype>{262144});
        QCOMPARE(out.error, QStringLiteral("read failed"));
        QVERIFY(out.done);
    }

    void stoppedConsumerCancelsTheSource()
    {
        StreamController<QByteArray> source;
        bool cancelled = false;
        source.setOnCancel([&] { cancelled = true; });
        int received = 0;
        StreamSubscription s =
            kImportChunkTransformer.bind(source.stream()).subscribe([&](const QByteArray &) { ++received; });
        QVERIFY(source.hasListener());
        // Exactly one full chunk, which must be delivered at once, without waiting for more input
        // or for the close.
        source.add(QByteArray(262144, 'a'));
        QCOMPARE(received, 1);
        // Cancelling downstream has to travel through the transformer to the source, so that its
        // producer can stop.
        s.cancel();
        QVERIFY(cancelled);
        QVERIFY(!source.hasListener());
    }
};

// The loader takes its read function as an argument, which lets these tests count reads or replace
// the asset.
class TestImportTemplateLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheAssetOnce()
    {
        int reads = 0;
        ImportTemplateLoader loader([&reads](const QString &path) {
            ++reads;
            return ImportTemplateLoader::readBundledAsset(path);
        });
        const QString first = waitForTask(loader.loadTemplate(ImportFormat::txt));
        const QString second = waitForTask(loader.loadTemplate(ImportFormat::txt));
        QCOMPARE(reads, 1);
        QCOMPARE(first, second);
        QVERIFY(first.contains(QStringLiteral("# ")));
        // The csv format yields an empty text without calling the reader, so the count stays at 1.
        QCOMPARE(waitForTask(loader.loadTemplate(ImportFormat::csv)), QString());
        QCOMPARE(reads, 1);
    }

    void missingAssetGivesEmptyTextOnce()
    {
        LogCapture log;
        int reads = 0;
        ImportTemplateLoader loader([&reads](const QString &) -> QString {
            ++reads;
            // Ignores the requested path and reads an asset that isn't there, so the real read
            // failure is exercised.
            return ImportTemplateLoader::readBundledAsset(QStringLiteral("assets/template/missing.txt"));
        });
        QCOMPARE(waitForTask(loader.loadTemplate(ImportFormat::txt)), QString());
        QCOMPARE(waitForTask(loader.loadTemplate(ImportFormat::txt)), QString());
        // The empty result of a failure is cached like a success: the second call neither reads
        // nor logs again.
        QCOMPARE(reads, 1);
        QCOMPARE(log.settledLines().filter(QStringLiteral("[ImportTemplateLoader] template load failed")).size(), 1);
    }

    void providerUsesTheLoader()
    {
        // Declared before the container, which is given its address, so the loader is destroyed
        // after it.
        ImportTemplateLoader loader([](const QString &) { return QStringLiteral("t"); });
        ProviderContainer container({importTemplateLoaderProvider.overrideWithValue(&loader)});
        QCOMPARE(settle(container, importTemplateProvider(ImportFormat::txt)).value(), QStringLiteral("t"));
    }
};

// The Q_OBJECT classes are defined in a source file, so the moc output has to be included here,
// after their definitions.
APP_TEST(TestDictionaryOperations)
APP_TEST(TestDictionaryExport)
APP_TEST(TestChunkTransformer)
APP_TEST(TestImportTemplateLoader)
#include "test_dictionary_operations.moc"
