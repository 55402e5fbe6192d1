/*
 * Builds the widgets that the analysis settings pages are made of: a list header with an add
 * button, a tile for one stored asset, and the two halves of the rule form. The toolbar and the
 * tile only display values and emit argument-free signals, so the code that creates them decides
 * what a click means. The identity fields are plain line edits that their owner fills and reads.
 * The rule form instead works directly on a RuleFormFields passed by pointer, copying its members
 * into editors and writing user edits straight back, so that object has to outlive the form.
 */
#include "features/plugin_manager/ui/pages/settings/analysis/analysis_asset_widgets.h"

#include "core/debug/keys/plugin_manager.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/wrap_layout.h"
#include "features/plugin_manager/ui/pages/settings/analysis/analysis_view_support.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using analysis_view::text;

// The count is baked into the label text here and there is no setter, so a changed list needs a
// new toolbar. The views get one by rebuilding their whole body.
AnalysisAssetToolbar::AnalysisAssetToolbar(ProviderContainer &container, const QString &title, int count,
                                           QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_text = new QLabel(this);
    const ThemeData &theme = ThemeContextX::of(this);
    // The label text contains a span and is therefore rendered as rich text. The title has to be
    // escaped, or a '<' in it would be parsed as markup. Only the count takes the secondary
    // colour; the title keeps the one from the style sheet below.
    m_text->setText(
        QStringLiteral("%1 <span style=\"color:%2\">· %3</span>")
            .arg(title.toHtmlEscaped(), ThemeContextX::cssColor(ThemeContextX::semantic(this).textSecondary))
            .arg(count));
    m_text->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface));
    m_add = analysis_view::button(this, text(container, "plugin_manager.analysis.add", QStringLiteral("添加")),
                                  QStringLiteral("add"), "filled");
    m_add->setObjectName(MCPDebugKeys::analysisAssetAddButton());
    // Signal to signal: the click is passed on without its checked argument, and the owner opens
    // the dialog.
    connect(m_add, &QPushButton::clicked, this, &AnalysisAssetToolbar::addRequested);
    m_layout->addWidget(m_text);
    m_layout->addStretch(1);
    m_layout->addWidget(m_add);
}

// The layout direction is the only record of the current arrangement, so there is no separate flag
// that could drift from it.
bool AnalysisAssetToolbar::isStacked() const
{
    return m_layout->direction() == QBoxLayout::TopToBottom;
}

void AnalysisAssetToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool compact = AppLayoutConstraints::isCompact(width());
    // Touches the layout only when the width crosses the compact limit. Going from 700 to 500
    // wide, compact is true while isStacked() is false, so the code below runs; from 500 to 480
    // both are true and nothing happens.
    if (compact == isStacked())
        return;
    m_layout->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_layout->setSpacing(compact ? 8 : 6);
    // In a vertical layout an item without alignment fills the full width, which would stretch the
    // button across the toolbar. AlignLeft keeps it at its own size, and the empty alignment
    // restores normal filling once the row is back.
    m_layout->setAlignment(m_add, compact ? Qt::AlignLeft : Qt::Alignment());
    m_layout->setAlignment(m_text, compact ? Qt::AlignLeft : Qt::Alignment());
}

// The entry count comes first and is present even when it is 0; the hash and the date are left out
// when the asset has none, so the list holds one to three texts. Being static, it can be called
// without building a tile.
QStringList AnalysisAssetTile::factsFor(const AnalysisTextAsset &asset, const QString &entriesLabel)
{
    QStringList facts{entriesLabel + QStringLiteral(" ") + QString::number(asset.entryCount)};
    // left(12) keeps the first 12 characters, enough to compare by eye; a shorter hash is shown
    // whole.
    if (!asset.sha256.isEmpty())
        facts << QStringLiteral("SHA ") + asset.sha256.left(12);
    // The date is the viewer's local one: an update at 23:30 UTC shows the next day at UTC+8.
    if (asset.updatedAt)
        facts << asset.updatedAt->toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    return facts;
}

