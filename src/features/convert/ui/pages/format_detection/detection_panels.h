#pragma once

#include "core/theme/theme_data.h"
#include "features/convert/domain/models/detection_models.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QScrollArea>

#include <functional>
#include <optional>

class ProviderContainer;
class QLabel;
class QPushButton;

// Title, subtitle and the folder and file buttons above the grid.
QWidget *buildDetectionHeaderBar(ProviderContainer &container, const ThemeData &theme, std::function<void()> pickFolder,
                                 std::function<void()> pickFiles, QWidget *parent);

// What the file area shows while the list is empty.
class DetectionEmptyState final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetectionEmptyState)

public:
    DetectionEmptyState(ProviderContainer &container, const ThemeData &theme, std::function<void()> pickFiles,
                        std::function<void()> pickFolder, QWidget *parent = nullptr);
    ~DetectionEmptyState() override;

    void setDragging(bool dragging);

private:
    ProviderContainer &m_container;
    ThemeData m_theme;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
};

struct DetectionDetailActions
{
    std::function<void()> close;
    std::function<void(const QString &)> reveal;
    std::function<void(const QString &)> open;
};

// One file's details: basic rows, the result and its header bytes.
class DetectionDetailPanel final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetectionDetailPanel)

public:
    DetectionDetailPanel(ProviderContainer &container, const ThemeData &theme, const DetectionFile &file,
                         DetectionDetailActions actions, QWidget *parent = nullptr);
    ~DetectionDetailPanel() override;

    // The value shown for a row's label key ("file_name", "confidence", …); empty without that row.
    QString rowValue(const QString &key) const;
};

struct DetectionSummaryActions
{
    std::function<void()> fix; // none: no fix button
    std::function<void(DetectionFilterType)> setFilter;
};

// The counts of the last pass, by status and by category, and the batch fix.
class DetectionSummaryCard final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetectionSummaryCard)

public:
    DetectionSummaryCard(ProviderContainer &container, const ThemeData &theme, const DetectionSummary &summary,
                         DetectionFilterType filter, DetectionSummaryActions actions, QWidget *parent = nullptr);
    ~DetectionSummaryCard() override;
};

struct DetectionBottomState
{
    int fileCount = 0;
    std::optional<DetectionSummary> summary;
    bool analyzing = false;
    bool analysisComplete = false;
    bool startEnabled = false;
    bool resetEnabled = true;
};

// The file count and badges on the left, re-diagnosis and start on the right.
class DetectionBottomBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetectionBottomBar)

public:
    DetectionBottomBar(ProviderContainer &container, const ThemeData &theme, std::function<void()> start,
                       std::function<void()> reset, QWidget *parent = nullptr);
    ~DetectionBottomBar() override;

    void setState(const DetectionBottomState &state);
    QPushButton *startButton() const { return m_start; }
    QPushButton *resetButton() const { return m_reset; }

private:
    ProviderContainer &m_container;
    ThemeData m_theme;
    QFrame *m_countBox = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_mismatch = nullptr;
    QLabel *m_unknown = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_start = nullptr;
};
