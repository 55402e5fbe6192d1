/*
 * Checks the classifier value types on their own, then the form, list and review notifiers against
 * a FakeClassifierService. In the notifier tests a Harness ties the fake to a container,
 * waitForTask runs each coroutine to its end, and the results are read back from the providers.
 * The fake's call log shows which operations reached the service and in what order. Tests that
 * compare list contents after an edit load the list first, so that the change applies to known
 * entries.
 */
#include "classifier_test_support.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtCore/QUuid>
#include <QtTest/QtTest>

// Covers the models and form states as plain values, with no container or service involved.
class TestClassifierModels final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void displayPath_data();
    void displayPath();
    void modelLabel_data();
    void modelLabel();
    void submitTime_data();
    void submitTime();
    void labelRows();
    void formCopyKeepsModel();
};

void TestClassifierModels::displayPath_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("expected");
    QTest::newRow("with parent") << QStringLiteral("父类") << QStringLiteral("父类 / 子类");
    QTest::newRow("top level") << QString() << QStringLiteral("子类");
}

void TestClassifierModels::displayPath()
{
    QFETCH(QString, parent);
    QFETCH(QString, expected);
    QCOMPARE(label(QStringLiteral("c"), QStringLiteral("子类"), parent).displayPath(), expected);
}

// The label is the first non-blank of display name, model name and provider id. The first two are
// trimmed before use.
void TestClassifierModels::modelLabel_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("display name first") << QStringLiteral(" 本地 E5 ") << QStringLiteral("e5") << QStringLiteral("本地 E5");
    QTest::newRow("model name next") << QStringLiteral("  ") << QStringLiteral(" bge ") << QStringLiteral("bge");
    // As the last resort the id comes back untrimmed, so " p1 " keeps its spaces.
    QTest::newRow("provider id as given") << QStringLiteral(" ") << QString() << QStringLiteral(" p1 ");
    // clang-format on
}

void TestClassifierModels::modelLabel()
{
    QFETCH(QString, display);
    QFETCH(QString, model);
    QFETCH(QString, expected);
    const EmbeddingModelRef ref{QStringLiteral(" p1 "), model, display};
    QCOMPARE(ref.label(), expected);
    // Validity hangs on the provider id alone: the reference is valid in every row, even with
    // blank names, and a blank id makes it invalid whatever the names are.
    QVERIFY(ref.isValid());
    QVERIFY(!(EmbeddingModelRef{QStringLiteral("  "), model, display}.isValid()));
}

// Covers the padding of month, day, hour and minute, the unpadded year, and the time zone.
void TestClassifierModels::submitTime_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded parts") << QDateTime(QDate(2024, 3, 5), QTime(9, 7)) << QStringLiteral("2024-03-05 09:07");
    QTest::newRow("year not padded") << QDateTime(QDate(987, 11, 23), QTime(18, 45))
                                     << QStringLiteral("987-11-23 18:45");
    // The same instant given in UTC must format as local time. Converting from local time here
    // keeps the expected text right in whatever zone the test runs.
    QTest::newRow("utc shown local") << QDateTime(QDate(2024, 3, 5), QTime(9, 7)).toUTC()
                                     << QStringLiteral("2024-03-05 09:07");
}

void TestClassifierModels::submitTime()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, expected);
    QCOMPARE(formatReviewSubmitTime(time), expected);
}

