/*
 * Lets the user choose one picture, set a target size, mode, quality and output place, and runs
 * the resize service on it. The member variables hold the state: handlers change them, then call
 * syncFields() for the two number fields and refresh() for the widgets that mirror the rest. A
 * picked or dropped path goes through loadFile(), which measures the picture, resets the target
 * size and starts the preview; apply() turns the state into a request and reports the outcome. The
 * coroutines keep a QPointer to the page or preview area and check it after waiting, because the
 * widget may be gone by then. Both builders must have run before syncFields() or refresh(), which
 * use their widgets unchecked.
 */
#include "features/image_tools/ui/pages/image_resize/image_resize_page.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/file/lite_output_file_target.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/image_folder_scanner.h"
#include "core/widgets/tools/image_thumbnail_cache.h"
#include "core/widgets/tools/picture_failure_text.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/image_resize_parameters.h"
#include "features/image_tools/data/services/image_resize_service.h"
#include "features/image_tools/data/services/image_tool_operation.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"
#include "features/image_tools/ui/widgets/image_drop_zone.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "features/image_tools/ui/widgets/settings_panel.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace {

// The file picker, the dropped files and the folder scan share this list, so the three ways in
// accept the same endings. It is built once and returned by reference, which stays valid for the
// life of the program.
const QStringList &resizeExtensions()
{
    static const QStringList list{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                  QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("bmp")};
    return list;
}

// The validator keeps out signs, decimal points and letters, but an empty field and "0" still
// pass. Readers of the text must handle those two themselves, as onSizeEdited() does. The field
// owns its validator.
QLineEdit *digitsField(const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    return field;
}

// Puts the label above the field and the suffix to its right. The box is returned without a
// parent, so the caller must place it in a layout or section; the field moves into the box,
// whatever parent it had before.
QWidget *labelled(const ThemeData &theme, const QString &label, QWidget *field, const QString &suffix)
{
    // The visible label is a separate widget with no tie to the field, so a screen reader needs
    // the name set on the field itself.
    field->setAccessibleName(label);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const QColor muted = ThemeDataVisualX::semantic(theme).textSecondary;
    column->addWidget(makeTextLabel(label, theme.textTheme.bodySmall, muted));
    auto *row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(makeTextLabel(suffix, theme.textTheme.bodySmall, muted));
    column->addLayout(row);
    return box;
}

// Leaves the field alone when the text already matches, because setText() would move the cursor to
// the end and drop the undo history in the middle of typing. If the user types "0800" and the
// target becomes 800, the texts differ, so the field is rewritten as "800" with the cursor after
// it.
void setFieldText(QLineEdit *field, const QString &text)
{
    if (field->text() == text)
        return;
    field->setText(text);
    field->setCursorPosition(int(text.size()));
}

// The picture scaled to fit inside a margin, over a checkerboard.
class ResizePreviewArea final : public QWidget
{
public:
    explicit ResizePreviewArea(const ThemeData &theme, QWidget *parent)
        : QWidget(parent)
        , m_theme(theme)
    {
        keepThemeCurrent(this, m_theme);
    }
    // The pair has three meanings: a picture is drawn whatever the flag says, a null image with
    // broken set shows the broken-image mark, and a null image without it leaves the area blank,
    // as while a preview is loading.
    void setImage(const QImage &image, bool broken)
    {
        m_image = image;
        m_broken = broken;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The bottom margin is larger because the size and scale labels sit there, laid out over
        // this widget by buildPreview(). A widget of 632×464 leaves 600×400 for the picture.
        const QRect area = rect().adjusted(16, 16, -16, -48);
        const SemanticColors semantic = ThemeDataVisualX::semantic(m_theme);
        if (m_image.isNull()) {
            if (m_broken) {
                const QPixmap icon = AppIcons::pixmap(QStringLiteral("broken_image"), semantic.textSecondary, 64);
                // Half of the 64 pixel icon is taken off in each direction to centre it.
                painter.drawPixmap(area.center() - QPoint(32, 32), icon);
            }
            return;
        }
        // Scaling works both ways, so small pictures are enlarged too. In an area of 600×400 a
        // 1000×500 image becomes 600×300, and a 30×20 one fills the whole 600×400.
        const QSize fitted = m_image.size().scaled(area.size(), Qt::KeepAspectRatio);
        const QRect target(area.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
        // The checkerboard goes down first and only under the picture, so it shows through
        // transparent parts and nowhere else.
        CheckerboardWidget::paintCheckerboard(painter, target, semantic.surfaceMuted, semantic.surfaceSubtle);
        painter.drawImage(target, m_image);
    }

private:
    ThemeData m_theme;
    QImage m_image;
    bool m_broken = false;
};

// Both arguments are taken by value because they must outlive the caller's while the task waits.
// The widget passed in must be a ResizePreviewArea, since the cast below does not check it.
QCoro::Task<> showPreviewOf(QPointer<QWidget> area, QString path)
{
    auto load = ImageThumbnailCache::load(path, 1024);
    const std::optional<QImage> image = co_await load;
    // A load that gives no image turns into a null image with the broken flag set, which paints
    // the mark instead of a blank area.
    if (area)
        static_cast<ResizePreviewArea *>(area.data())->setImage(image.value_or(QImage()), !image);
}

} // namespace

