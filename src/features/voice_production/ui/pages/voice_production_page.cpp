#include "features/voice_production/ui/pages/voice_production_page.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/voice_production.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/access/access_block.h"
#include "core/widgets/access/permission_blocked_view.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/voice_production/presentation/providers/project_list_notifier.h"
#include "features/voice_production/ui/widgets/create_project_dialog.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QShortcut>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

#include <stdexcept>

using voice_production::ProjectListNotifier;
using voice_production::projectListProvider;

namespace {

QString pageText(ProviderContainer &container, const char *key, const char *fallback, const TrArgs &args = {})
{
    // The fallbacks hold Chinese text, so the literals have to be read as UTF-8.
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback), args);
}

QLabel *plainLabel(const QString &content, const QString &css, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    // Names, paths and error texts come from outside; as plain text, a "<b>" in one is shown and
    // not taken as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(css);
    return label;
}

} // namespace

ProjectCard::ProjectCard(const VoiceProductionProject &project, const QString &deleteTip, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::voiceProjectCard());
    setCursor(Qt::PointingHandCursor);
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    // The selector goes by object name because QLabel is itself a QFrame: a bare QFrame rule would
    // put a border around the labels inside the card as well. If the object name changes, this
    // string has to change with it.
    setStyleSheet(
        QStringLiteral("QFrame#voice_project_card { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(ThemeContextX::cssColor(theme.colorScheme.surfaceContainerLow),
                 ThemeContextX::cssColor(semantic.border)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("book"), theme.colorScheme.primary, 28));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name =
        plainLabel(project.name, ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface), this);
    name->setObjectName(MCPDebugKeys::voiceProjectName());
    texts->addWidget(name);
    // A project made in manual mode has no source path, so its output folder is shown; with
    // neither, the second row is left out.
    const QString detail = !project.sourcePath.isEmpty() ? project.sourcePath : project.outputDir;
    if (!detail.isEmpty()) {
        auto *sub = plainLabel(detail, ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary), this);
        // The label's width hint is ignored, so a long path is cut off at the card's width and
        // does not widen the list.
        sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    m_delete = new QToolButton(this);
    m_delete->setObjectName(MCPDebugKeys::voiceProjectDelete());
    m_delete->setAutoRaise(true);
    m_delete->setIcon(AppIcons::icon(QStringLiteral("delete"), semantic.textSecondary, 18));
    m_delete->setToolTip(deleteTip);
    // The tool button accepts its own mouse events, so a click on it does not reach the card and
    // open the project too.
    connect(m_delete, &QToolButton::clicked, this, &ProjectCard::deleteRequested);
    row->addWidget(m_delete);
}

ProjectCard::~ProjectCard() = default;

// The release has to fall inside the card, so a press that is dragged off before letting go opens
// nothing.
void ProjectCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT openRequested();
}

VoiceProductionPage::VoiceProductionPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::voiceProductionPage());
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("book"), theme.colorScheme.primary, 26));
    header->addWidget(icon);
    header->addWidget(plainLabel(pageText(container, "voice_production.title", "语音制作"),
                                 ThemeContextX::textCss(theme.textTheme.titleLarge, theme.colorScheme.onSurface),
                                 this));
    header->addStretch(1);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(MCPDebugKeys::voiceProductionRefresh());
    m_refresh->setAutoRaise(true);
    m_refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), semantic.textSecondary, 20));
    m_refresh->setToolTip(pageText(container, "common.refresh", "刷新"));
    header->addWidget(m_refresh);
    column->addLayout(header);
    // Holds the one body widget that render swaps; the stretch gives it all the height below the
    // header.
    m_bodySlot = new QVBoxLayout;
    column->addLayout(m_bodySlot, 1);

    // The button is a plain child in no layout; placeNewProjectButton sets its position.
    m_newProject = new QPushButton(pageText(container, "novel.new_project", "新建项目"), this);
    m_newProject->setObjectName(MCPDebugKeys::voiceProductionNewProject());
    m_newProject->setProperty("variant", QStringLiteral("filled"));
    m_newProject->setIcon(AppIcons::icon(QStringLiteral("add"), theme.colorScheme.onPrimary, 20));
    m_newProject->setMinimumHeight(44);
    m_newProject->adjustSize();

    connect(m_refresh, &QToolButton::clicked, this, [this] { reload(); });
    auto *f5 = new QShortcut(QKeySequence::Refresh, this);
    // F5 works only while the focus is on this page or in one of its children, so it does not
    // reload the list from elsewhere in the window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { reload(); });
    connect(m_newProject, &QPushButton::clicked, this, [this] { CreateProjectDialog::open(m_container, this); });

    // The watches come after the widgets are built, because render uses the body slot and the
    // new-project button.
    m_watcher.watch(projectListProvider, [this](const ProjectListState &state) { render(state); });
    // An access block is worked out from the active space, so a change of space draws the current
    // list state again; it does not start a load.
    m_watcher.watch(activeSpaceIdProvider, [this](const QString &) { render(m_container.read(projectListProvider)); });
    // One load once set-up has finished.
    QTimer::singleShot(0, this, [this] { reload(); });
}

