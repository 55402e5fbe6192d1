/*
 * Shows the metadata tags of a picture as rows under a line of category chips. The owner calls
 * setTags with the tags and a category; it checks the matching chip and picks one of three stacked
 * views: no metadata, nothing in this category, or the list, which is rebuilt on each call. A
 * click on a chip only emits categoryChosen, so the list changes when the owner answers with
 * another setTags. In the gps category a card with the coordinates and a map button can stand
 * above the rows.
 */
#include "features/image_tools/ui/pages/image_exif/exif_detail_view.h"

#include "core/debug/keys/image_tools.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/image_exif_service.h"
#include "features/image_tools/ui/widgets/analysis_page_kit.h"
#include "features/image_tools/ui/widgets/analysis_texts.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// Wraps content, which the scroll area then owns, in a frameless area that takes no keyboard focus
// of its own. With the horizontal bar off, the content is fitted to the width and grows only
// downwards.
QScrollArea *plainScroll(QWidget *content, Qt::ScrollBarPolicy horizontal, Qt::ScrollBarPolicy vertical)
{
    auto *scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(horizontal);
    scroll->setVerticalScrollBarPolicy(vertical);
    // The child selectors reach the viewport and the content widget but nothing deeper, so cards
    // inside keep their own background.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(content);
    return scroll;
}

// With an icon the first text is a heading in the stronger colour and the rest are muted; without
// one all texts are muted body text. The stretches at both ends centre the block vertically.
QWidget *centredTexts(const ThemeData &theme, const QString &icon, const QStringList &texts)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->addStretch();
    const QColor muted = ThemeDataVisualX::semantic(theme).textSecondary;
    if (!icon.isEmpty())
        column->addWidget(makeIconLabel(icon, muted, 48, box), 0, Qt::AlignHCenter);
    for (int i = 0; i < texts.size(); ++i) {
        QLabel *label = makeTextLabel(
            texts[i], i == 0 && !icon.isEmpty() ? theme.textTheme.titleMedium : theme.textTheme.bodyMedium,
            i == 0 && !icon.isEmpty() ? theme.colorScheme.onSurface : muted, box);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    column->addStretch();
    return box;
}

} // namespace

ExifDetailView::ExifDetailView(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::exifDetail());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *chipRow = new QWidget;
    auto *chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 0, 0, 4);
    chips->setSpacing(8);
    m_chips = new QButtonGroup(this);
    m_chips->setExclusive(true);
    for (const QString &id : categoryIds()) {
        const QString label = i18n::tr(&container, QStringLiteral("image_tools.exif.tab_%1").arg(id), id);
        QPushButton *chip = makeChoiceChip(theme, label, {}, chipRow);
        // The object name carries the category id; setTags and chip find the button by this same
        // prefix and id, so the three have to change together.
        chip->setObjectName(QStringLiteral("exif_tab_") + id);
        m_chips->addButton(chip);
        chips->addWidget(chip);
        // Tapping the selected chip keeps it selected.
        connect(chip, &QPushButton::clicked, this, [this, id] { Q_EMIT categoryChosen(id); });
    }
    chips->addStretch();
    QScrollArea *chipScroll = plainScroll(chipRow, Qt::ScrollBarAsNeeded, Qt::ScrollBarAlwaysOff);
    chipScroll->setObjectName(MCPDebugKeys::exifTabs());
    // Read after the chips were added, as the hint would otherwise cover only the margins. The
    // extra 14 leaves height for the horizontal bar when the chips do not fit: a hint of 36 gives
    // 50.
    chipScroll->setFixedHeight(chipRow->sizeHint().height() + 14);
    column->addWidget(chipScroll);

    // setTags and shownView rely on the order of these pages: 0 no metadata, 1 empty category, 2
    // the list.
    m_views = new QStackedWidget(this);
    m_views->addWidget(centredTexts(
        theme, QStringLiteral("info_outline"),
        {analysisText(container, "image_tools.exif.no_exif", "此图片不包含 EXIF 信息"),
         analysisText(container, "image_tools.exif.no_exif_hint", "EXIF 信息通常只存在于相机拍摄的原始照片中")}));
    m_views->addWidget(
        centredTexts(theme, {}, {analysisText(container, "image_tools.exif.no_data_category", "此分类下没有数据")}));
    m_listHolder = new QWidget;
    m_listColumn = new QVBoxLayout(m_listHolder);
    m_listColumn->setContentsMargins(0, 0, 8, 0);
    m_listColumn->setSpacing(12);
    QScrollArea *listScroll = plainScroll(m_listHolder, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAsNeeded);
    listScroll->setObjectName(MCPDebugKeys::exifList());
    m_views->addWidget(listScroll);
    column->addWidget(m_views, 1);
}

