/*
 * Builds the source lists shown under a chat answer: web search results that fold open and link
 * out, and document references that may carry a file download button. Each list lays itself out
 * from its own width and rebuilds its rows when that width crosses the compact limit, while all
 * rows share the small label, chip and tile helpers at the top. A download runs as a coroutine
 * through a save dialog, a lawful-use declaration and a subscribed progress stream. A state
 * machine in the button decides at each step what a press does and what is drawn.
 */
#include "features/llm/ui/widgets/chat/message_blocks/message_sources.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/app_language.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/file_utils_providers.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/data/services/p2p_file_download_service.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QCoro/QCoroSignal>

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace lan = tessaramundelion::facade::lan_share;

// The button reads the dialog function from the container instead of calling it directly, so a
// container that supplies another function replaces the dialog without any change to the download
// code.
const Provider<LawfulUseDialogFn> lawfulUseDialogProvider{
    [](Ref &) -> LawfulUseDialogFn { return &showP2PFileLawfulUseDialog; }};

namespace {

// The fallbacks in this code hold Chinese text, so both strings must be decoded as UTF-8; a
// Latin-1 conversion would garble them.
QString sourcesText(ProviderContainer &container, const char *key, const char *fallback, const TrArgs &args = {})
{
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback), args);
}

// Works on a copy of the widget's own font, so family and other attributes survive and only the
// pixel size and weight change. A widget keeps its old look until the caller sets the returned
// font.
QFont pixelFont(const QFont &base, int pixels, bool bold = false)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A word-wrapped label cut to a number of lines.
QLabel *linesLabel(const QString &value, int lines, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The values come from search results and documents, so they are shown literally; with
    // automatic format detection a snippet containing tags could be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(lines > 1);
    label->setText(value);
    // The height limit does the cutting: with a line spacing of 16, two lines give 16 * 2 + 2 = 34
    // pixels and further wrapped lines are clipped.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * lines + 2);
    label->setMinimumWidth(20);
    // Ignoring the width hint keeps a long title or address from widening the whole row; the label
    // takes whatever width the layout has left.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Cuts a chip's text (kept in its tooltip) to one line of at most maxWidth.
void fitChip(QLabel *chip, int maxWidth)
{
    // Elides from the tooltip, not from the current text, so a chip that was shortened once can
    // grow back when more room appears. The 12 is the style sheet's 6 pixels of padding on both
    // sides: a maximum of 180 leaves 168 for the text.
    chip->setText(chip->fontMetrics().elidedText(chip->toolTip(), Qt::ElideRight, maxWidth - 12));
    chip->setMaximumWidth(maxWidth);
}

QLabel *chipLabel(const QString &value, const QColor &fg, const QColor &bg, int minWidth, int maxWidth, QWidget *parent)
{
    auto *chip = new QLabel(parent);
    chip->setFont(pixelFont(chip->font(), 10));
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 1px 6px;")
                            .arg(ThemeContextX::cssColor(fg), ThemeContextX::cssColor(bg)));
    chip->setToolTip(value);
    // The larger of the two limits wins, so a caller whose computed maximum falls below the
    // minimum still gets a chip of minWidth.
    fitChip(chip, std::max(minWidth, maxWidth));
    return chip;
}

// A tile the user can press; only tiles with an address react. With a
// feedback colour it also shows hover and press as a tint over its background.
class PressableFrame final : public QFrame
{
public:
    using QFrame::QFrame;
    // Called on release inside the frame. The base handler still runs on the frame afterwards, so
    // the callback must not delete it directly.
    std::function<void()> onPress;