VoiceProductionPage::~VoiceProductionPage() = default;

// Returns at once. Pressing refresh repeatedly may start several loads side by side; the
// notifier's ticket sees to it that the newest one counts.
void VoiceProductionPage::reload()
{
    fireAndForget(m_container.notifier(projectListProvider).load());
}

void VoiceProductionPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeNewProjectButton();
}

void VoiceProductionPage::placeNewProjectButton()
{
    m_newProject->adjustSize();
    // Keeps 24 pixels to the right and bottom edges. On a page of 1000 by 700, a button of 140 by
    // 44 goes to 836, 632.
    m_newProject->move(width() - m_newProject->width() - 24, height() - m_newProject->height() - 24);
    // A body made by a later render is a newer sibling and would otherwise lie on top of the
    // button.
    m_newProject->raise();
}

// Picks the body in a fixed order: access block, loading, error, empty, list. The first four need
// an empty list, so once projects are shown they stay up while a reload runs and after it fails.
// The button is put back on top at the end, after the new body has been added.
void VoiceProductionPage::render(const ProjectListState &state)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    if (m_body) {
        m_bodySlot->removeWidget(m_body);
        // Deletion is deferred because the state change may have begun in a click on a button
        // inside this very body, such as retry.
        deleteWidgetLater(m_body);
        m_body = nullptr;
    }
    // The cards belong to the body being removed, so cards() must not hand out their pointers any
    // longer.
    m_cards.clear();
    std::optional<AccessBlock> block;
    if (state.error) {
        // The state keeps only the error's text, while AccessBlock takes an exception, so the text
        // is wrapped in one again.
        const std::exception_ptr error = std::make_exception_ptr(std::runtime_error(state.error->toStdString()));
        block = AccessBlock::fromError(error, pageText(m_container, "voice_production.title", "语音制作"),
                                       m_container.read(activeSpaceIdProvider));
    }
    const bool empty = state.projects.isEmpty();
    if (block && empty) {
        // The retry captures the container and not the page, so the callback does not rely on the
        // page still being there.
        ProviderContainer *container = &m_container;
        m_body = new PermissionBlockedView(
            *block, [container]() -> QCoro::Task<> { co_await container->notifier(projectListProvider).load(); },
            container, this);
    } else if (state.isLoading && empty) {
        // Reached on a first load or a retry with nothing listed: load clears the error as it
        // starts, so the ring takes the place of the error body.
        auto *holder = new QWidget(this);
        holder->setObjectName(MCPDebugKeys::voiceProductionLoading());
        auto *v = new QVBoxLayout(holder);
        v->addStretch(1);
        v->addWidget(new ProgressRing(theme.colorScheme.primary, 36, 3, holder), 0, Qt::AlignCenter);
        v->addStretch(1);
        m_body = holder;
    } else if (state.error && empty) {
        auto *holder = new QWidget(this);
        holder->setObjectName(MCPDebugKeys::voiceProductionError());
        auto *v = new QVBoxLayout(holder);
        v->setSpacing(10);
        v->addStretch(1);
        auto *icon = new QLabel(holder);
        icon->setPixmap(AppIcons::pixmap(QStringLiteral("error"), theme.colorScheme.error, 48));
        v->addWidget(icon, 0, Qt::AlignCenter);
        auto *message = plainLabel(
            *state.error, ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.onSurface), holder);
        message->setObjectName(MCPDebugKeys::voiceProductionErrorText());
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignCenter);
        message->setMaximumWidth(560);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Without an alignment the label keeps its height for its width, so no line is cut.
        auto *centred = new QHBoxLayout;
        centred->addStretch(1);
        // The stretch of 100 against 1 and 1 lets the message grow first, up to its maximum of
        // 560. In a row 760 wide, about 100 is then left on either side.
        centred->addWidget(message, 100);
        centred->addStretch(1);
        v->addLayout(centred);
        auto *retry = new QPushButton(pageText(m_container, "common.retry", "重试"), holder);
        retry->setObjectName(MCPDebugKeys::voiceProductionRetry());
        retry->setProperty("variant", QStringLiteral("tonal"));
        retry->setIcon(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.onSecondaryContainer, 18));
        connect(retry, &QPushButton::clicked, this, [this] { reload(); });
        v->addWidget(retry, 0, Qt::AlignCenter);
        v->addStretch(1);
        m_body = holder;
    } else if (empty) {
        // This local hides the state parameter for the rest of the branch.
        auto *state = new EmptyState(QStringLiteral("book"), pageText(m_container, "novel.no_project", "暂无配音项目"),
                                     pageText(m_container, "novel.first_project_hint", "点击右下角按钮创建第一个项目"),
                                     nullptr, this);
        state->setObjectName(MCPDebugKeys::voiceProductionEmpty());
        m_body = state;
    } else {
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(MCPDebugKeys::voiceProductionList());
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget(scroll);
        auto *centre = new QHBoxLayout(content);
        // Room at the end of the scrolled content: the floating button reaches 68 pixels up from
        // the page's edge at its minimum height, 44 plus 24, so the last card can be scrolled
        // clear of it.
        centre->setContentsMargins(0, 0, 0, 80);
        auto *list = new QWidget(content);
        list->setMaximumWidth(1040);
        auto *v = new QVBoxLayout(list);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(8);
        for (const VoiceProductionProject &project : state.projects) {
            // The handlers run long after render has returned, so they capture copies; the state
            // reference may be gone by then.
            const QString id = project.id;
            auto *card = new ProjectCard(project, pageText(m_container, "common.delete", "删除"), list);
            connect(card, &ProjectCard::openRequested, this,
                    [this, id] { m_container.notifier(selectedProjectIdProvider).select(id); });
            connect(card, &ProjectCard::deleteRequested, this, [this, project] { confirmDelete(project); });
            v->addWidget(card);
            m_cards.append(card);
        }
        // Takes up the spare height, so a few cards stay together at the top.
        v->addStretch(1);
        centre->addWidget(list, 1);
        scroll->setWidget(content);
        m_body = scroll;
    }
    Q_UNUSED(semantic);
    m_bodySlot->addWidget(m_body, 1);
    m_newProject->setParent(this);
    // Behind an access block there is no button. The next render without a block shows it again.
    m_newProject->setVisible(!(block && empty));
    placeNewProjectButton();
}

ResponsiveDialog *VoiceProductionPage::confirmDelete(const VoiceProductionProject &project)
{
    // The same arguments fill {name} in the question and in the typing hint, so both show the name
    // that is passed as the text to type.
    const TrArgs args{{QStringLiteral("name"), project.name}};
    // The service offers no deletion in this edition: a confirmed prompt changes nothing.
    return AppDialog::confirmNamedDanger(
        this, pageText(m_container, "common.confirm", "确认"),
        pageText(m_container, "novel.confirm_delete_project", "确定要删除「{name}」吗？\n相关音频文件也将被删除。",
                 args),
        project.name, pageText(m_container, "common.type_name_to_confirm", "输入“{name}”以确认", args),
        QStringLiteral("voice_project_delete_name"), [](std::optional<bool>) {},
        pageText(m_container, "common.delete", "删除"), pageText(m_container, "common.cancel", "取消"));
}
