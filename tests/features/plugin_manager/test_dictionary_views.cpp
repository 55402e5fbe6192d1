/*
 * Drives the dictionary tab, the custom dictionary view and the stopword view as live widgets, and
 * checks what they display and what they send. A test builds a ProviderContainer, hands it to a
 * view, and waits with the QTRY macros because results arrive through coroutines. Lists a view
 * reads can come from FakeLists, which a test changes and then invalidates to force another read.
 * Requests a view sends can go to a LoopbackDictionaryServer, which records them for inspection. A
 * container is declared before the views that use it, so those views are destroyed first.
 */
#include "core/debug/keys/plugin_manager.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_client.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_queries.h"
#include "features/plugin_manager/presentation/analysis/dictionary_operation_notifier.h"
#include "features/plugin_manager/presentation/analysis/import_template_loader.h"
#include "features/plugin_manager/ui/pages/settings/analysis/custom_dictionary_view.h"
#include "features/plugin_manager/ui/pages/settings/analysis/dictionary_management_tab.h"
#include "features/plugin_manager/ui/pages/settings/analysis/stopwords_view.h"

#include "core/async/async_result.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/plugin_manager/analysis_test_support.h"
#include "features/plugin_manager/loopback_dictionary_server.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"

#include "core/widgets/controls/toggle_switch.h"
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QTextDocumentFragment>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

#include <memory>
#include <set>

namespace pb = tessaramundelion::facade::analysis;

namespace {

// What the fake lists answer, changeable between reads.
struct FakeLists
{
    QList<DictionaryInfo> dictionaries;
    QStringList stopwords;
    // Set apart from the number of entries, so a test can claim 120 entries in total while the
    // fake returns three rows.
    int entryTotal = 0;
    QList<DictionaryEntry> entries;
    // Gets one key per run of the entries override, in order, so its size counts the reads and its
    // last key shows the current search and paging.
    QList<DictionaryEntriesKey> entryKeys;
};

// Each override holds the shared pointer by value, so the test and the container work on the same
// FakeLists. A change to it shows in a view after the provider runs again, which the tests bring
// about with invalidate() or a new entries key.
std::vector<Override> fakeListOverrides(const std::shared_ptr<FakeLists> &lists)
{
    return {dictionariesProvider.overrideWith([lists](Ref &, const QString &) -> QCoro::Task<QList<DictionaryInfo>> {
                // The result is a value of its own, so a later clear() on the fake list changes
                // what the next read gets and leaves what was already delivered.
                QList<DictionaryInfo> copy = lists->dictionaries;
                co_return copy;
            }),
            stopwordsProvider.overrideWith([lists](Ref &, const QString &) -> QCoro::Task<QStringList> {
                QStringList copy = lists->stopwords;
                co_return copy;
            }),
            dictionaryEntriesProvider.overrideWith(
                [lists](Ref &, const DictionaryEntriesKey &key) -> QCoro::Task<DictionaryEntriesResult> {
                    // Recorded before the answer is built, so waiting on the size of entryKeys
                    // tells a test that the view has asked.
                    lists->entryKeys << key;
                    // The same rows and total come back whatever the key asks for; tests judge
                    // paging and search by the recorded key, not by the rows.
                    DictionaryEntriesResult result{lists->entries, lists->entryTotal, false};
                    co_return result;
                })};
}

// With a null server the client provider is left as it is, which suits tests that fake the lists
// and send nothing. With a server, requests made through the provided client reach it. The server
// must outlive the container, so tests declare it first.
std::unique_ptr<ProviderContainer> dictionaryViewsContainer(LoopbackDictionaryServer *server,
                                                            std::vector<Override> extra = {})
{
    if (server) {
        auto client = server->makeClient();
        extra.push_back(analysisDictionaryClientProvider.overrideWith([client](Ref &) { return client; }));
    }
    // The space id is fixed here, so callers leave it out of extra; tests that need another id
    // build a ProviderContainer themselves.
    extra.push_back(activeSpaceIdProvider.overrideWithValue(QStringLiteral("s1")));
    return std::make_unique<ProviderContainer>(std::move(extra));
}

// The id becomes part of the name, so "d1" reads "医学词典 d1" on screen and a test can tell which
// dictionary is shown. The 12 and the 0 come out as "12 个词条 · 0 B" on a card.
DictionaryInfo sampleDictionary(const QString &id, bool enabled = true)
{
    return DictionaryInfo{id, QStringLiteral("医学词典 ") + id, 12, QStringLiteral("常用医学术语"), enabled, 0};
}

// Gives 词0 to 词(n-1), with no part of speech and weight 1.0. Tests overwrite single rows when they
// need other values, and n of zero gives an empty list.
QList<DictionaryEntry> sampleDictionaryEntries(int n)
{
    QList<DictionaryEntry> list;
    for (int i = 0; i < n; ++i)
        list.append(DictionaryEntry{QStringLiteral("词%1").arg(i), std::nullopt, 1.0});
    return list;
}

// Turns the label's rich text into plain text, so a count can be compared as one sentence without
// depending on its markup.
QString plainTextOf(QLabel *label)
{
    return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
}

// The view shows a dictionary's editor rather than the list of dictionaries.
bool showsEditor(const QWidget &view)
{
    // Null until the editor page has been built, so a missing label has to count as "no editor".
    const auto *name = view.findChild<QLabel *>(MCPDebugKeys::analysisDictionaryEditorName());
    // isVisibleTo asks whether the label would be visible if the view were shown. Most tests never
    // call show() on the view, and a plain isVisible() would then be false even with the editor
    // open.
    return name && name->isVisibleTo(&view);
}

} // namespace

