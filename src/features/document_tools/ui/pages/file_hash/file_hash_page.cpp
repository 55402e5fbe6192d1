/*
 * Lets the user pick or drop a file, computes its hashes in the background and compares them with
 * a typed value. Picking and dropping both end in useFile(), which resets the old state and starts
 * calculateHash(). The members hold the state, and refresh() copies it into the selector, the
 * result list and the verify box, so a method that changes state finishes by calling it. The
 * coroutines watch the page through a QPointer, because it may be destroyed while they wait.
 */
#include "features/document_tools/ui/pages/file_hash/file_hash_page.h"

#include "base/errors.h"
#include "core/async/outcome.h"
#include "core/debug/keys/document_tools.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/tools/file_drop_area.h"

#include "core/async/uncaught_error.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/providers.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/tools/file_drop_area.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/data/services/text_tool_service_providers.h"
#include "features/document_tools/ui/pages/file_hash/file_hash_widgets.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"
#include "platform/clipboard.h"
#include "platform/platform.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace {

// Keeps the page margin of the width class around a column of at most 1040.
class CentredColumn final : public QWidget
{
public:
    // The stretches of 1, 1040 and 1 give the column nearly all the width until its maximum stops
    // it. With 1600 between the margins the column gets 1040 and each side 280; with 800 the sides
    // shrink to about 1 each.
    explicit CentredColumn(QWidget *column)
    {
        auto *row = new QHBoxLayout(this);
        row->addStretch(1);
        column->setMaximumWidth(1040);
        row->addWidget(column, 1040);
        row->addStretch(1);
    }

protected:
    // The padding depends on the width alone, so a resize that changes just the height sets the
    // same margins again.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const int padding = int(AppLayoutConstraints::pagePadding(width()));
        layout()->setContentsMargins(padding, padding, padding, padding);
    }
};

} // namespace

FileHashPage::FileHashPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
    , m_cancel(CancelToken::create())
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::fileHashPage());
    setAttribute(Qt::WA_StyledBackground);
    const ColorScheme &scheme = m_theme.colorScheme;
    paintThemeBackground({this});
    auto t = [this](const char *key, const char *fallback) {
        return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(
        buildDocumentAppBar(m_container, m_theme, t("document_tools.file_hash", "File Hash"), this, nullptr));

    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);
    auto *column = new QWidget;
    auto *blocks = new QVBoxLayout(column);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(24);
    blocks->addWidget(buildDocumentFeatureHeader(
        m_theme, QStringLiteral("fingerprint"), t("document_tools.file_hash_title", "File Hash Verification"),
        t("document_tools.file_hash_desc",
          "Calculate MD5, SHA1, SHA256 and other hash values for file integrity verification"),
        scheme.primary, column));
    // This call and the next create the widgets that refresh() uses without a null check, so both
    // must come before it.
    blocks->addWidget(buildSelector(column));
    blocks->addWidget(buildResultBlocks(column));
    blocks->addStretch(1);

    auto *content = new CentredColumn(column);
    content->setObjectName(MCPDebugKeys::fileHashContent());
    paintThemeBackground({content});
    scroll->setWidget(content);
    refresh();
}

QWidget *FileHashPage::buildSelector(QWidget *parent)
{
    m_selector = new FileHashSelector(m_container, m_theme, parent);
    // A signal handler cannot await a coroutine, so the task is started and left to run by itself.
    connect(m_selector, &FileHashSelector::selectRequested, this, [this] { fireAndForget(selectFile()); });
    connect(m_selector, &FileHashSelector::recalculateRequested, this, [this] { fireAndForget(calculateHash()); });
    connect(m_selector, &FileHashSelector::clearRequested, this, &FileHashPage::clearFile);
    // A file dropped on the selector (or on the page around it) is taken as if picked.
    for (QWidget *target : {static_cast<QWidget *>(this), static_cast<QWidget *>(m_selector)})
        takeFileDrops(target, [this](const QStringList &paths) {
            // Takes the first path of a drop and ignores the rest: dropping a.txt and b.txt hashes
            // a.txt. A folder, or a drop made while a hash is running, is ignored.
            if (QFileInfo(paths.first()).isFile() && !m_calculating)
                fireAndForget(useFile(paths.first()));
        });
    return m_selector;
}

