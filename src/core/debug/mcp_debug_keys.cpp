/*
 * Turns item identifiers into the names that controls are found by. Keys pass through slug(),
 * reached by way of slugged() for one id or joined() for several; the three functions at the end
 * append the id as it stands instead. The functions for the list in the header are generated by a
 * macro, the others are written out. No state is kept, so equal arguments give equal keys at any
 * time.
 */
#include "core/debug/mcp_debug_keys.h"

namespace {

// Compares code units itself because QChar::isLetterOrNumber() also accepts other scripts: "é" or
// "数" must count as a separator here, not as a letter.
bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

QString slugged(QLatin1StringView prefix, const QString &id)
{
    return prefix + MCPDebugKeys::slug(id);
}

// Each id is slugged on its own, then set apart by "_", while prefix and tail go in unchanged and
// must bring their own underscores. With prefix "p_", ids "A 1" and "" and tail "_x" the key is
// "p_a_1_root_x": an empty id still fills its place.
QString joined(QLatin1StringView prefix, std::initializer_list<QString> ids, QLatin1StringView tail = {})
{
    QString key = prefix;
    bool first = true;
    for (const QString &id : ids) {
        if (!first)
            key += QLatin1Char('_');
        key += MCPDebugKeys::slug(id);
        first = false;
    }
    return key + tail;
}

} // namespace

QString MCPDebugKeys::slug(const QString &identifier)
{
    // Runs of anything but ASCII letters and digits become one "_"; that also
    // collapses runs of "_" themselves.
    QString out;
    out.reserve(identifier.size());
    // "My File (2).pdf" becomes "my_file_2_pdf": " (" and ")." each leave one underscore, since a
    // second is refused while the output ends in one.
    for (const QChar c : identifier) {
        if (isAsciiAlnum(c))
            out += c.toLower();
        else if (!out.endsWith(QLatin1Char('_')))
            out += QLatin1Char('_');
    }
    // Removing one character at each end is enough, because the loop never writes two underscores
    // in a row.
    if (out.startsWith(QLatin1Char('_')))
        out.remove(0, 1);
    if (out.endsWith(QLatin1Char('_')))
        out.chop(1);
    // Also reached by "---" or a name without ASCII letters or digits, whose lone underscore was
    // just removed.
    return out.isEmpty() ? QStringLiteral("root") : out;
}

// Gives each list entry a body; the prefix must be a string literal.
#define MCP_DEBUG_KEY_DEFINE(name, prefix)                                                                             \
    QString MCPDebugKeys::name(const QString &id)                                                                      \
    {                                                                                                                  \
        return slugged(QLatin1StringView(prefix), id);                                                                 \
    }
MCP_DEBUG_KEY_PREFIXES(MCP_DEBUG_KEY_DEFINE)
#undef MCP_DEBUG_KEY_DEFINE

QString MCPDebugKeys::llmThreadLifecycleAction(const QString &a, const QString &b)
{
    return joined(QLatin1StringView("llm_thread_lifecycle_"), {a, b});
}

QString MCPDebugKeys::llmThreadLifecycleRetry(const QString &a, const QString &b)
{
    return joined(QLatin1StringView("llm_thread_lifecycle_retry_"), {a, b});
}

QString MCPDebugKeys::llmRunApprovalDecision(const QString &a, const QString &b)
{
    return joined(QLatin1StringView("llm_run_approval_"), {a, b});
}

QString MCPDebugKeys::pluginNoticeOpen(const QString &a, const QString &b)
{
    return joined(QLatin1StringView("plugin_notice_open_"), {a, b});
}

QString MCPDebugKeys::documentToolAction(const QString &tool, const QString &action)
{
    // Spelled out instead of using joined(), which can put only "_" between two ids, not a word.
    return QStringLiteral("document_tool_") + slug(tool) + QStringLiteral("_action_") + slug(action);
}

QString MCPDebugKeys::documentToolField(const QString &tool, const QString &field)
{
    return QStringLiteral("document_tool_") + slug(tool) + QStringLiteral("_field_") + slug(field);
}

QString MCPDebugKeys::llmTaskSidebarThread(const QString &a, const QString &b, const QString &c)
{
    return joined(QLatin1StringView("llm_task_sidebar_"), {a, b, c});
}

QString MCPDebugKeys::llmTaskSidebarThreadMenu(const QString &a, const QString &b, const QString &c)
{
    return joined(QLatin1StringView("llm_task_sidebar_menu_"), {a, b, c});
}

QString MCPDebugKeys::meetingUtteranceEdit(const QString &a)
{
    return joined(QLatin1StringView("meeting_utterance_"), {a}, QLatin1StringView("_edit"));
}

QString MCPDebugKeys::meetingUtteranceCopy(const QString &a)
{
    return joined(QLatin1StringView("meeting_utterance_"), {a}, QLatin1StringView("_copy"));
}

QString MCPDebugKeys::meetingUtteranceEditCancel(const QString &a)
{
    return joined(QLatin1StringView("meeting_utterance_"), {a}, QLatin1StringView("_edit_cancel"));
}

QString MCPDebugKeys::meetingUtteranceEditConfirm(const QString &a)
{
    return joined(QLatin1StringView("meeting_utterance_"), {a}, QLatin1StringView("_edit_confirm"));
}

QString MCPDebugKeys::meetingSpeakerMerge(const QString &a)
{
    return joined(QLatin1StringView("meeting_speaker_"), {a}, QLatin1StringView("_merge"));
}

QString MCPDebugKeys::meetingSpeakerEdit(const QString &a)
{
    return joined(QLatin1StringView("meeting_speaker_"), {a}, QLatin1StringView("_edit"));
}

QString MCPDebugKeys::videoLiteTool(const QString &tool)
{
    return slugged(QLatin1StringView("video_lite_tool_"), tool);
}

QString MCPDebugKeys::analysisRuleAdd(const QString &a)
{
    // No slug() here: case, spaces and punctuation stay, and an empty id leaves the bare prefix.
    return QStringLiteral("analysis-rule-add-") + a;
}

QString MCPDebugKeys::analysisRuleSave(const QString &a)
{
    return QStringLiteral("analysis-rule-save-") + a;
}

QString MCPDebugKeys::llmRunInstructionSource(const QString &a)
{
    return QStringLiteral("llm_run_instruction_source_") + a;
}
