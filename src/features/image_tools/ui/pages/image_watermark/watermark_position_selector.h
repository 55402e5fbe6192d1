#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QWidget>

class ProviderContainer;
class QToolButton;

// The nine-cell position picker of both watermark panels: a 16:9 box of
// three rows of three cells, the selected key highlighted. A tap reports the
// cell's key, also when it is already selected.
class WatermarkPositionSelector final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatermarkPositionSelector)

public:
    // The container names the cells for screen readers in the interface language.
    WatermarkPositionSelector(ProviderContainer *container, const ThemeData &theme, QWidget *parent = nullptr);
    ~WatermarkPositionSelector() override;

    // The nine keys in grid order, row by row from the top left.
    static const QStringList &keys();

    void setPosition(const QString &key);
    QString position() const { return m_position; }
    QToolButton *cell(const QString &key) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // A cell was clicked (also the one already chosen).
    void positionClicked(const QString &key);

protected:
    // Section layouts do not ask for a height for the width, so the box keeps its 16:9 itself.
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();

    ThemeData m_theme;
    QString m_position;
    QList<QToolButton *> m_cells;
};
