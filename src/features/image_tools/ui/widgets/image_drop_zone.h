#pragma once

#include "core/theme/theme_data.h"

#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

class ProviderContainer;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVariantAnimation;

struct ImageDropZoneOptions
{
    QString title;
    QString subtitle;
    QString icon;
    bool allowMultiple = true;
    QStringList supportedFormats;
    // A select folder button next to select image.
    bool folderButton = false;
};

// One picture of the editor pages (crop, rotate): the formats they take and
// a drop that hands on only the first accepted path.
ImageDropZoneOptions singleImageDropZoneOptions(const QString &title, const QString &subtitle, const QString &icon);

// The empty state of the image tool pages: a framed drop target with the
// page's picker buttons. It only filters what is dropped (by extension;
// folders pass) and hands the accepted paths on; it never opens a picker,
// reads a folder or decodes a picture.
class ImageDropZone final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageDropZone)
    Q_PROPERTY(double zoneScale READ zoneScale WRITE setZoneScale)

public:
    ImageDropZone(ProviderContainer &container, const ThemeData &theme, ImageDropZoneOptions options,
                  QWidget *parent = nullptr);
    ~ImageDropZone() override;

    bool isDragging() const { return m_isDragging; }
    bool isHovering() const { return m_isHovering; }
    bool isActive() const { return m_isDragging || m_isHovering; }
    double zoneScale() const { return m_scale; }
    void setZoneScale(double scale);

    // What a completed drop runs: filter, warn, hand on.
    void handleDroppedPaths(const QStringList &paths);

Q_SIGNALS:
    void selectImageRequested();
    void selectFolderRequested();
    // The accepted paths of a drop (one unless allowMultiple); never empty.
    void filesDropped(const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // A picture chosen from the keyboard took the zone's place: the focus
    // goes to the first option that works on it, never to what the swap put
    // first (a remove button that the next Space would press).
    void onFocusChanged(QWidget *old, QWidget *now);
    QWidget *firstOptionControl() const;
    QHBoxLayout *buildButtons(QWidget *content);
    QWidget *buildFormatsHint(QWidget *content);
    void onDragExit();
    void updateLook();

    ProviderContainer &m_container;
    ThemeData m_theme;
    ImageDropZoneOptions m_options;
    bool m_isDragging = false;
    bool m_isHovering = false;
    double m_scale = 1.0;
    QVariantAnimation *m_animation = nullptr;
    QWidget *m_iconTile = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_selectImage = nullptr;
    QPushButton *m_selectFolder = nullptr;
};
