/*
 * Computes layout decisions, display texts and file lists for the chat screens from the values
 * passed in, keeping no changing state between calls. File rules build on one another: the base
 * name gives the extension, the extension picks a row of the icon table, and the matched kind
 * decides whether the system handler may open the file. Workspace status takes a similar path,
 * from the Git state to a line of text or a localized failure with a diagnostic number. Only
 * readPreviewText() touches the disk, and it reports problems by throwing.
 */
#include "features/llm/presentation/screens/chat_screen_rules.h"

#include "base/errors.h"
#include "core/connection/diagnostics/error_diagnostic_id.h"
#include "core/i18n/i18n_service.h"
#include "core/layout/app_layout_constraints.h"
#include "core/utils/format_utils.h"
#include "features/llm/presentation/providers/execution_route_controller.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QStringDecoder>

#include <algorithm>

namespace chat_screens {

bool sidebarInline(bool sidebarWanted, double bodyWidth)
{
    return sidebarWanted && bodyWidth >= kSidebarInlineMinWidth;
}

bool hasSidebarDrawer(double windowWidth)
{
    return !AppLayoutConstraints::isMediumOrWider(windowWidth);
}

double sidebarWidth(double width)
{
    return AppLayoutConstraints::listSidePanelWidth(width);
}

bool sidePanelBeside(double conversationWidth)
{
    return AppLayoutConstraints::canUseAdaptiveSidePanel(conversationWidth);
}

double sidePanelWidth(double conversationWidth)
{
    return AppLayoutConstraints::proportionalWidth(conversationWidth, 0.28, 300, 420);
}

// Both sides must reach 760, so a window of 1200 by 700 starts with the guide collapsed.
bool guideStartsExpanded(double windowWidth, double windowHeight)
{
    return windowWidth >= 760 && windowHeight >= 760;
}

bool toolbarWide(double fullWidth)
{
    return fullWidth >= 900;
}

double toolbarActionsViewportLimit(double fullWidth)
{
    // At 1200 this leaves 1176, and 48 % of it is 564.48, capped at 520. At 300 the share is
    // 132.48 and is raised to 152. The cap itself depends on the width, so the limit jumps from
    // 260 just below 900 to 420.48 at 900.
    const double available = std::max(0.0, fullWidth - 24);
    return std::clamp(0.48 * available, 152.0, toolbarWide(fullWidth) ? 520.0 : 260.0);
}

bool hasExecutionRouteWorkspaceActivity(const ExecutionRouteViewState *state)
{
    // No state counts as no activity. Receipts count in whatever phase the route is, so finished
    // work still shows.
    if (!state)
        return false;
    return !state->receipts.isEmpty() || state->phase == ExecutionRoutePhase::loading
           || state->phase == ExecutionRoutePhase::reconciling || state->phase == ExecutionRoutePhase::failed;
}

QString workspaceDisplayName(const ChatProject &project)
{
    const QString path = project.workspace.path.trimmed();
    if (!path.isEmpty()) {
        // Backslashes are replaced by hand because QDir converts them only on Windows, and a
        // workspace path may use them elsewhere. "C:\work\app\" becomes "C:/work/app" and yields
        // "app". For "/" the loop stops at one character, the last section is empty and the
        // project title is used.
        QString normalised = path;
        normalised.replace(u'\\', u'/');
        normalised = QDir::cleanPath(normalised);
        while (normalised.size() > 1 && normalised.endsWith(u'/'))
            normalised.chop(1);
        const QString last = normalised.section(u'/', -1);
        if (!last.isEmpty())
            return last;
    }
    return project.title;
}

QString shortHead(const QString &head)
{
    return head.left(7);
}

QString localizedWorkspaceFailureMessage(const I18nService &i18n, std::optional<int> code)
{
    int value = code.value_or(2000);
    // Codes 0 and 1 are treated like a missing code, so the diagnostic number shown is then the
    // one for 2000.
    if (value == 0 || value == 1)
        value = 2000;
    QString message;
    if (value == 1004 || value == 3006)
        message = i18n.tr(QStringLiteral("llm.workspace.failure.permission_denied"),
                          QStringLiteral("无法访问工作区，请检查文件夹权限"));
    else if (value == 1005 || value == 6000)
        message = i18n.tr(QStringLiteral("llm.workspace.failure.repository_unavailable"),
                          QStringLiteral("无法读取工作区 Git 仓库，请检查工作区设置"));
    else
        message = i18n.tr(QStringLiteral("llm.workspace.failure.internal"),
                          QStringLiteral("暂时无法读取工作区 Git 状态，请稍后重试"));
    // The default text already has the message joined in and leaves only {code} open, while the
    // map offers both values by name.
    return i18n.tr(QStringLiteral("llm.workspace.failure.with_diagnostic"),
                   message + QStringLiteral("（诊断编号：{code}）"),
                   {{QStringLiteral("message"), message}, {QStringLiteral("code"), stableDiagnosticId(value)}});
}

QString workspaceGitLine(const I18nService &i18n, const WorkspaceInfo &workspace)
{
    // An empty branch name is replaced here, before the switch, so the dirty, ready and default
    // lines all have something to start with.
    const QString branch = workspace.branch.isEmpty() ? QStringLiteral("git") : workspace.branch;
    switch (workspace.gitState) {
    case WorkspaceGitState::dirty:
        return i18n.tr(QStringLiteral("llm.workspace.git_dirty"), QStringLiteral("{branch} · {count} changed"),
                       {{QStringLiteral("branch"), branch}, {QStringLiteral("count"), workspace.changedFileCount}});
    case WorkspaceGitState::ready: {
        // Branch "main" with head "a1b2c3d4e5" reads "main · a1b2c3d"; without a head the
        // separator is dropped too.
        const QString head = shortHead(workspace.head);
        return head.isEmpty() ? branch : branch + QStringLiteral(" · ") + head;
    }
    case WorkspaceGitState::error:
        return localizedWorkspaceFailureMessage(
            i18n, workspace.failureCode ? std::optional<int>(static_cast<int>(*workspace.failureCode)) : std::nullopt);
    default:
        return branch;
    }
}

// A path ending in a slash gives an empty name, which sessionFileTitle() relies on to reach its
// untitled text.
QString artifactBasename(const QString &path)
{
    QString slashed = path;
    slashed.replace(u'\\', u'/');
    return slashed.section(u'/', -1);
}

QString artifactExtension(const QString &path)
{
    // Going through the base name keeps dots in folder names out: "v1.2/readme" has no extension.
    // "Report.PDF" gives ".pdf", "a.tar.gz" gives ".gz", and ".gitignore" is an extension as a
    // whole.
    const QString base = artifactBasename(path);
    const qsizetype dot = base.lastIndexOf(u'.');
    return dot < 0 ? QString() : base.mid(dot).toLower();
}

QList<ArtifactInfo> collectSessionFiles(const QList<ChatMessage> &messages)
{
    // Inserting under an existing key overwrites it, so the artifact from the latest message wins.
    // Artifacts without an open path are left out.
    QMap<QString, ArtifactInfo> byPath;
    for (const ChatMessage &message : messages) {
        for (const ArtifactInfo &artifact : message.artifacts) {
            const QString key = artifact.openPath();
            if (!key.isEmpty())
                byPath.insert(key, artifact);
        }
    }
    QList<ArtifactInfo> files = byPath.values();
    // The map hands its values over in path order and the stable sort keeps that order for equal
    // names, so "a/x.txt" stays before "b/x.txt". The comparison is case-sensitive: "Zed.md" comes
    // before "alpha.md".
    std::stable_sort(files.begin(), files.end(), [](const ArtifactInfo &a, const ArtifactInfo &b) {
        return artifactBasename(a.openPath()) < artifactBasename(b.openPath());
    });
    return files;
}

QString sessionFileDisplayPath(const ArtifactInfo &artifact)
{
    return artifact.path.isEmpty() ? artifact.fallbackPath : artifact.path;
}

QString sessionFileTitle(const I18nService &i18n, const ArtifactInfo &artifact)
{
    if (!artifact.name.isEmpty())
        return artifact.name;
    const QString base = artifactBasename(artifact.openPath());
    if (!base.isEmpty())
        return base;
    return i18n.tr(QStringLiteral("llm.session_files.untitled_file"), QStringLiteral("未命名文件"));
}

QString sessionFileMetaText(const I18nService &i18n, const ArtifactInfo &artifact)
{
    QStringList parts;
    const QString open = artifact.openPath();
    // Without an open path the extension comes from the plain path, so an artifact that cannot be
    // opened still shows its type.
    const QString extension = artifactExtension(open.isEmpty() ? artifact.path : open);
    if (!extension.isEmpty())
        parts << extension.mid(1).toUpper();
    // A size of zero or less adds no part, and the join then leaves no stray separator.
    if (artifact.sizeBytes > 0)
        parts << formatBytes(artifact.sizeBytes, byte_sizes::tenthsToMega);
    if (!artifact.exists)
        parts << i18n.tr(QStringLiteral("llm.session_files.unconfirmed"), QStringLiteral("未确认"));
    return parts.join(QStringLiteral(" · "));
}

namespace {

struct IconRow
{
    // Entries must be lower case and include the dot, because they are compared exactly with what
    // artifactExtension() returns.
    std::initializer_list<const char *> extensions;
    SessionFileKind kind;
    quint32 rgb;
};

const std::initializer_list<IconRow> &iconTable()
{
    // Static, so the arrays behind the initializer lists outlive the call that returns a reference
    // to them. The table also feeds systemMayOpenArtifact(): adding a row here lets the system
    // handler open its extensions.
    static const std::initializer_list<IconRow> table = {
        {{".pdf"}, SessionFileKind::pdf, 0xF44336},
        {{".doc", ".docx", ".odt"}, SessionFileKind::document, 0x2196F3},
        {{".xls", ".xlsx", ".csv"}, SessionFileKind::table, 0x4CAF50},
        {{".ppt", ".pptx"}, SessionFileKind::slides, 0xFF5722},
        {{".md", ".markdown", ".txt"}, SessionFileKind::article, 0x009688},
        {{".xmind", ".mmd", ".mermaid"}, SessionFileKind::diagram, 0x9C27B0},
        {{".png", ".jpg", ".jpeg", ".webp", ".gif", ".svg"}, SessionFileKind::image, 0x3F51B5},
        {{".zip", ".tar", ".gz", ".7z"}, SessionFileKind::archive, 0x795548},
        {{".json", ".yaml", ".yml", ".xml"}, SessionFileKind::data, 0x00BCD4},
    };
    return table;
}

QString iconPath(const ArtifactInfo &artifact)
{
    const QString open = artifact.openPath();
    return open.isEmpty() ? sessionFileDisplayPath(artifact) : open;
}

} // namespace

SessionFileIcon sessionFileIcon(const ArtifactInfo &artifact)
{
    const QString extension = artifactExtension(iconPath(artifact));
    for (const IconRow &row : iconTable()) {
        for (const char *candidate : row.extensions) {
            if (extension == QLatin1String(candidate))
                return {row.kind, row.rgb};
        }
    }
    return {SessionFileKind::generic, 0x607D8B};
}

bool previewsAsMarkdown(const QString &path)
{
    const QString extension = artifactExtension(path);
    return extension == QLatin1String(".md") || extension == QLatin1String(".markdown");
}

bool canPreviewArtifact(const ArtifactInfo &artifact)
{
    // This list is separate from the icon table. A ".log" file can be previewed but has the
    // generic icon and is not opened by the system; ".pdf" is the reverse. Only the open path is
    // asked, so an artifact without one has no preview.
    static const QStringList text = {QStringLiteral(".txt"), QStringLiteral(".mmd"),  QStringLiteral(".mermaid"),
                                     QStringLiteral(".log"), QStringLiteral(".json"), QStringLiteral(".yaml"),
                                     QStringLiteral(".yml")};
    const QString path = artifact.openPath();
    return previewsAsMarkdown(path) || text.contains(artifactExtension(path));
}

bool systemMayOpenArtifact(const ArtifactInfo &artifact)
{
    return !artifactExtension(iconPath(artifact)).isEmpty()
           && sessionFileIcon(artifact).kind != SessionFileKind::generic;
}

PreviewText readPreviewText(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(file.errorString(), path);
    // The one extra byte tells a file of exactly maxBytes, which is complete, from a longer one.
    QByteArray bytes = file.read(maxBytes + 1);
    // An empty array can mean an empty file as well as a failed read, so the file's error state
    // decides.
    if (bytes.isNull() && file.error() != QFileDevice::NoError)
        throw FileSystemError(file.errorString(), path);
    PreviewText result;
    if (bytes.size() > maxBytes) {
        result.truncated = true;
        bytes.truncate(maxBytes);
        // Step back over continuation bytes so the cut never splits a character.
        qsizetype end = bytes.size();
        // UTF-8 characters have at most four bytes, so stepping back over three continuation bytes
        // is enough to find the lead byte.
        qsizetype lead = end - 1;
        while (lead >= 0 && lead > end - 4 && (static_cast<uchar>(bytes[lead]) & 0xC0) == 0x80)
            --lead;
        if (lead >= 0) {
            const uchar c = static_cast<uchar>(bytes[lead]);
            const int length = c < 0x80             ? 1
                               : (c & 0xE0) == 0xC0 ? 2
                               : (c & 0xF0) == 0xE0 ? 3
                               : (c & 0xF8) == 0xF0 ? 4
                                                    : 1;
            // With a limit of 4 and "abc" followed by a three-byte character, the lead sits at 3,
            // and 3 + 3 exceeds 4, so the text is cut to "abc". A character that ends exactly at
            // the limit is kept. Malformed bytes count as length 1 and are left for the decoder to
            // reject.
            if (lead + length > end)
                bytes.truncate(lead);
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    result.text = decoder.decode(bytes);
    // The conversion runs when decode()'s result is assigned to the string, so the error flag can
    // be read only after that.
    if (decoder.hasError())
        throw FileSystemError(QStringLiteral("not valid UTF-8"), path);
    return result;
}

} // namespace chat_screens