ImageResizePage::ImageResizePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageResizePage());
    auto t = [this](const char *key, const char *fallback) {
        return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    m_body = new QStackedWidget;
    auto *dropZone = new ImageDropZone(
        m_container, m_theme,
        {.title = t("image_tools.resize.select_image", "选择需要调整大小的图片"),
         .subtitle = t("image_tools.drop_zone.supported_formats_with_bmp", "支持 JPG、PNG、WebP、BMP 格式"),
         .icon = QStringLiteral("photo_size_select_large"),
         .allowMultiple = false,
         .supportedFormats = {QStringLiteral("JPG"), QStringLiteral("PNG"), QStringLiteral("WebP"),
                              QStringLiteral("GIF"), QStringLiteral("BMP")}});
    // A signal handler cannot wait for a coroutine, so the task is started and left to run on its
    // own; the same holds for the other handlers that use fireAndForget().
    connect(dropZone, &ImageDropZone::selectImageRequested, this, [this] { fireAndForget(pickFile()); });
    connect(dropZone, &ImageDropZone::filesDropped, this,
            [this](const QStringList &paths) { fireAndForget(handleDroppedPaths(paths)); });
    // The order of these two calls matters: refresh() switches by index, 0 for the drop zone and 1
    // for the preview.
    m_body->addWidget(withPageMargin(dropZone));
    m_body->addWidget(buildPreview());

    m_layout = new ImageToolLayout(m_container, m_theme,
                                   {t("image_tools.resize.title", "调整大小"),
                                    t("image_tools.resize.subtitle", "自定义图片尺寸或按比例缩放"),
                                    QStringLiteral("photo_size_select_large")},
                                   m_body, buildSettingsPanel(), this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_layout);
    // The page is the parent of the bar from the start, and refresh() hands it to the layout only
    // while a picture is selected. Until then it stays hidden, or it would float over the page.
    m_bottomBar = new ActionBottomBar(m_theme, nullptr, this);
    connect(m_bottomBar, &ActionBottomBar::pressed, this, [this] { fireAndForget(apply()); });
    m_bottomBar->hide();
    // These two come last because they write to the fields, labels and tiles made by
    // buildPreview() and buildSettingsPanel(), and to the layout and bar above. Moved further up,
    // they would use pointers not yet set.
    syncFields();
    refresh();
}

ImageResizePage::~ImageResizePage() = default;

// Builds the stack page shown while a picture is selected: a row with the name, sizes and remove
// button over the preview area. The labels start empty because refresh() fills them from the
// state.
QWidget *ImageResizePage::buildPreview()
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    const SemanticColors semantic = ThemeDataVisualX::semantic(m_theme);
    auto *preview = new QWidget;
    auto *column = new QVBoxLayout(preview);
    column->setContentsMargins(16, 16, 16, 16);
    auto *info = new QWidget(preview);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(0, 0, 0, 0);
    infoRow->addWidget(makeIconLabel(QStringLiteral("image"), m_theme.colorScheme.primary, 22, info));
    auto *names = new QVBoxLayout;
    m_nameLabel = makeTextLabel({}, m_theme.textTheme.titleSmall, m_theme.colorScheme.onSurface, info);
    m_originalLabel = makeTextLabel({}, m_theme.textTheme.bodySmall, semantic.textSecondary, info);
    m_originalLabel->setObjectName(MCPDebugKeys::resizeOriginalSize());
    names->addWidget(m_nameLabel);
    names->addWidget(m_originalLabel);
    infoRow->addLayout(names, 1);
    m_outputBadge = new QLabel(info);
    m_outputBadge->setObjectName(MCPDebugKeys::resizeOutputBadge());
    m_outputBadge->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 4px 8px; }")
            .arg(cssColor(m_theme.colorScheme.primaryContainer), cssColor(m_theme.colorScheme.onPrimaryContainer)));
    infoRow->addWidget(m_outputBadge);
    auto *remove = makeIconButton(
        QStringLiteral("close"),
        i18n::tr(&m_container, QStringLiteral("image_tools.resize.tooltip_delete"), QStringLiteral("删除")),
        status.error, info);
    remove->setObjectName(MCPDebugKeys::resizeDelete());
    connect(remove, &QToolButton::clicked, this, [this] { clearSelection(); });
    infoRow->addWidget(remove);
    column->addWidget(info);

    auto *area = new ResizePreviewArea(m_theme, preview);
    // loadFile() finds the area by this object name and casts it to ResizePreviewArea, so the name
    // must stay on this widget and on no other in the page.
    area->setObjectName(MCPDebugKeys::resizePreviewArea());
    m_imageLabel = nullptr;
    // The painted area also carries a layout. The stretch pushes the labels down into the strip
    // that paintEvent() keeps free of the picture.
    auto *areaColumn = new QVBoxLayout(area);
    areaColumn->addStretch();
    auto *labelRow = new QHBoxLayout;
    labelRow->addStretch();
    m_targetLabel = new QLabel(area);
    m_targetLabel->setObjectName(MCPDebugKeys::resizeTargetLabel());
    // White on a dark, partly transparent ground stays readable whatever lies behind it, so these
    // colours do not come from the theme.
    m_targetLabel->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(0,0,0,170); color: white; border-radius: 8px; padding: 4px 8px; }"));
    labelRow->addWidget(m_targetLabel);
    // No style is set here, since the colour depends on the scale; refresh() supplies it along
    // with the text.
    m_scaleBadge = new QLabel(area);
    m_scaleBadge->setObjectName(MCPDebugKeys::resizeScaleBadge());
    labelRow->addWidget(m_scaleBadge);
    labelRow->addStretch();
    areaColumn->addLayout(labelRow);
    column->addWidget(area, 1);
    return preview;
}

