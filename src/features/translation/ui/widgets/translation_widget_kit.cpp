/*
 * Shared pieces for the translation views: small styled widgets, copying and saving of results, an
 * error bar, a file drop zone and a text lookup. Colours come from the theme of the widget or its
 * parent. Saving runs in the background and reports through the messenger, while copying reports
 * at once. The drop zone only collects paths and emits signals; reading the files is left to its
 * listeners.
 */
#include "features/translation/ui/widgets/translation_widget_kit.h"

#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/translation.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/file/text_file_io.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"
#include "platform/clipboard.h"
#include "platform/platform.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

QFrame *translationRule(QWidget *parent, Qt::Orientation orientation)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(ThemeContextX::cssColor(ThemeContextX::semantic(parent).divider)));
    return line;
}

QScrollArea *translationScrollArea(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    // Only a frame round what it scrolls: as a Tab stop it would take the focus with no ring.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling, and a resizable widget that follows the viewport's width, the
    // content has to wrap or shrink; whatever is wider is cut off.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

QLabel *translationChip(const QString &text, QWidget *parent, int fontPixels)
{
    const ColorScheme &c = ThemeContextX::of(parent).colorScheme;
    auto *chip = new QLabel(text, parent);
    // Plain text keeps Qt from reading markup in the given string, so a label such as <b>x</b>
    // shows as typed.
    chip->setTextFormat(Qt::PlainText);
    chip->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px; padding: 1px 6px;"
                       " font-size: %3px; }")
            .arg(ThemeContextX::cssColor(c.secondaryContainer), ThemeContextX::cssColor(c.onSecondaryContainer))
            .arg(fontPixels));
    return chip;
}

void copyTranslationText(ProviderContainer &container, const QString &text, const QString &notice)
{
    Clipboard *clipboard = Platform::instance().clipboard.get();
    // Without a clipboard nothing is copied, so the notice is left out as well.
    if (!clipboard)
        return;
    clipboard->setText(text);
    ScaffoldMessengerX::showInfo(container, notice);
}

// Puts the suffix before the last extension: report.txt becomes report_translated.txt, and
// a.tar.gz becomes a.tar_translated.gz. Expects a bare file name, because a dot in a folder name
// would be taken for the extension when the file itself has none.
QString translatedFileName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Covers names without a dot (-1) and those whose only dot leads (0): .env becomes
    // .env_translated, not _translated.env.
    if (dot <= 0)
        return fileName + QStringLiteral("_translated");
    return fileName.left(dot) + QStringLiteral("_translated") + fileName.mid(dot);
}

namespace {

// Path, text and view are taken by value, since the coroutine goes on after its caller has
// returned and references to them could dangle. The container is held by reference and must
// outlive the write.
QCoro::Task<> writeAndReport(ProviderContainer &container, QPointer<QWidget> view, QString path, QString text,
                             TranslationSaveTexts texts)
{
    // The background work gets its own copies of path and text. A failure arrives as an Outcome
    // with a message from publicFailure, not as an exception at the co_await.
    auto write = awaitOutcome(runInBackground([path, text] { TextFileIo::replaceUtf8(path, text); }), publicFailure);
    const Outcome<void> written = co_await write;
    // The view may have been deleted during the write, which empties the QPointer. The file is
    // still written; only the message is dropped, and the container is not used after that.
    if (!view)
        co_return;
    if (!written) {
        ScaffoldMessengerX::showError(container, i18n::tr(&container, QString::fromUtf8(texts.failureKey),
                                                          QString::fromUtf8(texts.failureFallback),
                                                          {{QStringLiteral("error"), written.failure()}}));
        co_return;
    }
    ScaffoldMessengerX::showSuccess(container, i18n::tr(&container, QString::fromUtf8(texts.successKey),
                                                        QString::fromUtf8(texts.successFallback),
                                                        {{QStringLiteral("path"), path}}));
}

} // namespace

// Returns before the file is written, so callers cannot tell the result from the call; success and
// failure are shown to the user only. The view is not written to, it just decides whether a
// message is still wanted.
void saveTranslationText(ProviderContainer &container, QWidget *view, QString path, QString text,
                         TranslationSaveTexts texts)
{
    fireAndForget(writeAndReport(container, QPointer<QWidget>(view), std::move(path), std::move(text), texts));
}

TranslationErrorBar::TranslationErrorBar(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::translationErrorBar());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    m_icon = new QLabel(this);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setObjectName(MCPDebugKeys::translationErrorText());
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_text, 1);
    hide();
    applyLook();
}

TranslationErrorBar::~TranslationErrorBar() = default;

