/*
 * Draws the live QR preview and keeps it in step with the settings. QrPreviewArea::setLook passes
 * colours, logo and blank flag straight to the QrCodeView, but starts an encoding only when the
 * content or level has changed. The encoding coroutine later hands the view either a matrix or the
 * invalid state, provided its ticket is still the latest. The view paints from what it was last
 * given, and the area recentres the card by hand on each resize.
 */
#include "features/image_tools/ui/pages/image_qrcode/qrcode_preview.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/log/log.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/code/image_qrcode_render_service.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kMaxCard = 320;
constexpr int kCardPadding = 20;

// Builds both the empty hint and the error view, so the message labels of the two share one object
// name. The stretches above and below keep the icon and text centred vertically.
QWidget *iconOverText(const QString &icon, const QString &text, const QColor &colour, const ThemeData &theme,
                      QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addStretch();
    column->addWidget(makeIconLabel(icon, colour, 48, box), 0, Qt::AlignHCenter);
    QLabel *label = makeTextLabel(text, theme.textTheme.bodyMedium, colour, box);
    label->setObjectName(MCPDebugKeys::qrcodePreviewMessage());
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    column->addStretch();
    return box;
}

} // namespace

// A side without bounds is replaced by the insets plus kMaxCard, so the subtraction below gives
// exactly 320. Example: 1000 by 200 gets a vertical inset of 4, so the height leaves 192, the
// smallest of the three limits. The card is then 192 and the code 192 - 40 = 152.
QrPreviewGeometry QrPreviewGeometry::forArea(double width, double height)
{
    QrPreviewGeometry g;
    const bool unboundedWidth = std::isinf(width);
    const bool unboundedHeight = std::isinf(height);
    g.horizontalInset = !unboundedWidth && AppLayoutConstraints::isCompact(width) ? 16 : 32;
    // Below a height of 400 the vertical inset shrinks to 4, which leaves a low area more room for
    // the code.
    g.verticalInset = unboundedHeight || height >= 400 ? g.horizontalInset : 4;
    const double w = unboundedWidth ? 2 * g.horizontalInset + kMaxCard : width;
    const double h = unboundedHeight ? 2 * g.verticalInset + kMaxCard : height;
    g.cardSide = std::min({std::max(0.0, w - 2 * g.horizontalInset), std::max(0.0, h - 2 * g.verticalInset), kMaxCard});
    // A card narrower than its two paddings, 40 in all, gives a code side of 0 instead of a
    // negative one.
    g.codeSide = g.cardSide < 2 * kCardPadding ? 0 : g.cardSide - 2 * kCardPadding;
    return g;
}

// The error view sits in the layout from the start but hidden. setInvalid shows it and setMatrix
// hides it again.
QrCodeView::QrCodeView(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::qrcodeCodeView());
    const QColor error = ThemeDataVisualX::statusVisual(theme).error;
    m_errorView = iconOverText(
        QStringLiteral("error_outline"),
        i18n::tr(&container, QStringLiteral("image_tools.qrcode.invalid_content"), QStringLiteral("内容过长或无效")),
        error, theme, this);
    m_errorView->setObjectName(MCPDebugKeys::qrcodeInvalidView());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kQuietMargin, kQuietMargin, kQuietMargin, kQuietMargin);
    layout->addWidget(m_errorView);
    m_errorView->hide();
}

QrCodeView::~QrCodeView() = default;

// Also ends an earlier invalid state. An empty optional leaves neither code nor error, so only the
// background is painted.
void QrCodeView::setMatrix(std::optional<CodeMatrix> matrix)
{
    m_matrix = std::move(matrix);
    m_invalid = false;
    m_errorView->hide();
    update();
}

// Drops the matrix too, so paintEvent stops after the background and no old code shows behind the
// error view.
void QrCodeView::setInvalid()
{
    m_matrix.reset();
    m_invalid = true;
    m_errorView->show();
    update();
}

void QrCodeView::setColors(const QColor &foreground, const QColor &background)
{
    if (m_foreground == foreground && m_background == background)
        return;
    m_foreground = foreground;
    m_background = background;
    update();
}

void QrCodeView::setLogo(const QImage &logo, double fraction)
{
    m_logo = logo;
    m_logoFraction = fraction;
    update();
}

// The matrix is kept while blank, so the code can come back without a new encoding.
void QrCodeView::setBlank(bool blank)
{
    if (m_blank == blank)
        return;
    m_blank = blank;
    update();
}

// The fraction is taken of the view's shorter side, quiet margin included. In a 280 by 280 view,
// 0.2 gives a logo of 56 placed at (112, 112).
QRect QrCodeView::logoRect() const
{
    if (m_logo.isNull() || !m_matrix)
        return {};
    const int side = std::min(width(), height());
    const int logoSide = int(std::lround(side * m_logoFraction));
    return {(width() - logoSide) / 2, (height() - logoSide) / 2, logoSide, logoSide};
}