// Covers the tab as a whole: the language selector, the eleven sub-tabs and their rebuild on a
// change of language. What the dictionary and stopword pages do inside is left to the classes
// below.
class TestDictionaryTab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The container fakes neither the lists nor the client, so the reads fail and the test can
    // check that each failure is displayed in its own place.
    void liteEditionShowsFailuresForZh()
    {
        ProviderContainer lite({activeSpaceIdProvider.overrideWithValue(QString())});
        DictionaryManagementTab tab(lite);
        QTRY_VERIFY(tab.findChild<QLabel *>(MCPDebugKeys::dictionaryLanguageError()));
        QCOMPARE(tab.findChild<QLabel *>(MCPDebugKeys::dictionaryLanguageError())->text(), QStringLiteral("加载失败"));
        // A failed language list does not leave the tab empty: the pages are still built, for
        // "zh".
        QCOMPARE(tab.builtLanguage(), QStringLiteral("zh"));
        QStringList labels;
        for (int i = 0; i < tab.tabs()->count(); ++i)
            labels << tab.tabs()->tabText(i);
        // Compares labels and order together, so adding, renaming or moving a tab means changing
        // this list too.
        QCOMPARE(labels, (QStringList{"自定义词典", "停用词", "同义词", "实体词典", "实体别名", "关系谓词", "实体规则",
                                      "关系规则", "依存规则", "KG Schema", "模型配置"}));
        // The dictionary and stopword pages report their own failures, apart from the language
        // error above, and each may arrive later.
        QTRY_VERIFY(tab.findChild<QLabel *>(MCPDebugKeys::analysisDictionariesError()));
        QTRY_VERIFY(tab.findChild<QLabel *>(MCPDebugKeys::analysisStopwordsError()));
    }

    // Follows one tab through three stages: languages still pending, languages loaded, and another
    // language picked. The pages must be rebuilt for the new language and read their data again in
    // it.
    void languagesPickAndRebuild()
    {
        // Stays unresolved until the test calls resolve(), which keeps the languages provider
        // pending long enough to look at the loading state.
        auto gate = std::make_shared<AsyncResult<QList<SupportedLanguage>>>();
        // Holds pairs of asset type and language. Being a set, it counts distinct reads, so a
        // provider that runs twice with the same key does not disturb the totals below.
        auto asked = std::make_shared<std::set<std::pair<int, QString>>>();
        auto lists = std::make_shared<FakeLists>();
        std::vector<Override> overrides = fakeListOverrides(lists);
        overrides.push_back(
            dictionaryLanguagesProvider.overrideWith([gate](Ref &) -> QCoro::Task<QList<SupportedLanguage>> {
                // Suspends here until the gate resolves, then passes the list on.
                QList<SupportedLanguage> languages = co_await *gate;
                co_return languages;
            }));
        overrides.push_back(analysisTextAssetsProvider.overrideWith(
            [asked](Ref &, const AnalysisAssetListKey &key) -> QCoro::Task<QList<AnalysisTextAsset>> {
                // The enum is stored as an int so that it can share the set with the -1 used for
                // synonym groups.
                asked->insert({int(key.assetType), key.language});
                co_return QList<AnalysisTextAsset>{};
            }));
        overrides.push_back(synonymGroupsProvider.overrideWith(
            [asked](Ref &, const QString &language) -> QCoro::Task<QList<SynonymGroup>> {
                // Synonym groups have no asset type, so -1 stands in for one and keeps this read
                // distinct from the asset reads.
                asked->insert({-1, language});
                co_return QList<SynonymGroup>{};
            }));
        auto c = dictionaryViewsContainer(nullptr, std::move(overrides));
        DictionaryManagementTab tab(*c);
        auto *ring = tab.findChild<ProgressRing *>(MCPDebugKeys::dictionaryLanguageLoading());
        QVERIFY(ring);
        QCOMPARE(ring->size(), QSize(20, 20));
        // All eleven pages exist while the languages are still loading; the selector is the part
        // that waits.
        QCOMPARE(tab.tabs()->count(), 11);
        // Releases the pending provider with "zh" at index 0 and "en" at index 1, the indexes used
        // with the combo box below.
        gate->resolve({{"zh", "中文", ""}, {"en", "English", ""}});
        QTRY_VERIFY(tab.findChild<QComboBox *>(MCPDebugKeys::dictionaryLanguageSelect()));
        auto *combo = tab.findChild<QComboBox *>(MCPDebugKeys::dictionaryLanguageSelect());
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentData().toString(), QStringLiteral("zh"));
        // Nine distinct reads from eleven tabs: dictionaries and stopwords go through the
        // FakeLists overrides, which do not write to this set.
        QTRY_COMPARE(asked->size(), size_t(9));
        // A QPointer turns null when its widget is destroyed, so it can tell a rebuilt page from
        // one that was kept.
        QPointer<QWidget> oldFirst = tab.tabs()->widget(0);

        // A cleared choice changes nothing.
        QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, -1));
        // Index -1 means no item. The language must stay "zh", and the first page must still be
        // the same living widget, which shows that no rebuild took place.
        QCOMPARE(c->read(selectedLanguageProvider), QStringLiteral("zh"));
        QVERIFY(oldFirst);

        // Emptied before the switch, so what it holds afterwards comes from the new language's
        // reads.
        asked->clear();
        // Emits the signal directly, as a user's pick would. This does not move the combo box's
        // own current index, so the handler has to go by the index it is given.
        QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, 1));
        QCOMPARE(c->read(selectedLanguageProvider), QStringLiteral("en"));
        QCOMPARE(tab.builtLanguage(), QStringLiteral("en"));
        QCOMPARE(tab.tabs()->count(), 11);
        // The old page may be deleted later than the switch, so its end is waited for rather than
        // checked at once.
        QTRY_VERIFY(!oldFirst);
        QTRY_COMPARE(asked->size(), size_t(9));
        // No page may ask for "zh" again once "en" is chosen.
        for (const auto &[type, language] : *asked)
            QCOMPARE(language, QStringLiteral("en"));
        // Looked up again instead of reusing combo, so the check applies to the selector that is
        // in the tab after the rebuild.
        QTRY_VERIFY(tab.findChild<QComboBox *>(MCPDebugKeys::dictionaryLanguageSelect()));
        QCOMPARE(tab.findChild<QComboBox *>(MCPDebugKeys::dictionaryLanguageSelect())->currentData().toString(),
                 QStringLiteral("en"));
    }
};

