/*
 * Shows a captcha answer field beside a picture box and a refresh button. A new captcha is decoded
 * in the background and its picture replaces the old one only when it is ready, with a ticket
 * number to drop results that came too late. The captcha and the loading flag together decide
 * which of three overlapping widgets is visible, and each change to them ends in the same update
 * step. The refresh button only emits a signal; loading the next captcha is left to the owner.
 */
#include "features/auth/ui/widgets/auth_captcha_field.h"

#include "core/async/background.h"
#include "core/async/uncaught_error.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "features/auth/ui/widgets/auth_form_widgets.h"

#include <QtCore/QBuffer>
#include <QtCore/QPointer>
#include <QtGui/QImageReader>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace {

// Touches no widget, so it can run off the GUI thread. The reader gets no format name and detects
// it from the bytes; data it can't read gives a null image.
QImage decodeCaptcha(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read();
}

} // namespace

AuthCaptchaField::AuthCaptchaField(Keys keys, Texts texts, QWidget *parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_answer = new AuthTextField(keys.answer, m_texts.answerLabel, {}, this);
    m_answer->setMaxLength(8);
    m_answer->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    row->addWidget(m_answer, 1);

    m_box = new QWidget(this);
    m_box->setObjectName(keys.image + QStringLiteral("_box"));
    m_box->setFixedSize(150, 56);
    // Makes the box paint the style sheet background that applyTheme sets.
    m_box->setAttribute(Qt::WA_StyledBackground);
    auto *stack = new QGridLayout(m_box);
    stack->setContentsMargins(0, 0, 0, 0);
    m_picture = new QLabel(m_box);
    m_picture->setObjectName(keys.image);
    // The picture is stretched to the fixed 150 by 56 box, whatever its own proportions are.
    m_picture->setScaledContents(true);
    m_picture->setFixedSize(150, 56);
    stack->addWidget(m_picture, 0, 0);
    m_failed = new QLabel(m_texts.loadFailed, m_box);
    m_failed->setObjectName(keys.image + QStringLiteral("_failed"));
    m_failed->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_failed, 0, 0);
    // The ring starts without a colour and gets the theme's primary one in applyTheme.
    m_ring = new ProgressRing(QColor(), 24, 2.5, m_box);
    stack->addWidget(m_ring, 0, 0, Qt::AlignCenter);
    row->addWidget(m_box);

    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(keys.refresh);
    m_refresh->setToolTip(m_texts.refreshTooltip);
    m_refresh->setAutoRaise(true);
    m_refresh->setIconSize(QSize(22, 22));
    connect(m_refresh, &QToolButton::clicked, this, &AuthCaptchaField::refreshRequested);
    row->addWidget(m_refresh);
    // Both calls use the child widgets made above, so they have to come last.
    applyTheme();
    updateBox();
}

AuthCaptchaField::~AuthCaptchaField() = default;

void AuthCaptchaField::setCaptcha(const std::optional<AuthCaptcha> &captcha)
{
    // An equal captcha is not decoded a second time.
    if (m_captcha == captcha)
        return;
    m_captcha = captcha;
    if (!captcha) {
        // A later decode of an older captcha must not bring it back.
        ++m_decodeTicket;
        m_picture->clear();
        m_shownId.clear();
    } else {
        // The coroutine takes its captcha by value, because the caller's reference may be gone
        // before the decode ends.
        fireAndForget(decode(*captcha));
    }
    updateBox();
}

void AuthCaptchaField::setLoading(bool loading)
{
    m_loading = loading;
    updateBox();
}

QCoro::Task<> AuthCaptchaField::decode(AuthCaptcha captcha)
{
    // Each decode takes the next number. If captcha A gets 1 and B gets 2, a late result for A
    // finds 1 != 2 and is dropped.
    const int ticket = ++m_decodeTicket;
    QPointer<AuthCaptchaField> self(this);
    auto step = runInBackground([bytes = captcha.image] { return decodeCaptcha(bytes); });
    const QImage image = co_await step;
    // The widget may have been destroyed during the wait, so self is tested before any member is
    // read.
    if (!self || ticket != m_decodeTicket)
        co_return;
    // The previous picture stays until this one is ready.
    m_picture->setPixmap(QPixmap::fromImage(image));
    // Set together with the picture, so during a decode it still names the previous captcha.
    m_shownId = captcha.id;
    updateBox();
    Q_EMIT pictureShown();
}

// Loading wins over everything and shows the ring alone. Otherwise the failure text shows when
// there is no captcha, and the picture when there is one.
void AuthCaptchaField::updateBox()
{
    m_ring->setVisible(m_loading);
    m_failed->setVisible(!m_loading && !m_captcha);
    m_picture->setVisible(!m_loading && m_captcha.has_value());
    m_refresh->setEnabled(!m_loading);
}

void AuthCaptchaField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void AuthCaptchaField::applyTheme()
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    // The selector names the box, which keeps the background and rounded corners off the labels
    // inside it.
    m_box->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                             .arg(m_box->objectName(), ThemeContextX::cssColor(scheme.surfaceContainerHighest)));
    m_failed->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px;").arg(ThemeContextX::cssColor(scheme.onSurfaceVariant)));
    m_ring->setColor(scheme.primary);
    m_refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), scheme.onSurfaceVariant, 22));
}
