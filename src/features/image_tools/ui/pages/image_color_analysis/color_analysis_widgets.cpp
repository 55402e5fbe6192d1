/*
 * Formats colour figures as text and draws them as a strip of proportional bands and as labelled
 * ratio bars. The strip recomputes its band edges from the colours on each paint, so it follows
 * its width without stored geometry. A distribution bar gives its ratio to a text label and to a
 * private track widget, and moves label, track and value between a one-line and a two-line grid as
 * its width changes.
 */
#include "features/image_tools/ui/pages/image_color_analysis/color_analysis_widgets.h"

#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/tools/tool_style.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

namespace {

// Paints the share of its width from the left in the tone over a muted track.
class DistributionTrack final : public QWidget
{
public:
    // The ratio is clamped so the tone never runs past the track. The value text beside it is not:
    // a ratio of 1.2 fills the track and reads 120.0%.
    DistributionTrack(double ratio, QColor tone, QColor rail, QWidget *parent)
        : QWidget(parent)
        , m_ratio(std::clamp(ratio, 0.0, 1.0))
        , m_tone(std::move(tone))
        , m_rail(std::move(rail))
    {
        setFixedHeight(8);
        setMinimumWidth(40);
        // The track is a theme colour; the tone is the picture's own.
        keepColorsCurrent(this, {&m_rail});
    }

protected:
    // The tone goes on after the track and covers its left part: at 200 wide a ratio of 0.25
    // covers 50 pixels.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_rail);
        painter.drawRoundedRect(rect(), 4, 4);
        painter.setBrush(m_tone);
        painter.drawRoundedRect(QRectF(0, 0, width() * m_ratio, height()), 4, 4);
    }

private:
    double m_ratio;
    QColor m_tone;
    QColor m_rail;
};

} // namespace

namespace ColorAnalysisFormat {

// Each channel is padded to two lower-case digits, so red 10 becomes 0a and the code stays seven
// characters long. Alpha is dropped.
QString hex(const QColor &color)
{
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'));
}

// Keeps one decimal, so 0.1234 gives 12.3%.
QString share(double ratio)
{
    return QString::number(ratio * 100, 'f', 1) + QLatin1Char('%');
}

// Rounds to whole percent, so 0.256 weighs 26 and anything below 0.005 weighs 0 and gets no band.
int bandWeight(double ratio)
{
    return int(std::lround(ratio * 100));
}

// The incoming Chinese name is the lookup key, so the table must match the analysis output
// character for character. A name outside the table comes back unchanged.
QString translateName(ProviderContainer &container, const QString &name)
{
    static const QList<std::pair<QString, QString>> parts{{QStringLiteral("红色"), QStringLiteral("hue_red")},
                                                          {QStringLiteral("橙色"), QStringLiteral("hue_orange")},
                                                          {QStringLiteral("黄色"), QStringLiteral("hue_yellow")},
                                                          {QStringLiteral("绿色"), QStringLiteral("hue_green")},
                                                          {QStringLiteral("青色"), QStringLiteral("hue_cyan")},
                                                          {QStringLiteral("蓝色"), QStringLiteral("hue_blue")},
                                                          {QStringLiteral("紫色"), QStringLiteral("hue_purple")},
                                                          {QStringLiteral("粉色"), QStringLiteral("hue_pink")},
                                                          {QStringLiteral("中性"), QStringLiteral("hue_neutral")},
                                                          {QStringLiteral("暖色调"), QStringLiteral("warm_tone")},
                                                          {QStringLiteral("冷色调"), QStringLiteral("cool_tone")},
                                                          {QStringLiteral("中性色调"), QStringLiteral("neutral_tone")}};
    for (const auto &[known, part] : parts) {
        // Whole-string comparison keeps 中性 and 中性色调 apart, although one begins with the other.
        if (known == name)
            return i18n::tr(&container, QStringLiteral("image_tools.color_analysis.") + part, name);
    }
    return name;
}

} // namespace ColorAnalysisFormat

ColorStrip::ColorStrip(QList<ColorInfo> colors, QWidget *parent)
    : QWidget(parent)
    , m_colors(std::move(colors))
{
    setObjectName(MCPDebugKeys::colorStrip());
    setFixedHeight(48);
}

