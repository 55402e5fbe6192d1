/*
 * Loads text files for the text tool pages and builds the widgets they share. A picked and a
 * dropped file both go through the same strict read on a worker, and a failure becomes an error
 * notice through one function. The page is held as a QPointer because it can be destroyed while a
 * dialog or a read is pending; the container is held by reference and must outlive those waits.
 * The widget builders style each widget with its own sheet, using colours from the theme they are
 * given, so a widget keeps those colours until it is built again.
 */
#include "features/document_tools/ui/widgets/text_tool_support.h"

#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/document_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/file/text_file_io.h"
#include "core/i18n/language_providers.h"
#include "core/i18n/local_failure_text.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_renderer.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/file_drop_area.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"

#include <QtGui/QFontDatabase>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

QCoro::Task<std::optional<LoadedTextFile>> pickTextFile(QStringList extensions, QString title)
{
    auto pick = pickDocumentFile(extensions, title);
    const std::optional<QString> path = co_await pick;
    if (!path)
        co_return std::nullopt;
    const QString chosen = *path;
    // The lambda copies the path, so the worker shares no string variable with this coroutine. An
    // exception from the read comes out at the co_await below and passes on to the caller.
    auto read = runInBackground([chosen] { return TextFileIo::readUtf8(chosen); });
    QString text = co_await read;
    co_return LoadedTextFile{chosen, std::move(text)};
}

QCoro::Task<std::optional<LoadedTextFile>> openTextFile(QPointer<QWidget> page, ProviderContainer &container,
                                                        QStringList extensions, QString title)
{
    auto pick = awaitOutcome(pickTextFile(extensions, title), localFailure(&container));
    Outcome<std::optional<LoadedTextFile>> file = co_await pick;
    // A cancel counts as success here: the outcome then holds an empty optional, which is returned
    // without a notice. The page is not checked on this path, so the caller must check its own
    // page before using the text.
    if (file)
        co_return std::move(*file);
    if (page)
        reportOpenFileFailed(container, file.failure());
    co_return std::nullopt;
}

namespace {

// The path and the callback are taken by value because the coroutine goes on after the drop
// handler has returned, when references to the handler's data would dangle.
QCoro::Task<> loadDroppedTextFile(QPointer<QWidget> page, ProviderContainer &container, QString path,
                                  std::function<void(const LoadedTextFile &)> onLoaded)
{
    auto read = awaitOutcome(runInBackground([path] { return TextFileIo::readUtf8(path); }), localFailure(&container));
    Outcome<QString> text = co_await read;
    // Checked after the wait, since the page may have gone during the read. In that case neither
    // the notice nor the callback runs, so onLoaded may use the page.
    if (!page)
        co_return;
    if (!text)
        reportOpenFileFailed(container, text.failure());
    else if (onLoaded)
        onLoaded(LoadedTextFile{path, std::move(*text)});
}

} // namespace

void takeTextFileDrops(QWidget *target, QPointer<QWidget> page, ProviderContainer &container,
                       std::function<void(const LoadedTextFile &)> onLoaded)
{
    // The handler lives on after this call, so it keeps its own copies of the page pointer and the
    // callback, but just a reference to the container.
    takeFileDrops(target, [page, &container, onLoaded](const QStringList &paths) {
        if (page)
            fireAndForget(loadDroppedTextFile(page, container, paths.first(), onLoaded));
    });
}

void reportOpenFileFailed(ProviderContainer &container, const QString &text)
{
    container.notifier(appFeedbackProvider)
        .localFailure(i18n::tr(&container, QStringLiteral("document_tools.open_file_failed"),
                               QStringLiteral("Open file failed: {error}"), {{QStringLiteral("error"), text}}));
}

