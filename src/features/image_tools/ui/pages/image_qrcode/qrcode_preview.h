#pragma once

#include "core/theme/theme_data.h"
#include "core/widgets/tools/latest_request_guard.h"
#include "features/image_tools/data/services/code/code_matrix.h"

#include <QCoro/QCoroTask>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <optional>

class ProviderContainer;
class QLabel;
class QStackedWidget;

// Where the live code sits in the preview area: insets, the card's side and
// the code view's side. An unbounded side is passed as infinity.
struct QrPreviewGeometry
{
    double horizontalInset = 0;
    double verticalInset = 0;
    double cardSide = 0;
    double codeSide = 0;

    static QrPreviewGeometry forArea(double width, double height);
    bool operator==(const QrPreviewGeometry &) const = default;
};

// The live code: modules painted edge to edge on the renderer's module
// grid inside a quiet margin of 10, the logo centred on top; an error view
// when the content cannot be encoded.
class QrCodeView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrCodeView)

public:
    static constexpr int kQuietMargin = 10;

    QrCodeView(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~QrCodeView() override;

    void setMatrix(std::optional<CodeMatrix> matrix);
    void setInvalid();
    void setColors(const QColor &foreground, const QColor &background);
    // A null image draws no logo.
    void setLogo(const QImage &logo, double fraction);
    // Only the background, while the logo is still loading.
    void setBlank(bool blank);

    bool hasCode() const { return m_matrix.has_value(); }
    bool isInvalid() const { return m_invalid; }
    bool isBlank() const { return m_blank; }
    int moduleCount() const { return m_matrix ? m_matrix->size() : 0; }
    // Where the logo is drawn; empty without one.
    QRect logoRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeData m_theme;
    std::optional<CodeMatrix> m_matrix;
    bool m_invalid = false;
    bool m_blank = false;
    QColor m_foreground = Qt::black;
    QColor m_background = Qt::white;
    QImage m_logo;
    double m_logoFraction = 0.2;
    QWidget *m_errorView = nullptr;
};

struct QrPreviewLook
{
    QString content;
    QChar level = QLatin1Char('M');
    QColor foreground = Qt::black;
    QColor background = Qt::white;
    QImage logo;
    bool logoLoading = false;
    double logoFraction = 0.2;
};

// The generate tab's preview: the card in the colours chosen, holding the
// empty hint or the live code. Encoding runs on a worker; of overlapping
// encodings only the latest is shown.
class QrPreviewArea final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrPreviewArea)

public:
    QrPreviewArea(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~QrPreviewArea() override;

    void setLook(const QrPreviewLook &look);
    QrCodeView *codeView() const { return m_view; }
    QWidget *card() const { return m_card; }
    bool showsEmptyHint() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> encode(QString content, QChar level);
    void place();

    ThemeData m_theme;
    QWidget *m_card = nullptr;
    QStackedWidget *m_stack = nullptr;
    QrCodeView *m_view = nullptr;
    QString m_encodedContent;
    QChar m_encodedLevel;
    bool m_hasRequest = false;
    LatestRequestGuard m_encodings;
};
