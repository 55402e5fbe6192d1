/*
 * Declares the file row, which takes a path through setPath and reports through its flags how the
 * later decode ended.
 */
#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QFrame>

class QLabel;

// The selected file: a cropped 64 × 64 thumbnail (or the broken-image box)
// beside its name and its extension in upper case.
class ImageConvertFilePreview final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageConvertFilePreview)

public:
    explicit ImageConvertFilePreview(const ThemeData &theme, QWidget *parent = nullptr);
    ~ImageConvertFilePreview() override;

    void setPath(const QString &path);
    QString path() const { return m_path; }
    QString extensionText() const;
    bool showsThumbnail() const { return m_thumbnailShown; }
    bool showsBrokenImage() const { return m_brokenShown; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Takes an empty optional or a null image as a failed decode and draws the broken-image box.
    void showThumbnail(const std::optional<QImage> &image);
    void elideName();

    ThemeData m_theme;
    QString m_path;
    // Raised by each change of path; a decode result is used only while its own number is still
    // the current one.
    int m_ticket = 0;
    bool m_thumbnailShown = false;
    bool m_brokenShown = false;
    QLabel *m_thumbnail = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_extension = nullptr;
};
