/*
 * Shows the lines of a diff or a numbered listing as a fast, read-only list. FileDiffLineView owns
 * a model, which holds the text and classifies unified rows on demand, and a delegate, which
 * paints each row from the model's text, mode and row kind. Colours live in the delegate:
 * applyTheme() copies them from the current theme at construction and again on each theme change.
 * Text and row count are fixed once the model is built.
 */
#include "features/llm/ui/widgets/chat/file_changes/diff_line_view.h"

#include "core/theme/monospace_font.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "features/llm/presentation/screens/file_change_rules.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>

FileDiffLineModel::FileDiffLineModel(Mode mode, QStringList lines, int rowCount, QObject *parent)
    : QAbstractListModel(parent)
    , m_mode(mode)
    , m_lines(std::move(lines))
    , m_rows(rowCount)
{
}

int FileDiffLineModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : m_rows;
}

QVariant FileDiffLineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const int row = index.row();
    // m_rows may exceed the number of lines. With 3 lines and 5 rows, rows 3 and 4 yield an empty
    // string instead of reading past the list. In the opposite case the surplus lines are never
    // reached, since the check above stops at m_rows.
    const QString line = row < m_lines.size() ? m_lines.at(row) : QString();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return line;
    case kindRole:
        // Numbered listings report context whatever their text, so a source line that starts with
        // a plus or minus is not taken for a change.
        return m_mode == Mode::unified ? int(file_changes::classifyUnifiedRow(line))
                                       : int(file_changes::UnifiedRowKind::context);
    default:
        return {};
    }
}

FileDiffLineDelegate::FileDiffLineDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_mono(monospaceFont(12))
    , m_number(monospaceFont(10))
{
}

void FileDiffLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cast is unchecked: the delegate must be used directly on a FileDiffLineModel, and a
    // proxy model in between would break it.
    const auto *model = static_cast<const FileDiffLineModel *>(index.model());
    const QString text = index.data(Qt::DisplayRole).toString();
    QRect area = option.rect;
    painter->save();
    QColor colour = m_colours.text;
    if (model->mode() == FileDiffLineModel::Mode::unified) {
        QColor background;
        switch (file_changes::UnifiedRowKind(index.data(FileDiffLineModel::kindRole).toInt())) {
        case file_changes::UnifiedRowKind::fileHeader:
            colour = m_colours.secondary;
            break;
        case file_changes::UnifiedRowKind::added:
            background = m_colours.successBackground;
            colour = m_colours.successText;
            break;
        case file_changes::UnifiedRowKind::removed:
            background = m_colours.dangerBackground;
            colour = m_colours.dangerText;
            break;
        case file_changes::UnifiedRowKind::hunk:
            background = m_colours.infoBackground;
            colour = m_colours.infoText;
            break;
        case file_changes::UnifiedRowKind::context:
            break;
        }
        // A default QColor is invalid, so file headers and context rows get no fill and show the
        // view's own background.
        if (background.isValid())
            painter->fillRect(area, background);
        // The inset comes after the fill, so the colour spans the full row while the text keeps 8
        // pixels on both sides.
        area.adjust(8, 0, -8, 0);
    } else {
        QColor number = m_colours.secondary;
        number.setAlphaF(number.alphaF() * 0.5);
        painter->setFont(m_number);
        painter->setPen(number);
        const QRect numberRect(area.left(), area.top(), 34, area.height());
        painter->drawText(numberRect, Qt::AlignRight | Qt::AlignVCenter, QString::number(index.row() + 1));
        // QRect::right() is left + width - 1, hence the + 1. For a row starting at 0, the number
        // column covers 0 to 33, right() is 33, and the text starts at 33 + 1 + 6 = 40.
        area.setLeft(numberRect.right() + 1 + 6);
        area.setRight(area.right() - 4);
    }
    if (!text.isEmpty()) {
        painter->setFont(m_mono);
        painter->setPen(colour);
        const QString shown = QFontMetrics(m_mono).elidedText(text, Qt::ElideRight, area.width());
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    painter->restore();
}

QSize FileDiffLineDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The width is nominal, since a single-column list widens its rows to the viewport. The height
    // must be the same for each row because the view is set to uniform item sizes.
    return {1, file_changes::rowHeight};
}

FileDiffLineView::FileDiffLineView(FileDiffLineModel::Mode mode, QStringList lines, int rowCount, QWidget *parent)
    : QListView(parent)
{
    m_model = new FileDiffLineModel(mode, std::move(lines), rowCount, this);
    m_delegate = new FileDiffLineDelegate(this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setTextElideMode(Qt::ElideRight);
    setWordWrap(false);
    setMouseTracking(false);
    // Has to come after m_delegate is created, as it writes the colours there; until then they are
    // invalid.
    applyTheme();
}

void FileDiffLineView::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void FileDiffLineView::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &c = theme.colorScheme;
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_delegate->setColours({
        .text = c.onSurface,
        .secondary = semantic.textSecondary,
        .successBackground = status.successContainer,
        .successText = status.onSuccessContainer,
        .dangerBackground = status.errorContainer,
        .dangerText = status.onErrorContainer,
        .infoBackground = status.infoContainer,
        .infoText = status.onInfoContainer,
    });
    // setColours() merely stores the values and tells no one, so the repaint is requested here.
    viewport()->update();
}