    // A valid tint is the switch for all visual feedback. Frames that never call this keep an
    // invalid colour, and both the press handler and the painting then fall back to plain QFrame
    // behaviour.
    void setFeedback(const QColor &tint, int radius)
    {
        m_tint = tint;
        m_radius = radius;
        setAttribute(Qt::WA_Hover);
    }
    bool isPressed() const { return m_pressed; }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (m_tint.isValid() && event->button() == Qt::LeftButton) {
            setPressed(true);
            // The default handler would ignore the press and let it travel on to the parent, so a
            // tinted tile accepts it here and skips the base call.
            event->accept();
            return;
        }
        QFrame::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        setPressed(false);
        // Releasing outside the frame cancels the press, as with a normal button: the tint is
        // cleared above but the callback does not run.
        if (onPress && rect().contains(event->position().toPoint()))
            onPress();
        QFrame::mouseReleaseEvent(event);
    }
    void enterEvent(QEnterEvent *event) override
    {
        m_hovered = true;
        update();
        QFrame::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        m_hovered = false;
        update();
        QFrame::leaveEvent(event);
    }
    void paintEvent(QPaintEvent *event) override
    {
        QFrame::paintEvent(event);
        if (!m_tint.isValid() || !(m_hovered || m_pressed))
            return;
        QColor layer = m_tint;
        // Pressed takes precedence over hovered, so a tile that is both gets 0.12 and not the sum.
        // Child labels paint after their parent, which leaves the tint beneath the text.
        layer.setAlphaF(m_pressed ? 0.12 : 0.08);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    void setPressed(bool pressed)
    {
        if (m_pressed == pressed)
            return;
        m_pressed = pressed;
        update();
    }

    QColor m_tint;
    int m_radius = 0;
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace

// The parent is required, because its pixel ratio is read to get a pixmap that suits the screen.
// The label is then fixed to the logical size.
QLabel *messageIconLabel(const QString &icon, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::pixmap(icon, colour, size, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

// The provider may have no service yet; a default-constructed one is returned then, so callers can
// use the result without a check.
I18nService chatI18n(ProviderContainer &container)
{
    const std::optional<I18nService> service = container.read(effectiveI18nProvider);
    return service ? *service : I18nService();
}

// The address is taken by value because the coroutine can outlive the tile that started it; the
// container is only pointed to and must live until the task ends. A blank address gives false
// without asking the file service.
QCoro::Task<bool> openWebResult(ProviderContainer *container, QString url)
{
    if (url.trimmed().isEmpty())
        co_return false;
    FileUtilsService *files = container->read(fileUtilsServiceProvider);
    auto task = files->openUrl(url, UrlOrigin::outside);
    const bool opened = co_await std::move(task);
    co_return opened;
}

// Builds the header at once but leaves the tile area empty. The stored state is applied last,
// since setExpanded needs m_tiles and its layout to exist. A null storage, or one without an entry
// for this result, starts the section collapsed.
WebSearchResultsSection::WebSearchResultsSection(ProviderContainer &container, WebSearchResult result,
                                                 QHash<QString, bool> *storage, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_result(std::move(result))
    , m_storage(storage)
{
    setObjectName(MCPDebugKeys::llmWebSearchResults());
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &c = theme.colorScheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *header = new QToolButton(this);
    header->setObjectName(MCPDebugKeys::llmWebSearchHeader());
    header->setAutoRaise(true);
    header->setCursor(Qt::PointingHandCursor);
    // The whole header is one tool button with a layout inside. Plain labels do not consume mouse
    // presses, so a click on the icon, count or badge still reaches the button and toggles the
    // section.
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 2, 0, 2);
    headerRow->setSpacing(8);
    headerRow->addWidget(messageIconLabel(QStringLiteral("travel_explore"), c.secondary, 16, header));
    auto *count = new QLabel(sourcesText(container, "llm.web_search.references", "网络搜索引用 ({count})",
                                         {{QStringLiteral("count"), m_result.results.size()}}),
                             header);
    count->setObjectName(MCPDebugKeys::llmWebSearchCount());
    count->setFont(pixelFont(count->font(), 12, true));
    count->setStyleSheet(QStringLiteral("color: %1;").arg(c.secondary.name()));
    headerRow->addWidget(count);
    if (!m_result.provider.isEmpty()) {
        m_providerBadge = chipLabel(m_result.provider, c.onSecondaryContainer, c.secondaryContainer, 72, 180, header);
        m_providerBadge->setObjectName(MCPDebugKeys::llmWebSearchProvider());
        headerRow->addWidget(m_providerBadge);
        fitProviderBadge();
    }
    if (m_result.searchTimeMs > 0) {
        auto *time = new QLabel(QString::number(m_result.searchTimeMs) + QStringLiteral("ms"), header);
        time->setObjectName(MCPDebugKeys::llmWebSearchTime());
        time->setFont(pixelFont(time->font(), 10));
        headerRow->addWidget(time);
    }
    headerRow->addStretch(1);
    auto *chevron = messageIconLabel(QStringLiteral("expand_more"), c.onSurfaceVariant, 18, header);
    chevron->setObjectName(MCPDebugKeys::llmWebSearchChevron());
    headerRow->addWidget(chevron);
    // A tool button works out its size hint from its own text and icon, which are unset here, so
    // the height has to be given. 24 holds the 18-pixel chevron plus the 2-pixel margins above and
    // below.
    header->setMinimumHeight(24);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(header);
    m_tiles = new QWidget(this);
    auto *tiles = new QVBoxLayout(m_tiles);
    tiles->setContentsMargins(0, 0, 0, 4);
    tiles->setSpacing(2);
    column->addWidget(m_tiles);
    connect(header, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    const QString key = chat_screens::webSearchStorageKey(m_result);
    setExpanded(m_storage && m_storage->value(key, false));
}

WebSearchResultsSection::~WebSearchResultsSection() = default;

// Stores the state on every change under a key derived from the result, so a section rebuilt for
// the same result opens the same way. Tiles are made on the first expansion and only hidden on
// collapse, which keeps folded sections cheap.
void WebSearchResultsSection::setExpanded(bool expanded)
{
    m_expanded = expanded;
    if (m_storage)
        m_storage->insert(chat_screens::webSearchStorageKey(m_result), expanded);
    if (expanded && m_tiles->layout()->count() == 0)
        buildTiles();
    m_tiles->setVisible(expanded);
    // Showing or hiding the tiles changes the height this widget wants, and the surrounding layout
    // has to be told to ask again.
    updateGeometry();
}

// The header spans the section, so its width is the section's.
void WebSearchResultsSection::fitProviderBadge()
{
    // Leaves 124 pixels of the section to the rest of the header, within fixed bounds: a width of
    // 250 gives a badge of 126, a width of 150 gives 72 and a width of 400 gives 180.
    if (m_providerBadge)
        fitChip(m_providerBadge, std::clamp(width() - 124, 72, 180));
}

void WebSearchResultsSection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitProviderBadge();
    // Rebuilds only when the 600-pixel limit is crossed: going from 700 to 500 replaces the tiles,
    // going from 500 to 450 does not. The optional is empty while no tiles have been built, so
    // resizing a section that was never opened creates nothing.
    if (m_tilesCompact && *m_tilesCompact != (width() < 600)) {
        QLayout *layout = m_tiles->layout();
        clearLayout(layout);
        buildTiles();
    }
}

// Appends one tile per result to the layout of m_tiles and does not clear it first, so callers
// must make sure it is empty. Compact tiles allow more text lines, since narrow text wraps sooner,
// and leave out the link icon.
void WebSearchResultsSection::buildTiles()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &c = theme.colorScheme;
    const bool compact = width() > 0 && width() < 600;
    // Remembers which arrangement these tiles have, for resizeEvent to compare with. A width of
    // zero says nothing about the final size, so no arrangement is recorded for it.
    m_tilesCompact = width() > 0 ? std::optional<bool>(compact) : std::nullopt;
    ProviderContainer *scope = &m_container;
    int number = 0;
    for (const WebSearchItem &item : m_result.results) {
        ++number;
        auto *tile = new PressableFrame(m_tiles);
        tile->setObjectName(QStringLiteral("llm_web_search_result_%1").arg(number));
        QColor fill = c.secondaryContainer;
        fill.setAlphaF(0.35);
        // The id selector limits the fill to the tile itself; a bare rule would also reach the
        // labels inside. The object name is read here, so it has to be set before this line.
        tile->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 6px; }")
                                .arg(tile->objectName(), ThemeContextX::cssColor(fill)));
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(8);
        auto *badge = new QLabel(QString::number(number), tile);
        const int side = compact ? 18 : 20;
        badge->setFixedSize(side, side);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFont(pixelFont(badge->font(), 10, true));
        badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 4px;")
                                 .arg(c.secondaryContainer.name(), c.onSecondaryContainer.name()));
        row->addWidget(badge, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = linesLabel(chat_screens::webResultTitle(item), compact ? 2 : 1, tile);
        title->setObjectName(MCPDebugKeys::llmWebSearchTitle());
        QFont titleFont = pixelFont(title->font(), 13, true);
        titleFont.setUnderline(true);
        title->setFont(titleFont);
        title->setStyleSheet(QStringLiteral("color: %1;").arg(c.secondary.name()));
        texts->addWidget(title);
        if (chat_screens::webResultShowsUrlLine(item)) {
            auto *url = linesLabel(item.url, compact ? 2 : 1, tile);
            url->setObjectName(MCPDebugKeys::llmWebSearchUrl());
            url->setFont(pixelFont(url->font(), 10));
            texts->addWidget(url);
        }
        if (!item.snippet.isEmpty()) {
            auto *excerpt = linesLabel(item.snippet, compact ? 3 : 2, tile);
            excerpt->setFont(pixelFont(excerpt->font(), 11));
            excerpt->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(c.onSurface, 0.7)));
            texts->addWidget(excerpt);
        }
        row->addLayout(texts, 1);
        // A result without an address still gets a tile, but no link icon, hand cursor or
        // callback, so pressing it does nothing.
        if (!item.url.isEmpty()) {
            if (!compact)
                row->addWidget(messageIconLabel(QStringLiteral("open_in_new"), c.secondary, 14, tile), 0, Qt::AlignTop);
            tile->setCursor(Qt::PointingHandCursor);
            const QString address = item.url;
            // Captures the container and a copy of the address but not the tile or section, so
            // opening the link goes on even if a resize or rebuild deletes the tile meanwhile.
            tile->onPress = [scope, address] { fireAndForget(openWebResult(scope, address)); };
        }
        m_tiles->layout()->addWidget(tile);
    }
}

