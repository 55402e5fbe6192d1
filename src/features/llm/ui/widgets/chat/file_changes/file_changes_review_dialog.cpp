/*
 * Shows a dialog for reviewing staged file changes and turns the user's choice into true
 * (approve), false (reject) or nothing (any other way out). The waiting coroutine creates the
 * dialog and its body; the body's buttons end the dialog with a result code, which resumes the
 * coroutine. Two kinds of number run through the code: m_filtered holds indices into
 * m_changeset.changes, while m_selectedIndex is a position in m_filtered. Changing the tab
 * rebuilds the whole content area, whereas choosing a row or typing a filter renews the diff panel
 * and leaves the list in place. A change that comes without a diff gets a fallback one, built at
 * once or on a worker, and cached under its change index.
 */
#include "features/llm/ui/widgets/chat/file_changes/file_changes_review_dialog.h"

#include "core/async/async_result.h"
#include "core/async/background.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/llm.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/focus/decorative_icons.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/ui/widgets/chat/file_changes/file_change_views.h"
#include "features/llm/ui/widgets/chat/message_blocks/message_sources.h"

#include <QtCore/QAbstractListModel>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>

#include <algorithm>

// The part after the dot ends up in the tab's object name, so sideBySide becomes
// "file_review_tab_sideBySide". Renaming a string here renames that widget.
QString enumName(FileChangesReviewDialog::ViewMode mode)
{
    switch (mode) {
    case FileChangesReviewDialog::ViewMode::unified:
        return QStringLiteral("_ViewMode.unified");
    case FileChangesReviewDialog::ViewMode::sideBySide:
        return QStringLiteral("_ViewMode.sideBySide");
    case FileChangesReviewDialog::ViewMode::gitLog:
        // Leaves the switch for the final return, which also covers a value outside the enum.
        break;
    }
    return QStringLiteral("_ViewMode.gitLog");
}

// The filtered changes as list rows; the row at the selected position is marked.
class FileChangeListModel final : public QAbstractListModel
{
public:
    // Starting above Qt::UserRole keeps these from colliding with Qt's built-in roles.
    enum Role { pathRole = Qt::UserRole + 1, actionRole, selectedRole };

    // Keeps a reference to the list, not a copy. The caller must keep the list alive and its
    // indices stable for as long as rows are read.
    FileChangeListModel(const QList<FileChangeItem> &changes, QObject *parent)
        : QAbstractListModel(parent)
        , m_changes(changes)
    {
    }

    // The rows are indices into the change list; selected is a position among those rows, not a
    // change index.
    void setRows(const QList<int> &rows, int selected)
    {
        // A full reset, since both the number of rows and what each one points to may change. The
        // members must change between the two calls, or the view could read rows that no longer
        // fit.
        beginResetModel();
        m_rows = rows;
        m_selected = selected;
        endResetModel();
    }

    void setSelected(int selected)
    {
        // Reports the whole range as changed for the one role, which repaints both the row losing
        // the mark and the row gaining it. With no rows there is no valid index to report, so the
        // signal is skipped.
        m_selected = selected;
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {selectedRole});
    }

    // A flat list: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    // Looks up in two steps, from row to change index to change. With m_rows {2, 5}, row 1 reads
    // change 5.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const FileChangeItem &change = m_changes.at(m_rows.at(index.row()));
        switch (role) {
        case Qt::DisplayRole:
            return file_changes::fileName(change.path);
        // Shares the next case, so the tooltip gives the full path while the display text is the
        // bare file name.
        case Qt::ToolTipRole:
        case pathRole:
            return change.path;
        case actionRole:
            // Passed as an int so that it fits a QVariant; the delegate casts it back to the enum.
            return int(change.action);
        case selectedRole:
            // Compares positions, so the mark stays on the same row number when setRows brings in
            // other changes.
            return index.row() == m_selected;
        default:
            return {};
        }
    }

private:
    const QList<FileChangeItem> &m_changes;
    // One index into m_changes for each visible row.
    QList<int> m_rows;
    int m_selected = 0;
};

namespace {

// Paint insets the row by 2 pixels above and below, which leaves a 40-pixel tile.
constexpr int fileRowHeight = 44;

// Fixes the thickness in one direction and leaves the length to the layout. The colour is taken
// from the theme at creation and written into the style sheet.
QFrame *reviewDialogDivider(QWidget *parent, Qt::Orientation orientation = Qt::Horizontal)
{
    auto *line = new QFrame(parent);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(ThemeContextX::cssColor(ThemeContextX::semantic(parent).divider)));
    return line;
}

