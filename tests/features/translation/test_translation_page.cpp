/*
 * Drives the translation page the way a user would, by clicking its widgets, and then checks both
 * what is displayed and what the providers hold. The ProviderContainer is the state shared by the
 * page and the notifiers that a test calls directly, and the overrides given at its construction
 * decide whether a fake service answers the requests. A container is always declared before its
 * page, so the page is destroyed first. Results that arrive through the event loop are awaited
 * with QTRY macros, settleTranslationEvents or waitForTask before they are asserted.
 */
#include "base/errors.h"
#include "core/debug/keys/translation.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/widgets/access/permission_blocked_view.h"
#include "core/widgets/controls/segmented_button.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "features/translation/presentation/providers/file_translation_notifier.h"
#include "features/translation/presentation/providers/text_translation_notifier.h"
#include "features/translation/ui/pages/translation_page.h"
#include "features/translation/ui/widgets/text_translation_tab.h"
#include "features/translation/ui/widgets/translation_history_panel.h"
#include "features/translation/ui/widgets/translation_selectors.h"

#include "features/translation/translation_test_fakes.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

// The parts tests reach, found among the view's children.
TranslationHistoryPanel *historyPanel(const QWidget *view)
{
    // The search goes by type alone and through all descendants, and returns null if there is no
    // match. With several panels below the view the first one found would win.
    return view->findChild<TranslationHistoryPanel *>();
}

LanguagePairSelector *languagePairSelector(const QWidget *view)
{
    return view->findChild<LanguagePairSelector *>();
}

TranslationModeSelector *modeSelector(const QWidget *view)
{
    return view->findChild<TranslationModeSelector *>();
}

QLabel *detectedChip(const QWidget *view)
{
    // The lookup goes by object name. The caller passes a single card instead of the page, so that
    // the chip found belongs to that card.
    return view->findChild<QLabel *>(MCPDebugKeys::translationDetectedLanguage());
}

QPushButton *translateButton(const QWidget *view)
{
    return view->findChild<QPushButton *>(MCPDebugKeys::translationTranslateAll());
}

QWidget *languageBar(const QWidget *view)
{
    return view->findChild<QWidget *>(MCPDebugKeys::translationLanguageBar());
}

QWidget *modeBar(const QWidget *view)
{
    return view->findChild<QWidget *>(MCPDebugKeys::translationModeBar());
}

// Starts from a logged-out session and appends the extra overrides. The list is taken by value, so
// its elements can be moved out without touching the caller's.
std::vector<Override> baseOverrides(std::vector<Override> extra = {})
{
    std::vector<Override> overrides{isLoggedInProvider.overrideWithValue(false)};
    for (Override &o : extra)
        overrides.push_back(std::move(o));
    return overrides;
}

std::unique_ptr<TranslationPage> openPage(ProviderContainer &container, int width = 1280, int height = 820)
{
    // The size is set before show(), so the first visible layout is already the one for the
    // requested width. Processing events once handles what is pending at that moment; it does not
    // wait for providers that load asynchronously, which is why tests poll for those afterwards.
    auto page = std::make_unique<TranslationPage>(container);
    page->resize(width, height);
    page->show();
    QCoreApplication::processEvents();
    return page;
}

TextTranslationTab *textTab(TranslationPage &page)
{
    // Yields null when the current tab holds another kind of content, and tests use that to tell
    // that the text tab is not the one shown.
    return qobject_cast<TextTranslationTab *>(page.currentTabContent());
}

QString lastInfo(ProviderContainer &container)
{
    // The provider holds an optional event. An empty string stands for no feedback, so comparing
    // with an expected message also fails when nothing was reported.
    const std::optional<AppFeedbackEvent> event = container.read(appFeedbackProvider);
    return event ? event->message : QString();
}

ProviderDetail providerNamed(const QString &id)
{
    // The name is the id in upper case, so p1 is named P1. A check against p1 therefore cannot
    // pass by reading the name where the id is meant.
    ProviderDetail provider;
    provider.id = id;
    provider.name = id.toUpper();
    provider.enabled = true;
    return provider;
}

} // namespace

