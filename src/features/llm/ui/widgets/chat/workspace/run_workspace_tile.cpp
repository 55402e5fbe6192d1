/*
 * Draws entity tiles that switch between a wide and a compact arrangement, using a label that
 * shortens its own text. The label keeps the complete text apart from what QLabel shows and works
 * out the shown part again when its width or line limit changes, so the complete text must be read
 * through fullText(). A tile creates its widgets in one constructor; arrange() then moves the
 * status between the outer row and the text column and sets the line limits. It runs at
 * construction and again when a resize crosses the compact threshold. Only the detail label may be
 * missing, or be replaced later.
 */
#include "features/llm/ui/widgets/chat/workspace/run_workspace_tile.h"

#include "core/debug/keys/llm.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/screens/run_workspace_rules.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"

#include <QtGui/QTextLayout>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

LineLimitedLabel::LineLimitedLabel(const QString &text, int lines, QWidget *parent)
    : QLabel(parent)
    , m_full(text)
    , m_lines(lines)
{
    // Ignored makes the layout disregard the width hint, so a long text cannot force the tile
    // wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Markup must stay literal, because elidedFor() measures the characters as they stand.
    setTextFormat(Qt::PlainText);
    setText(text);
}

// The height for a given width depends on the limit, so the parent layout is told to ask again.
void LineLimitedLabel::setLineLimit(int lines)
{
    m_lines = lines;
    setText(elidedFor(width()));
    updateGeometry();
}

// Lays out paragraph by paragraph until m_lines lines exist and joins them with line breaks. With
// a limit of 2, "a\nb\nc" gives "a" and then "b c": the last allowed line gathers everything still
// left and is cut with an ellipsis if it is too wide.
QString LineLimitedLabel::elidedFor(int width) const
{
    // Before the first layout there is no width to wrap to, so the text stays whole.
    if (width <= 0)
        return m_full;
    const QFontMetrics metrics = fontMetrics();
    // Line breaks of the text start new lines; each paragraph wraps.
    const QStringList paragraphs = m_full.split(QLatin1Char('\n'));
    QStringList lines;
    for (qsizetype p = 0; p < paragraphs.size() && lines.size() < m_lines; ++p) {
        const QString &paragraph = paragraphs.at(p);
        QTextLayout layout(paragraph, font());
        layout.beginLayout();
        bool any = false;
        while (lines.size() < m_lines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            any = true;
            // The width decides where the line breaks, so it must be set before textLength() is
            // read.
            line.setLineWidth(width);
            const int start = line.textStart();
            // Later paragraphs are joined on too; without them, text beyond the limit would vanish
            // with no ellipsis to show it.
            if (lines.size() == m_lines - 1) {
                QString rest = paragraph.mid(start);
                for (qsizetype q = p + 1; q < paragraphs.size(); ++q)
                    rest += QLatin1Char(' ') + paragraphs.at(q);
                lines << metrics.elidedText(rest.simplified(), Qt::ElideRight, width);
            } else {
                // Trimming drops the space at which the line wrapped.
                lines << paragraph.mid(start, line.textLength()).trimmed();
            }
        }
        layout.endLayout();
        // Should a paragraph yield no line, an empty one stands in, so blank lines keep their
        // place.
        if (!any)
            lines << QString();
    }
    return lines.join(QLatin1Char('\n'));
}

// Measures the shortened text, not the full one. Two lines at a spacing of 18 need 36 pixels; if
// the glyphs really take 40, then 40 is returned and nothing is clipped.
int LineLimitedLabel::heightForWidth(int width) const
{
    const QString shown = elidedFor(width);
    const int count = shown.isEmpty() ? 1 : int(shown.count(QLatin1Char('\n'))) + 1;
    // Glyphs of a fallback font (Han in a Latin font) make lines taller.
    const int drawn =
        fontMetrics().boundingRect(QRect(0, 0, qMax(width, 1), QWIDGETSIZE_MAX), Qt::AlignLeft, shown).height();
    return qMax(count * fontMetrics().lineSpacing(), drawn);
}

