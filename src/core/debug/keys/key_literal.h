#pragma once

#include <QtCore/QString>

// One entry of a key table: a function that returns the key without
// allocating (the text is static data), usable wherever a QString is, and
// the same key as characters (MCPDebugKeys::text::name) for tables of
// const char * and other places that took the bare literal.
#define MCP_DEBUG_KEY_LITERAL(name, key)                                                                               \
    inline QString name()                                                                                              \
    {                                                                                                                  \
        return QStringLiteral(key);                                                                                    \
    }
#define MCP_DEBUG_KEY_TEXT(name, key) inline constexpr char name[] = key;