// One dense row of the file list: action icon, name over path, badge.
class FileChangeRowDelegate final : public QStyledItemDelegate
{
public:
    // The view is the parent and also the source of the theme and the pixel ratio when painting.
    FileChangeRowDelegate(const I18nService &i18n, QWidget *view)
        : QStyledItemDelegate(view)
        , m_i18n(i18n)
        , m_view(view)
    {
    }

    // The width of 1 makes no demand of its own: a list view in its default mode stretches rows to
    // the viewport, so a long name is elided and does not widen the list.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {1, fileRowHeight}; }

    // Places the icon at the left and the badge at the right, then gives the text what is left
    // between them. For a row 300 wide starting at 0, the content runs from 12 to 287; a badge 40
    // wide starts at 248, so the text starts at 40 and is 200 wide, with a gap of 8 before the
    // badge.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ColorScheme &c = ThemeContextX::of(m_view).colorScheme;
        const SemanticColors semantic = ThemeContextX::semantic(m_view);
        const auto action = FileChangeAction(index.data(FileChangeListModel::actionRole).toInt());
        const bool selected = index.data(FileChangeListModel::selectedRole).toBool();
        const QColor colour = file_changes::actionColor(m_view, action);
        // The painter is shared with the other rows, so its pen, brush, font and hints are
        // restored at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QRect r = option.rect.adjusted(4, 2, -4, -2);
        // The mark comes from the model's selectedRole, not from the view's own selection, and it
        // wins over the hover fill.
        if (selected) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(c.primaryContainer);
            painter->drawRoundedRect(r, 6, 6);
        } else if (option.state & QStyle::State_MouseOver) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(ThemeContextX::semantic(m_view).surfaceMuted);
            painter->drawRoundedRect(r, 6, 6);
        }
        r.adjust(8, 0, -8, 0);
        // The pixmap is requested for the view's pixel ratio so that it stays sharp on scaled
        // screens.
        painter->drawPixmap(
            QRect(r.left(), r.center().y() - 9, 18, 18),
            AppIcons::pixmap(file_changes::actionIconName(action), colour, 18, m_view->devicePixelRatioF()));
        // Badge at the end.
        const QString label = file_changes::actionLabel(m_i18n, action);
        const QFont badgeFont = file_changes::pixelFont(option.font, 10, true);
        const QFontMetrics badgeMetrics(badgeFont);
        // The badge is at most 56 wide, of which 10 is padding, so the label is cut to 46. A label
        // 30 wide gives a badge of 40.
        const QString badgeText = badgeMetrics.elidedText(label, Qt::ElideRight, 56 - 10);
        const int badgeWidth = std::min(56, badgeMetrics.horizontalAdvance(badgeText) + 10);
        // The extra 1 is needed because QRect::right() is left + width - 1; with it the badge ends
        // exactly at the content's right edge.
        const QRect badge(r.right() - badgeWidth + 1, r.center().y() - 8, badgeWidth, 16);
        QColor fill = colour;
        fill.setAlphaF(0.12);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(badge, 4, 4);
        painter->setFont(badgeFont);
        painter->setPen(colour);
        painter->drawText(badge, Qt::AlignCenter, badgeText);
        // Name over path.
        const QRect text(r.left() + 18 + 10, r.top(), badge.left() - 8 - (r.left() + 28), r.height());
        QFont titleFont = file_changes::pixelFont(option.font, 13, selected);
        const QFont pathFont = file_changes::pixelFont(option.font, 10);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics pathMetrics(pathFont);
        // The two lines and the 2-pixel gap between them are centred in the row as one block.
        const int block = titleMetrics.height() + 2 + pathMetrics.height();
        const int top = text.top() + (text.height() - block) / 2;
        painter->setFont(titleFont);
        painter->setPen(selected ? c.onPrimaryContainer : c.onSurface);
        painter->drawText(
            QRect(text.left(), top, text.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
        painter->setFont(pathFont);
        painter->setPen(semantic.textSecondary);
        // Cut in the middle, so that both the start of the path and the file name at its end stay
        // readable.
        painter->drawText(QRect(text.left(), top + titleMetrics.height() + 2, text.width(), pathMetrics.height() + 2),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          pathMetrics.elidedText(index.data(FileChangeListModel::pathRole).toString(), Qt::ElideMiddle,
                                                 text.width()));
        painter->restore();
    }

private:
    // Held by value, so painting does not depend on the lifetime of the object passed in.
    I18nService m_i18n;
    QWidget *m_view;
};

