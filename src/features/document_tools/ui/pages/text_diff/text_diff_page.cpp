/*
 * Lets the user fill two text panels, compares them and shows the differing blocks with a stats
 * bar. Texts loaded by picker or drop pass through applyFile, and clearing goes through clearSide;
 * both drop the current result, since it no longer fits the texts. compare reads both editors,
 * awaits the service and stores the result only if the texts are still the same. showResult
 * carries m_result to the panels and stats bar, while refresh brings the compare button and file
 * names in line with m_comparing and m_paths, so both must follow a change of that state.
 */
#include "features/document_tools/ui/pages/text_diff/text_diff_page.h"

#include "base/errors.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/document_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/data/services/text_tool_service_providers.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "features/document_tools/ui/widgets/text_tool_support.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QListView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

namespace {

// Built once, on first use. Only the file picker is given this list; the drop handlers are set up
// without it.
const QStringList &diffFileExtensions()
{
    static const QStringList extensions{
        QStringLiteral("txt"),  QStringLiteral("md"),  QStringLiteral("json"), QStringLiteral("xml"),
        QStringLiteral("html"), QStringLiteral("css"), QStringLiteral("js"),   QStringLiteral("ts"),
        QStringLiteral("py"),   QStringLiteral("go"),  QStringLiteral("java"), QStringLiteral("c"),
        QStringLiteral("cpp"),  QStringLiteral("h"),   QStringLiteral("yaml"), QStringLiteral("yml"),
        QStringLiteral("toml"), QStringLiteral("ini"), QStringLiteral("conf"), QStringLiteral("log")};
    return extensions;
}

} // namespace

TextDiffPage::TextDiffPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::textDiffPage());
    setAttribute(Qt::WA_StyledBackground);
    paintThemeBackground({this});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Filled in by buildDocumentAppBar, so the switch and the compare button can be added only
    // after that call.
    QHBoxLayout *actions = nullptr;
    column->addWidget(buildDocumentAppBar(
        m_container, m_theme,
        i18n::tr(&m_container, QStringLiteral("document_tools.text_diff"), QStringLiteral("Text Diff")), this,
        &actions));
    m_syncSwitch = new QCheckBox(this);
    m_syncSwitch->setObjectName(MCPDebugKeys::textDiffSyncScroll());
    m_syncSwitch->setIcon(AppIcons::icon(QStringLiteral("sync_alt"), m_theme.colorScheme.onSurfaceVariant, 18));
    m_syncSwitch->setToolTip(
        i18n::tr(&m_container, QStringLiteral("document_tools.sync_scroll"), QStringLiteral("Sync Scroll")));
    // Set before the connect below, so the initial state doesn't run setSyncScroll.
    m_syncSwitch->setChecked(m_syncScroll);
    connect(m_syncSwitch, &QCheckBox::toggled, this, [this](bool on) { setSyncScroll(on); });
    actions->addWidget(m_syncSwitch);
    actions->addSpacing(8);
    m_compare = makeFilledIconButton(m_theme, QStringLiteral("compare_arrows"), {}, this);
    m_compare->setObjectName(MCPDebugKeys::textDiffCompare());
    connect(m_compare, &QToolButton::clicked, this, [this] { fireAndForget(compare()); });
    actions->addWidget(m_compare);
    m_spin = new QTimer(this);
    m_spin->setInterval(80);
    // 30 degrees every 80 ms makes a full turn in 12 ticks, just under a second. The modulo keeps
    // the angle below 360.
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 30) % 360;
        m_compare->setIcon(documentSpinnerIcon(m_theme.colorScheme.onPrimary, m_spinAngle, 18));
    });

    m_stats = new DiffStatsBar(m_container, m_theme, this);
    column->addWidget(m_stats);
    auto *body = new QWidget(this);
    m_bodyLayout = new QBoxLayout(QBoxLayout::LeftToRight, body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    // The handlers capture side by value, because the loop variable is gone by the time they run.
    for (const DiffSide side : {DiffSide::left, DiffSide::right}) {
        auto *panel = new DiffSidePanel(m_container, m_theme, side, body);
        connect(panel, &DiffSidePanel::openRequested, this, [this, side] { fireAndForget(loadFile(side)); });
        connect(panel, &DiffSidePanel::clearRequested, this, [this, side] { clearSide(side); });
        connect(panel, &DiffSidePanel::scrolled, this, [this, side](int value) { onScrolled(side, value); });
        // A file dropped anywhere on a side loads into it, as Open File would.
        for (QWidget *target : {static_cast<QWidget *>(panel), static_cast<QWidget *>(panel->editor()),
                                static_cast<QWidget *>(panel->list())})
            takeTextFileDrops(target, this, m_container,
                              [this, side](const LoadedTextFile &file) { applyFile(side, file); });
        m_panels[index(side)] = panel;
    }
    // Both dividers sit in the same layout between the panels; placePanels shows the one that
    // suits the direction.
    m_verticalDivider = makeDividerLine(m_theme, Qt::Vertical, body);
    m_horizontalDivider = makeDividerLine(m_theme, Qt::Horizontal, body);
    m_bodyLayout->addWidget(m_panels[0], 1);
    m_bodyLayout->addWidget(m_verticalDivider);
    m_bodyLayout->addWidget(m_horizontalDivider);
    m_bodyLayout->addWidget(m_panels[1], 1);
    column->addWidget(body, 1);
    // These three calls come last because they use the panels, dividers, stats bar, compare button
    // and spin timer created above.
    placePanels();
    showResult();
    refresh();
}

