#pragma once

#include "core/theme/theme_data.h"

#include <QtGui/QImage>
#include <QtGui/QPainterPath>
#include <QtWidgets/QWidget>

class QTimer;
class QVariantAnimation;

// Squares of 15 x 15 from the top-left corner, 0xFF2A2A2A where column + row
// is even and 0xFF3A3A3A where it is odd; depends on nothing but the size.
class EffectsCheckerboardPainter final
{
public:
    EffectsCheckerboardPainter() = delete;

    static constexpr int kSquare = 15;
    static void paint(QPainter &painter, const QSizeF &size);
    static QRgb colorAt(int column, int row);
};

// How the picture is framed: outer radius, and a border line while on.
struct EffectsFrameStyle
{
    bool border = false;
    int borderWidth = 10;
    QColor borderColor = Qt::white;
    int radius = 0;

    bool operator==(const EffectsFrameStyle &) const = default;
};

// The effects editor's preview frame: the checkerboard, the processed picture
// (or the original while long-pressed) fitted whole inside a margin, its
// border and rounded corners as painter paths, and the hint pill.
class EffectsPreview final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EffectsPreview)

public:
    enum class Load { loading, ready, failed };

    EffectsPreview(const ThemeData &theme, QString viewingOriginal, QString longPressHint, QWidget *parent = nullptr);
    ~EffectsPreview() override;

    // The original as decoded and the latest processed frame (same size).
    void setPicture(const QImage &original, Load state);
    void setFrame(const QImage &processed);
    void setFrameStyle(const EffectsFrameStyle &style);
    void setShowOriginal(bool showOriginal);
    void setCompact(bool compact);

    Load loadState() const { return m_state; }
    bool showsPlaceholder() const { return m_state == Load::failed; }
    bool showsOriginal() const { return m_showOriginal; }
    QImage shownImage() const { return m_showOriginal ? m_original : m_processed; }
    // Where the picture is painted, in logical pixels (the error box's place
    // when it failed).
    QRectF pictureRect() const;
    // The border ring and the picture's clip as they are painted now.
    QPainterPath borderPath() const;
    QPainterPath clipPath() const;
    QString hintText() const;

Q_SIGNALS:
    // A long press's start (true) and end (false).
    void longPressed(bool pressed);
    // The picture's painted width changed, so the blur's scale did.
    void pictureGeometryChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Space held is the keyboard's long press.
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF outerRect() const;
    EffectsFrameStyle effectiveStyle() const;
    void endPress();

    ThemeData m_theme;
    QString m_viewingOriginal;
    QString m_longPressHint;
    QImage m_original;
    QImage m_processed;
    Load m_state = Load::loading;
    EffectsFrameStyle m_style;
    bool m_showOriginal = false;
    bool m_compact = false;
    bool m_pressing = false;
    bool m_longPressed = false;
    double m_hintBlend = 0;
    QTimer *m_pressTimer = nullptr;
    QVariantAnimation *m_hintAnimation = nullptr;
    QSizeF m_lastPictureSize;
};
