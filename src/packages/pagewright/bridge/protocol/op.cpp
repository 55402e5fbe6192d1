/*
 * Maps each engine operation to the text that names it in a request, spelled exactly like its
 * enumerator.
 */
#include "packages/pagewright/bridge/protocol/op.h"

QString engineOpWireName(EngineOp op)
{
    switch (op) {
    case EngineOp::open:
        return QStringLiteral("open");
    case EngineOp::docDispose:
        return QStringLiteral("docDispose");
    case EngineOp::editorOpen:
        return QStringLiteral("editorOpen");
    case EngineOp::editorMergeFrom:
        return QStringLiteral("editorMergeFrom");
    case EngineOp::editorExtractPages:
        return QStringLiteral("editorExtractPages");
    case EngineOp::editorDetachPages:
        return QStringLiteral("editorDetachPages");
    case EngineOp::partWrite:
        return QStringLiteral("partWrite");
    case EngineOp::editorSave:
        return QStringLiteral("editorSave");
    case EngineOp::editorDispose:
        return QStringLiteral("editorDispose");
    }
    // Reached only by a value outside the enumerators; leaving out a default case lets compilers
    // warn when a new operation has no name here.
    return {};
}
