/*
 * The text transform page: an input editor, a read-only output editor, and tabs and chips that
 * choose what happens between them. Nearly every change ends in transform(), which runs the
 * selected key through the service on the UI thread, or in refresh(), which recomputes the counts,
 * the badge and the save button from the editors. Code that replaces the input goes through
 * setInputSilently, so the live handler does not run as well, and then calls one of those two
 * itself. Opening and saving are coroutines that may outlive the page, so they check that it still
 * exists after each wait.
 */
#include "features/document_tools/ui/pages/text_transform/text_transform_page.h"

#include "core/async/background.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/document_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/file/safe_output_file.h"
#include "core/i18n/language_providers.h"
#include "core/i18n/local_failure_text.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/providers.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/data/services/text_tool_service_providers.h"
#include "features/document_tools/ui/pages/text_transform/text_transform_strips.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "features/document_tools/ui/widgets/text_tool_support.h"
#include "platform/clipboard.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QTextDocument>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

TextTransformPage::TextTransformPage(ProviderContainer &container, TextTransformTab initialTab, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
    , m_initialTab(initialTab)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::textTransformPage());
    setAttribute(Qt::WA_StyledBackground);
    paintThemeBackground({this});
    auto t = [this](const char *key, const char *fallback) {
        return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    const ColorScheme &scheme = m_theme.colorScheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Set by buildDocumentAppBar to the row for the page's own buttons, so the bar has to be built
    // before the buttons are added.
    QHBoxLayout *actions = nullptr;
    column->addWidget(buildDocumentAppBar(m_container, m_theme, t("document_tools.text_transform", "Text Transform"),
                                          this, &actions));
    QToolButton *open = makeIconButton(QStringLiteral("folder_open"), t("document_tools.open_file", "Open File"),
                                       scheme.onSurface, this);
    // The click handler does not wait for the coroutine; loadFile and saveFile look after their
    // own lifetime and results.
    connect(open, &QToolButton::clicked, this, [this] { fireAndForget(loadFile()); });
    actions->addWidget(open);
    m_save = makeIconButton(QStringLiteral("save"), t("document_tools.save", "Save"), scheme.onSurface, this);
    connect(m_save, &QToolButton::clicked, this, [this] { fireAndForget(saveFile()); });
    actions->addWidget(m_save);

    m_tabs = new TextTransformTabStrip(m_container, m_theme, this);
    column->addWidget(m_tabs);
    column->addWidget(makeDividerLine(m_theme, Qt::Horizontal, this));
    m_options = new TextTransformOptionStrip(m_container, m_theme, this);
    connect(m_options, &TextTransformOptionStrip::chosen, this, &TextTransformPage::chooseTransform);
    column->addWidget(m_options);

    auto *editors = new QWidget(this);
    m_editorLayout = new QBoxLayout(QBoxLayout::LeftToRight, editors);
    m_editorLayout->setContentsMargins(16, 8, 16, 16);
    m_editorLayout->setSpacing(8);
    // These three calls create the editors, counters, badge and action buttons. placePanels and
    // refresh use them without null checks and so run only at the end of the constructor. Equal
    // stretch keeps the editors the same size, while the buttons take only the room they need.
    m_editorLayout->addWidget(buildInputPanel(), 1);
    m_editorLayout->addWidget(buildCenterActions(), 0, Qt::AlignCenter);
    m_editorLayout->addWidget(buildOutputPanel(), 1);
    column->addWidget(editors, 1);

    // Tab first, then its default transform: the tab's own change handler
    // would pick the default only on a category change.
    m_tabs->setCurrentIndex(int(initialTab));
    // Set by hand because the change signal is not connected yet. onTabChanged later stores the
    // output under this index, so it must name the tab on screen.
    m_shownTab = int(initialTab);
    m_selectedTransform = TextTransformCatalog::defaultTransform(initialTab);
    // Connected only after the first tab is set, so building the page does not run onTabChanged
    // with a half-filled state.
    connect(m_tabs, &TextTransformTabStrip::currentChanged, this, &TextTransformPage::onTabChanged);
    m_options->showCategory(TextTransformCatalog::categoryOf(initialTab), m_selectedTransform);
    placePanels();
    refresh();
}

