/*
 * Builds the style, level and logo sections of the QR settings, plus a helper that makes an output
 * section. Each section wraps its tiles in a SettingsSection and is refreshed from outside through
 * setColors, setState or setLogo. User edits go back through the callbacks given to the style and
 * logo constructors, or through the levelChosen signal. A logo ties two sections together only by
 * way of the caller, which has to tell the level section about it with withLogo.
 */
#include "features/image_tools/ui/pages/image_qrcode/qrcode_settings_sections.h"

#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/tappable_card.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_texts.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "features/image_tools/ui/widgets/settings_panel.h"

#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

namespace {

// Without margins and spacing the wrapper widgets add no gap of their own around the
// SettingsSection inside.
QVBoxLayout *bareColumn(QWidget *owner)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace

// Both callbacks must be callable, as they are connected directly with no test for an empty
// function. With this widget as the context, the connections end when it is destroyed.
QrcodeStyleSection::QrcodeStyleSection(ProviderContainer &container, const ThemeData &theme,
                                       std::function<void(const QColor &)> onForeground,
                                       std::function<void(const QColor &)> onBackground, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::qrcodeStyleSection());
    m_foreground = new ColorPickerTile(
        &container, theme, qrText(container, "image_tools.qrcode.foreground_color", "前景色"), foregroundPresets());
    connect(m_foreground, &ColorPickerTile::colorChanged, this, std::move(onForeground));
    m_foreground->setObjectName(MCPDebugKeys::qrcodeForegroundTile());
    m_background = new ColorPickerTile(
        &container, theme, qrText(container, "image_tools.qrcode.background_color", "背景色"), backgroundPresets());
    connect(m_background, &ColorPickerTile::colorChanged, this, std::move(onBackground));
    m_background->setObjectName(MCPDebugKeys::qrcodeBackgroundTile());
    bareColumn(this)->addWidget(
        new SettingsSection(theme, qrText(container, "image_tools.qrcode.style_settings", "样式设置"),
                            QStringLiteral("palette"), {m_foreground, m_background}, {}, false, true, this));
}

QrcodeStyleSection::~QrcodeStyleSection() = default;

void QrcodeStyleSection::setColors(const QColor &foreground, const QColor &background)
{
    m_foreground->setColor(foreground);
    m_background->setColor(background);
}

// The values are 0xAARRGGBB, so the leading FF makes each preset opaque. The first one, black,
// equals the default foreground in QrcodeGenerateState.
QList<QColor> QrcodeStyleSection::foregroundPresets()
{
    return {QColor::fromRgba(0xFF000000), QColor::fromRgba(0xFFFFFFFF), QColor::fromRgba(0xFFF44336),
            QColor::fromRgba(0xFFFF9800), QColor::fromRgba(0xFFFFEB3B), QColor::fromRgba(0xFF4CAF50),
            QColor::fromRgba(0xFF2196F3), QColor::fromRgba(0xFF9C27B0)};
}

// White comes first and equals the default background in QrcodeGenerateState. The others are light
// tints.
QList<QColor> QrcodeStyleSection::backgroundPresets()
{
    return {QColor::fromRgba(0xFFFFFFFF), QColor::fromRgba(0xFFF5F5F5), QColor::fromRgba(0xFFFFF9C4),
            QColor::fromRgba(0xFFE1F5FE), QColor::fromRgba(0xFFE8F5E9), QColor::fromRgba(0xFFFCE4EC)};
}

QrcodeLevelSection::QrcodeLevelSection(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(theme)
{
    // rebuild makes new widgets from m_theme long after construction, so the member has to follow
    // theme changes.
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::qrcodeLevelSection());
    // rebuild adds the section to this layout, so the layout has to exist before the first call.
    m_holder = bareColumn(this);
    rebuild();
}

QrcodeLevelSection::~QrcodeLevelSection() = default;

// The rebuild comes first because it replaces m_tile, and the value must go to the new tile. With
// "M" and a logo the tile shows H. When the logo goes, the caller passes "M" again and the tile
// returns to it, as nothing here stores the level.
void QrcodeLevelSection::setState(const QString &level, bool withLogo)
{
    if (withLogo != m_withLogo) {
        m_withLogo = withLogo;
        rebuild();
    }
    m_tile->setValue(withLogo ? QStringLiteral("H") : level);
}

// Empty when rebuild found no label carrying the subtitle's text.
QString QrcodeLevelSection::subtitle() const
{
    return m_subtitle ? m_subtitle->text() : QString();
}

// isHidden() is used because isVisible() would also be false while the surrounding page is not on
// screen.
bool QrcodeLevelSection::showsLogoNote() const
{
    return m_note && !m_note->isHidden();
}

