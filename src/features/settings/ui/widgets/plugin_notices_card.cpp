/*
 * Shows a card that lists the licence notices of installed plug-ins and opens a notice in a
 * dialog. The first show event starts reload, which awaits the service, stores the bundles and two
 * state flags and calls rebuild. rebuild draws the card from those members and also runs on
 * language and theme changes. A row's button starts openNotice, which awaits the text and then
 * calls showDocument or reports an error. Both coroutines hold a QPointer to the card and stop
 * after the await if the card is gone.
 */
#include "features/settings/ui/widgets/plugin_notices_card.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/settings.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QPointer>
#include <QtGui/QFontDatabase>
#include <QtGui/QScreen>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace {

// The key is read as Latin-1 but the fallback as UTF-8, because the fallback texts contain Chinese
// characters.
QString noticeText(ProviderContainer *container, const char *key, const char *fallback, const TrArgs &args = {})
{
    return i18n::tr(container, QLatin1String(key), QString::fromUtf8(fallback), args);
}

} // namespace

// Shortens the digest to its first 12 characters; left returns the whole string if it is shorter.
// A bundle with three documents passes 3 as the count.
QString pluginNoticeBundleSummary(ProviderContainer *container, const InstalledPluginNoticeBundleView &bundle)
{
    return noticeText(container, "settings.license.plugin_notices.bundle_summary",
                      "审核主体 {subject} · {count} 份文档",
                      {{QStringLiteral("subject"), bundle.subjectDigest.left(12)},
                       {QStringLiteral("count"), QString::number(bundle.documents.size())}});
}

PluginNoticesCard::PluginNoticesCard(ProviderContainer &container, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::pluginNoticesCard());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_headerIcon = new QLabel(this);
    m_headerIcon->setFixedSize(20, 20);
    header->addWidget(m_headerIcon);
    m_title = new QLabel(this);
    header->addWidget(m_title, 1);
    column->addLayout(header);
    m_description = new QLabel(this);
    m_description->setWordWrap(true);
    column->addWidget(m_description);
    // The only part of the card whose widgets are replaced: rebuild empties this layout and fills
    // it again, while the header and description labels are kept and updated.
    m_body = new QVBoxLayout;
    m_body->setSpacing(0);
    column->addLayout(m_body);
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { rebuild(); });
}

PluginNoticesCard::~PluginNoticesCard() = default;

void PluginNoticesCard::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // exchange returns the old flag and sets it in the same step. On the first show it returns
    // false and the load starts; on later shows it returns true and nothing happens, so hiding and
    // showing the card does not repeat a failed load.
    if (!std::exchange(m_loaded, true))
        fireAndForget(reload());
}

QCoro::Task<> PluginNoticesCard::reload()
{
    // The card can be destroyed while the call is pending. The pointer then becomes null, and the
    // check after the await returns before a member is touched.
    QPointer<PluginNoticesCard> self(this);
    PluginNoticeService *service = m_container.read(pluginNoticeServiceProvider);
    const bool noService = service && !service->available();
    auto call = awaitOutcome(service->listNotices(), {});
    const Outcome<QList<InstalledPluginNoticeBundleView>> bundles = co_await call;
    if (!self)
        co_return;
    // A failed call clears the list, so rows from an earlier load do not remain beside the failure
    // text.
    m_bundles = bundles ? *bundles : QList<InstalledPluginNoticeBundleView>{};
    m_unavailable = !bundles;
    // Set only when the call failed and the service had reported itself unavailable before it. A
    // failure with an available service leaves this false and is shown as an error.
    m_noService = !bundles && noService;
    rebuild();
}

// The bundle and document are taken by value so that they live in the coroutine's own frame.
// References into m_bundles could dangle by the time the await returns, since reload may have
// replaced the list.
QCoro::Task<> PluginNoticesCard::openNotice(InstalledPluginNoticeBundleView bundle,
                                            InstalledPluginNoticeDocumentView document)
{
    QPointer<PluginNoticesCard> self(this);
    ProviderContainer *container = &m_container;
    PluginNoticeService *service = m_container.read(pluginNoticeServiceProvider);
    auto call = awaitOutcome(service->readNotice(bundle, document), {});
    const Outcome<QString> text = co_await call;
    if (!self)
        co_return;
    // A changed digest, malformed text and a failed call read the same.
    if (text)
        self->showDocument(bundle, document, *text);
    else
        container->notifier(appFeedbackProvider)
            .error(
                noticeText(container, "settings.license.plugin_notices.read_failed", "无法验证或读取第三方许可证通知"));
}

