/*
 * Shows one chip per listed category and keeps text, count and checked state in step with
 * providers. A click only writes the selected category; the watch on that provider then calls
 * refresh, which marks the chip. Counts have a watcher of their own because their provider depends
 * on the scope and is replaced when the scope changes. Chips are matched to categories by
 * position, so m_chips must keep the order of chipCategories.
 */
#include "features/task_monitor/ui/widgets/category_filter_bar.h"

#include "core/debug/keys/task_monitor.h"
#include "core/i18n/language_providers.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/controls/filter_chip.h"
#include "features/task_monitor/presentation/providers/task_monitor_providers.h"

namespace {

// Also names icons for categories that have no chip of their own, such as llmChat. The category
// other leaves the switch and takes the final icon.
QString chipIcon(TaskCategory category)
{
    switch (category) {
    case TaskCategory::unspecified:
        return QStringLiteral("all_inclusive");
    case TaskCategory::knowledgeBase:
        return QStringLiteral("library_books");
    case TaskCategory::fileProcessing:
        return QStringLiteral("description");
    case TaskCategory::fileSplitting:
        return QStringLiteral("content_cut");
    case TaskCategory::embedding:
        return QStringLiteral("hub");
    case TaskCategory::ocr:
        return QStringLiteral("document_scanner");
    case TaskCategory::lanDownload:
        return QStringLiteral("downloading");
    case TaskCategory::lanUpload:
        return QStringLiteral("upload");
    case TaskCategory::meetingTranscription:
        return QStringLiteral("record_voice_over");
    case TaskCategory::llmChat:
        return QStringLiteral("chat");
    case TaskCategory::llmSubAgent:
        return QStringLiteral("auto_awesome");
    case TaskCategory::skillExecution:
        return QStringLiteral("bolt");
    case TaskCategory::other:
        break;
    }
    return QStringLiteral("more_horiz");
}

} // namespace

CategoryFilterBar::CategoryFilterBar(ProviderContainer &container, TaskCountScope scope, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_scope(scope)
    , m_watcher(container, this)
    , m_countWatcher(container, this)
{
    setObjectName(MCPDebugKeys::taskMonitorCategoryFilter());
    auto *layout = new WrapLayout(this, 6, 6);
    layout->setContentsMargins(0, 0, 0, 0);
    for (TaskCategory category : chipCategories()) {
        auto *chip = new FilterChip(this);
        chip->setObjectName(chipKey(category));
        chip->setIconName(chipIcon(category));
        // The category is captured by value, as the loop variable is gone by the time of a click.
        connect(chip, &FilterChip::clicked, this,
                [this, category] { m_container.notifier(selectedCategoryProvider).set(category); });
        layout->addWidget(chip);
        m_chips.append(chip);
    }
    m_watcher.watch(selectedCategoryProvider, [this](TaskCategory) { refresh(); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { refresh(); });
    watchCounts();
}

CategoryFilterBar::~CategoryFilterBar() = default;

// The order here is the order on screen and the index used by refresh. The list is static, so the
// returned reference stays valid.
const QList<TaskCategory> &CategoryFilterBar::chipCategories()
{
    static const QList<TaskCategory> categories{
        TaskCategory::unspecified, TaskCategory::knowledgeBase, TaskCategory::fileSplitting, TaskCategory::embedding,
        TaskCategory::ocr,         TaskCategory::lanDownload,   TaskCategory::lanUpload,     TaskCategory::other};
    return categories;
}

QString CategoryFilterBar::chipKey(TaskCategory category)
{
    // Takes what follows the last dot of the category key: a key "x.y" gives
    // "task_monitor_category_y", and one without a dot is used whole.
    return QStringLiteral("task_monitor_category_") + taskCategoryKey(category).section(QLatin1Char('.'), -1);
}

void CategoryFilterBar::setScope(TaskCountScope scope)
{
    if (scope == m_scope)
        return;
    // Stored first, because watchCounts and refresh both read m_scope.
    m_scope = scope;
    watchCounts();
}

void CategoryFilterBar::watchCounts()
{
    // Drops the watch on the former scope; the selection and language watches sit in m_watcher and
    // stay.
    m_countWatcher.clear();
    m_countWatcher.watch(scopedTaskCountsProvider(m_scope), [this](const TaskCounts &) { refresh(); });
}

void CategoryFilterBar::refresh()
{
    const TaskCategory selected = m_container.read(selectedCategoryProvider);
    const TaskCounts counts = m_container.read(scopedTaskCountsProvider(m_scope));
    for (int i = 0; i < m_chips.size(); ++i) {
        const TaskCategory category = chipCategories().at(i);
        FilterChip *chip = m_chips.at(i);
        chip->setText(i18n::tr(&m_container, taskCategoryKey(category)));
        // The first chip gets the total, a category without an entry gets 0. With a total of 5 and
        // only ocr: 2 in the map, the chips show 5 for all, 2 for ocr and 0 elsewhere.
        chip->setCount(counts.countOf(category));
        // When the selected category has no chip, none is checked.
        chip->setChecked(category == selected);
    }
    // New texts and counts can change chip widths and so the rows needed; this asks the parent
    // layout to measure again.
    updateGeometry();
}