// Out of the tree at once (so nothing finds or lays it out), freed later.
void discard(QWidget *widget)
{
    // Hidden before it loses its parent, because a widget without a parent counts as a window of
    // its own. The deferred delete lets any handler of the widget that is still running return
    // first.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// The fixed size keeps a layout from stretching the icon's label.
QLabel *iconOnly(const QString &name, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::icon(name, colour, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

} // namespace

// Suspends until the dialog ends. The changeset is taken by value and moved into the body, so the
// caller's copy is not needed during the wait; the container is passed on by reference and must
// outlive the dialog.
QCoro::Task<std::optional<bool>> FileChangesReviewDialog::show(QWidget *context, ProviderContainer &container,
                                                               FileChangeset changeset)
{
    // A QPointer, because the dialog can be destroyed during the wait, for example together with
    // its parent window.
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(context, false);
    // Deleted after the wait: a dialog deleted on close would never settle it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setObjectName(MCPDebugKeys::fileReviewDialog());
    dialog->layout()->setContentsMargins(0, 0, 0, 0);
    dialog->layout()->setSpacing(0);
    auto *body = new FileChangesReviewDialog(container, std::move(changeset), dialog);
    dialog->setContent(body);
    // The body is sized from the window around the context, or from 1280 by 850 without one. In
    // the roomy case that fallback gives a width of min(900, 1232) = 900 and a height of min(722,
    // 802) = 722. In a very small window the lower bounds of 280 and 320 win over the margins.
    const QWidget *window = context ? context->window() : nullptr;
    const QSize area = window ? window->size() : QSize(1280, 850);
    const bool compact = AppLayoutConstraints::isCompact(area.width());
    const int margin = compact ? 8 : 24;
    const int width = std::min(900, area.width() - 2 * margin);
    const int height = std::min(int(area.height() * (compact ? 0.94 : 0.85)), area.height() - 2 * margin);
    body->setFixedSize(std::max(width, 280), std::max(height, 320));
    AsyncResult<int> outcome;
    QObject::connect(dialog, &QDialog::finished, dialog, [outcome](int result) mutable { outcome.resolve(result); });
    // Ends the wait as closed when the dialog is destroyed without finishing; otherwise the
    // coroutine would stay suspended. After a normal finish this handler fires too, once the
    // deferred delete runs, so a second resolve has to be harmless.
    QObject::connect(dialog, &QObject::destroyed, [outcome]() mutable { outcome.resolve(int(closed)); });
    dialog->open();
    const int result = co_await outcome;
    // The pointer is null here if it was the dialog's destruction that ended the wait.
    if (dialog)
        dialog->deleteLater();
    if (result == approved)
        co_return true;
    if (result == rejected)
        co_return false;
    // Any other code means no decision was made, which the caller can tell apart from a rejection.
    co_return std::nullopt;
}

FileChangesReviewDialog::FileChangesReviewDialog(ProviderContainer &container, FileChangeset changeset,
                                                 ResponsiveDialog *dialog)
    : QWidget(dialog)
    , m_container(container)
    , m_i18n(chatI18n(container))
    , m_changeset(std::move(changeset))
    , m_dialog(dialog)
{
    setObjectName(MCPDebugKeys::fileReviewBody());
    // Must run before rebuildContent, which reads m_filtered to choose between the list and the
    // notice.
    m_filtered = file_changes::filterChanges(m_changeset.changes, m_filterQuery);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(reviewDialogDivider(this));
    column->addWidget(buildViewModeTabs());
    column->addWidget(reviewDialogDivider(this));
    // Lives as long as the dialog body; rebuildContent replaces what is inside it and leaves the
    // header, tabs and actions alone.
    m_content = new QWidget(this);
    m_content->setObjectName(MCPDebugKeys::fileReviewContent());
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    column->addWidget(m_content, 1);
    column->addWidget(reviewDialogDivider(this));
    column->addWidget(buildActions());
    // Runs before show gives the body its size. The resize that follows rebuilds the content if
    // the real width calls for the other arrangement.
    rebuildContent();
}

FileChangesReviewDialog::~FileChangesReviewDialog() = default;

QWidget *FileChangesReviewDialog::buildHeader()
{
    const ColorScheme &c = ThemeContextX::of(this).colorScheme;
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 14, 12, 14);
    row->setSpacing(10);
    row->addWidget(iconOnly(QStringLiteral("description"), c.primary, 22, header));
    auto *title = new QLabel(m_i18n.tr(QStringLiteral("file.review.title"), QStringLiteral("AI 文件变更审核")), header);
    title->setObjectName(MCPDebugKeys::fileReviewTitle());
    title->setFont(file_changes::pixelFont(title->font(), 16, true));
    // With its size hint ignored, the title gives way in a narrow dialog, down to 40 pixels, and
    // the count and close button keep their room.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setMinimumWidth(40);
    row->addWidget(title, 1);
    auto *count = file_changes::chip(m_i18n.tr(QStringLiteral("file.review.files"), QStringLiteral("{count} 个文件"),
                                               {{QStringLiteral("count"), m_changeset.changes.size()}}),
                                     c.primary, header);
    count->setObjectName(MCPDebugKeys::fileReviewCount());
    row->addWidget(count);
    auto *close = new QToolButton(header);
    close->setObjectName(MCPDebugKeys::fileReviewClose());
    close->setAutoRaise(true);
    close->setIcon(AppIcons::icon(QStringLiteral("close"), c.onSurfaceVariant, 20));
    close->setIconSize(QSize(20, 20));
    close->setToolTip(m_i18n.tr(QStringLiteral("common.close"), QStringLiteral("关闭")));
    close->setAccessibleName(close->toolTip());
    // Ends the dialog with neither approval nor rejection, so show returns nothing.
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_dialog)
            m_dialog->done(closed);
    });
    row->addWidget(close);
    return header;
}

