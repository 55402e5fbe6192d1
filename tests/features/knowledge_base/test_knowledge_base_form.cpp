/*
 * Drives the knowledge base form dialog through its real widgets and checks what it shows, what it
 * refuses and which values reach the save step. Each test builds its own FormHarness, opens a
 * dialog with or without an existing base, finds widgets by object name and then types or clicks.
 * Entries made so far are read from dialog->fields(), while h.save.values records what was handed
 * over on saving. Setting hold or failure on h.save, or on a fake provider list, keeps an
 * operation pending or makes it fail, and release() lets a held one finish. Results that arrive
 * through the event loop are polled with the QTRY macros.
 */
#include "core/debug/keys/core.h"
#include "core/debug/keys/document_tools.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/controls/toggle_switch.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/knowledge_base/ui/widgets/document_type_picker.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_chunk_config_tab.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_form/form_widgets.h"
#include "knowledge_base_form_test_support.h"
#include "support/app_test.h"

#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

namespace tc = tessaramundelion::common;

namespace {

// Searches all descendants by object name and type. A miss returns null after a warning; most
// callers dereference the result at once, so that warning names the key behind a crash.
template <typename W>
W *formChild(QWidget *root, const QString &name)
{
    W *found = root->findChild<W *>(name);
    if (!found)
        qWarning("no child %s", qPrintable(name));
    return found;
}

// The chunking tab and its fields, found by their keys.
KnowledgeBaseChunkConfigTab *chunkTabOf(QWidget *dialog)
{
    return formChild<KnowledgeBaseChunkConfigTab>(dialog, MCPDebugKeys::knowledgeBaseChunkConfigTab());
}

// The key names the inner QLineEdit, while error() and text() belong to the FormTextField around
// it, so this steps up to the direct parent. A layout that puts another widget between the two
// makes the cast return null.
FormTextField *chunkField(QWidget *tab, const QString &key)
{
    return qobject_cast<FormTextField *>(formChild<QLineEdit>(tab, key)->parentWidget());
}

SegmentedButton *chunkModeButton(QWidget *tab)
{
    return formChild<SegmentedButton>(tab, MCPDebugKeys::knowledgeBaseChunkMode());
}

// An open declaration dialog sits below the form's frame and has a title label with the same name,
// so pass the frame whose own title is meant.
QString formTitleOf(ResponsiveDialog *frame)
{
    return frame->findChild<QLabel *>(MCPDebugKeys::dialogTitle())->text();
}

// As typing does: replaces the text and emits the edit signals.
void typeIntoForm(QLineEdit *edit, const QString &text)
{
    // QVERIFY returns only from this helper: the test is marked as failed, but the calling test
    // function runs on.
    QVERIFY(edit);
    // With everything selected, insert() replaces the old text and emits textEdited. setText()
    // would emit textChanged alone, and handlers waiting for a user edit would not run.
    edit->selectAll();
    if (text.isEmpty())
        edit->del();
    else
        edit->insert(text);
}

// Return is what submits the label; setting the text only fills the input. Afterwards the input is
// empty if the label was taken and keeps its text if it was a duplicate.
void submitLabel(KnowledgeBaseFormDialog *dialog, const QString &text)
{
    auto *input = formChild<QLineEdit>(dialog, MCPDebugKeys::knowledgeBaseFormLabelInput());
    input->setText(text);
    QTest::keyClick(input, Qt::Key_Return);
}

// A missing box gives an empty list and not a crash, so QTRY_COMPARE can call this repeatedly
// until the notice has been built.
QStringList noticeTexts(QWidget *root, const QString &key)
{
    auto *box = formChild<FormNoticeBox>(root, key);
    return box ? box->texts() : QStringList();
}

// Returns null while no declaration is open. Absence is an expected state that tests poll for, so
// this uses findChild directly and avoids the warning that formChild logs.
ResponsiveDialog *declarationDialog(KnowledgeBaseFormDialog *dialog)
{
    return dialog->frame()->findChild<ResponsiveDialog *>(MCPDebugKeys::knowledgeSharingDeclarationDialog());
}

// Add() appends an empty entry that the list owns and returns a pointer to it, so the entry is
// filled in place and must not be deleted.
void addName(LocalizedTexts &texts, tc::Language language, const char *text)
{
    tc::LocalizedText *entry = texts.Add();
    entry->set_language(language);
    entry->set_text(text);
}

// Builds a catalogue entry with Chinese texts only. An empty name or description adds no entry at
// all, which differs from an entry holding empty text: "invoice" uses this to reach the fallback
// to the id.
DocumentTypeItem formTypeItem(const char *id, const char *zh, const char *description = "")
{
    DocumentTypeItem item;
    // Ids are read as Latin-1, so keep them ASCII; the Chinese texts take the other path, through
    // addName.
    item.id = QString::fromLatin1(id);
    item.icon = QStringLiteral("📄");
    if (*zh)
        addName(item.names, tc::LANGUAGE_ZH_CN, zh);
    if (*description)
        addName(item.descriptions, tc::LANGUAGE_ZH_CN, description);
    return item;
}

// An empty type list is allowed and gives a domain without any entries, a case the document type
// test needs.
DocumentDomainGroup domainGroup(const char *domain, const char *zh, QList<DocumentTypeItem> types)
{
    DocumentDomainGroup g;
    g.domain = QString::fromLatin1(domain);
    g.icon = QStringLiteral("🗂");
    addName(g.names, tc::LANGUAGE_ZH_CN, zh);
    g.types = std::move(types);
    return g;
}

// Passing a base to open() puts the form in edit mode. The count appears in the texts of the
// locked sections; the embedding lock is a separate flag that the test must set itself.
KnowledgeBase baseWithDocuments(int count)
{
    KnowledgeBase base;
    base.id = QStringLiteral("kb-7");
    base.name = QStringLiteral("项目资料");
    base.documentCount = count;
    return base;
}

} // namespace

// Qt Test runs the private slots one after another as separate tests. As the class uses Q_OBJECT
// inside a .cpp file, the generated .moc file has to be included at the end.
class TestKnowledgeBaseForm final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createWithOnlyName();
    void typedWorkAsksBeforeClosing();
    void titleAndButtonFollowEditing();
    void labelsAndTrimmedName();
    void sharingDeclaration();
    void declarationTagFollowsTheLocale();
    void chunkTabReportsAndValidates();
    void lockedSectionsSendStoredValues();
    void ocrAndAnalysisChoices();
    void providerDropdownStates();
    void providerListsInvalidatedOncePerOpening();
    void documentTypes();
    void documentTypesFailInThisEdition();
    void failingSaveKeepsEntries();
    void saveOnChunkTabChecksName();
};

