/*
 * Derives short titles from the user's own messages by text rules alone and stores them on threads
 * or projects. For a thread, the message behind the last completed answer is cleaned up, and a
 * detached coroutine renames the thread if it still has a default title. For a project, the latest
 * user message is used and the caller awaits the result. Both paths take a token from the shared
 * State; a newer attempt or dispose() makes older tokens stale, and a stale attempt can no longer
 * release the busy flag.
 */
#include "features/llm/presentation/providers/llm_title_generator.h"

#include "core/async/uncaught_error.h"
#include "core/log/log.h"
#include "core/state/providers.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_thread_sidebar_provider.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/enum_read.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

namespace {

// Counts Unicode code points and includes the ellipsis of a shortened title.
constexpr qsizetype kMaxTitleCodePoints = 30;

const TaggedLogger &titleGeneratorLogger()
{
    static const TaggedLogger log(QStringLiteral("TitleGen"));
    return log;
}

// Unicode properties, so that \s also covers U+3000 and U+00A0.
QRegularExpression unicodePattern(const char *pattern)
{
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
}

// The lookup is exact and case-sensitive, which is why both English spellings are listed.
const QSet<QString> &defaultThreadTitles()
{
    static const QSet<QString> titles{QStringLiteral("新任务"), QStringLiteral("新任務"), QStringLiteral("New task"),
                                      QStringLiteral("New Task"), QString()};
    return titles;
}

QString trimmedStart(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}

} // namespace

// Finds the last completed answer, then the nearest user message before it. With question A, a
// completed answer, question B and an unfinished answer, the result is A. Without a completed
// answer the index ends at -1, the second loop does not run and there is no source.
std::optional<ChatMessage> completedTitleSource(const QList<ChatMessage> &messages)
{
    qsizetype answer = messages.size() - 1;
    while (answer >= 0
           && !(messages.at(answer).role == MessageRole::assistant
                && messages.at(answer).status == MessageStatus::completed))
        --answer;
    for (qsizetype i = answer - 1; i >= 0; --i) {
        if (messages.at(i).role == MessageRole::user)
            return messages.at(i);
    }
    return std::nullopt;
}

// Turns a message into a one-line title. For "## 1. Fix login" the first round strips "## ", the
// second "1. ", the third changes nothing, and "Fix login" remains. The result is empty if nothing
// but marks and blanks was there.
QString buildLocalTaskTitle(const QString &text)
{
    static const QRegularExpression blanks = unicodePattern("[\\s\\x{0000}-\\x{001F}\\x{007F}]+");
    // A number counts as a list marker if a dot, a bracket or U+3001 follows, so "3 files" keeps
    // its number.
    static const QRegularExpression marker = unicodePattern("^(?:[#>*+\\-]+\\s*|\\d+[.)\\x{3001}]\\s*)");
    static const QRegularExpression quotes = unicodePattern(
        "^[\\x{0022}\\x{0027}\\x{2018}\\x{2019}\\x{201C}\\x{201D}\\x{300C}\\x{300D}\\x{300E}\\x{300F}]+"
        "|[\\x{0022}\\x{0027}\\x{2018}\\x{2019}\\x{201C}\\x{201D}\\x{300C}\\x{300D}\\x{300E}\\x{300F}]+$");

    QString title = QString(text).replace(blanks, QStringLiteral(" ")).trimmed();
    // Markers can be nested, such as a heading inside a quotation, so rounds go on until one
    // changes nothing.
    while (!title.isEmpty()) {
        QString next = title;
        const QRegularExpressionMatch match = marker.match(next);
        if (match.hasMatch())
            next.remove(0, match.capturedLength());
        next = trimmedStart(next);
        if (next == title)
            break;
        title = next;
    }
    // Quotes go after the markers that may stand before them, and just at the two ends; quotes
    // inside the title stay. The second trim removes blanks they had enclosed.
    title = title.replace(quotes, QString()).trimmed();
    if (title.isEmpty())
        return {};
    // Counting UTF-16 units would count an emoji as two and could cut it in half. A title of 30
    // code points stays whole; one of 31 becomes the first 29 and the ellipsis.
    const QList<uint> codePoints = title.toUcs4();
    if (codePoints.size() <= kMaxTitleCodePoints)
        return title;
    const QList<uint> head = codePoints.first(kMaxTitleCodePoints - 1);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(head.constData()), head.size()) + QStringLiteral("…");
}

// Guards titles chosen by the user: an active root user thread qualifies while it still has a
// default title. The version must be positive because the rename sends it.
bool canAutoNameThread(const llmpb::Thread &thread, const QString &projectId, const QString &threadId)
{
    return fromWire(thread.project_id()) == projectId && fromWire(thread.thread_id()) == threadId
           && thread.parent_thread_id().empty() && readEnum(thread.kind()) == llmpb::THREAD_KIND_USER
           && readEnum(thread.lifecycle_state()) == llmpb::THREAD_LIFECYCLE_STATE_ACTIVE && thread.version() > 0
           && defaultThreadTitles().contains(fromWire(thread.title()).trimmed());
}

// Shared with the operations in flight, which may outlive the generator.
struct TitleGenerator::State
{
    std::shared_ptr<Ref> ref;
    bool busy = false;
    // Names the attempt that holds the busy flag; empty when there is none.
    std::optional<quint64> token;
    // Keeps counting across dispose(), so the token of an abandoned attempt does not come up
    // again.
    quint64 lastToken = 0;

