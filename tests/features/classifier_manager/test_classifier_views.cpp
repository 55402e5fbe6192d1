/*
 * Exercises the category and review widgets in process and checks what they show, what they write
 * to the providers and which calls reach the service. Tests run against a FakeClassifierService
 * scripted with fail and hold flags, or against a container without that fake, where the fetches
 * fail with a public error text. The usual path is to script the fake, build the container from
 * it, open a widget, click, let the event loop settle, then compare labels, provider state and
 * recorded feedback. Form state lives in the container, so it must be reset or loaded before a
 * form dialog opens. Listeners must be in place before the action they are meant to observe.
 */
#include "classifier_test_support.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/classifier_manager.h"
#include "core/theme/theme_context_x.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/controls/toggle_switch.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/classifier_manager/ui/pages/classifier_management/classifier_category_tile.h"
#include "features/classifier_manager/ui/pages/classifier_management/classifier_management_page.h"
#include "features/classifier_manager/ui/widgets/category_form_dialog.h"
#include "features/classifier_manager/ui/widgets/review_detail_dialog.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "support/app_test.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QPointer>
#include <QtTest/QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

namespace {

// Runs the event loop until cond holds (every step here is a posted event).
template <typename Cond>
bool settle(Cond cond)
{
    // The cap of 200 passes turns a condition that never holds into a failed check instead of a
    // hang. cond is tested before each pass, so one that already holds processes no events. The
    // loop does not sleep, so it is no substitute for waiting on a timer.
    for (int i = 0; i < 200 && !cond(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // cond runs once more here so that a change made by the last pass still counts. It is
    // therefore called repeatedly and must have no side effects.
    return cond();
}

// Delivers pending deleteLater() requests along with ordinary events. processEvents() alone can
// leave such objects alive when they were posted from the same loop level, so checks that a dialog
// is gone need this.
void flush()
{
    // Several rounds are run because handling one event can post another or request a further
    // deletion. With no condition to wait for, this also suits checks that nothing happened.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Every feedback event published while it lives.
struct Notices
{
    // The listener captures this and appends to events, so a Notices object must stay where it was
    // built and must not be copied or moved.
    explicit Notices(ProviderContainer &container)
        : subscription(container.listen(appFeedbackProvider, [this](const std::optional<AppFeedbackEvent> *,
                                                                    const std::optional<AppFeedbackEvent> &e) {
            // A state without a value is skipped, so clearing the feedback does not count as an
            // event.
            if (e)
                events.append({e->severity, e->message});
        }))
    {
    }
    // Kept in publishing order with repeats, which lets the tests check the exact number of
    // notices as well as their text.
    QList<std::pair<AppFeedbackSeverity, QString>> events;
    // Declared after events, so it is built last and destroyed first. The list the listener writes
    // to is thus alive for as long as the subscription is.
    Subscription subscription;
};

// Builds a catalog entry whose model name is derived from its name: provider("e5", "E5") gets the
// model "E5-embed". The id is what the form later stores as the chosen model.
ProviderDetail provider(const QString &id, const QString &name, bool enabled = true)
{
    ProviderDetail detail;
    detail.id = id;
    detail.name = name;
    detail.model = name + QStringLiteral("-embed");
    detail.enabled = enabled;
    return detail;
}

// Returns the first match that is not hidden below root, or null. isVisibleTo() works even if root
// itself was never shown, whereas a plain findChild() would also return hidden buttons.
template <typename T>
T *visibleChild(QWidget *root, const QString &name)
{
    for (T *child : root->findChildren<T *>(name)) {
        if (child->isVisibleTo(root))
            return child;
    }
    return nullptr;
}

} // namespace

// Each test builds its own container and widgets on the stack, so no provider state passes from
// one test to the next. Where a fake is used it is declared before its container, and the
// container before the widgets, so destruction runs in the opposite order and nothing outlives
// what it refers to.
class TestClassifierViews final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test, so the widgets of all tests are built under
    // the same look.
    void initTestCase() { Screens::applyLook(false); }
    void categoryTile_data();
    void categoryTile();
    void reviewTileAndSkeleton();
    void reviewDialogApproves();
    void reviewDialogVoteFails();
    void formDialogRows();
    void formDialogThisEdition();
    void formDialogDefaultModel();
    void formDialogCancel();
    void pagePanelsThisEdition();
    void pageRetryFetchesAgain();
    void pageInitialReview();
    void pageDeleteFlow();
    void pageAddFlow();
};

// categoryTile() runs once for each row added here.
void TestClassifierViews::categoryTile_data()
{
    QTest::addColumn<bool>("shared");
    QTest::newRow("shared") << true;
    QTest::newRow("not shared") << false;
}

void TestClassifierViews::categoryTile()
{
    QFETCH(bool, shared);
    ProviderContainer container;
    int edits = 0;
    int deletes = 0;
    const CategoryEntry entry = category({label("a", "子类", "父类"), label("b", "独立")},
                                         {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}, shared);
    CategoryTile tile(container, entry);
    QObject::connect(&tile, &CategoryTile::editRequested, [&edits] { ++edits; });
    QObject::connect(&tile, &CategoryTile::deleteRequested, [&deletes] { ++deletes; });
    QStringList chips;
    // A label with a parent is shown as "parent / name", so label("a", "子类", "父类") gives "父类 /
    // 子类". One without a parent shows its name alone. The chips must keep the order of the labels.
    for (QLabel *chip : tile.findChild<QWidget *>(MCPDebugKeys::classifierLabelChips())
                            ->findChildren<QLabel *>(MCPDebugKeys::classifierChip()))
        chips.append(chip->text());
    QCOMPARE(chips, (QStringList{QStringLiteral("父类 / 子类"), QStringLiteral("独立")}));
    QCOMPARE(tile.findChild<QLabel *>(MCPDebugKeys::classifierSampleCount())->text(), QStringLiteral("3 条示例"));
    QCOMPARE(tile.findChild<QLabel *>(MCPDebugKeys::classifierModelChip())->text(), QStringLiteral("本地 E5"));
    // The mark is looked up by existence, not visibility: a category that is not shared must not
    // have the widget at all.
    QCOMPARE(tile.findChild<QWidget *>(MCPDebugKeys::classifierSharedMark()) != nullptr, shared);
    // The actions are triggered directly, without opening the menu. Both counters are compared
    // after each trigger, so signals wired to the wrong action would be noticed.
    tile.menu()->findChild<QAction *>(MCPDebugKeys::edit())->trigger();
    QCOMPARE(edits, 1);
    QCOMPARE(deletes, 0);
    tile.menu()->findChild<QAction *>(MCPDebugKeys::deleteKey())->trigger();
    QCOMPARE(deletes, 1);
    QCOMPARE(edits, 1);
}

void TestClassifierViews::reviewTileAndSkeleton()
{
    ProviderContainer container;
    int taps = 0;
    // An item without labels falls back to its id as the title.
    ReviewItemTile bare(container, reviewItem("rev-1", QDateTime::currentDateTime()));
    QObject::connect(&bare, &ReviewItemTile::tapped, [&taps] { ++taps; });
    QCOMPARE(bare.title(), QStringLiteral("rev-1"));
    ReviewItemTile named(container,
                         reviewItem("rev-2", QDateTime::currentDateTime(), {label("a", "甲"), label("b", "乙")}));
    // Both tiles raise the same counter, so a result of 1 after one tap shows that the tap reached
    // a single tile and fired once.
    QObject::connect(&named, &ReviewItemTile::tapped, [&taps] { ++taps; });
    QCOMPARE(named.title(), QStringLiteral("甲, 乙"));
    Screens::tap(&named);
    QCOMPARE(taps, 1);
    const QStringList texts = Screens::visibleTexts(&named);
    QVERIFY2(texts.contains(QStringLiteral("alice")) && texts.contains(QStringLiteral("bge-m3"))
                 && texts.contains(QStringLiteral("2 条示例")),
             qPrintable(texts.join(u'|')));

    // Loading: six 64-high cards inside the shimmer.
    FakeClassifierService fake;
    // The held list call keeps the panel in its loading state, which would otherwise pass before
    // the skeleton could be examined.
    fake.holdLists = true;
    ProviderContainer loading(classifierOverrides(fake));
    CategoryListPanel panel(loading);
    auto *skeleton = panel.findChild<ClassifierSkeleton *>();
    QVERIFY(skeleton);
    QVERIFY(ShimmerLoading::enclosing(skeleton));
    const QList<ShimmerCardTile *> cards = skeleton->findChildren<ShimmerCardTile *>();
    QCOMPARE(cards.size(), 6);
    // The height limit is compared instead of the actual height because the panel is never shown
    // here, so its laid-out size cannot be relied on.
    for (ShimmerCardTile *card : cards)
        QCOMPARE(card->maximumHeight(), 64);
    // Releases the held list call. The fake has no categories, so the panel goes from the skeleton
    // to its empty state.
    fake.heldLists.complete(0, true);
    QVERIFY(
        settle([&panel] { return panel.findChild<QWidget *>(MCPDebugKeys::classifierCategoryEmpty()) != nullptr; }));
}

void TestClassifierViews::reviewDialogApproves()
{
    FakeClassifierService fake;
    // A fixed time gives an exact label. Month, day, hour and minute are padded to two digits, so
    // 5 March 2024, 9:07 reads "2024-03-05 09:07".
    const ReviewItem item = reviewItem("rev-1", QDateTime(QDate(2024, 3, 5), QTime(9, 7)), {label("a", "甲")});
    fake.reviews = {item, reviewItem("rev-2", QDateTime(QDate(2024, 3, 4), QTime(8, 0)))};
    // Holding the vote opens a gap between click and answer in which the busy state can be
    // checked.
    fake.holdVotes = true;
    ProviderContainer container(englishOverrides(fake));
    // Loads both items into the provider first, so that the removal of the voted one can be seen
    // afterwards.
    waitForTask(container.notifier(reviewItemsProvider).refresh());
    Notices notices(container);
    QWidget host;
    host.resize(1100, 800);
    ReviewDetailDialog *dialog = ReviewDetailDialog::open(&host, container, item);
    QCOMPARE(dialog->findChild<QLabel *>(MCPDebugKeys::reviewSubmitTime())->text(), QStringLiteral("2024-03-05 09:07"));
    auto *approve = dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::reviewApprove());
    auto *reject = dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::reviewReject());
    QCOMPARE(approve->text(), QStringLiteral("Approve"));
    approve->click();
    // Both buttons are locked while the vote is pending, so a second or opposite vote cannot be
    // sent. The pressed one also swaps its text for an icon and sets its busy property.
    QVERIFY(!approve->isEnabled() && !reject->isEnabled());
    QVERIFY(approve->text().isEmpty() && approve->property("busy").toBool() && !approve->icon().isNull());
    QCOMPARE(fake.calls.last(), QStringLiteral("vote:rev-1:approve"));
    fake.heldVotes.complete(0, true);
    // The dialog's result is an optional: empty until a vote succeeds, then true for an approval.
    QVERIFY(settle([dialog] { return dialog->result().has_value(); }));
    QCOMPARE(*dialog->result(), true);
    auto *result = dialog->frame()->findChild<QLabel *>(MCPDebugKeys::reviewResult());
    QVERIFY(result->isVisibleTo(dialog->frame()));
    QCOMPARE(result->text(), QStringLiteral("Approved"));
    QCOMPARE(result->property("statusColor").value<QColor>(), ThemeContextX::statusVisual(dialog).success);
    QVERIFY(dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::reviewClose())->isVisibleTo(dialog->frame()));
    // Once the vote is stored, the two vote buttons give way to the close button, so the dialog
    // offers no second vote.
    QVERIFY(!approve->isVisibleTo(dialog->frame()) && !reject->isVisibleTo(dialog->frame()));
    QCOMPARE(notices.events.size(), 1);
    QCOMPARE(notices.events.first(), std::make_pair(AppFeedbackSeverity::success, QStringLiteral("Approved")));
    // The approved item has left the provider's list: of rev-1 and rev-2, only rev-2 remains.
    const QList<ReviewItem> left = *container.read(reviewItemsProvider).valueOrNull();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().id, QStringLiteral("rev-2"));
    // Closing destroys the frame. A QPointer turns null when that happens, while a raw pointer
    // would dangle and could not be tested.
    QPointer<ResponsiveDialog> frame = dialog->frame();
    frame->findChild<QPushButton *>(MCPDebugKeys::reviewClose())->click();
    flush();
    QVERIFY(!frame);
}