TextDiffPage::~TextDiffPage() = default;

// Works for calls from code and from the switch. When code turns it on, setChecked emits toggled
// and re-enters here, but the switch then already matches and the recursion stops. Turning it on
// doesn't align the panels; that happens at the next scroll.
void TextDiffPage::setSyncScroll(bool on)
{
    m_syncScroll = on;
    if (m_syncSwitch->isChecked() != on)
        m_syncSwitch->setChecked(on);
}

QCoro::Task<> TextDiffPage::compare()
{
    // The page may be destroyed while the coroutine is suspended, so after the await no member may
    // be touched before this pointer is checked.
    QPointer<TextDiffPage> self(this);
    // The button is disabled during a run, but this also stops calls that don't come from the
    // button.
    if (m_comparing)
        co_return;
    // These copies are both the service's input and the reference for the check after the await.
    const QString left = m_panels[0]->editor()->toPlainText();
    const QString right = m_panels[1]->editor()->toPlainText();
    // One empty side is enough to stop. Text made only of spaces counts as text here.
    if (left.isEmpty() || right.isEmpty()) {
        m_container.notifier(appFeedbackProvider)
            .info(i18n::tr(&m_container, QStringLiteral("document_tools.enter_text_to_compare"),
                           QStringLiteral("Please enter or load two texts to compare")));
        co_return;
    }
    // Set before refresh, which reads it to disable the button and start the spinner.
    m_comparing = true;
    refresh();
    const TextDiffService *service = m_container.read(textDiffServiceProvider);
    auto step = awaitOutcome(service->compare(TextDiffRequest{left, right}), exceptionMessage);
    Outcome<DiffResult> result = co_await step;
    if (!self)
        co_return;
    // Cleared before the outcome is examined, so a failed or stale comparison also frees the
    // button.
    m_comparing = false;
    if (!result) {
        // m_result is untouched on failure, so an earlier result stays in place.
        m_container.notifier(appFeedbackProvider)
            .localFailure(i18n::tr(&m_container, QStringLiteral("document_tools.compare_failed"),
                                   QStringLiteral("Compare failed: {error}"),
                                   {{QStringLiteral("error"), result.failure()}}));
    } else if (m_panels[0]->editor()->toPlainText() == left && m_panels[1]->editor()->toPlainText() == right) {
        // A side loaded or cleared meanwhile makes the result stale; it is dropped.
        m_result = std::move(*result);
        showResult();
    }
    // Reached on success, failure and a stale result alike; without it the spinner would keep
    // turning.
    refresh();
}

QCoro::Task<> TextDiffPage::loadFile(DiffSide side)
{
    QPointer<TextDiffPage> self(this);
    auto open = openTextFile(this, m_container, diffFileExtensions());
    const std::optional<LoadedTextFile> file = co_await open;
    // No file means nothing was loaded, and the side keeps its text, path and result.
    if (!self || !file)
        co_return;
    applyFile(side, *file);
}

// The common end of the picker and drop paths. The path is stored before dropResult, whose refresh
// puts the file name on the panel.
void TextDiffPage::applyFile(DiffSide side, const LoadedTextFile &file)
{
    m_paths[index(side)] = file.path;
    panel(side)->editor()->setPlainText(file.text);
    dropResult();
}