// Keeps its own copy of the references, so rebuilding rows later does not need the message.
// Without a RAG result the list is simply empty.
RAGReferencesWidget::RAGReferencesWidget(ProviderContainer &container, const ChatMessage &message, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_references(message.ragResult ? message.ragResult->references : QList<ReferenceChunk>{})
{
    setObjectName(MCPDebugKeys::ragReferences());
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &c = theme.colorScheme;
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 4, 0, 0);
    // An empty list leaves before m_items is created, which is why resizeEvent tests that pointer
    // before it rebuilds.
    if (m_references.isEmpty()) {
        hide();
        return;
    }
    auto *frame = new QFrame(this);
    frame->setObjectName(MCPDebugKeys::ragReferencesFrame());
    frame->setStyleSheet(
        QStringLiteral("#rag_references_frame { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(ThemeContextX::cssColor(c.surfaceContainerHighest, 0.5),
                 ThemeContextX::cssColor(semantic.divider, 0.3)));
    outer->addWidget(frame);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 4);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(messageIconLabel(QStringLiteral("format_quote"), c.outline, 16, frame));
    auto *title = new QLabel(sourcesText(container, "rag.references", "引用来源 ({count})",
                                         {{QStringLiteral("count"), m_references.size()}}),
                             frame);
    title->setObjectName(MCPDebugKeys::ragReferencesTitle());
    title->setFont(pixelFont(title->font(), 13, true));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(c.outline.name()));
    header->addWidget(title, 1);
    column->addLayout(header);
    m_items = new QVBoxLayout;
    m_items->setSpacing(8);
    column->addLayout(m_items);
    rebuild();
}

