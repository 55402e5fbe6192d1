/*
 * Shows pending files as a checkable list with a toolbar above it. The model holds a copy of the
 * files and their errors and serves them by role, the delegate paints a row from those roles, and
 * the widget connects both to a list view. Clicks do not change the model: they leave as signals,
 * and the display follows when the owner passes in a new list. Errors are looked up by file path,
 * which ties a message to its row.
 */
#include "features/knowledge_base/ui/import/import_file_list.h"

#include "core/debug/keys/knowledge_base.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/icons/app_icons.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace {

// Rows with an error are taller to make room for a second line of text. paint places its lines for
// these heights, so change both together.
constexpr int kImportRowHeight = 48;
constexpr int kErrorRowHeight = 60;
constexpr int kImportCheckSize = 18;

} // namespace

ImportFileListModel::ImportFileListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

ImportFileListModel::~ImportFileListModel() = default;

void ImportFileListModel::setFiles(const QList<PendingFile> &files, const QHash<QString, QString> &errors)
{
    // Files and errors are swapped inside one reset, so the view never sees new files with old
    // errors. Indexes taken before the call are no longer valid afterwards.
    beginResetModel();
    m_files = files;
    m_errors = errors;
    endResetModel();
}

int ImportFileListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a row has no children, so a valid parent must report zero.
    return parent.isValid() ? 0 : int(m_files.size());
}

QVariant ImportFileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_files.size())
        return {};
    const PendingFile &file = m_files.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return file.name;
    case Qt::ToolTipRole:
        return file.path;
    case Qt::CheckStateRole:
        return file.selected ? Qt::Checked : Qt::Unchecked;
    case SizeTextRole:
        return file.formattedSize();
    case ExtensionRole:
        return file.extension.toUpper();
    case IconRole:
        return file.icon();
    case ErrorRole:
        // A path without an entry gives an empty string, which sizeHint and paint both read as no
        // error.
        return m_errors.value(file.path);
    default:
        return {};
    }
}

Qt::ItemFlags ImportFileListModel::flags(const QModelIndex &index) const
{
    // Selectable is left out on purpose of the flags: the tick comes from the file's own selected
    // field, not from a view selection.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
}

ImportFileDelegate::ImportFileDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

ImportFileDelegate::~ImportFileDelegate() = default;

QSize ImportFileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Only the height carries information, 48 or 60 pixels; the width of 0 leaves the row width to
    // the view.
    return {0, index.data(ImportFileListModel::ErrorRole).toString().isEmpty() ? kImportRowHeight : kErrorRowHeight};
}