void TestClassifierViews::reviewDialogVoteFails()
{
    FakeClassifierService fake;
    // A year below 1000 is not padded: 987 stays "987", while month, day, hour and minute keep
    // their two digits.
    const ReviewItem item = reviewItem("rev-1", QDateTime(QDate(987, 1, 2), QTime(3, 4)));
    fake.reviews = {item};
    fake.holdVotes = true;
    // failVote decides the outcome once the held vote is released. The complete(0, true) call
    // below is the same as in the approving test.
    fake.failVote = true;
    ProviderContainer container(englishOverrides(fake));
    waitForTask(container.notifier(reviewItemsProvider).refresh());
    Notices notices(container);
    QWidget host;
    ReviewDetailDialog *dialog = ReviewDetailDialog::open(&host, container, item);
    QCOMPARE(dialog->findChild<QLabel *>(MCPDebugKeys::reviewSubmitTime())->text(), QStringLiteral("987-01-02 03:04"));
    auto *approve = dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::reviewApprove());
    auto *reject = dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::reviewReject());
    reject->click();
    QVERIFY(!approve->isEnabled() && !reject->isEnabled());
    fake.heldVotes.complete(0, true);
    // After a failure both buttons come back, so the user can vote again in the same dialog.
    QVERIFY(settle([approve, reject] { return approve->isEnabled() && reject->isEnabled(); }));
    QCOMPARE(approve->text(), QStringLiteral("Approve"));
    // A failed vote leaves the result empty and the close button hidden, as if no vote had been
    // cast.
    QVERIFY(!dialog->result());
    QVERIFY(!dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::reviewClose())->isVisibleTo(dialog->frame()));
    QCOMPARE(notices.events.size(), 1);
    QCOMPARE(notices.events.first(),
             std::make_pair(AppFeedbackSeverity::error, QStringLiteral("Operation failed, please retry")));
    // The item stays listed, since the failed vote settled nothing.
    QCOMPARE(container.read(reviewItemsProvider).valueOrNull()->size(), 1);
}

