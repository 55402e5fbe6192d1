#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/domain/models/image_color_analysis.h"

#include <QtWidgets/QWidget>

class ProviderContainer;
class QGridLayout;
class QLabel;

// The texts of the colour page's numbers.
namespace ColorAnalysisFormat {
// "#rrggbb" in lower case, alpha left out.
QString hex(const QColor &color);
// The share x 100 with one decimal and "%".
QString share(double ratio);
// The share in whole per cent (halves away from zero): a band's weight.
int bandWeight(double ratio);
// The translated name of a hue or a tone as the service names it.
QString translateName(ProviderContainer &container, const QString &name);
} // namespace ColorAnalysisFormat

// Bands of the colours in list order, each as wide as its whole-per-cent share.
class ColorStrip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorStrip)

public:
    explicit ColorStrip(QList<ColorInfo> colors, QWidget *parent = nullptr);
    ~ColorStrip() override;

    // The bands' left and right edges for a strip this wide.
    static QList<std::pair<int, int>> bandEdges(const QList<ColorInfo> &colors, int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<ColorInfo> m_colors;
};

// One distribution bar: label and value above the track when narrower than
// 600, else label (2 parts), track (5 parts) and value on one line.
class ColorDistributionBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorDistributionBar)

public:
    ColorDistributionBar(const ThemeData &theme, const QString &label, double ratio, const QColor &tone,
                         QWidget *parent = nullptr);
    ~ColorDistributionBar() override;

    bool isStacked() const { return m_stacked; }
    QString valueText() const;
    QWidget *track() const { return m_track; }
    QLabel *label() const { return m_label; }
    QLabel *value() const { return m_value; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    bool m_stacked = false;
    bool m_arranged = false;
    QGridLayout *m_grid = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_value = nullptr;
    QWidget *m_track = nullptr;
};
