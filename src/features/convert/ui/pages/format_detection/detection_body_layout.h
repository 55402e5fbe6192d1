#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

// The file area and, while shown, the side panel: from 900 wide the panel
// stands at the right, 0.32 of the width within 320 to 380, with a line on
// its left; narrower, it goes below the file area at 2 to 3, with a line on top.
class DetectionBodyLayout final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetectionBodyLayout)

public:
    // Takes over the file area; the side host is made here and keeps one panel at a time.
    DetectionBodyLayout(QWidget *fileArea, const QColor &divider, QWidget *parent = nullptr);
    ~DetectionBodyLayout() override;

    // Replaces the side panel (none hides it); the old one is retired.
    void setSidePanel(QWidget *panel);
    QWidget *sidePanel() const { return m_panel; }
    QWidget *fileArea() const { return m_fileArea; }
    bool isSideBySide() const;
    QRect sidePanelGeometry() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void arrange();

    QWidget *m_fileArea = nullptr;
    QWidget *m_panel = nullptr;
    QColor m_divider;
};