void TestClassifierViews::formDialogRows()
{
    FakeClassifierService fake;
    ProviderContainer container(classifierOverrides(fake));
    QWidget host;
    host.resize(1100, 800);
    // The form belongs to the container and keeps its rows after a dialog closes. Resetting it
    // before opening gives the dialog one empty label and one empty text to build from.
    container.notifier(categoryFormProvider).reset();
    CategoryFormDialog *dialog = CategoryFormDialog::open(&host, container, std::nullopt, std::nullopt, {});
    auto rows = [&container] { return container.read(categoryFormProvider).labels.size(); };
    QCOMPARE(labelFields(dialog).size(), 1);
    QCOMPARE(sampleTextFields(dialog).size(), 1);
    // With a single label there is no visible remove button, because the form must keep at least
    // one row.
    QVERIFY(!visibleChild<QToolButton>(dialog, MCPDebugKeys::classifierFormRemoveLabel()));
    dialog->findChild<QPushButton *>(MCPDebugKeys::classifierFormAddLabel())->click();
    dialog->findChild<QPushButton *>(MCPDebugKeys::classifierFormAddLabel())->click();
    QCOMPARE(rows(), 3);
    QCOMPARE(labelFields(dialog).size(), 3);
    const QList<LabelFormState> labels = container.read(categoryFormProvider).labels;
    // Two blank rows added back to back must still get different ids, or they could not be told
    // apart.
    QVERIFY(labels.at(1).id != labels.at(2).id);
    QCOMPARE(dialog->findChildren<QToolButton *>(MCPDebugKeys::classifierFormRemoveLabel()).size(), 3);
    labelFields(dialog).at(2)->setText(QStringLiteral("第三"));
    QCOMPARE(container.read(categoryFormProvider).labels.at(2).name, QStringLiteral("第三"));
    // Removes the blank middle row, so the third moves to index 1. The field and the form state
    // are both checked because they must shift together; a mismatch would write later typing into
    // the wrong row.
    dialog->removeLabel(1);
    QCOMPARE(rows(), 2);
    QCOMPARE(labelFields(dialog).size(), 2);
    QCOMPARE(labelFields(dialog).at(1)->text(), QStringLiteral("第三"));
    QCOMPARE(container.read(categoryFormProvider).labels.at(1).name, QStringLiteral("第三"));
    dialog->removeLabel(0);
    QCOMPARE(labelFields(dialog).size(), 1);
    QVERIFY(!visibleChild<QToolButton>(dialog, MCPDebugKeys::classifierFormRemoveLabel()));
    // Removing the last row is refused even when the method is called directly, not merely by
    // hiding the button.
    dialog->removeLabel(0);
    QCOMPARE(rows(), 1);
    // Sample text rows: remove i takes exactly the text controller i shows.
    dialog->findChild<QPushButton *>(MCPDebugKeys::classifierFormAddText())->click();
    dialog->findChild<QPushButton *>(MCPDebugKeys::classifierFormAddText())->click();
    // Read after both clicks, so it holds the initial field and the two new ones. These pointers
    // are not used after the removal below, where the fields are looked up again.
    const QList<QPlainTextEdit *> texts = sampleTextFields(dialog);
    texts.at(0)->setPlainText(QStringLiteral("一"));
    texts.at(1)->setPlainText(QStringLiteral("二"));
    texts.at(2)->setPlainText(QStringLiteral("三"));
    // The number in the placeholder counts from 1, so the field at index 2 shows 3.
    QCOMPARE(texts.at(2)->placeholderText(), QStringLiteral("输入示例文本 3"));
    // Takes 二 out of 一, 二, 三. The form must hold 一, 三, and the field now at index 1 must show 三.
    dialog->removeSampleText(1);
    QCOMPARE(container.read(categoryFormProvider).sampleTexts,
             (QStringList{QStringLiteral("一"), QStringLiteral("三")}));
    QCOMPARE(sampleTextFields(dialog).at(1)->toPlainText(), QStringLiteral("三"));
    dialog->findChild<ToggleSwitch *>(MCPDebugKeys::classifierFormShare())->click();
    QVERIFY(container.read(categoryFormProvider).shared);
    dialog->frame()->reject();
}