// The keys and fallbacks are UTF-8 literals, and the fallbacks hold Chinese text, so they are
// converted with fromUtf8().
QString ImageResizePage::text(const char *key, const char *fallback) const
{
    return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

// Creates the tiles first and then groups them into sections. The panel takes the member pointers
// as they are at that moment, so each builder has to run before the sections are put together.
QWidget *ImageResizePage::buildSettingsPanel()
{
    // The values "px" and "%" are what m_unit stores and what refresh() compares to decide which
    // size control is visible. Changing one here means changing it there as well.
    m_unitTile = new SelectSettingTile(m_theme, text("image_tools.resize.unit", "单位"),
                                       {{text("image_tools.resize.pixels", "像素"), QStringLiteral("px"), {}},
                                        {text("image_tools.resize.percent", "百分比"), QStringLiteral("%"), {}}});
    connect(m_unitTile, &SelectSettingTile::valueChanged, this, [this](const QString &unit) { setUnit(unit); });

    buildPixelFields();
    buildPercentSlider();
    auto *presetTitle = makeTextLabel(text("image_tools.resize.presets", "常用尺寸"), m_theme.textTheme.bodyMedium,
                                      m_theme.colorScheme.onSurface);
    QWidget *presetGrid = buildPresetGrid();

    buildQualityTiles();
    buildOutputTiles();

    // The pixel fields and the percent slider share one section, and refresh() shows the one that
    // fits the unit. The presets below them stay available in both units.
    return new SettingsPanel(
        m_theme, text("image_tools.resize.size_settings", "尺寸设置"),
        {new SettingsSection(m_theme, text("image_tools.resize.resize_mode", "调整方式"), QStringLiteral("straighten"),
                             {m_unitTile}),
         new SettingsSection(m_theme, text("image_tools.resize.target_size", "目标尺寸"),
                             QStringLiteral("aspect_ratio"), {m_pixelFields, m_percentSlider, presetTitle, presetGrid}),
         new SettingsSection(m_theme, text("image_tools.resize.scale_mode", "缩放模式"), QStringLiteral("fit_screen"),
                             {m_modeTile}),
         new SettingsSection(m_theme, text("image_tools.common.output_quality", "输出质量"),
                             QStringLiteral("high_quality"), {m_qualityTile, m_limitSwitch, m_limitFields}),
         new SettingsSection(
             m_theme, text("image_tools.common.output_settings", "输出设置"), QStringLiteral("folder"),
             {m_outputTile, m_folderRow,
              labelled(m_theme, text("image_tools.effects.file_suffix", "文件名后缀"), m_suffixField, {})})});
}

void ImageResizePage::buildPixelFields()
{
    m_pixelFields = new QWidget;
    auto *pixelRow = new QHBoxLayout(m_pixelFields);
    pixelRow->setContentsMargins(0, 0, 0, 0);
    m_widthField = digitsField({}, m_pixelFields);
    m_widthField->setObjectName(MCPDebugKeys::resizeWidth());
    m_heightField = digitsField({}, m_pixelFields);
    m_heightField->setObjectName(MCPDebugKeys::resizeHeight());
    // textEdited fires only for the user's typing, not for setText(). That lets syncFields() write
    // to both fields without coming back into onSizeEdited().
    connect(m_widthField, &QLineEdit::textEdited, this, [this](const QString &text) { onWidthEdited(text); });
    connect(m_heightField, &QLineEdit::textEdited, this, [this](const QString &text) { onHeightEdited(text); });
    m_lockButton = new QToolButton(m_pixelFields);
    m_lockButton->setObjectName(MCPDebugKeys::resizeAspectLock());
    m_lockButton->setAutoRaise(true);
    connect(m_lockButton, &QToolButton::clicked, this, [this] { toggleAspectLock(); });
    pixelRow->addWidget(labelled(m_theme, text("image_tools.resize.width", "宽度"), m_widthField, QStringLiteral("px")),
                        1);
    // Aligned to the bottom, the button stands level with the input fields and not with the labels
    // above them.
    pixelRow->addWidget(m_lockButton, 0, Qt::AlignBottom);
    pixelRow->addWidget(
        labelled(m_theme, text("image_tools.resize.height", "高度"), m_heightField, QStringLiteral("px")), 1);
}

void ImageResizePage::buildPercentSlider()
{
    QList<PresetValue> percentPresets;
    // Each number serves as both caption and value, so 25 gives "25%" and 25.0. The values must
    // stay within the slider's range of 10 to 200.
    for (int value : {25, 50, 75, 100, 150})
        percentPresets << PresetValue{QString::number(value) + QLatin1Char('%'), double(value)};
    m_percentSlider = new SliderSettingTile(m_theme, {.label = text("image_tools.resize.scale_ratio", "缩放比例"),
                                                      .min = 10,
                                                      .max = 200,
                                                      .valueSuffix = QStringLiteral("%"),
                                                      .presets = percentPresets});
    connect(m_percentSlider, &SliderSettingTile::valueChanged, this,
            [this](double percent) { setScalePercent(percent); });
    m_percentSlider->setObjectName(MCPDebugKeys::resizePercent());
}

QWidget *ImageResizePage::buildPresetGrid()
{
    auto *presetGrid = new QWidget;
    // The presets wrap onto further rows when the panel is narrow.
    auto *presetLayout = new WrapLayout(presetGrid, 8, 8);
    presetLayout->setContentsMargins(0, 0, 0, 0);
    const QList<std::pair<QString, QString>> presets{
        {QStringLiteral("hd"), QStringLiteral("HD")},
        {QStringLiteral("fhd"), QStringLiteral("FHD")},
        {QStringLiteral("2k"), QStringLiteral("2K")},
        {QStringLiteral("4k"), QStringLiteral("4K")},
        {QStringLiteral("square"), text("image_tools.resize.square_preset", "正方形")},
        {QStringLiteral("avatar"), text("image_tools.resize.avatar_preset", "头像")}};
    // The chips and their ids are appended in pairs, so one index fits both lists; refresh()
    // relies on that when it marks the chosen chip.
    for (qsizetype i = 0; i < presets.size(); ++i) {
        const QString id = presets[i].first;
        // The caption, the click and the highlight all ask fromPreset() for the size, so they
        // cannot drift apart when a preset changes.
        const ImageResizeDimensions size = ImageResizeParameters::fromPreset(id);
        auto *chip =
            new QPushButton(QStringLiteral("%1\n%2×%3").arg(presets[i].second).arg(size.width).arg(size.height));
        chip->setObjectName(QStringLiteral("resize_preset_") + id);
        // A checkable button flips itself on a click, so pressing the chosen chip would clear it.
        // choosePreset() ends in refresh(), which sets the mark again from the actual size.
        chip->setCheckable(true);
        // Border and padding add up to 5 pixels in both states, 1 + 4 normally and 2 + 3 with
        // focus, so a chip does not change size when it gains the focus.
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 4px; "
                                           "background: transparent; color: %2; }"
                                           "QPushButton:checked { background: %3; border-color: %4; color: %5; }"
                                           // Its own sheet overrides the application's ring.
                                           "QPushButton:focus { border: 2px solid %4; padding: 3px; }")
                                .arg(cssColor(m_theme.divider.color), cssColor(m_theme.colorScheme.onSurface),
                                     cssColor(m_theme.colorScheme.primaryContainer),
                                     cssColor(m_theme.colorScheme.primary),
                                     cssColor(m_theme.colorScheme.onPrimaryContainer)));
        // The id is captured by value because the loop variable is gone by the time of the click.
        connect(chip, &QPushButton::clicked, this, [this, id] { choosePreset(id); });
        presetLayout->addWidget(chip);
        m_presetChips << chip;
        m_presetIds << id;
    }
    return presetGrid;
}

