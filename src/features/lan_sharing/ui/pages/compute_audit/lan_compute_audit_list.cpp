/*
 * Supplies and paints the rows of the compute receipt audit list. LanComputeAuditRecordModel holds
 * the records and exposes them through roles, LanComputeAuditFilterModel sits on top and hides
 * rows that fail the outcome or text filter, and LanComputeAuditTileDelegate paints whatever the
 * roles return. The filter model casts its source without a check, so it must be given a
 * LanComputeAuditRecordModel before its rows are used. Painting and tooltips share the same
 * rectangle helpers, which keeps the hover area on the drawn shield.
 */
#include "features/lan_sharing/ui/pages/compute_audit/lan_compute_audit_list.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/format_utils.h"
#include "core/widgets/icons/app_icons.h"
#include "features/lan_sharing/presentation/utils/lan_compute_audit_format.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QToolTip>

namespace {

// A row is 84 + 8 = 92 pixels high; the gap is part of the row and is cut off again by cardRect().
constexpr int kTileHeight = 84;
constexpr int kTileGap = 8;
constexpr int kAvatar = 40;
constexpr int kShield = 20;

// paint() and signatureTooltip() compare against these bare numbers, so all three places have to
// change together.
int signatureOf(const LanComputeReceiptAuditRecord &record)
{
    if (record.signatureValid())
        return 0;
    return record.signatureInvalid() ? 1 : 2;
}

// The single newline separates route from figures. paint() splits the text there and draws one
// line per part while the tile height stays fixed, so another newline would need a taller tile.
QString subtitleOf(const LanComputeReceiptAuditRecord &record)
{
    return computeAuditShortId(record.consumerNodeId) + QStringLiteral(" → ")
           + computeAuditShortId(record.providerNodeId) + QLatin1Char('\n')
           + computeAuditTileTime(record.completedAtUnixMs) + QStringLiteral(" · ") + computeAuditDuration(record)
           + QStringLiteral(" · ") + formatBytes(record.requestBytes) + QStringLiteral(" / ")
           + formatBytes(record.responseBytes);
}

QRect cardRect(const QStyleOptionViewItem &option)
{
    return option.rect.adjusted(0, 0, 0, -kTileGap);
}

// For a 400 by 92 row at the origin the card's right edge is 399 and its middle 41, so the shield
// starts at x = 399 - 16 - 20 = 363 and y = 41 - 10 = 31.
QRect shieldRect(const QStyleOptionViewItem &option)
{
    const QRect card = cardRect(option);
    return QRect(card.right() - 16 - kShield, card.center().y() - kShield / 2, kShield, kShield);
}

} // namespace

LanComputeAuditRecordModel::LanComputeAuditRecordModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

LanComputeAuditRecordModel::~LanComputeAuditRecordModel() = default;

// A flat list: a valid parent is one of the rows, and rows have no children.
int LanComputeAuditRecordModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant LanComputeAuditRecordModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid indexes, those of another model and those past the end, so at() below
    // gets a row that exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LanComputeReceiptAuditRecord &record = m_records.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The plugin ID stands in as title when the receipt names no model.
        return record.modelId.isEmpty() ? record.pluginId : record.modelId;
    case ExecutionIdRole:
        return record.executionId;
    case AutomationKeyRole:
        return MCPDebugKeys::lanComputeAuditRecord(record.executionId);
    case SucceededRole:
        return record.succeeded;
    case SubtitleRole:
    case Qt::AccessibleDescriptionRole:
        return subtitleOf(record);
    case SignatureRole:
        return signatureOf(record);
    default:
        return {};
    }
}

QHash<int, QByteArray> LanComputeAuditRecordModel::roleNames() const
{
    // Starts from the base names so that the standard roles keep theirs.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(ExecutionIdRole, "executionId");
    names.insert(AutomationKeyRole, "automationKey");
    names.insert(SucceededRole, "succeeded");
    names.insert(SubtitleRole, "subtitle");
    names.insert(SignatureRole, "signature");
    return names;
}

