#pragma once

#include "core/async/outcome.h"
#include "core/theme/theme_data.h"
#include "core/widgets/tools/latest_request_guard.h"
#include "features/image_tools/ui/widgets/image_drop_zone.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class NestedDropArea;
class ProviderContainer;
class QBoxLayout;
class QLabel;
class QStackedWidget;
class QToolButton;

struct AnalysisPageOptions
{
    QString objectName;
    QString title;
    QString icon;
    QString clearText;
    // A text button instead of an icon with a tooltip.
    bool clearAsText = false;
    QString loadingText;
    ImageDropZoneOptions zone;
};

// The frame the picture analysis pages share: app bar with a clear action,
// the empty drop state, the busy view and the page's result view. A drop
// reads one path: the zone's first accepted one when it landed on the zone,
// else the first dropped item whatever its extension.
// "JPG", "PNG", "WebP", "BMP" and "GIF": what the colour analysis and image
// information pages name as supported.
const QStringList &analysisPictureFormats();

class AnalysisPageShell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnalysisPageShell)

public:
    enum class View { empty, loading, result };

    AnalysisPageShell(ProviderContainer &container, const ThemeData &theme, AnalysisPageOptions options,
                      QWidget *result, QWidget *parent = nullptr);
    ~AnalysisPageShell() override;

    void setView(View view);
    View view() const;
    bool isDragging() const { return m_dragging; }
    QToolButton *clearButton() const { return m_clear; }
    ImageDropZone *dropZone() const { return m_zone; }
    NestedDropArea *dropArea() const { return m_area; }

Q_SIGNALS:
    // The zone's select image button.
    void selectImageRequested();
    // The one path a drop reads.
    void imageDropped(const QString &path);
    void clearRequested();

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void setDragging(bool dragging);
    void dropped(const QStringList &paths);

    ThemeData m_theme;
    AnalysisPageOptions m_options;
    bool m_dragging = false;
    // Set while a view without controls takes the place of the focused one.
    bool m_parking = false;
    QString m_zoneAccepted;
    QToolButton *m_clear = nullptr;
    QStackedWidget *m_views = nullptr;
    QWidget *m_frame = nullptr;
    ImageDropZone *m_zone = nullptr;
    NestedDropArea *m_area = nullptr;
};

// Two light greys in 10 px squares from the top-left corner (the darker one
// first) with a picture scaled to fit on top.
class CheckerboardView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckerboardView)

public:
    static constexpr int squareSide = 10;

    explicit CheckerboardView(QWidget *parent = nullptr);
    ~CheckerboardView() override;

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    // The squares an area needs: columns and rows, the last ones clipped.
    static QSize squareCount(const QSize &area);
    static QColor squareColor(int column, int row);
    // What the painter draws for an area.
    static QImage render(const QSize &area, const QImage &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

// A picture scaled to fit, or a placeholder icon over a text when there is none.
class FittedPictureView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FittedPictureView)

public:
    FittedPictureView(const ThemeData &theme, const QString &placeholderText, QWidget *parent = nullptr);
    ~FittedPictureView() override;

    // A null picture with loading false shows the placeholder.
    void setImage(const QImage &image, bool loading);
    bool showsPlaceholder() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    bool m_loading = false;
    QWidget *m_placeholder = nullptr;
};

// A name and a selectable value: stacked when the row is narrower than 600,
// else the name in a column of factor x width clamped to min..max.
class SelectableInfoRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectableInfoRow)

public:
    SelectableInfoRow(const ThemeData &theme, const QString &name, const QString &value, double factor,
                      double minNameWidth, double maxNameWidth, QWidget *parent = nullptr);
    ~SelectableInfoRow() override;

    bool isStacked() const { return m_stacked; }
    int nameWidth() const;
    QString name() const;
    QString value() const;
    QLabel *valueLabel() const { return m_value; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    double m_factor;
    double m_min;
    double m_max;
    bool m_stacked = true;
    QBoxLayout *m_layout = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_value = nullptr;
};

// A card with an icon and a title over a divider and the content.
QWidget *makeAnalysisSection(const ThemeData &theme, const QString &objectName, const QString &icon,
                             const QString &title, QWidget *content, QWidget *parent = nullptr);
QString analysisCardStyle(const QString &objectName, const ThemeData &theme);

// Two panels side by side in equal halves from 900 wide; narrower, one
// scrolling column with the first panel at the height firstHeight gives for
// the body's size.
class HalvesOrColumnView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HalvesOrColumnView)

public:
    HalvesOrColumnView(QWidget *first, QWidget *second, std::function<double(const QSize &)> firstHeight,
                       QWidget *parent = nullptr);
    ~HalvesOrColumnView() override;

    bool isSideBySide() const { return m_sideBySide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    QWidget *m_first;
    QWidget *m_second;
    std::function<double(const QSize &)> m_firstHeight;
    bool m_sideBySide = false;
    bool m_arranged = false;
    QStackedWidget *m_modes = nullptr;
    QBoxLayout *m_halves = nullptr;
    QBoxLayout *m_secondColumn = nullptr;
    QBoxLayout *m_column = nullptr;
};

// Reads the preview of `path` for an analysis page, at most `maxSide` pixels
// a side, on a worker and hands it to `show`: a null image when the picture
// does not decode; nothing when the page closed or `ticket` stopped being
// current meanwhile.
void showAnalysisPreview(QObject *page, QString path, LatestRequestGuard::Ticket ticket, int maxSide,
                         std::function<void(const QImage &)> show);

// A page's sentence for a picture it could not read: a key and its fallback
// with an {error} placeholder.
struct AnalysisFailureText
{
    const char *key;
    const char *fallback;
};

// Tells the user `failed` with the error: the sentence that names `path` when
// the picture cannot be read, else the service's own text.
void reportAnalysisFailure(ProviderContainer &container, AnalysisFailureText failed, const QString &path,
                           const QString &failure);

// Awaits what a page's service read from the picture at `path` and hands it
// to `show`, then reports a failure (reportAnalysisFailure); nothing when the
// page closed or `ticket` stopped being current meanwhile.
template <typename T, typename Show>
QCoro::Task<> showAnalysisOutcome(ProviderContainer &container, QPointer<QObject> page,
                                  LatestRequestGuard::Ticket ticket, QString path, QCoro::Task<Outcome<T>> read,
                                  AnalysisFailureText failed, Show show)
{
    Outcome<T> outcome = co_await read;
    if (!page || !ticket.isCurrent())
        co_return; // closed, or a newer picture took over
    show(outcome);
    if (!outcome)
        reportAnalysisFailure(container, failed, path, outcome.failure());
}