// The tile copies what it shows into labels and keeps no reference to the asset. Its signals carry
// no asset either, so whoever connects to them has to remember which one the tile stands for.
AnalysisAssetTile::AnalysisAssetTile(ProviderContainer &container, const AnalysisTextAsset &asset, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::analysisAssetTile());
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    // The id selector limits the background and border to the frame itself. Without a selector the
    // rule would also reach the child labels and draw a border around each of them. It matches by
    // object name, so the name set above and this selector must stay the same.
    setStyleSheet(QStringLiteral("#analysis-asset-tile { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(ThemeContextX::cssColor(theme.colorScheme.surfaceContainerLow),
                           ThemeContextX::cssColor(semantic.border)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 8, 12);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *title = new QLabel(asset.displayName, this);
    title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface));
    column->addWidget(title);
    auto *id = new QLabel(this);
    id->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
    // Ids longer than 360 pixels are cut with an ellipsis at the end; the tooltip carries the full
    // id.
    id->setText(id->fontMetrics().elidedText(asset.assetId, Qt::ElideRight, 360));
    id->setToolTip(asset.assetId);
    column->addWidget(id);
    auto *factsBox = new QWidget(this);
    auto *wrap = new WrapLayout(factsBox, 12, 4);
    for (const QString &fact :
         factsFor(asset, text(container, "plugin_manager.analysis.entries", QStringLiteral("条目")))) {
        auto *label = new QLabel(fact, factsBox);
        // All fact labels share this object name, which is how facts() tells them from the title
        // and id labels.
        label->setObjectName(MCPDebugKeys::analysisAssetFact());
        label->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
        wrap->addWidget(label);
    }
    column->addWidget(factsBox);
    // The stretch of 1 gives the text column all spare width, which pushes the two buttons to the
    // right edge.
    row->addLayout(column, 1);
    QToolButton *edit = analysis_view::iconButton(
        this, QStringLiteral("edit"), text(container, "plugin_manager.analysis.edit", QStringLiteral("编辑")));
    edit->setObjectName(MCPDebugKeys::analysisAssetEditButton());
    QToolButton *remove =
        analysis_view::iconButton(this, QStringLiteral("delete_outline"),
                                  text(container, "plugin_manager.analysis.delete", QStringLiteral("删除")), true);
    remove->setObjectName(MCPDebugKeys::analysisAssetDeleteButton());
    connect(edit, &QToolButton::clicked, this, &AnalysisAssetTile::editRequested);
    connect(remove, &QToolButton::clicked, this, &AnalysisAssetTile::deleteRequested);
    // Top alignment keeps the buttons level with the title when the tile grows taller than they
    // are.
    row->addWidget(edit, 0, Qt::AlignTop);
    row->addWidget(remove, 0, Qt::AlignTop);
}

// Reads the texts back from the labels instead of storing a second copy. The labels sit inside the
// facts box, so this depends on findChildren searching recursively, and it returns them in the
// order they were created, which is the order of factsFor().
QStringList AnalysisAssetTile::facts() const
{
    QStringList texts;
    for (const QLabel *label : findChildren<QLabel *>(MCPDebugKeys::analysisAssetFact()))
        texts << label->text();
    return texts;
}

// The edits start empty and are public, so the dialog sets their text and read-only state and
// reads them on save. The compact choice is applied once here; a later resize does not rearrange
// the fields.
RuleAssetIdentityFields::RuleAssetIdentityFields(ProviderContainer &container, bool compact, QWidget *parent)
    : QWidget(parent)
{
    assetId = new QLineEdit;
    assetId->setObjectName(MCPDebugKeys::analysisRuleAssetIdInput());
    name = new QLineEdit;
    name->setObjectName(MCPDebugKeys::analysisRuleNameInput());
    fileName = new QLineEdit;
    fileName->setObjectName(MCPDebugKeys::analysisRuleFileNameInput());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QWidget *idBox = analysis_view::captioned(
        this, text(container, "plugin_manager.analysis.rule_id", QStringLiteral("规则标识")), assetId);
    QWidget *nameBox =
        analysis_view::captioned(this, text(container, "plugin_manager.analysis.name", QStringLiteral("名称")), name);
    analysis_view::addPair(column, compact, idBox, nameBox);
    column->addWidget(analysis_view::captioned(
        this, text(container, "plugin_manager.analysis.file_name", QStringLiteral("文件名")), fileName));
}

// Adds one editor per field the kind uses and binds it to the matching member of fields. The
// options are read only while building, but the pointers into fields stay in the signal handlers,
// so fields must live as long as the view can receive edits.
RuleFormFieldsView::RuleFormFieldsView(ProviderContainer &container, AnalysisRuleAssetKind kind, RuleFormFields *fields,
                                       const AnalysisRuleFormOptions &options, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    using G = RuleFormOptionGroup;
    // The fallback labels are narrow literals with Chinese characters, so they have to be decoded
    // as UTF-8; Latin-1 would garble them.
    const auto t = [&](const char *key, const char *zh) { return text(container, key, QString::fromUtf8(zh)); };
    switch (kind) {
    case AnalysisRuleAssetKind::entityPhrase:
        addSelect(&fields->entityLabel, "analysis-rule-entity-type-select",
                  t("plugin_manager.analysis.entity_type", "实体类型"), options.optionsFor(G::entityType));
        addText(&fields->phrases, t("plugin_manager.analysis.phrases", "短语"),
                t("plugin_manager.analysis.phrases_hint", "一行一个短语"), 4);
        addText(&fields->normalized, t("plugin_manager.analysis.normalized", "标准名称"),
                t("plugin_manager.analysis.normalized_hint", "留空时使用短语文本"), 1);
        break;
    // Both relation kinds share predicate, subject type and object type, with the two types
    // drawing on the same entity options. They part below: the window kind adds trigger words and
    // a token range, the dependency kind adds two sentence roles and a part of speech.
    case AnalysisRuleAssetKind::relationWindow:
    case AnalysisRuleAssetKind::dependencyMatch:
        addSelect(&fields->predicate, "analysis-rule-predicate-select",
                  t("plugin_manager.analysis.predicate", "关系类型"), options.optionsFor(G::relationPredicate));
        addSelect(&fields->subjectType, "analysis-rule-subject-type-select",
                  t("plugin_manager.analysis.subject_type", "主体类型"), options.optionsFor(G::entityType));
        addSelect(&fields->objectType, "analysis-rule-object-type-select",
                  t("plugin_manager.analysis.object_type", "客体类型"), options.optionsFor(G::entityType));
        if (kind == AnalysisRuleAssetKind::relationWindow) {
            addText(&fields->triggers, t("plugin_manager.analysis.triggers", "线索词"),
                    t("plugin_manager.analysis.triggers_hint", "一行一个线索词"), 3);
            addSelect(&fields->windowTokens, "analysis-rule-window-token-select",
                      t("plugin_manager.analysis.window_tokens", "匹配范围"), options.optionsFor(G::windowTokens));
        } else {
            addSelect(&fields->subjectRole, "analysis-rule-subject-role-select",
                      t("plugin_manager.analysis.subject_role", "主体在句中的角色"),
                      options.optionsFor(G::dependencyRole));
            addSelect(&fields->objectRole, "analysis-rule-object-role-select",
                      t("plugin_manager.analysis.object_role", "客体在句中的角色"),
                      options.optionsFor(G::dependencyRole));
            addSelect(&fields->verbPos, "analysis-rule-verb-pos-select",
                      t("plugin_manager.analysis.verb_pos", "触发词类型"), options.optionsFor(G::tokenPos));
        }
        break;
    }
}

