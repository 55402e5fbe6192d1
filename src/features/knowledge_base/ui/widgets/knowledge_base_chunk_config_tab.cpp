/*
 * Edits a chunk configuration without owning the final say on it. A change in the mode buttons or
 * number fields produces a modified copy that goes out through configChanged(), while m_config
 * stays as it was until the owner hands the new value back with setConfig(). Number texts are
 * parsed on each edit, and validate() separately checks them and shows messages. Labels and icons
 * are filled in by retranslate() and applyTheme(), which the constructor runs last because they
 * touch the widgets it creates.
 */
#include "features/knowledge_base/ui/widgets/knowledge_base_chunk_config_tab.h"

#include "core/debug/keys/knowledge_base.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/icons/app_icons.h"
#include "features/knowledge_base/domain/models/knowledge_base_form_fields.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_form/form_widgets.h"

#include <QtCore/QEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace {

// Maps a mode to its segment id. An unspecified mode shows as paragraph, so a segment is selected
// for it too. The ids must match those used in the constructor, retranslate() and applyTheme().
QString chunkModeValue(ChunkSplitMode mode)
{
    switch (mode) {
    case ChunkSplitMode::sentence:
        return QStringLiteral("sentence");
    case ChunkSplitMode::fixedSize:
        return QStringLiteral("fixedSize");
    case ChunkSplitMode::paragraph:
    case ChunkSplitMode::unspecified:
        break;
    }
    return QStringLiteral("paragraph");
}

// The reverse of chunkModeValue(), except that unspecified does not survive the round trip: it
// becomes "paragraph" and comes back as ChunkSplitMode::paragraph.
ChunkSplitMode modeOf(const QString &value)
{
    if (value == QLatin1String("sentence"))
        return ChunkSplitMode::sentence;
    if (value == QLatin1String("fixedSize"))
        return ChunkSplitMode::fixedSize;
    return ChunkSplitMode::paragraph;
}

} // namespace

