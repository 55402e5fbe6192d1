#pragma once

#include "core/theme/theme_data.h"
#include "features/document_tools/domain/models/document_stats.h"

#include <QtWidgets/QWidget>

#include <optional>

class ProviderContainer;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

// Cards in columns of at least 180 wide (one to three), 12 apart; the grid is
// as tall as its rows.
class StatCardGrid final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatCardGrid)

public:
    explicit StatCardGrid(QWidget *parent = nullptr);
    ~StatCardGrid() override;

    void addCard(QWidget *card);
    int columnCount() const { return columnsFor(width()); }
    static int columnsFor(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QWidget *> m_cards;
};

// One share of the character distribution: label, bar and "count (p%)";
// label and value share a line above the bar when the panel is compact.
class DistributionRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DistributionRow)

public:
    DistributionRow(const ThemeData &theme, const QString &label, const QColor &color, QWidget *parent = nullptr);
    ~DistributionRow() override;

    void setShare(int count, int total);
    QString valueText() const;
    double fraction() const { return m_fraction; }
    bool isCompactLayout() const { return m_compact == 1; }
    void setCompact(bool compact);

private:
    QLabel *m_label = nullptr;
    QWidget *m_bar = nullptr;
    QLabel *m_value = nullptr;
    double m_fraction = 0;
    int m_compact = -1;
};

// The statistics side: the empty hint without figures, else the sections
// basic figures, distribution, reading information and frequent words.
class DocumentStatsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentStatsPanel)

public:
    DocumentStatsPanel(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~DocumentStatsPanel() override;

    void setResults(const std::optional<DocumentStats> &stats, const QList<WordFrequency> &frequency);

    bool showsEmptyHint() const;
    StatCardGrid *grid() const { return m_grid; }
    QStringList cardValues() const;
    QList<DistributionRow *> visibleDistributionRows() const;
    QString readingTimeText() const;
    QStringList lineFigures() const;
    bool showsFrequency() const;
    // "word × count" of each chip, in order.
    QStringList frequencyChips() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString text(const char *key, const char *fallback) const;
    void buildEmptyView();
    void buildBasicStats(QWidget *content, QVBoxLayout *column);
    void buildDistribution(QWidget *content, QVBoxLayout *column);
    QWidget *buildSectionTitle(const QString &icon, const QString &title, QWidget *parent);
    QWidget *buildStatCard(const QString &icon, const QString &label, QLabel **value);
    QWidget *buildReadingInfo(QWidget *parent);
    QWidget *buildMiniStat(const QString &label, QLabel **value, QWidget *parent);
    void buildWordFrequency(const QList<WordFrequency> &frequency);

    ProviderContainer &m_container;
    ThemeData m_theme;
    QStackedWidget *m_stack = nullptr;
    StatCardGrid *m_grid = nullptr;
    QList<QLabel *> m_cardValues;
    QList<DistributionRow *> m_rows;
    QLabel *m_readingTime = nullptr;
    QLabel *m_longestLine = nullptr;
    QLabel *m_averageLine = nullptr;
    QWidget *m_frequencySection = nullptr;
    QWidget *m_chips = nullptr;
    QStringList m_chipTexts;
};