// The section's subtitle is fixed when it is made, so a change of the logo
// state replaces the section.
void QrcodeLevelSection::rebuild()
{
    // The old section is hidden at once because deleteLater waits for the event loop, and until
    // then it would still be drawn beside the new one.
    if (m_section) {
        m_holder->removeWidget(m_section);
        m_section->hide();
        m_section->deleteLater();
    }
    const QString label = qrText(m_container, "image_tools.qrcode.error_correction", "纠错级别");
    // The letter is the value that setState sets and levelChosen carries. The percentage, roughly
    // how much damage the level can repair, is only shown.
    const QList<SelectOption> options{{QStringLiteral("L (7%)"), QStringLiteral("L"), {}},
                                      {QStringLiteral("M (15%)"), QStringLiteral("M"), {}},
                                      {QStringLiteral("Q (25%)"), QStringLiteral("Q"), {}},
                                      {QStringLiteral("H (30%)"), QStringLiteral("H"), {}}};
    m_tile = new SelectSettingTile(m_theme, label, options, true);
    // Values are held back while a logo is set, so the forced H cannot overwrite the level the
    // user chose.
    connect(m_tile, &SelectSettingTile::valueChanged, this, [this](const QString &value) {
        if (!m_withLogo)
            Q_EMIT levelChosen(value);
    });
    m_tile->setObjectName(MCPDebugKeys::qrcodeLevelTile());
    QList<QWidget *> children{m_tile};
    // The note belonged to the section being replaced, so the pointer is cleared and set again
    // only if a logo needs the note.
    m_note = nullptr;
    if (m_withLogo) {
        // Dimmed and deaf to input: the level is H while a logo is set.
        auto *dim = new QGraphicsOpacityEffect(m_tile);
        dim->setOpacity(0.5);
        m_tile->setGraphicsEffect(dim);
        m_tile->setEnabled(false);
        m_note = makeTextLabel(qrText(m_container, "image_tools.qrcode.error_correction_logo_hint",
                                      "添加 Logo 后自动使用最高纠错级别以确保可扫描"),
                               m_theme.textTheme.bodySmall, ThemeDataVisualX::semantic(m_theme).textSecondary);
        m_note->setObjectName(MCPDebugKeys::qrcodeLevelLogoNote());
        QFont font = m_note->font();
        font.setPixelSize(12);
        m_note->setFont(font);
        m_note->setWordWrap(true);
        children << m_note;
    }
    const QString subtitle =
        m_withLogo ? qrText(m_container, "image_tools.qrcode.error_correction_hint", "使用 Logo 时自动设为最高级别 H")
                   : qrText(m_container, "image_tools.qrcode.error_correction_desc", "级别越高，容错能力越强");
    m_section = new SettingsSection(m_theme, label, QStringLiteral("security"), children, subtitle, false, true, this);
    m_subtitle = nullptr;
    // SettingsSection is given the subtitle as plain text, so its label is found by comparing
    // texts. If several labels match, the last one found is kept.
    for (QLabel *candidate : m_section->findChildren<QLabel *>()) {
        if (candidate->text() == subtitle)
            m_subtitle = candidate;
    }
    m_holder->addWidget(m_section);
}

