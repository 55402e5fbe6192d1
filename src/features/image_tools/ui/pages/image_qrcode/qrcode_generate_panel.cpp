/*
 * Builds the settings column of the generate tab: content, style, error correction, logo and
 * output. Edits are not stored as settings here; they go out as signals, and setState() writes the
 * owner's state back into the controls. That makes a loop for the content field, which setState()
 * breaks by leaving an equal text alone and by blocking signals when it does replace it. The build
 * methods create the controls setState() writes to, so they must all have run before its first
 * call.
 */
#include "features/image_tools/ui/pages/image_qrcode/qrcode_generate_panel.h"

#include "core/debug/keys/image_tools.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_settings_sections.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_texts.h"
#include "features/image_tools/ui/widgets/output_folder_row.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "features/image_tools/ui/widgets/settings_panel.h"

#include <QtGui/QPainter>
#include <QtGui/QTextCursor>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace {

// A small ring for the save button while it works.
QIcon busyRing(const QColor &colour)
{
    // 36 real pixels at ratio 2 make 18 logical ones, and the painter works in the logical size.
    // The circle spans 2 to 16 and its pen adds 1 on each side, so it ends at 17 and is not
    // clipped.
    QPixmap pixmap(36, 36);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = colour;
    track.setAlphaF(0.3);
    painter.setPen(QPen(track, 2));
    painter.drawEllipse(QRectF(2, 2, 14, 14));
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This one starts
    // at twelve o'clock (90) and runs a third of the circle clockwise (-120). It is a still
    // picture, not an animation.
    painter.drawArc(QRectF(2, 2, 14, 14), 90 * 16, -120 * 16);
    return QIcon(pixmap);
}

// Chips that wrap onto further rows; the row asks for the height its chips
// need at its width, which scroll areas honour where a height-for-width
// layout alone is not enough.
class WrappingRow final : public QWidget
{
public:
    WrappingRow()
        : m_layout(new WrapLayout(this, 8, 8))
    {
    }

    WrapLayout *wrap() const { return m_layout; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // A narrower row breaks into more lines and so asks for more height. The new height may
        // cause another resize, but at the same width the result is the same, so this settles.
        setMinimumHeight(m_layout->heightForWidth(width()));
    }

private:
    WrapLayout *m_layout;
};

} // namespace

// The style and logo sections report through callbacks and the level section through a signal; all
// of them are passed on as signals of this panel, so the owner connects to one object only.
QrcodeGeneratePanel::QrcodeGeneratePanel(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::qrcodeGeneratePanel());
    m_style = new QrcodeStyleSection(
        container, theme, [this](const QColor &colour) { Q_EMIT foregroundChosen(colour); },
        [this](const QColor &colour) { Q_EMIT backgroundChosen(colour); });
    m_level = new QrcodeLevelSection(container, theme);
    connect(m_level, &QrcodeLevelSection::levelChosen, this, &QrcodeGeneratePanel::levelChosen);
    m_logo = new QrcodeLogoSection(
        container, theme, [this] { Q_EMIT pickLogoRequested(); }, [this] { Q_EMIT removeLogoRequested(); },
        [this](double fraction) { Q_EMIT logoSizeChanged(fraction); });
    // The order of this list is the order of the sections. Building it also creates the content
    // field, the chips and the output controls.
    const QList<QWidget *> sections{buildContentSection(container, theme), m_style, m_level, m_logo,
                                    buildOutputSection(container, theme)};
    auto *panel = new SettingsPanel(theme, qrText(container, "image_tools.qrcode.settings_title", "二维码设置"),
                                    sections, nullptr, this);
    // The scrolling list never gets less height than its rows need, or the
    // rows would be squeezed into each other.
    if (auto *list = panel->findChild<QWidget *>(MCPDebugKeys::settingsPanelContent()))
        list->layout()->setSizeConstraint(QLayout::SetMinimumSize);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(panel);
}

QrcodeGeneratePanel::~QrcodeGeneratePanel() = default;

