/*
 * Keeps the state of one analysed picture and starts the work that fills it. The path is the
 * leading member: without it the page is empty and analyzeColors() returns at once. loadImage()
 * replaces the path and runs the analysis itself, so callers need no second call.
 */
#pragma once

#include "core/theme/theme_data.h"
#include "core/widgets/tools/latest_request_guard.h"
#include "features/image_tools/domain/models/image_color_analysis.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class AnalysisPageShell;
class ColorAnalysisResultPanel;
class ProviderContainer;

// The dominant colours and colour statistics of one picked or dropped
// picture; hex codes are copied to the clipboard. Writes no file.
class ImageColorAnalysisPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageColorAnalysisPage)

public:
    explicit ImageColorAnalysisPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ImageColorAnalysisPage() override;

    const std::optional<QString> &path() const { return m_path; }
    const QList<ColorInfo> &colors() const { return m_colors; }
    const std::optional<ColorStats> &stats() const { return m_stats; }
    bool isAnalyzing() const { return m_analyzing; }
    int colorCount() const { return m_colorCount; }

    AnalysisPageShell *shell() const { return m_shell; }
    ColorAnalysisResultPanel *panel() const { return m_panel; }

    QCoro::Task<> selectFile();
    QCoro::Task<> loadImage(QString path);
    QCoro::Task<> analyzeColors();
    void setColorCount(int count);
    void copyHex(const QString &hex);
    void clearImage();

private:
    void refresh();

    // Held by reference, so the container must outlive the page.
    ProviderContainer &m_container;
    ThemeData m_theme;
    std::optional<QString> m_path;
    QList<ColorInfo> m_colors;
    // Unset until an analysis succeeds, and again after loadImage() or clearImage().
    std::optional<ColorStats> m_stats;
    bool m_analyzing = false;
    // Survives clearImage(), so the next picture is analysed with the count chosen last.
    int m_colorCount = 8;
    QImage m_picture;
    // Two guards, because a new colour count restarts the analysis but must not invalidate a
    // preview still loading.
    LatestRequestGuard m_analyses;
    LatestRequestGuard m_previews;

    AnalysisPageShell *m_shell = nullptr;
    ColorAnalysisResultPanel *m_panel = nullptr;
};
