/*
 * Builds the form that creates or edits a knowledge base and keeps its widgets in step with one
 * state object, m_fields. Edits of the chunk settings go through setFormState(), which changes
 * m_fields and calls refresh() to push the state back into the widgets. Provider lists and the
 * language arrive through watches that end in the same refresh(). Closing the frame sets m_closed,
 * after which state changes are ignored. Leaving with unsaved texts or labels is held up by the
 * reject guard until the user agrees to discard them.
 */
#include "features/knowledge_base/ui/widgets/knowledge_base_form_dialog.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/knowledge_base/ui/widgets/document_type_picker.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_chunk_config_tab.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_form/form_widgets.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTabWidget>

namespace {

// setWidget() makes the scroll area the owner of page, which is why the chunk tab can be created
// without a parent. The page follows the area's width and scrolls only vertically.
QScrollArea *scrollingPage(QWidget *page, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(page);
    return scroll;
}

} // namespace

// The frame is the dialog window and the form is its content. The form's constructor creates both
// buttons, so they can be handed to the frame only after it has run.
KnowledgeBaseFormDialog *KnowledgeBaseFormDialog::open(QWidget *parent, ProviderContainer &container,
                                                       std::optional<KnowledgeBase> knowledgeBase, OnSave onSave)
{
    auto *frame = new ResponsiveDialog(parent, false);
    frame->setObjectName(MCPDebugKeys::knowledgeBaseFormDialog());
    auto *dialog = new KnowledgeBaseFormDialog(container, std::move(knowledgeBase), std::move(onSave), frame);
    frame->setContent(dialog);
    const QWidget *window = parent ? parent->window() : nullptr;
    // The form takes 72% of the window's height: 1000 px gives 720. Without a parent the base is
    // 850, which gives 612.
    dialog->setFixedHeight(int((window ? window->height() : 850) * 0.72));
    frame->addAction(dialog->m_cancel);
    frame->addAction(dialog->m_save);
    frame->open();
    // Every opening loads the provider lists afresh, once the first frame is built.
    QPointer<KnowledgeBaseFormDialog> self(dialog);
    // The form may be closed or destroyed before the timer fires, and then nothing is reloaded.
    QTimer::singleShot(0, dialog, [self] {
        if (!self || !self->alive())
            return;
        // These are the three lists the constructor watches, so their new values come in through
        // those watches and refresh().
        self->m_container.invalidate(embeddingProviderListProvider);
        self->m_container.invalidate(llmProviderListProvider);
        self->m_container.invalidate(vlmProviderListProvider);
    });
    return dialog;
}

// m_fields is initialised from the member m_knowledgeBase, because the parameter has been moved
// from by then. This relies on m_knowledgeBase being declared before m_fields.
KnowledgeBaseFormDialog::KnowledgeBaseFormDialog(ProviderContainer &container,
                                                 std::optional<KnowledgeBase> knowledgeBase, OnSave onSave,
                                                 ResponsiveDialog *frame)
    : QWidget(frame)
    , m_container(container)
    , m_knowledgeBase(std::move(knowledgeBase))
    , m_onSave(std::move(onSave))
    , m_frame(frame)
    , m_watcher(container, this)
    , m_fields(KnowledgeBaseFormFields::initial(m_knowledgeBase))
{
    setObjectName(MCPDebugKeys::knowledgeBaseFormContent());
    connect(frame, &QDialog::finished, this, [this] { m_closed = true; });
    // The key press for Escape goes to the frame, not to this widget, so the filter has to sit
    // there.
    frame->installEventFilter(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(MCPDebugKeys::knowledgeBaseFormTabs());
    m_tabs->setDocumentMode(true);
    m_basicPage = buildBasicConfigTab();
    // Tab titles start empty and are set by retranslate(), which addresses the tabs by index: 0 is
    // basic and 1 is chunking. The order of the addTab() calls must match.
    m_tabs->addTab(scrollingPage(m_basicPage, m_tabs), QString());
    m_chunkTab = new KnowledgeBaseChunkConfigTab(container, m_fields.chunkConfig);
    // The edited config is stored in m_fields and handed back to the tab by refresh(), so both
    // hold the same values.
    connect(m_chunkTab, &KnowledgeBaseChunkConfigTab::configChanged, this, [this](const ChunkConfig &config) {
        setFormState([&config](KnowledgeBaseFormFields &fields) { fields.chunkConfig = config; });
    });
    m_tabs->addTab(scrollingPage(m_chunkTab, m_tabs), QString());
    column->addWidget(m_tabs, 1);

    m_cancel = new QPushButton(frame);
    m_cancel->setObjectName(MCPDebugKeys::knowledgeBaseFormCancel());
    m_cancel->setProperty("variant", QStringLiteral("text"));
    connect(m_cancel, &QPushButton::clicked, frame, &QDialog::reject);
    m_save = new QPushButton(frame);
    m_save->setObjectName(MCPDebugKeys::knowledgeBaseFormSave());
    m_save->setProperty("variant", QStringLiteral("filled"));
    // Keeps the button from shrinking to nothing while a save empties its text and shows the ring.
    m_save->setMinimumWidth(88);
    // Enter belongs to the fields (a label input submits with it), never to a button.
    m_save->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    // A layout inside the button centres the ring over the place of the text.
    auto *saveRow = new QHBoxLayout(m_save);
    saveRow->setContentsMargins(0, 0, 0, 0);
    m_saveRing = new ProgressRing(ThemeContextX::of(this).colorScheme.onPrimary, 20, 2, m_save);
    m_saveRing->setObjectName(MCPDebugKeys::knowledgeBaseFormSaveProgress());
    m_saveRing->hide();
    saveRow->addWidget(m_saveRing, 0, Qt::AlignCenter);
    connect(m_save, &QPushButton::clicked, this, [this] { fireAndForget(handleSave()); });

    // The watches come after the widgets because their callbacks run refresh(), which touches both
    // tabs and the buttons. Each one stores its value first, since refresh() takes no arguments
    // and works from the members.
    m_watcher.watch(embeddingProviderListProvider, [this](const AsyncValue<QList<ProviderDetail>> &value) {
        m_embeddingProviders = value;
        refresh();
    });
    m_watcher.watch(llmProviderListProvider, [this](const AsyncValue<QList<ProviderDetail>> &value) {
        m_llmProviders = value;
        refresh();
    });
    m_watcher.watch(vlmProviderListProvider, [this](const AsyncValue<QList<ProviderDetail>> &value) {
        m_vlmProviders = value;
        refresh();
    });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) {
        retranslate();
        refresh();
    });
    applyTheme();
    // The starting texts are read from the input widgets because hasUnsavedWork() compares with
    // those same widgets. They must be taken once the fields are filled and before the user can
    // type.
    m_openedName = m_name->text();
    m_openedDescription = m_description->text();
    m_openedLabels = m_fields.labels;
    // proceed carries on with the closing. It runs at once when nothing would be lost, otherwise
    // it is left to the discard question.
    frame->setRejectGuard([this](std::function<void()> proceed) {
        if (hasUnsavedWork())
            confirmLeave(std::move(proceed));
        else
            proceed();
    });
}