QWidget *FileHashPage::buildResultBlocks(QWidget *parent)
{
    auto t = [this](const char *key, const char *fallback) {
        return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    const ColorScheme &scheme = m_theme.colorScheme;
    // The hash list and the verify section share this parent, so refresh() shows or hides both
    // with a single call.
    m_resultBlocks = new QWidget(parent);
    auto *resultColumn = new QVBoxLayout(m_resultBlocks);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    resultColumn->setSpacing(24);
    m_results = new FileHashResults(m_container, m_theme, m_resultBlocks);
    connect(m_results, &FileHashResults::copyRequested, this, &FileHashPage::copyValue);
    resultColumn->addWidget(m_results);
    auto *verifySection = new QWidget(m_resultBlocks);
    auto *verifyColumn = new QVBoxLayout(verifySection);
    verifyColumn->setContentsMargins(0, 0, 0, 0);
    verifyColumn->setSpacing(12);
    auto *verifyHeader = new QHBoxLayout;
    verifyHeader->setSpacing(8);
    verifyHeader->addWidget(makeIconLabel(QStringLiteral("verified_user"), scheme.primary, 20, verifySection));
    QLabel *verifyTitle = makeTextLabel(t("document_tools.verify_hash", "Verify Hash"), m_theme.textTheme.titleMedium,
                                        scheme.onSurface, verifySection);
    QFont bold = verifyTitle->font();
    bold.setBold(true);
    verifyTitle->setFont(bold);
    verifyHeader->addWidget(verifyTitle, 1);
    verifyColumn->addLayout(verifyHeader);
    m_verify = new FileHashVerifyBox(m_container, m_theme, verifySection);
    connect(m_verify, &FileHashVerifyBox::edited, this, &FileHashPage::verifyHash);
    verifyColumn->addWidget(m_verify);
    resultColumn->addWidget(verifySection);
    return m_resultBlocks;
}

FileHashPage::~FileHashPage()
{
    // Tells a hash still running that its result is no longer wanted. calculateHash() then finds
    // its QPointer null and leaves the members alone.
    m_cancel.cancel();
}

// Does not change the page's state. Without a result the list keeps its previous content, which is
// out of sight because the whole block is hidden.
void FileHashPage::refresh()
{
    // The size comes from the hash result, so the selector has none to show until a calculation
    // has succeeded.
    const std::optional<QString> size = m_result ? std::optional(formatBytes(m_result->fileSize, fileSizeStyle))
                                                 : std::nullopt;
    m_selector->setState(m_selectedName, size, m_calculating);
    m_resultBlocks->setVisible(m_result.has_value());
    if (m_result)
        m_results->setResult(*m_result);
    // Three outcomes become an optional bool: none is empty, matched is true and notMatched is
    // false.
    m_verify->setMessage(m_verifyMessage, m_verifyOutcome == VerifyOutcome::none
                                              ? std::nullopt
                                              : std::optional(m_verifyOutcome == VerifyOutcome::matched));
}

QCoro::Task<> FileHashPage::selectFile()
{
    // Taken before the wait, since the page can be closed while the dialog is open.
    QPointer<FileHashPage> self(this);
    auto pick = pickDocumentFile(
        {}, i18n::tr(&m_container, QStringLiteral("document_tools.select_file_dialog"), QStringLiteral("Select File")));
    const std::optional<QString> path = co_await pick;
    // The page is tested before any member is used. A dismissed dialog gives no path and leaves
    // the current file and its hashes as they were.
    if (!self || !path)
        co_return;
    auto use = useFile(*path);
    co_await use;
}

// The path is taken by value, so the coroutine holds its own copy whatever happens to the caller's
// list.
QCoro::Task<> FileHashPage::useFile(QString path)
{
    m_selectedPath = path;
    m_selectedName = QFileInfo(path).fileName();
    // The old result goes first, so the previous file's hashes never appear under the new name. If
    // clearing the text below emits edited, verifyHash() finds no result and settles on no
    // outcome.
    m_result.reset();
    m_verifyMessage.reset();
    m_verifyOutcome = VerifyOutcome::none;
    m_verify->clearText();
    refresh();
    auto calculate = calculateHash();
    co_await calculate;
}

QCoro::Task<> FileHashPage::calculateHash()
{
    // Returns at once when no file is selected or a calculation is already running; the flag set
    // below keeps it to one at a time.
    if (!m_selectedPath || m_calculating)
        co_return;
    QPointer<FileHashPage> self(this);
    m_calculating = true;
    refresh();
    // A local copy, because m_selectedPath may be changed or reset during the wait.
    const QString path = *m_selectedPath;
    const FileHashService *service = m_container.read(fileHashServiceProvider);
    auto job = awaitOutcome(service->hash(FileHashRequest{path}, m_cancel), exceptionMessage);
    const Outcome<std::optional<HashResult>> result = co_await job;
    // Must stay the first step after the wait: everything below uses members of the page.
    if (!self)
        co_return;
    m_calculating = false;
    // There are three endings. A failure is reported with its message, a hash result is stored,
    // and an empty optional changes nothing and says nothing. Since m_result is not reset at the
    // start, a failed recalculation leaves the earlier hashes on screen.
    if (!result) {
        m_container.notifier(appFeedbackProvider)
            .localFailure(i18n::tr(&m_container, QStringLiteral("document_tools.hash_calculate_failed"),
                                   QStringLiteral("Hash calculation failed: {error}"),
                                   {{QStringLiteral("error"), result.failure()}}));
    } else if (*result) {
        m_result = *result;
    }
    refresh();
}

// Resets the same state as useFile() and also forgets the path, so that a later recalculate
// request returns at once.
void FileHashPage::clearFile()
{
    m_selectedPath.reset();
    m_selectedName.reset();
    m_result.reset();
    m_verifyMessage.reset();
    m_verifyOutcome = VerifyOutcome::none;
    m_verify->clearText();
    refresh();
}

// Runs on each edit of the verify box. Spaces and line breaks around a pasted value are trimmed,
// and an empty input or a missing result clears the message instead of reporting a mismatch.
void FileHashPage::verifyHash()
{
    const QString input = m_verify->text().trimmed();
    if (input.isEmpty() || !m_result) {
        m_verifyMessage.reset();
        m_verifyOutcome = VerifyOutcome::none;
    } else if (const std::optional<QString> type = m_result->getMatchedType(input)) {
        // The value is compared with the whole result rather than one chosen hash, and the type
        // that matched is named in the message.
        m_verifyOutcome = VerifyOutcome::matched;
        m_verifyMessage = i18n::tr(&m_container, QStringLiteral("document_tools.hash_match_success"),
                                   QStringLiteral("Match found. Hash type: {type}"), {{QStringLiteral("type"), *type}});
    } else {
        m_verifyOutcome = VerifyOutcome::notMatched;
        m_verifyMessage = i18n::tr(&m_container, QStringLiteral("document_tools.hash_match_failed"),
                                   QStringLiteral("Hash value does not match"));
    }
    refresh();
}

// The label serves just the message, while the value goes to the clipboard: with the built-in
// text, a label "MD5" reads "MD5 copied to clipboard".
void FileHashPage::copyValue(const QString &label, const QString &value)
{
    if (Clipboard *clipboard = Platform::instance().clipboard.get())
        clipboard->setText(value);
    m_container.notifier(appFeedbackProvider)
        .success(i18n::tr(&m_container, QStringLiteral("document_tools.hash_copied"),
                          QStringLiteral("{label} copied to clipboard"), {{QStringLiteral("label"), label}}));
}