// The width is that of the text on one line plus 2, at most 400: 100 gives 102, 900 gives 400. The
// height follows the real width as soon as there is one.
QSize LineLimitedLabel::sizeHint() const
{
    const int w = qMin(fontMetrics().horizontalAdvance(m_full) + 2, 400);
    return {w, heightForWidth(width() > 0 ? width() : w)};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    return {20, fontMetrics().lineSpacing()};
}

void LineLimitedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    const QString shown = elidedFor(width());
    // updateGeometry() can lead to another resize, so it is called only when the shown text
    // changed; the cycle ends once the text settles.
    if (shown != text()) {
        setText(shown);
        updateGeometry();
    }
}

RunWorkspaceTile::RunWorkspaceTile(ProviderContainer &container, const QString &icon, const QString &title,
                                   const QString &detail, const QString &status, QList<QWidget *> actions,
                                   QWidget *parent)
    : RunWorkspaceTile(run_workspace::i18nOf(container), QStringLiteral("run_workspace_tile"), icon, title, detail,
                       status, std::move(actions), parent)
{
    // The constructor delegated to has set a name made of title, status and detail; tiles made
    // this way do not keep it.
    setAccessibleName(QString());
}

// The status label is always created and merely hidden when empty, so it can be used without a
// check. The detail label exists only if there is text, so m_detail may be null. objectName also
// goes into the style sheet and must be valid there as an id selector.
RunWorkspaceTile::RunWorkspaceTile(const I18nService &i18n, const QString &objectName, const QString &icon,
                                   const QString &title, const QString &detail, const QString &status,
                                   QList<QWidget *> actions, QWidget *parent)
    : QFrame(parent)
    , m_icon(icon)
{
    setObjectName(objectName);
    const ThemeData &theme = ThemeContextX::of(parent);
    // The id selector keeps the border on the tile itself; a rule without it would also reach the
    // labels inside.
    setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 8px; }")
                      .arg(objectName, theme.colorScheme.outlineVariant.name()));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(10, 8, 10, 8);
    m_row->setSpacing(8);
    m_glyph = new QLabel(this);
    m_row->addWidget(m_glyph, 0, Qt::AlignTop);
    m_column = new QVBoxLayout;
    m_column->setSpacing(2);
    // An empty title reads as untitled.
    m_title = new LineLimitedLabel(run_workspace::tileTitle(i18n, title), 2, this);
    m_title->setObjectName(MCPDebugKeys::runWorkspaceTileTitle());
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.onSurface, 1.0, 600));
    m_column->addWidget(m_title);
    m_status = new LineLimitedLabel(status, 1, this);
    m_status->setObjectName(MCPDebugKeys::runWorkspaceTileStatus());
    m_status->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant));
    m_status->setVisible(!status.isEmpty());
    if (!detail.isEmpty()) {
        m_detail = new LineLimitedLabel(detail, 2, this);
        m_detail->setObjectName(MCPDebugKeys::runWorkspaceTileDetail());
        m_detail->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant));
        m_column->addWidget(m_detail);
    }
    if (!actions.isEmpty()) {
        auto *actionRow = new QWidget(this);
        auto *wrap = new WrapLayout(actionRow, 6, 4);
        wrap->setContentsMargins(0, 2, 0, 0);
        for (QWidget *action : actions) {
            // Reparenting makes the row, and so the tile, the owner of the button.
            action->setParent(actionRow);
            wrap->addWidget(action);
        }
        m_column->addWidget(actionRow);
    }
    m_row->addLayout(m_column, 1);
    m_row->addWidget(m_status, 0, Qt::AlignTop);
    // Starts out wide; the first resize event corrects this if the tile is narrow.
    arrange(false);
    // Empty parts are skipped: title "Build" with status "Running" and no detail reads
    // "Build，Running".
    QStringList named{m_title->fullText()};
    for (const QString &part : {status, detail}) {
        if (!part.isEmpty())
            named << part;
    }
    setAccessibleName(named.join(QStringLiteral("，")));
}

QString RunWorkspaceTile::statusText() const
{
    return m_status->fullText();
}