// Creates the button without a parent; buildViewModeTabs puts it into the strip. Each button is
// also recorded in m_tabs with its mode, which is how refreshTabs finds it.
QWidget *FileChangesReviewDialog::tabButton(ViewMode mode, const QString &label, const QString &icon)
{
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("file_review_tab_") + enumName(mode).section(QLatin1Char('.'), 1));
    button->setText(label);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCursor(Qt::PointingHandCursor);
    // The name is kept on the button because refreshTabs has to draw the icon again whenever its
    // colour changes.
    button->setProperty("iconName", icon);
    connect(button, &QToolButton::clicked, this, [this, mode] { setViewMode(mode); });
    m_tabs.append({mode, button});
    return button;
}

// Restyles each tab from m_viewMode, so the mode has to be set before this is called.
void FileChangesReviewDialog::refreshTabs()
{
    const ColorScheme &c = ThemeContextX::of(this).colorScheme;
    const SemanticColors semantic = ThemeContextX::semantic(this);
    for (const auto &[mode, widget] : std::as_const(m_tabs)) {
        // The cast holds because tabButton fills m_tabs with QToolButtons.
        auto *button = static_cast<QToolButton *>(widget);
        const bool selected = mode == m_viewMode;
        const QColor text = selected ? c.primary : semantic.textSecondary;
        button->setIcon(AppIcons::icon(button->property("iconName").toString(), text, 16));
        button->setIconSize(QSize(16, 16));
        button->setFont(file_changes::pixelFont(font(), 12, selected));
        button->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
                           " padding: 4px 10px; }")
                .arg(ThemeContextX::cssColor(text),
                     selected ? ThemeContextX::cssColor(c.primaryContainer) : QStringLiteral("transparent"),
                     ThemeContextX::cssColor(selected ? c.primary : semantic.divider)));
        button->setChecked(selected);
        // Lets a screen reader tell the current tab, which is otherwise shown by colour and weight
        // alone.
        button->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    }
}

// The strip sits in a scroll area so that the tabs stay reachable by scrolling sideways in a
// narrow dialog.
QWidget *FileChangesReviewDialog::buildViewModeTabs()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(MCPDebugKeys::fileReviewTabs());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    auto *strip = new QWidget(scroll);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    row->addWidget(tabButton(ViewMode::unified, QStringLiteral("Unified Diff"), QStringLiteral("difference")));
    row->addWidget(tabButton(ViewMode::sideBySide,
                             m_i18n.tr(QStringLiteral("file.review.side_by_side"), QStringLiteral("并排对比")),
                             QStringLiteral("vertical_split")));
    // No log, no tab. setViewMode makes the same check for calls that do not come from a tab.
    if (!m_changeset.gitLog.isEmpty())
        row->addWidget(tabButton(ViewMode::gitLog,
                                 m_i18n.tr(QStringLiteral("file.review.git_log"), QStringLiteral("Git 历史")),
                                 QStringLiteral("history")));
    row->addStretch(1);
    for (const auto &tab : std::as_const(m_tabs))
        tab.second->setParent(strip);
    scroll->setWidget(strip);
    // Keeps the area at the height of its strip, so the content below gets the remaining space.
    scroll->setFixedHeight(strip->sizeHint().height());
    // Gives the tabs their first icons, colours and fonts; tabButton sets none of these.
    refreshTabs();
    return scroll;
}