ExifDetailView::~ExifDetailView() = default;

const QStringList &ExifDetailView::categoryIds()
{
    static const QStringList ids{QStringLiteral("all"),   QStringLiteral("camera"), QStringLiteral("shooting"),
                                 QStringLiteral("image"), QStringLiteral("gps"),    QStringLiteral("other")};
    return ids;
}

// Turns a raw key into a readable name: "EXIF ExifImageWidth" becomes "Exif Image Width" and
// "Image Make" becomes "Make". A space goes only between a lower-case and an upper-case letter, so
// runs of capitals stay whole: "GPS GPSLatitudeRef" ends as "GPS GPSLatitude Ref".
QString ExifDetailView::formatTagName(const QString &key, const QString &thumbnailWord)
{
    static const QRegularExpression exif(QStringLiteral("^EXIF\\s+"));
    static const QRegularExpression image(QStringLiteral("^Image\\s+"));
    static const QRegularExpression gps(QStringLiteral("^GPS\\s+"));
    static const QRegularExpression thumbnail(QStringLiteral("^Thumbnail\\s+"));
    static const QRegularExpression camel(QStringLiteral("([a-z])([A-Z])"));
    QString name = key;
    // The prefixes are anchored to the start, so the same word later in a key is kept. Splitting
    // comes last, when the prefixes have been dealt with.
    name.replace(exif, QString());
    name.replace(image, QString());
    name.replace(gps, QStringLiteral("GPS "));
    name.replace(thumbnail, thumbnailWord + QLatin1Char(' '));
    return name.replace(camel, QStringLiteral("\\1 \\2"));
}

// Gives a position only when both coordinates are present and can be parsed; half a position
// counts as none. The Ref tags, which hold the hemisphere in EXIF, are passed on but not demanded
// here.
std::optional<ExifGpsPosition> ExifDetailView::gpsPosition(const ExifTagMap &tags)
{
    const auto latitudeTag = ImageExifService::find(tags, QStringLiteral("GPS GPSLatitude"));
    const auto longitudeTag = ImageExifService::find(tags, QStringLiteral("GPS GPSLongitude"));
    if (!latitudeTag || !longitudeTag)
        return std::nullopt;
    const auto latitude = ImageExifService::parseGpsCoordinate(
        latitudeTag, ImageExifService::find(tags, QStringLiteral("GPS GPSLatitudeRef")));
    const auto longitude = ImageExifService::parseGpsCoordinate(
        longitudeTag, ImageExifService::find(tags, QStringLiteral("GPS GPSLongitudeRef")));
    // Tests whether there is a value, not what it is, so 0 degrees on the equator counts as a
    // position.
    if (!latitude || !longitude)
        return std::nullopt;
    return ExifGpsPosition{*latitude, *longitude};
}

