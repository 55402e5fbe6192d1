#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/domain/models/exif_tag.h"

#include <QtWidgets/QWidget>

#include <optional>

class ProviderContainer;
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SelectableInfoRow;

struct ExifGpsPosition
{
    double latitude = 0;
    double longitude = 0;
};

// The chips of the six categories over the selected category's tags (with
// the GPS card on the "gps" tab) or the no-data view.
class ExifDetailView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExifDetailView)

public:
    ExifDetailView(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~ExifDetailView() override;

    static const QStringList &categoryIds();
    // The display name of a tag key; thumbnailWord replaces a leading "Thumbnail".
    static QString formatTagName(const QString &key, const QString &thumbnailWord);
    // Both coordinates, or none when a value or a key is missing.
    static std::optional<ExifGpsPosition> gpsPosition(const ExifTagMap &tags);

    // tags: none when the picture has no EXIF data.
    void setTags(const std::optional<ExifTagMap> &tags, const QString &category);

    QPushButton *chip(const QString &id) const;
    // "no_exif", "empty_category" or "list".
    QString shownView() const;
    QList<SelectableInfoRow *> rows() const;
    QWidget *gpsCard() const { return m_gpsCard; }
    QPushButton *mapButton() const { return m_mapButton; }

Q_SIGNALS:
    void categoryChosen(const QString &id);
    void mapRequested(const ExifGpsPosition &position);

private:
    QWidget *buildGpsCard(const ExifGpsPosition &position);

    ProviderContainer &m_container;
    ThemeData m_theme;
    QButtonGroup *m_chips = nullptr;
    QStackedWidget *m_views = nullptr;
    QWidget *m_listHolder = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    QWidget *m_gpsCard = nullptr;
    QPushButton *m_mapButton = nullptr;
};