TextTransformPage::~TextTransformPage() = default;

QWidget *TextTransformPage::buildInputPanel()
{
    const ColorScheme &scheme = m_theme.colorScheme;
    m_input = makeMonospaceEditor(m_theme, 14,
                                  i18n::tr(&m_container, QStringLiteral("document_tools.input_hint"),
                                           QStringLiteral("Enter or paste text here...")));
    m_input->setObjectName(MCPDebugKeys::textTransformInput());
    // Each edit by the user transforms at once. The flag skips the edits made by setInputSilently,
    // whose callers finish the update themselves.
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingInput)
            transform();
    });
    // A dropped file replaces the whole input and is transformed once, the same way as in
    // loadFile.
    takeTextFileDrops(m_input, this, m_container, [this](const LoadedTextFile &file) {
        setInputSilently(file.text);
        transform();
    });
    auto *panel = new TextToolPanel(
        m_theme, QStringLiteral("input"),
        i18n::tr(&m_container, QStringLiteral("document_tools.input"), QStringLiteral("Input")), m_input);
    panel->header()->addStretch();
    m_inputCount =
        makeTextLabel({}, m_theme.textTheme.bodySmall, ThemeDataVisualX::semantic(m_theme).textSecondary, panel);
    m_inputCount->setObjectName(MCPDebugKeys::textTransformInputCount());
    panel->header()->addWidget(m_inputCount);
    QToolButton *paste =
        makeIconButton(QStringLiteral("content_paste"),
                       i18n::tr(&m_container, QStringLiteral("document_tools.paste"), QStringLiteral("Paste")),
                       scheme.onSurfaceVariant, panel);
    connect(paste, &QToolButton::clicked, this, [this] { this->paste(); });
    panel->header()->addWidget(paste);
    QToolButton *clearButton =
        makeIconButton(QStringLiteral("clear"),
                       i18n::tr(&m_container, QStringLiteral("document_tools.clear"), QStringLiteral("Clear")),
                       scheme.onSurfaceVariant, panel);
    connect(clearButton, &QToolButton::clicked, this, [this] { clear(); });
    panel->header()->addWidget(clearButton);
    return panel;
}

// Directions and the arrow icon are not final here; placePanels sets them to suit the width.
QWidget *TextTransformPage::buildCenterActions()
{
    auto *bar = new QWidget(this);
    m_actionLayout = new QBoxLayout(QBoxLayout::TopToBottom, bar);
    m_actionLayout->setContentsMargins(0, 0, 0, 0);
    m_actionLayout->setSpacing(12);
    m_apply = makeFilledIconButton(
        m_theme, QStringLiteral("arrow_forward"),
        i18n::tr(&m_container, QStringLiteral("document_tools.transform"), QStringLiteral("Transform")), bar);
    m_apply->setObjectName(MCPDebugKeys::textTransformApply());
    // Typing already transforms, so the button matters where the output was not computed from the
    // current input: after a swap, or on a tab that has not run yet.
    connect(m_apply, &QToolButton::clicked, this, [this] { transform(); });
    m_actionLayout->addWidget(m_apply, 0, Qt::AlignCenter);
    QToolButton *swapButton =
        makeIconButton(QStringLiteral("swap_horiz"),
                       i18n::tr(&m_container, QStringLiteral("document_tools.swap"), QStringLiteral("Swap")),
                       m_theme.colorScheme.primary, bar);
    swapButton->setIconSize(QSize(22, 22));
    connect(swapButton, &QToolButton::clicked, this, [this] { swap(); });
    m_actionLayout->addWidget(swapButton, 0, Qt::AlignCenter);
    return bar;
}