ColorStrip::~ColorStrip() = default;

// Edges come from running sums, so each band starts where the previous one ends and rounding
// leaves no gap or overlap. Weights 50, 25 and 15 at width 300 give 0-167, 167-250 and 250-300:
// dividing by their total of 90 fills the strip even when the shares do not reach 100 %. With a
// total of 0 all edges are 0.
QList<std::pair<int, int>> ColorStrip::bandEdges(const QList<ColorInfo> &colors, int width)
{
    int total = 0;
    for (const ColorInfo &color : colors)
        total += std::max(0, ColorAnalysisFormat::bandWeight(color.ratio));
    QList<std::pair<int, int>> edges;
    int sum = 0;
    for (const ColorInfo &color : colors) {
        const int left = total > 0 ? int(std::lround(double(sum) * width / total)) : 0;
        sum += std::max(0, ColorAnalysisFormat::bandWeight(color.ratio));
        const int right = total > 0 ? int(std::lround(double(sum) * width / total)) : 0;
        edges.append({left, right});
    }
    return edges;
}

void ColorStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect(), 8, 8);
    // The bands are plain rectangles; the clip is what rounds the strip's outer corners.
    painter.setClipPath(clip);
    const QList<std::pair<int, int>> edges = bandEdges(m_colors, width());
    for (int i = 0; i < m_colors.size(); ++i)
        painter.fillRect(QRect(edges[i].first, 0, edges[i].second - edges[i].first, height()), m_colors[i].color);
}

ColorDistributionBar::ColorDistributionBar(const ThemeData &theme, const QString &label, double ratio,
                                           const QColor &tone, QWidget *parent)
    : QWidget(parent)
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 4, 0, 4);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(6);
    m_label = makeTextLabel(label, theme.textTheme.bodyMedium, theme.colorScheme.onSurface, this);
    m_value =
        makeTextLabel(ColorAnalysisFormat::share(ratio), theme.textTheme.bodyMedium, theme.colorScheme.onSurface, this);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setObjectName(MCPDebugKeys::distributionValue());
    m_track = new DistributionTrack(ratio, tone, ThemeDataVisualX::semantic(theme).surfaceMuted, this);
    m_track->setObjectName(MCPDebugKeys::distributionTrack());
    // Needs all three widgets to exist. This first layout uses the width at construction, and
    // resizeEvent corrects it later.
    arrange();
}

ColorDistributionBar::~ColorDistributionBar() = default;

QString ColorDistributionBar::valueText() const
{
    return m_value->text();
}

void ColorDistributionBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Below 600 wide, label and value share a line above the track; from 600 on, all three stand in
// one row.
void ColorDistributionBar::arrange()
{
    const bool stacked = width() < 600;
    // Resizes arrive often, so the grid is touched only when the mode flips. m_arranged lets the
    // first call through, when m_stacked has no meaning yet.
    if (m_arranged && stacked == m_stacked)
        return;
    m_arranged = true;
    m_stacked = stacked;
    for (QWidget *widget : std::initializer_list<QWidget *>{m_label, m_value, m_track})
        m_grid->removeWidget(widget);
    // Stretch belongs to the column, not the widget, so the 5 set for the wide row would otherwise
    // stay on column 1 and widen the value when stacked.
    for (int column = 0; column < 3; ++column)
        m_grid->setColumnStretch(column, 0);
    if (stacked) {
        m_grid->addWidget(m_label, 0, 0);
        m_grid->addWidget(m_value, 0, 1);
        m_grid->addWidget(m_track, 1, 0, 1, 2);
        m_grid->setColumnStretch(0, 1);
    } else {
        m_grid->addWidget(m_label, 0, 0);
        m_grid->addWidget(m_track, 0, 1, Qt::AlignVCenter);
        m_grid->addWidget(m_value, 0, 2);
        // Label and track share the spare width about 2 to 5, while the value column takes just
        // what its text needs.
        m_grid->setColumnStretch(0, 2);
        m_grid->setColumnStretch(1, 5);
    }
}
