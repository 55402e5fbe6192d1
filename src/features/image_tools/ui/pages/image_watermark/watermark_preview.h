#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_watermark/watermark_settings.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

class ProviderContainer;

// The single page's live preview: the picture fitted whole into the widget
// and the mark painted over it at the settings' position, margins and
// opacity, in logical pixels of the display.
class WatermarkPreview final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatermarkPreview)

public:
    enum class Load { loading, ready, failed };

    WatermarkPreview(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~WatermarkPreview() override;

    void setPicture(const QImage &picture, Load state);
    void setMarkPicture(const QImage &picture, Load state);
    void setSettings(const WatermarkSettings &settings);

    // The picture's place in the widget, or the 16:9 placeholder's.
    QRectF displayRect() const;
    bool showsPlaceholder() const { return m_pictureState == Load::failed; }
    // The mark's box in the widget; empty while nothing is drawn there.
    QRectF markRect() const;
    bool showsMarkPlaceholder() const;
    bool showsBrokenMark() const;
    // The text mark's box: the text plus 12 left and right, 6 top and bottom.
    QSizeF textBoxSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont markFont() const;
    void paintTextMark(QPainter &painter, const QRectF &box) const;

    ProviderContainer &m_container;
    ThemeData m_theme;
    QImage m_picture;
    Load m_pictureState = Load::loading;
    QImage m_mark;
    Load m_markState = Load::loading;
    WatermarkSettings m_settings;
};