// One entry per chip: a name for lookup, a translation key with its fallback, an icon and the text
// to insert. The WiFi entry is the usual network code form, with placeholder words for the network
// name (S) and the password (P) that the user has to replace.
QList<QrcodeGeneratePanel::QuickFill> QrcodeGeneratePanel::quickFills()
{
    return {{QStringLiteral("url"), QStringLiteral("image_tools.qrcode.type_url"), QStringLiteral("网址"),
             QStringLiteral("link"), QStringLiteral("https://")},
            {QStringLiteral("email"), QStringLiteral("image_tools.qrcode.type_email"), QStringLiteral("邮箱"),
             QStringLiteral("email"), QStringLiteral("mailto:")},
            {QStringLiteral("phone"), QStringLiteral("image_tools.qrcode.type_phone"), QStringLiteral("电话"),
             QStringLiteral("phone"), QStringLiteral("tel:")},
            {QStringLiteral("wifi"), QStringLiteral("image_tools.qrcode.type_wifi"), QStringLiteral("WiFi"),
             QStringLiteral("wifi"), QStringLiteral("WIFI:S:网络名;T:WPA;P:密码;;")}};
}

// Finds a chip by its short name: "url" matches the object name "qrcode_quick_url". An unknown
// name gives nullptr, so callers must check.
QPushButton *QrcodeGeneratePanel::quickFill(const QString &name) const
{
    for (QPushButton *chip : m_quickFills) {
        if (chip->objectName() == QStringLiteral("qrcode_quick_") + name)
            return chip;
    }
    return nullptr;
}

QWidget *QrcodeGeneratePanel::buildContentSection(ProviderContainer &container, const ThemeData &theme)
{
    auto *field = new QWidget;
    auto *column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QString label = qrText(container, "image_tools.qrcode.content_label", "内容");
    column->addWidget(
        makeTextLabel(label, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, field));
    m_content = new QPlainTextEdit(field);
    m_content->setObjectName(MCPDebugKeys::qrcodeContentField());
    m_content->setAccessibleName(label);
    m_content->setPlaceholderText(qrText(container, "image_tools.qrcode.content_hint", "输入网址、文字或其他内容"));
    // Tab moves on to the next control instead of typing a tab, so keyboard users can leave the
    // field.
    m_content->setTabChangesFocus(true);
    // Long addresses have no spaces to break at. As the horizontal scroll bar is off, they must be
    // allowed to break anywhere.
    m_content->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Three lines show; longer content scrolls.
    const int lines = m_content->fontMetrics().lineSpacing() * 3;
    // With a line spacing of 17 and a document margin of 4 this is 51 + 8 + 8 = 67 pixels.
    m_content->setFixedHeight(lines + 2 * int(m_content->document()->documentMargin()) + 8);
    // Fires for changes made by code as well as by typing. The chips depend on that, while
    // setState() has to block it.
    connect(m_content, &QPlainTextEdit::textChanged, this, [this] { Q_EMIT contentEdited(m_content->toPlainText()); });
    column->addWidget(m_content);

    auto *chips = new WrappingRow;
    WrapLayout *wrap = chips->wrap();
    for (const QuickFill &fill : quickFills()) {
        auto *chip = new QPushButton(i18n::tr(&container, fill.key, fill.fallback), chips);
        chip->setObjectName(QStringLiteral("qrcode_quick_") + fill.name);
        chip->setIcon(AppIcons::icon(fill.icon, theme.colorScheme.primary, 16));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 4px 10px; "
                                           "background: transparent; color: %2; }")
                                .arg(cssColor(theme.divider.color), cssColor(theme.colorScheme.onSurface)));
        // The click comes long after the loop, when the temporary list behind fill is gone, so the
        // lambda needs its own copy of the text.
        const QString text = fill.text;
        connect(chip, &QPushButton::clicked, this, [this, text] {
            m_content->setPlainText(text); // reports through textChanged
            m_content->moveCursor(QTextCursor::End);
        });
        wrap->addWidget(chip);
        m_quickFills << chip;
    }
    column->addWidget(chips);
    return new SettingsSection(theme, qrText(container, "image_tools.qrcode.content", "二维码内容"),
                               QStringLiteral("text_snippet"), {field});
}