void ImageResizePage::buildQualityTiles()
{
    m_modeTile = new SelectSettingTile(
        m_theme, text("image_tools.resize.mode", "模式"),
        {{text("image_tools.resize.mode_fit", "适应"), QStringLiteral("fit"), QStringLiteral("fit_screen")},
         {text("image_tools.resize.mode_fill", "填充"), QStringLiteral("fill"), QStringLiteral("crop")},
         {text("image_tools.resize.mode_stretch", "拉伸"), QStringLiteral("stretch"), QStringLiteral("open_in_full")}},
        true, text("image_tools.resize.mode_hint", "如何处理比例不匹配"));
    // The mode is kept as the tile's string; apply() converts it with resizeModeFromSetting(), so
    // the option values above must be ones that function knows.
    connect(m_modeTile, &SelectSettingTile::valueChanged, this, [this](const QString &mode) {
        m_mode = mode;
        refresh();
    });
    m_qualityTile = new SliderSettingTile(m_theme, {.label = text("image_tools.resize.quality", "质量"),
                                                    .min = 10,
                                                    .max = 100,
                                                    .valueSuffix = QStringLiteral("%")});
    connect(m_qualityTile, &SliderSettingTile::valueChanged, this, [this](double value) {
        // The fraction is cut off, not rounded: 85.9 is stored as 85. The refresh() that follows
        // puts the tile on the stored whole number.
        m_quality = int(std::trunc(value));
        refresh();
    });
    m_limitSwitch = new SwitchSettingTile(
        m_theme, text("image_tools.resize.limit_file_size", "限制输出体积"),
        text("image_tools.resize.limit_file_size_hint", "优先调整编码质量；低于下限时追加合法填充元数据"));
    connect(m_limitSwitch, &SwitchSettingTile::valueChanged, this, [this](bool on) {
        m_sizeLimit = on;
        refresh();
    });
    m_limitSwitch->setObjectName(MCPDebugKeys::resizeLimitFileSize());
    m_limitFields = new QWidget;
    auto *limitRow = new QHBoxLayout(m_limitFields);
    limitRow->setContentsMargins(0, 0, 0, 0);
    // Neither limit field has an edit handler. apply() reads both texts when the user starts the
    // run, so a half-typed range raises no warning before that.
    m_minimumField = digitsField({}, m_limitFields);
    m_minimumField->setObjectName(MCPDebugKeys::resizeMinFileSizeKib());
    m_maximumField = digitsField({}, m_limitFields);
    m_maximumField->setObjectName(MCPDebugKeys::resizeMaxFileSizeKib());
    limitRow->addWidget(labelled(m_theme, text("image_tools.resize.minimum_file_size", "最小体积"), m_minimumField,
                                 QStringLiteral("KiB")));
    limitRow->addWidget(labelled(m_theme, text("image_tools.resize.maximum_file_size", "最大体积"), m_maximumField,
                                 QStringLiteral("KiB")));
}