QWidget *FileChangesReviewDialog::buildActions()
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *bar = new QWidget(this);
    bar->setObjectName(MCPDebugKeys::fileReviewActions());
    // A first guess at the direction; resizeEvent turns the same layout around once the real width
    // is known.
    m_compact = width() > 0 && AppLayoutConstraints::isCompact(width());
    auto *layout = new QBoxLayout(m_compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, bar);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    auto *notice = new QWidget(bar);
    // Kept so that resizeEvent can reach the bar's layout through the notice's parent. Moving the
    // notice into a nested widget would break that path.
    m_actionsNotice = notice;
    auto *noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(0, 0, 0, 0);
    noticeRow->setSpacing(6);
    noticeRow->addWidget(iconOnly(QStringLiteral("info_outline"), semantic.textSecondary, 16, notice), 0,
                         Qt::AlignVCenter);
    auto *text = new QLabel(m_i18n.tr(QStringLiteral("file.review.sandbox_notice"),
                                      QStringLiteral("变更仅存在于沙箱中，批准后才会应用到实际文件")),
                            notice);
    text->setObjectName(MCPDebugKeys::fileReviewSandboxNotice());
    text->setWordWrap(true);
    text->setFont(file_changes::pixelFont(text->font(), 11));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(semantic.textSecondary)));
    noticeRow->addWidget(text, 1);
    layout->addWidget(notice, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto *reject = new QPushButton(AppIcons::icon(QStringLiteral("close"), status.error, 16),
                                   m_i18n.tr(QStringLiteral("file.review.reject"), QStringLiteral("全部拒绝")), bar);
    reject->setObjectName(MCPDebugKeys::fileReviewReject());
    reject->setProperty("variant", QStringLiteral("outlined"));
    reject->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border-color: %1; }").arg(ThemeContextX::cssColor(status.error)));
    connect(reject, &QPushButton::clicked, this, &FileChangesReviewDialog::confirmReject);
    buttons->addWidget(reject);
    const ColorScheme &c = ThemeContextX::of(this).colorScheme;
    auto *approve = new QPushButton(AppIcons::icon(QStringLiteral("check"), c.onPrimary, 16),
                                    m_i18n.tr(QStringLiteral("file.review.approve"), QStringLiteral("全部批准")), bar);
    approve->setObjectName(MCPDebugKeys::fileReviewApprove());
    approve->setProperty("variant", QStringLiteral("filled"));
    // Enter in the dialog presses this button; confirmApprove still asks before the dialog ends.
    approve->setDefault(true);
    connect(approve, &QPushButton::clicked, this, &FileChangesReviewDialog::confirmApprove);
    buttons->addWidget(approve);
    layout->addLayout(buttons);
    return bar;
}

// Asks first and ends the dialog with approved on a yes. That result code is what makes show
// return true.
void FileChangesReviewDialog::confirmApprove()
{
    // The answer arrives later through a callback, when the body may already be gone, so the
    // callback holds a guarded pointer in place of this.
    QPointer<FileChangesReviewDialog> self(this);
    AppDialog::confirm(
        m_dialog, m_i18n.tr(QStringLiteral("file.review.confirm_approve_title"), QStringLiteral("确认批准")),
        m_i18n.tr(QStringLiteral("file.review.confirm_approve_message"),
                  QStringLiteral("批准后所有变更将立即应用到工作区文件。\n此操作不可撤销，确定继续吗？")),
        m_i18n.tr(QStringLiteral("file.review.confirm_approve_action"), QStringLiteral("确认批准")),
        [self](std::optional<bool> answer) {
            // A confirmation closed without an answer counts as no and leaves the review open.
            if (answer.value_or(false) && self && self->m_dialog)
                self->m_dialog->done(approved);
        },
        m_i18n.tr(QStringLiteral("common.cancel"), QStringLiteral("取消")),
        QStringLiteral("file_review_confirm_approve"), QStringLiteral("file_review_confirm_cancel"));
}

// The counterpart of confirmApprove, ending with rejected. Note that confirmDanger takes the
// callback before the action label, while confirm takes it after.
void FileChangesReviewDialog::confirmReject()
{
    QPointer<FileChangesReviewDialog> self(this);
    AppDialog::confirmDanger(
        m_dialog, m_i18n.tr(QStringLiteral("file.review.confirm_reject_title"), QStringLiteral("确认拒绝")),
        m_i18n.tr(QStringLiteral("file.review.confirm_reject_message"),
                  QStringLiteral("拒绝后所有暂存的变更将被丢弃。\n此操作不可撤销，确定继续吗？")),
        [self](std::optional<bool> answer) {
            if (answer.value_or(false) && self && self->m_dialog)
                self->m_dialog->done(rejected);
        },
        m_i18n.tr(QStringLiteral("file.review.confirm_reject_action"), QStringLiteral("确认拒绝")),
        m_i18n.tr(QStringLiteral("common.cancel"), QStringLiteral("取消")),
        QStringLiteral("file_review_confirm_reject"));
}