RAGReferencesWidget::~RAGReferencesWidget() = default;

void RAGReferencesWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The 24 is the frame's left and right margin of 12 each, so the limit applies to the inner
    // width: 623 is compact, 624 is not. rebuild uses the same sum, and the two must agree or rows
    // would be rebuilt on every resize.
    const bool compact = width() - 24 < 600;
    if (m_items && m_compact != compact)
        rebuild();
}

// Throws away all rows and creates them again for the current width. A download button is part of
// its row, so its state machine and subscription go with it.
void RAGReferencesWidget::rebuild()
{
    const bool compact = width() > 0 && width() - 24 < 600;
    m_compact = compact;
    clearLayout(m_items);
    int index = 0;
    for (const ReferenceChunk &reference : m_references) {
        QWidget *item = buildItem(reference, compact);
        item->setObjectName(QStringLiteral("rag_reference_%1").arg(++index));
        m_items->addWidget(item);
    }
}

// Creates one row without adding it to the list. The caller names it and inserts it, and the row's
// style depends on that order.
QWidget *RAGReferencesWidget::buildItem(const ReferenceChunk &reference, bool compact)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &c = theme.colorScheme;
    // Answers a press visually only; opening a reference is not offered yet.
    auto *item = new PressableFrame(this);
    item->setFeedback(c.onSurface, 6);
    // The row is named only after this function returns, so its coming name is predicted from the
    // number of rows already present: with none, count() + 1 gives rag_reference_1, the same as
    // the caller's ++index. This holds only if the list was emptied first and each row is added
    // before the next is built.
    item->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 6px; }")
                            .arg(QStringLiteral("rag_reference_%1").arg(m_items->count() + 1), c.surface.name()));
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    const int iconSize = compact ? 14 : 16;
    auto *icon = messageIconLabel(QStringLiteral("description"), c.onPrimaryContainer, iconSize, item);
    // Overrides the size set by messageIconLabel to leave 4 pixels of coloured background on each
    // side: 14 becomes 22 and 16 becomes 24.
    icon->setFixedSize(iconSize + 8, iconSize + 8);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(c.primaryContainer.name()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *heading = linesLabel(chat_screens::referenceHeading(reference), compact ? 2 : 1, item);
    heading->setObjectName(MCPDebugKeys::ragReferenceHeading());
    QFont medium = heading->font();
    medium.setWeight(QFont::Medium);
    heading->setFont(medium);
    texts->addWidget(heading);
    if (!reference.content.isEmpty()) {
        // Line breaks and runs of spaces in the document are collapsed, so that they do not use up
        // the two or three lines available.
        auto *excerpt = linesLabel(reference.content.simplified(), compact ? 3 : 2, item);
        excerpt->setObjectName(MCPDebugKeys::ragReferenceExcerpt());
        excerpt->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
        texts->addWidget(excerpt);
    }
    auto *chips = new QHBoxLayout;
    chips->setSpacing(4);
    // The chip limit follows the width at build time: 200 gives 200 - 24 - 56 = 120, while 300
    // would give 220 and is held at 180.
    const int chipMax = std::clamp(width() - 24 - 56, 88, 180);
    if (!reference.source.isEmpty()) {
        auto *chip = chipLabel(reference.source, c.outline, c.surfaceContainerHighest, 88, chipMax, item);
        chip->setObjectName(MCPDebugKeys::ragReferenceSource());
        chips->addWidget(chip);
    }
    // The test is for presence, not for a non-zero value: a score of 0 percent would still get a
    // chip, and only a missing percentage leaves it out.
    if (const std::optional<int> percent = chat_screens::relevancePercent(reference.score)) {
        auto *chip =
            chipLabel(sourcesText(m_container, "rag.score", "相关度 {score}%", {{QStringLiteral("score"), *percent}}),
                      c.outline, c.surfaceContainerHighest, 88, chipMax, item);
        chip->setObjectName(MCPDebugKeys::ragReferenceScore());
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    texts->addLayout(chips);
    row->addLayout(texts, 1);
    switch (chat_screens::referenceTrailing(reference, compact)) {
    case chat_screens::ReferenceTrailing::download:
        // Dereferences the optional file, so referenceTrailing may answer download only for a
        // reference that has one.
        row->addWidget(new RAGReferenceFileAction(m_container, *reference.file, item), 0, Qt::AlignTop);
        break;
    case chat_screens::ReferenceTrailing::openMark: {
        auto *mark = messageIconLabel(QStringLiteral("open_in_new"), c.outline, 14, item);
        mark->setObjectName(MCPDebugKeys::ragReferenceOpen());
        mark->setToolTip(sourcesText(m_container, "rag.open_reference", "打开引用来源"));
        row->addWidget(mark, 0, Qt::AlignTop);
        break;
    }
    case chat_screens::ReferenceTrailing::none:
        break;
    }
    return item;
}

RAGReferenceFileAction::RAGReferenceFileAction(ProviderContainer &container, ReferenceFile file, QWidget *parent)
    : QToolButton(parent)
    , m_container(container)
    , m_file(std::move(file))
{
    setObjectName(MCPDebugKeys::ragReferenceDownload(
        m_file.fileContentRouteId ? chat_screens::referenceDownloadIdentity(*m_file.fileContentRouteId) : QString()));
    setFixedSize(34, 34);
    setAutoRaise(true);
    setIconSize(QSize(18, 18));
    m_ring = new ProgressRing(ThemeContextX::of(this).colorScheme.primary, 22, 2, this);
    // Centres the ring in the button: (34 - 22) / 2 = 6. It lies over the icon, so it must let
    // mouse events through or the pause press would never reach the button.
    m_ring->move(6, 6);
    m_ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QToolButton::clicked, this, &RAGReferenceFileAction::press);
    redraw();
}

