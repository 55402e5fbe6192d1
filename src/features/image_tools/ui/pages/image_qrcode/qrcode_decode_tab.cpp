/*
 * Builds the decode tab and shows whatever state it is handed; it decodes nothing itself. The
 * constructor builds an upload card and a result card, each around a stack of pages, and their
 * clicks and drops leave only as signals. setState() brings the answer back: it picks a page in
 * both stacks, stores the picture and redraws it. Pages are chosen by index, so the order in which
 * the build methods add them must match the numbers used in setState() and the getters. A resize
 * runs arrange() and showPicture() again, because the direction of the panels and the side of the
 * picture depend on the width.
 */
#include "features/image_tools/ui/pages/image_qrcode/qrcode_decode_tab.h"

#include "core/debug/keys/image_tools.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/tappable_card.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_texts.h"
#include "features/image_tools/ui/widgets/nested_drop_area.h"

#include <QtCore/QUrl>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>

#include <algorithm>

namespace {

// Wraps a page so that it scrolls vertically when the card is too low for it. The scroll area
// takes ownership of content, which is why callers create it without a parent. The centring comes
// from the page's own stretches: a page with a stretch above and below sits in the middle, one
// with only a trailing stretch stays at the top.
QScrollArea *centredScroll(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page grow to the size of the viewport; without this it would keep its own size and
    // its stretches would have no room to share out.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without a transparent background on the scroll area and its page, they could paint over the
    // fill of the card behind them.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(content);
    return scroll;
}

// An icon above a wrapped line of text, held in the middle by the stretches at both ends.
QWidget *decodeIconOverText(const QString &icon, const QString &text, const ThemeData &theme, QWidget *parent)
{
    const QColor colour = ThemeDataVisualX::semantic(theme).textSecondary;
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setSpacing(10);
    column->addStretch();
    column->addWidget(makeIconLabel(icon, colour, 40, box), 0, Qt::AlignHCenter);
    QLabel *label = makeTextLabel(text, theme.textTheme.bodyMedium, colour, box);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    column->addStretch();
    return box;
}

// The rule is bound to an object name, so the border and fill stay on the card and are not
// inherited by the labels and buttons inside. The widget must carry exactly this name. A theme
// without a valid card fill falls back to the surface colour.
QString cardStyle(const QString &name, const ThemeData &theme)
{
    const QColor fill = theme.card.fill.isValid() ? theme.card.fill : theme.colorScheme.surface;
    return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
        .arg(name, cssColor(fill), cssColor(theme.divider.color));
}

} // namespace

// The panels must go into the row in this order, since arrange() addresses them as 0 (upload) and
// 1 (result). The stretches given here are set again by arrange(), which is called once so that
// direction and margins are right before the first resize.
QrcodeDecodeTab::QrcodeDecodeTab(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::qrcodeDecodeTab());
    m_row = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_row->addWidget(buildUploadPanel(container, theme), 3);
    m_row->addWidget(buildResultPanel(container, theme), 2);
    arrange();
}

QrcodeDecodeTab::~QrcodeDecodeTab() = default;

