/*
 * Lists the files of a batch as rows on a vertical rail, each with a status dot, name, chip,
 * failure text and progress bar. setFiles() replaces the model's data and signals it; the view
 * reacts by starting or stopping the spin clock and renewing its size hint. The delegate reads
 * each row through the model's roles and places its parts with geometryOf(), which the tooltip
 * test shares so that it hits the painted text. The clock repaints the viewport, and paint() takes
 * the current angle from the view.
 */
#include "features/knowledge_base/ui/widgets/ingest_file_timeline.h"

#include "core/debug/keys/knowledge_base.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "features/knowledge_base/ui/widgets/ingest_stage_colors.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QToolTip>

#include <algorithm>

namespace {

// Both size hints use this height, and the parts of a row must fit in it. They need 22 pixels plus
// the name and chip text heights, so 17 and 14 make 53. The height is the same with or without a
// bar.
constexpr int kTimelineRowHeight = 62;
constexpr int kRail = 28;
constexpr int kDot = 16;
constexpr int kChipPixelSize = 11;

QFont sizedFont(const QFont &base, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// The places of one row's parts, in the same viewport coordinates as option.rect.
struct RowGeometry
{
    QRect name;
    QRect chip;
    QRect failure;
    QRect bar;
    QPoint dotCentre;
};

// Lays out a row from its rectangle and chip text. For a row from x 0 to 299 and a chip text 40
// wide, the content starts at 36 and is 255 wide, the chip covers 36 to 91, and the failure text
// starts at 99 with 192 pixels. Widths are held at 0 or more in very narrow rows.
RowGeometry geometryOf(const QStyleOptionViewItem &option, const QString &chipText)
{
    const QRect r = option.rect;
    RowGeometry g;
    const int left = r.left() + kRail + 8;
    const int width = std::max(0, r.right() - 8 - left);
    const QFontMetrics nameMetrics(sizedFont(option.font, 13, QFont::DemiBold));
    g.name = QRect(left, r.top() + 6, width, nameMetrics.height());
    g.dotCentre = QPoint(r.left() + kRail / 2, g.name.center().y());
    const QFontMetrics chipMetrics(sizedFont(option.font, kChipPixelSize, QFont::DemiBold));
    // The 16 extra pixels are padding. paint() insets the text by 7 on each side, which leaves 2
    // spare pixels so that a chip of full width does not cut its text.
    const int chipWidth = std::min(width, chipMetrics.horizontalAdvance(chipText) + 16);
    g.chip = QRect(left, g.name.bottom() + 5, chipWidth, chipMetrics.height() + 4);
    const int failureLeft = g.chip.right() + 8;
    g.failure = QRect(failureLeft, g.chip.top(), std::max(0, r.right() - 8 - failureLeft), g.chip.height());
    g.bar = QRect(left, g.chip.bottom() + 6, width, 3);
    return g;
}

} // namespace

IngestFileTimelineModel::IngestFileTimelineModel(Translate translate, QObject *parent)
    : QAbstractListModel(parent)
    , m_translate(std::move(translate))
{
}

IngestFileTimelineModel::~IngestFileTimelineModel() = default;

// With an unchanged count the rows stay and are only reported as changed, which is the usual case
// for progress updates and spares the view a full reset. Only the counts are compared, so other
// files in equal number take this path too. An empty list replacing an empty one emits nothing.
void IngestFileTimelineModel::setFiles(const QList<IngestFileProgress> &files)
{
    if (files.size() == m_files.size()) {
        m_files = files;
        if (!m_files.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_files.size()) - 1));
        return;
    }
    beginResetModel();
    m_files = files;
    endResetModel();
}

bool IngestFileTimelineModel::hasActiveFile() const
{
    // Waiting files are left out because their dot is a still ring; a batch with nothing but those
    // needs no animation.
    return std::any_of(m_files.cbegin(), m_files.cend(), [](const IngestFileProgress &file) {
        return isActiveIngestStatus(file.status) && file.status != IngestStatus::pending;
    });
}

void IngestFileTimelineModel::retranslate()
{
    // No translated text is stored, since data() translates on each request, so announcing a
    // change is enough.
    if (!m_files.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_files.size()) - 1));
}

int IngestFileTimelineModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_files.size());
}

