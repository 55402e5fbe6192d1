/*
 * Shows the form that adds or edits a category, passes the user's input on to categoryFormProvider
 * and redraws from the state that comes back. open() puts the form in a ResponsiveDialog frame;
 * the constructor builds the widgets, fills the rows and then starts two watches, whose callbacks
 * store the new value and call render(). The label and sample rows run parallel to lists in the
 * provider and are matched by position alone, so a row has to be added or removed on both sides.
 * Confirming awaits the provider's submit and accepts the frame on success, which ends in the
 * caller's done callback.
 */
#include "features/classifier_manager/ui/widgets/category_form_dialog.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/classifier_manager.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/toggle_switch.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/classifier_manager/presentation/providers/classifier_providers.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"

#include <QtCore/QPointer>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextLayout>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

namespace {

// The text cut after at most lines lines of width (its own line breaks
// count), the last one ending in an ellipsis when anything is left out.
QString elideLines(const QString &text, const QFont &font, int width, int lines)
{
    const QFontMetrics metrics(font);
    const QStringList paragraphs = text.split(u'\n');
    QStringList shown;
    // Both bounds matter: a paragraph can use up several of the allowed lines, so the count of
    // shown lines, not of paragraphs, ends the loop. With lines at 0 nothing is laid out and the
    // result is empty.
    for (int p = 0; p < paragraphs.size() && shown.size() < lines; ++p) {
        const QString &paragraph = paragraphs.at(p);
        QTextLayout layout(paragraph, font);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The line gets its text only once it has a width, so the start and length may not be
            // read before this call.
            line.setLineWidth(width);
            const int end = line.textStart() + line.textLength();
            // Something is left out either when this paragraph goes on after the line or when
            // another paragraph follows it.
            const bool more = end < paragraph.size() || p + 1 < paragraphs.size();
            if (shown.size() == lines - 1 && more) {
                // The elision works on the whole rest of the paragraph, not on the wrapped line,
                // so that the last line is filled up to the width before the ellipsis.
                const QString rest = paragraph.mid(line.textStart());
                QString last = metrics.elidedText(rest, Qt::ElideRight, width);
                // When the rest fits, only later paragraphs are missing and elidedText() returned
                // it unchanged, so the ellipsis is added by hand. With two lines allowed,
                // "a\nb\nc" gives "a" and then "b …": "b" fits, but a third paragraph is still to
                // come. The second elision keeps the longer string inside the width too.
                if (last == rest)
                    last = metrics.elidedText(rest + QStringLiteral(" …"), Qt::ElideRight, width);
                shown.append(last);
                break;
            }
            // A wrapped line can carry the space it broke at; trimming drops it before the lines
            // are joined with real line breaks.
            shown.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
            if (shown.size() == lines)
                break;
        }
        layout.endLayout();
    }
    return shown.join(u'\n');
}

// The key becomes the object name, and the buttons of all rows of one kind share it. A click is
// therefore traced to its row by the button's pointer, not by its name.
QToolButton *removeButton(QWidget *parent, const QString &key, const QString &tooltip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setIcon(AppIcons::icon(QStringLiteral("remove_circle"), ThemeContextX::statusVisual(parent).error, 20));
    return button;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(ThemeContextX::textCss(ThemeContextX::of(parent).textTheme.titleSmall,
                                                ThemeContextX::of(parent).colorScheme.onSurface));
    return label;
}

// Wrapping is needed because the form's scroll area never shows a horizontal bar: a long hint on a
// single line would run out of view.
QLabel *hint(const QString &text, QWidget *parent, const QColor &color)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(ThemeContextX::textCss(ThemeContextX::of(parent).textTheme.bodySmall, color));
    return label;
}

QPushButton *textButton(QWidget *parent, const QString &key, const QString &label)
{
    auto *button = new QPushButton(label, parent);
    button->setObjectName(key);
    button->setProperty("variant", QStringLiteral("text"));
    button->setIcon(AppIcons::icon(QStringLiteral("add"), ThemeContextX::of(parent).colorScheme.primary, 18));
    return button;
}

} // namespace