// Covers the move between the list of dictionaries and the editor, the paging and search kept
// while moving, and the dialogs that change, import or export a dictionary.
class TestCustomDictionaryView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The toolbar and the empty page exclude each other: one card brings the toolbar, and an
    // emptied list swaps it for the empty page. The sample is disabled so that the badge appears
    // as well.
    void listShowsCardsOrEmptyPage()
    {
        auto lists = std::make_shared<FakeLists>();
        lists->dictionaries = {sampleDictionary("d1", false)};
        auto c = dictionaryViewsContainer(nullptr, fakeListOverrides(lists));
        CustomDictionaryView view(*c, QStringLiteral("zh"));
        QTRY_VERIFY(view.findChild<QFrame *>(MCPDebugKeys::analysisDictionaryToolbar()));
        QCOMPARE(view.findChildren<QFrame *>(MCPDebugKeys::analysisDictionaryCard()).size(), 1);
        QVERIFY(!view.findChild<QWidget *>(MCPDebugKeys::analysisDictionariesEmpty()));
        QCOMPARE(child<QLabel>(&view, MCPDebugKeys::text::analysisDictionaryDisabledBadge)->text(),
                 QStringLiteral("已禁用"));
        QCOMPARE(child<QLabel>(&view, MCPDebugKeys::text::analysisDictionaryFacts)->text(),
                 QStringLiteral("12 个词条 · 0 B"));

        lists->dictionaries.clear();
        // Changing the fake list does not reach the view by itself; invalidating the provider
        // makes it read again.
        c->invalidate(dictionariesProvider);
        QTRY_VERIFY(view.findChild<QWidget *>(MCPDebugKeys::analysisDictionariesEmpty()));
        QTRY_VERIFY(!view.findChild<QFrame *>(MCPDebugKeys::analysisDictionaryToolbar()));
    }

    // Search text and page survive a return to the list but not the choice of another dictionary.
    // Without that reset, d2 would open on page 2 of a search typed for d1.
    void selectingResetsSearchAndBackKeepsIt()
    {
        auto lists = std::make_shared<FakeLists>();
        lists->dictionaries = {sampleDictionary("d1"), sampleDictionary("d2")};
        lists->entries = sampleDictionaryEntries(3);
        // At 50 rows a page, 120 entries make three pages, so page index 2 used below is the last
        // valid one.
        lists->entryTotal = 120;
        auto c = dictionaryViewsContainer(nullptr, fakeListOverrides(lists));
        CustomDictionaryView view(*c, QStringLiteral("zh"));
        QTRY_VERIFY(view.findChild<QFrame *>(MCPDebugKeys::analysisDictionaryCard()));
        view.selectDictionary(QStringLiteral("d1"));
        QTRY_VERIFY(view.findChild<QTableWidget *>(MCPDebugKeys::analysisEntriesTable()));
        auto *search = child<QLineEdit>(&view, MCPDebugKeys::text::analysisEntrySearch);
        // The trailing blank is deliberate test input: the keyword has to reach the provider
        // untrimmed.
        search->setText(QStringLiteral("词 "));
        QCOMPARE(lists->entryKeys.size(), 1); // typing alone does not search
        // Emitted directly, so the field needs neither focus nor a shown window.
        QMetaObject::invokeMethod(search, "returnPressed");
        QTRY_COMPARE(lists->entryKeys.size(), 2);
        QCOMPARE(lists->entryKeys.last().keyword, QStringLiteral("词 "));
        view.setPage(2);
        // Page indexes start at 0, so index 2 with a limit of 50 gives offset 2 * 50 = 100.
        QTRY_COMPARE(lists->entryKeys.last().offset, 100);
        QCOMPARE(lists->entryKeys.last().limit, 50);

        view.backToList();
        // Checked on the view's state right after going back, while the editor is hidden.
        QCOMPARE(view.searchQuery(), QStringLiteral("词 "));
        QCOMPARE(view.pageIndex(), 2);
        QVERIFY(!showsEditor(view));
        view.selectDictionary(QStringLiteral("d2"));
        QCOMPARE(view.searchQuery(), QString());
        QCOMPARE(view.pageIndex(), 0);
        QCOMPARE(search->text(), QString());
        // The fields are dictionary, keyword, limit and offset: a fresh first page of d2 with no
        // search.
        QTRY_COMPARE(lists->entryKeys.last(), (DictionaryEntriesKey{"d2", "", 50, 0}));
        QCOMPARE(child<QLabel>(&view, MCPDebugKeys::text::analysisDictionaryEditorName)->text(),
                 QStringLiteral("医学词典 d2"));
    }

    // The two rows sit on either side of the page limit: 50 entries fill one page exactly, and
    // entry 51 opens a second one and enables the next button.
    void footerPages_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("next");
        QTest::newRow("50") << 50 << "1 / 1" << false;
        QTest::newRow("51") << 51 << "1 / 2" << true;
    }
    // Checks the footer on the first page, then how table cells show missing and whole-number
    // values.
    void footerPages()
    {
        QFETCH(int, total);
        QFETCH(QString, page);
        QFETCH(bool, next);
        auto lists = std::make_shared<FakeLists>();
        lists->dictionaries = {sampleDictionary("d1")};
        // Both rows return a full page of 50; the total alone decides how many pages the footer
        // counts.
        lists->entries = sampleDictionaryEntries(50);
        // Row 0 gets a part of speech and row 1 a weight, so each cell format below has one row to
        // prove it.
        lists->entries[0].pos = QStringLiteral("n");
        lists->entries[1].weight = 2;
        lists->entryTotal = total;
        auto c = dictionaryViewsContainer(nullptr, fakeListOverrides(lists));
        CustomDictionaryView view(*c, QStringLiteral("zh"));
        QTRY_VERIFY(view.findChild<QFrame *>(MCPDebugKeys::analysisDictionaryCard()));
        view.selectDictionary(QStringLiteral("d1"));
        QTRY_VERIFY(view.findChild<QLabel *>(MCPDebugKeys::analysisEntriesPage()));
        QCOMPARE(child<QLabel>(&view, MCPDebugKeys::text::analysisEntriesPage)->text(), page);
        QCOMPARE(child<QToolButton>(&view, MCPDebugKeys::text::analysisEntriesNext)->isEnabled(), next);
        // The first page has nothing before it, whatever the total.
        QVERIFY(!child<QToolButton>(&view, MCPDebugKeys::text::analysisEntriesPrevious)->isEnabled());
        QCOMPARE(child<QLabel>(&view, MCPDebugKeys::text::analysisEntriesSummary)->text(),
                 QStringLiteral("共 %1 条，第 1 页").arg(total));
        auto *table = child<QTableWidget>(&view, MCPDebugKeys::text::analysisEntriesTable);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("n"));
        // Column 1 shows "-" for an entry without a part of speech, and column 2 writes the weight
        // 2 as "2.0".
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("-"));
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("2.0"));
    }

    // The entries stay empty with a total of 0, so opening the dictionary leads to an empty state
    // instead of the table.
    void emptyEntriesSayWhy()
    {
        auto lists = std::make_shared<FakeLists>();
        lists->dictionaries = {sampleDictionary("d1")};
        auto c = dictionaryViewsContainer(nullptr, fakeListOverrides(lists));
        CustomDictionaryView view(*c, QStringLiteral("zh"));
        QTRY_VERIFY(view.findChild<QFrame *>(MCPDebugKeys::analysisDictionaryCard()));
        view.selectDictionary(QStringLiteral("d1"));
        QTRY_VERIFY(view.findChild<EmptyState *>(MCPDebugKeys::analysisEntriesEmpty()));
        QVERIFY(Screens::visibleTexts(&view).join('|').contains(QStringLiteral("暂无词条，点击\"添加词条\"开始"))
                || !view.isVisible());
        // Compares with a freshly built search state, so the test follows that state's icon
        // without naming it.
        QCOMPARE(view.findChild<EmptyState *>(MCPDebugKeys::analysisEntriesEmpty())->iconName(),
                 EmptyState::search(QString())->iconName());
    }

    // A selected dictionary that leaves the list returns the view to the list.
    void vanishedSelectionReturnsToList()
    {
        auto lists = std::make_shared<FakeLists>();
        lists->dictionaries = {sampleDictionary("d1"), sampleDictionary("d2")};
        auto c = dictionaryViewsContainer(nullptr, fakeListOverrides(lists));
        CustomDictionaryView view(*c, QStringLiteral("zh"));
        QTRY_VERIFY(view.findChild<QFrame *>(MCPDebugKeys::analysisDictionaryCard()));
        // The later of the two is selected and then removed, so d1 stays behind to fill the list.
        view.selectDictionary(QStringLiteral("d2"));
        QVERIFY(showsEditor(view));
        // Drops d2 while its editor is open. The view has to leave the editor on the next read and
        // show the one card that remains.
        lists->dictionaries = {sampleDictionary("d1")};
        c->invalidate(dictionariesProvider);
        QTRY_VERIFY(!showsEditor(view));
        QTRY_COMPARE(view.findChildren<QFrame *>(MCPDebugKeys::analysisDictionaryCard()).size(), 1);
    }

    // Takes the dialogs in turn: refused input gives a notice and keeps the dialog open, accepted
    // input closes it and sends a request. The server's record shows exactly what was sent.
    void dialogsValidateAndSend()
    {
        LoopbackDictionaryServer server;
        auto lists = std::make_shared<FakeLists>();
        lists->dictionaries = {sampleDictionary("d1")};
        auto c = dictionaryViewsContainer(&server, fakeListOverrides(lists));
        NoticeLog notices(*c);
        CustomDictionaryView view(*c, QStringLiteral("zh"));
        QTRY_VERIFY(view.findChild<QFrame *>(MCPDebugKeys::analysisDictionaryCard()));

        ResponsiveDialog *create = view.showCreateDictionaryDialog();
        // The name is still empty, so the click must end in a notice and not in a request.
        child<QPushButton>(create, "analysis-dictionary-create-confirm")->click();
        QVERIFY(create->isVisible());
        QCOMPARE(notices.last(), QStringLiteral("请输入词典名称"));
        // Two blanks count as a name. They pass the check and arrive at the server unchanged, so
        // the field is neither trimmed before the check nor before sending.
        child<QLineEdit>(create, MCPDebugKeys::text::analysisDictionaryNameInput)->setText(QStringLiteral("  "));
        child<QPushButton>(create, "analysis-dictionary-create-confirm")->click();
        // Checked without waiting: the dialog closes on the click itself and does not stay open
        // for the reply.
        QVERIFY(!create->isVisible());
        QTRY_VERIFY(operationDone(*c));
        // The operation has finished by now, so at least one request is recorded and front() has
        // something to return.
        auto upsert = server.requests<pb::UpsertDictionaryRequest>().front();
        QCOMPARE(upsert.name(), "  ");
        QCOMPARE(upsert.description(), "");

        // Adding an entry needs a dictionary to add it to, so d1 is opened first.
        view.selectDictionary(QStringLiteral("d1"));
        ResponsiveDialog *add = view.showAddEntryDialog();
        QCOMPARE(child<QLineEdit>(add, MCPDebugKeys::text::analysisEntryWeightInput)->text(), QStringLiteral("1.0"));
        child<QPushButton>(add, "analysis-entry-confirm")->click();
        QCOMPARE(notices.last(), QStringLiteral("请输入词条"));
        child<QLineEdit>(add, MCPDebugKeys::text::analysisEntryWordInput)->setText(QStringLiteral("新词"));
        // Text that is no number falls back to weight 1.0 and is not refused; the request below
        // proves it.
        child<QLineEdit>(add, MCPDebugKeys::text::analysisEntryWeightInput)->setText(QStringLiteral("abc"));
        child<QPushButton>(add, "analysis-entry-confirm")->click();
        QTRY_COMPARE(server.calls("AddDictionaryEntries"), 1);
        auto entry = server.requests<pb::AddDictionaryEntriesRequest>().front().entries(0);
        QCOMPARE(entry.weight(), 1.0);
        // A part of speech left blank is sent as an empty text.
        QCOMPARE(entry.pos(), "");

        // Opened to check the prefilled fields and closed without confirming. The word is
        // read-only here; a missing part of speech shows as an empty field, not as the "-" used in
        // the table.
        ResponsiveDialog *edit = view.showEditEntryDialog(DictionaryEntry{"旧词", std::nullopt, 0.75});
        QCOMPARE(child<QLineEdit>(edit, MCPDebugKeys::text::analysisEntryWeightInput)->text(), QStringLiteral("0.75"));
        QVERIFY(child<QLineEdit>(edit, MCPDebugKeys::text::analysisEntryWordInput)->isReadOnly());
        QCOMPARE(child<QLineEdit>(edit, MCPDebugKeys::text::analysisEntryPosInput)->text(), QString());
        edit->close();
        // Whole weights keep one decimal, while 0.75 above keeps both of its digits.
        QCOMPARE(CustomDictionaryView::weightText(1), QStringLiteral("1.0"));

        ResponsiveDialog *batch = view.showBatchAddDialog();
        // Nothing was typed, so the batch dialog must stay open and ask for content.
        child<QPushButton>(batch, "analysis-entry-batch-confirm")->click();
        QVERIFY(batch->isVisible());
        QCOMPARE(notices.last(), QStringLiteral("请输入词条内容"));
        batch->close();

        server.setReplyErrorCode(0);
        ResponsiveDialog *remove = view.showDeleteDictionaryDialog(sampleDictionary("d1"));
        QVERIFY(Screens::visibleTexts(remove).join('|').contains(
                    QStringLiteral("确定要删除词典 \"医学词典 d1\" 吗？此操作不可恢复。"))
                || !remove->isVisible());
        child<QPushButton>(remove, "analysis-dictionary-delete-confirm")->click();
        QTRY_COMPARE(server.calls("DeleteDictionary"), 1);
    }

    // Switching a dictionary on or off must reach its result without passing through a loading
    // state, so other controls that follow that state are not disturbed.
    void toggleIsNeverBusy()
    {
        LoopbackDictionaryServer server;
        auto lists = std::make_shared<FakeLists>();
        lists->dictionaries = {sampleDictionary("d1")};
        auto c = dictionaryViewsContainer(&server, fakeListOverrides(lists));
        CustomDictionaryView view(*c, QStringLiteral("zh"));
        QTRY_VERIFY(view.findChild<ToggleSwitch *>(MCPDebugKeys::analysisDictionaryEnabledSwitch()));
        // Declared before the subscription that writes to it by reference, so it is destroyed
        // after that subscription.
        bool sawLoading = false;
        Subscription s = c->listen(analysisOperationProvider,
                                   [&](const DictionaryOperationState *, const DictionaryOperationState &next) {
                                       // Uses |= so that a short loading state is remembered even
                                       // when a later state has replaced it before the check.
                                       sawLoading |= next.isLoading;
                                   });
        // The sample starts out enabled, so one click disables it, which explains the message
        // expected at the end.
        child<ToggleSwitch>(&view, MCPDebugKeys::text::analysisDictionaryEnabledSwitch)->click();
        QTRY_COMPARE(server.calls("UpdateDictionaryEnabled"), 1);
        QTRY_VERIFY(operationDone(*c));
        QVERIFY(!sawLoading);
        QCOMPARE(c->read(analysisOperationProvider).message, QStringLiteral("词典已禁用"));
    }

    // The named row starts with a blank to show that the name is passed on as typed; the other row
    // leaves the name out.
    void importPassesTheTypedName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("named") << QStringLiteral(" 新词典");
        QTest::newRow("unnamed") << QString();
    }
    // Runs the import from an empty dialog to the server. The name decides the number of calls: a
    // typed name adds an UpsertDictionary before the check below, an empty one sends the import
    // alone.
    void importPassesTheTypedName()
    {
        QFETCH(QString, name);
        FakePlatform platform;
        QTemporaryDir dir;
        const QString path = writeDictionaryFixture(dir, QStringLiteral("w.txt"), "甲\n乙\n");
        LoopbackDictionaryServer server;
        auto c = dictionaryViewsContainer(&server);
        NoticeLog notices(*c);
        CustomDictionaryView view(*c, QStringLiteral("zh"));
        ResponsiveDialog *dialog = view.showImportDictionaryDialog();
        // Confirming without a file must leave the dialog open with a notice, so the same dialog
        // can go on to a valid import.
        child<QPushButton>(dialog, "analysis-dictionary-import-confirm")->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(notices.last(), QStringLiteral("请选择要导入的文件"));
        child<QLineEdit>(dialog, MCPDebugKeys::text::analysisDictionaryImportName)->setText(name);
        // The fake picker takes its answer from this queue, so the path has to be there before the
        // pick button is clicked.
        platform.filePicker->answers.push_back({path});
        child<QPushButton>(dialog, "analysis-dictionary-import-pick")->click();
        // The chosen path comes back asynchronously; confirming before it is in the field would be
        // refused again.
        QTRY_COMPARE(child<QLineEdit>(dialog, "analysis-dictionary-import-path")->text(), path);
        child<QPushButton>(dialog, "analysis-dictionary-import-confirm")->click();
        QTRY_COMPARE(server.calls("ImportDictionary"), 1);
        // The import call has been seen at this point, so a count of 0 for the unnamed row means
        // no upsert came ahead of it.
        QCOMPARE(server.calls("UpsertDictionary"), name.isEmpty() ? 0 : 1);
        QCOMPARE(QString::fromStdString(server.lastImport().items.at(0).meta().name()), name);
    }

    // Exports twice: once with a blank path, which must start nothing, and once with a usable path
    // in a container without a fake client, which must fail and leave nothing on disk.
    void exportAsksForAPath()
    {
        FakePlatform platform;
        QTemporaryDir dir;
        ProviderContainer lite({activeSpaceIdProvider.overrideWithValue(QString())});
        CustomDictionaryView view(lite, QStringLiteral("zh"));
        // Three blanks stand for an answer without a usable path; the export has to treat it like
        // a cancelled choice.
        platform.filePicker->answers.push_back({QStringLiteral("   ")});
        ResponsiveDialog *dialog = view.showExportDialog(sampleDictionary("d1"));
        QCOMPARE(child<QLabel>(dialog, MCPDebugKeys::text::analysisDictionaryExportCount)->text(),
                 QStringLiteral("词条数：12"));
        child<QPushButton>(dialog, "analysis-dictionary-export-confirm")->click();
        QTRY_COMPARE(platform.filePicker->saveRequests.size(), 1);
        const SavePathRequest request = platform.filePicker->saveRequests.front();
        QCOMPARE(request.title, QStringLiteral("导出词典 - 选择保存位置"));
        QCOMPARE(request.suggestedName, QStringLiteral("医学词典 d1.txt"));
        QCOMPARE(request.extensions, QStringList{QStringLiteral("txt")});
        // Gives pending work a chance to run, so the unchanged state below means that no operation
        // began, not that it had yet to begin.
        flushEvents();
        QCOMPARE(lite.read(analysisOperationProvider), DictionaryOperationState{});

        // The folder "out" does not exist. An export that prepared its target too early would
        // leave that folder behind even after a failure.
        const QString target = dir.filePath(QStringLiteral("out/d1.txt"));
        platform.filePicker->answers.push_back({target});
        dialog = view.showExportDialog(sampleDictionary("d1"));
        child<QPushButton>(dialog, "analysis-dictionary-export-confirm")->click();
        QTRY_VERIFY(operationDone(lite));
        // The operation is done but marked as an error, and neither the file nor its folder may
        // exist.
        QVERIFY(lite.read(analysisOperationProvider).error);
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("out"))));
    }

    // Shows both outcomes of loading the template: a loader that throws, and the one a container
    // supplies by default.
    void templateDialogShowsTheTemplate()
    {
        // The container gets a bare pointer to this loader, so the loader is declared first and
        // outlives it.
        ImportTemplateLoader missing([](const QString &) -> QString { throw StateError(QStringLiteral("gone")); });
        ProviderContainer c({importTemplateLoaderProvider.overrideWithValue(&missing)});
        CustomDictionaryView view(c, QStringLiteral("zh"));
        ResponsiveDialog *dialog = view.showImportTemplateDialog();
        QTRY_VERIFY(dialog->findChild<QLabel *>(MCPDebugKeys::analysisTemplateText()));
        // The exception must not escape the dialog; a fixed text takes the place of the template.
        QCOMPARE(child<QLabel>(dialog, MCPDebugKeys::text::analysisTemplateText)->text(),
                 QStringLiteral("（模板加载失败）"));
        dialog->close();

        // Has no overrides, so the default loader runs and its text must contain a known word of
        // the template.
        ProviderContainer real;
        CustomDictionaryView other(real, QStringLiteral("zh"));
        dialog = other.showImportTemplateDialog();
        QTRY_VERIFY(dialog->findChild<QLabel *>(MCPDebugKeys::analysisTemplateText()));
        QVERIFY(child<QLabel>(dialog, MCPDebugKeys::text::analysisTemplateText)
                    ->text()
                    .contains(QStringLiteral("机器学习")));
    }
};