// Only the name, the description, the labels and a half-typed label count; other settings can
// change without a question. Blanks alone in the label input do not count, but a blank added to
// the name does. A closed form, an agreed discard or a running save answers no.
bool KnowledgeBaseFormDialog::hasUnsavedWork() const
{
    if (m_closed || m_discarded || m_isSaving)
        return false;
    return m_name->text() != m_openedName || m_description->text() != m_openedDescription
           || m_fields.labels != m_openedLabels || !m_labelInput->text().trimmed().isEmpty();
}

void KnowledgeBaseFormDialog::confirmLeave(std::function<void()> proceed)
{
    // The first callback records the user's consent in m_discarded, so hasUnsavedWork() answers no
    // from then on and the question is not asked twice.
    LeaveGuards::askDiscard(
        this, m_container, [this] { m_discarded = true; }, std::move(proceed));
}

KnowledgeBaseFormDialog::~KnowledgeBaseFormDialog() = default;

QString KnowledgeBaseFormDialog::text(const QString &key, const QString &fallback, const TrArgs &args) const
{
    return i18n::tr(&m_container, key, fallback, args);
}

// The exception goes through publicErrorMessage() first, and its result fills {error} in the
// translated text.
QString KnowledgeBaseFormDialog::loadFailedText(const std::exception_ptr &error) const
{
    return text(QStringLiteral("kb.load_failed_with_error"), QStringLiteral("加载失败: {error}"),
                {{QStringLiteral("error"), publicErrorMessage(error)}});
}

// change runs before this returns, so a caller's lambda may capture its arguments by reference.
// After the dialog has closed it is not run at all.
void KnowledgeBaseFormDialog::setFormState(const std::function<void(KnowledgeBaseFormFields &)> &change)
{
    if (!alive())
        return;
    change(m_fields);
    refresh();
}

// The save button is left out because its text also depends on m_isSaving. refresh() sets it, so a
// language change has to call both.
void KnowledgeBaseFormDialog::retranslate()
{
    m_frame->setTitle(isEditing() ? text(QStringLiteral("knowledge.edit"), QStringLiteral("编辑知识库"))
                                  : text(QStringLiteral("knowledge.new"), QStringLiteral("新建知识库")));
    m_tabs->setTabText(0, text(QStringLiteral("kb.form.tab_basic"), QStringLiteral("基础配置")));
    m_tabs->setTabText(1, text(QStringLiteral("kb.form.tab_chunking"), QStringLiteral("文本切分")));
    m_cancel->setText(text(QStringLiteral("common.cancel"), QStringLiteral("取消")));
    m_chunkTab->retranslate();
    m_documentType->retranslate();
}

void KnowledgeBaseFormDialog::refresh()
{
    // A call that comes before the constructor has made the save button does nothing.
    if (!m_save)
        return;
    m_cancel->setEnabled(!m_isSaving);
    m_save->setEnabled(!m_isSaving);
    // While saving the text is empty and the ring takes its place. Otherwise it says save for an
    // existing knowledge base and create for a new one.
    m_save->setText(m_isSaving    ? QString()
                    : isEditing() ? text(QStringLiteral("common.save"), QStringLiteral("保存"))
                                  : text(QStringLiteral("common.create"), QStringLiteral("创建")));
    m_saveRing->setVisible(m_isSaving);
    m_chunkTab->setConfig(m_fields.chunkConfig);
    refreshBasic();
    Q_EMIT changed();
}

void KnowledgeBaseFormDialog::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event)) {
        applyTheme();
        refresh();
    }
}

// Returning true keeps the key from QDialog, whose own handling of Escape would reject the dialog.
bool KnowledgeBaseFormDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Like the buttons, Escape does not close the dialog while a save runs.
    if (watched == m_frame && m_isSaving && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        return true;
    return QWidget::eventFilter(watched, event);
}
