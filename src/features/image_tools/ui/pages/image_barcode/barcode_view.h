#pragma once

#include "features/image_tools/domain/models/image_code_models.h"

#include <QtCore/QRect>
#include <QtWidgets/QWidget>

#include <optional>

// What the live view draws.
struct BarcodeViewLook
{
    QString type;
    QString data;
    QColor foreground = Qt::black;
    QColor background = Qt::white;
    int width = 300;
    int height = 100;
    bool showText = true;
};

// The live barcode: the same content rules and bars as the saved file, but
// everything fits the given box, the bars shortened for a line of text 5 px
// below them (EAN and UPC digits grouped, the check digit included). A
// refused content draws the refusal at once and reports it after the frame,
// with the symbology and content it was made for, each time it is set.
class BarcodeView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BarcodeView)

public:
    explicit BarcodeView(const QColor &errorColor, QWidget *parent = nullptr);
    ~BarcodeView() override;

    void setLook(const BarcodeViewLook &look);
    std::optional<QString> error() const { return m_error; }
    // The human-readable groups under the bars, left to right.
    QStringList textGroups() const { return m_groups; }
    QList<QRect> bars() const { return m_bars; }

    // EAN and UPC: the digits in their printed groups; others the text whole.
    static QStringList groupsFor(BarcodeSymbology symbology, const QString &normalized);

Q_SIGNALS:
    void refused(const QString &type, const QString &data, const QString &error);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_errorColor;
    BarcodeViewLook m_look;
    std::optional<QString> m_error;
    QList<QRect> m_bars;
    QStringList m_groups;
};
