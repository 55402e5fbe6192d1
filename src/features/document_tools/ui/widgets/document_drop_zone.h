#pragma once

#include "core/theme/theme_data.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QLabel;
class QVariantAnimation;
class QVBoxLayout;
class QWidget;

struct DocumentDropZoneOptions
{
    QString title;
    QString subtitle;
    QString icon;
    QColor accentColor;
    // Without the dot, lower case; empty accepts every file.
    QStringList allowedExtensions;
    int minHeight = 280;
};

// The file drop and pick area of the PDF pages: a click, or Enter or Space
// while it has the focus, is tapped; a drop hands on the dropped paths that
// pass the extension list (in drop order).
class DocumentDropZone final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentDropZone)

public:
    DocumentDropZone(const ThemeData &theme, DocumentDropZoneOptions options, QWidget *parent = nullptr);
    ~DocumentDropZone() override;

    // The paths whose text after the last "." equals an allowed extension,
    // ignoring case; a path without a dot is compared whole.
    static QStringList acceptedPaths(const QStringList &paths, const QStringList &allowedExtensions);

    bool isDragging() const { return m_dragging; }
    double hoverScale() const { return m_scale; }
    // The larger layout from the medium width class up.
    bool isLarge() const { return m_large; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

Q_SIGNALS:
    void tapped();
    // The accepted paths of a drop; never empty.
    void filesDropped(const QStringList &paths);

private:
    void animateTo(double scale);
    void applySizes();

    ThemeData m_theme;
    DocumentDropZoneOptions m_options;
    bool m_dragging = false;
    bool m_large = true;
    double m_scale = 1.0;
    QVariantAnimation *m_scaleAnimation = nullptr;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_chips = nullptr;
    QList<QLabel *> m_chipLabels;
};
