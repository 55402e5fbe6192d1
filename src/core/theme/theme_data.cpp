/*
 * Chooses a control's border side from a bit set of states, where focus wins whatever other bits
 * are set, and lists the fallback fonts.
 */
#include "core/theme/theme_data.h"

BorderSide StateBorderRule::resolve(InteractionStates states) const
{
    return (states & static_cast<unsigned>(InteractionState::focused)) ? focused : unfocused;
}

QStringList themeFontFallback()
{
    return {QStringLiteral("PingFang SC"), QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("sans-serif")};
}
