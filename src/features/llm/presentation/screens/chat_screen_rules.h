#pragma once

#include "features/llm/domain/models/chat/chat_message.h"
#include "features/llm/domain/models/chat/chat_project.h"
#include "features/llm/domain/models/runtime/runtime_models.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

class I18nService;
struct ExecutionRouteViewState;

// The chat screens' rules that need no widget: widths, texts and the file list.
namespace chat_screens {

inline constexpr double kSidebarInlineMinWidth = 900;
inline constexpr double kFilesPanelStackedMaxHeight = 180;

// The page body shows the sidebar inline when it is wanted and at least 900 wide.
bool sidebarInline(bool sidebarWanted, double bodyWidth);
// The drawer exists only in a window narrower than 900.
bool hasSidebarDrawer(double windowWidth);
double sidebarWidth(double width);
// A side panel stands beside a conversation area of at least 900, else below it.
bool sidePanelBeside(double conversationWidth);
double sidePanelWidth(double conversationWidth);
bool guideStartsExpanded(double windowWidth, double windowHeight);

// The toolbar is wide from a full width of 900; the actions viewport's limit.
bool toolbarWide(double fullWidth);
double toolbarActionsViewportLimit(double fullWidth);

bool hasExecutionRouteWorkspaceActivity(const ExecutionRouteViewState *state);

// The name a project's workspace is listed under: the last path component, or the title.
QString workspaceDisplayName(const ChatProject &project);

QString shortHead(const QString &head);
QString localizedWorkspaceFailureMessage(const I18nService &i18n, std::optional<int> code);
QString workspaceGitLine(const I18nService &i18n, const WorkspaceInfo &workspace);

// Session files: every artifact with a path, the last one per path, sorted by base name.
QList<ArtifactInfo> collectSessionFiles(const QList<ChatMessage> &messages);
QString artifactBasename(const QString &path);
QString artifactExtension(const QString &path); // lower case, dot included
QString sessionFileDisplayPath(const ArtifactInfo &artifact);
QString sessionFileTitle(const I18nService &i18n, const ArtifactInfo &artifact);
QString sessionFileMetaText(const I18nService &i18n, const ArtifactInfo &artifact);

enum class SessionFileKind { pdf, document, table, slides, article, diagram, image, archive, data, generic };
struct SessionFileIcon
{
    SessionFileKind kind = SessionFileKind::generic;
    quint32 rgb = 0; // 0xRRGGBB
    bool operator==(const SessionFileIcon &) const = default;
};
SessionFileIcon sessionFileIcon(const ArtifactInfo &artifact);

// The preview page shows Markdown and plain text kinds itself.
bool canPreviewArtifact(const ArtifactInfo &artifact);
bool previewsAsMarkdown(const QString &path);
// Anything the system handler may open directly: the kinds of the icon table.
bool systemMayOpenArtifact(const ArtifactInfo &artifact);

inline constexpr qint64 kPreviewMaxBytes = 4 * 1024 * 1024;
struct PreviewText
{
    QString text;
    bool truncated = false;
};
// Reads at most kPreviewMaxBytes, cut at a UTF-8 boundary. Blocking: call on a worker.
// Throws FileSystemError when the file cannot be read or is not UTF-8.
PreviewText readPreviewText(const QString &path, qint64 maxBytes = kPreviewMaxBytes);

} // namespace chat_screens