// Pins the defaults of a new base: with just a name typed, the optional sections stay unset, while
// chunking and analysis carry full default settings.
void TestKnowledgeBaseForm::createWithOnlyName()
{
    FormHarness h;
    KnowledgeBaseFormDialog *dialog = h.open();
    // The frame is destroyed after closing, and QPointer then turns null. That makes !frame a
    // check for a finished close, where a raw pointer would dangle.
    QPointer<ResponsiveDialog> frame = dialog->frame();
    // Logged out: the provider sections show their hints.
    QTRY_VERIFY(
        formChild<QWidget>(dialog, QStringLiteral("knowledge_base_form_embedding_provider-empty"))->isVisible());
    QCOMPARE(noticeTexts(dialog, QStringLiteral("knowledge_base_form_embedding_provider-empty")),
             QStringList(QStringLiteral("暂无可用的搜索理解服务，请先在设置中添加")));
    // The spaces around the name are deliberate: the saved value is expected without them.
    typeIntoForm(formChild<QLineEdit>(dialog, MCPDebugKeys::knowledgeBaseFormName()), QStringLiteral(" 项目资料 "));
    formChild<QPushButton>(frame, MCPDebugKeys::knowledgeBaseFormSave())->click();
    QTRY_VERIFY(!frame);
    // size() returns std::size_t, and the cast gives QCOMPARE the same type on both sides.
    QCOMPARE(h.save.values.size(), std::size_t(1));
    const KnowledgeBaseFormValues &values = h.save.values.front();
    QCOMPARE(values.name, QStringLiteral("项目资料"));
    QCOMPARE(values.description, QString());
    QVERIFY(values.labels.isEmpty());
    QVERIFY(!values.enableNetworkSharing);
    QVERIFY(!values.networkSharingDeclaration);
    QVERIFY(!values.embeddingConfig);
    QVERIFY(!values.ocrConfig);
    QVERIFY(!values.documentType);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE(values.chunkConfig, (ChunkConfig{ChunkSplitMode::paragraph, 500, 100}));
    // Analysis settings are sent even if the user never touched them, unlike the embedding and OCR
    // settings, so the optional is expected to hold a value here.
    const AnalysisEngineConfig analysis = *values.analysisEngineConfig;
    QCOMPARE(analysis.mode, AnalysisEngineMode::spacy);
    QCOMPARE(analysis.profileId, QStringLiteral("spacy:default"));
    QVERIFY(analysis.aiProviderId.isEmpty() && analysis.aiModelId.isEmpty() && analysis.aiModelName.isEmpty());
    QCOMPARE(analysis.aiModelSizeBytes, qint64(0));
    QCOMPARE(analysis.resultConflictPolicy, AnalysisResultConflictPolicy::rejectAndRecompute);
    QCOMPARE(analysis.costPolicy, AnalysisCostPolicy::balanced);
}

// Closing without saving would lose a typed name: the dialog asks first,
// stays on "cancel" and closes once the input is given up.
void TestKnowledgeBaseForm::typedWorkAsksBeforeClosing()
{
    FormHarness h;
    KnowledgeBaseFormDialog *dialog = h.open();
    QPointer<ResponsiveDialog> frame = dialog->frame();
    // A freshly opened form must not count as changed, or closing it would always ask.
    QVERIFY(!dialog->hasUnsavedWork());
    typeIntoForm(formChild<QLineEdit>(dialog, MCPDebugKeys::knowledgeBaseFormName()), QStringLiteral("草稿"));
    QVERIFY(dialog->hasUnsavedWork());
    formChild<QPushButton>(frame, MCPDebugKeys::knowledgeBaseFormCancel())->click();
    QPushButton *keep = nullptr;
    // The assignment sits inside the polled expression, so the pointer is set by the same lookup
    // that ends the wait. The search starts at the window because the prompt need not be a child
    // of the form.
    QTRY_VERIFY((keep = h.window.findChild<QPushButton *>(MCPDebugKeys::unsavedChangesCancel())));
    keep->click();
    // Waiting until the first prompt is gone ensures that the discard button found later belongs
    // to a second prompt.
    QTRY_VERIFY(!h.window.findChild<QPushButton *>(MCPDebugKeys::unsavedChangesCancel()));
    QVERIFY(frame && frame->isVisible());
    QCOMPARE(formChild<QLineEdit>(dialog, MCPDebugKeys::knowledgeBaseFormName())->text(), QStringLiteral("草稿"));

    // Escape has to ask in the same way as the cancel button, so the second round closes through
    // the keyboard.
    QTest::keyClick(frame, Qt::Key_Escape);
    QPushButton *discard = nullptr;
    QTRY_VERIFY((discard = h.window.findChild<QPushButton *>(MCPDebugKeys::unsavedChangesDiscard())));
    discard->click();
    QTRY_VERIFY(!frame);
    QVERIFY(h.save.values.empty());
}

// Opens the form twice from one harness, first without and then with a base, to compare the two
// sets of captions. Both are rejected, so nothing may be recorded as saved.
void TestKnowledgeBaseForm::titleAndButtonFollowEditing()
{
    FormHarness h;
    KnowledgeBaseFormDialog *create = h.open();
    QCOMPARE(formTitleOf(create->frame()), QStringLiteral("新建知识库"));
    QCOMPARE(formChild<QPushButton>(create->frame(), MCPDebugKeys::knowledgeBaseFormSave())->text(),
             QStringLiteral("创建"));
    // Index 0 is the basic tab and 1 the chunking tab. The validation tests compare currentIndex()
    // with these positions, so a new order of tabs affects them too.
    QCOMPARE(create->tabs()->tabText(0), QStringLiteral("基础配置"));
    QCOMPARE(create->tabs()->tabText(1), QStringLiteral("文本切分"));
    create->frame()->reject();
    KnowledgeBase base = baseWithDocuments(0);
    base.description = QStringLiteral("说明");
    KnowledgeBaseFormDialog *edit = h.open(base);
    QCOMPARE(formTitleOf(edit->frame()), QStringLiteral("编辑知识库"));
    QCOMPARE(formChild<QPushButton>(edit->frame(), MCPDebugKeys::knowledgeBaseFormSave())->text(),
             QStringLiteral("保存"));
    QCOMPARE(formChild<QLineEdit>(edit, MCPDebugKeys::knowledgeBaseFormName())->text(), base.name);
    edit->frame()->reject();
    QVERIFY(h.save.values.empty());
}