RAGReferenceFileAction::~RAGReferenceFileAction() = default;

// Derives the whole look from the state machine and keeps no state of its own, so it has to be
// called after every transition. The pause icon is smaller to fit inside the ring.
void RAGReferenceFileAction::redraw()
{
    const ColorScheme &c = ThemeContextX::of(this).colorScheme;
    const bool busy = m_machine.busy();
    m_ring->setVisible(busy);
    if (busy) {
        setIcon(AppIcons::icon(QStringLiteral("pause"), c.primary, 13));
        setIconSize(QSize(13, 13));
        setToolTip(sourcesText(m_container, "rag.pause_file_download", "暂停下载"));
    } else {
        setIcon(AppIcons::icon(QStringLiteral("download"), c.primary, 18));
        setIconSize(QSize(18, 18));
        setToolTip(sourcesText(m_container, "rag.download_source_file", "下载并打开来源文件"));
    }
    // Disabled only while the save dialog is open. During a download the button must stay enabled,
    // because the same press pauses it.
    setEnabled(m_machine.phase() != chat_screens::ReferenceDownloadMachine::Phase::picking);
}

// One button serves both actions, and the phase picks which. While a dialog is open a press is
// dropped, so a second dialog or transfer cannot be started.
void RAGReferenceFileAction::press()
{
    using Phase = chat_screens::ReferenceDownloadMachine::Phase;
    switch (m_machine.phase()) {
    case Phase::downloading:
        pauseDownload();
        return;
    case Phase::idle:
        fireAndForget(startDownload());
        return;
    case Phase::picking:
    case Phase::confirming:
        return;
    }
}