// The box holds two pages, empty and filled, and setLogo picks the page. The three callbacks may
// be empty; each is tested before it is called.
QrcodeLogoSection::QrcodeLogoSection(ProviderContainer &container, const ThemeData &theme, std::function<void()> onPick,
                                     std::function<void()> onRemove, std::function<void(double)> onSizeChanged,
                                     QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::qrcodeLogoSection());
    const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
    m_box = new TappableCard([this, onPick = std::move(onPick), onRemove = std::move(onRemove)] {
        // A tap on a filled box removes the logo, on an empty one picks one.
        if (m_filled->isVisible()) {
            if (onRemove)
                onRemove();
        } else if (onPick) {
            onPick();
        }
    });
    m_box->setObjectName(MCPDebugKeys::qrcodeLogoBox());
    m_box->setCursor(Qt::PointingHandCursor);
    // The style is bound to the id qrcode_logo_box, so the border depends on the box keeping that
    // object name.
    m_box->setStyleSheet(QStringLiteral("#qrcode_logo_box { border: 1px solid %1; border-radius: 12px; }")
                             .arg(cssColor(theme.divider.color)));
    // setLogo casts the box's layout back to QStackedLayout without a check, so the box has to
    // keep this kind of layout.
    auto *stack = new QStackedLayout(m_box);
    m_empty = new QWidget(m_box);
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setSpacing(4);
    emptyColumn->addStretch();
    emptyColumn->addWidget(makeIconLabel(QStringLiteral("add_photo_alternate"), semantic.textSecondary, 28, m_empty), 0,
                           Qt::AlignHCenter);
    QLabel *add = makeTextLabel(qrText(container, "image_tools.qrcode.add_logo", "添加 Logo"),
                                theme.textTheme.bodySmall, semantic.textSecondary, m_empty);
    add->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(add);
    emptyColumn->addStretch();
    stack->addWidget(m_empty);
    m_filled = new QWidget(m_box);
    auto *filledColumn = new QVBoxLayout(m_filled);
    filledColumn->setContentsMargins(0, 0, 0, 0);
    m_thumbnail = new QLabel(m_filled);
    m_thumbnail->setObjectName(MCPDebugKeys::qrcodeLogoThumbnail());
    m_thumbnail->setFixedSize(80, 80);
    m_thumbnail->setAlignment(Qt::AlignCenter);
    filledColumn->addWidget(m_thumbnail, 0, Qt::AlignCenter);
    // The close mark sits on the thumbnail's top right corner.
    QLabel *close = makeIconLabel(QStringLiteral("cancel"), theme.colorScheme.error, 20, m_thumbnail);
    close->setObjectName(MCPDebugKeys::qrcodeLogoClose());
    // The thumbnail is 80 wide and the mark 20, so x = 80 - 20 = 60 puts it flush with the right
    // edge.
    close->move(60, 0);
    stack->addWidget(m_filled);
    // Lets clicks on the icons, texts and close mark fall through to the box, so a tap anywhere on
    // it counts. The loop has to follow the creation of both pages, because a child added later
    // would catch the mouse itself.
    for (QWidget *child : m_box->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_size = new SliderSettingTile(theme, {.label = qrText(container, "image_tools.qrcode.logo_size", "Logo大小"),
                                           .min = 10,
                                           .max = 30,
                                           .valueSuffix = QStringLiteral("%")});
    // The slider works in percent and the callback in fractions: 25 is reported as 0.25. setLogo
    // converts the other way.
    connect(m_size, &SliderSettingTile::valueChanged, this, [onSizeChanged = std::move(onSizeChanged)](double value) {
        if (onSizeChanged)
            onSizeChanged(value / 100);
    });
    m_size->setObjectName(MCPDebugKeys::qrcodeLogoSizeTile());
    m_section = new SettingsSection(theme, qrText(container, "image_tools.qrcode.center_logo", "中心 Logo"),
                                    QStringLiteral("add_photo_alternate"), {m_box, m_size}, {}, true, false, this);
    bareColumn(this)->addWidget(m_section);
    // Starts in the empty state, with the low box and the size slider hidden. It needs the box,
    // both pages and the slider, so it comes last.
    setLogo(std::nullopt, {}, false, 0.2);
}

QrcodeLogoSection::~QrcodeLogoSection() = default;

QWidget *QrcodeLogoSection::logoBox() const
{
    return m_box;
}

bool QrcodeLogoSection::showsBrokenImage() const
{
    return m_broken;
}

// The path decides whether there is a logo, and the image only what the thumbnail shows: nothing
// while loading, a broken-image icon if the picture is still null after loading, otherwise the
// scaled picture.
void QrcodeLogoSection::setLogo(const std::optional<QString> &path, const QImage &thumbnail, bool loading,
                                double fraction)
{
    auto *stack = static_cast<QStackedLayout *>(m_box->layout());
    stack->setCurrentWidget(path ? m_filled : m_empty);
    // 120 leaves 20 above and below the thumbnail of 80. The empty page needs only 80.
    m_box->setFixedHeight(path ? 120 : 80);
    m_box->setToolTip(path.value_or(QString()));
    m_broken = path && !loading && thumbnail.isNull();
    if (!path || loading) {
        m_thumbnail->clear();
    } else if (m_broken) {
        m_thumbnail->setPixmap(
            AppIcons::pixmap(QStringLiteral("broken_image"), ThemeDataVisualX::statusVisual(m_theme).neutral, 80));
    } else {
        // The aspect ratio is kept, so a picture of 400 by 200 becomes 80 by 40, centred in the
        // label.
        m_thumbnail->setPixmap(
            QPixmap::fromImage(thumbnail.scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    // The size means something only with a logo, so the slider is hidden without one. Its value is
    // still set, so it is right when the slider appears.
    m_size->setVisible(path.has_value());
    m_size->setValue(fraction * 100);
}

// The controls appear in list order, those from above first and those from keptInView after them.
// Only the second group is registered with AppFeedbackListener. The section is made without a
// parent, so the caller has to place it in a widget or layout that will own it.
SettingsSection *codeOutputSection(ProviderContainer &container, const ThemeData &theme, const QList<QWidget *> &above,
                                   const QList<QWidget *> &keptInView)
{
    for (QWidget *control : keptInView)
        AppFeedbackListener::keepClearOfNotices(control);
    return new SettingsSection(theme, qrText(container, "image_tools.common.output_settings", "输出设置"),
                               QStringLiteral("output"), above + keptInView);
}