ResponsiveDialog *PluginNoticesCard::showDocument(const InstalledPluginNoticeBundleView &bundle,
                                                  const InstalledPluginNoticeDocumentView &document,
                                                  const QString &text)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *dialog = new ResponsiveDialog(this, true);
    dialog->setObjectName(MCPDebugKeys::pluginNoticeDialog());
    dialog->setTitle(noticeText(&m_container, "settings.license.plugin_notices.document_title", "{name} 许可证通知",
                                {{QStringLiteral("name"), bundle.pluginId.toUpper()}}));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *path = new QLabel(document.relativePath, content);
    path->setObjectName(MCPDebugKeys::pluginNoticeDocumentPath());
    // Shown as plain text so that characters in the path are not read as markup.
    path->setTextFormat(Qt::PlainText);
    path->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
    column->addWidget(path);
    // A plain text editor shows markup in a notice literally and scrolls long texts; read-only
    // with selection still lets the user copy from it.
    auto *body = new QPlainTextEdit(content);
    body->setObjectName(MCPDebugKeys::pluginNoticeDocument());
    body->setReadOnly(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont small = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    small.setPixelSize(12);
    body->setFont(small);
    body->setPlainText(text);
    // Based on the available height of the card's screen, with 800 standing in when there is no
    // screen.
    body->setMinimumHeight(int(responsiveDialogMaxHeight(screen() ? screen()->availableGeometry().height() : 800)));
    column->addWidget(body);
    dialog->setContent(content);
    auto *close = new QPushButton(noticeText(&m_container, "common.close", "关闭"), dialog);
    close->setObjectName(MCPDebugKeys::pluginNoticeClose());
    close->setProperty("variant", QStringLiteral("text"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->addAction(close);
    // open does not block, so the dialog is returned to the caller while it is still showing.
    dialog->open();
    return dialog;
}

// Brings the whole card in line with the current members, theme and language. The labels get
// colours as fixed values in their own style sheets, so a theme change has to come through here
// too.
void PluginNoticesCard::rebuild()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    // The id selector limits the border and background to the widget with that object name, so
    // child frames such as the dividers do not pick them up.
    const QString frame =
        QStringLiteral("#plugin_notices_card { border: 1px solid %1; border-radius: 12px; background: %2; }")
            .arg(ThemeContextX::cssColor(theme.colorScheme.outlineVariant),
                 ThemeContextX::cssColor(theme.colorScheme.surfaceContainerLow));
    // Restyling itself is a theme change of its own: only when it differs.
    if (styleSheet() != frame)
        setStyleSheet(frame);
    m_headerIcon->setPixmap(
        AppIcons::pixmap(QStringLiteral("description"), theme.colorScheme.primary, 20, devicePixelRatioF()));
    m_title->setText(noticeText(&m_container, "settings.license.plugin_notices.title", "第三方许可证通知"));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, theme.colorScheme.onSurface, 1.0, 700));
    m_description->setText(noticeText(&m_container, "settings.license.plugin_notices.description",
                                      "这里展示随已安装插件 Runtime 一同验证和留存的通知。"));
    m_description->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, semantic.textSecondary));
    // Has to come before either branch below adds widgets; otherwise old rows or an old state line
    // would stay above the new ones.
    clearLayout(m_body);
    if (m_unavailable || m_bundles.isEmpty()) {
        auto *state = new QLabel(this);
        state->setObjectName(MCPDebugKeys::pluginNoticesState());
        state->setWordWrap(true);
        // Without a plug-in service nothing is missing: the line says so
        // plainly instead of reporting a failure.
        const bool failed = m_unavailable && !m_noService;
        // Three cases share this line. With m_noService set, the text is neutral; with
        // m_unavailable alone, it reports a failure and takes the error colour; with neither, the
        // list is simply empty.
        state->setText(
            m_noService ? noticeText(&m_container, "settings.license.plugin_notices.no_service",
                                     "本版本不含插件，没有需要核验的插件许可证通知；本应用所用组件的许可见下方列表。")
            : failed    ? noticeText(&m_container, "settings.license.plugin_notices.unavailable",
                                     "暂时无法核验本机第三方许可证通知。")
                        : noticeText(&m_container, "settings.license.plugin_notices.empty",
                                     "当前没有已安装的第三方许可证通知。"));
        state->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium,
                                                    failed ? theme.colorScheme.error : semantic.textSecondary));
        m_body->addWidget(state);
        return;
    }
    for (qsizetype i = 0; i < m_bundles.size(); ++i) {
        const InstalledPluginNoticeBundleView &bundle = m_bundles[i];
        // Placed before every row but the first, so three bundles get two dividers.
        if (i > 0) {
            auto *divider = new QFrame(this);
            divider->setObjectName(MCPDebugKeys::pluginNoticesDivider());
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(ThemeContextX::cssColor(semantic.divider)));
            m_body->addWidget(divider);
        }
        auto *tile = new QWidget(this);
        tile->setObjectName(QStringLiteral("plugin_notice_bundle_") + MCPDebugKeys::slug(bundle.pluginId));
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(0, 8, 0, 8);
        row->setSpacing(12);
        auto *icon = new QLabel(tile);
        icon->setPixmap(AppIcons::pixmap(QStringLiteral("verified"), semantic.textSecondary, 24, devicePixelRatioF()));
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(bundle.pluginId.toUpper(), tile);
        title->setTextFormat(Qt::PlainText);
        title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyLarge, semantic.textPrimary));
        texts->addWidget(title);
        auto *summary = new QLabel(pluginNoticeBundleSummary(&m_container, bundle), tile);
        summary->setObjectName(MCPDebugKeys::pluginNoticeSummary());
        summary->setTextFormat(Qt::PlainText);
        summary->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
        texts->addWidget(summary);
        row->addLayout(texts, 1);
        // A bundle without a primary document still gets its row, only without the button.
        if (const auto primary = primaryNoticeDocument(bundle)) {
            auto *open =
                new QPushButton(noticeText(&m_container, "settings.license.plugin_notices.open", "查看通知"), tile);
            // The digest is part of the name as well as the plug-in id, so two bundles of one
            // plug-in can be told apart.
            open->setObjectName(MCPDebugKeys::pluginNoticeOpen(bundle.pluginId, bundle.subjectDigest));
            open->setProperty("variant", QStringLiteral("text"));
            // The lambda keeps its own copies of the bundle and document, so it does not depend on
            // m_bundles staying unchanged until the click. With the card as context object, Qt
            // drops the connection when the card is destroyed.
            connect(open, &QPushButton::clicked, this,
                    [this, bundle, document = *primary] { fireAndForget(openNotice(bundle, document)); });
            row->addWidget(open);
        }
        m_body->addWidget(tile);
    }
}

// Setting the card's own style sheet in rebuild can lead back here; the nested rebuild finds the
// frame unchanged and does not set it again, which ends the recursion.
void PluginNoticesCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        rebuild();
}