// Checks how a form row gets its id, when it counts as valid, and what it turns into when
// submitted.
void TestClassifierModels::labelRows()
{
    const LabelFormState first = LabelFormState::create();
    const LabelFormState second = LabelFormState::create();
    // Rows are told apart by id, so two new blank rows must not share one.
    QVERIFY(first.id != second.id);
    QCOMPARE(QUuid::fromString(first.id).version(), QUuid::Random);
    QCOMPARE(first.level, 1);
    QVERIFY(first.parent.isEmpty() && first.name.isEmpty());
    QVERIFY(!first.isValid());
    QVERIFY(!first.copyWith(QStringLiteral("   ")).isValid());
    // A name is not enough: a row with a blank id is invalid too.
    QVERIFY(!(LabelFormState{QStringLiteral("  "), QStringLiteral("名"), {}, 1}.isValid()));
    const LabelFormState named{QStringLiteral(" id "), QStringLiteral(" 名 "), QStringLiteral(" 父 "), 3};
    // The conversion trims id, name and parent, and carries the level over unchanged.
    QCOMPARE(named.toLabelNode(), (LabelNode{QStringLiteral("id"), QStringLiteral("名"), QStringLiteral("父"), 3}));
    const LabelFormState renamed = named.copyWith(QStringLiteral("新"));
    // copyWith replaces the name only. The id keeps its surrounding spaces, because trimming
    // belongs to toLabelNode.
    QCOMPARE(renamed.id, named.id);
    QCOMPARE(renamed.parent, named.parent);
    QCOMPARE(renamed.level, 3);
    const ReviewItem two{.labels = {label("a", "甲"), label("b", "乙")}};
    QCOMPARE(two.labelDisplay(), QStringLiteral("甲, 乙"));
}

// Checks that copyWith leaves unnamed fields alone, so that setting an error or the switch cannot
// lose the chosen model.
void TestClassifierModels::formCopyKeepsModel()
{
    CategoryFormState state = CategoryFormState::initial();
    QCOMPARE(state.labels.size(), 1);
    // A fresh form has one empty text row, not an empty list, just as it has one label row.
    QCOMPARE(state.sampleTexts, QStringList{QString()});
    QVERIFY(!state.embeddingModel && !state.shared && !state.isSubmitting && !state.errorMessage);
    state.embeddingModel = EmbeddingModelRef{QStringLiteral("m")};
    const CategoryFormState failed = state.copyWith({.errorMessage = QStringLiteral("x")});
    QCOMPARE(failed.embeddingModel, state.embeddingModel);
    QCOMPARE(failed.errorMessage, std::optional<QString>(QStringLiteral("x")));
    // An error survives a copy that doesn't mention it; removing it takes clearError.
    QCOMPARE(failed.copyWith({.shared = true}).errorMessage, failed.errorMessage);
    // clearError wins even when the same call passes a new message.
    QVERIFY(!failed.copyWith({.errorMessage = QStringLiteral("y"), .clearError = true}).errorMessage);
}

APP_TEST(TestClassifierModels)

class TestClassifierState final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formValidation_data();
    void formValidation();
    void formStoresTrimmedValues();
    void formEdits();
    void formFailureKeepsRows();
    void listChanges();
    void updateWithoutLabelsOnlySubmits();
    void failedSubmitAfterWithdrawalDropsEntry();
    void reviewItems();
    void reviewFailures();
};

namespace {

// Joins a container to a fake service and shortens access to the form and list. The container
// holds the fake's address, so the fake must be declared before the harness and outlive it.
struct Harness
{
    explicit Harness(FakeClassifierService &fake)
        : container(classifierOverrides(fake))
    {
    }
    CategoryFormNotifier &form() { return container.notifier(categoryFormProvider); }
    // Returns a copy, so a state saved before an action can be compared with the one after it.
    CategoryFormState formState() { return container.read(categoryFormProvider); }
    // Reads the list as it stands, without waiting. No value yet also gives an empty list, so call
    // loaded() first where that difference matters.
    QList<CategoryEntry> listed()
    {
        const AsyncValue<QList<CategoryEntry>> value = container.read(classifierListProvider);
        return value.valueOrNull() ? *value.valueOrNull() : QList<CategoryEntry>();
    }
    // Waits until the list has loaded.
    QList<CategoryEntry> loaded()
    {
        QEventLoop loop;
        // Polls until loading ends, whether in a value or an error. There is no timeout, so a load
        // held back by the fake would spin here forever.
        while (container.read(classifierListProvider).isLoading())
            loop.processEvents();
        return listed();
    }
    ProviderContainer container;
};

} // namespace