// Builds the frame first, since the form is its child and content, then hands it the two buttons
// that the form's constructor has made. The result is the form, not the frame around it. An empty
// done is allowed.
CategoryFormDialog *CategoryFormDialog::open(QWidget *parent, ProviderContainer &container,
                                             std::optional<CategoryEntry> entry, std::optional<int> index, Done done)
{
    auto *frame = new ResponsiveDialog(parent, false);
    frame->setObjectName(MCPDebugKeys::classifierFormDialog());
    auto *dialog = new CategoryFormDialog(container, std::move(entry), index, frame);
    frame->setContent(dialog);
    frame->addAction(dialog->m_cancel);
    frame->addAction(dialog->m_confirm);
    // Every way of closing the frame that emits finished arrives here, and done gets true for
    // Accepted alone. Cancel goes through reject() and so reports false.
    QObject::connect(frame, &QDialog::finished, frame, [done = std::move(done)](int result) {
        if (done)
            done(result == QDialog::Accepted);
    });
    frame->open();
    return dialog;
}

// The order in the body is binding: the sections create the layouts that the rows are put into,
// and render() uses widgets from nearly all the build steps. The watches therefore come last, when
// there is no null pointer left for a callback to meet.
CategoryFormDialog::CategoryFormDialog(ProviderContainer &container, std::optional<CategoryEntry> entry,
                                       std::optional<int> index, ResponsiveDialog *frame)
    : QWidget(frame)
    , m_container(container)
    , m_entry(std::move(entry))
    , m_index(index)
    , m_frame(frame)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::classifierFormContent());
    // Closing the frame and destroying this widget are separate events, so the closing is noted by
    // itself. This connection is made before the one in open(), and slots run in the order they
    // were connected, so m_closed is already true when done is called.
    connect(frame, &QDialog::finished, this, [this] { m_closed = true; });
    frame->installEventFilter(this);
    // The presence of an entry decides between editing and adding, here for the title and below
    // for the first rows; the index plays no part in either.
    frame->setTitle(m_entry ? text(QStringLiteral("classifier.form.editTitle"), QStringLiteral("编辑分类"))
                            : text(QStringLiteral("classifier.form.addTitle"), QStringLiteral("添加分类")));

    QScrollArea *scroll = buildScroll(frame);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(8);

    buildErrorBanner(body, column);
    buildLabelSection(body, column);
    buildModelSection(body, column);
    buildSampleSection(body, column);
    buildShareRow(body, column);
    // Takes up the spare height, so that a short form stays at the top of the scroll area and its
    // rows are not pulled apart.
    column->addStretch(1);
    // The body was made without a parent; from here on the scroll area owns it.
    scroll->setWidget(body);

    buildActions(frame);

    // The controllers: one per label and text of the entry, or one empty each.
    if (m_entry) {
        // The rows are filled from the entry, not from m_state. The provider's lists must hold the
        // same labels and texts in the same order, because later edits reach it only as a position
        // and a value.
        for (const LabelNode &label : m_entry->labels)
            appendLabelRow(label.name);
        for (const QString &sample : std::as_const(m_entry->sampleTexts))
            appendTextRow(sample);
    } else {
        appendLabelRow(QString());
        appendTextRow(QString());
    }

    // Each callback keeps its value in a member before drawing, as render() reads both m_state and
    // m_providers whichever of the two has changed.
    m_watcher.watch(categoryFormProvider, [this](const CategoryFormState &state) {
        m_state = state;
        render();
    });
    m_watcher.watch(embeddingProviderListProvider, [this](const AsyncValue<QList<ProviderDetail>> &value) {
        m_providers = value;
        render();
    });
}

QScrollArea *CategoryFormDialog::buildScroll(ResponsiveDialog *frame)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(MCPDebugKeys::classifierFormScroll());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QWidget *host = frame->parentWidget() ? frame->parentWidget()->window() : nullptr;
    // The form may take 72 % of the height of the window below it, or of 850 when the frame has no
    // parent. A window 1000 high allows 720, one of 600 allows 432, and no parent gives 612.
    const int maxHeight = int((host ? host->height() : 850) * 0.72);
    scroll->setMaximumHeight(maxHeight);
    // The frame takes the size it is asked for: ask for most of the allowed height.
    scroll->setMinimumHeight(std::min(maxHeight, 560));
    outer->addWidget(scroll);
    return scroll;
}