// Ignores a mode that cannot be shown or is already shown. Filter text and selected position live
// in members, so they survive the rebuild.
void FileChangesReviewDialog::setViewMode(ViewMode mode)
{
    if (mode == ViewMode::gitLog && m_changeset.gitLog.isEmpty())
        return;
    if (mode == m_viewMode)
        return;
    // Set first, because both calls below read it.
    m_viewMode = mode;
    refreshTabs();
    rebuildContent();
}

// Takes a position in the filtered list. Choosing the current row again does nothing, which spares
// a rebuild of the diff.
void FileChangesReviewDialog::selectRow(int position)
{
    if (position == m_selectedIndex)
        return;
    m_selectedIndex = position;
    // There is no model while the git log or the notice fills the content area.
    if (m_fileModel)
        m_fileModel->setSelected(position);
    refreshDiffPanel();
}

QLabel *FileChangesReviewDialog::noChangesLabel(QWidget *parent) const
{
    auto *empty =
        new QLabel(m_i18n.tr(QStringLiteral("file.review.no_changes"), QStringLiteral("没有文件变更")), parent);
    empty->setObjectName(MCPDebugKeys::fileReviewNoChanges());
    empty->setAlignment(Qt::AlignCenter);
    return empty;
}

// Replaces what is in the diff holder with a view built from the current mode, filter and
// selection. It does nothing when the content has no holder, as with the git log.
void FileChangesReviewDialog::refreshDiffPanel()
{
    if (!m_diffHolder)
        return;
    QLayout *holder = m_diffHolder->layout();
    // Takes items until none is left. Deleting a layout item does not delete its widget, so the
    // two are released separately.
    while (QLayoutItem *item = holder->takeAt(0)) {
        if (QWidget *w = item->widget())
            discard(w);
        delete item;
    }
    if (m_filtered.isEmpty()) {
        holder->addWidget(noChangesLabel(m_diffHolder));
        return;
    }
    holder->addWidget(buildDiffPanel(m_diffHolder));
}

void FileChangesReviewDialog::setFilterQuery(const QString &query)
{
    if (query == m_filterQuery)
        return;
    // The query is stored as well as applied, so that a rebuilt filter field can show it again.
    m_filterQuery = query;
    m_filtered = file_changes::filterChanges(m_changeset.changes, m_filterQuery);
    // Without a list there are no rows to update, so the content is built anew from the new
    // matches.
    if (!m_fileModel) {
        rebuildContent();
        return;
    }
    // The field and the list stay; only their rows and the panel change.
    m_fileModel->setRows(m_filtered, m_selectedIndex);
    refreshDiffPanel();
}

// Turns the action bar in place, but rebuilds the content when the list has to move between side
// and top or when its height on top has changed.
void FileChangesReviewDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool compact = AppLayoutConstraints::isCompact(width());
    // The notice may not exist yet if a resize arrives before buildActions has run.
    if (auto *layout = m_actionsNotice ? qobject_cast<QBoxLayout *>(m_actionsNotice->parentWidget()->layout())
                                       : nullptr) {
        layout->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        m_compact = compact;
    }
    // These arguments must match the ones in rebuildContent. If they differed, the result could
    // disagree with m_sidePanel after a rebuild, and resizing would rebuild again and again.
    const bool side = AppLayoutConstraints::canUseAdaptiveSidePanel(width(), 1, 320, 520, 240, 0.26);
    if (side != m_sidePanel || (!side && m_fileList && m_fileList->parentWidget()->height() != selectorHeight()))
        rebuildContent();
}

// Height of the file list when it sits above the diff: about a third of the content area, within
// limits.
int FileChangesReviewDialog::selectorHeight() const
{
    // The content area is the body less its header, tabs and action bar.
    const int content = height() > 0 ? height() - 170 : 600;
    // A body 722 high gives 552 * 0.32, so 176. One 320 high would give 48 and is raised to 120;
    // tall bodies stop at 220.
    return std::clamp(int(content * 0.32), 120, 220);
}