void ImageResizePage::buildOutputTiles()
{
    m_outputTile =
        new SelectSettingTile(m_theme, text("image_tools.common.output_location", "输出位置"),
                              {{text("image_tools.common.same_directory", "原目录"), QStringLiteral("same"), {}},
                               {text("image_tools.common.custom", "自定义"), QStringLiteral("custom"), {}}});
    // Choosing "custom" only reveals the folder button. The folder itself is asked for when that
    // button is pressed or, if still empty, by apply().
    connect(m_outputTile, &SelectSettingTile::valueChanged, this, [this](const QString &mode) {
        m_outputLocation = mode;
        refresh();
    });
    m_outputTile->setObjectName(MCPDebugKeys::resizeOutputMode());
    m_folderRow = new QPushButton;
    m_folderRow->setObjectName(MCPDebugKeys::resizeOutputDir());
    m_folderRow->setIcon(AppIcons::icon(QStringLiteral("folder"), m_theme.colorScheme.primary, 18));
    connect(m_folderRow, &QPushButton::clicked, this, [this] { fireAndForget(chooseOutputFolder()); });
    m_suffixField = new QLineEdit(m_suffix);
    m_suffixField->setObjectName(MCPDebugKeys::resizeSuffix());
    // The placeholder is only a hint in an empty field; m_suffix then holds an empty string, not
    // this text.
    m_suffixField->setPlaceholderText(QStringLiteral("_resized"));
    // Only the stored suffix changes here, and refresh() shows it nowhere, so no redraw is needed.
    connect(m_suffixField, &QLineEdit::textEdited, this, [this](const QString &text) { m_suffix = text; });
}

// Compares widths only, so a height changed on its own does not move the figure. Going from 1920
// to 1280 gives 66.67, shown as "67%". The early return avoids a division by zero while no picture
// has been measured.
QString ImageResizePage::scaleBadgeText() const
{
    if (m_sourceWidth == 0)
        return QStringLiteral("100%");
    return QString::number(std::lround(double(m_targetWidth) / m_sourceWidth * 100)) + QLatin1Char('%');
}

QString ImageResizePage::scaleBadgeRole() const
{
    if (m_sourceWidth == 0)
        return QStringLiteral("neutral");
    const double percent = double(m_targetWidth) / m_sourceWidth * 100;
    if (percent < 100)
        return QStringLiteral("success");
    if (percent > 100)
        return QStringLiteral("warning");
    return QStringLiteral("neutral");
}

QCoro::Task<> ImageResizePage::pickFile()
{
    QPointer<ImageResizePage> self(this);
    auto pick = pickImageFile(resizeExtensions());
    const std::optional<QString> path = co_await pick;
    // The page may have been closed while the dialog was open, and a cancelled dialog gives no
    // path; either way there is nothing to load.
    if (!self || !path)
        co_return;
    auto load = loadFile(*path, QFileInfo(*path).fileName());
    co_await load;
}