QWidget *TextTransformPage::buildOutputPanel()
{
    const ColorScheme &scheme = m_theme.colorScheme;
    m_output = makeMonospaceEditor(m_theme, 14,
                                   i18n::tr(&m_container, QStringLiteral("document_tools.output_hint"),
                                            QStringLiteral("Transformation result will appear here...")));
    m_output->setObjectName(MCPDebugKeys::textTransformOutput());
    // setReadOnly rewrites the interaction flags, so the selection flags come after it. Text can
    // then be selected with the mouse and the keyboard but not edited.
    m_output->setReadOnly(true);
    m_output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto *panel = new TextToolPanel(
        m_theme, QStringLiteral("output"),
        i18n::tr(&m_container, QStringLiteral("document_tools.output"), QStringLiteral("Output")), m_output);
    m_badge = makeTextLabel({}, m_theme.textTheme.labelSmall, scheme.onPrimaryContainer, panel);
    m_badge->setObjectName(MCPDebugKeys::textTransformBadge());
    m_badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 2px 8px; }")
                               .arg(cssColor(scheme.onPrimaryContainer), cssColor(scheme.primaryContainer)));
    panel->header()->addWidget(m_badge, 0, Qt::AlignVCenter);
    panel->header()->addStretch();
    m_outputCount =
        makeTextLabel({}, m_theme.textTheme.bodySmall, ThemeDataVisualX::semantic(m_theme).textSecondary, panel);
    m_outputCount->setObjectName(MCPDebugKeys::textTransformOutputCount());
    panel->header()->addWidget(m_outputCount);
    QToolButton *copyButton =
        makeIconButton(QStringLiteral("content_copy"),
                       i18n::tr(&m_container, QStringLiteral("document_tools.copy"), QStringLiteral("Copy")),
                       scheme.onSurfaceVariant, panel);
    connect(copyButton, &QToolButton::clicked, this, [this] { copy(); });
    panel->header()->addWidget(copyButton);
    return panel;
}

int TextTransformPage::currentTabIndex() const
{
    return m_tabs->currentIndex();
}

QString TextTransformPage::inputText() const
{
    return m_input->toPlainText();
}

QString TextTransformPage::outputText() const
{
    return m_output->toPlainText();
}

// Goes through the tab strip, so a change made from code takes the same path through onTabChanged
// as a click.
void TextTransformPage::setCurrentTab(int index)
{
    m_tabs->setCurrentIndex(index);
}

// Moves the page to another tab without running a transform. The index must be a valid tab value,
// since it is cast and then used to look up the category.
void TextTransformPage::onTabChanged(int index)
{
    const auto tab = TextTransformTab(index);
    const QString category = TextTransformCatalog::categoryOf(tab);
    const TextTransformInfo *selected = TextTransformCatalog::find(m_selectedTransform);
    // The selection survives only if it belongs to the new tab's category; otherwise the tab's
    // default takes over. Coming from upper case to the pinyin tab selects "toPinyinWithTone".
    if (!selected || selected->category != category)
        m_selectedTransform = TextTransformCatalog::defaultTransform(tab);
    m_options->showCategory(category, m_selectedTransform);
    // The output under a tab is that tab's own: empty until it runs there.
    const QString input = m_input->toPlainText();
    // Files the visible output under the tab being left, together with the input it stood beside.
    // This must happen before m_shownTab changes and before the output is overwritten below, or
    // the text would be lost or stored under the wrong tab.
    m_tabOutputs.insert(m_shownTab, {input, m_output->toPlainText()});
    m_shownTab = index;
    // A tab not seen before gives an empty entry. With "abc" in the input, an output of "ABC"
    // stored on the case tab comes back on return as long as the input is still "abc"; if it has
    // become "abcd", the output is left empty.
    const TabOutput own = m_tabOutputs.value(index);
    m_output->setPlainText(own.input == input ? own.output : QString());
    refresh();
}

// Choosing the current transform again does nothing, and an unknown key is ignored before it can
// reach the service. The category is taken from the key itself, so the chips shown always belong
// to the new choice.
void TextTransformPage::chooseTransform(const QString &key)
{
    if (key == m_selectedTransform || !TextTransformCatalog::find(key))
        return;
    m_selectedTransform = key;
    m_options->showCategory(TextTransformCatalog::find(key)->category, key);
    transform();
}