void TestClassifierViews::formDialogThisEdition()
{
    // Logged in: the real provider list fails, as does the real classifier service.
    ProviderContainer container({isLoggedInProvider.overrideWithValue(true)});
    QWidget host;
    host.resize(1100, 800);
    container.notifier(categoryFormProvider).reset();
    CategoryFormDialog *dialog = CategoryFormDialog::open(&host, container, std::nullopt, std::nullopt, {});
    auto *error = dialog->findChild<QLabel *>(MCPDebugKeys::classifierFormEmbeddingModelError());
    QVERIFY(settle([error, dialog] { return error->isVisibleTo(dialog) && !error->text().isEmpty(); }));
    QCOMPARE(error->text(), QStringLiteral("模型列表加载失败"));
    auto *field = dialog->findChild<QLabel *>(MCPDebugKeys::classifierFormEmbeddingModelText());
    // The tooltip carries the full message, while the label holds a shortened copy, so the two are
    // checked differently.
    QCOMPARE(field->toolTip(), publicErrorMessage(StateError(kGrpcServiceUnavailableText)));
    // At most two lines, cut with an ellipsis.
    QVERIFY2(field->text().count(u'\n') <= 1 && field->text().endsWith(QStringLiteral("…")), qPrintable(field->text()));
    // Without a model list there is nothing to choose from, so the combo box gives way to the
    // error text.
    QVERIFY(!dialog->findChild<QComboBox *>(MCPDebugKeys::classifierFormEmbeddingModel())->isVisibleTo(dialog));
    // Label and sample text are filled in so that the model is the one thing missing, and the
    // banner names that and nothing else.
    labelFields(dialog).first()->setText(QStringLiteral("科技"));
    sampleTextFields(dialog).first()->setPlainText(QStringLiteral("人工智能正在改变世界"));
    dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::classifierFormConfirm())->click();
    auto *banner = dialog->findChild<QLabel *>(MCPDebugKeys::classifierFormErrorText());
    QVERIFY(settle([banner, dialog] { return banner->isVisibleTo(dialog); }));
    QCOMPARE(banner->text(), QStringLiteral("请选择文本向量化模型"));
    QVERIFY(dialog->frame()->isVisible() || !dialog->frame()->result());

    // With a model (as an edit carries one) the confirm fails at the service.
    container.notifier(categoryFormProvider).setEmbeddingModel(EmbeddingModelRef{QStringLiteral("e5")});
    dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::classifierFormConfirm())->click();
    // The banner is already visible with the validation message, so waiting for visibility would
    // return at once. The wait looks for a part of the new text instead.
    QVERIFY(settle([banner] { return banner->text().contains(QStringLiteral("QX-2000")); }));
    QCOMPARE(banner->text(), publicErrorMessage(StateError(kGrpcServiceUnavailableText)));
    // A failed submit must leave the confirm button usable for another try.
    QVERIFY(dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::classifierFormConfirm())->isEnabled());
    dialog->frame()->reject();
}