// Lays the row out from both ends: check box and icon from the left, badge and size from the
// right. The name gets what remains in between, so its width can only be worked out last.
void ImportFileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    const ThemeData &theme = ThemeContextX::of(view);
    const ColorScheme &scheme = theme.colorScheme;
    const SemanticColors semantic = ThemeContextX::semantic(view);
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const QString error = index.data(ImportFileListModel::ErrorRole).toString();
    const QRect row = option.rect;

    // The view uses the same painter for other rows, so the pen, brush, font and render hint
    // changed below must be restored at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(row, withOpacity(scheme.onSurface, 0.04));
    // Thin separator under every row.
    painter->fillRect(QRect(row.left(), row.bottom(), row.width(), 1), semantic.divider);

    // Drawn here rather than by the style: the style sheet's indicator
    // colours do not reach a delegate, and an empty box vanished in dark.
    const QRect check(row.left() + 8, row.center().y() - kImportCheckSize / 2, kImportCheckSize, kImportCheckSize);
    if (checked) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(scheme.primary);
        painter->drawRoundedRect(QRectF(check), 3, 3);
        QPen tick(scheme.onPrimary, 2);
        tick.setCapStyle(Qt::RoundCap);
        painter->setPen(tick);
        // For an 18 pixel box at 0,0 the right and bottom edges are 17 and the centre is 8, so the
        // tick runs through (4, 8), (7.5, 12.5) and (13.5, 5).
        painter->drawPolyline(QPolygonF{QPointF(check.left() + 4, check.center().y()),
                                        QPointF(check.left() + 7.5, check.bottom() - 4.5),
                                        QPointF(check.right() - 3.5, check.top() + 5)});
    } else {
        painter->setPen(QPen(scheme.onSurfaceVariant, 1.5));
        painter->setBrush(Qt::NoBrush);
        // Inset by half of the 1.5 pixel pen, so the outline stays within the same box as the
        // filled version.
        painter->drawRoundedRect(QRectF(check).adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
    }

    const QRect iconRect(check.right() + 10, row.center().y() - 12, 24, 24);
    AppIcons::icon(index.data(ImportFileListModel::IconRole).toString(), scheme.primary, 24).paint(painter, iconRect);

    // Right side: extension badge, then the size before it.
    QFont badgeFont = option.font;
    badgeFont.setPixelSize(10);
    badgeFont.setWeight(QFont::DemiBold);
    const QFontMetrics badgeMetrics(badgeFont);
    const QString extension = index.data(ImportFileListModel::ExtensionRole).toString();
    // The 12 extra pixels are 6 of padding on each side: a text 20 pixels wide gives a badge of
    // 32.
    const int badgeWidth = badgeMetrics.horizontalAdvance(extension) + 12;
    const QRect badge(row.right() - 8 - badgeWidth, row.center().y() - 9, badgeWidth, 18);
    painter->setPen(Qt::NoPen);
    painter->setBrush(scheme.secondaryContainer);
    painter->drawRoundedRect(badge, 4, 4);
    painter->setFont(badgeFont);
    painter->setPen(scheme.onSecondaryContainer);
    painter->drawText(badge, Qt::AlignCenter, extension);

    QFont sizeFont = option.font;
    sizeFont.setPixelSize(12);
    const QFontMetrics sizeMetrics(sizeFont);
    const QString size = index.data(ImportFileListModel::SizeTextRole).toString();
    const int sizeWidth = sizeMetrics.horizontalAdvance(size);
    // Ends 10 pixels before the badge, so a longer extension pushes the size, and with it the end
    // of the name, to the left.
    const QRect sizeRect(badge.left() - 10 - sizeWidth, row.top(), sizeWidth, row.height());
    painter->setFont(sizeFont);
    painter->setPen(semantic.textSecondary);
    painter->drawText(sizeRect, Qt::AlignRight | Qt::AlignVCenter, size);

    const int textLeft = iconRect.right() + 10;
    // In a narrow view the two sides can meet or overlap; the clamp keeps the width from going
    // negative. With the size at 300 and the text at 60, 228 pixels remain.
    const int textWidth = std::max(0, sizeRect.left() - 12 - textLeft);
    QFont nameFont = option.font;
    nameFont.setPixelSize(int(theme.textTheme.bodyMedium.size));
    nameFont.setStrikeOut(!error.isEmpty());
    const QFontMetrics nameMetrics(nameFont);
    painter->setFont(nameFont);
    painter->setPen(error.isEmpty() ? scheme.onSurface : scheme.error);
    const QString name = index.data(Qt::DisplayRole).toString();
    if (error.isEmpty()) {
        // Cutting in the middle keeps both the start of the name and its ending visible.
        painter->drawText(QRect(textLeft, row.top(), textWidth, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(name, Qt::ElideMiddle, textWidth));
    } else {
        // With an error the name moves from the vertical centre to 10 pixels below the top, and
        // the message goes right under it.
        const QRect nameRect(textLeft, row.top() + 10, textWidth, nameMetrics.height());
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(name, Qt::ElideMiddle, textWidth));
        // Only the font changes here; the pen still has the error colour from the name. The
        // message is cut at its end because its beginning says the most.
        painter->setFont(sizeFont);
        painter->drawText(QRect(textLeft, nameRect.bottom() + 2, textWidth, sizeMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, sizeMetrics.elidedText(error, Qt::ElideRight, textWidth));
    }
    painter->restore();
}

ImportFileList::ImportFileList(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::kbImportFileList());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(8, 0, 0, 0);
    toolbar->setSpacing(8);
    m_selectAll = new QCheckBox(this);
    m_selectAll->setObjectName(MCPDebugKeys::kbImportSelectAll());
    // Needed to show the partial state when only some files are selected.
    m_selectAll->setTristate(true);
    // The box shows the files' state; a click asks the dialog, which answers
    // with the new list.
    connect(m_selectAll, &QCheckBox::clicked, this, [this] {
        // Only an empty selection leads to selecting all. With all or some files selected the
        // click asks to deselect: 2 of 5 leaves m_state empty, which does not equal false, so
        // false is requested.
        const std::optional<bool> next = m_state == false ? std::optional<bool>(true) : std::optional<bool>(false);
        // Qt has already moved the box to its next state when clicked arrives, so it is set back
        // to the known one. setCheckState does not emit clicked, so this cannot loop.
        m_selectAll->setCheckState(m_state == true ? Qt::Checked : m_state ? Qt::Unchecked : Qt::PartiallyChecked);
        Q_EMIT selectAllRequested(next);
    });
    toolbar->addWidget(m_selectAll);
    m_summary = new QLabel(this);
    m_summary->setObjectName(MCPDebugKeys::kbImportSelectedSummary());
    toolbar->addWidget(m_summary, 1);
    m_remove = new QToolButton(this);
    m_remove->setObjectName(MCPDebugKeys::kbImportRemoveSelected());
    m_remove->setAutoRaise(true);
    connect(m_remove, &QToolButton::clicked, this, &ImportFileList::removeSelectedRequested);
    toolbar->addWidget(m_remove);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(MCPDebugKeys::kbImportClearList());
    m_clear->setAutoRaise(true);
    connect(m_clear, &QToolButton::clicked, this, &ImportFileList::clearRequested);
    toolbar->addWidget(m_clear);
    column->addLayout(toolbar);

    m_model = new ImportFileListModel(this);
    m_view = new QListView(this);
    m_view->setObjectName(MCPDebugKeys::kbImportFileRows());
    m_view->setModel(m_model);
    // The view does not take ownership of a delegate, so the parent argument is what gets it
    // deleted.
    m_view->setItemDelegate(new ImportFileDelegate(m_view));
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setMouseTracking(true);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click anywhere on the row counts, not just on the box. The row number refers to the list
    // last passed to setFiles.
    connect(m_view, &QListView::clicked, this, [this](const QModelIndex &index) { Q_EMIT toggled(index.row()); });
    column->addWidget(m_view, 1);
    // Comes last because it uses both tool buttons and the view.
    applyTheme();
}