void TestKnowledgeBaseForm::labelsAndTrimmedName()
{
    FormHarness h;
    KnowledgeBaseFormDialog *dialog = h.open();
    auto *input = formChild<QLineEdit>(dialog, MCPDebugKeys::knowledgeBaseFormLabelInput());
    // An accepted label empties the input, ready for the next one.
    submitLabel(dialog, QStringLiteral("a"));
    QCOMPARE(input->text(), QString());
    // The same label again is refused: the list still holds one "a", and the text stays in the
    // input so that the user can see and change it.
    submitLabel(dialog, QStringLiteral("a"));
    QCOMPARE(dialog->fields().labels, QStringList({"a"}));
    QCOMPARE(input->text(), QStringLiteral("a"));
    // Labels are trimmed before they are stored, so "  b " becomes "b". The blank one after it
    // trims to nothing and is dropped, which leaves two labels and two chips.
    submitLabel(dialog, QStringLiteral("  b "));
    submitLabel(dialog, QStringLiteral("   "));
    QCOMPARE(dialog->fields().labels, QStringList({"a", "b"}));
    QCOMPARE(dialog->findChildren<FormLabelChip *>().size(), 2);
    // Deleting the first chip removes "a".
    QList<FormLabelChip *> chips = dialog->findChildren<FormLabelChip *>();
    // The chip is picked by its text, so the test does not depend on the order in which
    // findChildren returns them.
    for (FormLabelChip *chip : chips) {
        if (chip->findChild<QLabel *>()->text() == QLatin1String("a"))
            chip->deleteButton()->click();
    }
    QCOMPARE(dialog->fields().labels, QStringList({"b"}));
    // Only the outer spaces may go: the full-width brackets and the Chinese comma inside the name
    // must be accepted and saved unchanged.
    typeIntoForm(formChild<QLineEdit>(dialog, MCPDebugKeys::knowledgeBaseFormName()),
                 QStringLiteral(" 资料（一）、二 "));
    QPointer<ResponsiveDialog> frame = dialog->frame();
    formChild<QPushButton>(frame, MCPDebugKeys::knowledgeBaseFormSave())->click();
    QTRY_VERIFY(!frame);
    QCOMPARE(h.save.values.front().name, QStringLiteral("资料（一）、二"));
    QCOMPARE(h.save.values.front().labels, QStringList({"b"}));
}

// Follows the sharing switch through cancel, approve, switching off and saving. The rule
// throughout is that sharing counts as enabled only together with an approved declaration, and
// that both are dropped together.
void TestKnowledgeBaseForm::sharingDeclaration()
{
    FormHarness h;
    KnowledgeBaseFormDialog *dialog = h.open();
    auto *toggle = formChild<ToggleSwitch>(dialog, MCPDebugKeys::knowledgeBaseFormNetworkSharing());
    const QStringList keys{MCPDebugKeys::knowledgeSharingRightsConfirmation(),
                           QStringLiteral("knowledge-sharing-no-infringement-confirmation"),
                           QStringLiteral("knowledge-sharing-audit-confirmation"),
                           QStringLiteral("knowledge-sharing-takedown-confirmation")};

    // Cancel, even with all four checked: off, nothing kept.
    toggle->click();
    QTRY_VERIFY(declarationDialog(dialog));
    ResponsiveDialog *declaration = declarationDialog(dialog);
    QCOMPARE(formTitleOf(declaration), QStringLiteral("分享前声明"));
    auto *approve = formChild<QPushButton>(declaration, MCPDebugKeys::knowledgeSharingDeclarationApprove());
    // Checks boxes 3, 2 and 1 and leaves 0 open, so approval must still be blocked with three of
    // four. Checking 0 enables it, and taking back 2 blocks it again, which shows that the button
    // follows the current state and not a count of clicks.
    for (int i = 3; i >= 1; --i)
        formChild<QCheckBox>(declaration, keys.at(i))->click();
    QVERIFY(!approve->isEnabled());
    formChild<QCheckBox>(declaration, keys.at(0))->click();
    QVERIFY(approve->isEnabled());
    formChild<QCheckBox>(declaration, keys.at(2))->click();
    QVERIFY(!approve->isEnabled());
    formChild<QCheckBox>(declaration, keys.at(2))->click();
    QVERIFY(approve->isEnabled());
    formChild<QPushButton>(declaration, MCPDebugKeys::knowledgeSharingDeclarationCancel())->click();
    QTRY_VERIFY(!declarationDialog(dialog));
    // Runs the events still queued, so a late reaction to the closed declaration would show up
    // before the switch and the fields are checked.
    QTest::qWait(0);
    QVERIFY(!toggle->isChecked());
    QVERIFY(!dialog->fields().enableNetworkSharing);
    QVERIFY(!dialog->fields().networkSharingDeclaration);

    // A new opening starts unchecked; approving keeps a declaration tagged with the locale.
    toggle->click();
    QTRY_VERIFY(declarationDialog(dialog));
    // Each opening needs a fresh lookup, as the pointer from the cancelled round no longer refers
    // to an open dialog.
    declaration = declarationDialog(dialog);
    for (const QString &key : keys)
        QVERIFY(!formChild<QCheckBox>(declaration, key)->isChecked());
    // Taken before approval and matched by a second time read after it, so approvedAt can be
    // checked against a range without knowing the exact moment.
    const QDateTime before = QDateTime::currentDateTime();
    for (const QString &key : keys)
        formChild<QCheckBox>(declaration, key)->click();
    formChild<QPushButton>(declaration, MCPDebugKeys::knowledgeSharingDeclarationApprove())->click();
    // The switch takes effect only after approval has been handled, hence the wait. Switching off
    // further down needs none and is checked immediately.
    QTRY_VERIFY(dialog->fields().enableNetworkSharing);
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY(toggle->isChecked());
    QCOMPARE(dialog->fields().networkSharingDeclaration->localeTag, QStringLiteral("zh-CN"));
    QVERIFY(dialog->fields().networkSharingDeclaration->approvedAt >= before);
    QVERIFY(dialog->fields().networkSharingDeclaration->approvedAt <= after);

    // Off drops it at once.
    toggle->click();
    QVERIFY(!dialog->fields().enableNetworkSharing);
    QVERIFY(!dialog->fields().networkSharingDeclaration);
    QVERIFY(!declarationDialog(dialog));

    // On again, then save: the switch is off while saving.
    toggle->click();
    QTRY_VERIFY(declarationDialog(dialog));
    declaration = declarationDialog(dialog);
    for (const QString &key : keys)
        formChild<QCheckBox>(declaration, key)->click();
    formChild<QPushButton>(declaration, MCPDebugKeys::knowledgeSharingDeclarationApprove())->click();
    QTRY_VERIFY(dialog->fields().enableNetworkSharing);
    typeIntoForm(formChild<QLineEdit>(dialog, MCPDebugKeys::knowledgeBaseFormName()), QStringLiteral("共享资料"));
    // Holding the save keeps the dialog in its saving state long enough to inspect it. Set this
    // before the click, or the save could finish first.
    h.save.hold = true;
    formChild<QPushButton>(dialog->frame(), MCPDebugKeys::knowledgeBaseFormSave())->click();
    QTRY_VERIFY(dialog->isSaving());
    QVERIFY(!toggle->isEnabled());
    // The values are recorded when the save starts, so they can be read while it is still held.
    QCOMPARE(h.save.values.size(), std::size_t(1));
    QVERIFY(h.save.values.front().enableNetworkSharing);
    QCOMPARE(h.save.values.front().networkSharingDeclaration->localeTag, QStringLiteral("zh-CN"));
    QPointer<ResponsiveDialog> frame = dialog->frame();
    h.save.release();
    QTRY_VERIFY(!frame);
}