void CategoryFormDialog::buildErrorBanner(QWidget *body, QVBoxLayout *column)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    m_errorBanner = new QFrame(body);
    m_errorBanner->setObjectName(MCPDebugKeys::classifierFormError());
    // The selector repeats the object name as a literal, so it has to stay equal to the key set
    // above or the banner loses its fill and border. Naming the id also keeps the border off the
    // labels inside.
    m_errorBanner->setStyleSheet(
        QStringLiteral("#classifier_form_error { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(ThemeContextX::cssColor(status.errorContainer), ThemeContextX::cssColor(status.error)));
    auto *bannerRow = new QHBoxLayout(m_errorBanner);
    bannerRow->setContentsMargins(12, 10, 12, 10);
    bannerRow->setSpacing(8);
    auto *bannerIcon = new QLabel(m_errorBanner);
    bannerIcon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), status.error, 20, devicePixelRatioF()));
    bannerRow->addWidget(bannerIcon, 0, Qt::AlignTop);
    m_errorText = new QLabel(m_errorBanner);
    m_errorText->setObjectName(MCPDebugKeys::classifierFormErrorText());
    m_errorText->setWordWrap(true);
    m_errorText->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(status.error)));
    bannerRow->addWidget(m_errorText, 1);
    m_errorBanner->hide();
    column->addWidget(m_errorBanner);
}

void CategoryFormDialog::buildLabelSection(QWidget *body, QVBoxLayout *column)
{
    const SemanticColors semantic = ThemeContextX::semantic(this);
    column->addWidget(heading(text(QStringLiteral("classifier.form.labels"), QStringLiteral("分类标签")), body));
    column->addWidget(hint(
        text(QStringLiteral("classifier.form.labelsHint"), QStringLiteral("标签编码由系统自动生成，可添加多个标签。")),
        body, semantic.textSecondary));
    // The layout must be added to the column before the first row is made: appendLabelRow() asks
    // it for its parent widget, which it finds through the body's layout.
    m_labelColumn = new QVBoxLayout;
    m_labelColumn->setSpacing(8);
    column->addLayout(m_labelColumn);
    QPushButton *addLabelButton =
        textButton(body, MCPDebugKeys::classifierFormAddLabel(),
                   text(QStringLiteral("classifier.form.addLabel"), QStringLiteral("添加标签")));
    connect(addLabelButton, &QPushButton::clicked, this, [this] { addLabel(); });
    column->addWidget(addLabelButton, 0, Qt::AlignLeft);
}

