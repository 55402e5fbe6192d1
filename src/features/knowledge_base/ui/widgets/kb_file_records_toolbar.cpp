/*
 * Builds the control strip of the file records view and arranges it in one of two shapes. The
 * controls are created once and kept; a change of shape moves the filter row and the actions row
 * between the strip's own layout and two sideways scroll areas. Texts, enabled states and signal
 * handling come from the owner through the accessors, while colours and icons are set here on a
 * theme change. Whoever changes a label should call relayout() afterwards, so that the rows are
 * measured again.
 */
#include "features/knowledge_base/ui/widgets/kb_file_records_toolbar.h"

#include "core/debug/keys/knowledge_base.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/focus/decorative_icons.h"
#include "core/widgets/icons/app_icons.h"

#include <QtGui/QAction>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

namespace {

// Starts hidden because the one-row shape, which is built first, does not use it. The fixed
// vertical policy leaves the height to applyLayout(), which works it out from the row inside.
QScrollArea *sidewaysScroll(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    scroll->hide();
    return scroll;
}

QHBoxLayout *rowLayout(QWidget *row, int spacing)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return layout;
}

} // namespace

// The rows and scroll areas must exist before applyLayout(), and the controls before applyTheme(),
// so those two calls come last. m_medium starts as true, so the first arrangement is the single
// row.
KBFileRecordsToolbar::KBFileRecordsToolbar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::knowledgeFilePoolToolbar());
    // The one-row toolbar needs about 960 px; its width must not hold the
    // view above the width at which it stacks.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(16, 12, 16, 12);
    m_layout->setSpacing(12);

    m_search = new QLineEdit(this);
    m_search->setObjectName(MCPDebugKeys::knowledgeFilePoolSearch());
    m_search->setMinimumHeight(36);
    m_searchIcon = addDecorativeIcon(m_search, QIcon());
    m_searchIcon->setObjectName(MCPDebugKeys::knowledgeFilePoolSearchIcon());
    // Hidden while the field is empty; the owner shows it again from the field's text.
    m_clearAction = m_search->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_clearAction->setObjectName(MCPDebugKeys::knowledgeFilePoolSearchClear());
    m_clearAction->setVisible(false);

    m_filterRow = new QWidget(this);
    m_filter = new SegmentedButton(m_filterRow);
    m_filter->setObjectName(MCPDebugKeys::knowledgeFilePoolFilter());
    // The first argument is the value the filter reports and is selected by, so it must match the
    // strings the view maps to its filter enum. The labels are left empty here and are set by
    // value later.
    m_filter->addSegment(QStringLiteral("all"), {}, QStringLiteral("knowledge_file_pool_all_filter"));
    m_filter->addSegment(QStringLiteral("referenced"), {}, QStringLiteral("knowledge_file_pool_referenced_filter"));
    m_filter->addSegment(QStringLiteral("orphaned"), {}, QStringLiteral("knowledge_file_pool_orphaned_filter"));
    rowLayout(m_filterRow, 0)->addWidget(m_filter);

    m_actionsRow = new QWidget(this);
    QHBoxLayout *actions = rowLayout(m_actionsRow, 8);
    m_selectAll = new QCheckBox(m_actionsRow);
    m_selectAll->setObjectName(MCPDebugKeys::knowledgeFilePoolSelectAll());
    actions->addWidget(m_selectAll);
    m_count = new QLabel(m_actionsRow);
    m_count->setObjectName(MCPDebugKeys::knowledgeFilePoolCount());
    actions->addWidget(m_count);
    m_refresh = new QToolButton(m_actionsRow);
    m_refresh->setObjectName(MCPDebugKeys::knowledgeFilePoolRefresh());
    m_refresh->setAutoRaise(true);
    m_refresh->setIconSize(QSize(20, 20));
    actions->addWidget(m_refresh);
    m_delete = new QPushButton(m_actionsRow);
    m_delete->setObjectName(MCPDebugKeys::knowledgeFilePoolDelete());
    m_delete->setProperty("variant", QStringLiteral("text"));
    actions->addWidget(m_delete);

    m_filterScroll = sidewaysScroll(this);
    m_actionsScroll = sidewaysScroll(this);
    applyLayout();
    applyTheme();
}