// Recomputes the output from the whole input. It runs synchronously, so a slow transform holds up
// typing. Empty input never reaches the service: the output is simply cleared.
void TextTransformPage::transform()
{
    const QString input = m_input->toPlainText();
    if (input.isEmpty()) {
        m_output->clear();
        refresh();
        return;
    }
    // The service runs before setPlainText is entered, so if it throws, the previous output stays
    // in place and the user gets a message. The refresh below runs in both cases, so the badge
    // still follows the selected transform.
    try {
        m_output->setPlainText(m_container.read(textTransformServiceProvider)->run(m_selectedTransform, input));
    } catch (...) {
        m_container.notifier(appFeedbackProvider)
            .localFailure(i18n::tr(&m_container, QStringLiteral("document_tools.transform_failed"),
                                   QStringLiteral("Transform failed: {error}"),
                                   {{QStringLiteral("error"), publicErrorMessage(std::current_exception())}}));
    }
    refresh();
}

// Does nothing when there is no output or the platform offers no clipboard, so the success message
// appears only after text was handed over.
void TextTransformPage::copy()
{
    const QString output = m_output->toPlainText();
    Clipboard *clipboard = Platform::instance().clipboard.get();
    if (output.isEmpty() || !clipboard)
        return;
    clipboard->setText(output);
    m_container.notifier(appFeedbackProvider)
        .success(i18n::tr(&m_container, QStringLiteral("document_tools.copied_to_clipboard"),
                          QStringLiteral("Copied to clipboard")));
}

// Replaces the whole input instead of inserting at the cursor. An empty or missing clipboard
// leaves the present text alone.
void TextTransformPage::paste()
{
    Clipboard *clipboard = Platform::instance().clipboard.get();
    const QString text = clipboard ? clipboard->text() : QString();
    if (text.isEmpty())
        return;
    setInputSilently(text);
    // Pasted text counts as typed: the clipboard may not keep it.
    m_input->document()->setModified(true);
    transform();
}

// Exchanges the two texts without transforming, so a second swap brings both back. Input "abc"
// with output "ABC" becomes input "ABC" with output "abc".
void TextTransformPage::swap()
{
    // The old input and its typed state are read first, because setInputSilently overwrites the
    // text and resets the document's modified flag. The flag is then put back, so a swap neither
    // creates nor hides unsaved work.
    const QString formerInput = m_input->toPlainText();
    const bool typed = hasUnsavedWork();
    setInputSilently(m_output->toPlainText());
    m_input->document()->setModified(typed);
    m_output->setPlainText(formerInput);
    refresh();
}

// Only the input counts; an output that was never saved does not hold the user back.
bool TextTransformPage::hasUnsavedWork() const
{
    return LeaveGuards::hasTypedText(m_input);
}

// Hands over two actions: clearing the page, and the caller's continuation. The latter is moved,
// so it must not be used here afterwards.
void TextTransformPage::confirmLeave(std::function<void()> proceed)
{
    LeaveGuards::askDiscard(
        this, m_container, [this] { clear(); }, std::move(proceed));
}

// Outputs kept for other tabs are not erased. onTabChanged shows one again only if the input
// equals the text it was stored with.
void TextTransformPage::clear()
{
    setInputSilently({});
    m_output->clear();
    refresh();
}