bool QrcodeDecodeTab::isOpenableLink(const QString &text)
{
    // The text comes from a picture: besides the prefix it must really be a
    // web address with a host, not some "httpfoo:" handler.
    if (!text.startsWith(QLatin1String("http")))
        return false;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

// Makes the card with its two pages and returns the drop area around it, so the drop area is what
// goes into the row, while m_uploadArea stays the card whose width pictureSide() measures.
QWidget *QrcodeDecodeTab::buildUploadPanel(ProviderContainer &container, const ThemeData &theme)
{
    const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
    // The callback does not ask which page is up: it requests a pick whether the card shows the
    // prompt or a picture.
    auto *area = new TappableCard([this] { Q_EMIT pickRequested(); });
    m_uploadArea = area;
    area->setObjectName(MCPDebugKeys::qrcodeDecodeUpload());
    area->setCursor(Qt::PointingHandCursor);
    area->setStyleSheet(cardStyle(area->objectName(), theme));
    m_uploadStack = new QStackedWidget(area);

    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(20, 20, 20, 20);
    emptyColumn->setSpacing(12);
    emptyColumn->addStretch();
    emptyColumn->addWidget(makeIconLabel(QStringLiteral("qr_code_scanner"), theme.colorScheme.primary, 56, empty), 0,
                           Qt::AlignHCenter);
    QLabel *title =
        makeTextLabel(qrText(container, "image_tools.qrcode.decode_drop_hint", "拖放或选择包含二维码的图片"),
                      theme.textTheme.titleMedium, theme.colorScheme.onSurface, empty);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    emptyColumn->addWidget(title);
    // Named by its prompt in both states: a picture in it shows no text.
    area->setAccessibleName(title->text());
    QLabel *formats =
        makeTextLabel(qrText(container, "image_tools.drop_zone.supported_formats", "支持 JPG、PNG、WebP 格式"),
                      theme.textTheme.bodySmall, semantic.textSecondary, empty);
    formats->setAlignment(Qt::AlignCenter);
    formats->setWordWrap(true);
    emptyColumn->addWidget(formats);
    m_select = makeFilledButton(qrText(container, "image_tools.common.select_image", "选择图片"),
                                QStringLiteral("image"), theme, empty);
    m_select->setObjectName(MCPDebugKeys::qrcodeDecodeSelect());
    // The button sends the same signal as a tap on the card, so the receiver needs one handler for
    // both.
    connect(m_select, &QPushButton::clicked, this, &QrcodeDecodeTab::pickRequested);
    emptyColumn->addWidget(m_select, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    // Page 0, shown while the state has no image path.
    m_uploadStack->addWidget(centredScroll(empty, m_uploadStack));

    auto *shown = new QWidget;
    auto *shownColumn = new QVBoxLayout(shown);
    shownColumn->setContentsMargins(20, 20, 20, 20);
    shownColumn->setSpacing(12);
    shownColumn->addStretch();
    // Gets its size and content from showPicture(), not here, because both depend on the width of
    // the card and on the loaded picture.
    m_pictureLabel = new QLabel(shown);
    m_pictureLabel->setObjectName(MCPDebugKeys::qrcodeDecodePicture());
    m_pictureLabel->setAlignment(Qt::AlignCenter);
    shownColumn->addWidget(m_pictureLabel, 0, Qt::AlignHCenter);
    m_reselect = makeTextButton(qrText(container, "image_tools.qrcode.reselect_image", "重新选择"),
                                QStringLiteral("refresh"), theme.colorScheme.primary, shown);
    m_reselect->setObjectName(MCPDebugKeys::qrcodeDecodeReselect());
    connect(m_reselect, &QPushButton::clicked, this, &QrcodeDecodeTab::reselectRequested);
    shownColumn->addWidget(m_reselect, 0, Qt::AlignHCenter);
    shownColumn->addStretch();
    // Page 1, shown as soon as the state has an image path, even if the picture is still loading
    // or cannot be shown.
    m_uploadStack->addWidget(centredScroll(shown, m_uploadStack));

    auto *areaLayout = new QVBoxLayout(area);
    // Keeps the stack off the card's 1px border. pictureSide() subtracts the same pixel on the
    // left and right, so change the two together.
    areaLayout->setContentsMargins(1, 1, 1, 1);
    areaLayout->addWidget(m_uploadStack);
    m_dropArea = new NestedDropArea(area);
    connect(m_dropArea, &NestedDropArea::filesDropped, this, &QrcodeDecodeTab::filesDropped);
    m_dropArea->setObjectName(MCPDebugKeys::qrcodeDecodeDropArea());
    return m_dropArea;
}

// Fills m_resultStack with page 0 (hint), page 1 (decoding) and page 2 (text and buttons).
// setState(), resultView() and shownText() all rely on these numbers.
QWidget *QrcodeDecodeTab::buildResultPanel(ProviderContainer &container, const ThemeData &theme)
{
    auto *panel = new QFrame;
    m_resultPanel = panel;
    panel->setObjectName(MCPDebugKeys::qrcodeDecodeResult());
    panel->setStyleSheet(cardStyle(panel->objectName(), theme));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(makeIconLabel(QStringLiteral("text_snippet"), theme.colorScheme.primary, 20, panel));
    QLabel *title = makeTextLabel(qrText(container, "image_tools.qrcode.decode_result", "识别结果"),
                                  theme.textTheme.titleSmall, theme.colorScheme.onSurface, panel);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    column->addLayout(header);

    m_resultStack = new QStackedWidget(panel);
    m_resultStack->addWidget(decodeIconOverText(
        QStringLiteral("info_outline"),
        qrText(container, "image_tools.qrcode.decode_empty_hint", "选择图片后将显示识别结果"), theme, m_resultStack));

    auto *decoding = new QWidget;
    auto *decodingColumn = new QVBoxLayout(decoding);
    decodingColumn->addStretch();
    auto *ring = new QProgressBar(decoding);
    // An empty range makes Qt show a busy indicator instead of a percentage, as the progress of a
    // decode is not known here.
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedSize(120, 6);
    decodingColumn->addWidget(ring, 0, Qt::AlignHCenter);
    QLabel *decodingText = makeTextLabel(qrText(container, "image_tools.qrcode.decoding", "正在识别..."),
                                         theme.textTheme.bodyMedium, ThemeDataVisualX::semantic(theme).textSecondary,
                                         decoding);
    decodingText->setAlignment(Qt::AlignCenter);
    decodingColumn->addWidget(decodingText);
    decodingColumn->addStretch();
    m_resultStack->addWidget(decoding);

    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(12);
    auto *box = new QFrame(content);
    box->setObjectName(MCPDebugKeys::qrcodeDecodeTextBox());
    // The selector is written out here while the object name comes from the debug key. If the two
    // differ, the box loses its fill and rounded corners.
    box->setStyleSheet(QStringLiteral("#qrcode_decode_text_box { background: %1; border-radius: 8px; }")
                           .arg(cssColor(ThemeDataVisualX::semantic(theme).surfaceMuted)));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    m_text = new QLabel(box);
    m_text->setObjectName(MCPDebugKeys::qrcodeDecodeText());
    // Decoded text may contain markup. QLabel would otherwise detect rich text by itself and
    // render it, so the user would not see the characters that were really in the code.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(int(theme.textTheme.bodyMedium.size));
    m_text->setFont(mono);
    boxLayout->addWidget(m_text);
    contentColumn->addWidget(box);
    auto *buttons = new QWidget(content);
    // Lets the buttons move onto a further row when the panel is too narrow for both.
    auto *wrap = new WrapLayout(buttons, 8, 8);
    m_copy = makeOutlinedButton(qrText(container, "image_tools.qrcode.copy", "复制"), QStringLiteral("content_copy"),
                                theme, buttons);
    m_copy->setObjectName(MCPDebugKeys::qrcodeDecodeCopy());
    connect(m_copy, &QPushButton::clicked, this, &QrcodeDecodeTab::copyRequested);
    m_open = makeFilledButton(qrText(container, "image_tools.qrcode.open_link", "打开链接"),
                              QStringLiteral("open_in_new"), theme, buttons);
    m_open->setObjectName(MCPDebugKeys::qrcodeDecodeOpen());
    connect(m_open, &QPushButton::clicked, this, &QrcodeDecodeTab::openRequested);
    wrap->addWidget(m_copy);
    wrap->addWidget(m_open);
    contentColumn->addWidget(buttons);
    // No stretch at the top: the text starts under the header and long content scrolls down from
    // there.
    contentColumn->addStretch();
    auto *scroll = centredScroll(content, m_resultStack);
    m_resultStack->addWidget(scroll);
    column->addWidget(m_resultStack, 1);
    return panel;
}

// Shows a complete state; nothing is merged with the previous call except that m_text keeps its
// old text while another page is up. The picture and its loading flag must be stored before
// showPicture(), which reads the members.
void QrcodeDecodeTab::setState(const QrcodeDecodeState &state, const QImage &picture, bool pictureLoading)
{
    m_uploadStack->setCurrentIndex(state.imagePath ? 1 : 0);
    m_picture = picture;
    m_pictureLoading = pictureLoading;
    // A null picture alone is not a failure. With a path set and loading still on, the label is
    // just blank; with the same path, loading off and a null picture, it counts as broken.
    m_broken = state.imagePath && !pictureLoading && picture.isNull();
    showPicture();
    // Decoding is tested first, so text left over from an earlier picture is not shown while a new
    // one is being read.
    if (state.isDecoding) {
        m_resultStack->setCurrentIndex(1);
    } else if (state.decodedContent) {
        m_resultStack->setCurrentIndex(2);
        m_text->setText(*state.decodedContent);
        // Decided afresh for each text, because the button may still be hidden or visible from the
        // one before.
        m_open->setVisible(isOpenableLink(*state.decodedContent));
    } else {
        m_resultStack->setCurrentIndex(0);
    }
}

QString QrcodeDecodeTab::resultView() const
{
    switch (m_resultStack->currentIndex()) {
    case 1:
        return QStringLiteral("decoding");
    case 2:
        return QStringLiteral("content");
    default:
        return QStringLiteral("empty");
    }
}

QString QrcodeDecodeTab::shownText() const
{
    return m_resultStack->currentIndex() == 2 ? m_text->text() : QString();
}

bool QrcodeDecodeTab::showsPicture() const
{
    return m_uploadStack->currentIndex() == 1;
}

// The card's width without its two border pixels, held between 96 and 200: a card 150 wide gives
// 148, one 500 wide gives 200, and one 60 wide still gives 96.
int QrcodeDecodeTab::pictureSide() const
{
    return std::clamp(m_uploadArea->width() - 2, 96, 200);
}

// Draws the label from the stored picture, so it can run after a state change and after a resize
// alike. With no picture chosen it sets the broken icon too, but then the label is on the page
// that is not showing.
void QrcodeDecodeTab::showPicture()
{
    const int side = pictureSide();
    m_pictureLabel->setFixedSize(side, side);
    if (m_pictureLoading) {
        m_pictureLabel->clear();
    } else if (m_picture.isNull()) {
        m_pictureLabel->setPixmap(
            AppIcons::pixmap(QStringLiteral("broken_image"), ThemeDataVisualX::statusVisual(m_theme).neutral, 64));
    } else {
        // Cover the square: scale to fill, then cut the overflow at the centre.
        const QImage scaled = m_picture.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // For a side of 200, an 800 x 400 picture is scaled to 400 x 200; the cut then starts at x
        // = 100 and y = 0, dropping 100 pixels on the left and on the right.
        m_pictureLabel->setPixmap(
            QPixmap::fromImage(scaled.copy((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side)));
    }
}

void QrcodeDecodeTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
    showPicture();
}

// Puts the panels side by side with equal shares when the width allows it, otherwise one above the
// other with shares of 3 to 2. Safe to repeat, since it sets direction, margins, spacing and both
// stretches every time.
void QrcodeDecodeTab::arrange()
{
    const double width = this->width();
    const int padding = int(AppLayoutConstraints::pagePadding(width));
    m_row->setContentsMargins(padding, padding, padding, padding);
    m_sideBySide = AppLayoutConstraints::canUseAdaptiveSidePanel(width, 24, 420, 560, 300, 0.28);
    m_row->setDirection(m_sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_row->setSpacing(m_sideBySide ? 24 : 16);
    m_row->setStretch(0, m_sideBySide ? 1 : 3);
    m_row->setStretch(1, m_sideBySide ? 1 : 2);
}
