/*
 * Builds the watermark settings panel and turns what the user does in its controls into proposals
 * for the page. A control's signal goes through change(), which emits an edited copy of
 * m_settings; the panel's own copy changes in setSettings alone, so an edit takes hold when the
 * page pushes it back. setSettings then refreshes the present controls through pushValues, or
 * builds them anew when the mark's type has changed. Both panel kinds share the builders, but
 * their opacity and scale sliders count differently: percent on the single page, fractions on the
 * batch page, while the settings hold fractions for both.
 */
#include "features/image_tools/ui/pages/image_watermark/watermark_settings_panel.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/tappable_card.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/image_thumbnail_cache.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/pages/image_watermark/watermark_position_selector.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "features/image_tools/ui/widgets/settings_panel.h"
#include "features/image_tools/ui/widgets/tool_option_widgets.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabBar>

#include <cmath>

namespace {

// Each colour is opaque (alpha 0xFF): how far the mark shows through is the separate opacity
// value, which replaces a colour's own alpha when the settings are converted.
QList<QColor> swatches()
{
    return {QColor::fromRgba(0xFF000000), QColor::fromRgba(0xFFFFFFFF), QColor::fromRgba(0xFFF44336),
            QColor::fromRgba(0xFFFF9800), QColor::fromRgba(0xFFFFEB3B), QColor::fromRgba(0xFF4CAF50),
            QColor::fromRgba(0xFF2196F3), QColor::fromRgba(0xFF9C27B0)};
}

// Takes a fraction, so a slider that counts in percent must divide by 100 first. Rounding matters
// because many fractions have no exact binary form: 0.29 * 100 comes out just below 29 and would
// be cut to 28%.
std::optional<QString> roundedPercent(double fraction)
{
    return QString::number(std::lround(fraction * 100)) + QLatin1Char('%');
}

// The parameters are taken by value because they live on in the coroutine after the caller has
// returned. The QPointer turns null if the label is deleted while the image loads, and stillWanted
// tells whether the panel still waits for this path.
QCoro::Task<> loadThumbnail(QPointer<QLabel> target, QString path, std::function<bool()> stillWanted)
{
    auto load = ImageThumbnailCache::load(path);
    const std::optional<QImage> image = co_await load;
    // Both may have changed while the load was suspended, so they are asked here, before the label
    // is touched. The label comes first: a rebuilt panel has a new one, and the old one may be
    // gone.
    if (!target || !stillWanted())
        co_return;
    // Without an image the label stays as refreshImageBox left it, cleared. A label not laid out
    // yet can have a width or height of 0, and scaling to an empty size gives a null image, hence
    // the 1x1 floor.
    if (image)
        target->setPixmap(QPixmap::fromImage(
            image->scaled(target->size().expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace

WatermarkSettingsPanel::WatermarkSettingsPanel(ProviderContainer &container, const ThemeData &theme,
                                               WatermarkPanelKind kind, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(theme)
    , m_kind(kind)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::watermarkSettingsPanel());
    m_holder = new QVBoxLayout(this);
    m_holder->setContentsMargins(0, 0, 0, 0);
    m_holder->setSpacing(0);
    // Builds from the default settings, so the controls exist before the page's first setSettings.
    // That call reuses them for type "text" and builds anew for "image".
    rebuildSections();
}

WatermarkSettingsPanel::~WatermarkSettingsPanel() = default;

// Picks the key by the panel's kind. Callers whose wording exists for one kind pass an empty key
// for the other, so they must have branched on the kind already or be used by that kind alone.
QString WatermarkSettingsPanel::text(const char *singleKey, const char *batchKey, const char *fallback) const
{
    const char *key = m_kind == WatermarkPanelKind::single ? singleKey : batchKey;
    return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

// Edits a copy and leaves m_settings as it was. The page has to answer with setSettings before the
// next edit, because that one starts from m_settings again and would otherwise drop this change.
// The answer may arrive inside the emit and replace the controls, so a handler should do nothing
// with its sender after calling this.
void WatermarkSettingsPanel::change(const std::function<void(WatermarkSettings &)> &edit)
{
    WatermarkSettings next = m_settings;
    edit(next);
    Q_EMIT settingsEdited(next);
}

// Compares with m_builtType, the type the present controls were made for, since m_settings has
// just been overwritten. Both branches end in pushValues: rebuildSections calls it itself.
void WatermarkSettingsPanel::setSettings(const WatermarkSettings &settings)
{
    m_settings = settings;
    if (m_settings.type != m_builtType)
        rebuildSections();
    else
        pushValues();
}

// Reads the answer from the hint label, which refreshImageBox hides just when an image is chosen.
// isHidden tells of an explicit hide, so the result holds even while the whole panel is off
// screen. In text mode there is no box and the answer is false.
bool WatermarkSettingsPanel::showsChosenImage() const
{
    return m_imageBox && m_imageText && m_imageText->isHidden();
}

// The sections differ by type; a change of type builds the panel anew (from
// the tab bar's own signal, so the old one goes from the event loop).
void WatermarkSettingsPanel::rebuildSections()
{
    m_builtType = m_settings.type;
    // The old panel leaves the layout at once, though its deletion waits, so it takes no room
    // beside the new one.
    if (m_panel) {
        m_holder->removeWidget(m_panel);
        deleteWidgetLater(m_panel);
    }
    // These controls depend on the type, and the ones the new type does not build must read as
    // null for the checks in pushValues and refreshImageBox. The tabs, position, margin, output
    // and suffix pointers are not cleared because every rebuild assigns them again.
    m_text = nullptr;
    m_fontSize = nullptr;
    m_color = nullptr;
    m_opacity = nullptr;
    m_shadow = nullptr;
    m_imageBox = nullptr;
    m_imageIcon = m_imageText = m_imagePicture = nullptr;
    m_scale = nullptr;
    // The picture label will be a new, empty one. With the old path kept, refreshImageBox would
    // take the picture as already loaded and leave the label blank.
    m_thumbnailPath.reset();

    m_tabs = new QTabBar;
    m_tabs->setObjectName(MCPDebugKeys::watermarkTypeTabs());
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_tabs->addTab(text("image_tools.watermark.text", "image_tools.batch_watermark.text", "文字"));
    m_tabs->addTab(text("image_tools.watermark.image", "image_tools.batch_watermark.image", "图片"));
    // Set before the two signals are connected, so building the tabs proposes no edit.
    m_tabs->setCurrentIndex(m_settings.isImageMode() ? 1 : 0);
    // A click beside the tabs reports -1 and is ignored. A click on a tab can be followed by
    // currentChanged for the same move; once the page has pushed the new type back, the comparison
    // in the handler below finds nothing left to change, so there is no second edit.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index < 0)
            return;
        const QString type = index == 0 ? QStringLiteral("text") : QStringLiteral("image");
        if (type != m_settings.type)
            change([type](WatermarkSettings &s) { s.type = type; });
    });
    // Keys also move the tab; the type follows the tab whichever way it moved.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        const QString type = index == 1 ? QStringLiteral("image") : QStringLiteral("text");
        if (index >= 0 && type != m_settings.type)
            change([type](WatermarkSettings &s) { s.type = type; });
    });

    QList<QWidget *> sections;
    if (m_settings.isImageMode()) {
        sections << buildImageSection();
    } else {
        sections << buildTextSection() << buildStyleSection();
    }
    // On the batch page the opacity tile already sits in the style or image section. A section
    // here as well would point m_opacity at a second tile, and the first would get no more values
    // from pushValues.
    if (m_kind == WatermarkPanelKind::single)
        sections << buildOpacitySection();
    sections << buildPositionSection() << buildOutputSection();
    auto *panel = new SettingsPanel(
        m_theme, text("image_tools.watermark.settings_title", "image_tools.batch_watermark.settings_title", "水印设置"),
        sections, m_tabs, this);
    // The list takes its minimum size from its sections, so a short panel cannot squash them, also
    // after arrangeMargins has given the image box another height.
    if (auto *list = panel->findChild<QWidget *>(MCPDebugKeys::settingsPanelContent()))
        list->layout()->setSizeConstraint(QLayout::SetMinimumSize);
    m_panel = panel;
    m_holder->addWidget(panel);
    // The sliders, the colour, the switch and the output row were built without their current
    // values; this fills them in.
    pushValues();
    // The new margin row starts stacked and the image box at a provisional height, and a rebuild
    // at an unchanged width need not bring a resize event.
    arrangeMargins();
}

QWidget *WatermarkSettingsPanel::buildTextSection()
{
    // No character is refused while typing. The helper line tells of the limit that
    // watermarkTextDrawable applies when a run wants to write the mark.
    m_text = new ControlledSettingTextField(
        m_theme, m_settings.text,
        {.label = text("image_tools.watermark.text_content", "image_tools.batch_watermark.text_content", "水印内容"),
         .hint = text("image_tools.watermark.text_hint", "image_tools.batch_watermark.text_hint", "输入水印文字"),
         .suffix = {},
         .helper = text("image_tools.watermark.text_limit_hint", "image_tools.batch_watermark.text_limit_hint",
                        "提示：中文等字符用系统中文字体绘制，无法绘制的字符（如表情）不会写入")});
    connect(m_text, &ControlledSettingTextField::textChanged, this,
            [this](const QString &value) { change([value](WatermarkSettings &s) { s.text = value; }); });
    m_text->setObjectName(MCPDebugKeys::watermarkTextField());
    return new SettingsSection(
        m_theme, text("image_tools.watermark.text_content", "image_tools.batch_watermark.text_content", "水印文字"),
        QStringLiteral("text_fields"), {m_text});
}

// The settings hold a fraction for both kinds. The single slider runs 10 to 100 and divides by 100
// on the way out, so 70 is stored as 0.7; the batch slider runs 0.1 to 1.0 and stores its value as
// it is, its 9 divisions making steps of (1.0 - 0.1) / 9 = 0.1. pushValues does the reverse and
// must change together with this.
SliderSettingTile *WatermarkSettingsPanel::makeOpacityTile()
{
    const QString label = text("image_tools.watermark.opacity", "image_tools.batch_watermark.opacity", "透明度");
    SliderSettingTile *tile = nullptr;
    if (m_kind == WatermarkPanelKind::single) {
        tile = new SliderSettingTile(m_theme, {.label = label, .min = 10, .max = 100, .valueFormatter = [](double v) {
                                                   return roundedPercent(v / 100);
                                               }});
        connect(tile, &SliderSettingTile::valueChanged, this,
                [this](double value) { change([value](WatermarkSettings &s) { s.opacity = value / 100; }); });
    } else {
        tile = new SliderSettingTile(
            m_theme, {.label = label, .min = 0.1, .max = 1.0, .divisions = 9, .valueFormatter = roundedPercent});
        connect(tile, &SliderSettingTile::valueChanged, this,
                [this](double value) { change([value](WatermarkSettings &s) { s.opacity = value; }); });
    }
    tile->setObjectName(MCPDebugKeys::watermarkOpacityTile());
    return tile;
}

QWidget *WatermarkSettingsPanel::buildStyleSection()
{
    const bool single = m_kind == WatermarkPanelKind::single;
    m_fontSize = new SliderSettingTile(
        m_theme, {.label = text("image_tools.watermark.font_size", "image_tools.batch_watermark.font_size", "字体大小"),
                  .min = 12,
                  .max = 72,
                  .valueSuffix = QStringLiteral("px")});
    // Stored just as the slider reports it, fractions included; wholeFontSize makes it a whole
    // size at conversion.
    connect(m_fontSize, &SliderSettingTile::valueChanged, this,
            [this](double value) { change([value](WatermarkSettings &s) { s.fontSize = value; }); });
    m_fontSize->setObjectName(MCPDebugKeys::watermarkFontSizeTile());
    m_color = new ColorPickerTile(&m_container, m_theme,
                                  single ? text("image_tools.watermark.font_color", "", "字体颜色")
                                         : text("", "image_tools.batch_watermark.font_color", "文字颜色"),
                                  swatches());
    connect(m_color, &ColorPickerTile::colorChanged, this,
            [this](const QColor &colour) { change([colour](WatermarkSettings &s) { s.textColor = colour; }); });
    m_color->setObjectName(MCPDebugKeys::watermarkColorTile());
    m_shadow = new SwitchSettingTile(
        m_theme, text("image_tools.watermark.text_shadow", "image_tools.batch_watermark.text_shadow", "文字阴影"),
        single ? text("image_tools.watermark.shadow_visibility", "", "增加可见性")
               : text("", "image_tools.watermark.shadow_hint", "添加阴影增强可读性"));
    connect(m_shadow, &SwitchSettingTile::valueChanged, this,
            [this](bool on) { change([on](WatermarkSettings &s) { s.shadow = on; }); });
    m_shadow->setObjectName(MCPDebugKeys::watermarkShadowTile());
    QList<QWidget *> children{m_fontSize, m_color};
    // The batch page has no opacity section, so the tile goes between the colour and the shadow
    // here, and below the scale in image mode.
    if (!single) {
        m_opacity = makeOpacityTile();
        children << m_opacity;
    }
    children << m_shadow;
    return new SettingsSection(m_theme,
                               single ? text("image_tools.watermark.font_style", "", "字体样式")
                                      : text("", "image_tools.batch_watermark.style_settings", "样式设置"),
                               single ? QStringLiteral("font_download") : QStringLiteral("style"), children);
}

// A tap on the box asks the page for a file; the chosen path comes back through setSettings. The
// box holds an icon, a hint and a picture label, and refreshImageBox decides which of them show.
QWidget *WatermarkSettingsPanel::buildImageSection()
{
    const bool single = m_kind == WatermarkPanelKind::single;
    m_imageBox = new TappableCard([this] { Q_EMIT pickWatermarkImageRequested(); });
    m_imageBox->setObjectName(MCPDebugKeys::watermarkImageBox());
    m_imageBox->setCursor(Qt::PointingHandCursor);
    // The selector must equal the object name set above. It keeps the border on the box itself; a
    // rule without a selector would also reach the labels inside.
    m_imageBox->setStyleSheet(QStringLiteral("#watermark_image_box { border: 1px solid %1; border-radius: 12px; }")
                                  .arg(cssColor(m_theme.divider.color)));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_imageBox->setSizePolicy(policy);
    m_imageBox->setFixedHeight(150); // about 16:9 at the panel's width; kept by resizeEvent
    auto *column = new QVBoxLayout(m_imageBox);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    column->addStretch();
    const QColor secondary = ThemeDataVisualX::semantic(m_theme).textSecondary;
    m_imageIcon = makeIconLabel(QStringLiteral("add_photo_alternate"), secondary, 32, m_imageBox);
    m_imageIcon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_imageIcon);
    m_imageText =
        makeTextLabel(single ? text("image_tools.watermark.select_watermark_image_btn", "", "选择水印图片")
                             : text("", "image_tools.batch_watermark.watermark_image_select", "点击选择水印图片"),
                      m_theme.textTheme.bodySmall, secondary, m_imageBox);
    m_imageText->setObjectName(MCPDebugKeys::watermarkImageHint());
    m_imageText->setAlignment(Qt::AlignCenter);
    m_imageText->setWordWrap(true);
    // Room for two wrapped lines, with 2 pixels to spare, so a long translation cannot push the
    // icon out of the fixed-height box.
    m_imageText->setMaximumHeight(m_imageText->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(m_imageText);
    m_imagePicture = new QLabel(m_imageBox);
    m_imagePicture->setObjectName(MCPDebugKeys::watermarkImagePicture());
    m_imagePicture->setAlignment(Qt::AlignCenter);
    // A label with a pixmap asks for the pixmap's size. Ignoring that lets the box decide the
    // label's size, to which loadThumbnail scales the picture.
    m_imagePicture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_imagePicture->hide();
    // Stretch 1 against the spacers' 0 gives a shown picture the spare height. While it is hidden
    // the spacers share that height and centre the icon and hint.
    column->addWidget(m_imagePicture, 1);
    column->addStretch();
    // Lets presses on the icon, hint or picture reach the card beneath. It has to run after the
    // last child is made, since it covers just those that exist now.
    for (QWidget *child : m_imageBox->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    const QString label =
        text("image_tools.watermark.watermark_size", "image_tools.batch_watermark.watermark_size", "水印大小");
    // As with the opacity, the stored scale is a fraction: the single slider's 20 becomes 0.2. The
    // batch steps are (0.5 - 0.05) / 9 = 0.05, so the three presets fall on steps.
    if (single) {
        m_scale = new SliderSettingTile(m_theme, {.label = label, .min = 5, .max = 50, .valueFormatter = [](double v) {
                                                      return roundedPercent(v / 100);
                                                  }});
        connect(m_scale, &SliderSettingTile::valueChanged, this,
                [this](double value) { change([value](WatermarkSettings &s) { s.scale = value / 100; }); });
    } else {
        m_scale = new SliderSettingTile(
            m_theme,
            {.label = label,
             .min = 0.05,
             .max = 0.5,
             .divisions = 9,
             .valueFormatter = roundedPercent,
             .presets = {{QStringLiteral("10%"), 0.1}, {QStringLiteral("20%"), 0.2}, {QStringLiteral("30%"), 0.3}}});
        connect(m_scale, &SliderSettingTile::valueChanged, this,
                [this](double value) { change([value](WatermarkSettings &s) { s.scale = value; }); });
    }
    m_scale->setObjectName(MCPDebugKeys::watermarkScaleTile());
    QList<QWidget *> children{m_imageBox, m_scale};
    if (!single) {
        m_opacity = makeOpacityTile();
        children << m_opacity;
    }
    return new SettingsSection(
        m_theme,
        text("image_tools.watermark.watermark_image", "image_tools.batch_watermark.watermark_image", "水印图片"),
        QStringLiteral("image"), children);
}

// For the single page alone, hence the empty batch key.
QWidget *WatermarkSettingsPanel::buildOpacitySection()
{
    m_opacity = makeOpacityTile();
    return new SettingsSection(m_theme, text("image_tools.watermark.opacity", "", "透明度"), QStringLiteral("opacity"),
                               {m_opacity});
}

QWidget *WatermarkSettingsPanel::buildPositionSection()
{
    m_position = new WatermarkPositionSelector(&m_container, m_theme);
    connect(m_position, &WatermarkPositionSelector::positionClicked, this,
            [this](const QString &key) { change([key](WatermarkSettings &s) { s.position = key; }); });
    m_margins = new QWidget;
    m_marginRow = new QBoxLayout(QBoxLayout::TopToBottom, m_margins);
    m_marginRow->setContentsMargins(0, 0, 0, 0);
    m_marginRow->setSpacing(12);
    // Makes one margin field and appends it to the row. The handler keeps its own copy of
    // horizontal, as it runs long after this call has ended.
    auto field = [this](bool horizontal) {
        const QString label = horizontal ? text("image_tools.watermark.horizontal_margin",
                                                "image_tools.batch_watermark.horizontal_margin", "水平边距")
                                         : text("image_tools.watermark.vertical_margin",
                                                "image_tools.batch_watermark.vertical_margin", "垂直边距");
        auto *edit = new ControlledSettingTextField(
            m_theme, QString::number(horizontal ? m_settings.marginX : m_settings.marginY),
            {.label = label, .hint = {}, .suffix = QStringLiteral("px"), .helper = {}}, true);
        connect(edit, &ControlledSettingTextField::textChanged, this, [this, horizontal](const QString &value) {
            // A cleared or non-numeric field still gives a margin, 20, so there is a usable number
            // to store whatever is typed.
            const int margin = WatermarkValues::marginFromText(value);
            change([horizontal, margin](WatermarkSettings &s) { (horizontal ? s.marginX : s.marginY) = margin; });
        });
        edit->setObjectName(horizontal ? MCPDebugKeys::watermarkMarginX() : QStringLiteral("watermark_margin_y"));
        m_marginRow->addWidget(edit, 1);
        return edit;
    };
    // The order of these calls is the order in the row: horizontal first, on the left or on top.
    m_marginX = field(true);
    m_marginY = field(false);
    return new SettingsSection(
        m_theme, text("image_tools.watermark.watermark_position", "image_tools.batch_watermark.position", "水印位置"),
        QStringLiteral("place"), {m_position, m_margins});
}

// The mode is an ordinary edit, but the folder is requested from the page. Like the mark picture's
// path, outputDir is a value the panel does not edit itself; it arrives through setSettings.
QWidget *WatermarkSettingsPanel::buildOutputSection()
{
    m_output =
        new OutputLocationRow(m_container, m_theme, QStringLiteral("image_tools.common.select_output_dir_empty"));
    connect(m_output, &OutputLocationRow::modeChanged, this,
            [this](const QString &mode) { change([mode](WatermarkSettings &s) { s.outputMode = mode; }); });
    connect(m_output, &OutputLocationRow::chooseFolderRequested, this, [this] { Q_EMIT pickOutputFolderRequested(); });
    m_output->setObjectName(MCPDebugKeys::watermarkOutputRow());
    // Both kinds share this key, so it is looked up directly and not through text().
    m_suffix = new ControlledSettingTextField(
        m_theme, m_settings.suffix,
        {.label =
             i18n::tr(&m_container, QStringLiteral("image_tools.effects.file_suffix"), QStringLiteral("文件名后缀")),
         .hint = QStringLiteral("_watermarked"),
         .suffix = {},
         .helper = {}});
    connect(m_suffix, &ControlledSettingTextField::textChanged, this,
            [this](const QString &value) { change([value](WatermarkSettings &s) { s.suffix = value; }); });
    m_suffix->setObjectName(MCPDebugKeys::watermarkSuffixField());
    // A notice of the written file leaves where the next one goes in view.
    for (QWidget *control : std::initializer_list<QWidget *>{m_output, m_suffix})
        AppFeedbackListener::keepClearOfNotices(control);
    return new SettingsSection(
        m_theme,
        i18n::tr(&m_container, QStringLiteral("image_tools.common.output_settings"), QStringLiteral("输出设置")),
        QStringLiteral("folder_open"), {m_output, m_suffix});
}

// Writes m_settings into the controls. Those that depend on the type are checked for null; the
// position, margins, output row and suffix exist in every build and are used unchecked.
void WatermarkSettingsPanel::pushValues()
{
    const bool single = m_kind == WatermarkPanelKind::single;
    {
        // Moving the tab emits currentChanged; blocked here, a pushed type does not enter the edit
        // handler again. The block ends with these braces.
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(m_settings.isImageMode() ? 1 : 0);
    }
    if (m_text)
        m_text->setValue(m_settings.text);
    if (m_fontSize)
        m_fontSize->setValue(m_settings.fontSize);
    if (m_color)
        m_color->setColor(m_settings.textColor);
    if (m_shadow)
        m_shadow->setValue(m_settings.shadow);
    // Back to the slider's own unit: a stored 0.7 is 70 on the single page and stays 0.7 on the
    // batch page. The scale below follows the same rule.
    if (m_opacity)
        m_opacity->setValue(single ? m_settings.opacity * 100 : m_settings.opacity);
    if (m_scale)
        m_scale->setValue(single ? m_settings.scale * 100 : m_settings.scale);
    m_position->setPosition(m_settings.position);
    m_marginX->setValue(QString::number(m_settings.marginX));
    m_marginY->setValue(QString::number(m_settings.marginY));
    m_output->setState(m_settings.outputMode, m_settings.outputDir);
    m_suffix->setValue(m_settings.suffix);
    refreshImageBox();
}

void WatermarkSettingsPanel::refreshImageBox()
{
    if (!m_imageBox)
        return;
    const bool chosen = m_settings.watermarkImage.has_value();
    m_imageText->setVisible(!chosen);
    if (!chosen) {
        m_imageIcon->setPixmap(AppIcons::pixmap(QStringLiteral("add_photo_alternate"),
                                                ThemeDataVisualX::semantic(m_theme).textSecondary, 32));
        m_imageIcon->show();
        m_imagePicture->hide();
        // Forgetting the path makes a load still under way unwanted, and lets the same file load
        // afresh if it is chosen again.
        m_thumbnailPath.reset();
        return;
    }
    if (m_kind == WatermarkPanelKind::single) {
        // Only a check mark: the single page never shows the mark picture here.
        m_imageIcon->setPixmap(
            AppIcons::pixmap(QStringLiteral("check_circle"), ThemeDataVisualX::statusVisual(m_theme).success, 40));
        m_imageIcon->show();
        m_imagePicture->hide();
        return;
    }
    m_imageIcon->hide();
    m_imagePicture->show();
    // pushValues comes here after each pushed change, so without this check moving a slider would
    // reload the picture every time. The path is noted before loading starts, so one that gave no
    // image is not tried again until it changes or is reset.
    if (m_thumbnailPath == m_settings.watermarkImage)
        return;
    m_thumbnailPath = m_settings.watermarkImage;
    m_imagePicture->clear();
    const QString path = *m_thumbnailPath;
    // The load may outlast the panel, so the callback holds a guarded pointer. Comparing paths
    // drops late results: if A is still loading when B is chosen, m_thumbnailPath is B and A's
    // picture is discarded.
    QPointer<WatermarkSettingsPanel> self(this);
    fireAndForget(loadThumbnail(m_imagePicture, path, [self, path] { return self && self->m_thumbnailPath == path; }));
}

void WatermarkSettingsPanel::arrangeMargins()
{
    if (!m_marginRow)
        return;
    // Side by side from 600 wide, one above the other below that; the panel's
    // list has 16 on each side.
    const int room = std::max(0, width() - 32);
    // A panel 632 wide leaves 600 and puts the fields side by side; at 631 it leaves 599 and they
    // are stacked.
    const QBoxLayout::Direction direction = AppLayoutConstraints::isCompact(room) ? QBoxLayout::TopToBottom
                                                                                  : QBoxLayout::LeftToRight;
    if (m_marginRow->direction() != direction)
        m_marginRow->setDirection(direction);
    // Keeps the box near 16:9 by whole-number division: room 300 gives 2700 / 16 = 168. Narrow
    // panels stop at 60, as room 68 would give just 38. With no room yet, the height from
    // buildImageSection stays.
    if (m_imageBox && room > 0)
        m_imageBox->setFixedHeight(std::max(60, room * 9 / 16));
}

void WatermarkSettingsPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeMargins();
}