// Creates the widgets for all the states of the model list at once: a read-only box with a
// progress ring, the combo box, an error line and a hint. renderModelField() later only switches
// their visibility and texts.
void CategoryFormDialog::buildModelSection(QWidget *body, QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *modelCaption =
        new QLabel(text(QStringLiteral("classifier.form.embeddingModel"), QStringLiteral("文本向量化模型")), body);
    column->addSpacing(4);
    column->addWidget(modelCaption);
    m_modelReadOnly = new QFrame(body);
    m_modelReadOnly->setObjectName(MCPDebugKeys::classifierFormEmbeddingModelReadonly());
    m_modelReadOnly->setStyleSheet(
        QStringLiteral("#classifier_form_embedding_model_readonly { border: 1px solid %1; border-radius: 6px; }")
            .arg(ThemeContextX::cssColor(theme.colorScheme.outline)));
    auto *readOnlyRow = new QHBoxLayout(m_modelReadOnly);
    readOnlyRow->setContentsMargins(12, 8, 12, 8);
    readOnlyRow->setSpacing(8);
    m_modelRing = new ProgressRing(theme.colorScheme.primary, 16, 2, m_modelReadOnly);
    readOnlyRow->addWidget(m_modelRing, 0, Qt::AlignVCenter);
    m_modelReadOnlyText = new QLabel(m_modelReadOnly);
    m_modelReadOnlyText->setObjectName(MCPDebugKeys::classifierFormEmbeddingModelText());
    m_modelReadOnlyText->setWordWrap(true);
    readOnlyRow->addWidget(m_modelReadOnlyText, 1);
    column->addWidget(m_modelReadOnly);
    m_modelCombo = new QComboBox(body);
    m_modelCombo->setObjectName(MCPDebugKeys::classifierFormEmbeddingModel());
    m_modelCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    modelCaption->setBuddy(m_modelCombo);
    // The activated signal comes from a choice by the user and not from setCurrentIndex(), so
    // drawing the state does not write it back. The position is looked up in m_comboIds, which has
    // to match the combo's items one to one.
    connect(m_modelCombo, &QComboBox::activated, this, [this](int i) {
        if (m_state.isSubmitting || i < 0 || i >= m_comboIds.size())
            return;
        // The local copy owns the list that listed points into, so it stays valid even if
        // m_providers is assigned anew during the loop.
        const AsyncValue<QList<ProviderDetail>> providers = m_providers;
        const QList<ProviderDetail> *listed = providers.valueOrNull();
        if (!listed)
            return;
        // The provider is searched by id in the latest list instead of being taken by position; if
        // it is no longer there, the choice has no effect.
        for (const ProviderDetail &provider : classifierEmbeddingProviders(*listed)) {
            if (provider.id == m_comboIds.at(i)) {
                m_container.notifier(categoryFormProvider).setEmbeddingModel(embeddingModelFromProvider(provider));
                return;
            }
        }
    });
    column->addWidget(m_modelCombo);
    m_modelError = hint(QString(), body, status.error);
    m_modelError->setObjectName(MCPDebugKeys::classifierFormEmbeddingModelError());
    column->addWidget(m_modelError);
    m_modelHint = hint(text(QStringLiteral("classifier.form.embeddingModelHint"),
                            QStringLiteral("当前仅支持本地 E5 与 Ollama 白名单 embedding 模型。")),
                       body, semantic.textSecondary);
    m_modelHint->setObjectName(MCPDebugKeys::classifierFormEmbeddingModelHint());
    column->addWidget(m_modelHint);
}

void CategoryFormDialog::buildSampleSection(QWidget *body, QVBoxLayout *column)
{
    const SemanticColors semantic = ThemeContextX::semantic(this);
    column->addSpacing(4);
    column->addWidget(heading(text(QStringLiteral("classifier.form.sampleTexts"), QStringLiteral("示例文本")), body));
    column->addWidget(
        hint(text(QStringLiteral("classifier.form.sampleTextsHint"), QStringLiteral("至少提供一条示例文本")), body,
             semantic.textSecondary));
    // As with the labels, appendTextRow() gets the parent of its widgets from this layout, so it
    // has to be in the column first.
    m_textColumn = new QVBoxLayout;
    m_textColumn->setSpacing(8);
    column->addLayout(m_textColumn);
    QPushButton *addTextButton =
        textButton(body, MCPDebugKeys::classifierFormAddText(),
                   text(QStringLiteral("classifier.form.addText"), QStringLiteral("添加一条")));
    connect(addTextButton, &QPushButton::clicked, this, [this] { addSampleText(); });
    column->addWidget(addTextButton, 0, Qt::AlignLeft);
}

void CategoryFormDialog::buildShareRow(QWidget *body, QVBoxLayout *column)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *divider = new QFrame(body);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(ThemeContextX::cssColor(semantic.divider)));
    column->addWidget(divider);
    auto *shareRow = new QHBoxLayout;
    shareRow->setSpacing(12);
    auto *shareTexts = new QVBoxLayout;
    shareTexts->setSpacing(2);
    auto *shareTitle =
        new QLabel(text(QStringLiteral("classifier.form.shareToNetwork"), QStringLiteral("共享到知识网络")), body);
    shareTexts->addWidget(shareTitle);
    shareTexts->addWidget(
        hint(text(QStringLiteral("classifier.form.shareHint"),
                  QStringLiteral(
                      "开启后，此分类数据将上传到知识网络，经云上预审核和社区评审通过后，合并到全局分类索引中。")),
             body, status.warning));
    shareRow->addLayout(shareTexts, 1);
    m_share = new ToggleSwitch(body);
    m_share->setObjectName(MCPDebugKeys::classifierFormShare());
    // The title is a label of its own beside the switch, so its text is handed over for screen
    // readers to announce.
    m_share->setAccessibleName(shareTitle->text());
    connect(m_share, &ToggleSwitch::toggled, this,
            [this](bool on) { m_container.notifier(categoryFormProvider).setShared(on); });
    shareRow->addWidget(m_share, 0, Qt::AlignVCenter);
    column->addLayout(shareRow);
}