// Paints in layers: background, modules, then the logo, which has to come last to cover the
// modules under it. The early returns for a blank view, a missing matrix or a view with no room
// inside the margin skip the logo as well.
void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    if (m_blank || !m_matrix || m_matrix->size() == 0)
        return;
    const int side = std::min(width(), height()) - 2 * kQuietMargin;
    if (side <= 0)
        return;
    // Whole-pixel module edges as the saved picture has them: no seams.
    const int count = m_matrix->size();
    const std::vector<int> edges = ImageQrcodeRenderService::moduleEdges(side, count);
    const QPoint origin((width() - side) / 2, (height() - side) / 2);
    for (int y = 0; y < count; ++y) {
        for (int x = 0; x < count;) {
            if (!m_matrix->module(x, y)) {
                ++x;
                continue;
            }
            // Joins neighbouring dark modules of a row into one rectangle: columns 0 to 6 become a
            // single fill from edges[0] to edges[7]. As end can reach count, edges needs count + 1
            // entries. The bound is tested first so that module() is not asked for a column past
            // the last.
            int end = x;
            while (end < count && m_matrix->module(end, y))
                ++end;
            painter.fillRect(QRect(origin.x() + edges[size_t(x)], origin.y() + edges[size_t(y)],
                                   edges[size_t(end)] - edges[size_t(x)], edges[size_t(y) + 1] - edges[size_t(y)]),
                             m_foreground);
            x = end;
        }
    }
    const QRect logo = logoRect();
    if (!logo.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(logo, m_logo);
    }
}

QrPreviewArea::QrPreviewArea(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::qrcodePreviewArea());
    setMinimumSize(0, 0);
    m_card = new QWidget(this);
    // In the code's own background colour, whatever the theme.
    m_card->setProperty("themeFixed", true);
    m_card->setObjectName(MCPDebugKeys::qrcodePreviewCard());
    m_card->setAttribute(Qt::WA_StyledBackground);
    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    m_stack = new QStackedWidget(m_card);
    // The hint has to be added first: showsEmptyHint and setLook rely on index 0 being the hint
    // and index 1 the code view.
    m_stack->addWidget(iconOverText(
        QStringLiteral("qr_code_2"),
        i18n::tr(&container, QStringLiteral("image_tools.qrcode.empty_content"), QStringLiteral("请输入内容")),
        ThemeDataVisualX::semantic(theme).textSecondary, theme, m_stack));
    m_view = new QrCodeView(container, theme, m_stack);
    m_stack->addWidget(m_view);
    cardLayout->addWidget(m_stack);
    // Must come after the card, stack and view exist. The default look has no content, so this
    // shows the hint and starts no encoding.
    setLook({});
}

QrPreviewArea::~QrPreviewArea() = default;

bool QrPreviewArea::showsEmptyHint() const
{
    return m_stack->currentIndex() == 0;
}

// Can be called for any change of state, since a new colour or logo only repaints. While a new
// encoding runs, the view keeps the matrix it has.
void QrPreviewArea::setLook(const QrPreviewLook &look)
{
    // The selector spells out the id, so the card's object name has to stay qrcode_preview_card
    // for this style to apply.
    m_card->setStyleSheet(QStringLiteral("#qrcode_preview_card { background: %1; border-radius: 16px; border: 1px "
                                         "solid %2; }")
                              .arg(cssColor(look.background), cssColor(m_theme.divider.color)));
    m_view->setColors(look.foreground, look.background);
    m_view->setLogo(look.logo, look.logoFraction);
    m_view->setBlank(look.logoLoading);
    m_stack->setCurrentIndex(look.content.isEmpty() ? 0 : 1);
    // Retires a running encoding, whose result would otherwise reach the view after the text was
    // cleared. Resetting m_hasRequest makes the same text count as new: typing "a", clearing it
    // and typing "a" again encodes twice.
    if (look.content.isEmpty()) {
        m_encodings.invalidate();
        m_hasRequest = false;
        return;
    }
    if (m_hasRequest && look.content == m_encodedContent && look.level == m_encodedLevel)
        return;
    m_hasRequest = true;
    m_encodedContent = look.content;
    m_encodedLevel = look.level;
    fireAndForget(encode(look.content, look.level));
}

// Takes its arguments by value because the coroutine goes on after setLook has returned. The
// worker's lambda has its own copies and does not touch the widget.
QCoro::Task<> QrPreviewArea::encode(QString content, QChar level)
{
    const QPointer<QrPreviewArea> self(this);
    // Taken before the work starts, so a later call makes this one outdated. If "a" finishes after
    // "ab" was requested, the result for "a" is dropped.
    const LatestRequestGuard::Ticket ticket = m_encodings.take();
    auto work = runInBackground([content, level]() -> std::optional<CodeMatrix> {
        try {
            return CodeMatrix::qrCode(content, level);
        } catch (const ArgumentError &) {
            // Both handlers end in the error view. Only the second logs, since overlong content is
            // an ordinary result of typing.
            return std::nullopt; // too long for any version at this level
        } catch (const std::exception &error) {
            Log::w(QStringLiteral("二维码预览未能编码"), LogError(error));
            return std::nullopt;
        }
    });
    std::optional<CodeMatrix> matrix = co_await work;
    // The area may have been destroyed during the wait, so the pointer is tested before anything
    // touches m_view.
    if (!self || !ticket.isCurrent())
        co_return;
    if (matrix)
        m_view->setMatrix(std::move(matrix));
    else
        m_view->setInvalid();
}

void QrPreviewArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// The card is in no layout, so nothing else positions it. In an area of 1000 by 200 it gets a side
// of 192 at (404, 4).
void QrPreviewArea::place()
{
    const QrPreviewGeometry g = QrPreviewGeometry::forArea(width(), height());
    const int side = int(g.cardSide);
    m_card->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
}
