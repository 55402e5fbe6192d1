/*
 * Lists the licences bundled as Qt resources and shows the text of the selected one, below a card
 * for plug-in notices. The constructor loads all of them once and adds the list rows in the order
 * of m_licenses, so a row number is also the index that show uses. The language watcher fills the
 * titles, applyTheme sets the colours and resizeEvent arranges list and text.
 */
#include "features/settings/ui/pages/licenses_page.h"

#include "core/debug/keys/settings.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/update/client_update_service.h"
#include "features/settings/ui/widgets/plugin_notices_card.h"
#include "features/settings/ui/widgets/settings_subpage_bar.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>

namespace {

const QString kLicenseRoot = QStringLiteral(":/assets/licenses/");

// A file that can't be opened gives an empty array, the same as an empty file, so callers see no
// error.
QByteArray readResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QList<BundledLicense> bundledLicenses()
{
    QList<BundledLicense> licenses;
    // A missing or malformed index parses to a null document, whose array is empty; the result is
    // then an empty list.
    const QJsonArray index = QJsonDocument::fromJson(readResource(kLicenseRoot + QStringLiteral("index.json"))).array();
    for (const QJsonValue &entry : index) {
        const QJsonObject item = entry.toObject();
        // An entry that is no object, or has no text under "file", gives an empty name here and is
        // skipped below.
        const QString file = item.value(QStringLiteral("file")).toString();
        // Only plain names inside the folder.
        if (file.isEmpty() || file.contains(QLatin1Char('/')))
            continue;
        // An entry whose text file can't be read still appears in the list, with an empty text.
        licenses.append({item.value(QStringLiteral("name")).toString(),
                         item.value(QStringLiteral("license")).toString(),
                         QString::fromUtf8(readResource(kLicenseRoot + file))});
    }
    return licenses;
}

OpenSourceLicensesPage::OpenSourceLicensesPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_licenses(bundledLicenses())
{
    setObjectName(MCPDebugKeys::licensesPage());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new SettingsSubpageBar(container, QStringLiteral("licenses"), this);
    column->addWidget(m_bar);
    m_heading = new QLabel(this);
    m_heading->setObjectName(MCPDebugKeys::licensesAppHeading());
    m_heading->setContentsMargins(24, 8, 24, 0);
    column->addWidget(m_heading);
    auto *notices = new QHBoxLayout;
    notices->setContentsMargins(24, 8, 24, 0);
    notices->addWidget(new PluginNoticesCard(container, this));
    column->addLayout(notices);
    m_body = new QBoxLayout(QBoxLayout::LeftToRight);
    m_body->setContentsMargins(24, 8, 24, 24);
    m_body->setSpacing(16);
    column->addLayout(m_body, 1);
    m_list = new QListWidget(this);
    m_list->setObjectName(MCPDebugKeys::licensesList());
    for (const BundledLicense &license : m_licenses) {
        auto *item = new QListWidgetItem(license.name + QLatin1Char('\n') + license.license, m_list);
        item->setToolTip(license.name);
    }
    m_body->addWidget(m_list, 0);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(MCPDebugKeys::licensesText());
    m_text->setReadOnly(true);
    // Allows selecting and copying by mouse and keyboard while the text stays read-only.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_body->addWidget(m_text, 1);
    connect(m_list, &QListWidget::currentRowChanged, this, &OpenSourceLicensesPage::show);
    // Set up after the bar, the heading and the list exist, because the callback writes to all
    // three. It runs again for each new language value, so the titles follow the language.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) {
        m_bar->setTitle(i18n::tr(&m_container, QStringLiteral("settings.about.license"), QStringLiteral("开源许可")));
        m_heading->setText(title() + QLatin1Char(' ') + QString::fromLatin1(ClientUpdateService::uiVersion));
        m_list->setAccessibleName(i18n::tr(&m_container, QStringLiteral("settings.about.license")));
    });
    // Done after the connect above, so that selecting the first row calls show and the text field
    // is filled from the start.
    if (!m_licenses.isEmpty())
        m_list->setCurrentRow(0);
    applyTheme();
}

OpenSourceLicensesPage::~OpenSourceLicensesPage() = default;

QString OpenSourceLicensesPage::title() const
{
    return i18n::tr(&m_container, QStringLiteral("app.title"), QStringLiteral("Orvane"));
}

void OpenSourceLicensesPage::show(int row)
{
    // The list reports row -1 when no row is current; the text shown so far then stays.
    if (row < 0 || row >= m_licenses.size())
        return;
    const BundledLicense &license = m_licenses[row];
    m_text->setPlainText(license.name + QStringLiteral(" — ") + license.license + QStringLiteral("\n\n")
                         + license.text);
    // Puts the cursor at the beginning, so that a new licence is read from its top.
    m_text->moveCursor(QTextCursor::Start);
}

// A compact width puts the list above the text, at most 180 pixels high. Otherwise it stands on
// the left, 240 to 300 pixels wide.
void OpenSourceLicensesPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool compact = AppLayoutConstraints::isCompact(width());
    m_body->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Each limit is set in both cases, because one left over from the other layout would still
    // hold after resizing.
    m_list->setMaximumWidth(compact ? QWIDGETSIZE_MAX : 300);
    m_list->setMinimumWidth(compact ? 0 : 240);
    m_list->setMaximumHeight(compact ? 180 : QWIDGETSIZE_MAX);
}

void OpenSourceLicensesPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void OpenSourceLicensesPage::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    m_heading->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, scheme.onSurface, 1.0, 700));
    // Holds declarations without a selector, so that the list and the text field can share the
    // frame and each add their own padding.
    const QString box = QStringLiteral("border: 1px solid %1; border-radius: 12px; background: %2; color: %3;")
                            .arg(ThemeContextX::cssColor(scheme.outlineVariant),
                                 ThemeContextX::cssColor(scheme.surfaceContainerLow),
                                 ThemeContextX::cssColor(scheme.onSurface));
    m_list->setStyleSheet(
        QStringLiteral("QListWidget { %1 padding: 6px; } QListWidget::item { padding: 8px; border-radius: 8px; }"
                       "QListWidget::item:selected { background: %2; color: %3; }")
            .arg(box, ThemeContextX::cssColor(scheme.secondaryContainer),
                 ThemeContextX::cssColor(scheme.onSecondaryContainer)));
    m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 padding: 8px; }").arg(box));
}
