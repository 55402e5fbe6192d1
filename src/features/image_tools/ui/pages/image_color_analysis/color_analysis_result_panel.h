/*
 * Declares a result view that is fed as a whole: the owner passes a ColorAnalysisPanelValues to
 * setValues and listens to the signals, whose handling is left to whoever connects. Widgets of the
 * left half live as long as the panel, while those of the right half are replaced with each new
 * set of values.
 */
#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/domain/models/image_color_analysis.h"

#include <QtWidgets/QWidget>

#include <optional>

class CheckerboardView;
class ColorDistributionBar;
class HalvesOrColumnView;
class ProviderContainer;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

struct ColorAnalysisPanelValues
{
    QString path;
    QImage picture;
    QList<ColorInfo> colors;
    // Left empty, the statistics and distribution sections are not built.
    std::optional<ColorStats> stats;
    // Should be one of colorCounts, as the default 8 is; other numbers show as the first entry.
    int colorCount = 8;
};

// The colour page's result: the picture and the count beside (or above) the
// dominant colours, the statistics and the distribution.
class ColorAnalysisResultPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorAnalysisResultPanel)

public:
    ColorAnalysisResultPanel(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~ColorAnalysisResultPanel() override;

    static const QList<int> &colorCounts();
    // The left panel's height in the narrow layout; none when unbounded.
    static double compactPreviewHeight(std::optional<double> availableHeight);

    void setValues(const ColorAnalysisPanelValues &values);

    HalvesOrColumnView *body() const { return m_body; }
    QWidget *leftPanel() const { return m_left; }
    CheckerboardView *preview() const { return m_preview; }
    QComboBox *countBox() const { return m_count; }
    QPushButton *changeButton() const { return m_change; }
    // Fetch these again after setValues, which rebuilds the widgets behind them.
    QList<QWidget *> chips() const;
    QList<ColorDistributionBar *> bars() const;
    // Statistic label to value, in screen order.
    QList<std::pair<QString, QString>> statRows() const;
    bool showsNoData() const;
    bool showsStatistics() const;

Q_SIGNALS:
    void pickRequested();
    void colorCountChosen(int count);
    // Carries the code in lower case with a leading #, such as #0a80ff.
    void copyRequested(const QString &hex);

private:
    QWidget *buildLeftPanel();
    void rebuildRightPanel(const ColorAnalysisPanelValues &values);
    QWidget *buildDominantColors(const QList<ColorInfo> &colors);
    QWidget *colorChip(const ColorInfo &color);
    QWidget *buildColorStats(const ColorStats &stats);
    QWidget *buildDistribution(const ColorStats &stats);

    // Held by reference and used for text lookups on each rebuild, so it must outlive the panel.
    ProviderContainer &m_container;
    ThemeData m_theme;
    HalvesOrColumnView *m_body = nullptr;
    QWidget *m_left = nullptr;
    CheckerboardView *m_preview = nullptr;
    QLabel *m_fileName = nullptr;
    QPushButton *m_change = nullptr;
    QComboBox *m_count = nullptr;
    QWidget *m_right = nullptr;
    QVBoxLayout *m_rightColumn = nullptr;
    QString m_path;
};