// Goes through the paths in order and loads one picture: the first supported file, or the first
// one found in a folder. Dropping a text file, an empty folder and a PNG therefore loads the PNG.
// The list is taken by value, since the signal's own argument does not outlive the first wait.
QCoro::Task<> ImageResizePage::handleDroppedPaths(QStringList paths)
{
    QPointer<ImageResizePage> self(this);
    for (const QString &path : paths) {
        if (ImageFolderScanner::isFile(path) && ImageFolderScanner::hasExtension(path, resizeExtensions())) {
            auto load = loadFile(path, lastPathSegment(path));
            co_await load;
            co_return;
        }
        if (ImageFolderScanner::isDirectory(path)) {
            // The scan runs in the background so that a large folder does not freeze the window.
            // The lambda holds its own copy of the path.
            auto scan = awaitOutcome(
                runInBackground([path] { return ImageFolderScanner::scan(path, resizeExtensions(), false); }), {});
            const Outcome<QStringList> scanned = co_await scan;
            // An unreadable folder is passed over like an empty one.
            const QStringList found = scanned ? *scanned : QStringList();
            if (!self)
                co_return;
            if (!found.isEmpty()) {
                auto load = loadFile(found.constFirst(), lastPathSegment(found.constFirst()));
                co_await load;
                co_return;
            }
        }
    }
    // Reached only when no path led to a picture; the successful branches have returned before.
    if (self)
        m_container.notifier(appFeedbackProvider)
            .warning(i18n::tr(&m_container, QStringLiteral("image_tools.common.no_supported_images"),
                              QStringLiteral("没有找到支持的图片文件")));
}

// Measures the picture and makes it the current selection. The selection is changed only after the
// measuring, so the previous picture stays in place until then.
QCoro::Task<> ImageResizePage::loadFile(QString path, QString name)
{
    QPointer<ImageResizePage> self(this);
    // This check comes before the ticket is raised, so a path that is no file leaves a load
    // already under way undisturbed.
    if (!QFileInfo(path).isFile())
        co_return;
    // Only the newest load may change the page. If picture A holds ticket 1 and B starts with
    // ticket 2 while A is still being measured, A finds 1 ≠ 2 on its return and stops.
    // clearSelection() raises the number for the same reason.
    const quint64 ticket = ++m_loadTicket;
    const ImageResizeService *service = m_container.read(imageResizeServiceProvider);
    auto measure = service->dimensions(path);
    const std::optional<ImageDimensions> size = co_await measure;
    if (!self || ticket != m_loadTicket)
        co_return;
    m_selectedPath = path;
    m_selectedName = name;
    // A picture that cannot be measured still opens, with 1920×1080 assumed, which keeps the
    // source width above zero for the scale badge.
    m_sourceWidth = size ? size->width : 1920;
    m_sourceHeight = size ? size->height : 1080;
    // Target and source start out equal, so the badge shows a neutral "100%", and a size left from
    // the picture before does not carry over.
    m_targetWidth = m_sourceWidth;
    m_targetHeight = m_sourceHeight;
    m_scalePercent = 100;
    syncFields();
    refresh();
    auto *area = findChild<QWidget *>(MCPDebugKeys::resizePreviewArea());
    // Blanks the area at once, so the old picture is not seen under the new name while the preview
    // loads.
    static_cast<ResizePreviewArea *>(area)->setImage({}, false);
    // The preview is not waited for, so the settings can be used while it is still being read.
    fireAndForget(showPreviewOf(QPointer<QWidget>(area), path));
}

void ImageResizePage::onWidthEdited(const QString &text)
{
    onSizeEdited(text, true);
}

void ImageResizePage::onHeightEdited(const QString &text)
{
    onSizeEdited(text, false);
}

// Takes over a typed width or height. Empty text, "0" and numbers too large for 64 bits, such as
// twenty nines, are ignored, and the last valid size stays in force.
void ImageResizePage::onSizeEdited(const QString &text, bool width)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value <= 0)
        return;
    // The lock state and the current other side go in along with the typed value, and both sides
    // of the result are stored, so either may change.
    const ImageResizeDimensions next =
        width ? ImageResizeParameters::fromWidth(double(value), m_sourceWidth, m_sourceHeight, m_targetHeight,
                                                 m_aspectLocked)
              : ImageResizeParameters::fromHeight(double(value), m_sourceWidth, m_sourceHeight, m_targetWidth,
                                                  m_aspectLocked);
    m_targetWidth = next.width;
    m_targetHeight = next.height;
    m_scalePercent = next.percent;
    // Unlocked, the fields stay as typed; locked, the other one follows.
    if (m_aspectLocked)
        syncFields();
    refresh();
}

// Turning the lock on keeps the width and recomputes the height from the source ratio; turning it
// off changes no size. With a source width of 0 there is no ratio yet, so only the flag flips.
void ImageResizePage::toggleAspectLock()
{
    m_aspectLocked = !m_aspectLocked;
    if (m_aspectLocked && m_sourceWidth > 0) {
        const ImageResizeDimensions next =
            ImageResizeParameters::fromWidth(m_targetWidth, m_sourceWidth, m_sourceHeight, m_targetHeight, true);
        m_targetHeight = next.height;
        m_scalePercent = next.percent;
    }
    syncFields();
    refresh();
}

// Switches only the visible control. The target size stays as it was, so the user can go back and
// forth without losing it.
void ImageResizePage::setUnit(const QString &unit)
{
    m_unit = unit;
    syncFields();
    refresh();
}

// Both sides are computed from the source and not from the current target, so dragging the slider
// back and forth does not pile up rounding errors. The percentage stored is the one returned,
// which the slider then shows.
void ImageResizePage::setScalePercent(double percent)
{
    const ImageResizeDimensions next = ImageResizeParameters::fromPercent(m_sourceWidth, m_sourceHeight, percent);
    m_targetWidth = next.width;
    m_targetHeight = next.height;
    m_scalePercent = next.percent;
    syncFields();
    refresh();
}