QString RunWorkspaceTile::detailText() const
{
    return m_detail ? m_detail->fullText() : QString();
}

RunWorkspaceTile::~RunWorkspaceTile() = default;

// Creates the label on first use, does nothing for an unchanged text, and otherwise swaps in a new
// label. Once a label exists, an empty text leaves an empty label in place.
void RunWorkspaceTile::setDetailText(const QString &detail)
{
    if (!m_detail) {
        if (detail.isEmpty())
            return;
        const ThemeData &theme = ThemeContextX::of(this);
        m_detail = new LineLimitedLabel(detail, m_compact ? m_detailLinesCompact : m_detailLines, this);
        m_detail->setObjectName(MCPDebugKeys::runWorkspaceTileDetail());
        m_detail->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant));
        m_column->insertWidget(m_column->indexOf(m_title) + 1, m_detail);
        return;
    }
    if (m_detail->fullText() == detail)
        return;
    const int lines = m_compact ? m_detailLinesCompact : m_detailLines;
    // The label's full text is set only by its constructor, so a new text needs a new label, which
    // takes over the name, the style and the place in the column.
    auto *replacement = new LineLimitedLabel(detail, lines, this);
    replacement->setObjectName(m_detail->objectName());
    replacement->setStyleSheet(m_detail->styleSheet());
    m_column->replaceWidget(m_detail, replacement);
    m_detail->deleteLater();
    m_detail = replacement;
}

// The limits are stored as well as applied, so a detail label created later and every later
// arrange() use them.
void RunWorkspaceTile::setDetailLineLimits(int wide, int compact)
{
    m_detailLines = wide;
    m_detailLinesCompact = compact;
    if (m_detail)
        m_detail->setLineLimit(m_compact ? compact : wide);
}

// Takes ownership and appends at the end of the column, so several bodies stand in the order they
// were added.
void RunWorkspaceTile::addBody(QWidget *body)
{
    body->setParent(this);
    m_column->addWidget(body);
}

QString RunWorkspaceTile::titleText() const
{
    return m_title->fullText();
}

// indexOf() gives -1 while the status sits in the outer row, so this tells where it is now.
bool RunWorkspaceTile::statusUnderTitle() const
{
    return m_column->indexOf(m_status) >= 0;
}

void RunWorkspaceTile::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const bool compact = run_workspace::tileCompact(width());
    if (compact != m_compact || !m_arranged)
        arrange(compact);
    // The status label ignores its width hint, so the wide arrangement has to fix a width. With a
    // column width of 160, a text of 80 pixels gets 84 and one of 300 gets 160 and an ellipsis.
    // The full text is measured, so the column can grow again after being cut.
    if (!compact)
        m_status->setFixedWidth(qMin(run_workspace::tileStatusColumnWidth(width()),
                                     m_status->fontMetrics().horizontalAdvance(m_status->fullText()) + 4));
}

void RunWorkspaceTile::arrange(bool compact)
{
    m_arranged = true;
    m_compact = compact;
    const ThemeData &theme = ThemeContextX::of(this);
    m_glyph->setPixmap(AppIcons::pixmap(m_icon, theme.colorScheme.primary, compact ? 18 : 20, devicePixelRatioF()));
    m_title->setLineLimit(compact ? 3 : 2);
    if (m_detail)
        m_detail->setLineLimit(compact ? m_detailLinesCompact : m_detailLines);
    // Taken out of both layouts, since either may hold it; removing it from the one that does not
    // has no effect.
    m_row->removeWidget(m_status);
    m_column->removeWidget(m_status);
    if (compact) {
        // Lifts the fixed width set by resizeEvent() when wide; otherwise the status would stay
        // that narrow under the title.
        m_status->setMinimumWidth(0);
        m_status->setMaximumWidth(QWIDGETSIZE_MAX);
        m_status->setLineLimit(2);
        // Index 1 is directly after the title, ahead of detail and actions.
        m_column->insertWidget(1, m_status);
    } else {
        m_status->setLineLimit(1);
        m_row->addWidget(m_status, 0, Qt::AlignTop);
    }
}
