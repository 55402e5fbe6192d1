/*
 * Lays out the translation page: a header with a connection indicator above a stack that shows
 * either the tabbed body or a blocked view. A tab change goes through handleTabChanged, which
 * adjusts the two bars, to showTabContent, which replaces the content widget. Watchers on the
 * language list, the active space and the text tables drive updateBlock and applyTexts. Resizing
 * and theme changes lead to applyWidth and rebuildConnectionIndicator. Widgets that get replaced
 * are taken out of their layout or stack at once and deleted later.
 */
#include "features/translation/ui/pages/translation_page.h"

#include "core/connection/node_agent_connection.h"
#include "core/debug/keys/translation.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/access/access_block.h"
#include "core/widgets/access/permission_blocked_view.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/icons/app_icons.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/translation/presentation/providers/translation_providers.h"
#include "features/translation/ui/widgets/file_translation_tab.h"
#include "features/translation/ui/widgets/language_detect_tab.h"
#include "features/translation/ui/widgets/subtitle_translation_tab.h"
#include "features/translation/ui/widgets/text_translation_tab.h"
#include "features/translation/ui/widgets/translation_selectors.h"
#include "features/translation/ui/widgets/translation_widget_kit.h"

#include <QtCore/QEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

namespace {

// One tab: the key looked up in the text tables, the text used without them, and the icon name.
struct TabInfo
{
    const char *key;
    const char *fallback;
    const char *icon;
};

// The position here is the tab index that kDetectTab and the switch in showTabContent rely on, so
// reordering or adding a row means changing those as well.
constexpr TabInfo kTabs[TranslationPage::kTabCount] = {
    {"translation.tab_text", "文本翻译", "translate"},
    {"translation.tab_file", "文件翻译", "upload_file"},
    {"translation.tab_subtitle", "字幕翻译", "subtitles"},
    {"translation.tab_detect", "语言检测", "language"},
};

constexpr int kDetectTab = 3;

} // namespace

TranslationPage::TranslationPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::translationPage());
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header sits outside the stack, so the title stays visible while the blocked view
    // replaces the body.
    m_headerRow = new QWidget(this);
    auto *header = new QHBoxLayout(m_headerRow);
    header->setContentsMargins(24, 14, 24, 6);
    m_title = new QLabel(m_headerRow);
    m_title->setObjectName(MCPDebugKeys::translationTitle());
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, semantic.textPrimary));
    header->addWidget(m_title, 1);
    column->addWidget(m_headerRow);

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);

    m_body = new QWidget(m_stack);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_tabs = new QTabBar(m_body);
    m_tabs->setObjectName(MCPDebugKeys::translationTabs());
    m_tabs->setDrawBase(true);
    // The tabs get their texts and icons in applyTexts. They are added before currentChanged is
    // connected, because the first tab added to a QTabBar becomes current and emits that signal
    // while the bars below do not exist yet.
    for (int i = 0; i < kTabCount; ++i)
        m_tabs->addTab(QString());
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(16, 0, 16, 0);
    tabRow->addWidget(m_tabs, 1);
    body->addLayout(tabRow);

    m_modeBar = new QWidget(m_body);
    m_modeBar->setObjectName(MCPDebugKeys::translationModeBar());
    auto *modeRow = new QHBoxLayout(m_modeBar);
    modeRow->setContentsMargins(24, 10, 24, 4);
    m_mode = new TranslationModeSelector(container, m_modeBar);
    modeRow->addWidget(m_mode, 1);
    body->addWidget(m_modeBar);

    m_langBar = new QWidget(m_body);
    m_langBar->setObjectName(MCPDebugKeys::translationLanguageBar());
    auto *langColumn = new QVBoxLayout(m_langBar);
    langColumn->setContentsMargins(24, 4, 24, 0);
    langColumn->setSpacing(10);
    m_pair = new LanguagePairSelector(container, 0, m_langBar);
    langColumn->addWidget(m_pair);
    langColumn->addWidget(translationRule(m_langBar));
    body->addWidget(m_langBar);

    m_content = nullptr;
    // showTabContent inserts in front of this stretch and counts on it being the last item.
    body->addStretch(0);
    m_stack->addWidget(m_body);

    connect(m_tabs, &QTabBar::currentChanged, this, &TranslationPage::handleTabChanged);

    // The indicator takes both singletons first, then always shows "not connected".
    (void)m_container.read(translationFacadeServiceProvider);
    (void)NodeAgentConnector::instance();
    // The indicator has to exist before the watchers are set up, since updateBlock uses
    // m_connection without a null check. The first content is shown by hand, as no tab change has
    // reached the handler.
    rebuildConnectionIndicator();
    showTabContent(0);

    m_watcher.watch(supportedLanguagesProvider, [this](const AsyncValue<QList<LanguageInfo>> &) { updateBlock(); });
    m_watcher.watch(activeSpaceIdProvider, [this](const QString &) { updateBlock(); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { applyTexts(); });
    applyWidth();
}