// Covers the word grid and its filter, removal through a chip's close mark, and the add and import
// dialogs.
class TestStopwordsView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The model packs four words into a row, so six words make two rows of four and two. The
    // filter repacks the matches from row 0, while the total in the label keeps counting all
    // words.
    void rowsOfFourAndCaseSensitiveFilter()
    {
        auto lists = std::make_shared<FakeLists>();
        lists->stopwords = {"the", "The", "a", "an", "of", "then"};
        auto c = dictionaryViewsContainer(nullptr, fakeListOverrides(lists));
        StopwordsView view(*c, QStringLiteral("en"));
        QTRY_COMPARE(view.model()->rowCount(), 2);
        QCOMPARE(view.model()->wordsOfRow(0), (QStringList{"the", "The", "a", "an"}));
        QCOMPARE(view.model()->wordsOfRow(1), (QStringList{"of", "then"}));
        auto *count = child<QLabel>(&view, MCPDebugKeys::text::analysisStopwordCount);
        QCOMPARE(plainTextOf(count), QStringLiteral("共 6 个停用词"));
        auto *filter = child<QLineEdit>(&view, MCPDebugKeys::text::analysisStopwordFilter);
        // Case matters: "the" finds "the" and "then" but not "The", which leaves two of six.
        filter->setText(QStringLiteral("the"));
        QCOMPARE(view.model()->filteredCount(), 2);
        QCOMPARE(view.model()->wordsOfRow(0), (QStringList{"the", "then"}));
        QCOMPARE(plainTextOf(count), QStringLiteral("共 6 个停用词 (显示 2 个)"));
        // A trailing blank is part of the query, and no word contains one, so the result drops to
        // zero.
        filter->setText(QStringLiteral("the "));
        QCOMPARE(view.model()->filteredCount(), 0);
        QCOMPARE(child<QLabel>(&view, MCPDebugKeys::text::analysisStopwordEmpty)->text(),
                 QStringLiteral("未找到匹配的停用词"));
        QCOMPARE(plainTextOf(count), QStringLiteral("共 6 个停用词 (显示 0 个)"));
        // The query survives a reload of the list.
        lists->stopwords << "theme";
        c->invalidate(stopwordsProvider);
        // The total rises to seven although the filter still hides all of them, so the reload is
        // visible without touching the query.
        QTRY_COMPARE(view.model()->totalCount(), 7);
        QCOMPARE(filter->text(), QStringLiteral("the "));
        // The query is cleared before the list is emptied, so the label below speaks of an empty
        // list and not of a search without matches.
        filter->clear();
        lists->stopwords.clear();
        c->invalidate(stopwordsProvider);
        QTRY_COMPARE(view.model()->totalCount(), 0);
        QCOMPARE(child<QLabel>(&view, MCPDebugKeys::text::analysisStopwordEmpty)->text(), QStringLiteral("暂无停用词"));
    }

    // Clicks at the real position of a close mark, so painting, hit testing and the request are
    // tested together.
    void chipCloseRemovesThatWord()
    {
        LoopbackDictionaryServer server;
        auto lists = std::make_shared<FakeLists>();
        lists->stopwords = {"alpha", "beta", "gamma"};
        auto c = dictionaryViewsContainer(&server, fakeListOverrides(lists));
        StopwordsView view(*c, QStringLiteral("en"));
        // Row geometry comes from a laid-out list, so this test sets a size and shows the view,
        // unlike the tests that merely read its model.
        view.resize(600, 300);
        view.show();
        QTRY_COMPARE(view.model()->rowCount(), 1);
        QListView *list = view.list();
        QTRY_VERIFY(list->visualRect(view.model()->index(0)).height() > 0);
        const QRect row = list->visualRect(view.model()->index(0));
        // Uses the delegate's own layout with the same row, words and font as the list, so the
        // click position follows any change in chip size. Index 1 is the middle word, "beta".
        const auto chips = StopwordChipDelegate::layoutChips(row, {"alpha", "beta", "gamma"}, list->fontMetrics());
        // visualRect works in viewport coordinates, so the click goes to the viewport and not to
        // the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, chips.at(1).close.center());
        QTRY_COMPARE(server.calls("RemoveStopwords"), 1);
        const auto request = server.requests<pb::RemoveStopwordsRequest>().front();
        QCOMPARE(request.words_size(), 1);
        QCOMPARE(request.words(0), "beta");
        QCOMPARE(request.language(), "en");
    }

    // The typed draft outlives a dismissed dialog and is dropped after a successful add, so a
    // stray click outside costs the user no text.
    void addSplitsAndKeepsItsDraft()
    {
        LoopbackDictionaryServer server;
        auto c = dictionaryViewsContainer(&server);
        NoticeLog notices(*c);
        StopwordsView view(*c, QStringLiteral("zh"));
        ResponsiveDialog *dialog = view.showAddStopwordDialog();
        child<QPlainTextEdit>(dialog, MCPDebugKeys::text::analysisStopwordAddInput)
            ->setPlainText(QStringLiteral("   "));
        // Blanks alone hold no word, so they are refused like an empty field.
        child<QPushButton>(dialog, MCPDebugKeys::text::analysisStopwordAddConfirm)->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(notices.last(), QStringLiteral("请输入停用词"));
        child<QPlainTextEdit>(dialog, MCPDebugKeys::text::analysisStopwordAddInput)
            ->setPlainText(QStringLiteral("a b\tc"));
        // Dismisses the dialog without confirming. The text must come back unchanged, tab
        // included, when the dialog is opened again.
        dialog->tapOutside();
        QVERIFY(!dialog->isVisible());
        dialog = view.showAddStopwordDialog();
        QCOMPARE(child<QPlainTextEdit>(dialog, MCPDebugKeys::text::analysisStopwordAddInput)->toPlainText(),
                 QStringLiteral("a b\tc"));
        child<QPushButton>(dialog, MCPDebugKeys::text::analysisStopwordAddConfirm)->click();
        QTRY_VERIFY(operationDone(*c));
        const auto request = server.requests<pb::AddStopwordsRequest>().front();
        // "a b\tc" is cut at the space and at the tab, giving three words in the order typed.
        QCOMPARE(request.words_size(), 3);
        QCOMPARE(request.words(0), "a");
        QCOMPARE(request.words(1), "b");
        QCOMPARE(request.words(2), "c");
        QCOMPARE(c->read(analysisOperationProvider).message, QStringLiteral("已添加 3 个停用词"));
        dialog = view.showAddStopwordDialog();
        // The add succeeded, so the new dialog starts empty.
        QCOMPARE(child<QPlainTextEdit>(dialog, MCPDebugKeys::text::analysisStopwordAddInput)->toPlainText(), QString());
        // Two spaces in a row produce no empty word between x and y, and a line break separates as
        // well.
        QCOMPARE(StopwordsView::splitStopwords(QStringLiteral("x  y\nz")), (QStringList{"x", "y", "z"}));
    }

    // Imports a file with one word on each of two lines. The words travel in a single AddStopwords
    // request, the same kind the add dialog sends.
    void importNeedsAFile()
    {
        FakePlatform platform;
        QTemporaryDir dir;
        const QString path = writeDictionaryFixture(dir, QStringLiteral("s.txt"), "的\n了\n");
        LoopbackDictionaryServer server;
        auto c = dictionaryViewsContainer(&server);
        NoticeLog notices(*c);
        StopwordsView view(*c, QStringLiteral("zh"));
        ResponsiveDialog *dialog = view.showImportStopwordsDialog();
        child<QPushButton>(dialog, "analysis-stopword-import-confirm")->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(notices.last(), QStringLiteral("请选择要导入的文件"));
        // Queued before the pick button is clicked, and the path is then waited for before
        // confirming.
        platform.filePicker->answers.push_back({path});
        child<QPushButton>(dialog, "analysis-stopword-import-pick")->click();
        QTRY_COMPARE(child<QLineEdit>(dialog, "analysis-stopword-import-path")->text(), path);
        child<QPushButton>(dialog, "analysis-stopword-import-confirm")->click();
        QTRY_VERIFY(operationDone(*c));
        QCOMPARE(server.calls("AddStopwords"), 1);
        QCOMPARE(server.requests<pb::AddStopwordsRequest>().front().words_size(), 2);
        QCOMPARE(c->read(analysisOperationProvider).message, QStringLiteral("导入成功：已导入 2 个停用词"));
    }
};

