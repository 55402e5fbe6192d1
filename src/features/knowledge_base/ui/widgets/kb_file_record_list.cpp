/*
 * Supplies and paints a list of file records with check boxes. The model keeps a copy of the
 * records and a set of selected ids, and joins the two when asked for a row's check state. The
 * delegate reads name, check state, size and reference count through roles and draws the whole row
 * itself, with a second line made by the function it was given.
 */
#include "features/knowledge_base/ui/widgets/kb_file_record_list.h"

#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/file_icon_utils.h"
#include "core/widgets/icons/app_icons.h"

#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

namespace {

constexpr int kRecordRowHeight = 60;
constexpr int kRecordCheckSize = 18;

} // namespace

KBFileRecordListModel::KBFileRecordListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

KBFileRecordListModel::~KBFileRecordListModel() = default;

// Leaves the selected ids alone, so records that are still in the new list stay checked.
void KBFileRecordListModel::setRecords(const QList<KBFile> &records)
{
    beginResetModel();
    m_records = records;
    endResetModel();
}

void KBFileRecordListModel::setSelection(const QSet<QString> &selected)
{
    m_selected = selected;
    // Announces just the check state, for all rows, as no comparison with the old set is made. An
    // empty list has no valid last row to name, hence the test.
    if (!m_records.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_records.size()) - 1), {Qt::CheckStateRole});
}

int KBFileRecordListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant KBFileRecordListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_records.size())
        return {};
    const KBFile &record = m_records.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // A record without a file name shows its id, so the row is never blank as long as the id
        // is set.
        return record.fileName.isEmpty() ? record.id : record.fileName;
    case Qt::CheckStateRole:
        return m_selected.contains(record.id) ? Qt::Checked : Qt::Unchecked;
    case IdRole:
        return record.id;
    case SizeRole:
        return record.sizeBytes;
    case ReferenceCountRole:
        return record.referenceCount;
    default:
        return {};
    }
}

Qt::ItemFlags KBFileRecordListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemIsSelectable is left out, so a row is marked by its check state and not by the view's
    // own selection.
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

KBFileRecordDelegate::KBFileRecordDelegate(SubtitleFn subtitle, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_subtitle(std::move(subtitle))
{
}

KBFileRecordDelegate::~KBFileRecordDelegate() = default;

QSize KBFileRecordDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The view gives rows its own width; names elide.
    return {0, kRecordRowHeight};
}

void KBFileRecordDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    const ThemeData &theme = ThemeContextX::of(view);
    const ColorScheme &scheme = theme.colorScheme;
    const SemanticColors semantic = ThemeContextX::semantic(view);
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Two pixels off the top and bottom leave a gap of 4 between neighbouring fills; a row of 60
    // is painted 56 high.
    const QRect row = option.rect.adjusted(0, 2, 0, -2);

    // The view uses the same painter for the next rows, so the font, pen and brush set below must
    // be undone.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Checked wins over hover, so a checked row does not change under the mouse.
    const QColor fill = checked ? withOpacity(scheme.primaryContainer, 0.45)
                                : (option.state & QStyle::State_MouseOver ? withOpacity(scheme.onSurface, 0.04)
                                                                          : QColor(Qt::transparent));
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(row, 8, 8);

    QStyleOptionButton check;
    // Each x position below follows from the one before. In a row starting at 0 the box spans 12
    // to 29, the icon 41 to 68, and the text begins at 80.
    check.rect = QRect(row.left() + 12, row.center().y() - kRecordCheckSize / 2, kRecordCheckSize, kRecordCheckSize);
    check.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    // Falls back to the application style when the option carries no widget.
    QStyle *style = view ? view->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, view);

    const QString name = index.data(Qt::DisplayRole).toString();
    const QRect iconRect(check.rect.right() + 12, row.center().y() - 14, 28, 28);
    AppIcons::icon(FileIconUtils::iconForFile(name), FileIconUtils::colorForFile(name), 28).paint(painter, iconRect);

    const int textLeft = iconRect.right() + 12;
    // In a row 300 wide this gives 299 - 12 - 80 = 207. A very narrow view would make it negative,
    // hence the floor of 0.
    const int textWidth = std::max(0, row.right() - 12 - textLeft);
    QFont nameFont = option.font;
    nameFont.setPixelSize(int(theme.textTheme.bodyMedium.size));
    nameFont.setWeight(QFont::DemiBold);
    const QFontMetrics nameMetrics(nameFont);
    painter->setFont(nameFont);
    painter->setPen(scheme.onSurface);
    const QRect nameRect(textLeft, row.top() + 9, textWidth, nameMetrics.height());
    // Cutting in the middle keeps the file extension readable.
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(name, Qt::ElideMiddle, textWidth));

    QFont subFont = option.font;
    subFont.setPixelSize(12);
    const QFontMetrics subMetrics(subFont);
    painter->setFont(subFont);
    painter->setPen(semantic.textSecondary);
    // Without a subtitle function the second line stays empty.
    const QString subtitle = m_subtitle ? m_subtitle(index.data(KBFileRecordListModel::SizeRole).toLongLong(),
                                                     index.data(KBFileRecordListModel::ReferenceCountRole).toInt())
                                        : QString();
    const QRect subRect(textLeft, nameRect.bottom() + 3, textWidth, subMetrics.height());
    painter->drawText(subRect, Qt::AlignLeft | Qt::AlignVCenter,
                      subMetrics.elidedText(subtitle, Qt::ElideRight, textWidth));
    painter->restore();
}