void TestClassifierViews::formDialogDefaultModel()
{
    FakeClassifierService fake;
    std::vector<Override> overrides = classifierOverrides(fake, true);
    // The disabled entry comes first on purpose: taking the first entry without looking at enabled
    // would pick "off". The default must be "e5".
    overrides.push_back(embeddingProviderListProvider.overrideWithValue(
        {provider("off", "Off", false), provider("e5", "E5"), provider("ollama", "Ollama")}));
    ProviderContainer container(overrides);
    QWidget host;
    host.resize(1100, 800);
    // Adding: the first usable entry becomes the model after the current pass.
    container.notifier(categoryFormProvider).reset();
    CategoryFormDialog *adding = CategoryFormDialog::open(&host, container, std::nullopt, std::nullopt, {});
    auto *combo = adding->findChild<QComboBox *>(MCPDebugKeys::classifierFormEmbeddingModel());
    QVERIFY(settle([&container] { return container.read(categoryFormProvider).embeddingModel.has_value(); }));
    QCOMPARE(container.read(categoryFormProvider).embeddingModel->id, QStringLiteral("e5"));
    // The disabled entry is left out of the combo box, which leaves E5 at index 0 and Ollama at
    // index 1.
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->currentIndex(), 0);
    // activated is emitted by hand because changing the index from code does not emit it; Qt
    // reserves it for a user's choice. Index 1 must map to "ollama" through the filtered entries;
    // in the unfiltered list it would be "e5".
    Q_EMIT combo->activated(1);
    QCOMPARE(container.read(categoryFormProvider).embeddingModel->id, QStringLiteral("ollama"));
    adding->frame()->reject();
    flush();
    // Editing with a model no entry offers: no selection, the model stays.
    CategoryEntry entry = category({label("a", "科学")}, {});
    entry.embeddingModel.id = QStringLiteral("legacy");
    // The entry is loaded into the form before the dialog opens, because the dialog builds its
    // rows from the form state.
    container.notifier(categoryFormProvider).loadForEdit(entry);
    CategoryFormDialog *editing = CategoryFormDialog::open(&host, container, entry, 0, {});
    // Gives the delayed default choice time to run. If it ignored the model already set, it would
    // replace "legacy" with "e5" here.
    flush();
    QCOMPARE(editing->findChild<QComboBox *>(MCPDebugKeys::classifierFormEmbeddingModel())->currentIndex(), -1);
    QCOMPARE(container.read(categoryFormProvider).embeddingModel,
             std::optional<EmbeddingModelRef>(entry.embeddingModel));
    // An edit shows exactly the stored texts, so an entry without any gets no field, unlike a new
    // form, which starts with one.
    QCOMPARE(sampleTextFields(editing).size(), 0);
    QCOMPARE(labelFields(editing).first()->text(), QStringLiteral("科学"));
    // The unlisted model still counts as chosen, so validation passes over it and stops at the
    // missing sample text.
    editing->frame()->findChild<QPushButton *>(MCPDebugKeys::classifierFormConfirm())->click();
    auto *banner = editing->findChild<QLabel *>(MCPDebugKeys::classifierFormErrorText());
    QVERIFY(settle([banner, editing] { return banner->isVisibleTo(editing); }));
    QCOMPARE(banner->text(), QStringLiteral("请至少输入一条示例文本"));
    editing->frame()->reject();
}