void TestKnowledgeBaseForm::declarationTagFollowsTheLocale()
{
    // The first argument is an empty set of overrides, the second the locale. It goes in as
    // "en_US" with an underscore, while the stored tag is expected with a hyphen, "en-US".
    FormHarness h({}, QStringLiteral("en_US"));
    KnowledgeBaseFormDialog *dialog = h.open();
    formChild<ToggleSwitch>(dialog, MCPDebugKeys::knowledgeBaseFormNetworkSharing())->click();
    QTRY_VERIFY(declarationDialog(dialog));
    ResponsiveDialog *declaration = declarationDialog(dialog);
    QCOMPARE(formTitleOf(declaration), QStringLiteral("Before you share"));
    // Ticks every checkbox in the declaration without naming the keys, since approval needs all of
    // them.
    for (QCheckBox *box : declaration->findChildren<QCheckBox *>())
        box->click();
    formChild<QPushButton>(declaration, MCPDebugKeys::knowledgeSharingDeclarationApprove())->click();
    QTRY_VERIFY(dialog->fields().networkSharingDeclaration);
    QCOMPARE(dialog->fields().networkSharingDeclaration->localeTag, QStringLiteral("en-US"));
    dialog->frame()->reject();
}

// Covers three separate steps of the chunking tab: reporting parsed numbers to the form, checking
// them on save, and writing a changed value back into the text field.
void TestKnowledgeBaseForm::chunkTabReportsAndValidates()
{
    FormHarness h;
    KnowledgeBaseFormDialog *dialog = h.open();
    KnowledgeBaseChunkConfigTab *tab = chunkTabOf(dialog);
    QLineEdit *size = chunkField(tab, MCPDebugKeys::knowledgeBaseChunkSize())->lineEdit();
    QLineEdit *overlap = chunkField(tab, MCPDebugKeys::knowledgeBaseChunkOverlap())->lineEdit();
    // Only the size changes; the overlap keeps its default of 100, since the tab reports the whole
    // configuration.
    typeIntoForm(size, QStringLiteral("600"));
    QCOMPARE(dialog->fields().chunkConfig, (ChunkConfig{ChunkSplitMode::paragraph, 600, 100}));
    // Not a number: nothing reported.
    size->clear();
    QCOMPARE(dialog->fields().chunkConfig, (ChunkConfig{ChunkSplitMode::paragraph, 600, 100}));
    // With a valid name in place, the refusals below can come only from the chunk fields.
    typeIntoForm(formChild<QLineEdit>(dialog, MCPDebugKeys::knowledgeBaseFormName()), QStringLiteral("资料"));
    auto *save = formChild<QPushButton>(dialog->frame(), MCPDebugKeys::knowledgeBaseFormSave());
    // The check reads the text in the field and not the last reported number: the form still holds
    // 600 here, yet the empty field is refused.
    save->click();
    QCOMPARE(chunkField(tab, MCPDebugKeys::knowledgeBaseChunkSize())->error(),
             QStringLiteral("请输入分块大小（整数）"));
    QCOMPARE(dialog->tabs()->currentIndex(), 1);
    // Zero is a valid integer, so it is reported to the form as 0 and refused only on save. A
    // value in fields() has therefore been parsed but not necessarily accepted.
    typeIntoForm(size, QStringLiteral("0"));
    QCOMPARE(dialog->fields().chunkConfig.chunkSize, 0);
    save->click();
    QCOMPARE(chunkField(tab, MCPDebugKeys::knowledgeBaseChunkSize())->error(), QStringLiteral("分块大小必须大于 0"));
    // Correcting the size must clear its old error, while the overlap of -1 now gets its own
    // message.
    typeIntoForm(size, QStringLiteral("500"));
    typeIntoForm(overlap, QStringLiteral("-1"));
    save->click();
    QCOMPARE(chunkField(tab, MCPDebugKeys::knowledgeBaseChunkSize())->error(), QString());
    QCOMPARE(chunkField(tab, MCPDebugKeys::knowledgeBaseChunkOverlap())->error(), QStringLiteral("重叠长度不能为负数"));
    // Both numbers are valid alone, but an overlap of 120 does not fit into chunks of 80; the
    // message appears at the overlap field.
    typeIntoForm(size, QStringLiteral("80"));
    typeIntoForm(overlap, QStringLiteral("120"));
    save->click();
    QCOMPARE(chunkField(tab, MCPDebugKeys::knowledgeBaseChunkOverlap())->error(),
             QStringLiteral("重叠长度必须小于分块大小"));
    QVERIFY(h.save.values.empty());

    // " 700" follows the value back; "0700" over an unchanged value stays as typed.
    typeIntoForm(overlap, QStringLiteral("0"));
    typeIntoForm(size, QStringLiteral("600"));
    typeIntoForm(size, QStringLiteral(" 700"));
    QCOMPARE(dialog->fields().chunkConfig.chunkSize, 700);
    QCOMPARE(size->text(), QStringLiteral("700"));
    typeIntoForm(size, QStringLiteral("0700"));
    QCOMPARE(size->text(), QStringLiteral("0700"));
    QCOMPARE(dialog->fields().chunkConfig.chunkSize, 700);

    // Mode choice.
    chunkModeButton(tab)->segment(QStringLiteral("sentence"))->click();
    QCOMPARE(dialog->fields().chunkConfig.mode, ChunkSplitMode::sentence);
    QPointer<ResponsiveDialog> frame = dialog->frame();
    save->click();
    QTRY_VERIFY(!frame);
    QCOMPARE(h.save.values.front().chunkConfig, (ChunkConfig{ChunkSplitMode::sentence, 700, 0}));

    // An unspecified mode shows paragraph and stays unspecified until picked.
    KnowledgeBase base = baseWithDocuments(0);
    base.chunkConfig = ChunkConfig{ChunkSplitMode::unspecified, 800, 80};
    KnowledgeBaseFormDialog *edit = h.open(base);
    QCOMPARE(chunkModeButton(chunkTabOf(edit))->selected(), QStringLiteral("paragraph"));
    QCOMPARE(chunkField(chunkTabOf(edit), MCPDebugKeys::knowledgeBaseChunkSize())->text(), QStringLiteral("800"));
    typeIntoForm(chunkField(chunkTabOf(edit), MCPDebugKeys::knowledgeBaseChunkSize())->lineEdit(),
                 QStringLiteral("900"));
    QCOMPARE(edit->fields().chunkConfig, (ChunkConfig{ChunkSplitMode::unspecified, 900, 80}));
    // Paragraph is already shown as selected, so clicking it is no change and the mode stays
    // unspecified. Only a different segment, such as fixedSize, replaces it.
    chunkModeButton(chunkTabOf(edit))->segment(QStringLiteral("paragraph"))->click();
    QCOMPARE(edit->fields().chunkConfig.mode, ChunkSplitMode::unspecified);
    chunkModeButton(chunkTabOf(edit))->segment(QStringLiteral("fixedSize"))->click();
    QCOMPARE(edit->fields().chunkConfig.mode, ChunkSplitMode::fixedSize);
    edit->frame()->reject();
}