// Each row breaks one or more rules and names the message expected. The checks run in the order
// label, text, model: the second row breaks all three and still reports the label.
void TestClassifierState::formValidation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withModel");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("blank label, valid rest") << "  " << "文本" << true << "请至少填写一个标签名称";
    QTest::newRow("blank label and no text") << "" << "   " << false << "请至少填写一个标签名称";
    // Spaces and line breaks alone count as no text.
    QTest::newRow("no text") << "科技" << " \n " << true << "请至少输入一条示例文本";
    QTest::newRow("no model") << "科技" << "文本" << false << "请选择文本向量化模型";
    // clang-format on
}

void TestClassifierState::formValidation()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, withModel);
    QFETCH(QString, expected);
    FakeClassifierService fake;
    Harness h(fake);
    h.form().reset();
    h.form().updateLabelName(0, name);
    h.form().updateTextField(0, text);
    if (withModel)
        h.form().setEmbeddingModel(EmbeddingModelRef{QStringLiteral("e5")});
    QVERIFY(!waitForTask(h.form().submit()));
    QCOMPARE(h.formState().errorMessage.value_or(QString()), expected);
    QVERIFY(!h.formState().isSubmitting);
    // Validation stops the submit before the service is called, so nothing is recorded.
    QCOMPARE(fake.count(QStringLiteral("submit")), 0);
}

// Follows a valid form through submit: values are trimmed, blank rows are dropped, the entry joins
// the list and the form is reset.
void TestClassifierState::formStoresTrimmedValues()
{
    FakeClassifierService fake;
    Harness h(fake);
    QCOMPARE(h.loaded(), QList<CategoryEntry>());
    h.form().reset();
    h.form().updateLabelName(0, QStringLiteral(" 科技 "));
    // This second label stays blank and must be missing from what is submitted, like the blank
    // text row below.
    h.form().addLabel();
    h.form().updateTextField(0, QStringLiteral(" a "));
    h.form().addTextField();
    h.form().updateTextField(1, QStringLiteral("   "));
    h.form().setShared(true);
    h.form().setEmbeddingModel(EmbeddingModelRef{QStringLiteral("e5"), QStringLiteral("e5-small"), {}});
    // Read before the submit, because success replaces the rows with new ones. The generated id
    // becomes the id of the submitted label.
    const QString code = h.formState().labels.first().id;
    QVERIFY(waitForTask(h.form().submit()));
    QVERIFY(fake.submitted);
    QCOMPARE(fake.submitted->labels, (QList<LabelNode>{LabelNode{code, QStringLiteral("科技"), QString(), 1}}));
    QCOMPARE(fake.submitted->sampleTexts, QStringList{QStringLiteral("a")});
    QVERIFY(fake.submitted->shared);
    QCOMPARE(h.listed(), QList<CategoryEntry>{*fake.submitted});
    // Stored: the form starts over.
    const CategoryFormState after = h.formState();
    QCOMPARE(after.labels.size(), 1);
    QVERIFY(after.labels.first().id != code);
    QVERIFY(!after.embeddingModel && !after.shared && !after.errorMessage);
}

