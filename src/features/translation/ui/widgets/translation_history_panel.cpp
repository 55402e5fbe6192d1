/*
 * Shows the translation history as a list of tiles under a header with a count and a clear button,
 * or a centred notice when there is none. The panel keeps a copy of the records, and rebuild makes
 * the whole body anew from that copy whenever the records or the theme change. It does not alter
 * the history itself: the clear button emits clearRequested, and the owner answers with a new list
 * through setRecords.
 */
#include "features/translation/ui/widgets/translation_history_panel.h"

#include "core/debug/keys/translation.h"
#include "features/translation/ui/widgets/translation_widget_kit.h"

#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

namespace {

// Lays out one record: source, translation and a line with both languages and the duration on the
// left, the copy button on the right. A tile is never updated, so the theme values read here hold
// until the next rebuild.
QWidget *historyTile(ProviderContainer &container, const TranslationRecord &record, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    const SemanticColors semantic = ThemeContextX::semantic(parent);
    auto *tile = new QWidget(parent);
    tile->setObjectName(MCPDebugKeys::translationHistoryTile());
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 6, 4, 6);
    row->setSpacing(8);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *source = new ElidingLabel(tile);
    source->setFullText(record.sourceText);
    source->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, semantic.textPrimary));
    column->addWidget(source);
    auto *translated = new ElidingLabel(tile);
    translated->setFullText(record.translatedText);
    translated->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.primary));
    column->addWidget(translated);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(4);
    meta->addWidget(translationChip(record.sourceLanguage, tile, 10));
    auto *arrow = new QLabel(tile);
    arrow->setPixmap(AppIcons::pixmap(QStringLiteral("arrow_forward"), semantic.textTertiary, 12));
    meta->addWidget(arrow);
    meta->addWidget(translationChip(record.targetLanguage, tile, 10));
    meta->addStretch(1);
    // The duration is printed as it is, without conversion to seconds: 1850 reads "1850ms".
    auto *duration = new QLabel(QString::number(record.durationMs) + QStringLiteral("ms"), tile);
    duration->setObjectName(MCPDebugKeys::translationHistoryDuration());
    duration->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, semantic.textTertiary));
    meta->addWidget(duration);
    column->addLayout(meta);
    // The stretch gives the text column all the spare width and leaves the copy button at the
    // right edge.
    row->addLayout(column, 1);
    auto *copy = new QToolButton(tile);
    copy->setObjectName(MCPDebugKeys::translationHistoryCopy());
    copy->setAutoRaise(true);
    copy->setIcon(AppIcons::icon(QStringLiteral("content_copy"), semantic.textSecondary, 18));
    copy->setToolTip(i18n::tr(&container, QStringLiteral("translation.copy_translation"), QStringLiteral("复制译文")));
    // The click handler needs its own copy of the text, since record refers to an element of the
    // panel's list, which setRecords replaces. The container is captured by reference and has to
    // outlive the tile.
    const QString text = record.translatedText;
    QObject::connect(copy, &QToolButton::clicked, tile, [&container, text] {
        copyTranslationText(container, text,
                            i18n::tr(&container, QStringLiteral("common.copied"), QStringLiteral("已复制")));
    });
    row->addWidget(copy, 0, Qt::AlignVCenter);
    return tile;
}

} // namespace

TranslationHistoryPanel::TranslationHistoryPanel(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::translationHistoryPanel());
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Needed for the empty notice: a first setRecords with an empty list equals the empty
    // m_records and returns early, so without this call the panel would stay blank.
    rebuild();
}

TranslationHistoryPanel::~TranslationHistoryPanel() = default;

void TranslationHistoryPanel::setRecords(const QList<TranslationRecord> &records)
{
    // An unchanged list keeps the present widgets, and with them the scroll position, which a
    // rebuild would reset to the top.
    if (records == m_records)
        return;
    m_records = records;
    rebuild();
}

// Icons and style sheets carry the colours of the theme they were made under, so the body is made
// again instead of being restyled.
void TranslationHistoryPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        rebuild();
}

void TranslationHistoryPanel::rebuild()
{
    // The old body is not deleted directly, because this can run inside a click on its own clear
    // button: the request empties the history, the new list reaches setRecords, and the sender is
    // still on the call stack. On the first call there is no body yet.
    if (m_body)
        deleteWidgetLater(m_body);
    m_body = new QWidget(this);
    m_layout->addWidget(m_body);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    // The stretches above and below centre the notice vertically. The early return also means that
    // an empty history has no header and so no clear button.
    if (m_records.isEmpty()) {
        column->addStretch(1);
        auto *icon = new QLabel(m_body);
        icon->setPixmap(AppIcons::pixmap(QStringLiteral("history"), semantic.textTertiary, 36));
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        auto *empty = new QLabel(
            i18n::tr(&m_container, QStringLiteral("translation.no_history"), QStringLiteral("暂无翻译历史")), m_body);
        empty->setObjectName(MCPDebugKeys::translationHistoryEmpty());
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, semantic.textSecondary));
        column->addWidget(empty);
        column->addStretch(1);
        return;
    }
    auto *header = new QWidget(m_body);
    header->setObjectName(MCPDebugKeys::translationHistoryHeader());
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 8, 8);
    headerRow->setSpacing(6);
    auto *icon = new QLabel(header);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("history"), theme.colorScheme.primary, 16));
    headerRow->addWidget(icon);
    auto *title = new QLabel(i18n::tr(&m_container, QStringLiteral("translation.history_count"),
                                      QStringLiteral("翻译历史（{count} 条）"),
                                      {{QStringLiteral("count"), int(m_records.size())}}),
                             header);
    title->setObjectName(MCPDebugKeys::translationHistoryTitle());
    title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, semantic.textPrimary));
    headerRow->addWidget(title, 1);
    auto *clear = new QPushButton(AppIcons::icon(QStringLiteral("cleaning_services"), theme.colorScheme.primary, 16),
                                  i18n::tr(&m_container, QStringLiteral("common.clear"), QStringLiteral("清除")),
                                  header);
    clear->setObjectName(MCPDebugKeys::translationHistoryClear());
    clear->setProperty("variant", QStringLiteral("text"));
    // Forwards the click as a signal and leaves m_records untouched; the tiles stay until the
    // owner sends the shorter list.
    connect(clear, &QPushButton::clicked, this, &TranslationHistoryPanel::clearRequested);
    headerRow->addWidget(clear);
    column->addWidget(header);
    column->addWidget(translationRule(m_body));

    // The header sits outside this scroll area, so the count and the clear button stay in view
    // while the tiles move.
    QScrollArea *scroll = translationScrollArea(m_body);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        // Rules go between tiles, not before the first or after the last: 3 records get 2 rules.
        if (i > 0)
            rows->addWidget(translationRule(list));
        rows->addWidget(historyTile(m_container, m_records.at(i), list));
    }
    // Takes up the spare height, so that a few tiles stay together at the top instead of spreading
    // out.
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
}
