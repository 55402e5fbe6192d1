#pragma once

#include "core/theme/theme_data.h"

#include <QtCore/QStringList>
#include <QtGui/QPixmap>
#include <QtWidgets/QFrame>

#include <optional>

class FileDropArea;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;

struct FileDropZoneOptions
{
    // Lower case, without the dot; empty takes any path.
    QStringList allowedExtensions;
    QString icon;
    QString title;
    QString subtitle;
};

// The drop and pick area of one picture. It shows the file its page hands it
// (a cropped 120 × 120 thumbnail or the broken-image box, the name, "更换文件")
// or the empty prompt with the allowed extensions. A drop hands on only the
// first item, after the extension check; a refused one is warned about.
// Enter or Space while it has the focus asks for a file as a click does.
class FileDropZone final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileDropZone)

public:
    FileDropZone(ProviderContainer &container, const ThemeData &theme, FileDropZoneOptions options,
                 QWidget *parent = nullptr);
    ~FileDropZone() override;

    // The shown file; a clearable one has the corner close button.
    void setFile(const std::optional<QString> &path, bool clearable = false);
    std::optional<QString> file() const { return m_path; }

    bool isHovering() const { return m_hovering; }
    FileDropArea *dropArea() const { return m_dropArea; }
    QStringList extensionLabels() const;
    bool showsThumbnail() const { return m_thumbnailShown; }
    bool showsBrokenImage() const { return m_brokenShown; }
    QToolButton *clearButton() const { return m_clear; }

    // What a completed drop runs.
    void handleDroppedPaths(const QStringList &paths);

Q_SIGNALS:
    // A click on the empty zone or on "更换文件".
    void pickRequested();
    // The first dropped item, when its extension is allowed.
    void fileDropped(const QString &path);
    void clearRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildEmptyState();
    void buildFileState();
    void setHovering(bool hovering);
    void loadThumbnail(const QString &path);
    void showThumbnail(const std::optional<QImage> &image);

    ProviderContainer &m_container;
    ThemeData m_theme;
    FileDropZoneOptions m_options;
    std::optional<QString> m_path;
    bool m_hovering = false;
    bool m_thumbnailShown = false;
    bool m_brokenShown = false;
    double m_hoverAmount = 0;
    int m_thumbnailTicket = 0;
    QVariantAnimation *m_animation = nullptr;
    FileDropArea *m_dropArea = nullptr;
    QStackedWidget *m_states = nullptr;
    QWidget *m_labels = nullptr;
    QLabel *m_thumbnail = nullptr;
    QLabel *m_fileName = nullptr;
    QToolButton *m_clear = nullptr;
};

// A picture scaled to cover a side × side square, centred, corners rounded.
QPixmap roundedCoverPixmap(const QImage &image, int side, double radius, qreal ratio);