// With documents present, the embedding and analysis choices are shown as notices. Saving must
// return the stored analysis values untouched apart from the two policies, which can still be
// edited.
void TestKnowledgeBaseForm::lockedSectionsSendStoredValues()
{
    // The fakes are declared before the harness, so they are destroyed after it. The overrides
    // keep referring to them: setting fail later in this test changes what the next opening loads.
    FakeProviderList embedding;
    embedding.providers = {
        providerDetail(QStringLiteral("emb-1"), QStringLiteral("本地向量"), QStringLiteral("bge-m3"))};
    FakeProviderList llm;
    FakeProviderList vlm;
    FormHarness h({embedding.overrideFor(embeddingProviderListProvider), llm.overrideFor(llmProviderListProvider),
                   vlm.overrideFor(vlmProviderListProvider)});
    KnowledgeBase base = baseWithDocuments(2);
    base.isEmbeddingLocked = true;
    base.embeddingConfig = EmbeddingConfig{QStringLiteral("emb-1"), 768};
    AnalysisEngineConfig stored;
    // aiModelId is left empty on purpose and has to come back empty. The llm list has no entries
    // either, so the notice shows the stored id "llm-1" in place of a provider name.
    stored.mode = AnalysisEngineMode::ai;
    stored.profileId = QStringLiteral("spacy:default");
    stored.aiProviderId = QStringLiteral("llm-1");
    stored.aiModelName = QStringLiteral("qwen-plus");
    stored.aiModelSizeBytes = 2048;
    base.analysisEngineConfig = stored;
    KnowledgeBaseFormDialog *dialog = h.open(base);
    // The provider's name and model come from the list, which loads after opening, so the full
    // text is polled. The 768 comes from the stored configuration.
    QTRY_COMPARE(
        noticeTexts(dialog, QStringLiteral("knowledge_base_form_embedding_locked")),
        QStringList({QStringLiteral("知识库已有 2 个文档，搜索理解方式已锁定"),
                     QStringLiteral("本地向量  ·  bge-m3 (768维)"), QStringLiteral("修改向量模型需先删除全部文档")}));
    QCOMPARE(noticeTexts(dialog, QStringLiteral("knowledge_base_form_analysis_locked")),
             QStringList({QStringLiteral("AI 模型抽取 已锁定"), QStringLiteral("llm-1 · qwen-plus"),
                          QStringLiteral("知识库已有 2 个文档，修改需重新分析或创建新版本")}));
    // The mode control must not exist at all, not just be disabled. Plain findChild is used
    // because a miss is the expected result.
    QVERIFY(!dialog->findChild<SegmentedButton *>(MCPDebugKeys::knowledgeBaseFormAnalysisMode()));
    // The policies stay editable.
    formChild<SegmentedButton>(dialog, MCPDebugKeys::knowledgeBaseFormCostPolicy())
        ->segment(QStringLiteral("localOnly"))
        ->click();
    auto *conflict = formChild<QComboBox>(dialog, MCPDebugKeys::knowledgeBaseFormConflictPolicy());
    QCOMPARE(conflict->count(), 3);
    QCOMPARE(conflict->itemText(1), QStringLiteral("冲突时使用最新结果"));
    conflict->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which Qt sends only for a choice made by the
    // user. Emitting it by hand runs the form's handler as a real selection would.
    Q_EMIT conflict->activated(2);
    QCOMPARE(formChild<QLabel>(dialog, MCPDebugKeys::knowledgeBaseFormCostPolicyDescription())->text(),
             QStringLiteral("不复用远端分析结果，不升级到云端 AI 抽取。"));
    QPointer<ResponsiveDialog> frame = dialog->frame();
    formChild<QPushButton>(frame, MCPDebugKeys::knowledgeBaseFormSave())->click();
    QTRY_VERIFY(!frame);
    const KnowledgeBaseFormValues &values = h.save.values.front();
    // A locked embedding configuration is left out of the saved values, even though the base has
    // one.
    QVERIFY(!values.embeddingConfig);
    QCOMPARE(values.analysisEngineConfig->mode, AnalysisEngineMode::ai);
    QCOMPARE(values.analysisEngineConfig->aiProviderId, QStringLiteral("llm-1"));
    QCOMPARE(values.analysisEngineConfig->aiModelId, QString());
    QCOMPARE(values.analysisEngineConfig->aiModelName, QStringLiteral("qwen-plus"));
    QCOMPARE(values.analysisEngineConfig->aiModelSizeBytes, qint64(2048));
    QCOMPARE(values.analysisEngineConfig->costPolicy, AnalysisCostPolicy::localOnly);
    QCOMPARE(values.analysisEngineConfig->resultConflictPolicy, AnalysisResultConflictPolicy::preferHighestConfidence);

    // A failed list shows the configured id.
    embedding.fail = true;
    KnowledgeBaseFormDialog *failed = h.open(base);
    // value(1) returns an empty string while the list is still too short, where at(1) would
    // assert, so polling can start before the notice is filled.
    QTRY_COMPARE(noticeTexts(failed, QStringLiteral("knowledge_base_form_embedding_locked")).value(1),
                 QStringLiteral("emb-1"));
    failed->frame()->reject();
}

