/*
 * Checks a barcode content, works out its bars and paints them in a box of fixed size. setLook
 * does the computing and leaves either bars with text groups or an error message; paintEvent only
 * draws what it left. A refusal also goes out as a signal from the event loop, together with the
 * type and data it concerns. Room for the text is reserved in one method and used in the other, so
 * both must go by the same textGap.
 */
#include "features/image_tools/ui/pages/image_barcode/barcode_view.h"

#include "core/debug/keys/image_tools.h"
#include "core/widgets/icons/app_icons.h"
#include "features/image_tools/data/services/code/barcode_content_rules.h"
#include "features/image_tools/data/services/code/image_barcode_service.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QPainter>

namespace {

constexpr int textGap = 5;

} // namespace

BarcodeView::BarcodeView(const QColor &errorColor, QWidget *parent)
    : QWidget(parent)
    , m_errorColor(errorColor)
{
    setObjectName(MCPDebugKeys::barcodeView());
}

BarcodeView::~BarcodeView() = default;

// Splits at fixed positions, so the text must be complete with its check digit: EAN-13
// 5901234123457 gives 5, 901234 and 123457, and UPC-A 012345678905 gives 0, 12345, 67890 and 5.
QStringList BarcodeView::groupsFor(BarcodeSymbology symbology, const QString &normalized)
{
    switch (symbology) {
    case BarcodeSymbology::ean13:
        return {normalized.left(1), normalized.mid(1, 6), normalized.mid(7)};
    case BarcodeSymbology::ean8:
        return {normalized.left(4), normalized.mid(4)};
    case BarcodeSymbology::upcA:
        return {normalized.left(1), normalized.mid(1, 5), normalized.mid(6, 5), normalized.mid(11)};
    case BarcodeSymbology::upcE:
        return {normalized.left(1), normalized.mid(1, 6), normalized.mid(7)};
    default:
        return {normalized};
    }
}

void BarcodeView::setLook(const BarcodeViewLook &look)
{
    m_look = look;
    setFixedSize(look.width, look.height);
    const BarcodeSymbology symbology = ImageBarcodeService::barcodeForType(look.type);
    const BarcodeContentCheck checked = BarcodeContentRules::check(symbology, look.data);
    m_error = checked.error;
    m_bars.clear();
    m_groups.clear();
    if (!m_error) {
        // With a font height of 15 and look.height 100, 20 px are reserved and the bars get 80.
        // The max below leaves them at least 1 px when the text needs the whole box.
        const int textHeight = look.showText ? fontMetrics().height() + textGap : 0;
        try {
            m_bars =
                ImageBarcodeService::barsFor(look.data, symbology, look.width, std::max(1, look.height - textHeight));
            m_groups = groupsFor(symbology, checked.normalized);
        } catch (const std::exception &error) {
            // A content can pass the rules and still fail in barsFor; the exception text then
            // takes the same path as a refusal, with m_bars still empty.
            m_error = QString::fromUtf8(error.what());
        }
    }
    update();
    // Every refusal is reported, also one whose text equals the last: the
    // owner may have cleared it since. The owner drops a report that no
    // longer matches its content.
    if (m_error) {
        // Waiting for the event loop keeps the slot out of this call: ImageBarcodePage runs
        // setLook inside refresh, and its slot calls refresh again.
        const QPointer<BarcodeView> self(this);
        const QString error = *m_error;
        QTimer::singleShot(0, this, [self, look, error] {
            if (self)
                Q_EMIT self->refused(look.type, look.data, error);
        });
    }
}

void BarcodeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_look.background);
    if (m_error) {
        const QRect box = rect().adjusted(8, 4, -8, -4);
        const QPixmap icon = AppIcons::icon(QStringLiteral("error"), m_errorColor, 24).pixmap(24, 24);
        painter.drawPixmap(box.center().x() - 12, box.top() + 4, icon);
        painter.setPen(m_errorColor);
        // The text starts 32 px down: 4 px above the icon, 24 px of icon and 4 px of gap.
        painter.drawText(box.adjusted(0, 32, 0, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, *m_error);
        return;
    }
    if (m_bars.isEmpty())
        return;
    for (const QRect &bar : m_bars)
        painter.fillRect(bar.intersected(rect()), m_look.foreground);
    if (!m_look.showText || m_groups.isEmpty())
        return;
    painter.setPen(m_look.foreground);
    // QRect::bottom() is the last row inside the bar, hence the + 1.
    const int top = m_bars.first().bottom() + 1 + textGap;
    const QRect line(0, top, width(), height() - top);
    if (m_groups.size() == 1) {
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop, m_groups.first());
        return;
    }
    // Groups spread over the bars; a lone leading or trailing digit stands outside them.
    const int left = m_bars.first().left(), right = m_bars.last().right();
    QStringList inner = m_groups;
    QString lead, trail;
    if (inner.size() > 2 && inner.first().size() == 1)
        lead = inner.takeFirst();
    // EAN-13 has two long groups left here and gets no trail. UPC-A has three left, and UPC-E two
    // with a single last digit, so both give up their check digit. EAN-8 has no lead and keeps its
    // two groups.
    if (inner.size() > 2 || (inner.size() == 2 && inner.last().size() == 1 && !lead.isEmpty()))
        trail = inner.takeLast();
    const int span = std::max(1, right - left);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        // Both edges come from the same formula, so neighbours meet without gap or overlap: a span
        // of 201 and two groups give 0 to 100 and 100 to 201.
        const int x0 = left + int(span * i / inner.size()), x1 = left + int(span * (i + 1) / inner.size());
        painter.drawText(QRect(x0, top, x1 - x0, line.height()), Qt::AlignHCenter | Qt::AlignTop, inner.at(i));
    }
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    if (!lead.isEmpty())
        painter.drawText(QRect(left - digit - 3, top, digit + 2, line.height()), Qt::AlignRight | Qt::AlignTop, lead);
    if (!trail.isEmpty())
        painter.drawText(QRect(right + 3, top, digit + 2, line.height()), Qt::AlignLeft | Qt::AlignTop, trail);
}
