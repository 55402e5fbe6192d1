#pragma once

#include "core/state/providers.h"
#include "core/theme/theme_data.h"
#include "core/widgets/tools/latest_request_guard.h"
#include "features/image_tools/domain/models/exif_tag.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class AnalysisPageShell;
class ExifDetailView;
class FittedPictureView;
class ProviderContainer;
class QBoxLayout;
class QLabel;
class QPushButton;
struct ExifGpsPosition;

// The https base of the web map the GPS card opens; the build's setting unless a test overrides it.
extern const Provider<QString> exifMapBaseUrlProvider;

// The EXIF viewer: one picked or dropped picture, its tags by category and
// its GPS position with a web map link. Reads only; keeps nothing.
class ImageExifPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageExifPage)

public:
    explicit ImageExifPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ImageExifPage() override;

    static QString defaultMapBaseUrl();
    // "<base>/maps?q=<lat>,<lon>" with the shortest exact numbers; empty for a base that is not https.
    static QString mapUrl(const QString &base, double latitude, double longitude);

    const std::optional<QString> &path() const { return m_path; }
    const std::optional<ExifTagMap> &tags() const { return m_tags; }
    bool isLoading() const { return m_loading; }
    const QString &category() const { return m_category; }

    AnalysisPageShell *shell() const { return m_shell; }
    ExifDetailView *detail() const { return m_detail; }
    FittedPictureView *preview() const { return m_preview; }
    QPushButton *replaceButton() const { return m_replace; }
    bool isSideBySide() const { return m_sideBySide; }

    QCoro::Task<> selectFile();
    QCoro::Task<> loadImage(QString path);
    void selectCategory(const QString &id);
    void clearImage();
    QCoro::Task<> openInMaps(double latitude, double longitude);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildLoadedView();
    void arrange();
    void refresh();

    ProviderContainer &m_container;
    ThemeData m_theme;
    std::optional<QString> m_path;
    std::optional<ExifTagMap> m_tags;
    bool m_loading = false;
    QString m_category = QStringLiteral("all");
    QImage m_picture;
    bool m_pictureLoading = false;
    bool m_sideBySide = false;
    LatestRequestGuard m_reads;

    AnalysisPageShell *m_shell = nullptr;
    QWidget *m_loaded = nullptr;
    QBoxLayout *m_row = nullptr;
    QWidget *m_previewCard = nullptr;
    FittedPictureView *m_preview = nullptr;
    QLabel *m_fileName = nullptr;
    QPushButton *m_replace = nullptr;
    ExifDetailView *m_detail = nullptr;
};