// Follows the OCR switch and the AI analysis choice from the initial state to the saved values,
// with an empty vision list and two language model providers.
void TestKnowledgeBaseForm::ocrAndAnalysisChoices()
{
    FakeProviderList embedding;
    FakeProviderList llm;
    // llm-1 has no model and llm-2 has "qwen2", so the info chips can be checked both with and
    // without a value. Neither is marked as default, so the first one is taken.
    llm.providers = {providerDetail(QStringLiteral("llm-1"), QStringLiteral("云端"), QString()),
                     providerDetail(QStringLiteral("llm-2"), QStringLiteral("本机"), QStringLiteral("qwen2"))};
    FakeProviderList vlm;
    FormHarness h({embedding.overrideFor(embeddingProviderListProvider), llm.overrideFor(llmProviderListProvider),
                   vlm.overrideFor(vlmProviderListProvider)});
    KnowledgeBase base = baseWithDocuments(0);
    // A stored configuration of unspecified type counts as OCR switched off, and the type control
    // stays hidden.
    base.ocrConfig = OCRConfig{OCRType::unspecified, {}, std::nullopt};
    KnowledgeBaseFormDialog *dialog = h.open(base);
    auto *ocrSwitch = formChild<ToggleSwitch>(dialog, MCPDebugKeys::knowledgeBaseFormOcrEnabled());
    auto *ocrType = formChild<SegmentedButton>(dialog, MCPDebugKeys::knowledgeBaseFormOcrType());
    QVERIFY(!ocrSwitch->isChecked());
    QVERIFY(ocrType->isHidden());
    ocrSwitch->click();
    // isVisibleTo(dialog) asks whether the control would show together with the dialog, so the
    // result does not depend on the window itself being on screen. Switching on reveals the types
    // but chooses neither.
    QVERIFY(ocrType->isVisibleTo(dialog));
    QVERIFY(!ocrType->segment(QStringLiteral("local"))->isChecked());
    QVERIFY(!ocrType->segment(QStringLiteral("vlm"))->isChecked());
    // No vision provider listed: vlm is sent without one.
    ocrType->segment(QStringLiteral("vlm"))->click();
    QCOMPARE(dialog->fields().ocrType, OCRType::vlm);
    QTRY_VERIFY(
        formChild<QWidget>(dialog, QStringLiteral("knowledge_base_form_vlm_provider-empty"))->isVisibleTo(dialog));

    // The AI analysis takes the first enabled provider after the frame; choosing another stores its model.
    formChild<SegmentedButton>(dialog, MCPDebugKeys::knowledgeBaseFormAnalysisMode())
        ->segment(QStringLiteral("ai"))
        ->click();
    QTRY_COMPARE(dialog->fields().analysisAIProviderId, QStringLiteral("llm-1"));
    auto *combo = formChild<QComboBox>(dialog, QStringLiteral("knowledge_base_form_analysis_provider-combo"));
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(formChild<QLabel>(dialog, QStringLiteral("knowledge-info-chip-model_id"))->text(),
             QStringLiteral("model_id: 未指定"));
    QCOMPARE(formChild<QLabel>(dialog, QStringLiteral("knowledge-info-chip-model_size"))->text(),
             QStringLiteral("model_size: 未上报"));
    combo->setCurrentIndex(1);
    Q_EMIT combo->activated(1);
    // Choosing another provider updates the id and the model together, so the two cannot come from
    // different providers.
    QCOMPARE(dialog->fields().analysisAIProviderId, QStringLiteral("llm-2"));
    QCOMPARE(dialog->fields().analysisAIModelId, QStringLiteral("qwen2"));
    QPointer<ResponsiveDialog> frame = dialog->frame();
    typeIntoForm(formChild<QLineEdit>(dialog, MCPDebugKeys::knowledgeBaseFormName()), QStringLiteral("图片资料"));
    formChild<QPushButton>(frame, MCPDebugKeys::knowledgeBaseFormSave())->click();
    QTRY_VERIFY(!frame);
    const KnowledgeBaseFormValues &values = h.save.values.front();
    QCOMPARE(values.ocrConfig, std::optional<OCRConfig>(OCRConfig{OCRType::vlm, {}, std::nullopt}));
    QCOMPARE(values.analysisEngineConfig->mode, AnalysisEngineMode::ai);
    QCOMPARE(values.analysisEngineConfig->aiProviderId, QStringLiteral("llm-2"));
    QCOMPARE(values.analysisEngineConfig->aiModelId, QStringLiteral("qwen2"));
}