ImportFileList::~ImportFileList() = default;

// An empty result stands for a mixed selection: 0 of 3 gives false, 3 of 3 gives true, 1 of 3
// gives no value.
std::optional<bool> ImportFileList::selectionState(const QList<PendingFile> &files)
{
    const auto selected = std::count_if(files.begin(), files.end(), [](const PendingFile &f) { return f.selected; });
    // Tested before the full count, so an empty list, where both counts are 0, reads as nothing
    // selected.
    if (selected == 0)
        return false;
    if (selected == files.size())
        return true;
    return std::nullopt;
}

void ImportFileList::setFiles(const QList<PendingFile> &files, const QHash<QString, QString> &errors,
                              const QString &summary)
{
    m_model->setFiles(files, errors);
    m_state = selectionState(files);
    // Once true is ruled out, a state that holds a value can only be false, so the inner test
    // tells unchecked from partial.
    m_selectAll->setCheckState(m_state == true ? Qt::Checked : m_state ? Qt::Unchecked : Qt::PartiallyChecked);
    m_summary->setText(summary);
    // A mixed state has no value and therefore differs from false, which keeps removal enabled for
    // a partial selection.
    m_remove->setEnabled(m_state != false);
    m_clear->setEnabled(!files.isEmpty());
}

void ImportFileList::setTexts(const QString &removeSelected, const QString &clearList)
{
    // The buttons show only icons, so the same text serves as tooltip and as the name for screen
    // readers.
    m_remove->setToolTip(removeSelected);
    m_remove->setAccessibleName(removeSelected);
    m_clear->setToolTip(clearList);
    m_clear->setAccessibleName(clearList);
}

void ImportFileList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void ImportFileList::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    // The colour is fixed when an icon is made, so a theme change needs new icons and a new border
    // style.
    m_remove->setIcon(AppIcons::icon(QStringLiteral("delete_sweep"), theme.colorScheme.onSurfaceVariant, 20));
    m_clear->setIcon(AppIcons::icon(QStringLiteral("clear_all"), theme.colorScheme.onSurfaceVariant, 20));
    m_view->setStyleSheet(
        QStringLiteral("QListView { border: 1px solid %1; border-radius: 8px; background: transparent; }")
            .arg(ThemeContextX::cssColor(semantic.border)));
}
