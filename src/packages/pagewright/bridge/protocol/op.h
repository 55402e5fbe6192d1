#pragma once

#include <QtCore/QString>

// The engine operations; the wire name equals the value's name.
enum class EngineOp {
    open,
    docDispose,
    editorOpen,
    editorMergeFrom,
    editorExtractPages,
    editorDetachPages,
    partWrite,
    editorSave,
    editorDispose,
};

QString engineOpWireName(EngineOp op);
