/*
 * Holds the picture's path, facts and preview image as state, from which the private refresh()
 * redraws the widgets. Loading and clearing change that state first. The getters give access to
 * both state and widgets, and the widgets exist once the constructor has returned.
 */
#pragma once

#include "core/theme/theme_data.h"
#include "core/widgets/tools/latest_request_guard.h"
#include "features/image_tools/domain/models/image_file_info.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class AnalysisPageShell;
class CheckerboardView;
class HalvesOrColumnView;
class ProviderContainer;
class QBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SelectableInfoRow;

// The file, image and colour facts of one picked or dropped picture beside
// its preview over a checkerboard. Reads only; keeps nothing.
class ImageInfoPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageInfoPage)

public:
    explicit ImageInfoPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ImageInfoPage() override;

    // The preview's height in the narrow layout for a body this wide.
    static double compactPreviewHeight(double bodyWidth);

    const std::optional<QString> &path() const { return m_path; }
    // Empty before a picture is chosen, while one is being inspected and after an inspection
    // failed; isLoading() tells the second case from the last.
    const std::optional<ImageFileInfo> &facts() const { return m_facts; }
    bool isLoading() const { return m_loading; }

    AnalysisPageShell *shell() const { return m_shell; }
    HalvesOrColumnView *body() const { return m_body; }
    QWidget *previewCard() const { return m_previewCard; }
    CheckerboardView *preview() const { return m_preview; }
    QPushButton *replaceButton() const { return m_replace; }
    // Label to shown value, in screen order.
    QList<std::pair<QString, QString>> shownRows() const;
    // Belongs to the current build of the sections; the next load or clear replaces these widgets.
    QList<SelectableInfoRow *> rows() const;

    QCoro::Task<> selectFile();
    // Replaces the current picture at once, before the new facts are known.
    QCoro::Task<> loadImage(QString path);
    void clearImage();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildPreviewCard();
    void rebuildSections();
    void arrangeNameRow();
    void refresh();

    ProviderContainer &m_container;
    ThemeData m_theme;
    std::optional<QString> m_path;
    std::optional<ImageFileInfo> m_facts;
    bool m_loading = false;
    QImage m_picture;
    // Its tickets tie a running preview and inspection to the load that started them.
    LatestRequestGuard m_reads;

    AnalysisPageShell *m_shell = nullptr;
    HalvesOrColumnView *m_body = nullptr;
    QWidget *m_previewCard = nullptr;
    CheckerboardView *m_preview = nullptr;
    QBoxLayout *m_nameRow = nullptr;
    QLabel *m_fileName = nullptr;
    QPushButton *m_replace = nullptr;
    QWidget *m_sections = nullptr;
    // The layout inside m_sections that rebuildSections() empties and fills again.
    QVBoxLayout *m_sectionColumn = nullptr;
};