// The path is reset along with the text, so refresh gives the panel an empty file name.
void TextDiffPage::clearSide(DiffSide side)
{
    panel(side)->editor()->clear();
    m_paths[index(side)].reset();
    dropResult();
}

// Typed text on either side is enough to count as unsaved work.
bool TextDiffPage::hasUnsavedWork() const
{
    return LeaveGuards::hasTypedText(panel(DiffSide::left)->editor())
           || LeaveGuards::hasTypedText(panel(DiffSide::right)->editor());
}

void TextDiffPage::confirmLeave(std::function<void()> proceed)
{
    // The first callback is the discard step: it empties both sides, which also drops the result.
    // proceed is handed over by move and not called here.
    LeaveGuards::askDiscard(
        this, m_container,
        [this] {
            clearSide(DiffSide::left);
            clearSide(DiffSide::right);
        },
        std::move(proceed));
}

// m_result must be empty before showResult runs, because that is how showResult knows to take the
// blocks off the panels.
void TextDiffPage::dropResult()
{
    m_result.reset();
    showResult();
    refresh();
}

void TextDiffPage::onScrolled(DiffSide side, int value)
{
    if (!m_syncScroll || m_isSyncing)
        return;
    DiffSidePanel *other = panel(side == DiffSide::left ? DiffSide::right : DiffSide::left);
    // With blocks on one side and the editor on the other, the two scroll bars measure different
    // content, so a value from one means nothing to the other.
    if (panel(side)->showsBlocks() != other->showsBlocks())
        return;
    // Setting the other bar can come back here through that panel's scrolled signal. If the left
    // scrolls to 500 and the right ends at 300, the right stops at 300 and, without the flag,
    // would pull the left back to 300.
    m_isSyncing = true;
    other->activeScrollBar()->setValue(value);
    m_isSyncing = false;
}

void TextDiffPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanels();
}

// Below medium width the panels stack with the horizontal divider between them, otherwise they
// stand side by side with the vertical one. Runs on every resize and may be repeated freely, as it
// depends only on the current width.
void TextDiffPage::placePanels()
{
    m_stacked = !AppLayoutConstraints::isMediumOrWider(width());
    m_bodyLayout->setDirection(m_stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_verticalDivider->setVisible(!m_stacked);
    m_horizontalDivider->setVisible(m_stacked);
}

void TextDiffPage::refresh()
{
    m_compare->setEnabled(!m_comparing);
    if (m_comparing) {
        m_compare->setToolTip(
            i18n::tr(&m_container, QStringLiteral("document_tools.comparing"), QStringLiteral("Comparing...")));
        // refresh can run again during a comparison, for instance when a file is loaded. The check
        // keeps the timer's rhythm, and setting the icon at once avoids waiting 80 ms for the
        // first tick.
        if (!m_spin->isActive()) {
            m_spin->start();
            m_compare->setIcon(documentSpinnerIcon(m_theme.colorScheme.onPrimary, m_spinAngle, 18));
        }
    } else {
        m_compare->setToolTip(
            i18n::tr(&m_container, QStringLiteral("document_tools.start_compare"), QStringLiteral("Start Compare")));
        // A timer left running would paint the spinner over the normal icon at its next tick.
        m_spin->stop();
        m_compare->setIcon(AppIcons::icon(QStringLiteral("compare_arrows"), m_theme.colorScheme.onPrimary, 22));
    }
    for (const DiffSide side : {DiffSide::left, DiffSide::right}) {
        const std::optional<QString> &path = m_paths[index(side)];
        // Only the last part of the path is shown; a side without a file gets an empty name.
        panel(side)->setFileName(path ? QFileInfo(*path).fileName() : QString());
    }
}

void TextDiffPage::showResult()
{
    for (const DiffSide side : {DiffSide::left, DiffSide::right}) {
        if (!m_result) {
            // A null pointer stands for no result, which differs from a result with an empty block
            // list.
            panel(side)->showBlocks(nullptr);
            continue;
        }
        const bool left = side == DiffSide::left;
        // The pointers lead into m_result, so any code that changes m_result has to call
        // showResult straight after, as compare and dropResult do. The text goes along because the
        // blocks' contents point into it.
        panel(side)->showBlocks(left ? &m_result->leftBlocks : &m_result->rightBlocks,
                                left ? m_result->leftText : m_result->rightText);
    }
    // The bar is hidden without a result, so its old numbers can't be seen next to changed texts.
    m_stats->setVisible(m_result.has_value());
    if (m_result)
        m_stats->setResult(*m_result);
}