// Walks through the form's edits in one sequence, so each step relies on the rows left by the one
// before.
void TestClassifierState::formEdits()
{
    FakeClassifierService fake;
    Harness h(fake);
    h.form().reset();
    const CategoryFormState initial = h.formState();
    // The last remaining label or text row can't be removed; both calls leave the state as it was.
    h.form().removeLabel(0);
    h.form().removeTextField(0);
    QCOMPARE(h.formState(), initial);
    h.form().addLabel();
    h.form().addLabel();
    const QList<LabelFormState> rows = h.formState().labels;
    QCOMPARE(rows.size(), 3);
    QVERIFY(rows.at(1).id != rows.at(2).id);
    QCOMPARE(QUuid::fromString(rows.at(2).id).version(), QUuid::Random);
    h.form().removeLabel(1);
    // Removing the middle row keeps the other two with their ids, so rows 0 and 2 of the old
    // snapshot remain, in order.
    QCOMPARE(h.formState().labels, (QList<LabelFormState>{rows.at(0), rows.at(2)}));
    // The banner stays through every edit until the next submit.
    QVERIFY(!waitForTask(h.form().submit()));
    // The names are still blank at this point, so the submit failed in validation and set the
    // banner.
    const std::optional<QString> banner = h.formState().errorMessage;
    QVERIFY(banner);
    h.form().updateLabelName(0, QStringLiteral("科技"));
    h.form().addTextField();
    h.form().updateTextField(1, QStringLiteral("文本"));
    h.form().removeTextField(0);
    h.form().setShared(true);
    QCOMPARE(h.formState().errorMessage, banner);
    // The text was put in row 1, then the blank row 0 was removed, which moves it to the front.
    QCOMPARE(h.formState().sampleTexts, QStringList{QStringLiteral("文本")});
    QVERIFY(!waitForTask(h.form().submit()));
    // A new submit validates again and replaces the old message. Label and text are filled in by
    // now, so only the model is missing.
    QCOMPARE(h.formState().errorMessage.value_or(QString()), QStringLiteral("请选择文本向量化模型"));
    // Loading an entry takes its rows, texts, model and switch.
    const CategoryEntry entry = category({label("x", "甲", "根"), label("y", "乙")}, {QStringLiteral("t")}, true);
    h.form().loadForEdit(entry);
    const CategoryFormState loaded = h.formState();
    QCOMPARE(loaded.labels.size(), 2);
    QCOMPARE(loaded.labels.first(),
             (LabelFormState{QStringLiteral("x"), QStringLiteral("甲"), QStringLiteral("根"), 1}));
    QCOMPARE(loaded.embeddingModel, std::optional<EmbeddingModelRef>(entry.embeddingModel));
    // Loading an entry also clears the banner left by the failed submit.
    QVERIFY(loaded.shared && !loaded.errorMessage);
}

// A valid form meets a failing service: the user's input must survive so that the submit can be
// repeated.
void TestClassifierState::formFailureKeepsRows()
{
    FakeClassifierService fake;
    fake.failSubmit = true;
    Harness h(fake);
    h.form().reset();
    h.form().updateLabelName(0, QStringLiteral("科技"));
    h.form().updateTextField(0, QStringLiteral("文本"));
    h.form().setEmbeddingModel(EmbeddingModelRef{QStringLiteral("e5")});
    const CategoryFormState before = h.formState();
    QVERIFY(!waitForTask(h.form().submit()));
    const CategoryFormState after = h.formState();
    // The comparison includes the row ids, so it would also catch rows rebuilt with the same
    // names.
    QCOMPARE(after.labels, before.labels);
    QCOMPARE(after.sampleTexts, before.sampleTexts);
    QVERIFY(!after.isSubmitting);
    // The form shows the text from publicErrorMessage, not the raw exception, and isSubmitting is
    // back to false so that another try is possible.
    QCOMPARE(after.errorMessage.value_or(QString()), publicErrorMessage(StateError(kGrpcServiceUnavailableText)));
    QVERIFY(after.errorMessage->contains(QStringLiteral("QX-2000")));
    QCOMPARE(h.listed(), QList<CategoryEntry>());
}

// Drives the list notifier directly, without the form, through a failing removal, a working one
// and an update.
void TestClassifierState::listChanges()
{
    FakeClassifierService fake;
    const CategoryEntry science = category({label("a", "科学"), label("b", "物理", "科学")});
    // Shares label "b" with the entry above, so withdrawing "a" and "b" must drop this one too.
    const CategoryEntry sharing = category({label("b", "物理")});
    const CategoryEntry other = category({label("c", "体育")});
    fake.categories = {science, sharing, other};
    Harness h(fake);
    QCOMPARE(h.loaded(), fake.categories);
    ClassifierListNotifier &list = h.container.notifier(classifierListProvider);
    // A failing withdrawal changes nothing.
    fake.failDelete = true;
    // The service's error reaches the caller, and the list keeps all its entries.
    QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(list.removeCategory(science.labelIds())));
    QCOMPARE(h.listed(), fake.categories);
    fake.failDelete = false;
    waitForTask(list.removeCategory(science.labelIds()));
    QCOMPARE(fake.calls.last(), QStringLiteral("delete:a,b"));
    // Two of the three entries are gone after one call: any entry holding a withdrawn label leaves
    // the list.
    QCOMPARE(h.listed(), QList<CategoryEntry>{other});
    // An update withdraws the old labels, then submits, then replaces.
    const QList<LabelNode> renamed{label("c2", "竞技")};
    // Replaces the entry at index 0. The last argument holds the old labels, whose ids are
    // withdrawn before the new ones are submitted.
    waitForTask(list.updateCategory(other.embeddingModel, 0, renamed, {QStringLiteral("新")}, true, other.labels));
    QCOMPARE(fake.calls.mid(fake.calls.size() - 2),
             (QStringList{QStringLiteral("delete:c"), QStringLiteral("submit")}));
    QCOMPARE(h.listed(),
             (QList<CategoryEntry>{CategoryEntry{renamed, {QStringLiteral("新")}, other.embeddingModel, true}}));
}