// Both buttons are children of the frame, because open() places them in its action area and not in
// the scrolled body. Cancel speaks to the frame directly, while confirm goes through the
// coroutine, which decides whether the frame closes.
void CategoryFormDialog::buildActions(ResponsiveDialog *frame)
{
    m_cancel = new QPushButton(text(QStringLiteral("common.cancel"), QStringLiteral("取消")), frame);
    m_cancel->setObjectName(MCPDebugKeys::classifierFormCancel());
    m_cancel->setProperty("variant", QStringLiteral("text"));
    connect(m_cancel, &QPushButton::clicked, frame, &QDialog::reject);
    m_confirm = new QPushButton(frame);
    m_confirm->setObjectName(MCPDebugKeys::classifierFormConfirm());
    m_confirm->setProperty("variant", QStringLiteral("filled"));
    connect(m_confirm, &QPushButton::clicked, this, [this] { fireAndForget(confirm()); });
}

CategoryFormDialog::~CategoryFormDialog() = default;

// Receives the frame's events because the constructor installed this object as a filter. Returning
// true stops the key before QDialog can turn it into a reject; any other event takes the normal
// path.
bool CategoryFormDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Like the disabled cancel: Escape does not leave a submit half-way.
    if (watched == m_frame && event->type() == QEvent::KeyPress && m_state.isSubmitting
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        return true;
    return QWidget::eventFilter(watched, event);
}

QString CategoryFormDialog::text(const QString &key, const QString &fallback, const TrArgs &args) const
{
    return i18n::tr(&m_container, key, fallback, args);
}

// Adds only the widgets of a row and leaves the provider alone, so the constructor can use it for
// labels that exist already. A new label from the user goes through addLabel(), which does both.
void CategoryFormDialog::appendLabelRow(const QString &name)
{
    QWidget *host = m_labelColumn->parentWidget();
    const ThemeData &theme = ThemeContextX::of(this);
    LabelRow row;
    row.card = new QFrame(host);
    row.card->setObjectName(MCPDebugKeys::classifierFormLabelCard());
    row.card->setStyleSheet(
        QStringLiteral("#classifier_form_label_card { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(ThemeContextX::cssColor(theme.colorScheme.surfaceContainerLow),
                 ThemeContextX::cssColor(ThemeContextX::semantic(this).border)));
    auto *column = new QVBoxLayout(row.card);
    column->setContentsMargins(12, 8, 8, 10);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    row.caption = new QLabel(row.card);
    row.caption->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelLarge, theme.colorScheme.onSurfaceVariant));
    top->addWidget(row.caption, 1);
    row.remove = removeButton(row.card, MCPDebugKeys::classifierFormRemoveLabel(),
                              text(QStringLiteral("classifier.form.removeText"), QStringLiteral("移除")));
    top->addWidget(row.remove);
    column->addLayout(top);
    auto *nameCaption = new QLabel(text(QStringLiteral("classifier.form.name"), QStringLiteral("名称")), row.card);
    nameCaption->setStyleSheet(
        ThemeContextX::textCss(theme.textTheme.bodySmall, ThemeContextX::semantic(this).textSecondary));
    column->addWidget(nameCaption);
    // The name is set in the constructor call, before textChanged is connected, so filling a row
    // does not count as an edit.
    row.edit = new QLineEdit(name, row.card);
    row.edit->setObjectName(MCPDebugKeys::classifierFormLabelName());
    row.edit->setPlaceholderText(text(QStringLiteral("classifier.form.nameHint"), QStringLiteral("人工智能")));
    nameCaption->setBuddy(row.edit);
    column->addWidget(row.edit);
    QLineEdit *edit = row.edit;
    // The row's position is searched at each edit rather than captured, since a removal shifts the
    // rows after it. If the first of three goes, the last one moves from 2 to 1, and a stored 2
    // would point past the end.
    connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString &value) {
        for (int i = 0; i < m_labelRows.size(); ++i) {
            if (m_labelRows.at(i).edit == edit) {
                m_container.notifier(categoryFormProvider).updateLabelName(i, value);
                return;
            }
        }
    });
    QToolButton *remove = row.remove;
    connect(remove, &QToolButton::clicked, this, [this, remove] {
        for (int i = 0; i < m_labelRows.size(); ++i) {
            if (m_labelRows.at(i).remove == remove) {
                removeLabel(i);
                return;
            }
        }
    });
    // The row has to be in the list before renumber() runs, which gives it its caption and decides
    // whether the remove buttons are shown.
    m_labelRows.append(row);
    m_labelColumn->addWidget(row.card);
    renumber();
}