// Shows each option's label but keeps its value as item data, and only the value reaches the
// field. If the stored value matches no option, an extra italic item at the top stands for it.
void RuleFormFieldsView::addSelect(QString *field, const char *key, const QString &label,
                                   const QList<RuleFormOption> &options)
{
    auto *combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(key));
    // Trimmed for the comparison only. A stored " a " selects option "a", yet the field keeps its
    // spaces until the user picks an item.
    const QString current = field->trimmed();
    bool offered = false;
    for (const RuleFormOption &option : options) {
        combo->addItem(option.label.isEmpty() ? option.value : option.label, option.value);
        offered = offered || option.value == current;
    }
    if (!offered) {
        // The stored value stays what is saved until another is picked.
        QString caption;
        if (options.isEmpty())
            caption = text(m_container, "plugin_manager.analysis.no_options", QStringLiteral("暂无可选项"));
        // The caption depends on both inputs. With stored value "x" and no options it is "x · "
        // plus the no-options text; with options that lack "x" it is "x" plus the current-value
        // mark. An empty value gives the no-options text alone, or the not-set text plus the mark.
        if (!current.isEmpty())
            caption = caption.isEmpty() ? current : current + QStringLiteral(" · ") + caption;
        if (caption.isEmpty())
            caption = text(m_container, "plugin_manager.analysis.not_set", QStringLiteral("未设置"));
        if (!options.isEmpty())
            caption += QStringLiteral(" ")
                       + text(m_container, "plugin_manager.analysis.stored_value", QStringLiteral("（当前值）"));
        // The item data is the untrimmed field, so picking this item again writes back exactly
        // what was stored. Inserting at 0 moves the real options to 1 and up.
        combo->insertItem(0, caption, *field);
        QFont italic = combo->font();
        italic.setItalic(true);
        combo->setItemData(0, italic, Qt::FontRole);
    }
    // An offered value is certain to be found, and with duplicate values the first match wins.
    // Otherwise index 0 is the extra item inserted above.
    combo->setCurrentIndex(offered ? combo->findData(current) : 0);
    // activated fires only on user interaction, not on setCurrentIndex(), which is what keeps
    // building the form from changing the field. currentIndexChanged would not make that
    // distinction.
    connect(combo, &QComboBox::activated, this, [combo, field](int index) {
        if (index >= 0)
            *field = combo->itemData(index).toString();
    });
    m_column->addWidget(analysis_view::captioned(this, label, combo));
}

// One line gives a line edit; any other number gives a multi-line box of that height. Both write
// the field on each change, so there is no separate commit step before saving.
void RuleFormFieldsView::addText(QString *field, const QString &label, const QString &hint, int lines)
{
    QWidget *editor = nullptr;
    if (lines == 1) {
        auto *line = new QLineEdit;
        // The text is set before the signal is connected, here and in the box below, so filling
        // the editor does not write back into the field.
        line->setText(*field);
        line->setPlaceholderText(hint);
        connect(line, &QLineEdit::textChanged, this, [field](const QString &value) { *field = value; });
        editor = line;
    } else {
        auto *box = new QPlainTextEdit;
        box->setPlainText(*field);
        box->setPlaceholderText(hint);
        // Fixed height for the requested number of lines plus 16 pixels of room for frame and
        // margins: 4 lines at a spacing of 18 give 88. Longer text scrolls inside the box.
        box->setFixedHeight(box->fontMetrics().lineSpacing() * lines + 16);
        connect(box, &QPlainTextEdit::textChanged, this, [field, box] { *field = box->toPlainText(); });
        editor = box;
    }
    m_column->addWidget(analysis_view::captioned(this, label, editor));
}
