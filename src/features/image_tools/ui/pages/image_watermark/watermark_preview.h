#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_watermark/watermark_settings.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

class ProviderContainer;

// The single page's live preview: the picture fitted whole into the widget
// and the mark over it as the written file will have it, scaled: placed by
// the service's geometry in the picture's own pixels, the text mark drawn
// by the service's renderer (a layer the page renders off the UI thread).
class WatermarkPreview final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatermarkPreview)

public:
    enum class Load { loading, ready, failed };

    WatermarkPreview(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~WatermarkPreview() override;

    // fullSize: the picture's size in the file (the preview may be reduced).
    void setPicture(const QImage &picture, Load state, QSize fullSize = {});
    void setMarkPicture(const QImage &picture, Load state, QSize fullSize = {});
    void setSettings(const WatermarkSettings &settings);
    // The rendered text mark, its box's top-left corner at origin.
    void setTextLayer(const QImage &layer, QPoint origin);

    // The picture's place in the widget, or the 16:9 placeholder's.
    QRectF displayRect() const;
    bool showsPlaceholder() const { return m_pictureState == Load::failed; }
    // The mark's box in the widget; empty while nothing is drawn there.
    QRectF markRect() const;
    bool showsMarkPlaceholder() const;
    bool showsBrokenMark() const;
    // Display pixels per pixel of the picture in the file.
    double pictureScale() const;
    // The picture's size in the file, as the marks are laid out on it.
    QSize pictureSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintTextMark(QPainter &painter, const QRectF &display) const;

    ProviderContainer &m_container;
    ThemeData m_theme;
    QImage m_picture;
    Load m_pictureState = Load::loading;
    QSize m_pictureSize;
    QImage m_mark;
    Load m_markState = Load::loading;
    QSize m_markSize;
    QImage m_textLayer;
    QPoint m_textOrigin;
    WatermarkSettings m_settings;
};