TranslationPage::~TranslationPage() = default;

int TranslationPage::currentTab() const
{
    return m_tabs->currentIndex();
}

void TranslationPage::selectTab(int index)
{
    // Out-of-range values go to the nearest tab, -1 to 0 and 9 to 3. Selecting the current tab
    // emits no change, so its content is not rebuilt.
    m_tabs->setCurrentIndex(std::clamp(index, 0, kTabCount - 1));
}

// Chooses between body and blocked view from the state of the language list; the active space only
// goes into the block that is built.
void TranslationPage::updateBlock()
{
    const AsyncValue<QList<LanguageInfo>> languages = m_container.read(supportedLanguagesProvider);
    std::optional<AccessBlock> block;
    // While the list is loading an error does not count, so a retry brings the body back until the
    // answer is in.
    if (!languages.isLoading() && languages.hasError())
        block = AccessBlock::fromError(languages.error(),
                                       translationText(m_container, "translation.title", "翻译工作台"),
                                       m_container.read(activeSpaceIdProvider));
    if (!block) {
        // removeWidget only takes the view out of the stack and does not delete it. Deletion is
        // deferred so that a call coming from the view's own callback does not destroy it while it
        // is still running.
        if (m_blocked) {
            m_stack->removeWidget(m_blocked);
            deleteWidgetLater(m_blocked);
            m_blocked = nullptr;
        }
        m_stack->setCurrentWidget(m_body);
        m_connection->setVisible(true);
        return;
    }
    // The block and its title are passed in at construction, so an existing view is replaced
    // rather than updated.
    if (m_blocked) {
        m_stack->removeWidget(m_blocked);
        deleteWidgetLater(m_blocked);
    }
    // The callback holds the container and not the page. Invalidating the list makes it load
    // again, and the watcher on it then calls updateBlock.
    ProviderContainer *container = &m_container;
    m_blocked = new PermissionBlockedView(
        *block,
        [container]() -> QCoro::Task<> {
            container->invalidate(supportedLanguagesProvider);
            co_return;
        },
        &m_container, m_stack);
    m_stack->addWidget(m_blocked);
    m_stack->setCurrentWidget(m_blocked);
    // The blocked page's bar carries only the title.
    m_connection->setVisible(false);
}

void TranslationPage::handleTabChanged(int index)
{
    // QTabBar reports -1 when no tab is current.
    if (index < 0)
        return;
    // Both bars follow the tab at once; the detection tab has neither.
    m_modeBar->setVisible(index != kDetectTab);
    m_langBar->setVisible(index != kDetectTab);
    // The pair selector is not told about the detection tab, so it keeps the index of the last tab
    // that used it.
    if (index != kDetectTab)
        m_pair->setTabIndex(index);
    showTabContent(index);
}

void TranslationPage::showTabContent(int index)
{
    // The cast relies on the constructor giving m_body a QVBoxLayout. Without content it holds the
    // tab row, both bars and the stretch, four items, so new content goes in at index 3.
    auto *layout = static_cast<QVBoxLayout *>(m_body->layout());
    // The old content leaves the layout now, which keeps the count below right, though the widget
    // itself is deleted later.
    if (m_content) {
        layout->removeWidget(m_content);
        deleteWidgetLater(m_content);
    }
    switch (index) {
    case 1:
        m_content = new FileTranslationTab(m_container, m_body);
        break;
    case 2:
        m_content = new SubtitleTranslationTab(m_container, m_body);
        break;
    case kDetectTab:
        m_content = new LanguageDetectTab(m_container, m_body);
        break;
    default:
        m_content = new TextTranslationTab(m_container, m_body);
        break;
    }
    // Index count - 1 is the stretch that keeps an empty body at the top.
    layout->insertWidget(layout->count() - 1, m_content, 1);
}