// Takes the preset's width and height as they are, even with the ratio locked. The scale mode
// decides what happens when the picture has other proportions.
void ImageResizePage::choosePreset(const QString &id)
{
    const ImageResizeDimensions size = ImageResizeParameters::fromPreset(id);
    m_targetWidth = size.width;
    m_targetHeight = size.height;
    syncFields();
    refresh();
}

// Raising the ticket stops a load still being measured from bringing a picture back after the
// removal. The empty path is what refresh() and apply() take as "nothing selected"; the other
// settings are kept for the next picture.
void ImageResizePage::clearSelection()
{
    ++m_loadTicket;
    m_selectedPath.clear();
    m_selectedName.clear();
    refresh();
}

// Writes the target size into both fields. It also replaces an emptied or zero field, which
// onSizeEdited() had ignored, with the last valid number. Kept apart from refresh() so that a
// redraw does not overwrite what is being typed.
void ImageResizePage::syncFields()
{
    setFieldText(m_widthField, QString::number(m_targetWidth));
    setFieldText(m_heightField, QString::number(m_targetHeight));
}

// Returns nothing: apply() looks at m_customFolder afterwards to learn whether a folder was
// chosen. Cancelling leaves the earlier folder in place.
QCoro::Task<> ImageResizePage::chooseOutputFolder()
{
    QPointer<ImageResizePage> self(this);
    auto pick = pickOutputFolder(m_customFolder);
    const std::optional<QString> folder = co_await pick;
    if (self && folder) {
        m_customFolder = *folder;
        refresh();
    }
}

// Checks first and runs afterwards: the size range, then the folder, then the request. Until
// m_processing is set, each early return leaves nothing to undo.
QCoro::Task<> ImageResizePage::apply()
{
    QPointer<ImageResizePage> self(this);
    // Stops a second run here, whatever state the button is in, since refresh() keeps it enabled
    // during a run.
    if (m_selectedPath.isEmpty() || m_processing)
        co_return;
    std::optional<ImageResizeFileSizeRange> range;
    if (m_sizeLimit) {
        try {
            // fromKiB() reports a range it cannot accept by throwing, which ends in a warning that
            // leaves the typed text in place to be corrected.
            range = ImageResizeFileSizeRange::fromKiB(m_minimumField->text(), m_maximumField->text());
        } catch (const std::exception &) {
            m_container.notifier(appFeedbackProvider)
                .warning(i18n::tr(&m_container, QStringLiteral("image_tools.resize.invalid_file_size_range"),
                                  QStringLiteral("请填写有效的文件体积范围，且最小值不能大于最大值")));
            co_return;
        }
    }
    if (m_outputLocation == QLatin1String("custom") && m_customFolder.isEmpty()) {
        auto pick = chooseOutputFolder();
        co_await pick;
        // Asks again about everything that may have changed while the dialog was open: the page
        // may be closed, the dialog cancelled, or another run started.
        if (!self || m_customFolder.isEmpty() || m_processing)
            co_return;
    }
    // Nothing waits between the last check and this line, so two runs cannot both get past it.
    m_processing = true;
    refresh();
    // The request copies the settings now, so what the user changes during the run counts only for
    // the next one.
    ImageResizeRequest request;
    request.suffix = m_suffix;
    request.inputPath = m_selectedPath;
    if (range) {
        request.maxFileSize = range->maximumBytes;
        request.minFileSize = range->minimumBytes;
    }
    request.mode = resizeModeFromSetting(m_mode);
    // The output path is set only for a custom folder; for "same" it stays unset and the service
    // is left to place the file.
    if (m_outputLocation == QLatin1String("custom") && !m_customFolder.isEmpty())
        request.outputPath =
            QDir(m_customFolder)
                .filePath(LiteOutputFileTarget::fileNameFromInput(std::nullopt, m_selectedPath, m_suffix));
    request.quality = m_quality;
    request.height = m_targetHeight;
    request.width = m_targetWidth;
    const ImageResizeService *service = m_container.read(imageResizeServiceProvider);
    auto work = service->resize(request);
    auto ending = image_tool_operation::outcomeOf(std::move(work));
    // Success and failure both come back as values, so the reset of m_processing below is reached
    // either way and the button does not stay stuck on its busy label.
    const auto [result, failure] = co_await ending;
    if (!self)
        co_return;
    m_processing = false;
    refresh();
    AppFeedbackNotifier &feedback = m_container.notifier(appFeedbackProvider);
    if (result) {
        // The size is shown in KiB with one decimal, so 1536 bytes read "1.5"; a result without a
        // size counts as 0.
        const double kib = double(result->fileSize.value_or(0)) / 1024;
        feedback.success(i18n::tr(&m_container, QStringLiteral("image_tools.resize.output_size"),
                                  QStringLiteral("输出尺寸 {width}×{height}，文件体积 {size} KiB"),
                                  {{QStringLiteral("width"), result->width.value_or(m_targetWidth)},
                                   {QStringLiteral("height"), result->height.value_or(m_targetHeight)},
                                   {QStringLiteral("size"), QString::number(kib, 'f', 1)}}),
                         {.title = i18n::tr(&m_container, QStringLiteral("image_tools.resize.complete_title"),
                                            QStringLiteral("图片调整完成"))});
    } else {
        // The reason is sought in three steps: the text for an unreadable picture, else the
        // general cause, else a fixed sentence, so the message does not end in a blank.
        QString error = PictureFailure::unreadableText(m_container, failure, m_selectedName)
                            .value_or(PictureFailure::cause(m_container, failure));
        if (error.isEmpty())
            error = i18n::tr(&m_container, QStringLiteral("image_tools.common.decode_failed"),
                             QStringLiteral("无法解析图片"));
        feedback.localFailure(i18n::tr(&m_container, QStringLiteral("image_tools.resize.process_failed"),
                                       QStringLiteral("处理失败: {error}"), {{QStringLiteral("error"), error}}));
    }
}