QWidget *QrcodeGeneratePanel::buildOutputSection(ProviderContainer &container, const ThemeData &theme)
{
    m_size = new SliderSettingTile(theme, {.label = qrText(container, "image_tools.qrcode.image_size", "图片大小"),
                                           .min = 100,
                                           .max = 1000,
                                           .valueSuffix = QStringLiteral("px")});
    // The slider reports a double, the signal carries whole pixels: 512.9 is sent as 512.
    connect(m_size, &SliderSettingTile::valueChanged, this,
            [this](double value) { Q_EMIT sizeChanged(int(std::trunc(value))); });
    m_size->setObjectName(MCPDebugKeys::qrcodeSizeTile());
    // Each option pairs the label shown with the lower-case value that is sent out and that
    // setState() hands back.
    m_format = new SelectSettingTile(theme, qrText(container, "image_tools.batch_qrcode.output_format", "输出格式"),
                                     {{QStringLiteral("PNG"), QStringLiteral("png"), {}},
                                      {QStringLiteral("JPG"), QStringLiteral("jpg"), {}},
                                      {QStringLiteral("SVG"), QStringLiteral("svg"), {}}});
    connect(m_format, &SelectSettingTile::valueChanged, this,
            [this](const QString &format) { Q_EMIT formatChosen(format); });
    m_format->setObjectName(MCPDebugKeys::qrcodeFormatTile());
    m_folder = new OutputFolderRow(theme, qrText(container, "image_tools.common.select_output_dir", "选择输出目录"));
    connect(m_folder, &QPushButton::clicked, this, [this] { Q_EMIT pickFolderRequested(); });
    // Both captions are looked up now and kept, because setState() has no container to translate
    // with.
    m_saveText = qrText(container, "image_tools.qrcode.save_qrcode", "保存二维码");
    m_savingText = qrText(container, "image_tools.qrcode.saving", "保存中...");
    m_save = makeFilledButton(m_saveText, QStringLiteral("save"), theme);
    m_save->setObjectName(MCPDebugKeys::qrcodeSave());
    m_save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_save->setMinimumHeight(44);
    connect(m_save, &QPushButton::clicked, this, &QrcodeGeneratePanel::saveRequested);
    return codeOutputSection(container, theme, {m_size}, {m_format, m_folder, m_save});
}

// Brings the controls in line with the state. The logo picture and its loading flag come
// separately, as they are not part of the state.
void QrcodeGeneratePanel::setState(const QrcodeGenerateState &state, const QImage &logo, bool logoLoading)
{
    // While the user types, the state usually comes back with the text already in the field.
    // Setting it again would throw the cursor to the end and clear the undo history.
    if (m_content->toPlainText() != state.content) {
        // Without the blocker, this replacement would be reported as an edit and sent back to the
        // owner.
        const QSignalBlocker blocker(m_content);
        m_content->setPlainText(state.content);
        m_content->moveCursor(QTextCursor::End);
    }
    m_style->setColors(state.foregroundColor, state.backgroundColor);
    // The level section is also told whether a logo is set, since a logo affects the level the
    // code is drawn with.
    m_level->setState(state.errorCorrectionLevel, state.logoPath.has_value());
    m_logo->setLogo(state.logoPath, logo, logoLoading, state.logoSize);
    m_size->setValue(state.qrSize);
    m_format->setValue(state.outputFormat);
    m_folder->setFolder(state.outputDir);
    // Nothing to save without content, and a running save must end before the next click. Only an
    // empty string counts as no content; spaces do not.
    m_save->setEnabled(!state.content.isEmpty() && !state.isSaving);
    m_save->setText(state.isSaving ? m_savingText : m_saveText);
    // The icon is made again on each call with the colour then held in m_theme.
    m_save->setIcon(state.isSaving ? busyRing(m_theme.colorScheme.onPrimary)
                                   : AppIcons::icon(QStringLiteral("save"), m_theme.colorScheme.onPrimary, 18));
}