// The counterpart of appendLabelRow() for sample texts, with the same split: widgets only, nothing
// sent to the provider.
void CategoryFormDialog::appendTextRow(const QString &value)
{
    QWidget *host = m_textColumn->parentWidget();
    TextRow row;
    row.row = new QWidget(host);
    auto *line = new QHBoxLayout(row.row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    row.edit = new QPlainTextEdit(value, row.row);
    row.edit->setObjectName(MCPDebugKeys::classifierFormSampleText());
    // Tab moves on to the next field instead of putting a tab character into the sample.
    row.edit->setTabChangesFocus(true);
    // Room for three lines of the current font plus 16 pixels: a line spacing of 17 gives 67.
    // Longer samples scroll inside the field.
    row.edit->setFixedHeight(row.edit->fontMetrics().lineSpacing() * 3 + 16);
    line->addWidget(row.edit, 1);
    row.remove = removeButton(row.row, QStringLiteral("classifier_form_remove_text"),
                              text(QStringLiteral("classifier.form.removeText"), QStringLiteral("移除")));
    line->addWidget(row.remove, 0, Qt::AlignTop);
    QPlainTextEdit *edit = row.edit;
    // This signal carries no text, unlike the one of QLineEdit, so the content is read from the
    // field. The position is again searched at the time of the edit.
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] {
        for (int i = 0; i < m_textRows.size(); ++i) {
            if (m_textRows.at(i).edit == edit) {
                m_container.notifier(categoryFormProvider).updateTextField(i, edit->toPlainText());
                return;
            }
        }
    });
    QToolButton *remove = row.remove;
    connect(remove, &QToolButton::clicked, this, [this, remove] {
        for (int i = 0; i < m_textRows.size(); ++i) {
            if (m_textRows.at(i).remove == remove) {
                removeSampleText(i);
                return;
            }
        }
    });
    m_textRows.append(row);
    m_textColumn->addWidget(row.row);
    renumber();
}

// Runs after each row is added or removed, since either can change the numbers and the right to
// remove. Positions count from 0 and the shown numbers from 1, so the row at 1 reads as 2. A sole
// row hides its remove button, in line with the checks in removeLabel() and removeSampleText().
void CategoryFormDialog::renumber()
{
    const bool removableLabels = m_labelRows.size() > 1;
    for (int i = 0; i < m_labelRows.size(); ++i) {
        const LabelRow &row = m_labelRows.at(i);
        row.caption->setText(text(QStringLiteral("classifier.form.labelCode"), QStringLiteral("标签")) + u' '
                             + QString::number(i + 1));
        row.remove->setVisible(removableLabels);
    }
    const bool removableTexts = m_textRows.size() > 1;
    for (int i = 0; i < m_textRows.size(); ++i) {
        const TextRow &row = m_textRows.at(i);
        // The number is passed twice: inside the fallback text, and as the argument index for a
        // translation that places it itself.
        row.edit->setPlaceholderText(text(QStringLiteral("classifier.form.sampleTextHint"),
                                          QStringLiteral("输入示例文本 ") + QString::number(i + 1),
                                          {{QStringLiteral("index"), i + 1}}));
        row.remove->setVisible(removableTexts);
    }
}

// The new row goes to the end of m_labelRows, so the provider has to append as well; otherwise the
// next edit would land on another label.
void CategoryFormDialog::addLabel()
{
    appendLabelRow(QString());
    m_container.notifier(categoryFormProvider).addLabel();
}