// Discards the content area and builds it again for the current mode and width. Filter, selection
// and cached fallbacks are kept in members and are picked up by the new widgets.
void FileChangesReviewDialog::rebuildContent()
{
    while (QLayoutItem *item = m_contentLayout->takeAt(0)) {
        if (QWidget *w = item->widget())
            discard(w);
        delete item;
    }
    // These pointed into the widgets just discarded. Clearing them here also tells the other
    // methods what exists, since the branches below may return without creating a list.
    m_filter = nullptr;
    m_fileList = nullptr;
    m_fileModel = nullptr;
    m_diffHolder = nullptr;
    const int available = width() > 0 ? width() : 900;
    m_sidePanel = AppLayoutConstraints::canUseAdaptiveSidePanel(available, 1, 320, 520, 240, 0.26);
    // The log concerns the whole set, so it takes the full area without a file list.
    if (m_viewMode == ViewMode::gitLog) {
        m_contentLayout->addWidget(file_changes::buildGitLogView(m_i18n, m_changeset.gitLog, m_content));
        return;
    }
    // A short set has no filter field, so an empty result can be shown as the notice alone. A
    // longer set goes on, because its field must remain usable.
    if (m_filtered.isEmpty() && m_changeset.changes.size() <= file_changes::filterThreshold) {
        m_contentLayout->addWidget(noChangesLabel(m_content));
        return;
    }
    auto *area = new QWidget(m_content);
    auto *layout = new QBoxLayout(m_sidePanel ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget *selector = buildFileSelector(area);
    if (m_sidePanel) {
        // Fixed in one direction according to the arrangement; the diff holder takes the rest
        // through its stretch factor.
        selector->setFixedWidth(int(AppLayoutConstraints::listSidePanelWidth(available)));
    } else {
        selector->setFixedHeight(selectorHeight());
    }
    layout->addWidget(selector);
    layout->addWidget(reviewDialogDivider(area, m_sidePanel ? Qt::Vertical : Qt::Horizontal));
    // With a filter that matches nothing the field stays beside the notice,
    // so the query can be widened again.
    m_diffHolder = new QWidget(area);
    m_diffHolder->setObjectName(MCPDebugKeys::fileReviewDiffPanel());
    auto *holder = new QVBoxLayout(m_diffHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_diffHolder, 1);
    // Must come after the holder has its layout, because the panel is inserted through it.
    refreshDiffPanel();
    m_contentLayout->addWidget(area);
}

// Builds the list and, for sets above the threshold, the filter field over it. It sets m_filter,
// m_fileList and m_fileModel, which stay valid until the next rebuildContent.
QWidget *FileChangesReviewDialog::buildFileSelector(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(MCPDebugKeys::fileReviewSelector());
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    if (m_changeset.changes.size() > file_changes::filterThreshold) {
        m_filter = new QLineEdit(box);
        m_filter->setObjectName(MCPDebugKeys::fileReviewFilter());
        m_filter->setPlaceholderText(
            m_i18n.tr(QStringLiteral("file.review.filter_files_hint"), QStringLiteral("筛选文件...")));
        addDecorativeIcon(m_filter,
                          AppIcons::icon(QStringLiteral("search"), ThemeContextX::semantic(box).textSecondary, 16));
        // Restored before the signal is connected, so that filling in the old text does not
        // trigger a filter run in the middle of building.
        m_filter->setText(m_filterQuery);
        m_filter->setClearButtonEnabled(true);
        connect(m_filter, &QLineEdit::textChanged, this, &FileChangesReviewDialog::setFilterQuery);
        column->addWidget(m_filter);
    }
    m_fileList = new QListView(box);
    m_fileList->setObjectName(MCPDebugKeys::fileReviewFileList());
    // The model refers to m_changeset.changes itself, so that list must not be replaced or
    // reordered while the view exists.
    m_fileModel = new FileChangeListModel(m_changeset.changes, m_fileList);
    m_fileModel->setRows(m_filtered, m_selectedIndex);
    m_fileList->setModel(m_fileModel);
    m_fileList->setItemDelegate(new FileChangeRowDelegate(m_i18n, m_fileList));
    // Lets the view measure one row for all of them, which fits the constant size hint.
    m_fileList->setUniformItemSizes(true);
    m_fileList->setFrameShape(QFrame::NoFrame);
    // The view keeps no selection of its own; the highlighted row comes from m_selectedIndex
    // through the model.
    m_fileList->setSelectionMode(QAbstractItemView::NoSelection);
    m_fileList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fileList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The delegate's hover fill depends on the mouse-over state, which needs move events without a
    // pressed button.
    m_fileList->setMouseTracking(true);
    m_fileList->viewport()->setAttribute(Qt::WA_Hover);
    m_fileList->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Covers the mouse here and the keyboard through activated below. Where one action sends both
    // signals, selectRow ignores the second.
    connect(m_fileList, &QListView::clicked, this, [this](const QModelIndex &index) { selectRow(index.row()); });
    connect(m_fileList, &QListView::activated, this, [this](const QModelIndex &index) { selectRow(index.row()); });
    column->addWidget(m_fileList, 1);
    return box;
}

// Picks the view for the selected change. Binary files and new folders come first because they get
// a placeholder whichever of the two diff modes is on.
QWidget *FileChangesReviewDialog::buildDiffPanel(QWidget *parent)
{
    // The position outlives a change of filter, so it may lie past the end: position 4 with two
    // matches left gives the empty widget.
    if (m_selectedIndex < 0 || m_selectedIndex >= m_filtered.size()) {
        auto *empty = new QWidget(parent);
        empty->setObjectName(MCPDebugKeys::fileReviewDiffEmpty());
        return empty;
    }
    // From here on the change index is used, since a position means another change after
    // filtering. With m_filtered {1, 4}, position 1 is change 4.
    const int changeIndex = m_filtered.at(m_selectedIndex);
    const FileChangeItem &change = m_changeset.changes.at(changeIndex);
    if (change.isBinary)
        return file_changes::buildBinaryPlaceholder(m_i18n, change, parent);
    if (change.action == FileChangeAction::mkdir)
        return file_changes::buildMkdirPlaceholder(m_i18n, change, parent);
    if (m_viewMode == ViewMode::sideBySide)
        return file_changes::buildSideBySide(m_i18n, change, parent);
    return unifiedFor(changeIndex, parent);
}

// Tries the cheapest source first: the change's own diff, then a cached fallback, then one built
// on the spot, and last a worker with a progress ring in the meantime.
QWidget *FileChangesReviewDialog::unifiedFor(int changeIndex, QWidget *parent)
{
    const FileChangeItem &change = m_changeset.changes.at(changeIndex);
    if (!change.diff.isEmpty())
        return file_changes::buildUnifiedDiff(m_i18n, change, change.diff, false, parent);
    const auto known = m_fallbacks.constFind(changeIndex);
    if (known != m_fallbacks.cend())
        return file_changes::buildUnifiedDiff(m_i18n, change, known->text, known->wholeNewContent, parent);
    // Light enough to build while the panel waits; the result is cached so that coming back to
    // this change does not build it again.
    if (!file_changes::fallbackNeedsWorker(change)) {
        const file_changes::FallbackDiff made = file_changes::buildFallbackDiff(change);
        m_fallbacks.insert(changeIndex, made);
        return file_changes::buildUnifiedDiff(m_i18n, change, made.text, made.wholeNewContent, parent);
    }
    // Keeps a second worker from starting when the user leaves this change and returns before the
    // first has finished.
    if (!m_pendingFallbacks.contains(changeIndex)) {
        m_pendingFallbacks.insert(changeIndex);
        fireAndForget(computeFallback(changeIndex));
    }
    // Stands in until computeFallback stores its result and refreshes the panel.
    auto *busy = new QWidget(parent);
    busy->setObjectName(MCPDebugKeys::fileReviewDiffBusy());
    auto *column = new QVBoxLayout(busy);
    column->addStretch(1);
    column->addWidget(new ProgressRing(ThemeContextX::of(parent).colorScheme.primary, 28, 3, busy), 0,
                      Qt::AlignHCenter);
    column->addStretch(1);
    return busy;
}

// Builds one fallback diff off the UI thread, then stores it for unifiedFor to find.
QCoro::Task<> FileChangesReviewDialog::computeFallback(int changeIndex)
{
    // The coroutine may outlive the dialog, so this guard is taken before the wait and tested
    // after it, before members are touched.
    QPointer<FileChangesReviewDialog> self(this);
    // A copy, so the worker reads nothing that belongs to the widget.
    const FileChangeItem change = m_changeset.changes.at(changeIndex);
    auto work = runInBackground([change] { return file_changes::buildFallbackDiff(change); });
    const file_changes::FallbackDiff made = co_await std::move(work);
    if (!self)
        co_return;
    m_pendingFallbacks.remove(changeIndex);
    // Stored before the refresh below; otherwise unifiedFor would miss the cache and start the
    // work again.
    m_fallbacks.insert(changeIndex, made);
    // The user may have changed the tab, filter or row during the wait. The panel is refreshed if
    // this change is still the one on view in unified mode; if not, the cached result waits for
    // the next visit.
    const bool shown = m_viewMode == ViewMode::unified && m_selectedIndex >= 0 && m_selectedIndex < m_filtered.size()
                       && m_filtered.at(m_selectedIndex) == changeIndex;
    if (shown)
        refreshDiffPanel();
}