// Runs from choosing a target to a subscribed stream. The widget may be deleted while a dialog is
// awaited, so self is checked after each wait before any member is touched, and the container is
// held in a local pointer.
QCoro::Task<> RAGReferenceFileAction::startDownload()
{
    if (m_machine.busy())
        co_return;
    QPointer<RAGReferenceFileAction> self(this);
    ProviderContainer *container = &m_container;
    const QString safeName = chat_screens::safeReferenceFileName(m_file.fileName);
    // A destination already held by the machine skips the save dialog; an empty one means the user
    // has to choose.
    QString destination = m_machine.startDestination();
    if (destination.isEmpty()) {
        m_machine.setPicking(true);
        redraw();
        FilePicker *picker = Platform::instance().filePicker.get();
        std::optional<QString> chosen;
        if (picker) {
            auto task = picker->pickSavePath(
                SavePathRequest(safeName, {}, sourcesText(*container, "rag.save_source_file", "保存引用文件")));
            chosen = co_await std::move(task);
        }
        if (!self)
            co_return;
        m_machine.setPicking(false);
        redraw();
        // A missing picker, a cancelled dialog and an empty path all end up as an empty string
        // here. The button is already back to normal by then, and the download ends without a
        // message.
        destination = chosen.value_or(QString());
        if (destination.isEmpty())
            co_return;
    }
    // The machine decides whether this destination needs a declaration and receives the id
    // generator as a callback. When none is needed, the dialog is skipped and the consent it
    // already holds is used below.
    if (m_machine.needsDeclaration(destination, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); })) {
        m_machine.setConfirming(true);
        redraw();
        const LawfulUseDialogFn dialog = container->read(lawfulUseDialogProvider);
        auto task = dialog(this, container, safeName);
        const std::optional<lan::P2PFileLawfulUseDeclaration> declaration = co_await std::move(task);
        if (!self)
            co_return;
        if (!declaration) {
            m_machine.declined();
            redraw();
            co_return;
        }
        // Binds the user's declaration to this transfer id and this file. The request below takes
        // its id from the same hold, so consent and request name the same transfer.
        m_machine.approved(
            transferConsent(m_machine.hold().transferId(), chat_screens::p2pReferenceFile(m_file), *declaration));
    }
    const P2PReferenceFile wire = chat_screens::p2pReferenceFile(m_file);
    P2PDownloadInput input;
    input.destinationPath = destination;
    input.fileContentRouteId = wire.fileContentRouteId;
    input.knowledgeBaseRouteId = wire.knowledgeBaseRouteId;
    input.permissionProfile.set_built_in(llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD);
    input.providerPeerIds = m_file.providerPeerIds;
    input.spaceId = m_file.spaceId;
    input.transferConsent = m_machine.consent().value_or(lan::P2PFileTransferConsent());
    input.transferId = m_machine.hold().transferId();
    // The save dialog already asked before replacing a file.
    input.replaceConfirmed = true;
    P2PFileDownloadService *service = container->read(p2pFileDownloadServiceProvider);
    // A refused space id throws here, before any stream: nothing is shown.
    Stream<lan::P2PFileDownloadProgress> stream = service->download(input);
    // Must come before subscribing: the completion callback ignores an end that arrives while the
    // machine is not busy, so a stream finishing early would otherwise go unnoticed.
    m_machine.started();
    redraw();
    // The callbacks hold a QPointer and not the bare object, so an event delivered after the
    // button is deleted does nothing.
    m_subscription = stream.subscribe(
        [self](const lan::P2PFileDownloadProgress &progress) {
            if (self)
                self->m_progress = progress;
        },
        [self](std::exception_ptr error) {
            if (self)
                self->finishFailed(publicErrorMessage(error));
        },
        [self] {
            if (!self || !self->m_machine.busy())
                return;
            self->m_subscription = StreamSubscription();
            self->m_machine.completed();
            self->redraw();
        });
}

