/*
 * Turns one side's diff blocks into a flat list of line rows and paints those rows. The model cuts
 * each block's content at its newlines and keeps, per line, a pointer into the block's characters
 * plus its number, type and place in the block. The delegate asks for these through the model's
 * roles to size a row and then draw its tint, number, icon and text. Rows own no characters, so
 * blocks, text and rows have to be replaced together inside one model reset.
 */
#include "features/document_tools/ui/pages/text_diff/diff_line_model.h"

#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/icons/app_icons.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace {

constexpr int kNumberColumn = 40;
constexpr int kIconSize = 14;
constexpr int kIconColumn = 22;
constexpr int kTextPixels = 13;

} // namespace

// Same leaves the switch by break and shares the final return, so a value outside the enum also
// gets the normal text colour. With no default case, compilers can warn when a new type is added
// and not handled.
QColor diffTypeColor(const ThemeData &theme, DiffType type)
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    switch (type) {
    case DiffType::added:
        return status.success;
    case DiffType::removed:
        return status.error;
    case DiffType::modified:
        return status.warning;
    case DiffType::same:
        break;
    }
    return theme.colorScheme.onSurface;
}

QString diffTypeIcon(DiffType type)
{
    switch (type) {
    case DiffType::added:
        return QStringLiteral("add");
    case DiffType::removed:
        return QStringLiteral("remove");
    case DiffType::modified:
        return QStringLiteral("edit");
    case DiffType::same:
        break;
    }
    return {};
}

DiffLineModel::DiffLineModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

DiffLineModel::~DiffLineModel() = default;

// Content "a\nb" with startLine 5 gives row 5 "a", marked first, and row 6 "b", marked last.
void DiffLineModel::setBlocks(const QList<DiffBlock> &blocks, const QString &text)
{
    beginResetModel();
    // Rows go first, since they point into the characters of the blocks about to be replaced.
    m_rows.clear();
    m_blocks = blocks;
    m_text = text;
    qsizetype rows = 0;
    // Newlines plus one is the exact row count, so the reserve below avoids regrowth. as_const
    // keeps the loop from detaching the list shared with the caller.
    for (const DiffBlock &block : std::as_const(m_blocks))
        rows += block.content.count(QLatin1Char('\n')) + 1;
    m_rows.reserve(rows);
    for (const DiffBlock &block : std::as_const(m_blocks)) {
        const QStringView content(block.content);
        qsizetype start = 0;
        // The loop ends only at the break, so an empty block still yields one empty row, and "a\n"
        // yields "a" and an empty row.
        for (int line = block.startLine;; ++line) {
            const qsizetype end = content.indexOf(QLatin1Char('\n'), start);
            const qsizetype stop = end < 0 ? content.size() : end;
            // For "ab\ncd" the first pass has start 0 and stop 2, the second start 3 and stop 5:
            // two rows of length 2.
            m_rows.append({content.data() + start, int(stop - start), line, block.type, start == 0, end < 0});
            if (end < 0)
                break;
            start = end + 1;
        }
    }
    endResetModel();
}

// A list has no children, so a valid parent has zero rows.
int DiffLineModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DiffLineModel::data(const QModelIndex &index, int role) const
{
    // Rejects stale or foreign indexes before at(), which requires a row in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // A copy: the row's characters belong to the blocks kept here.
        return QString(row.text, row.length);
    case TypeRole:
        return int(row.type);
    case LineNumberRole:
        return row.lineNumber;
    case BlockFirstRole:
        return row.first;
    case BlockLastRole:
        return row.last;
    case IconNameRole:
        return diffTypeIcon(row.type);
    default:
        return {};
    }
}

DiffLineDelegate::DiffLineDelegate(const ThemeData &theme, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_theme(theme)
    , m_textFont(QFontDatabase::systemFont(QFontDatabase::FixedFont))
    , m_numberFont(m_textFont)
{
    if (auto *owner = qobject_cast<QWidget *>(parent))
        keepThemeCurrent(owner, m_theme);
    m_textFont.setPixelSize(kTextPixels);
    m_numberFont.setPixelSize(11);
    // Line height 1.5 of the text size.
    m_lineHeight = std::max(int(std::lround(kTextPixels * 1.5)), QFontMetrics(m_textFont).height() + 2);
}

DiffLineDelegate::~DiffLineDelegate() = default;

// A text 100 pixels wide gives 40 + 22 + 100 + 16 = 178. Only a block's last line adds the gap
// below it.
QSize DiffLineDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int textWidth = QFontMetrics(m_textFont).horizontalAdvance(index.data().toString());
    const int height = m_lineHeight + (index.data(DiffLineModel::BlockLastRole).toBool() ? blockGap : 0);
    return {kNumberColumn + kIconColumn + textWidth + 16, height};
}

void DiffLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto type = DiffType(index.data(DiffLineModel::TypeRole).toInt());
    const bool first = index.data(DiffLineModel::BlockFirstRole).toBool();
    const bool last = index.data(DiffLineModel::BlockLastRole).toBool();
    const QColor color = diffTypeColor(m_theme, type);
    QRect line = option.rect;
    // On a block's last line the rect includes blockGap; cutting it to the line height leaves the
    // gap untinted.
    line.setHeight(m_lineHeight);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (type != DiffType::same) {
        // Rounded only at the block's ends: the shape reaches past the row
        // where the block goes on, and the row clips it.
        constexpr int radius = 4;
        // A middle row at y 100 and 20 high gets a shape from 96 to 124, so its round corners fall
        // outside the clip. A one-line block is both first and last and keeps all four.
        const QRectF shape = QRectF(line).adjusted(0, first ? 0 : -radius, 0, last ? 0 : radius);
        QPainterPath path;
        path.addRoundedRect(shape, radius, radius);
        painter->setClipRect(line);
        painter->fillPath(path, withOpacity(color, 0.12));
        // The clip must end here, or long text drawn below would be cut at the row.
        painter->setClipping(false);
    }
    const ColorScheme &scheme = m_theme.colorScheme;
    painter->setFont(m_numberFont);
    painter->setPen(ThemeDataVisualX::semantic(m_theme).textSecondary);
    painter->drawText(QRect(line.left(), line.top(), kNumberColumn - 6, line.height()),
                      Qt::AlignRight | Qt::AlignVCenter,
                      QString::number(index.data(DiffLineModel::LineNumberRole).toInt()));
    const QString icon = diffTypeIcon(type);
    // Unchanged lines have no icon, but their text still starts after the icon column, so all
    // lines align.
    if (!icon.isEmpty()) {
        const QPixmap glyph = AppIcons::pixmap(icon, color, kIconSize, painter->device()->devicePixelRatioF());
        painter->drawPixmap(line.left() + kNumberColumn + 2, line.top() + (line.height() - kIconSize) / 2, glyph);
    }
    painter->setFont(m_textFont);
    painter->setPen(type == DiffType::same ? scheme.onSurface : color);
    painter->drawText(QRect(line.left() + kNumberColumn + kIconColumn, line.top(), line.width(), line.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextExpandTabs,
                      index.data().toString());
    painter->restore();
}