// Picks a path, writes on a worker, then reports back. Cancelling the dialog ends it quietly.
QCoro::Task<> TextTransformPage::saveFile()
{
    // The page may be deleted during either wait. This pointer then becomes null, and it is
    // checked after each co_await before a member is touched.
    QPointer<TextTransformPage> self(this);
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker || m_output->toPlainText().isEmpty())
        co_return;
    SavePathRequest request(
        QStringLiteral("transformed.txt"), {QStringLiteral("txt")},
        i18n::tr(&m_container, QStringLiteral("document_tools.save_file"), QStringLiteral("Save File")));
    auto pick = picker->pickSavePath(request);
    const std::optional<QString> path = co_await pick;
    if (!self || !path)
        co_return;
    const QString target = *path;
    // Read after the dialog closes, so the file gets the output as it is at that moment. The
    // worker receives copies of the path and the text, because widgets may be used only on the UI
    // thread.
    const QString text = m_output->toPlainText();
    ProviderContainer *container = &m_container;
    auto write = awaitOutcome(runInBackground([target, text] { return SafeOutputFile::writeString(target, text); }),
                              localFailure(container, target));
    const Outcome<QString> written = co_await write;
    // If the page is gone by now, the outcome goes unreported, since the feedback is reached
    // through its members.
    if (!self)
        co_return;
    AppFeedbackNotifier &feedback = m_container.notifier(appFeedbackProvider);
    if (!written) {
        feedback.localFailure(i18n::tr(&m_container, QStringLiteral("document_tools.save_failed"),
                                       QStringLiteral("Save failed: {error}"),
                                       {{QStringLiteral("error"), written.failure()}}));
        co_return;
    }
    // Shows only the file name, taken from the path the writer returned rather than from the one
    // picked.
    feedback.success(i18n::tr(&m_container, QStringLiteral("document_tools.saved_to"),
                              QStringLiteral("Saved to: {path}"),
                              {{QStringLiteral("path"), QFileInfo(*written).fileName()}}));
}

// Replaces the input with a chosen text file and transforms it. If no file comes back, the input
// and output stay as they were.
QCoro::Task<> TextTransformPage::loadFile()
{
    QPointer<TextTransformPage> self(this);
    auto open =
        openTextFile(this, m_container,
                     {QStringLiteral("txt"), QStringLiteral("md"), QStringLiteral("json"), QStringLiteral("xml"),
                      QStringLiteral("html"), QStringLiteral("css"), QStringLiteral("js")});
    const std::optional<LoadedTextFile> file = co_await open;
    if (!self || !file)
        co_return;
    setInputSilently(file->text);
    transform();
}

// setPlainText emits textChanged before it returns, so raising the flag around the call is enough
// to mute the live transform. Callers must follow up with transform() or refresh(), or the counts
// and output go stale. The call also marks the document as unmodified; a caller that wants the
// text to count as typed sets the flag afterwards, as paste does.
void TextTransformPage::setInputSilently(const QString &text)
{
    m_settingInput = true;
    m_input->setPlainText(text);
    m_settingInput = false;
}

void TextTransformPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanels();
}

// Side by side when the width is medium or more, otherwise one above the other. It runs on every
// resize, so it returns early when nothing changes. The icon test lets a call through while the
// button still has no arrow, even if the direction already matches.
void TextTransformPage::placePanels()
{
    const bool stacked = !AppLayoutConstraints::isMediumOrWider(width());
    if (stacked == m_stacked && !m_apply->icon().isNull())
        return;
    m_stacked = stacked;
    m_editorLayout->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The buttons run across the editors' direction: a column between two side-by-side editors, a
    // row between two stacked ones.
    m_actionLayout->setDirection(stacked ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_apply->setIcon(AppIcons::icon(stacked ? QStringLiteral("arrow_downward") : QStringLiteral("arrow_forward"),
                                    m_theme.colorScheme.onPrimary, 22));
    m_apply->setProperty("arrow", stacked ? QStringLiteral("down") : QStringLiteral("forward"));
}

// Derives everything from the editors and the selected key and keeps no state of its own, so it
// can be called at any time after construction. Changes to the text or the selection do not show
// in the labels until it runs.
void TextTransformPage::refresh()
{
    auto count = [this](const QString &text) {
        // size() counts UTF-16 units: a line break counts as one, and a character outside the
        // basic plane, such as many emoji, counts as two.
        return i18n::tr(&m_container, QStringLiteral("document_tools.char_count_display"),
                        QStringLiteral("{count} chars"), {{QStringLiteral("count"), int(text.size())}});
    };
    const QString output = m_output->toPlainText();
    m_inputCount->setText(count(m_input->toPlainText()));
    m_outputCount->setText(count(output));
    m_badge->setText(TextTransformCatalog::labelForKey(&m_container, m_selectedTransform));
    // Matches the test in saveFile, which also refuses an empty output.
    m_save->setEnabled(!output.isEmpty());
}