// Compares the new list with the shown one and signals the smallest change it can: nothing, an
// insertion at the end, or a full reset.
void LanComputeAuditRecordModel::setRecords(const QList<LanComputeReceiptAuditRecord> &records)
{
    const qsizetype shown = m_records.size();
    // The size test must come first, because std::equal reads as many new records as are shown.
    // With 50 shown and 70 given whose first 50 are equal, rows 50 to 69 are inserted; an empty
    // model treats a filled list the same way.
    if (records.size() >= shown && std::equal(m_records.cbegin(), m_records.cend(), records.cbegin())) {
        if (records.size() == shown)
            return;
        beginInsertRows({}, int(shown), int(records.size()) - 1);
        // Replacing the whole list inside an insertion is correct only because the existing rows
        // were just found equal.
        m_records = records;
        endInsertRows();
        return;
    }
    // A shorter list or a change in a shown row ends up here, and views drop their selection and
    // current row.
    beginResetModel();
    m_records = records;
    endResetModel();
}

LanComputeAuditFilterModel::LanComputeAuditFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

LanComputeAuditFilterModel::~LanComputeAuditFilterModel() = default;

void LanComputeAuditFilterModel::setOutcome(LanComputeAuditOutcome outcome)
{
    // Setting the same value again skips the pass over all the rows.
    if (outcome == m_outcome)
        return;
    m_outcome = outcome;
    invalidateRowsFilter();
}

void LanComputeAuditFilterModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    invalidateRowsFilter();
}

// Takes a row of the filtered list, which must exist. The reference points into the source model's
// list, so do not keep it across setRecords().
const LanComputeReceiptAuditRecord &LanComputeAuditFilterModel::record(int row) const
{
    const auto *source = static_cast<const LanComputeAuditRecordModel *>(sourceModel());
    return source->record(mapToSource(index(row, 0)).row());
}

// Searches the filtered rows one by one, so a receipt that is loaded but hidden by the filter also
// gives -1.
int LanComputeAuditFilterModel::rowOf(const QString &executionId) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (record(row).executionId == executionId)
            return row;
    }
    return -1;
}

// The row given here already counts in the source model, so it is used without mapToSource().
bool LanComputeAuditFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const auto *source = static_cast<const LanComputeAuditRecordModel *>(sourceModel());
    return lanComputeAuditMatches(source->record(sourceRow), m_outcome, m_query);
}

LanComputeAuditTileDelegate::LanComputeAuditTileDelegate(Text text, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_text(std::move(text))
{
}

LanComputeAuditTileDelegate::~LanComputeAuditTileDelegate() = default;

// Values other than 0 and 1 read as not verified. The text is looked up on each call, not stored.
QString LanComputeAuditTileDelegate::signatureTooltip(int signature) const
{
    if (signature == 0)
        return m_text("lan.compute_audit.signature_valid", "Provider 签名有效");
    if (signature == 1)
        return m_text("lan.compute_audit.signature_not_valid", "Provider 签名未通过验证");
    return m_text("lan.compute_audit.signature_unknown", "Provider 签名未验证");
}

// The height does not depend on the record or the fonts, so longer texts are elided instead of
// making the row grow.
QSize LanComputeAuditTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kTileHeight + kTileGap);
}

