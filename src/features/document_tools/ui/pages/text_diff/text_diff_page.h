#pragma once

#include "core/navigation/leave_guard.h"
#include "core/theme/theme_data.h"
#include "features/document_tools/domain/models/diff_result.h"
#include "features/document_tools/ui/pages/text_diff/text_diff_panels.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <array>
#include <optional>

class ProviderContainer;
class QBoxLayout;
class QCheckBox;
class QTimer;
class QToolButton;
struct LoadedTextFile;

// The text diff tool: two texts typed or loaded, compared line by line on a
// worker, then shown side by side as coloured blocks with counts and the
// similarity. The two sides can scroll together. Typed text on either side
// is asked about before the page is left.
class TextDiffPage final : public QWidget, public LeaveGuard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextDiffPage)

public:
    explicit TextDiffPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~TextDiffPage() override;

    const std::optional<DiffResult> &result() const { return m_result; }
    bool syncScroll() const { return m_syncScroll; }
    void setSyncScroll(bool on);
    std::optional<QString> filePath(DiffSide side) const { return m_paths[index(side)]; }
    DiffSidePanel *panel(DiffSide side) const { return m_panels[index(side)]; }
    bool isStacked() const { return m_stacked; }

    QCoro::Task<> compare();
    QCoro::Task<> loadFile(DiffSide side);
    void clearSide(DiffSide side);

    bool hasUnsavedWork() const override;
    void confirmLeave(std::function<void()> proceed) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static int index(DiffSide side) { return side == DiffSide::left ? 0 : 1; }
    void applyFile(DiffSide side, const LoadedTextFile &file);
    void dropResult();
    void onScrolled(DiffSide side, int value);
    void placePanels();
    void refresh();
    void showResult();

    ProviderContainer &m_container;
    ThemeData m_theme;
    std::optional<DiffResult> m_result;
    std::array<std::optional<QString>, 2> m_paths;
    bool m_comparing = false;
    bool m_syncScroll = true;
    bool m_isSyncing = false;
    bool m_stacked = false;
    int m_spinAngle = 0;

    QToolButton *m_compare = nullptr;
    QTimer *m_spin = nullptr;
    QCheckBox *m_syncSwitch = nullptr;
    DiffStatsBar *m_stats = nullptr;
    std::array<DiffSidePanel *, 2> m_panels{};
    QBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_verticalDivider = nullptr;
    QWidget *m_horizontalDivider = nullptr;
};