// An entry without labels has nothing to withdraw, so editing it must go straight to the submit
// and still replace the entry in place.
void TestClassifierState::updateWithoutLabelsOnlySubmits()
{
    FakeClassifierService fake;
    const CategoryEntry bare = category({});
    fake.categories = {bare};
    Harness h(fake);
    h.loaded();
    // Drops the recorded list call, so that the whole log can be compared after the submit.
    fake.calls.clear();
    h.form().loadForEdit(bare);
    h.form().updateLabelName(0, QStringLiteral("unused"));
    h.form().addLabel();
    // After addLabel a row 0 is sure to exist, and this is the name that must end up in the list.
    h.form().updateLabelName(0, QStringLiteral("新标签"));
    QVERIFY(waitForTask(h.form().submit(0)));
    QCOMPARE(fake.calls, QStringList{QStringLiteral("submit")});
    // Still one entry: the submit with index 0 replaced the old one and did not add a second.
    QCOMPARE(h.listed().size(), 1);
    QCOMPARE(h.listed().first().labels.first().name, QStringLiteral("新标签"));
}

// An update is two service calls, so it can fail halfway. This follows the state after the old
// labels are withdrawn but the new ones are refused, and then a retry with the same index.
void TestClassifierState::failedSubmitAfterWithdrawalDropsEntry()
{
    FakeClassifierService fake;
    const CategoryEntry first = category({label("a", "科学")});
    const CategoryEntry second = category({label("b", "体育")});
    fake.categories = {first, second};
    Harness h(fake);
    h.loaded();
    fake.failSubmit = true;
    h.form().loadForEdit(first);
    h.form().updateLabelName(0, QStringLiteral("自然科学"));
    QVERIFY(!waitForTask(h.form().submit(0)));
    // The withdrawal went through before the submit failed, so the old entry no longer exists in
    // the service.
    QCOMPARE(fake.calls.mid(fake.calls.size() - 2),
             (QStringList{QStringLiteral("delete:a"), QStringLiteral("submit")}));
    // Withdrawn on the node agent: the list no longer shows it, the form keeps its rows.
    QCOMPARE(h.listed(), QList<CategoryEntry>{second});
    QCOMPARE(h.formState().labels.first().name, QStringLiteral("自然科学"));
    QVERIFY(h.formState().errorMessage);
    // Index 0 now holds another entry: the next confirm adds instead of withdrawing "b".
    fake.failSubmit = false;
    fake.calls.clear();
    // The retry passes index 0 again, although "b" has moved there. The log must show a submit and
    // no delete, or an unrelated entry would be lost.
    QVERIFY(waitForTask(h.form().submit(0)));
    QCOMPARE(fake.calls, QStringList{QStringLiteral("submit")});
    QCOMPARE(h.listed().size(), 2);
    // "b" keeps its place, and the retried entry is appended behind it.
    QCOMPARE(h.listed().first(), second);
    QCOMPARE(h.listed().last().labels.first().name, QStringLiteral("自然科学"));
    // A failed withdrawal leaves the list as it was.
    const QList<CategoryEntry> before = h.listed();
    fake.failDelete = true;
    // Here the form was loaded from the entry that really is at index 0, so the submit tries to
    // withdraw it and fails at that first step.
    h.form().loadForEdit(second);
    QVERIFY(!waitForTask(h.form().submit(0)));
    QCOMPARE(h.listed(), before);
}