// Reads the record only through roles, so it works with an index of the filter model as well as of
// the source.
void LanComputeAuditTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    const ThemeData &theme = ThemeContextX::of(option.widget);
    const ColorScheme &c = theme.colorScheme;
    // The empty default highlights nothing, not even a record whose execution ID is empty.
    const bool highlighted = !m_highlighted.isEmpty()
                             && index.data(LanComputeAuditRecordModel::ExecutionIdRole).toString() == m_highlighted;
    const bool succeeded = index.data(LanComputeAuditRecordModel::SucceededRole).toBool();
    const int signature = index.data(LanComputeAuditRecordModel::SignatureRole).toInt();
    const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
    // The view uses one painter for many rows, so pen, brush and font are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the one-pixel outline on pixel centres, which keeps its straight
    // edges sharp under antialiasing.
    const QRectF card = QRectF(cardRect(option)).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(card, 12, 12);
    painter->fillPath(outline, withOpacity(c.primary, highlighted ? 0.12 : 0.04));
    painter->setPen(QPen(highlighted ? c.primary : c.outlineVariant, 1));
    painter->drawPath(outline);
    // The focus ring lies one pixel inside the outline, hence the radius of 11 instead of 12.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(c.primary, 2));
        painter->drawRoundedRect(card.adjusted(1, 1, -1, -1), 11, 11);
    }

    const QRect inner = cardRect(option).adjusted(16, 0, -16, 0);
    const QRect avatar(inner.left(), inner.center().y() - kAvatar / 2, kAvatar, kAvatar);
    painter->setPen(Qt::NoPen);
    painter->setBrush(succeeded ? c.primaryContainer : c.errorContainer);
    painter->drawEllipse(avatar);
    // Nine pixels off each side of the 40-pixel circle leave 22, the size the icon is requested
    // at.
    painter->drawPixmap(avatar.adjusted(9, 9, -9, -9),
                        AppIcons::pixmap(succeeded ? QStringLiteral("check") : QStringLiteral("close"),
                                         succeeded ? c.onPrimaryContainer : c.onErrorContainer, 22, ratio));

    const QString shieldIcon = signature == 0   ? QStringLiteral("verified_user")
                               : signature == 1 ? QStringLiteral("gpp_bad")
                                                : QStringLiteral("gpp_maybe");
    const QColor shieldColour = signature == 0 ? c.primary : signature == 1 ? c.error : c.outline;
    painter->drawPixmap(shieldRect(option), AppIcons::pixmap(shieldIcon, shieldColour, kShield, ratio));

    // Fills the space between avatar and shield. In a 400-pixel row the avatar ends at 55, so the
    // text starts at 71 and is 363 - 12 - 55 - 16 = 280 wide, stopping 12 pixels before the
    // shield.
    const QRect texts(avatar.right() + 16, inner.top() + 12, shieldRect(option).left() - 12 - avatar.right() - 16,
                      inner.height() - 24);
    QFont titleFont = option.font;
    titleFont.setPixelSize(int(theme.textTheme.titleSmall.size));
    titleFont.setWeight(QFont::Weight(theme.textTheme.titleSmall.weight));
    painter->setFont(titleFont);
    painter->setPen(c.onSurface);
    // Measured with the font that is drawn, so the elided title fits its width.
    const QFontMetrics titleMetrics(titleFont);
    const QString title =
        titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, texts.width());
    painter->drawText(QRect(texts.left(), texts.top(), texts.width(), titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, title);
    QFont subtitleFont = option.font;
    subtitleFont.setPixelSize(int(theme.textTheme.bodySmall.size));
    painter->setFont(subtitleFont);
    painter->setPen(c.onSurfaceVariant);
    const QFontMetrics subtitleMetrics(subtitleFont);
    const QStringList lines = index.data(LanComputeAuditRecordModel::SubtitleRole).toString().split(QLatin1Char('\n'));
    // The subtitle starts two pixels below the title and moves down by one font height per line.
    int y = texts.top() + titleMetrics.height() + 2;
    for (const QString &line : lines) {
        painter->drawText(QRect(texts.left(), y, texts.width(), subtitleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          subtitleMetrics.elidedText(line, Qt::ElideRight, texts.width()));
        y += subtitleMetrics.height();
    }
    painter->restore();
}

// Rows are painted and have no child widgets, so the shield's tooltip is found by position.
// Hovering elsewhere on the row goes to the base class.
bool LanComputeAuditTileDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                            const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && shieldRect(option).contains(event->pos())) {
        QToolTip::showText(event->globalPos(),
                           signatureTooltip(index.data(LanComputeAuditRecordModel::SignatureRole).toInt()), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