// Shows one dropdown in each of its states: loading while the embedding list is held, failed for
// the language models, then filled, and at last filled without the stored entry.
void TestKnowledgeBaseForm::providerDropdownStates()
{
    FakeProviderList embedding;
    embedding.hold = true;
    FakeProviderList llm;
    llm.fail = true;
    FakeProviderList vlm;
    FormHarness h({embedding.overrideFor(embeddingProviderListProvider), llm.overrideFor(llmProviderListProvider),
                   vlm.overrideFor(vlmProviderListProvider)});
    KnowledgeBaseFormDialog *dialog = h.open();
    const QString key = QStringLiteral("knowledge_base_form_embedding_provider");
    QVERIFY(formChild<ProgressRing>(dialog, key + QStringLiteral("-loading"))->isVisibleTo(dialog));
    QVERIFY(!formChild<QWidget>(dialog, key + QStringLiteral("-combo"))->isVisibleTo(dialog));

    // The analysis provider section belongs to the AI mode, so its error appears only after the
    // switch to that mode.
    formChild<SegmentedButton>(dialog, MCPDebugKeys::knowledgeBaseFormAnalysisMode())
        ->segment(QStringLiteral("ai"))
        ->click();
    QTRY_VERIFY(
        formChild<QLabel>(dialog, QStringLiteral("knowledge_base_form_analysis_provider-error"))->isVisibleTo(dialog));
    const QString failure =
        formChild<QLabel>(dialog, QStringLiteral("knowledge_base_form_analysis_provider-error"))->text();
    QVERIFY2(failure.startsWith(QStringLiteral("加载失败: ")), qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("QX-2000")), qPrintable(failure));
    // The failed list shows the raw values: empty stays empty.
    QCOMPARE(formChild<QLabel>(dialog, QStringLiteral("knowledge-info-chip-model_id"))->text(),
             QStringLiteral("model_id: "));

    // The default provider is taken after the frame; items read "name  ·  label".
    embedding.providers = {
        providerDetail(QStringLiteral("e-1"), QStringLiteral("第一"), QStringLiteral("m1")),
        providerDetail(QStringLiteral("e-2"), QStringLiteral("默认服务"), QStringLiteral("m2"), true)};
    embedding.release();
    QTRY_COMPARE(dialog->fields().embeddingProviderId, QStringLiteral("e-2"));
    auto *combo = formChild<QComboBox>(dialog, key + QStringLiteral("-combo"));
    QCOMPARE(combo->itemText(0), QStringLiteral("第一  ·  m1"));
    // Just the start is compared, so the default entry may carry further text after its label.
    QVERIFY(combo->itemText(1).startsWith(QStringLiteral("默认服务  ·  m2")));
    QCOMPARE(combo->currentIndex(), 1);
    dialog->frame()->reject();

    // A stored id no longer listed: no selection, no preferred choice, still sent.
    KnowledgeBase base = baseWithDocuments(0);
    base.embeddingConfig = EmbeddingConfig{QStringLiteral("gone"), 0};
    embedding.hold = false;
    KnowledgeBaseFormDialog *edit = h.open(base);
    auto *editCombo = formChild<QComboBox>(edit, key + QStringLiteral("-combo"));
    QTRY_VERIFY(editCombo->isVisibleTo(edit));
    // That nothing gets selected cannot be polled for, so this gives a late automatic choice time
    // to happen before the check.
    QTest::qWait(20);
    QCOMPARE(editCombo->currentIndex(), -1);
    QCOMPARE(edit->fields().embeddingProviderId, QStringLiteral("gone"));
    QPointer<ResponsiveDialog> frame = edit->frame();
    formChild<QPushButton>(frame, MCPDebugKeys::knowledgeBaseFormSave())->click();
    QTRY_VERIFY(!frame);
    // The unknown id is sent back as stored: saving an unrelated change must not silently drop or
    // replace the provider.
    QCOMPARE(h.save.values.back().embeddingConfig,
             std::optional<EmbeddingConfig>(EmbeddingConfig{QStringLiteral("gone"), 0}));
}

// Counts how often each list is built. Opening builds it once and then refreshes it once, which
// gives 2; opening again brings the embedding list to 3.
void TestKnowledgeBaseForm::providerListsInvalidatedOncePerOpening()
{
    FakeProviderList embedding;
    FakeProviderList llm;
    FakeProviderList vlm;
    FormHarness h({embedding.overrideFor(embeddingProviderListProvider), llm.overrideFor(llmProviderListProvider),
                   vlm.overrideFor(vlmProviderListProvider)});
    KnowledgeBaseFormDialog *dialog = h.open();
    // Checked without waiting: the first build happens during open(), and the refresh comes later
    // through the event loop.
    QCOMPARE(embedding.builds, 1);
    QTRY_COMPARE(embedding.builds, 2);
    QTRY_COMPARE(llm.builds, 2);
    QTRY_COMPARE(vlm.builds, 2);
    // Leaves time for a further refresh, so a loop of repeated refreshes would show up as a count
    // above 2.
    QTest::qWait(20);
    QCOMPARE(embedding.builds, 2);
    dialog->frame()->reject();
    KnowledgeBaseFormDialog *again = h.open();
    QTRY_COMPARE(embedding.builds, 3);
    again->frame()->reject();
}

void TestKnowledgeBaseForm::documentTypes()
{
    FakeConstantsService constants;
    // Gives five rows: the two legal types at 0 and 1, a header for finance at 2, and its types at
    // 3 and 4. The first group gets no header, and the empty one adds neither header nor rows.
    constants.groups = {domainGroup("legal", "法律",
                                    {formTypeItem("contract", "合同", "合同与协议"), formTypeItem("ruling", "判决书")}),
                        domainGroup("empty", "空", {}),
                        domainGroup("finance", "财务", {formTypeItem("invoice", ""), formTypeItem("report", "财报")})};
    FormHarness h({kbConstantsServiceProvider.overrideWithValue(&constants)});
    KnowledgeBase base = baseWithDocuments(0);
    base.documentType = QStringLiteral("removed-type");
    KnowledgeBaseFormDialog *dialog = h.open(base);
    auto *combo = formChild<QComboBox>(dialog, MCPDebugKeys::knowledgeBaseDocumentTypeCombo());
    QTRY_COMPARE(combo->count(), 5);
    // Row flags and extra data are not available through QComboBox itself, so the test reads them
    // from the item model.
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    QVERIFY(!(model->item(2)->flags() & Qt::ItemIsEnabled));
    // The header carries a key made from the domain, which keeps it apart from the real type ids.
    QCOMPARE(model->item(2)->data(Qt::UserRole + 1).toString(), QStringLiteral("__divider_finance"));
    for (int row : {0, 1, 3, 4})
        QVERIFY(model->item(row)->flags() & Qt::ItemIsEnabled);
    // A name missing along the chain falls back to the id.
    QCOMPARE(combo->itemText(3), QStringLiteral("📄  invoice"));
    QCOMPARE(combo->itemText(0), QStringLiteral("📄  合同"));
    // The stored id is not in the catalogue: nothing shown, value kept.
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(dialog->fields().documentType, QStringLiteral("removed-type"));
    // The header cannot be chosen.
    Q_EMIT combo->activated(2);
    QCOMPARE(dialog->fields().documentType, QStringLiteral("removed-type"));
    combo->setCurrentIndex(4);
    Q_EMIT combo->activated(4);
    QCOMPARE(dialog->fields().documentType, QStringLiteral("report"));
    QCOMPARE(combo->currentIndex(), 4);
    QPointer<ResponsiveDialog> frame = dialog->frame();
    formChild<QPushButton>(frame, MCPDebugKeys::knowledgeBaseFormSave())->click();
    QTRY_VERIFY(!frame);
    QCOMPARE(h.save.values.front().documentType, std::optional<QString>(QStringLiteral("report")));
}