KnowledgeBaseChunkConfigTab::KnowledgeBaseChunkConfigTab(ProviderContainer &container, const ChunkConfig &config,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_config(config)
{
    setObjectName(MCPDebugKeys::knowledgeBaseChunkConfigTab());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(12);
    m_heading = new QLabel(this);
    m_heading->setObjectName(MCPDebugKeys::knowledgeBaseChunkModeHeading());
    column->addWidget(m_heading);
    m_recommended = new QLabel(this);
    m_recommended->setObjectName(MCPDebugKeys::knowledgeBaseChunkRecommendedDefaults());
    m_recommended->setWordWrap(true);
    column->addWidget(m_recommended);
    m_mode = new SegmentedButton(this);
    m_mode->setObjectName(MCPDebugKeys::knowledgeBaseChunkMode());
    // The labels are left empty here; retranslate() sets them by segment id, and applyTheme() sets
    // the icons the same way.
    m_mode->addSegment(QStringLiteral("paragraph"), {}, QStringLiteral("knowledge_base_chunk_mode_paragraph"));
    m_mode->addSegment(QStringLiteral("sentence"), {}, QStringLiteral("knowledge_base_chunk_mode_sentence"));
    m_mode->addSegment(QStringLiteral("fixedSize"), {}, QStringLiteral("knowledge_base_chunk_mode_fixed_size"));
    // Selected before the signal is connected, so the initial mode is not reported as a change.
    m_mode->setSelected(chunkModeValue(m_config.mode));
    // Changes the mode alone; size and overlap come from m_config, not from the texts in the
    // fields.
    connect(m_mode, &SegmentedButton::selectionChanged, this,
            [this](const QString &value) { emitConfig(m_config.copyWith({.mode = modeOf(value)})); });
    column->addWidget(m_mode, 0, Qt::AlignLeft);

    // A plain QBoxLayout, because resizeEvent() switches its direction.
    m_fields = new QBoxLayout(QBoxLayout::TopToBottom);
    m_fields->setSpacing(16);
    m_size = new FormTextField(MCPDebugKeys::knowledgeBaseChunkSize(), 1, this);
    m_size->setText(QString::number(m_config.chunkSize));
    m_overlap = new FormTextField(MCPDebugKeys::knowledgeBaseChunkOverlap(), 1, this);
    m_overlap->setText(QString::number(m_config.chunkOverlap));
    for (FormTextField *field : {m_size, m_overlap}) {
        // This is a hint for input methods such as on-screen keyboards. It does not filter what is
        // typed, so the texts still have to be parsed.
        field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(field, &FormTextField::textEdited, this, &KnowledgeBaseChunkConfigTab::emitFromTextFields);
        m_fields->addWidget(field, 0, Qt::AlignTop);
    }
    column->addLayout(m_fields);
    m_help = new QLabel(this);
    m_help->setObjectName(MCPDebugKeys::knowledgeBaseChunkHelp());
    m_help->setWordWrap(true);
    column->addWidget(m_help);
    column->addStretch(1);
    applyTheme();
    retranslate();
}

KnowledgeBaseChunkConfigTab::~KnowledgeBaseChunkConfigTab() = default;

QString KnowledgeBaseChunkConfigTab::text(const QString &key, const QString &fallback) const
{
    return i18n::tr(&m_container, key, fallback);
}

// Not triggered from changeEvent(), which handles just the theme, so the owner has to call it
// after a language change.
void KnowledgeBaseChunkConfigTab::retranslate()
{
    m_heading->setText(text(QStringLiteral("kb.chunk_config.mode")));
    m_recommended->setText(text(QStringLiteral("kb.chunk_config.recommended_defaults"),
                                QStringLiteral("推荐默认：按段落、500 字、重叠 100 字")));
    m_mode->setSegmentLabel(QStringLiteral("paragraph"), text(QStringLiteral("kb.chunk_config.paragraph")));
    m_mode->setSegmentLabel(QStringLiteral("sentence"), text(QStringLiteral("kb.chunk_config.sentence")));
    m_mode->setSegmentLabel(QStringLiteral("fixedSize"), text(QStringLiteral("kb.chunk_config.fixed_size")));
    const QString unit = text(QStringLiteral("kb.unit.characters"));
    m_size->setTexts(text(QStringLiteral("kb.chunk_config.size")), text(QStringLiteral("kb.chunk_config.size_hint")),
                     unit);
    m_overlap->setTexts(text(QStringLiteral("kb.chunk_config.overlap")),
                        text(QStringLiteral("kb.chunk_config.overlap_hint")), unit);
    m_help->setText(text(QStringLiteral("kb.chunk_config.help")));
}

void KnowledgeBaseChunkConfigTab::setConfig(const ChunkConfig &config)
{
    const ChunkConfig previous = m_config;
    m_config = config;
    // A field is rewritten if its number changed and its text does not already say so. After
    // typing 800 the form returns 800 and the text is left alone; if just the mode changed, a
    // half-typed size also stays.
    if (config.chunkSize != previous.chunkSize && m_size->text() != QString::number(config.chunkSize)) {
        // Keeps setText() from sending signals that would run emitFromTextFields() and report the
        // form's own value back to it.
        const QSignalBlocker block(m_size);
        m_size->setText(QString::number(config.chunkSize));
    }
    if (config.chunkOverlap != previous.chunkOverlap && m_overlap->text() != QString::number(config.chunkOverlap)) {
        const QSignalBlocker block(m_overlap);
        m_overlap->setText(QString::number(config.chunkOverlap));
    }
    m_mode->setSelected(chunkModeValue(config.mode));
}

// Runs both checks before returning, so both messages can appear at once. The overlap is judged
// against the size text as typed, not against m_config, and a field that passes has its old error
// cleared.
bool KnowledgeBaseChunkConfigTab::validate()
{
    using namespace knowledge_base_form;
    const std::optional<FormMessage> size = validateChunkSize(m_size->text());
    const std::optional<FormMessage> overlap = validateOverlap(m_overlap->text(), m_size->text());
    m_size->setError(size ? text(size->key, size->fallback) : QString());
    m_overlap->setError(overlap ? text(overlap->key, overlap->fallback) : QString());
    return !size && !overlap;
}

// Reports nothing unless both texts parse, so the form keeps its last configuration while one of
// them is unreadable. validate() is not run here: typing 800 reports 8, then 80, then 800.
void KnowledgeBaseChunkConfigTab::emitFromTextFields()
{
    using knowledge_base_form::parseInteger;
    const std::optional<int> size = parseInteger(m_size->text());
    const std::optional<int> overlap = parseInteger(m_overlap->text());
    if (!size || !overlap)
        return;
    emitConfig(m_config.copyWith({.chunkSize = *size, .chunkOverlap = *overlap}));
}

// Leaves m_config untouched, so the receiver must answer with setConfig(). Otherwise the next edit
// starts from the old state: choosing sentence and then typing a size would report the previous
// mode again.
void KnowledgeBaseChunkConfigTab::emitConfig(const ChunkConfig &config)
{
    Q_EMIT configChanged(config);
}

void KnowledgeBaseChunkConfigTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Measured on the tab's own width, not the window's.
    const bool sideBySide = AppLayoutConstraints::isMediumOrWider(width());
    m_fields->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Items 0 and 1 are size and overlap, in the order the constructor added them. Equal stretch
    // gives them half the width each; zero in the stacked layout keeps it from stretching their
    // heights.
    m_fields->setStretch(0, sideBySide ? 1 : 0);
    m_fields->setStretch(1, sideBySide ? 1 : 0);
}

void KnowledgeBaseChunkConfigTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

// Icons are made in a fixed colour, so they have to be created again for a new theme; a style
// sheet would not recolour them.
void KnowledgeBaseChunkConfigTab::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    styleSmallText(m_recommended, theme.colorScheme.primary, true);
    styleSmallText(m_help, semantic.textSecondary);
    const QColor icon = theme.colorScheme.onSurface;
    m_mode->setSegmentIcon(QStringLiteral("paragraph"), AppIcons::icon(QStringLiteral("notes"), icon, 18));
    m_mode->setSegmentIcon(QStringLiteral("sentence"), AppIcons::icon(QStringLiteral("short_text"), icon, 18));
    m_mode->setSegmentIcon(QStringLiteral("fixedSize"), AppIcons::icon(QStringLiteral("straighten"), icon, 18));
    m_size->applyTheme();
    m_overlap->applyTheme();
}
