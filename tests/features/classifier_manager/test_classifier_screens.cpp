/*
 * Renders the classifier management page, the category form and the review detail dialog, and
 * hands each view to Screens::shoot under a name that carries the theme or language. Both tests
 * run once per language and theme row. Every block builds its own ProviderContainer, with a filled
 * FakeClassifierService where data should appear and without one where the error views should.
 * Pictures are taken only after settleClassifierScreens has let queued work run, so an action must
 * be followed by settling before the next shot.
 */
#include "classifier_test_support.h"
#include "core/debug/keys/classifier_manager.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/classifier_manager/ui/pages/classifier_management/classifier_management_page.h"
#include "features/classifier_manager/ui/widgets/category_form_dialog.h"
#include "features/classifier_manager/ui/widgets/review_detail_dialog.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "support/app_test.h"
#include "support/screens.h"

#include <QtTest/QtTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace {

// Runs the queue for ten rounds, because handling one event can post another. Deferred deletes are
// sent explicitly, since a plain processEvents call may leave them queued when no event loop is
// running. It waits for no clock time, so it suits only replies that are ready at once.
void settleClassifierScreens()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Appends the language overrides after the caller's own. The vector is taken by value, so a
// caller's list stays unchanged and an empty one can be passed as {}.
std::vector<Override> classifierScreensLanguage(std::vector<Override> overrides, const QString &language)
{
    for (Override &o : Screens::languageOverrides(language))
        overrides.push_back(std::move(o));
    return overrides;
}

// Builds the data for the filled views, varied so that one picture shows several cases: labels
// with and without a parent, shared and unshared entries, and reviews with and without labels.
FakeClassifierService sampleService()
{
    FakeClassifierService fake;
    CategoryEntry tech =
        category({label("t1", "人工智能", "科技"), label("t2", "机器学习", "科技")},
                 {QStringLiteral("大模型推理"), QStringLiteral("神经网络"), QStringLiteral("向量检索")}, true);
    CategoryEntry sport = category({label("s1", "足球")}, {QStringLiteral("世界杯决赛")});
    // With an empty display name the model's label falls back to the model name, here
    // nomic-embed-text.
    sport.embeddingModel = EmbeddingModelRef{QStringLiteral("ollama-1"), QStringLiteral("nomic-embed-text"), QString()};
    fake.categories = {tech, sport};
    const QDateTime base(QDate(2024, 3, 5), QTime(9, 7));
    // The second review is a day older and has no labels, which shows the row's look without them.
    fake.reviews = {reviewItem("rev-20240305-01", base, {label("f1", "金融"), label("f2", "保险", "金融")}),
                    reviewItem("rev-20240304-07", base.addDays(-1))};
    return fake;
}

} // namespace

class TestClassifierScreens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void page_data() { Screens::addLanguageAndThemeRows(); }
    void page();
    void dialogs_data() { Screens::addLanguageAndThemeRows(); }
    void dialogs();
};

// Shoots both tabs twice: first with sample data, then with the default service, each time in a
// fresh container so that no loaded state carries over.
void TestClassifierScreens::page()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    // A dark row is named by its theme alone, a light one by its language, as in
    // classifier_categories_dark.png.
    const QString suffix = dark ? QStringLiteral("dark") : language;
    {
        // The overrides keep this object's address, so it is declared before the container and
        // destroyed after it.
        FakeClassifierService fake = sampleService();
        ProviderContainer container(classifierScreensLanguage(classifierOverrides(fake), language));
        ClassifierManagementPage page(container);
        page.resize(1100, 720);
        page.show();
        settleClassifierScreens();
        QVERIFY(Screens::shoot(&page, QStringLiteral("classifier_categories_%1.png").arg(suffix)));
        page.selectTab(1);
        settleClassifierScreens();
        QVERIFY(Screens::shoot(&page, QStringLiteral("classifier_reviews_%1.png").arg(suffix)));
    }
    {
        // This edition: both panels end in their error view.
        ProviderContainer container(classifierScreensLanguage({}, language));
        ClassifierManagementPage page(container);
        page.resize(1100, 720);
        page.show();
        settleClassifierScreens();
        QVERIFY(Screens::shoot(&page, QStringLiteral("classifier_categories_error_%1.png").arg(suffix)));
        page.selectTab(1);
        settleClassifierScreens();
        QVERIFY(Screens::shoot(&page, QStringLiteral("classifier_reviews_error_%1.png").arg(suffix)));
    }
}

// Shoots the add form with its error banner, the edit form with a loaded entry, and the review
// detail. The host outlives both containers, so each dialog is rejected and settled inside its
// block, while the container it was opened with still exists.
void TestClassifierScreens::dialogs()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    const QString suffix = dark ? QStringLiteral("dark") : language;
    QWidget host;
    host.resize(1100, 850);
    {
        // Logged in, this edition: the model list fails; a confirm shows the banner.
        ProviderContainer container(classifierScreensLanguage({isLoggedInProvider.overrideWithValue(true)}, language));
        // The form state lives in the container and not in the dialog, so it is prepared before
        // the dialog opens.
        container.notifier(categoryFormProvider).reset();
        CategoryFormDialog *dialog = CategoryFormDialog::open(&host, container, std::nullopt, std::nullopt, {});
        dialog->addLabel();
        // Only the first of the two label rows gets a name. With a text filled in as well, the
        // missing model is what the confirm complains about.
        labelFields(dialog).first()->setText(QStringLiteral("人工智能"));
        sampleTextFields(dialog).first()->setPlainText(QStringLiteral("大模型正在改变软件开发"));
        dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::classifierFormConfirm())->click();
        settleClassifierScreens();
        QVERIFY(Screens::shoot(dialog->frame(), QStringLiteral("classifier_form_add_%1.png").arg(suffix)));
        dialog->frame()->reject();
        settleClassifierScreens();
    }
    {
        FakeClassifierService fake = sampleService();
        std::vector<Override> overrides = classifierOverrides(fake, true);
        ProviderDetail e5;
        e5.id = QStringLiteral("e5");
        e5.name = QStringLiteral("本地 E5");
        e5.model = QStringLiteral("multilingual-e5-small");
        e5.enabled = true;
        // The provider's id matches the e5 id in the sample entry's model, so the form has a
        // listed provider to pair with it.
        overrides.push_back(embeddingProviderListProvider.overrideWithValue({e5}));
        ProviderContainer container(classifierScreensLanguage(overrides, language));
        const CategoryEntry entry = fake.categories.first();
        container.notifier(categoryFormProvider).loadForEdit(entry);
        // The 0 is the entry's index in the list, which marks this as an edit of that entry.
        CategoryFormDialog *dialog = CategoryFormDialog::open(&host, container, entry, 0, {});
        settleClassifierScreens();
        QVERIFY(Screens::shoot(dialog->frame(), QStringLiteral("classifier_form_edit_%1.png").arg(suffix)));
        dialog->frame()->reject();
        settleClassifierScreens();
        ReviewDetailDialog *review = ReviewDetailDialog::open(&host, container, fake.reviews.first());
        settleClassifierScreens();
        QVERIFY(Screens::shoot(review->frame(), QStringLiteral("classifier_review_%1.png").arg(suffix)));
        review->frame()->reject();
        settleClassifierScreens();
    }
}

APP_TEST(TestClassifierScreens)

#include "test_classifier_screens.moc"