void TestClassifierViews::formDialogCancel()
{
    FakeClassifierService fake;
    ProviderContainer container(classifierOverrides(fake));
    QWidget host;
    container.notifier(categoryFormProvider).reset();
    // An optional separates a callback that was never called from one called with false.
    std::optional<bool> closedWith;
    CategoryFormDialog *dialog = CategoryFormDialog::open(&host, container, std::nullopt, std::nullopt,
                                                          [&closedWith](bool stored) { closedWith = stored; });
    dialog->addLabel();
    dialog->addSampleText();
    labelFields(dialog).first()->setText(QStringLiteral("留下"));
    // QPointers to the input fields show whether they are destroyed with the dialog. One initial
    // and one added row of each kind make four.
    QList<QPointer<QWidget>> controllers;
    for (QLineEdit *edit : labelFields(dialog))
        controllers.append(edit);
    for (QPlainTextEdit *edit : sampleTextFields(dialog))
        controllers.append(edit);
    QCOMPARE(controllers.size(), 4);
    dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::classifierFormCancel())->click();
    // Compared without running the event loop, so the callback must run within the click itself.
    // The widgets are destroyed later, which is why flush() follows.
    QCOMPARE(closedWith, std::optional<bool>(false));
    flush();
    for (const QPointer<QWidget> &controller : controllers)
        QVERIFY(!controller);
    // The rows stay in the form until the next reset.
    QCOMPARE(container.read(categoryFormProvider).labels.first().name, QStringLiteral("留下"));
}

void TestClassifierViews::pagePanelsThisEdition()
{
    ProviderContainer container;
    Notices notices(container);
    ClassifierManagementPage page(container);
    page.resize(1100, 720);
    QCOMPARE(page.selectedTab(), 0);
    // Panels are built when their tab is selected: the review panel does not exist while the first
    // tab is showing.
    QVERIFY(page.findChild<CategoryListPanel *>(MCPDebugKeys::classifierCategoryPanel())
            && !page.findChild<ReviewItemPanel *>(MCPDebugKeys::classifierReviewPanel()));
    QVERIFY(settle([&page] { return page.findChild<QWidget *>(MCPDebugKeys::classifierCategoryError()) != nullptr; }));
    const QString generic = publicErrorMessage(StateError(kGrpcServiceUnavailableText));
    auto *categoryError = page.findChild<QWidget *>(MCPDebugKeys::classifierCategoryError());
    QCOMPARE(categoryError->findChild<QLabel *>(MCPDebugKeys::classifierErrorTitle())->text(),
             QStringLiteral("加载失败"));
    QCOMPARE(categoryError->findChild<QLabel *>(MCPDebugKeys::classifierErrorMessage())->text(), generic);
    QCOMPARE(categoryError->findChild<QPushButton *>(MCPDebugKeys::classifierCategoryErrorRetry())->text(),
             QStringLiteral("重试"));
    page.selectTab(1);
    QVERIFY(page.findChild<ReviewItemPanel *>(MCPDebugKeys::classifierReviewPanel()));
    QVERIFY(settle([&page] { return page.findChild<QWidget *>(MCPDebugKeys::classifierReviewError()) != nullptr; }));
    auto *reviewError = page.findChild<QWidget *>(MCPDebugKeys::classifierReviewError());
    QCOMPARE(reviewError->findChild<QLabel *>(MCPDebugKeys::classifierErrorTitle())->text(),
             QStringLiteral("审核条目读取失败"));
    QCOMPARE(reviewError->findChild<QLabel *>(MCPDebugKeys::classifierErrorMessage())->text(), generic);
    // Add: validation passes, the service fails, the banner shows the public text.
    ProviderContainer *scope = &container;
    page.findChild<QPushButton *>(MCPDebugKeys::classifierAddButton())->click();
    auto *dialog = page.findChild<CategoryFormDialog *>();
    QVERIFY(dialog);
    labelFields(dialog).first()->setText(QStringLiteral("科技"));
    sampleTextFields(dialog).first()->setPlainText(QStringLiteral("文本"));
    // No provider list is scripted here, so the model is set on the form directly. Without it,
    // validation would stop the submit before it reached the service.
    scope->notifier(categoryFormProvider).setEmbeddingModel(EmbeddingModelRef{QStringLiteral("e5")});
    dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::classifierFormConfirm())->click();
    auto *banner = dialog->findChild<QLabel *>(MCPDebugKeys::classifierFormErrorText());
    QVERIFY(settle([banner] { return !banner->text().isEmpty(); }));
    QCOMPARE(banner->text(), generic);
    dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::classifierFormCancel())->click();
    flush();
    // Failures of the lists and the form are shown in place, in the panels and the banner, and
    // must not also be published as feedback.
    QVERIFY(notices.events.isEmpty());
}