void TranslationErrorBar::applyLook()
{
    const ThemeData &theme = ThemeContextX::of(this);
    m_icon->setPixmap(AppIcons::pixmap(QStringLiteral("error"), theme.colorScheme.onErrorContainer, 16));
    // The selector goes by object name because QLabel is a QFrame too: a plain QFrame rule would
    // give the icon and text the same background. The name here must match the one set in the
    // constructor.
    setStyleSheet(QStringLiteral("QFrame#translation_error_bar { background: %1; border-radius: 8px; }")
                      .arg(ThemeContextX::cssColor(theme.colorScheme.errorContainer)));
    m_text->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onErrorContainer));
}

// An empty optional hides the bar. One that holds an empty string still shows it, without text.
void TranslationErrorBar::setMessage(const std::optional<QString> &message)
{
    m_text->setText(message.value_or(QString()));
    setVisible(message.has_value());
}

TranslationDropZone::TranslationDropZone(QWidget *parent)
    : QFrame(parent)
{
    // The icon, title and colours are not set in the constructor but by applyLook(), which first
    // runs from setTexts(), so call that before the zone is shown.
    setObjectName(MCPDebugKeys::translationDropZone());
    setAcceptDrops(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    m_box = new QFrame(this);
    m_box->setObjectName(MCPDebugKeys::translationDropBox());
    outer->addWidget(m_box, 1);
    auto *column = new QVBoxLayout(m_box);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->addStretch(1);
    m_icon = new QLabel(m_box);
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon);
    m_title = new QLabel(m_box);
    m_title->setObjectName(MCPDebugKeys::translationDropTitle());
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_hint = new QLabel(m_box);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    m_pick = new QPushButton(m_box);
    m_pick->setObjectName(MCPDebugKeys::translationDropPick());
    m_pick->setProperty("variant", QStringLiteral("tonal"));
    column->addWidget(m_pick, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_pick, &QPushButton::clicked, this, &TranslationDropZone::pickRequested);
}

TranslationDropZone::~TranslationDropZone() = default;

void TranslationDropZone::setTexts(Texts texts)
{
    m_texts = std::move(texts);
    m_hint->setText(m_texts.hint);
    m_pick->setText(m_texts.button);
    applyLook();
}

// Redraws the zone for the current m_dragging: idle has a 1px border and muted icon, dragging a
// 2px border, a primary tint at 8 percent opacity and the drag texts. The hint and button keep
// their look in both states.
void TranslationDropZone::applyLook()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const ColorScheme &c = theme.colorScheme;
    QColor tint = c.primary;
    tint.setAlphaF(0.08);
    m_box->setStyleSheet(
        QStringLiteral("QFrame#translation_drop_box { background: %1; border: %2px solid %3; border-radius: 16px; }")
            .arg(ThemeContextX::cssColor(m_dragging ? tint : c.surfaceContainerLow))
            .arg(m_dragging ? 2 : 1)
            .arg(ThemeContextX::cssColor(m_dragging ? c.primary : semantic.border)));
    m_icon->setPixmap(AppIcons::pixmap(m_dragging ? m_texts.dragIcon : m_texts.idleIcon,
                                       m_dragging ? c.primary : semantic.textSecondary, 56));
    m_title->setText(m_dragging ? m_texts.dragTitle : m_texts.idleTitle);
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, m_dragging ? c.primary : c.onSurface));
    m_hint->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
    m_pick->setIcon(AppIcons::icon(QStringLiteral("folder_open"), c.primary, 18));
}

void TranslationDropZone::setDragging(bool dragging)
{
    // Skips the new style sheet and icons when nothing changes, for instance when a leave event
    // arrives while the zone is already idle.
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    applyLook();
}

void TranslationDropZone::dragEnterEvent(QDragEnterEvent *event)
{
    // Left unaccepted, a drag without URLs brings no leave or drop event here. Local files are not
    // singled out yet, so a dragged web link also highlights the zone; dropEvent() does the
    // filtering.
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    setDragging(true);
}

void TranslationDropZone::dragLeaveEvent(QDragLeaveEvent *event)
{
    QFrame::dragLeaveEvent(event);
    setDragging(false);
}

void TranslationDropZone::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the highlight has to be cleared here.
    setDragging(false);
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        // One local file and one web link give a single path. If no local file is left, no signal
        // is sent.
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    if (!paths.isEmpty())
        Q_EMIT pathsDropped(paths);
}

// Key and fallback are read as UTF-8, which lets callers pass Chinese literals directly. Values
// for placeholders such as {error} travel in args.
QString translationText(ProviderContainer &container, const char *key, const char *fallback, const TrArgs &args)
{
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback), args);
}