// Also used after a theme change, because the tab icons are drawn in the primary colour.
void TranslationPage::applyTexts()
{
    const ThemeData &theme = ThemeContextX::of(this);
    m_title->setText(translationText(m_container, "translation.title", "翻译工作台"));
    for (int i = 0; i < kTabCount; ++i) {
        m_tabs->setTabText(i, translationText(m_container, kTabs[i].key, kTabs[i].fallback));
        m_tabs->setTabIcon(i, AppIcons::icon(QString::fromUtf8(kTabs[i].icon), theme.colorScheme.primary, 18));
    }
    // The blocked view had its title passed in as text, so new tables mean building it again.
    if (m_blocked)
        updateBlock();
}

// Replaces the indicator with an icon button in a compact window and a bordered chip otherwise.
// The colours are fixed when it is built, so a theme change comes through here as well.
void TranslationPage::rebuildConnectionIndicator()
{
    const QColor error = ThemeContextX::of(this).colorScheme.error;
    auto *layout = static_cast<QHBoxLayout *>(m_headerRow->layout());
    if (m_connection) {
        layout->removeWidget(m_connection);
        deleteWidgetLater(m_connection);
    }
    if (m_compact) {
        auto *button = new QToolButton(m_headerRow);
        button->setAutoRaise(true);
        // Shown disabled, yet in the error colour.
        QIcon icon;
        const QPixmap pixmap = AppIcons::pixmap(QStringLiteral("cloud_off"), error, 20, devicePixelRatioF());
        icon.addPixmap(pixmap, QIcon::Normal);
        // Without a pixmap for the disabled state Qt would derive a greyed one.
        icon.addPixmap(pixmap, QIcon::Disabled);
        button->setIcon(icon);
        button->setToolTip(QStringLiteral("未连接"));
        button->setEnabled(false);
        m_connection = button;
    } else {
        auto *chip = new QFrame(m_headerRow);
        chip->setObjectName(MCPDebugKeys::translationConnectionChip());
        // The id selector confines the border to the chip; a plain QFrame rule would also hit the
        // labels inside, as QLabel is a QFrame. The name in it must match the object name set
        // above.
        chip->setStyleSheet(QStringLiteral("QFrame#translation_connection_chip { border: 1px solid %1;"
                                           " border-radius: 8px; }")
                                .arg(ThemeContextX::cssColor(ThemeContextX::semantic(this).border)));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 4, 10, 4);
        row->setSpacing(6);
        auto *icon = new QLabel(chip);
        icon->setPixmap(AppIcons::pixmap(QStringLiteral("cloud_off"), error, 16));
        row->addWidget(icon);
        auto *label = new QLabel(QStringLiteral("未连接"), chip);
        label->setStyleSheet(ThemeContextX::textCss(ThemeContextX::of(this).textTheme.labelMedium,
                                                    ThemeContextX::semantic(this).textPrimary));
        row->addWidget(label);
        m_connection = chip;
    }
    m_connection->setObjectName(m_compact ? MCPDebugKeys::translationConnectionIcon()
                                          : MCPDebugKeys::translationConnectionChip());
    layout->addWidget(m_connection, 0, Qt::AlignVCenter);
    // A rebuild while the page is blocked must not bring the hidden indicator back.
    m_connection->setVisible(!m_blocked);
}

// The tabs go by the page's own width, the indicator by that of the whole window.
void TranslationPage::applyWidth()
{
    const bool wide = AppLayoutConstraints::isWide(width());
    m_wide = wide;
    // Below the wide class the tabs keep their size and the bar scrolls.
    m_tabs->setExpanding(wide);
    m_tabs->setUsesScrollButtons(!wide);
    const bool compact = AppLayoutConstraints::isCompact(window() ? window()->width() : width());
    // Rebuilt only when the class changes, since this runs on each resize.
    if (compact != m_compact) {
        m_compact = compact;
        rebuildConnectionIndicator();
    }
}

void TranslationPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

void TranslationPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event)) {
        applyTexts();
        rebuildConnectionIndicator();
    }
}
