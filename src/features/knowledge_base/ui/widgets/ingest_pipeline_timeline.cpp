/*
 * Paints the pipeline stages as a horizontal row of equal columns, each with an indicator,
 * connector halves and a label of up to two lines. setSnapshot() and setLabels() store their input
 * and ask for a repaint, and paintEvent() derives everything else from the current width. The spin
 * clock runs only while some stage is active and drives the open ring of that stage. Sizes depend
 * on the font and the stage count, not on the labels, so new data never changes the layout.
 */
#include "features/knowledge_base/ui/widgets/ingest_pipeline_timeline.h"

#include "core/debug/keys/knowledge_base.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "features/knowledge_base/ui/widgets/ingest_stage_colors.h"

#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

#include <algorithm>

namespace {

constexpr int kIndicator = 26;
constexpr int kLabelGap = 6;
constexpr int kLabelPixelSize = 12;

QFont labelFont(const QWidget *widget, bool bold)
{
    QFont font = widget->font();
    font.setPixelSize(kLabelPixelSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// At most two lines, the second cut with an ellipsis.
void drawTwoLines(QPainter &painter, const QRect &box, const QString &text)
{
    // Measuring uses the painter's font, so the caller must set it before calling.
    const QFontMetrics metrics(painter.font());
    QTextLayout layout(text, painter.font());
    layout.beginLayout();
    QStringList lines;
    int start = 0;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before the line's start and length are read, since it decides
        // where the text breaks.
        line.setLineWidth(box.width());
        if (lines.size() == 1) {
            // The second line takes all the remaining text and not just what the layout would fit,
            // so that a longer rest ends in an ellipsis and does not vanish.
            lines << metrics.elidedText(text.mid(start), Qt::ElideRight, box.width());
            break;
        }
        // Trimming drops the space at the break, which would push the centred line sideways. The
        // next start uses the untrimmed length, so it still matches positions in the text.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        start = line.textStart() + line.textLength();
    }
    layout.endLayout();
    int y = box.top();
    for (const QString &line : lines) {
        painter.drawText(QRect(box.left(), y, box.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop, line);
        y += metrics.height();
    }
}

} // namespace

IngestPipelineTimeline::IngestPipelineTimeline(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::knowledgeIngestPipeline());
    // Every stage is drawn as pending until the first snapshot arrives.
    m_snapshot.fill(StageStatus::pending);
    m_spin = new SpinClock(this, [this] { update(); });
    m_spin->setWanted(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

IngestPipelineTimeline::~IngestPipelineTimeline() = default;

void IngestPipelineTimeline::setSnapshot(const PipelineSnapshot &snapshot)
{
    m_snapshot = snapshot;
    // One active stage is enough to keep the clock running; without any, the picture is still and
    // needs no ticks.
    m_spin->setWanted(std::find(m_snapshot.begin(), m_snapshot.end(), StageStatus::active) != m_snapshot.end());
    update();
}

void IngestPipelineTimeline::setLabels(const QStringList &labels)
{
    m_labels = labels;
    update();
}

QSize IngestPipelineTimeline::sizeHint() const
{
    // Measured in bold, the font of the active label. Two lines are always reserved, so the height
    // stays the same when a label wraps: a line height of 15 gives 64.
    const QFontMetrics metrics(labelFont(this, true));
    return {kPipelineStageCount * 72, kIndicator + kLabelGap + 2 * metrics.height() + 2};
}

QSize IngestPipelineTimeline::minimumSizeHint() const
{
    // Narrower columns only wrap and cut the labels sooner, so the width may shrink while the
    // height may not.
    return {kPipelineStageCount * 40, sizeHint().height()};
}

void IngestPipelineTimeline::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Kept as a fraction so that rounding does not add up across the columns. With columns 100
    // wide, stage 2 starts at 200 and has its centre at 250; its connectors run from 200 to 235
    // and from 265 to 300.
    const double column = double(width()) / kPipelineStageCount;
    const int centreY = kIndicator / 2;
    for (int i = 0; i < kPipelineStageCount; ++i) {
        // The loop index is at once the stage value, the snapshot position and the label position,
        // so all three must keep the same order.
        const auto stage = static_cast<PipelineStage>(i);
        const StageStatus status = m_snapshot[i];
        const double left = i * column;
        const double centreX = left + column / 2;
        const double radius = kIndicator / 2.0;
        // A line is primary when the stage on its left is done.
        if (i > 0) {
            const QColor color = m_snapshot[i - 1] == StageStatus::done ? scheme.primary : scheme.outlineVariant;
            painter.setPen(QPen(color, 2));
            painter.drawLine(QPointF(left, centreY), QPointF(centreX - radius - 2, centreY));
        }
        // The right half takes its colour from this stage, and the next column colours its left
        // half by the same stage, so the two halves of a connector match.
        if (i < kPipelineStageCount - 1) {
            const QColor color = status == StageStatus::done ? scheme.primary : scheme.outlineVariant;
            painter.setPen(QPen(color, 2));
            painter.drawLine(QPointF(centreX + radius + 2, centreY), QPointF(left + column, centreY));
        }
        const QRectF dot(centreX - radius, centreY - radius, kIndicator, kIndicator);
        const QString icon = pipelineStageIcon(stage);
        switch (status) {
        case StageStatus::done:
            painter.setPen(Qt::NoPen);
            painter.setBrush(scheme.primary);
            painter.drawEllipse(dot);
            AppIcons::icon(QStringLiteral("check"), scheme.onPrimary, 16)
                .paint(&painter, dot.adjusted(5, 5, -5, -5).toRect());
            break;
        case StageStatus::active: {
            QPen ring(scheme.primary, 2.5);
            ring.setCapStyle(Qt::RoundCap);
            painter.setPen(ring);
            painter.setBrush(Qt::NoBrush);
            // Drawn in sixteenths of a degree, with a negative start so the gap turns clockwise.
            // The inset of 1.5 keeps the 2.5 wide pen inside the indicator.
            painter.drawArc(dot.adjusted(1.5, 1.5, -1.5, -1.5), -m_spin->angle() * 16, 270 * 16);
            AppIcons::icon(icon, scheme.primary, 14).paint(&painter, dot.adjusted(6, 6, -6, -6).toRect());
            break;
        }
        case StageStatus::pending:
            painter.setPen(QPen(scheme.outline, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(dot.adjusted(1, 1, -1, -1));
            AppIcons::icon(icon, scheme.outline, 14).paint(&painter, dot.adjusted(6, 6, -6, -6).toRect());
            break;
        }
        // Stages beyond the end of the label list fall back to their built-in names, so a short or
        // empty list is allowed.
        const QString label = i < m_labels.size() ? m_labels.at(i) : pipelineStageName(stage);
        painter.setFont(labelFont(this, status == StageStatus::active));
        painter.setPen(status == StageStatus::active ? scheme.primary
                       : status == StageStatus::done ? scheme.onSurface
                                                     : scheme.outline);
        // The box leaves 2 pixels free on each side, so labels of neighbouring columns do not
        // touch.
        const QRect labelBox(int(left) + 2, kIndicator + kLabelGap, int(column) - 4, height() - kIndicator - kLabelGap);
        drawTwoLines(painter, labelBox, label);
    }
}