// Brings the widgets in line with the members and changes no setting itself, so it may be called
// after any change and as often as needed. It leaves the texts in the size, limit and suffix
// fields alone, because the user may be typing there.
void ImageResizePage::refresh()
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    const bool selected = !m_selectedPath.isEmpty();
    m_body->setCurrentIndex(selected ? 1 : 0);
    m_nameLabel->setText(m_selectedName.isEmpty() ? QStringLiteral("image.jpg") : m_selectedName);
    m_originalLabel->setText(i18n::tr(
        &m_container, QStringLiteral("image_tools.resize.original_size"), QStringLiteral("原始尺寸: {width}x{height}"),
        {{QStringLiteral("width"), m_sourceWidth}, {QStringLiteral("height"), m_sourceHeight}}));
    const QString target = QStringLiteral("%1 × %2").arg(m_targetWidth).arg(m_targetHeight);
    m_outputBadge->setText(QStringLiteral("→ ") + target);
    m_targetLabel->setText(target);
    const QString role = scaleBadgeRole();
    const QColor badge = role == QLatin1String("success")   ? status.success
                         : role == QLatin1String("warning") ? status.warning
                                                            : status.neutral;
    m_scaleBadge->setText(scaleBadgeText());
    m_scaleBadge->setProperty("role", role);
    // The colour is written into the sheet itself, so the sheet has to be set again whenever the
    // role or the theme colours differ.
    m_scaleBadge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 8px; "
                                               "padding: 4px 8px; font-weight: bold; }")
                                    .arg(cssColor(badge)));

    m_unitTile->setValue(m_unit);
    m_pixelFields->setVisible(m_unit == QLatin1String("px"));
    m_percentSlider->setVisible(m_unit == QLatin1String("%"));
    // Set even while the slider is hidden, so it shows the right percentage as soon as the unit
    // changes.
    m_percentSlider->setValue(m_scalePercent);
    m_lockButton->setIcon(AppIcons::icon(m_aspectLocked ? QStringLiteral("link") : QStringLiteral("link_off"),
                                         m_aspectLocked ? m_theme.colorScheme.primary : status.neutral, 20));
    m_lockButton->setToolTip(m_aspectLocked
                                 ? i18n::tr(&m_container, QStringLiteral("image_tools.resize.tooltip_unlock_ratio"),
                                            QStringLiteral("解锁比例"))
                                 : i18n::tr(&m_container, QStringLiteral("image_tools.resize.tooltip_lock_ratio"),
                                            QStringLiteral("锁定比例")));
    for (qsizetype i = 0; i < m_presetChips.size(); ++i) {
        const ImageResizeDimensions size = ImageResizeParameters::fromPreset(m_presetIds[i]);
        // A chip is marked by comparing sizes, not by remembering a click, so typing a preset's
        // exact numbers marks it and changing either side clears it.
        m_presetChips[i]->setChecked(size.width == m_targetWidth && size.height == m_targetHeight);
    }
    m_modeTile->setValue(m_mode);
    m_qualityTile->setValue(m_quality);
    m_limitSwitch->setValue(m_sizeLimit);
    m_limitFields->setVisible(m_sizeLimit);
    m_outputTile->setValue(m_outputLocation);
    m_folderRow->setVisible(m_outputLocation == QLatin1String("custom"));
    m_folderRow->setText(m_customFolder.isEmpty()
                             ? i18n::tr(&m_container, QStringLiteral("image_tools.common.select_output_dir_empty"),
                                        QStringLiteral("选择输出目录"))
                             : m_customFolder);

    // Without a picture there is nothing to apply, so the layout gets no bar. The page remains the
    // owner and can hand over the same bar again.
    m_layout->setBottomBar(selected ? m_bottomBar : nullptr);
    auto t = [this](const char *key, const char *fallback) {
        return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    m_bottomBar->setOptions({.label = m_processing ? t("image_tools.layout.processing", "处理中...")
                                                   : t("image_tools.resize.apply", "应用更改"),
                             .icon = QStringLiteral("check"),
                             .enabled = true,
                             .isLoading = m_processing});
}
