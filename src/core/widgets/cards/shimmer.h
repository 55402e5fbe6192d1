#pragma once

#include <QtWidgets/QFrame>

#include <optional>

class QVariantAnimation;

// Paints its placeholder boxes in a sweeping two-tone gradient (base tone,
// a highlight band crossing left to right every 1.5 s). Boxes look up the
// nearest ShimmerLoading above them and paint in its coordinates.
class ShimmerLoading final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShimmerLoading)

public:
    // Takes over child.
    explicit ShimmerLoading(QWidget *child, QWidget *parent = nullptr);
    ~ShimmerLoading() override;

    // 0..1 through the current sweep.
    double phase() const { return m_phase; }
    void setPhase(double phase);
    // The gradient at the current phase, in this widget's coordinates.
    QBrush brush() const;
    static ShimmerLoading *enclosing(const QWidget *widget);

private:
    double m_phase = 0;
    QVariantAnimation *m_sweep = nullptr;
};

// A rounded box of the neutral status colour (the shimmer's gradient inside
// a ShimmerLoading). No width means as wide as allowed.
class ShimmerBox final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShimmerBox)

public:
    ShimmerBox(std::optional<double> width, double height, double radius = 4, QWidget *parent = nullptr);
    ~ShimmerBox() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
};

class ShimmerListTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShimmerListTile)

public:
    ShimmerListTile(double leadingSize = 40, double firstLineWidth = 160, double secondLineWidth = 240,
                    QWidget *parent = nullptr);
    ~ShimmerListTile() override;
};

class ShimmerCardTile final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShimmerCardTile)

public:
    explicit ShimmerCardTile(double height = 72, QWidget *parent = nullptr);
    ~ShimmerCardTile() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class ShimmerGridCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShimmerGridCard)

public:
    explicit ShimmerGridCard(QWidget *parent = nullptr);
    ~ShimmerGridCard() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