void TestClassifierViews::pageRetryFetchesAgain()
{
    FakeClassifierService fake;
    fake.failList = true;
    fake.failReviews = true;
    ProviderContainer container(classifierOverrides(fake));
    ClassifierManagementPage page(container);
    QVERIFY(settle(
        [&page] { return page.findChild<QPushButton *>(MCPDebugKeys::classifierCategoryErrorRetry()) != nullptr; }));
    QCOMPARE(fake.count(QStringLiteral("list")), 1);
    // The script is changed before the click, so the new fetch finds a working service and one
    // category.
    fake.failList = false;
    fake.categories = {category({label("a", "科学")})};
    page.findChild<QPushButton *>(MCPDebugKeys::classifierCategoryErrorRetry())->click();
    QVERIFY(settle([&page] { return page.findChild<CategoryTile *>() != nullptr; }));
    QCOMPARE(fake.count(QStringLiteral("list")), 2);
    page.selectTab(1);
    QVERIFY(settle(
        [&page] { return page.findChild<QPushButton *>(MCPDebugKeys::classifierReviewErrorRetry()) != nullptr; }));
    QCOMPARE(fake.count(QStringLiteral("reviews")), 1);
    fake.failReviews = false;
    page.findChild<QPushButton *>(MCPDebugKeys::classifierReviewErrorRetry())->click();
    // No reviews are scripted yet, so the retry succeeds with an empty list, and the empty state
    // offers the refresh button used next.
    QVERIFY(settle([&page] { return page.findChild<QWidget *>(MCPDebugKeys::classifierReviewEmpty()) != nullptr; }));
    QCOMPARE(fake.count(QStringLiteral("reviews")), 2);
    // The empty list's refresh fetches again too.
    fake.reviews = {reviewItem("r1", QDateTime::currentDateTime())};
    page.findChild<QToolButton *>(MCPDebugKeys::classifierReviewRefresh())->click();
    QVERIFY(settle([&page] { return page.findChild<ReviewItemTile *>() != nullptr; }));
    QCOMPARE(fake.count(QStringLiteral("reviews")), 3);
}

void TestClassifierViews::pageInitialReview()
{
    // This edition: the fetch fails, one notice while the panel lives.
    ProviderContainer container;
    Notices notices(container);
    // The id is trimmed before use: " r-7 " is opened as "r-7".
    ClassifierManagementPage page(container, QStringLiteral(" r-7 "));
    // The review panel does not exist on the first tab, so the id has to wait and nothing is
    // fetched or reported yet.
    flush();
    QVERIFY(notices.events.isEmpty());
    page.selectTab(1);
    QVERIFY(settle([&notices] { return !notices.events.isEmpty(); }));
    const QString expected =
        QStringLiteral("审核条目读取失败：") + publicErrorMessage(StateError(kGrpcServiceUnavailableText));
    // The failing list is reported inside the panel, so the single notice comes from opening the
    // review.
    QCOMPARE(notices.events, (QList<std::pair<AppFeedbackSeverity, QString>>{{AppFeedbackSeverity::error, expected}}));
    QCOMPARE(page.findChild<ReviewItemPanel *>(MCPDebugKeys::classifierReviewPanel())->lastOpenedReviewId(),
             std::optional<QString>(QStringLiteral("r-7")));
    // After trimming this equals the id already opened, so neither setting it nor refreshing the
    // list may open it again. The notice count stays at 1.
    page.setReviewId(QStringLiteral("r-7 "));
    waitForTask(container.notifier(reviewItemsProvider).refresh());
    flush();
    QCOMPARE(notices.events.size(), 1);
    // A different id, then leaving the tab and coming back: each opens again.
    page.setReviewId(QStringLiteral("r-8"));
    QVERIFY(settle([&notices] { return notices.events.size() == 2; }));
    // The last opened id is kept by the panel, not the page, so coming back to the tab opens "r-8"
    // once more and raises the third notice.
    page.selectTab(0);
    page.selectTab(1);
    QVERIFY(settle([&notices] { return notices.events.size() == 3; }));

    // Blanks do nothing; a cached id opens its dialog without a call.
    FakeClassifierService fake;
    fake.reviews = {reviewItem("cached", QDateTime::currentDateTime())};
    ProviderContainer scripted(classifierOverrides(fake));
    Notices quiet(scripted);
    ClassifierManagementPage blank(scripted, QStringLiteral("   "));
    blank.selectTab(1);
    flush();
    QVERIFY(!blank.findChild<ReviewItemPanel *>(MCPDebugKeys::classifierReviewPanel())->lastOpenedReviewId());
    QVERIFY(quiet.events.isEmpty());
    QVERIFY(!blank.findChild<ResponsiveDialog *>(MCPDebugKeys::reviewDetailDialog()));
    // The id is in the fake's review list, so the dialog is filled from the loaded list, and the
    // count of single fetches stays 0.
    blank.setReviewId(QStringLiteral("cached"));
    QVERIFY(settle(
        [&blank] { return blank.findChild<ResponsiveDialog *>(MCPDebugKeys::reviewDetailDialog()) != nullptr; }));
    QCOMPARE(fake.count(QStringLiteral("get:")), 0);
    QVERIFY(quiet.events.isEmpty());
}