    // Replaces the token of an attempt still running, which thereby becomes stale.
    quint64 begin()
    {
        token = ++lastToken;
        busy = true;
        return *token;
    }
    // An empty optional equals no number, so after dispose() no attempt is current.
    bool isCurrent(quint64 candidate) const { return token == candidate; }
    void finish(quint64 candidate)
    {
        // If attempt 1 was replaced by attempt 2, finish(1) must do nothing, because the busy flag
        // now belongs to attempt 2.
        if (!isCurrent(candidate))
            return;
        token.reset();
        busy = false;
    }
};

TitleGenerator::TitleGenerator(std::shared_ptr<Ref> ref)
    : m_state(std::make_shared<State>())
{
    m_state->ref = std::move(ref);
}

TitleGenerator::~TitleGenerator()
{
    dispose();
}

bool TitleGenerator::isBusy() const
{
    return m_state->busy;
}

// Abandons the attempt under way without stopping its coroutine, so a rename already sent still
// completes. The generator stays usable: generateTitleForProject calls this before it begins.
void TitleGenerator::dispose()
{
    m_state->token.reset();
    m_state->busy = false;
}

void TitleGenerator::scheduleThreadAutoTitle(const QString &projectId, const QString &threadId,
                                             const QList<ChatMessage> &messages)
{
    if (m_state->ref->mounted()) {
        const std::optional<ChatProject> current = currentProjectOf(m_state->ref->container());
        if (current && current->id == projectId && current->kind == ProjectKind::voiceInteraction)
            return;
    }
    if (!completedTitleSource(messages))
        return;
    autoGenerateThreadTitle(messages, projectId, threadId);
}

// A request made while an attempt runs is dropped and not queued.
void TitleGenerator::autoGenerateThreadTitle(const QList<ChatMessage> &messages, const QString &projectId,
                                             const QString &threadId)
{
    if (projectId.isEmpty() || threadId.isEmpty() || m_state->busy)
        return;
    const std::optional<ChatMessage> source = completedTitleSource(messages);
    if (!source)
        return;
    const QString title = buildLocalTaskTitle(source->content);
    if (title.isEmpty())
        return;
    // The token is taken before the coroutine starts, so a second call already finds the generator
    // busy.
    const quint64 token = m_state->begin();
    fireAndForget(autoTitle(m_state, token, projectId, threadId, title));
}

// Nobody awaits this coroutine, so an ordinary failure ends here as a log line. The state is
// passed by shared pointer and the texts by value, because the generator and the caller's strings
// may be gone before it ends.
QCoro::Task<> TitleGenerator::autoTitle(std::shared_ptr<State> state, quint64 token, QString projectId,
                                        QString threadId, QString title)
{
    try {
        auto persist = persistThreadTitle(state, token, projectId, threadId, title);
        co_await persist;
    } catch (const std::exception &error) {
        titleGeneratorLogger().w(QStringLiteral("[AutoTitle] Thread 自动命名失败，后续历史恢复可重试: ")
                                     + QString::fromUtf8(error.what()),
                                 error);
    }
}

QCoro::Task<> TitleGenerator::persistThreadTitle(std::shared_ptr<State> state, quint64 token, QString projectId,
                                                 QString threadId, QString title)
{
    try {
        if (!state->isCurrent(token))
            co_return;
        ThreadGateway *gateway = state->ref->read(threadGatewayProvider);
        auto listing = gateway->listUserThreads(projectId);
        const QList<llmpb::Thread> threads = co_await listing;
        // The attempt may have been replaced or abandoned during the listing; then no rename is
        // sent.
        if (!state->isCurrent(token))
            co_return;
        for (const llmpb::Thread &thread : threads) {
            if (fromWire(thread.project_id()) != projectId || fromWire(thread.thread_id()) != threadId)
                continue;
            // Judged by the listing just fetched, as the thread may have been renamed since the
            // caller looked. The version sent comes from the same record.
            if (canAutoNameThread(thread, projectId, threadId)) {
                auto rename = gateway->renameThread(thread.version(), threadId, title);
                co_await rename;
                // The rename has happened either way; just refreshing the lists needs a live ref.
                if (state->ref->mounted()) {
                    ProviderContainer &container = state->ref->container();
                    container.invalidate(projectTaskListProvider(projectId));
                    container.invalidate(threadTreeProvider(projectId));
                    container.invalidate(threadSidebarProjectionProvider);
                }
            }
            break;
        }
    } catch (...) {
        // Releases the busy flag before the error goes on to autoTitle. The early returns above
        // skip this, since a stale attempt no longer holds the flag.
        state->finish(token);
        throw;
    }
    state->finish(token);
}

// Unlike the thread path, this needs no completed answer, and it pushes aside an attempt under way
// where autoGenerateThreadTitle would give up. Errors go to the awaiting caller.
QCoro::Task<> TitleGenerator::generateTitleForProject(ChatProject project, QList<ChatMessage> messages)
{
    dispose();
    // Searches from the end, so the latest user message is found first.
    const auto user = std::find_if(messages.crbegin(), messages.crend(),
                                   [](const ChatMessage &message) { return message.role == MessageRole::user; });
    if (user == messages.crend())
        co_return;
    const QString title = buildLocalTaskTitle(user->content);
    if (title.isEmpty())
        co_return;
    // A local copy keeps the state alive across the await even if the generator is destroyed
    // meanwhile.
    std::shared_ptr<State> state = m_state;
    const quint64 token = state->begin();
    try {
        auto rename = state->ref->container().notifier(projectListProvider).updateProjectTitle(project.id, title);
        co_await rename;
    } catch (...) {
        state->finish(token);
        throw;
    }
    state->finish(token);
}