// Ignores a position out of range and refuses to remove the last label. The same index is used for
// the provider and for m_labelRows, so both must still be in step on entry.
void CategoryFormDialog::removeLabel(int index)
{
    if (index < 0 || index >= m_labelRows.size() || m_labelRows.size() <= 1)
        return;
    m_container.notifier(categoryFormProvider).removeLabel(index);
    // The row is taken out as a copy of its pointers, which leaves the card reachable for
    // deletion; the caption, field and button go with it as its children. With rows A, B and C,
    // removing position 1 turns C from number 3 into number 2.
    const LabelRow row = m_labelRows.takeAt(index);
    m_labelColumn->removeWidget(row.card);
    delete row.card;
    renumber();
}

void CategoryFormDialog::addSampleText()
{
    appendTextRow(QString());
    m_container.notifier(categoryFormProvider).addTextField();
}

// Follows removeLabel() step by step for the samples: check, provider, own list, widgets, new
// numbers. One sample row always stays.
void CategoryFormDialog::removeSampleText(int index)
{
    if (index < 0 || index >= m_textRows.size() || m_textRows.size() <= 1)
        return;
    m_container.notifier(categoryFormProvider).removeTextField(index);
    const TextRow row = m_textRows.takeAt(index);
    m_textColumn->removeWidget(row.row);
    delete row.row;
    renumber();
}

// Draws the banner, switch, buttons and model field from m_state and m_providers and may run any
// number of times. It does not touch the label and sample rows: their text flows only from the
// fields to the provider, so a redraw cannot disturb what is being typed.
void CategoryFormDialog::render()
{
    const bool hasError = m_state.errorMessage.has_value();
    m_errorBanner->setVisible(hasError);
    m_errorText->setText(m_state.errorMessage.value_or(QString()));
    {
        // Without the block, setChecked() would emit toggled and send the value just received back
        // to the provider through setShared().
        const QSignalBlocker block(m_share);
        m_share->setChecked(m_state.shared);
    }
    m_cancel->setEnabled(!m_state.isSubmitting);
    m_confirm->setEnabled(!m_state.isSubmitting);
    if (m_state.isSubmitting) {
        m_confirm->setText(QString());
        m_confirm->setIcon(busyRingIcon(ThemeContextX::of(this).colorScheme.onPrimary));
    } else {
        m_confirm->setText(text(QStringLiteral("common.confirm"), QStringLiteral("确定")));
        m_confirm->setIcon(QIcon());
    }
    m_confirm->setProperty("busy", m_state.isSubmitting);
    // The field is drawn before a default is looked for; a default then arrives as a new state and
    // leads to another render().
    renderModelField();
    ensureDefaultEmbeddingModel();
}