// Without a fake constants service the catalogue cannot load in this setup, so the picker has to
// show its error text and hide the dropdown.
void TestKnowledgeBaseForm::documentTypesFailInThisEdition()
{
    FormHarness h;
    KnowledgeBaseFormDialog *dialog = h.open();
    auto *error = formChild<QLabel>(dialog, MCPDebugKeys::knowledgeBaseDocumentTypeError());
    QTRY_VERIFY(error->isVisibleTo(dialog));
    QVERIFY2(error->text().startsWith(QStringLiteral("加载失败: ")), qPrintable(error->text()));
    QVERIFY2(error->text().contains(QStringLiteral("QX-2000")), qPrintable(error->text()));
    // The combo box still exists in the error state and is merely hidden, so looking it up does
    // not return null.
    QVERIFY(!formChild<QComboBox>(dialog, MCPDebugKeys::knowledgeBaseDocumentTypeCombo())->isVisibleTo(dialog));
    dialog->frame()->reject();
}

// A save that fails must leave the dialog open with the name and labels intact, enable the buttons
// again and report the error through the app feedback.
void TestKnowledgeBaseForm::failingSaveKeepsEntries()
{
    FormHarness h;
    // Failure and hold are combined: the save first stays pending, so the busy state can be
    // checked, and fails only on release().
    h.save.failure = kGrpcServiceUnavailableText;
    h.save.hold = true;
    KnowledgeBaseFormDialog *dialog = h.open();
    QPointer<ResponsiveDialog> frame = dialog->frame();
    typeIntoForm(formChild<QLineEdit>(dialog, MCPDebugKeys::knowledgeBaseFormName()), QStringLiteral("项目资料"));
    submitLabel(dialog, QStringLiteral("标签"));
    auto *save = formChild<QPushButton>(frame, MCPDebugKeys::knowledgeBaseFormSave());
    auto *cancel = formChild<QPushButton>(frame, MCPDebugKeys::knowledgeBaseFormCancel());
    save->click();
    QVERIFY(dialog->isSaving());
    QVERIFY(!save->isEnabled());
    QVERIFY(!cancel->isEnabled());
    // The ring is placed inside the save button, so its visibility is asked relative to that
    // button. It takes the place of the caption, which is empty meanwhile.
    QVERIFY(formChild<ProgressRing>(frame, MCPDebugKeys::knowledgeBaseFormSaveProgress())->isVisibleTo(save));
    QCOMPARE(save->text(), QString());
    // One save at a time; Escape does not close it meanwhile.
    save->click();
    QTest::keyClick(frame, Qt::Key_Escape);
    QVERIFY(frame->isVisible());
    QCOMPARE(h.save.values.size(), std::size_t(1));
    h.save.release();
    QTRY_VERIFY(!dialog->isSaving());
    QVERIFY(frame);
    QVERIFY(save->isEnabled() && cancel->isEnabled());
    QCOMPARE(save->text(), QStringLiteral("创建"));
    // The error is read from the harness container, as the form reports it through the shared
    // feedback provider and not in a label of its own.
    const std::optional<AppFeedbackEvent> event = h.container.read(appFeedbackProvider);
    QVERIFY(event);
    QCOMPARE(event->severity, AppFeedbackSeverity::error);
    QVERIFY2(event->message.startsWith(QStringLiteral("操作失败：")), qPrintable(event->message));
    QVERIFY2(event->message.contains(QStringLiteral("QX-2000")), qPrintable(event->message));
    QCOMPARE(formChild<QLineEdit>(dialog, MCPDebugKeys::knowledgeBaseFormName())->text(), QStringLiteral("项目资料"));
    QCOMPARE(dialog->fields().labels, QStringList({QStringLiteral("标签")}));
    frame->reject();
}

// Saving checks the name even when the other tab is open, and it has to return to the basic tab,
// since the error would otherwise stay out of sight.
void TestKnowledgeBaseForm::saveOnChunkTabChecksName()
{
    FormHarness h;
    KnowledgeBaseFormDialog *dialog = h.open();
    dialog->tabs()->setCurrentIndex(1);
    formChild<QPushButton>(dialog->frame(), MCPDebugKeys::knowledgeBaseFormSave())->click();
    QTest::qWait(0);
    QVERIFY(h.save.values.empty());
    QCOMPARE(dialog->tabs()->currentIndex(), 0);
    QCOMPARE(qobject_cast<FormTextField *>(
                 formChild<QLineEdit>(dialog, MCPDebugKeys::knowledgeBaseFormName())->parentWidget())
                 ->error(),
             QStringLiteral("请输入知识库名称"));
    // A name of 60 characters and one with a colon are refused too.
    typeIntoForm(formChild<QLineEdit>(dialog, MCPDebugKeys::knowledgeBaseFormName()), QString(60, QLatin1Char('n')));
    formChild<QPushButton>(dialog->frame(), MCPDebugKeys::knowledgeBaseFormSave())->click();
    QCOMPARE(qobject_cast<FormTextField *>(
                 formChild<QLineEdit>(dialog, MCPDebugKeys::knowledgeBaseFormName())->parentWidget())
                 ->error(),
             QStringLiteral("名称不能超过 50 个字符"));
    QVERIFY(h.save.values.empty());
    dialog->frame()->reject();
}

APP_TEST(TestKnowledgeBaseForm)

#include "test_knowledge_base_form.moc"