// Follows the review cache through load, lookup, vote and refresh, recording each published list
// as its joined ids.
void TestClassifierState::reviewItems()
{
    FakeClassifierService fake;
    const QDateTime base(QDate(2024, 3, 5), QTime(9, 7));
    // Given out of order on purpose: "mid" is a minute after "old" and "new" a day after it, so
    // newest first gives new,mid,old.
    fake.reviews = {reviewItem("old", base), reviewItem("new", base.addDays(1)), reviewItem("mid", base.addSecs(60))};
    Harness h(fake);
    QList<QString> published;
    Subscription subscription = h.container.listen(
        reviewItemsProvider,
        [&published](const AsyncValue<QList<ReviewItem>> *, const AsyncValue<QList<ReviewItem>> &next) {
            // States without a value are skipped, so the count of records is the count of
            // published lists.
            if (const QList<ReviewItem> *items = next.valueOrNull()) {
                QStringList ids;
                for (const ReviewItem &item : *items)
                    ids.append(item.id);
                published.append(ids.join(u','));
            }
        },
        true);
    QEventLoop loop;
    while (published.isEmpty())
        loop.processEvents();
    QCOMPARE(published, QList<QString>{QStringLiteral("new,mid,old")});
    ReviewItemsNotifier &notifier = h.container.notifier(reviewItemsProvider);
    // A cached id: no call, nothing published.
    const ReviewItem cached = waitForTask(notifier.getById(QStringLiteral("mid")));
    QCOMPARE(cached.id, QStringLiteral("mid"));
    QCOMPARE(fake.count(QStringLiteral("get:")), 0);
    QCOMPARE(published.size(), 1);
    // Another id is fetched, stored under its own id and published in order.
    fake.fetched = reviewItem("newest", base.addDays(2));
    QCOMPARE(waitForTask(notifier.getById(QStringLiteral("newest"))).id, QStringLiteral("newest"));
    QCOMPARE(published.last(), QStringLiteral("newest,new,mid,old"));
    // The second lookup finds the stored item, so the count of fetches stays at one.
    QCOMPARE(waitForTask(notifier.getById(QStringLiteral("newest"))).id, QStringLiteral("newest"));
    QCOMPARE(fake.count(QStringLiteral("get:")), 1);
    // A vote drops the item.
    waitForTask(notifier.vote(cached, true));
    QCOMPARE(fake.calls.last(), QStringLiteral("vote:mid:approve"));
    // The fake's own list still holds "mid", so its absence shows that the notifier removed it
    // from the cache.
    QCOMPARE(published.last(), QStringLiteral("newest,new,old"));
    // A refresh replaces the cache.
    fake.reviews = {reviewItem("only", base)};
    waitForTask(notifier.refresh());
    QCOMPARE(published.last(), QStringLiteral("only"));
}

// Failed lookups and votes throw to the caller and leave the loaded items alone, while a failed
// refresh is reported through the state.
void TestClassifierState::reviewFailures()
{
    FakeClassifierService fake;
    fake.reviews = {reviewItem("a", QDateTime(QDate(2024, 1, 1), QTime(8, 0)))};
    Harness h(fake);
    ReviewItemsNotifier &notifier = h.container.notifier(reviewItemsProvider);
    // Loads the items first, so that there is a known state for the failures to leave untouched.
    waitForTask(notifier.refresh());
    const AsyncValue<QList<ReviewItem>> before = h.container.read(reviewItemsProvider);
    fake.failGet = true;
    QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(notifier.getById(QStringLiteral("b"))));
    fake.failVote = true;
    QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(notifier.vote(fake.reviews.first(), false)));
    // The item whose vote failed is still there, so it can be voted on again.
    QCOMPARE(h.container.read(reviewItemsProvider), before);
    // A failing refresh ends in the error state without throwing.
    fake.failReviews = true;
    waitForTask(notifier.refresh());
    const AsyncValue<QList<ReviewItem>> failed = h.container.read(reviewItemsProvider);
    QVERIFY(failed.hasError() && !failed.isLoading());
}

APP_TEST(TestClassifierState)

#include "test_classifier_state.moc"