// Leaves the busy state before cancelling, so an end reported because of the cancel is ignored and
// not taken for a finished download. The subscription is moved to a local first, so the member no
// longer holds it while cancel runs.
void RAGReferenceFileAction::pauseDownload()
{
    m_machine.paused();
    redraw();
    StreamSubscription running = std::move(m_subscription);
    running.cancel();
}

// Ends the subscription, then lets the machine record the failure and redraws, so the button is
// ready for another try when the error notice appears.
void RAGReferenceFileAction::finishFailed(const QString &error)
{
    StreamSubscription running = std::move(m_subscription);
    running.cancel();
    m_machine.failed();
    redraw();
    m_container.notifier(appFeedbackProvider)
        .error(sourcesText(m_container, "rag.file_download_failed", "文件下载失败：{error}",
                           {{QStringLiteral("error"), error}}));
}

// Builds the dialog, waits for it to finish and returns the declaration, or none unless the user
// approved. Names and text are taken by value because the coroutine is suspended while the dialog
// is open.
QCoro::Task<std::optional<lan::P2PFileLawfulUseDeclaration>> showP2PFileLawfulUseDialog(QWidget *parent,
                                                                                        ProviderContainer *container,
                                                                                        QString fileName)
{
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(parent, false);
    dialog->setObjectName(MCPDebugKeys::ragP2pLawfulUseDialog());
    // The dialog must not delete itself on closing, since the coroutine still waits on its
    // finished signal; it is deleted explicitly afterwards.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setTitle(sourcesText(*container, "rag.p2p_lawful_use.title", "原文件下载声明"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *intro =
        new QLabel(sourcesText(*container, "rag.p2p_lawful_use.introduction",
                               "你将从Lumivast共享网络下载“{file}”的原文件。请选择你的合法使用依据，并逐项确认。",
                               {{QStringLiteral("file"), fileName}}),
                   content);
    intro->setWordWrap(true);
    intro->setTextFormat(Qt::PlainText);
    column->addWidget(intro);
    auto *basisLabel = new QLabel(sourcesText(*container, "rag.p2p_lawful_use.basis", "合法使用依据"), content);
    column->addWidget(basisLabel);
    auto *basis = new QComboBox(content);
    basis->setObjectName(MCPDebugKeys::ragP2pLawfulUseBasis());
    // Added first, so the combo box starts on it. The user therefore has to make a deliberate
    // choice, because approval stays blocked while this entry is selected.
    basis->addItem(sourcesText(*container, "rag.p2p_lawful_use.basis_unspecified", "请选择"),
                   int(lan::P2P_FILE_LAWFUL_USE_BASIS_UNSPECIFIED));
    const struct
    {
        lan::P2PFileLawfulUseBasis value;
        const char *key;
        const char *fallback;
    } bases[] = {
        {lan::P2P_FILE_LAWFUL_USE_BASIS_RIGHTS_HOLDER, "rag.p2p_lawful_use.basis_rights_holder", "我是权利人"},
        {lan::P2P_FILE_LAWFUL_USE_BASIS_LICENSED, "rag.p2p_lawful_use.basis_licensed", "我已取得许可"},
        {lan::P2P_FILE_LAWFUL_USE_BASIS_PUBLIC_DOMAIN, "rag.p2p_lawful_use.basis_public_domain", "属于公有领域"},
        {lan::P2P_FILE_LAWFUL_USE_BASIS_LEGAL_EXCEPTION, "rag.p2p_lawful_use.basis_legal_exception", "适用法定例外"},
        {lan::P2P_FILE_LAWFUL_USE_BASIS_ENTERPRISE_AUTHORIZATION, "rag.p2p_lawful_use.basis_enterprise",
         "已获组织授权"},
    };
    for (const auto &entry : bases)
        basis->addItem(sourcesText(*container, entry.key, entry.fallback), int(entry.value));
    column->addWidget(basis);
    const struct
    {
        const char *objectName;
        const char *key;
        const char *fallback;
    } checks[] = {
        {"rag-p2p-lawful-access-confirmation", "rag.p2p_lawful_use.lawful_access",
         "我确认对该文件具有合法访问或使用依据。"},
        {"rag-p2p-no-redistribution-confirmation", "rag.p2p_lawful_use.no_redistribution",
         "我不会将该文件用于未经授权的传播。"},
        {"rag-p2p-cross-node-confirmation", "rag.p2p_lawful_use.cross_node",
         "我了解跨节点传输可能受所在地法规和组织策略约束。"},
        {"rag-p2p-audit-confirmation", "rag.p2p_lawful_use.audit", "我了解本次声明和传输结果会写入本地审计记录。"},
    };
    QList<QCheckBox *> boxes;
    for (const auto &entry : checks) {
        auto *box = new QCheckBox(sourcesText(*container, entry.key, entry.fallback), content);
        box->setObjectName(QString::fromLatin1(entry.objectName));
        boxes.append(box);
        column->addWidget(box);
    }
    auto *notice = new QLabel(sourcesText(*container, "rag.p2p_lawful_use.notice",
                                          "本声明不替代版权许可、权限审批、跨境检查或内容下架要求。"),
                              content);
    notice->setWordWrap(true);
    QFont small = notice->font();
    small.setPixelSize(12);
    notice->setFont(small);
    column->addWidget(notice);
    dialog->setContent(content);
    auto *reject = new QPushButton(sourcesText(*container, "rag.p2p_transfer_consent.reject", "不接收"));
    reject->setObjectName(MCPDebugKeys::ragP2pTransferConsentReject());
    auto *approve = new QPushButton(sourcesText(*container, "rag.p2p_transfer_consent.approve", "仅本次允许"));
    approve->setObjectName(MCPDebugKeys::ragP2pTransferConsentApprove());
    approve->setDefault(true);
    dialog->addAction(reject);
    dialog->addAction(approve);
    // Approval needs a chosen basis and every box ticked: a licensed basis with three of the four
    // boxes leaves the button disabled. It is run once before connecting, so the button starts out
    // disabled.
    const auto update = [basis, boxes, approve] {
        bool ready = basis->currentData().toInt() != int(lan::P2P_FILE_LAWFUL_USE_BASIS_UNSPECIFIED);
        for (QCheckBox *box : boxes)
            ready = ready && box->checkState() == Qt::Checked;
        approve->setEnabled(ready);
    };
    update();
    QObject::connect(basis, &QComboBox::currentIndexChanged, approve, update);
    for (QCheckBox *box : boxes)
        QObject::connect(box, &QCheckBox::toggled, approve, update);
    // Shared between the click handler and the coroutine. Rejecting or closing never fills it, so
    // the empty value is what the caller sees as a refusal.
    auto declaration = std::make_shared<std::optional<lan::P2PFileLawfulUseDeclaration>>();
    const QString locale = AppLanguage::locale(chatI18n(*container).language()).bcp47Name();
    QObject::connect(reject, &QPushButton::clicked, dialog, &QDialog::reject);
    // The declaration is stored before accept(), because accepting emits finished and the waiting
    // coroutine then reads the value. The time is taken at the click, the locale when the dialog
    // was built.
    QObject::connect(approve, &QPushButton::clicked, dialog, [dialog, basis, declaration, locale] {
        *declaration = lawfulUseDeclaration(lan::P2PFileLawfulUseBasis(basis->currentData().toInt()), locale,
                                            QDateTime::currentMSecsSinceEpoch());
        dialog->accept();
    });
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The parent owns the dialog and may have destroyed it in the meantime, so the guarded pointer
    // is tested before deletion is scheduled.
    if (dialog)
        dialog->deleteLater();
    co_return *declaration;
}