void ExifDetailView::setTags(const std::optional<ExifTagMap> &tags, const QString &category)
{
    // The group is exclusive: checking the matching chip unchecks the former one, and an id that
    // matches no chip leaves the former one checked. setChecked does not emit clicked, so no
    // categoryChosen comes back from here.
    for (QAbstractButton *button : m_chips->buttons())
        button->setChecked(button->objectName() == QStringLiteral("exif_tab_") + category);
    clearLayout(m_listColumn);
    // Both pointed into the list just cleared. They stay null unless a new card is built below.
    m_gpsCard = nullptr;
    m_mapButton = nullptr;
    if (!tags) {
        m_views->setCurrentIndex(0);
        return;
    }
    const ExifTagMap shown = ImageExifService::filter(*tags, category);
    if (shown.isEmpty()) {
        m_views->setCurrentIndex(1);
        return;
    }
    // The position is read from all tags, not from the filtered ones. Tags without a usable
    // position still get their rows, just no card.
    if (category == QLatin1String("gps")) {
        if (const std::optional<ExifGpsPosition> position = gpsPosition(*tags))
            m_listColumn->addWidget(buildGpsCard(*position));
    }
    auto *card = new QFrame;
    card->setObjectName(MCPDebugKeys::exifTagCard());
    card->setStyleSheet(analysisCardStyle(card->objectName(), m_theme));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(16, 4, 16, 4);
    rows->setSpacing(0);
    const QString thumbnailWord = analysisText(m_container, "image_tools.exif.thumbnail", "缩略图");
    // Lines go between rows only: three rows get two lines.
    for (int i = 0; i < shown.size(); ++i) {
        if (i > 0)
            rows->addWidget(makeDividerLine(m_theme, Qt::Horizontal, card));
        rows->addWidget(new SelectableInfoRow(m_theme, formatTagName(shown[i].first, thumbnailWord),
                                              shown[i].second.printable, 0.28, 120, 240, card));
    }
    m_listColumn->addWidget(card);
    m_listColumn->addStretch();
    m_views->setCurrentIndex(2);
}

// Returns the card without a parent; setTags hands it to the list layout, which takes it over.
// Also sets m_gpsCard and m_mapButton.
QWidget *ExifDetailView::buildGpsCard(const ExifGpsPosition &position)
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    auto *card = new QFrame;
    m_gpsCard = card;
    card->setObjectName(MCPDebugKeys::exifGpsCard());
    // The rule finds the card by its object name, so #exif_gps_card and the key set above have to
    // agree. Naming the card keeps the border off the labels inside it.
    card->setStyleSheet(QStringLiteral("#exif_gps_card { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(cssColor(status.successContainer), cssColor(status.successBorder)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(makeIconLabel(QStringLiteral("location_on"), status.success, 22, card));
    QLabel *title = makeTextLabel(analysisText(m_container, "image_tools.exif.gps_coords", "GPS 坐标"),
                                  m_theme.textTheme.titleSmall, status.onSuccessContainer, card);
    header->addWidget(title, 1);
    m_mapButton = makeTextButton(analysisText(m_container, "image_tools.exif.view_on_map", "在地图中查看"),
                                 QStringLiteral("open_in_new"), status.success, card);
    m_mapButton->setObjectName(MCPDebugKeys::exifViewOnMap());
    // The position is captured by value, as the one passed in is a local of setTags and is gone by
    // the time of a click.
    connect(m_mapButton, &QPushButton::clicked, this, [this, position] { Q_EMIT mapRequested(position); });
    header->addWidget(m_mapButton);
    column->addLayout(header);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(int(m_theme.textTheme.bodyMedium.size));
    // Six decimals are kept, about 0.1 m of latitude: 31.2304 reads "31.230400°", and a negative
    // value keeps its minus sign.
    const auto line = [&](const char *key, const char *fallback, double value, const char *name) {
        QLabel *label = makeTextLabel(analysisText(m_container, key, fallback) + QStringLiteral(": ")
                                          + QString::number(value, 'f', 6) + QStringLiteral("°"),
                                      m_theme.textTheme.bodyMedium, status.onSuccessContainer, card);
        label->setFont(mono);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(label);
    };
    line("image_tools.exif.latitude", "纬度", position.latitude, MCPDebugKeys::text::exifGpsLatitude);
    line("image_tools.exif.longitude", "经度", position.longitude, MCPDebugKeys::text::exifGpsLongitude);
    return card;
}

// Returns null for an id that has no chip.
QPushButton *ExifDetailView::chip(const QString &id) const
{
    return findChild<QPushButton *>(QStringLiteral("exif_tab_") + id);
}

QString ExifDetailView::shownView() const
{
    switch (m_views->currentIndex()) {
    case 0:
        return QStringLiteral("no_exif");
    case 1:
        return QStringLiteral("empty_category");
    default:
        return QStringLiteral("list");
    }
}

// Searches at every depth, since the rows sit inside the tag card and not directly in the holder.
QList<SelectableInfoRow *> ExifDetailView::rows() const
{
    return m_listHolder->findChildren<SelectableInfoRow *>();
}