// Qt Test runs the private slots one after another, with initTestCase once before all others and
// screenshots_data as the source of rows for screenshots. Each test builds its own container, so
// provider state does not carry over; the applied look is set outside the containers and does.
class TestTranslationPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Screens::applyLook(); }

    void opensOnTheTextTabWithBothBarsAndTheIndicator()
    {
        ProviderContainer container(baseOverrides());
        auto page = openPage(container);
        // The language list loads asynchronously, so the test polls until it has a value before it
        // examines the page.
        QTRY_VERIFY(container.read(supportedLanguagesProvider).hasValue());
        QCOMPARE(page->tabBar()->count(), 4);
        QCOMPARE(page->currentTab(), 0);
        QVERIFY(textTab(*page));
        QVERIFY(modeBar(page.get())->isVisible());
        QVERIFY(languageBar(page.get())->isVisible());
        QVERIFY(!page->blockedView());
        QVERIFY(Screens::visibleTexts(page.get()).contains(QStringLiteral("未连接")));
        // Wide: the tabs fill the bar.
        QVERIFY(page->tabBar()->expanding());

        page->selectTab(3);
        // The bars are looked up again and must still exist here: they are hidden on this tab, not
        // deleted. A lookup that returned null would crash the test instead of failing it.
        QVERIFY(!modeBar(page.get())->isVisible());
        QVERIFY(!languageBar(page.get())->isVisible());
        QVERIFY(!textTab(*page));

        // The file languages change while the bar is hidden. Opening tab 1 must then show fr and
        // de, which proves that the selector reads the file state on that tab and has not kept the
        // values of the text tab.
        container.notifier(fileTranslationProvider).setSourceLanguage(QStringLiteral("fr"));
        container.notifier(fileTranslationProvider).setTargetLanguage(QStringLiteral("de"));
        page->selectTab(1);
        QVERIFY(modeBar(page.get())->isVisible());
        QVERIFY(languageBar(page.get())->isVisible());
        // This pointer is kept over the following tab changes, so the test relies on one selector
        // serving tabs 0, 1 and 2 instead of being rebuilt for each.
        LanguagePairSelector *pair = languagePairSelector(page.get());
        QCOMPARE(pair->sourceDropdown()->comboBox()->currentData().toString(), QStringLiteral("fr"));
        QCOMPARE(pair->targetDropdown()->comboBox()->currentData().toString(), QStringLiteral("de"));
        QVERIFY(!pair->swapButton()->isEnabled());
        QCOMPARE(pair->swapButton()->toolTip(), QStringLiteral("无法交换（源语言为自动检测）"));
        page->selectTab(2);
        QVERIFY(!pair->swapButton()->isEnabled());
        page->selectTab(0);
        QVERIFY(pair->swapButton()->isEnabled());
        QCOMPARE(pair->swapButton()->toolTip(), QStringLiteral("交换语言"));
    }

    void narrowWidthsScrollTheTabsAndShowAnIcon()
    {
        ProviderContainer container(baseOverrides());
        auto page = openPage(container, 560, 700);
        // At 560 pixels the tabs keep their own width and scroll, where the page of 1280 pixels
        // stretches them over the bar.
        QVERIFY(!page->tabBar()->expanding());
        QVERIFY(page->tabBar()->usesScrollButtons());
        // The cast succeeds only if the narrow indicator is a tool button. Its text moves to the
        // tooltip, since an icon alone would not say that the page is disconnected.
        auto *icon = qobject_cast<QToolButton *>(page->connectionIndicator());
        QVERIFY(icon);
        QCOMPARE(icon->toolTip(), QStringLiteral("未连接"));
        QVERIFY(!icon->isEnabled());
        TextTranslationTab *tab = textTab(*page);
        QVERIFY(!tab->isWideLayout());
        // Without results the history follows the texts directly.
        QVERIFY(!tab->resultColumn()->isVisible());
        QVERIFY(historyPanel(tab)->isVisible());
    }

    void languageListsAndAStoredCodeMissingFromThem()
    {
        ProviderContainer container(baseOverrides());
        // The unknown code is stored before the page opens, so the dropdown has to cope with it
        // while it is being built.
        container.notifier(textTranslationProvider).setTargetLanguage(QStringLiteral("xx"));
        auto page = openPage(container);
        LanguagePairSelector *pair = languagePairSelector(page.get());
        QComboBox *source = pair->sourceDropdown()->comboBox();
        QComboBox *target = pair->targetDropdown()->comboBox();
        // The source list has one entry more than the target list: automatic detection comes first
        // and is offered only as a source, which gives 1 + 13 = 14.
        QCOMPARE(source->count(), 14);
        QCOMPARE(source->itemData(0).toString(), QStringLiteral("auto"));
        QCOMPARE(target->count(), 13);
        QVERIFY(target->findData(QStringLiteral("auto")) < 0);
        // The dropdown falls back to displaying an entry it has, while the provider keeps xx.
        // Opening the page must not overwrite a stored setting just because it cannot be
        // displayed.
        QCOMPARE(target->currentText(), QStringLiteral("中文"));
        QCOMPARE(container.read(textTranslationProvider).targetLanguage, QStringLiteral("xx"));

        // Emitting activated stands in for a choice by the user. Calling setCurrentIndex would not
        // emit this signal, so the selector would not take it for a choice.
        target->activated(target->findData(QStringLiteral("ja")));
        QCOMPARE(container.read(textTranslationProvider).targetLanguage, QStringLiteral("ja"));
        // ja moves from target to source. No source was picked in this test, so the en that
        // becomes the target results from swapping with the default source.
        pair->swapButton()->click();
        QCOMPARE(container.read(textTranslationProvider).sourceLanguage, QStringLiteral("ja"));
        QCOMPARE(container.read(textTranslationProvider).targetLanguage, QStringLiteral("en"));
        QCOMPARE(source->currentData().toString(), QStringLiteral("ja"));
    }

    // Three blocks, each with its own container because the overrides are passed at construction:
    // the default provider list, a list of two, and a list that fails to load.
    void providerPickerFollowsTheProviderList()
    {
        {
            ProviderContainer container(baseOverrides());
            auto page = openPage(container);
            // The picker is absent outside llm mode, not merely hidden, so the accessor returns
            // null before the first click and again after switching back to plugin.
            QVERIFY(!modeSelector(page.get())->providerPicker());
            modeSelector(page.get())->segments()->segment(QStringLiteral("llm"))->click();
            QCOMPARE(container.read(translationModeProvider), TranslationMode::llm);
            QVERIFY(modeSelector(page.get())->providerPicker());
            // The list arrives later than the picker itself, so the message for an empty list is
            // polled for.
            QTRY_VERIFY(Screens::visibleTexts(page.get()).contains(QStringLiteral("无可用 LLM Provider")));
            modeSelector(page.get())->segments()->segment(QStringLiteral("plugin"))->click();
            QVERIFY(!modeSelector(page.get())->providerPicker());
        }
        {
            ProviderContainer container(
                baseOverrides({llmProviderListProvider.overrideWithValue({providerNamed("p1"), providerNamed("p2")})}));
            container.notifier(translationModeProvider).set(TranslationMode::llm);
            auto page = openPage(container);
            // The combo may not exist until the list has loaded. The lookup sits inside the polled
            // condition, so it is repeated on every attempt and leaves the found pointer for the
            // checks below.
            QComboBox *combo = nullptr;
            QTRY_VERIFY((combo = page->findChild<QComboBox *>(MCPDebugKeys::translationLlmProvider()))
                        && combo->isVisible());
            QCOMPARE(combo->count(), 2);
            QCOMPARE(combo->currentData().toString(), QStringLiteral("p1"));
            // p1 is displayed as the first entry, but no configuration has been stored. Displaying
            // a default does not count as a choice; only the activation below writes one.
            QVERIFY(!container.read(llmTranslationConfigProvider));
            // Index 1 is p2. The signal alone does not move the combo's current index, so finding
            // p2 as current data afterwards shows that the selection was updated in response.
            combo->activated(1);
            QCOMPARE(container.read(llmTranslationConfigProvider), std::optional(LLMTranslationConfig{"p2"}));
            QCOMPARE(combo->currentData().toString(), QStringLiteral("p2"));
        }
        {
            ProviderContainer container(
                baseOverrides({llmProviderListProvider.overrideWith([](Ref &) -> QCoro::Task<QList<ProviderDetail>> {
                    // The co_return after the throw is never reached, but it makes the lambda a
                    // coroutine. The exception is thereby stored in the returned task and surfaces
                    // as a failed load, instead of escaping from the call itself.
                    throw StateError(QStringLiteral("gRPC service unavailable"));
                    co_return {};
                })}));
            container.notifier(translationModeProvider).set(TranslationMode::llm);
            auto page = openPage(container);
            QLabel *error = nullptr;
            QTRY_VERIFY((error = page->findChild<QLabel *>(MCPDebugKeys::translationLlmProviderError()))
                        && error->isVisible());
            // Only the fixed prefix is compared; the rest of the tooltip depends on the error.
            QVERIFY(error->toolTip().startsWith(QStringLiteral("加载 Provider 失败: ")));
        }
    }

    void unauthenticatedLanguageListBlocksThePage()
    {
        ProviderContainer container(
            baseOverrides({supportedLanguagesProvider.overrideWith([](Ref &) -> QCoro::Task<QList<LanguageInfo>> {
                throw StateError(QStringLiteral("UNAUTHENTICATED"));
                co_return {};
            })}));
        auto page = openPage(container);
        // The failure is delivered through the task, so the blocked view is polled for. The tab
        // bar and the indicator still exist afterwards and are only hidden.
        QTRY_VERIFY(page->blockedView());
        QVERIFY(page->blockedView()->isVisible());
        QVERIFY(!page->tabBar()->isVisible());
        QVERIFY(!page->connectionIndicator()->isVisible());
    }

    void translateButtonCountsAndStates()
    {
        FakeTranslationService fake;
        // Batch requests stay unanswered until the test completes them, which holds the page in
        // its busy state long enough to examine it.
        fake.client->holdBatches = true;
        ProviderContainer container(baseOverrides({fake.override()}));
        auto page = openPage(container);
        TextTranslationTab *tab = textTab(*page);
        QPushButton *button = translateButton(tab);
        // One card is already there, but its text is empty and does not count. The button is
        // nevertheless enabled, so the click below tests that translating nothing is harmless: the
        // whole state stays equal and no request goes out.
        QCOMPARE(button->text(), QStringLiteral("翻译全部（0 条）"));
        QVERIFY(button->isEnabled());
        const TextTranslationState before = container.read(textTranslationProvider);
        button->click();
        settleTranslationEvents();
        QCOMPARE(container.read(textTranslationProvider), before);
        QCOMPARE(fake.client->batchRequests.size(), 0);

        QCOMPARE(tab->cards().size(), 1);
        // The last remaining card cannot be deleted, so there is always one to type into. Adding a
        // second card enables deletion on both.
        QVERIFY(!tab->cards().at(0)->deleteButton()->isEnabled());
        tab->addButton()->click();
        settleTranslationEvents();
        QCOMPARE(tab->cards().size(), 2);
        QVERIFY(tab->cards().at(0)->deleteButton()->isEnabled());
        QVERIFY(tab->cards().at(1)->deleteButton()->isEnabled());
        // Setting the text of an editor updates the provider and the button's count at once, so
        // these checks need no wait.
        tab->cards().at(0)->editor()->setPlainText(QStringLiteral("hello"));
        tab->cards().at(1)->editor()->setPlainText(QStringLiteral("world"));
        QCOMPARE(container.read(textTranslationProvider).texts, (QStringList{"hello", "world"}));
        QCOMPARE(button->text(), QStringLiteral("翻译全部（2 条）"));

        button->click();
        // The request has reached the fake and is held there. The button is disabled against a
        // second run, while the editors stay usable.
        QTRY_COMPARE(fake.client->heldBatches.count(), 1);
        QCOMPARE(button->text(), QStringLiteral("翻译中…"));
        QVERIFY(!button->isEnabled());
        QVERIFY(tab->findChild<QWidget *>(MCPDebugKeys::translationResultBusy())->isVisible());
        QVERIFY(tab->cards().at(0)->editor()->isEnabled());
        // Answers the first held batch with one result per text, in order. The language given with
        // the answer is what makes the chip visible on the card.
        fake.client->heldBatches.complete(0, batchAnswerOf({QStringLiteral("r1"), QStringLiteral("r2")}, "en"));
        QTRY_VERIFY(!container.read(textTranslationProvider).isTranslating);
        settleTranslationEvents();
        QCOMPARE(tab->cards().at(0)->resultText(), QStringLiteral("r1"));
        QVERIFY(detectedChip(tab->cards().at(0))->isVisible());

        // Copied text is read back from this object's clipboard. Copying everything joins the
        // results with an empty line, r1 and r2 becoming "r1\n\nr2", and reports another message
        // than copying one card.
        FakePlatform platform;
        tab->copyAllButton()->click();
        QCOMPARE(platform.clipboard->currentText, QStringLiteral("r1\n\nr2"));
        QCOMPARE(lastInfo(container), QStringLiteral("已复制全部译文"));
        tab->cards().at(1)->findChild<QToolButton *>(MCPDebugKeys::translationCardCopy())->click();
        QCOMPARE(platform.clipboard->currentText, QStringLiteral("r2"));
        QCOMPARE(lastInfo(container), QStringLiteral("已复制"));

        // Removing the first text leaves the second card with its own result.
        tab->cards().at(0)->deleteButton()->click();
        settleTranslationEvents();
        QCOMPARE(tab->cards().size(), 1);
        QCOMPARE(tab->cards().at(0)->editor()->toPlainText(), QStringLiteral("world"));
        QCOMPARE(tab->cards().at(0)->resultText(), QStringLiteral("r2"));
    }

    void liteFailureShowsTheErrorBand()
    {
        // No translation service is overridden here, so the request fails and the error path runs
        // without a fake.
        ProviderContainer container(baseOverrides());
        container.notifier(textTranslationProvider).updateText(0, QStringLiteral("hello"));
        auto page = openPage(container);
        TextTranslationTab *tab = textTab(*page);
        translateButton(tab)->click();
        QTRY_VERIFY(tab->errorBar()->isVisible());
        QVERIFY(tab->errorLabel()->text().startsWith(QStringLiteral("翻译失败: ")));
        // The button is available again after the failure, so the same text can be retried.
        QVERIFY(translateButton(tab)->isEnabled());
        QVERIFY(tab->findChild<QLabel *>(MCPDebugKeys::translationResultsPlaceholder())->isVisible());
        // Editing any text dismisses the error at once, since it belonged to the earlier attempt.
        tab->cards().at(0)->editor()->setPlainText(QStringLiteral("hello!"));
        QVERIFY(!tab->errorBar()->isVisible());
    }

    void historyPanelStates()
    {
        FakeTranslationService fake;
        ProviderContainer container(baseOverrides({fake.override()}));
        auto page = openPage(container);
        TranslationHistoryPanel *history = historyPanel(textTab(*page));
        QVERIFY(Screens::visibleTexts(history).contains(QStringLiteral("暂无翻译历史")));
        // With no records the header is not created at all, so the lookup returns null.
        QVERIFY(!history->findChild<QWidget *>(MCPDebugKeys::translationHistoryHeader()));

        // The texts go in through the notifier instead of the editors, so the panel has to follow
        // the provider's changes.
        auto &notifier = container.notifier(textTranslationProvider);
        notifier.updateText(0, QStringLiteral("a"));
        notifier.addText();
        notifier.updateText(1, QStringLiteral("b"));
        waitForTask(notifier.translate());
        settleTranslationEvents();
        QTRY_VERIFY(history->findChild<QLabel *>(MCPDebugKeys::translationHistoryTitle()));
        const QStringList texts = Screens::visibleTexts(history);
        QVERIFY2(texts.contains(QStringLiteral("翻译历史（2 条）")), qPrintable(texts.join('|')));
        // Every record displays its duration, so two translated texts give two matches although
        // they went out in one run.
        QCOMPARE(texts.count(QStringLiteral("0ms")), 2);

        FakePlatform platform;
        // findChild returns the first copy button, and T:a shows that it belongs to the record of
        // text a.
        history->findChild<QToolButton *>(MCPDebugKeys::translationHistoryCopy())->click();
        QCOMPARE(platform.clipboard->currentText, QStringLiteral("T:a"));
        history->findChild<QPushButton *>(MCPDebugKeys::translationHistoryClear())->click();
        settleTranslationEvents();
        // The provider is emptied first and the panel follows, so only the panel's message is
        // polled for.
        QVERIFY(container.read(textTranslationProvider).history.isEmpty());
        QTRY_VERIFY(Screens::visibleTexts(history).contains(QStringLiteral("暂无翻译历史")));
    }

    void reopeningThePageKeepsTextsAndHistory()
    {
        FakeTranslationService fake;
        ProviderContainer container(baseOverrides({fake.override()}));
        {
            // The first page dies at the end of this block while the container lives on. What the
            // second page displays can therefore come only from the provider state, not from
            // widgets.
            auto page = openPage(container);
            textTab(*page)->cards().at(0)->editor()->setPlainText(QStringLiteral("keep me"));
            waitForTask(container.notifier(textTranslationProvider).translate());
        }
        auto page = openPage(container);
        settleTranslationEvents();
        TextTranslationTab *tab = textTab(*page);
        QCOMPARE(tab->cards().at(0)->editor()->toPlainText(), QStringLiteral("keep me"));
        QCOMPARE(historyPanel(tab)->records().size(), 1);
    }

    void manyTextsMakeCardsOnlyAsTheyComeIntoReach()
    {
        ProviderContainer container(baseOverrides());
        auto &notifier = container.notifier(textTranslationProvider);
        // The state starts with one text, so counting from 1 adds 299 and gives 300.
        for (int i = 1; i < 300; ++i)
            notifier.addText();
        auto page = openPage(container);
        TextTranslationTab *tab = textTab(*page);
        // At least one step of cards is made, but far fewer than there are texts, which keeps
        // opening a long list cheap. The heading still counts all 300, as it goes by the state and
        // not by the cards.
        QVERIFY(tab->cards().size() < 100);
        QVERIFY(tab->cards().size() >= TextTranslationTab::kCardsPerStep);
        QCOMPARE(Screens::visibleTexts(tab).contains(QStringLiteral("原文（300 条）")), true);
    }

    void screenshots_data() { Screens::addLanguageAndThemeRows(); }

    void screenshots()
    {
        // QFETCH needs columns with exactly these names and types from the rows added in
        // screenshots_data.
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        FakeTranslationService fake;
        // A fixed answer replaces the fake's default one. It holds two results for the two texts
        // sent below.
        fake.client->batchAnswer = [](const translationpb::TranslateBatchRequest &) {
            return batchAnswerOf({QStringLiteral("你好，世界"), QStringLiteral("今天的会议改到下午三点。")}, "en");
        };
        std::vector<Override> overrides = Screens::languageOverrides(language);
        overrides.push_back(fake.override());
        // The overrides are assembled here without baseOverrides, so the logged-out session has to
        // be added by hand.
        overrides.push_back(isLoggedInProvider.overrideWithValue(false));
        ProviderContainer container(std::move(overrides));
        auto &notifier = container.notifier(textTranslationProvider);
        notifier.updateText(0, QStringLiteral("Hello, world"));
        notifier.addText();
        notifier.updateText(1, QStringLiteral("Today's meeting moves to 3 pm."));
        waitForTask(notifier.translate());
        // Added after the run has finished, so the pictures also contain a card without text or
        // result.
        notifier.addText();
        // A language value of xx in the dark theme gives the suffix xx_dark, so the rows do not
        // overwrite each other's images.
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        {
            auto page = openPage(container, 1280, 820);
            settleTranslationEvents();
            QVERIFY(Screens::shoot(page.get(), QStringLiteral("translation_text_%1.png").arg(suffix)));
            container.notifier(translationModeProvider).set(TranslationMode::llm);
            settleTranslationEvents();
            QVERIFY(Screens::shoot(page.get(), QStringLiteral("translation_llm_%1.png").arg(suffix)));
            // The mode lives in the container and would outlast this page. Without the reset the
            // narrow page below would open in llm mode.
            container.notifier(translationModeProvider).set(TranslationMode::plugin);
            page->selectTab(3);
            settleTranslationEvents();
            QVERIFY(Screens::shoot(page.get(), QStringLiteral("translation_detect_tab_%1.png").arg(suffix)));
        }
        {
            auto page = openPage(container, 560, 900);
            settleTranslationEvents();
            QVERIFY(Screens::shoot(page.get(), QStringLiteral("translation_text_narrow_%1.png").arg(suffix)));
        }
        // The look is not part of the container, so it is put back to light explicitly.
        Screens::applyLook(false);
    }
};

// Q_OBJECT is used in a source file instead of a header, so the .moc include has to come after the
// class definition.
APP_TEST(TestTranslationPage)
#include "test_translation_page.moc"
