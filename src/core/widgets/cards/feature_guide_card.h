/*
 * Declares a card whose header toggles a body of numbered steps, together with the step data and
 * the options it is built from. Texts and steps are turned into child widgets at construction;
 * afterwards only the expanded flag, the theme and the width change what is shown.
 */
#pragma once

#include <QtWidgets/QFrame>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

struct FeatureGuideStep
{
    QString title;
    QString description;
    bool operator==(const FeatureGuideStep &) const = default;
};

struct FeatureGuideCardOptions
{
    QString expandTooltip;
    QString collapseTooltip;
    QWidget *action = nullptr;       // taken over
    std::function<void()> onDismiss; // no close button without it
    QString dismissTooltip;
    bool initiallyExpanded = false;
};

// A collapsible tip card with numbered steps.
class FeatureGuideCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeatureGuideCard)

public:
    FeatureGuideCard(const QString &title, const QString &description, std::vector<FeatureGuideStep> steps,
                     FeatureGuideCardOptions options, QWidget *parent = nullptr);
    ~FeatureGuideCard() override;

    // Reports the intended state, which holds even while the card itself is hidden.
    bool isExpanded() const { return m_expanded; }
    void toggle();
    // The width of one step tile for the body's width: three per row from 720.
    static double stepTileWidth(double availableWidth);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();
    // Wraps the tiles into rows for the current card width and sets the step area's height to
    // match.
    void layoutSteps();

    bool m_expanded = false;
    QLabel *m_bulb = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    QToolButton *m_toggle = nullptr;
    // Null when the options had no onDismiss.
    QToolButton *m_dismiss = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_stepArea = nullptr;
    // The four vectors run in parallel, one entry per step. They only refer to the widgets, which
    // belong to their Qt parents.
    std::vector<QWidget *> m_stepTiles;
    std::vector<QLabel *> m_stepBadges;
    std::vector<QLabel *> m_stepTitles;
    std::vector<QLabel *> m_stepDescriptions;
    // Both tooltips are kept because the toggle switches between them each time it folds or
    // unfolds.
    QString m_expandTooltip;
    QString m_collapseTooltip;
};