KBFileRecordsToolbar::~KBFileRecordsToolbar() = default;

// The owner calls this on each resize, so an unchanged shape returns early instead of rebuilding
// the layout.
void KBFileRecordsToolbar::setMediumLayout(bool medium)
{
    if (medium == m_medium)
        return;
    m_medium = medium;
    applyLayout();
}

// The busy state shows in the delete button's icon, which applyTheme() picks, so a change goes
// through there.
void KBFileRecordsToolbar::setDeleting(bool deleting)
{
    if (deleting == m_deleting)
        return;
    m_deleting = deleting;
    applyTheme();
}

void KBFileRecordsToolbar::applyLayout()
{
    // Deleting a layout item frees its slot or stretch, not the widget in it, so the controls
    // survive being arranged anew.
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item;
    if (m_medium) {
        // One row: search 320 wide, the filter, a gap, the actions.
        for (QScrollArea *scroll : {m_filterScroll, m_actionsScroll}) {
            // takeWidget() releases the row from the scroll area without destroying it. The row is
            // then left without a parent until addWidget() below adopts it, and reparenting hides
            // it, hence the show() calls.
            if (scroll->widget())
                scroll->takeWidget();
            scroll->hide();
        }
        m_layout->setDirection(QBoxLayout::LeftToRight);
        m_search->setFixedWidth(320);
        m_layout->addWidget(m_search);
        m_layout->addWidget(m_filterRow);
        m_layout->addStretch(1);
        m_layout->addWidget(m_actionsRow);
        m_filterRow->show();
        m_actionsRow->show();
    } else {
        // Stacked: the search over the whole width, then the filter and the
        // actions, each scrolling sideways when too wide.
        m_layout->setDirection(QBoxLayout::TopToBottom);
        // Lifts both limits that setFixedWidth(320) put on the field; otherwise it would stay 320
        // wide in the stacked shape.
        m_search->setMinimumWidth(0);
        m_search->setMaximumWidth(QWIDGETSIZE_MAX);
        m_layout->addWidget(m_search);
        for (auto [scroll, row] : {std::pair{m_filterScroll, m_filterRow}, std::pair{m_actionsScroll, m_actionsRow}}) {
            if (scroll->widget() != row)
                scroll->setWidget(row);
            row->show();
            // Reserves room for the scroll bar even when it is not showing, so its appearance does
            // not cut into the row: a row of 36 and a bar of 12 give 48.
            scroll->setFixedHeight(row->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
            scroll->show();
            m_layout->addWidget(scroll);
        }
    }
    relayout();
}

// The inner rows go first, so the outer layout measures them by their new size hints. In the
// stacked shape the rows sit inside the scroll areas, so renewing the outer layout alone would not
// reach them.
void KBFileRecordsToolbar::relayout()
{
    for (QLayout *layout : {m_filterRow->layout(), m_actionsRow->layout(), static_cast<QLayout *>(m_layout)}) {
        layout->invalidate();
        layout->activate();
    }
}

void KBFileRecordsToolbar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
}

void KBFileRecordsToolbar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

// Icons are created with a fixed colour, so they have to be made anew when the theme changes. The
// delete button names its disabled colour too, because the plain rule would otherwise keep it in
// the danger colour while disabled.
void KBFileRecordsToolbar::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const QColor danger = ThemeContextX::statusVisual(this).error;
    m_searchIcon->setIcon(AppIcons::icon(QStringLiteral("search"), semantic.textSecondary, 20));
    m_clearAction->setIcon(AppIcons::icon(QStringLiteral("close"), semantic.textSecondary, 18));
    m_refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.onSurfaceVariant, 20));
    m_delete->setStyleSheet(QStringLiteral("QPushButton { color: %1; } QPushButton:disabled { color: %2; }")
                                .arg(ThemeContextX::cssColor(danger), ThemeContextX::cssColor(semantic.textTertiary)));
    m_delete->setIcon(m_deleting ? busyRingIcon(danger, 18)
                                 : AppIcons::icon(QStringLiteral("delete_outline"), danger, 18));
    m_count->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
}