// Sorts the provider list into four cases: loading, failed, loaded with nothing usable, and
// usable, the only one that shows the combo box.
void CategoryFormDialog::renderModelField()
{
    const AsyncValue<QList<ProviderDetail>> &value = m_providers;
    const QList<ProviderDetail> *listed = value.valueOrNull();
    // An error counts only when no load is running. A retry after an error shows as loading while
    // there is no list, and a reload that still has its old list keeps the combo box. A settled
    // error hides the combo box even if an old list remains.
    const bool failed = value.hasError() && !value.isLoading();
    const bool loading = !failed && !listed;
    const QList<ProviderDetail> usable = listed ? classifierEmbeddingProviders(*listed) : QList<ProviderDetail>();
    const bool showCombo = !failed && !loading && !usable.isEmpty();

    m_modelReadOnly->setVisible(!showCombo);
    m_modelCombo->setVisible(showCombo);
    m_modelRing->setVisible(loading);
    m_modelError->setVisible(failed || (!loading && !showCombo));
    m_modelHint->setVisible(showCombo);
    if (loading) {
        m_modelReadOnlyText->setText(
            text(QStringLiteral("classifier.form.embeddingModelLoading"), QStringLiteral("正在加载模型列表")));
    } else if (failed) {
        m_modelError->setText(
            text(QStringLiteral("classifier.form.embeddingModelError"), QStringLiteral("模型列表加载失败")));
        const int width = std::max(120, ResponsiveDialog::contentWidthFor(
                                            m_frame->parentWidget() ? m_frame->parentWidget()->window() : nullptr)
                                            - 60);
        const QString message = publicErrorMessage(value.error());
        // The box shows at most two lines of the message; the tooltip below holds the full text.
        m_modelReadOnlyText->setText(elideLines(message, m_modelReadOnlyText->font(), width, 2));
        m_modelReadOnlyText->setToolTip(message);
    } else if (!showCombo) {
        m_modelError->setText(text(QStringLiteral("classifier.form.embeddingModelEmpty"),
                                   QStringLiteral("请先配置本地 E5 或分类器支持的 Ollama 模型")));
        m_modelReadOnlyText->setText(text(QStringLiteral("classifier.form.embeddingModelHint"),
                                          QStringLiteral("当前仅支持本地 E5 与 Ollama 白名单 embedding 模型。")));
    }
    if (!showCombo)
        return;
    QList<QString> ids;
    for (const ProviderDetail &provider : usable)
        ids.append(provider.id);
    const QSignalBlocker block(m_modelCombo);
    // The items are rebuilt only when the ids or their order differ, so an ordinary redraw, such
    // as one after a keystroke, leaves the combo box as it is. m_comboIds is updated together with
    // the items because the activated handler relies on it.
    if (ids != m_comboIds) {
        m_modelCombo->clear();
        for (const ProviderDetail &provider : usable)
            m_modelCombo->addItem(provider.displayLabel(), provider.id);
        m_comboIds = ids;
    }
    const QString selected = m_state.embeddingModel ? m_state.embeddingModel->id : QString();
    // With no model chosen, or one whose id is not in the list, the index is -1 and the combo box
    // shows no selection.
    m_modelCombo->setCurrentIndex(selected.isEmpty() ? -1 : int(ids.indexOf(selected)));
    m_modelCombo->setEnabled(!m_state.isSubmitting);
}

// Proposes the first usable provider while the form has no model; an id of nothing but spaces
// counts as none. It does nothing while there is no list, after a settled error, or when no
// provider is usable.
void CategoryFormDialog::ensureDefaultEmbeddingModel()
{
    if (m_state.embeddingModel && !m_state.embeddingModel->id.trimmed().isEmpty())
        return;
    const QList<ProviderDetail> *listed = m_providers.valueOrNull();
    if (!listed || (m_providers.hasError() && !m_providers.isLoading()) || listed->isEmpty())
        return;
    const QList<ProviderDetail> usable = classifierEmbeddingProviders(*listed);
    if (usable.isEmpty())
        return;
    QPointer<CategoryFormDialog> self(this);
    const ProviderDetail first = usable.first();
    // render() runs inside a watch callback, so the change waits for the event loop instead of
    // altering the provider in the middle of its own notification.
    QTimer::singleShot(0, this, [self, first] {
        if (!self || !self->alive())
            return;
        CategoryFormNotifier &form = self->m_container.notifier(categoryFormProvider);
        // The state is read afresh because the user may have picked a model since the timer was
        // set. Several redraws can also queue several timers: the first sets the model, and the
        // later ones find it and stop.
        const CategoryFormState current = self->m_container.read(categoryFormProvider);
        if (current.embeddingModel && !current.embeddingModel->id.trimmed().isEmpty())
            return;
        form.setEmbeddingModel(embeddingModelFromProvider(first));
    });
}

// Submits the form and closes the frame only if the result is true. Otherwise the dialog stays
// open with its input, and render() shows any error message in the state.
QCoro::Task<> CategoryFormDialog::confirm()
{
    // Covers a second call that comes while a submit is still running, in addition to the disabled
    // button.
    if (m_state.isSubmitting)
        co_return;
    // The dialog can be closed or destroyed while the submit is awaited. After the co_await,
    // members are therefore reached only through self, once it is known to be non-null and alive;
    // accept() then triggers finished and with it done(true).
    QPointer<CategoryFormDialog> self(this);
    ProviderContainer &container = m_container;
    const std::optional<int> index = m_index;
    auto submit = container.notifier(categoryFormProvider).submit(index);
    const bool stored = co_await std::move(submit);
    if (stored && self && self->alive())
        self->m_frame->accept();
}