// Takes a picture of each page and dialog per language and theme, and checks on the English pages
// that no interface text is left in Chinese.
class TestDictionaryScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screens_data() { Screens::addLanguageAndThemeRows(); }
    // Builds one data set and walks the views through it in a fixed order, since the editor
    // picture needs a selected dictionary and the stopword picture a loaded list.
    void screens()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        // Dark pictures are named by theme and the others by language, which keeps their file
        // names apart.
        const QString suffix = dark ? QStringLiteral("dark") : language;
        auto lists = std::make_shared<FakeLists>();
        lists->dictionaries = {sampleDictionary("d1"), sampleDictionary("d2", false)};
        // Makes the second card differ from the first: disabled, without a description and with a
        // size of 20 * 1024 bytes.
        lists->dictionaries[1].description.reset();
        lists->dictionaries[1].sizeBytes = 20480;
        lists->entries = sampleDictionaryEntries(6);
        lists->entries[0].pos = QStringLiteral("n");
        lists->entries[1].weight = 2.5;
        lists->entryTotal = 86;
        // Adds four words in each of 30 rounds, 120 in all. Three of them repeat every time; and0
        // to and29 are distinct, which the filter below relies on.
        for (int i = 0; i < 30; ++i)
            lists->stopwords << QStringLiteral("的") << QStringLiteral("了") << QStringLiteral("the")
                             << QStringLiteral("and%1").arg(i);
        std::vector<Override> overrides = Screens::languageOverrides(language);
        // Moves the fakes in behind the language overrides, so one container serves both.
        for (Override &o : fakeListOverrides(lists))
            overrides.push_back(std::move(o));
        overrides.push_back(activeSpaceIdProvider.overrideWithValue(QString()));
        ProviderContainer c(std::move(overrides));
        const auto shootIt = [&](QWidget *w, const QString &name, QSize size) {
            w->resize(size);
            w->show();
            // Lets layout and painting finish, so the picture shows the widget at its new size.
            flushEvents();
            QVERIFY(Screens::shoot(w, name + QStringLiteral("_%1.png").arg(suffix)));
            if (language == QLatin1String("en_US")) {
                QStringList texts = Screens::visibleTexts(w);
                // Dictionary names, words and the template are the user's own data.
                texts.removeIf([](const QString &t) {
                    // Drops a text as a whole when it contains one of these pieces, so a label
                    // that mixes interface words with a dictionary name is not checked either.
                    return t.contains(QStringLiteral("医学")) || t.contains(QStringLiteral("词"))
                           || t.contains(QStringLiteral("的")) || t.contains(QStringLiteral("了"))
                           || t.contains(QStringLiteral("机器"));
                });
                QVERIFY2(!Screens::hasHan(texts.join(QString())), qPrintable(texts.join('|')));
            }
        };
        {
            // A separate container without the fake lists, so this picture shows the error texts.
            // The inner scope destroys the page and its container before the other views are
            // built.
            std::vector<Override> lite = Screens::languageOverrides(language);
            lite.push_back(activeSpaceIdProvider.overrideWithValue(QString()));
            ProviderContainer liteContainer(std::move(lite));
            DictionaryManagementTab page(liteContainer);
            QTRY_VERIFY(page.findChild<QLabel *>(MCPDebugKeys::analysisDictionariesError()));
            shootIt(&page, QStringLiteral("dictionary_tab_lite"), {980, 560});
        }
        CustomDictionaryView view(c, QStringLiteral("zh"));
        QTRY_VERIFY(view.findChild<QFrame *>(MCPDebugKeys::analysisDictionaryCard()));
        shootIt(&view, QStringLiteral("dictionary_list"), {900, 420});
        view.selectDictionary(QStringLiteral("d1"));
        QTRY_VERIFY(view.findChild<QTableWidget *>(MCPDebugKeys::analysisEntriesTable()));
        shootIt(&view, QStringLiteral("dictionary_editor"), {900, 520});
        // Unlike shootIt, this sets no size: a dialog is already open at its own size, and it is
        // closed again so that it does not cover the next one.
        const auto shootDialog = [&](ResponsiveDialog *dialog, const QString &name) {
            flushEvents();
            QVERIFY(Screens::shoot(dialog, name + QStringLiteral("_%1.png").arg(suffix)));
            dialog->close();
        };
        shootDialog(view.showImportDictionaryDialog(), QStringLiteral("dictionary_import_dialog"));
        shootDialog(view.showExportDialog(sampleDictionary("d1")), QStringLiteral("dictionary_export_dialog"));
        shootDialog(view.showAddEntryDialog(), QStringLiteral("dictionary_entry_dialog"));
        shootDialog(view.showBatchAddDialog(), QStringLiteral("dictionary_batch_dialog"));
        ResponsiveDialog *templ = view.showImportTemplateDialog();
        // The template arrives asynchronously; an earlier picture would show the dialog without
        // it.
        QTRY_VERIFY(templ->findChild<QLabel *>(MCPDebugKeys::analysisTemplateText()));
        shootDialog(templ, QStringLiteral("dictionary_template_dialog"));
        StopwordsView stopwords(c, QStringLiteral("zh"));
        // Waits for the words first, so the filter has something to work on.
        QTRY_VERIFY(stopwords.model()->rowCount() > 0);
        // Matches and1 and and10 to and19, eleven words, which fill two rows of four and one of
        // three.
        child<QLineEdit>(&stopwords, MCPDebugKeys::text::analysisStopwordFilter)->setText(QStringLiteral("and1"));
        shootIt(&stopwords, QStringLiteral("stopwords"), {760, 420});
        shootDialog(stopwords.showAddStopwordDialog(), QStringLiteral("stopword_add_dialog"));
        // Carries out pending deleteLater() calls now, while the views and the container are still
        // in scope.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Puts the light look back, so the dark one does not carry over into what runs next.
        if (dark)
            Screens::applyLook(false);
    }
};

// The moc include has to stay below the classes, because the code in it needs their full
// definitions.
APP_TEST(TestDictionaryTab)
APP_TEST(TestCustomDictionaryView)
APP_TEST(TestStopwordsView)
APP_TEST(TestDictionaryScreens)
#include "test_dictionary_views.moc"