QPlainTextEdit *makeMonospaceEditor(const ThemeData &theme, int pixelSize, const QString &placeholder, QWidget *parent)
{
    auto *editor = new QPlainTextEdit(parent);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    editor->setFont(font);
    editor->setPlaceholderText(placeholder);
    // Without this the editor would keep the Tab key for itself and hold keyboard users inside it.
    editor->setTabChangesFocus(true);
    editor->setFrameShape(QFrame::NoFrame);
    editor->document()->setDocumentMargin(10);
    // The transparent background lets the surface behind the editor show through, and the
    // selection is a 30 % tint of the primary colour.
    editor->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; color: %1; "
                       "selection-background-color: %2; }")
            .arg(cssColor(theme.colorScheme.onSurface), cssColor(withOpacity(theme.colorScheme.primary, 0.3))));
    return editor;
}

TextToolPanel::TextToolPanel(const ThemeData &theme, const QString &icon, const QString &title, QWidget *body,
                             QWidget *parent)
    : QFrame(parent)
{
    const ColorScheme &scheme = theme.colorScheme;
    setObjectName(MCPDebugKeys::textToolPanel());
    // The selectors spell out the object names set from MCPDebugKeys here and on the bar. If a key
    // changes, its selector must change too, or the box or the header loses its colours and
    // corners.
    setStyleSheet(QStringLiteral("#text_tool_panel { background: %1; border: 1px solid %2; border-radius: 12px; }"
                                 "#text_tool_panel_header { background: %3; border: none; "
                                 "border-top-left-radius: 12px; border-top-right-radius: 12px; }")
                      .arg(cssColor(scheme.surface), cssColor(withOpacity(scheme.outlineVariant, 0.8)),
                           cssColor(scheme.surfaceContainerLow)));
    auto *column = new QVBoxLayout(this);
    // One pixel on each side keeps the header and the body from painting over the panel's border.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(MCPDebugKeys::textToolPanelHeader());
    // Makes the bar paint the background that the panel's sheet gives it.
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setMinimumHeight(44);
    m_header = new QHBoxLayout(bar);
    m_header->setContentsMargins(12, 4, 8, 4);
    m_header->setSpacing(8);
    m_header->addWidget(makeIconLabel(icon, scheme.primary, 18, bar));
    QLabel *titleLabel = makeTextLabel(title, theme.textTheme.titleSmall, scheme.onSurface, bar);
    titleLabel->setObjectName(MCPDebugKeys::textToolPanelTitle());
    QFont font = titleLabel->font();
    font.setWeight(QFont::DemiBold);
    titleLabel->setFont(font);
    // No stretch follows the title, so a page that wants its items at the right edge has to add
    // one through header() first.
    m_header->addWidget(titleLabel);
    column->addWidget(bar);
    column->addWidget(makeDividerLine(theme, Qt::Horizontal, this));
    // From here the panel owns the body and deletes it with itself. The body must not be null, as
    // it is used without a check.
    body->setParent(this);
    column->addWidget(body, 1);
    // The editor is read by the panel's title ("Input", "Output").
    if (body->accessibleName().isEmpty())
        body->setAccessibleName(title);
}

TextToolPanel::~TextToolPanel() = default;

QToolButton *makeFilledIconButton(const ThemeData &theme, const QString &icon, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(AppIcons::icon(icon, theme.colorScheme.onPrimary, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tooltip);
    // The size, the 22 px radius in the sheet and the 44 passed to the focus ring belong together:
    // a radius of half the side is what makes the square a circle.
    button->setFixedSize(44, 44);
    button->setCursor(Qt::PointingHandCursor);
    // Its own sheet hides the application's ring: it takes the ring of every
    // filled button back (one in the icon's colour melts into a light page).
    button->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: 2px solid transparent; border-radius: 22px; }"
                       "QToolButton:hover { background: %2; }"
                       "QToolButton:disabled { background: %3; }")
            .arg(cssColor(theme.colorScheme.primary), cssColor(theme.colorScheme.primary.darker(110)),
                 cssColor(withOpacity(theme.colorScheme.primary, 0.6)))
        + ThemeRenderer::roundFilledFocusRing(theme, QStringLiteral("QToolButton:focus"), theme.colorScheme.primary,
                                              44));
    return button;
}