void TestClassifierViews::pageDeleteFlow()
{
    FakeClassifierService fake;
    fake.categories = {category({label("a", "科学")}), category({label("b", "体育")})};
    ProviderContainer container(classifierOverrides(fake));
    Notices notices(container);
    ClassifierManagementPage page(container);
    // Both tiles must be there before the panel is asked to delete, or the later comparison of
    // list sizes would mean nothing.
    QVERIFY(settle([&page] { return page.findChildren<CategoryTile *>().size() == 2; }));
    auto *panel = page.findChild<CategoryListPanel *>(MCPDebugKeys::classifierCategoryPanel());
    // A press outside the confirmation deletes nothing.
    ResponsiveDialog *ask = panel->showDeleteDialog(fake.categories.first());
    ask->tapOutside();
    flush();
    QCOMPARE(fake.count(QStringLiteral("delete")), 0);
    // A failing delete: an error notice with the public text, the list unchanged.
    fake.failDelete = true;
    // Each attempt opens a new confirmation and takes its pointer afresh, since an earlier one has
    // been closed and may already be destroyed.
    ask = panel->showDeleteDialog(fake.categories.first());
    ask->findChild<QPushButton *>(MCPDebugKeys::classifierDeleteConfirm())->click();
    QVERIFY(settle([&notices] { return !notices.events.isEmpty(); }));
    QCOMPARE(notices.events.last(),
             std::make_pair(AppFeedbackSeverity::error, publicErrorMessage(StateError(kGrpcServiceUnavailableText))));
    QCOMPARE(container.read(classifierListProvider).valueOrNull()->size(), 2);
    fake.failDelete = false;
    ask = panel->showDeleteDialog(fake.categories.first());
    ask->findChild<QPushButton *>(MCPDebugKeys::classifierDeleteConfirm())->click();
    // The error notice is still recorded, so the wait is for a second event, not for a non-empty
    // list.
    QVERIFY(settle([&notices] { return notices.events.size() == 2; }));
    QCOMPARE(notices.events.last(), std::make_pair(AppFeedbackSeverity::success, QStringLiteral("分类已删除")));
    QVERIFY(settle([&page] {
        const QList<CategoryTile *> tiles = page.findChildren<CategoryTile *>();
        // Visible tiles are counted because a removed one can remain as a hidden child until its
        // deferred deletion has run.
        return std::count_if(tiles.cbegin(), tiles.cend(), [&page](CategoryTile *t) { return t->isVisibleTo(&page); })
               == 1;
    }));
    // The delete is the last recorded call, so no further service call followed it.
    QCOMPARE(fake.calls.last(), QStringLiteral("delete:a"));
}

void TestClassifierViews::pageAddFlow()
{
    FakeClassifierService fake;
    // Holding the submit keeps the form in its submitting state long enough to check what is
    // locked.
    fake.holdSubmits = true;
    std::vector<Override> overrides = classifierOverrides(fake, true);
    overrides.push_back(embeddingProviderListProvider.overrideWithValue({provider("e5", "E5")}));
    ProviderContainer container(overrides);
    Notices notices(container);
    ClassifierManagementPage page(container);
    page.resize(1100, 800);
    QVERIFY(settle([&page] { return page.findChild<QWidget *>(MCPDebugKeys::classifierCategoryEmpty()) != nullptr; }));
    page.findChild<QPushButton *>(MCPDebugKeys::classifierEmptyAddButton())->click();
    auto *dialog = page.findChild<CategoryFormDialog *>();
    QVERIFY(dialog);
    // The default model arrives after the dialog has opened. Confirming earlier would fail
    // validation for want of a model.
    QVERIFY(settle([&container] { return container.read(categoryFormProvider).embeddingModel.has_value(); }));
    labelFields(dialog).first()->setText(QStringLiteral("科技"));
    sampleTextFields(dialog).first()->setPlainText(QStringLiteral("文本"));
    auto *confirm = dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::classifierFormConfirm());
    auto *cancel = dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::classifierFormCancel());
    confirm->click();
    // Read right after the click, with no event processed in between: the form must be marked as
    // submitting at once, so that a quick second click finds the button disabled.
    QVERIFY(container.read(categoryFormProvider).isSubmitting);
    QVERIFY(!confirm->isEnabled() && !cancel->isEnabled());
    QVERIFY(confirm->text().isEmpty() && confirm->property("busy").toBool());
    QVERIFY(!dialog->findChild<QComboBox *>(MCPDebugKeys::classifierFormEmbeddingModel())->isEnabled());
    // Escape is a second way to close a dialog besides the cancel button, so it has to be blocked
    // as well while the submit is pending.
    QTest::keyClick(dialog->frame(), Qt::Key_Escape);
    QVERIFY(dialog->frame()->isVisible());
    // Taken before the submit is released, because success closes and destroys the frame.
    QPointer<ResponsiveDialog> frame = dialog->frame();
    fake.heldSubmits.complete(0, true);
    QVERIFY(settle([&notices] { return !notices.events.isEmpty(); }));
    QCOMPARE(notices.events.first(), std::make_pair(AppFeedbackSeverity::success, QStringLiteral("分类添加成功")));
    flush();
    QVERIFY(!frame);
    // The new category is in the provider's list as soon as the dialog is gone. The tile is waited
    // for separately, since the panel may rebuild in a later pass.
    QCOMPARE(container.read(classifierListProvider).valueOrNull()->size(), 1);
    QVERIFY(settle([&page] { return page.findChild<CategoryTile *>() != nullptr; }));
}

APP_TEST(TestClassifierViews)

#include "test_classifier_views.moc"