QString IngestFileTimelineModel::failureText(const IngestFileProgress &file) const
{
    // Without a known reason the raw message is the failure text, and an empty one means no
    // failure line.
    if (file.failureReason == DocumentFailureReason::unspecified)
        return file.errorMessage;
    // Translated without a built-in text: the key is the last resort.
    return m_translate(documentFailureReasonKey(file.failureReason), {});
}

QVariant IngestFileTimelineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_files.size())
        return {};
    const IngestFileProgress &file = m_files.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return file.fileName;
    case StatusRole:
        return int(file.status);
    case StatusTextRole: {
        // The status name completes the translation key and also serves as the fallback text.
        const QString name = ingestStatusName(file.status);
        return m_translate(QStringLiteral("kb.ingest.status.") + name, name);
    }
    case FailureTextRole:
        return failureText(file);
    case ProgressRole:
        // Turns a percentage into a fraction for the bar and limits it first: 37.5 gives 0.375 and
        // 130 gives 1.
        return std::clamp(file.progress, 0.0, 100.0) / 100.0;
    case Qt::ToolTipRole:
        // The raw message is offered only when a translated reason hides it; otherwise the row
        // already shows it.
        if (file.failureReason != DocumentFailureReason::unspecified && !file.errorMessage.isEmpty())
            return file.errorMessage;
        return {};
    default:
        return {};
    }
}

IngestFileTimelineView::IngestFileTimelineView(QWidget *parent)
    : QListView(parent)
{
    setObjectName(MCPDebugKeys::knowledgeIngestFiles());
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    // The view may measure one row and use the result for all, which holds because the delegate
    // gives a constant height.
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new IngestFileTimelineDelegate(this));
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Item views paint on their viewport, so that is the widget to update on a tick.
    m_spin = new SpinClock(this, [this] { viewport()->update(); });
    m_spin->setWanted(false);
}

IngestFileTimelineView::~IngestFileTimelineView() = default;

// Attaches the model, which the view does not own, and follows it. m_model is set first because
// sizeHint() and the follow step read it.
void IngestFileTimelineView::setTimelineModel(IngestFileTimelineModel *model)
{
    m_model = model;
    setModel(model);
    // A changed status can start or end the animation, and a changed row count alters the size
    // hint, so both are renewed on either signal. The direct call below covers files the model
    // already has.
    auto follow = [this] {
        m_spin->setWanted(m_model && m_model->hasActiveFile());
        updateGeometry();
    };
    connect(model, &QAbstractItemModel::modelReset, this, follow);
    connect(model, &QAbstractItemModel::dataChanged, this, follow);
    follow();
}

QSize IngestFileTimelineView::sizeHint() const
{
    // Up to six rows; more scroll.
    const int rows = m_model ? std::min(m_model->rowCount(), 6) : 0;
    // Three files ask for 188 pixels, and ten ask for 374, the height of six rows.
    return {QListView::sizeHint().width(), rows * kTimelineRowHeight + 2};
}

int IngestFileTimelineView::spinAngle() const
{
    return m_spin->angle();
}

IngestFileTimelineDelegate::IngestFileTimelineDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

IngestFileTimelineDelegate::~IngestFileTimelineDelegate() = default;

QSize IngestFileTimelineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kTimelineRowHeight};
}

// The failure text begins after the chip, whose width depends on the status text, so the layout is
// worked out again with the same inputs as in paint().
QRect IngestFileTimelineDelegate::failureRect(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    return geometryOf(option, index.data(IngestFileTimelineModel::StatusTextRole).toString()).failure;
}

void IngestFileTimelineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    const ThemeData &theme = ThemeContextX::of(view);
    const ColorScheme &scheme = theme.colorScheme;
    const StatusVisualTheme status = ThemeContextX::statusVisual(view);
    const auto fileStatus = static_cast<IngestStatus>(index.data(IngestFileTimelineModel::StatusRole).toInt());
    const QString chipText = index.data(IngestFileTimelineModel::StatusTextRole).toString();
    const RowGeometry g = geometryOf(option, chipText);
    const QColor tint = ingestStatusColor(fileStatus, view);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The rail: plain connector lines between the dots.
    painter->setPen(QPen(scheme.outlineVariant, 2));
    // Each row draws its own half of the connectors, ending 2 pixels short of the dot. The first
    // row has no upper part and the last no lower one. The extra pixel at the bottom closes the
    // gap to the next row, as QRect::bottom() is the last pixel inside.
    const int railX = g.dotCentre.x();
    if (index.row() > 0)
        painter->drawLine(railX, option.rect.top(), railX, g.dotCentre.y() - kDot / 2 - 2);
    if (index.row() < index.model()->rowCount() - 1)
        painter->drawLine(railX, g.dotCentre.y() + kDot / 2 + 2, railX, option.rect.bottom() + 1);

    const QRectF dot(g.dotCentre.x() - kDot / 2.0, g.dotCentre.y() - kDot / 2.0, kDot, kDot);
    switch (fileStatus) {
    case IngestStatus::pending:
        painter->setPen(QPen(scheme.outlineVariant, 2));
        painter->setBrush(Qt::NoBrush);
        // The pen is centred on the outline, so the inset of 1 keeps the 2 pixel ring within the
        // dot.
        painter->drawEllipse(dot.adjusted(1, 1, -1, -1));
        break;
    case IngestStatus::completed:
        painter->setPen(Qt::NoPen);
        painter->setBrush(status.success);
        painter->drawEllipse(dot);
        AppIcons::icon(QStringLiteral("check"), Qt::white, 12).paint(painter, dot.adjusted(2, 2, -2, -2).toRect());
        break;
    case IngestStatus::failed:
    case IngestStatus::cancelled:
        painter->setPen(Qt::NoPen);
        painter->setBrush(status.error);
        painter->drawEllipse(dot);
        AppIcons::icon(QStringLiteral("close"), Qt::white, 12).paint(painter, dot.adjusted(2, 2, -2, -2).toRect());
        break;
    // The remaining statuses count as running and get an open ring of 270 degrees. Qt measures
    // arcs in sixteenths of a degree, counterclockwise, so the minus sign makes it turn clockwise:
    // an angle of 90 starts at -1440. In another kind of view the ring stands still at 0.
    default: {
        const auto *timeline = qobject_cast<const IngestFileTimelineView *>(view);
        QPen ring(scheme.primary, 2);
        ring.setCapStyle(Qt::RoundCap);
        painter->setPen(ring);
        painter->setBrush(Qt::NoBrush);
        painter->drawArc(dot.adjusted(2, 2, -2, -2), -(timeline ? timeline->spinAngle() : 0) * 16, 270 * 16);
        break;
    }
    }

    const QFont nameFont = sizedFont(option.font, 13, QFont::DemiBold);
    painter->setFont(nameFont);
    painter->setPen(scheme.onSurface);
    painter->drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideRight, g.name.width()));

    QPainterPath chip;
    chip.addRoundedRect(QRectF(g.chip), g.chip.height() / 2.0, g.chip.height() / 2.0);
    painter->fillPath(chip, withOpacity(tint, 0.14));
    const QFont chipFont = sizedFont(option.font, kChipPixelSize, QFont::DemiBold);
    painter->setFont(chipFont);
    painter->setPen(tint);
    painter->drawText(g.chip.adjusted(7, 0, -7, 0), Qt::AlignCenter,
                      QFontMetrics(chipFont).elidedText(chipText, Qt::ElideRight, g.chip.width() - 14));

    const QString failure = index.data(IngestFileTimelineModel::FailureTextRole).toString();
    if (!failure.isEmpty() && g.failure.width() > 0) {
        const QFont failureFont = sizedFont(option.font, 12);
        painter->setFont(failureFont);
        painter->setPen(status.error);
        painter->drawText(g.failure, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(failureFont).elidedText(failure, Qt::ElideRight, g.failure.width()));
    }

    // The pale track has the full width and the fill covers its fraction: 0.25 of a bar 200 wide
    // is 50.
    if (isActiveIngestStatus(fileStatus)) {
        const double value = index.data(IngestFileTimelineModel::ProgressRole).toDouble();
        painter->setPen(Qt::NoPen);
        painter->setBrush(withOpacity(tint, 0.18));
        painter->drawRoundedRect(g.bar, 1.5, 1.5);
        painter->setBrush(tint);
        painter->drawRoundedRect(QRectF(g.bar.left(), g.bar.top(), g.bar.width() * value, g.bar.height()), 1.5, 1.5);
    }
    painter->restore();
}

bool IngestFileTimelineDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                           const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString raw = index.data(Qt::ToolTipRole).toString();
    // The tooltip appears only over the failure text. Elsewhere it is hidden, and true is still
    // returned without calling the base class, which would show the raw message for the whole row.
    if (!raw.isEmpty() && failureRect(option, index).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), raw, view);
        return true;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}
