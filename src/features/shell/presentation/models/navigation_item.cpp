/*
 * Holds the table of the app's destinations and answers the shell's questions about it: which rows
 * to show, which one is selected, what the top bar says and how wide the sidebar is. Selection
 * tries the current branch first and falls back to matching the path. Two numberings are in use, a
 * row's place in the list passed in and a branch's place in branchHomePaths, and they must not be
 * mixed. The functions keep no state besides constant tables.
 */
#include "features/shell/presentation/models/navigation_item.h"

#include <algorithm>
#include <cmath>

namespace {

// The added slash makes a match end at a whole segment: "/llm" covers "/llm/chat" but not "/llms".
// The root matches only itself.
bool matchesRoute(const QString &route, const QString &path)
{
    if (route == path)
        return true;
    return route != QLatin1String("/") && path.startsWith(route + QLatin1Char('/'));
}

} // namespace

// Falls back to the built-in label when there is no map or the key is missing; a translation that
// is present but empty is returned as it is.
QString NavigationItem::translatedLabel(const QHash<QString, QString> *translations) const
{
    if (translations) {
        const auto it = translations->constFind(translationKey);
        if (it != translations->constEnd())
            return *it;
    }
    return label;
}

// Built once, so the returned reference stays valid. Searches take the first matching row, and
// each route here also needs its entry in branchHomePaths.
const QList<NavigationItem> &navigationTable()
{
    // The two rows without a font name (text analysis, environment) use the
    // nearest ligatures of the installed font.
    static const QList<NavigationItem> table{
        {"home", "home", "首页", "nav.home", "/", false, NavGroup::home},
        {"manage_search", "manage_search", "搜索", "nav.search", "/file-index", true, NavGroup::tools},
        {"image", "image", "图片工具", "nav.image", "/image-tools", false, NavGroup::tools},
        {"description", "description", "文档工具", "nav.document", "/document-tools", false, NavGroup::tools},
        {"video_library", "video_library", "视频工具", "nav.video", "/video-tools", true, NavGroup::tools},
        {"swap_horiz", "swap_horiz", "格式转换", "nav.convert", "/convert", false, NavGroup::tools},
        {"smart_toy", "smart_toy", "AI 工作区", "nav.llm", "/llm", true, NavGroup::ai},
        {"library_books", "library_books", "知识库", "nav.knowledge_base", "/knowledge-base", true, NavGroup::ai},
        {"monitor_heart", "monitor_heart", "任务监控", "nav.task_monitor", "/task-monitor", true, NavGroup::ai},
        {"lan", "lan", "LAN 通道", "nav.lan", "/lan-sharing", true, NavGroup::communication},
        {"record_voice_over", "record_voice_over", "会议记录", "nav.meeting", "/meeting", true,
         NavGroup::communication},
        {"auto_stories", "auto_stories", "语音制作", "nav.voice_production", "/voice-production", true,
         NavGroup::communication},
        {"translate", "translate", "文本翻译", "nav.translation", "/translation", true, NavGroup::communication},
        {"text_snippet", "text_snippet", "文本分析", "nav.text_analysis", "/text-analysis", true, NavGroup::ai},
        {"developer_board", "developer_board", "环境检测", "nav.environment", "/environment", true, NavGroup::utility},
        {"settings", "settings", "设置", "nav.settings", "/settings", false, NavGroup::settings},
    };
    return table;
}

// Leaves home, image tools, document tools, conversion and settings. Settings is thus row 4 here,
// though its branch is 15.
QList<NavigationItem> getNavigationItems()
{
    QList<NavigationItem> visible;
    for (const NavigationItem &item : navigationTable()) {
        if (!item.hidden)
            visible.append(item);
    }
    return visible;
}

// The position of a path is its branch number, so reordering the list renumbers the branches.
const QList<QString> &branchHomePaths()
{
    // clang-format off
    static const QList<QString> homes{
        "/",         "/file-index",  "/image-tools", "/document-tools",   "/video-tools", "/convert",
        "/llm",      "/knowledge-base", "/task-monitor", "/lan-sharing",   "/meeting",     "/voice-production",
        "/translation", "/text-analysis", "/environment", "/settings",
    };
    // clang-format on
    return homes;
}

// Matches the exact home path only; "/settings/about" gives -1.
int branchIndexOfRoute(const QString &route)
{
    return int(branchHomePaths().indexOf(route));
}

int navigationIndexForPath(const QList<NavigationItem> &items, const QString &path)
{
    // The sign-in page has no row of its own and lights up settings. If the list lacks settings,
    // the scan below finds nothing and the result is -1.
    if (path == QLatin1String("/auth/required")) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i].route == QLatin1String("/settings"))
                return int(i);
        }
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (matchesRoute(items[i].route, path))
            return int(i);
    }
    return -1;
}

// With the visible rows, branch 3 (documents) gives row 2. A hidden branch such as 6 has no row
// there, so the path decides, which may yield -1.
int selectedNavigationIndex(const QList<NavigationItem> &items, const QString &path, int currentBranch)
{
    if (path != QLatin1String("/auth/required")) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (branchIndexOfRoute(items[i].route) == currentBranch)
                return int(i);
        }
    }
    return navigationIndexForPath(items, path);
}

bool isFullBleedPath(const QString &path)
{
    static const QStringList roots{"/llm",     "/knowledge-base",   "/task-monitor", "/lan-sharing",
                                   "/meeting", "/voice-production", "/text-analysis"};
    return std::any_of(roots.cbegin(), roots.cend(),
                       [&](const QString &root) { return path == root || path.startsWith(root + QLatin1Char('/')); });
}

// Takes the first destination that covers the path, then the translated app title, then the fixed
// name. "/auth/required" matches no row and so shows the app title.
QString topBarPageTitle(const QString &path, const QHash<QString, QString> *translations)
{
    // Hidden destinations too: a page reached by its shortcut names itself.
    for (const NavigationItem &item : navigationTable()) {
        if (matchesRoute(item.route, path))
            return item.translatedLabel(translations);
    }
    if (translations) {
        const auto it = translations->constFind(QStringLiteral("app.title"));
        if (it != translations->constEnd())
            return *it;
    }
    return QStringLiteral("Orvane");
}

double clampSidebarWidth(double width)
{
    return std::clamp(width, kSidebarMinWidth, kSidebarMaxWidth);
}

// Moves in a straight line from the collapsed width at progress 0 to the clamped full width at 1.
// Progress itself is not clamped.
double sidebarAnimatedWidth(double sidebarWidth, double progress)
{
    const double expanded = clampSidebarWidth(sidebarWidth);
    return kSidebarCollapsedWidth + (expanded - kSidebarCollapsedWidth) * progress;
}

// Labels appear once the width is past the midpoint between collapsed and full; exactly at the
// midpoint they are still hidden.
bool sidebarShowsLabels(double sidebarWidth, double animatedWidth)
{
    return animatedWidth > (clampSidebarWidth(sidebarWidth) + kSidebarCollapsedWidth) / 2;
}

// Uses the width as given, without clamping: an expanded 240 gives 256.
double contentLeftInsetFor(bool expanded, double sidebarWidth)
{
    return expanded ? sidebarWidth + 16 : kSidebarCollapsedWidth + 1;
}

bool shouldPublishInset(double published, double next)
{
    // NaN stands for nothing published yet and needs its own test, since a comparison with NaN is
    // false and the first inset would never go out. After that, small steps are held back: from
    // 240, 240.4 is dropped and 240.5 is published.
    return std::isnan(published) || std::abs(published - next) >= 0.5;
}
