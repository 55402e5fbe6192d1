// A screen reader's ear, as a separate program: it listens for focus changes
// only and reads each focused object's name through libatspi's cache, as a
// reader that follows focus does. One line per focus:
// "focus<TAB>name<TAB>role<TAB>object path<TAB>role of its window"; an object
// gone by the time it is read has no name and no role.
#include <atspi/atspi.h>

#include <cstdio>

namespace {

// The role of the top-level object (frame or dialog) holding `object`.
AtspiRole windowRoleOf(AtspiAccessible *object)
{
    AtspiRole role = ATSPI_ROLE_INVALID;
    AtspiAccessible *at = object ? ATSPI_ACCESSIBLE(g_object_ref(object)) : nullptr;
    for (int depth = 0; at && depth < 80; ++depth) {
        AtspiAccessible *parent = atspi_accessible_get_parent(at, nullptr);
        const AtspiRole parentRole = parent ? atspi_accessible_get_role(parent, nullptr) : ATSPI_ROLE_INVALID;
        if (!parent || parentRole == ATSPI_ROLE_APPLICATION) {
            role = atspi_accessible_get_role(at, nullptr);
            if (parent)
                g_object_unref(parent);
            break;
        }
        g_object_unref(at);
        at = parent;
    }
    if (at)
        g_object_unref(at);
    return role;
}

void onFocus(AtspiEvent *event, void *)
{
    if (event->detail1 != 1 || !event->source)
        return;
    gchar *name = atspi_accessible_get_name(event->source, nullptr);
    gchar *role = atspi_accessible_get_role_name(event->source, nullptr);
    const char *path = ATSPI_OBJECT(event->source)->path;
    gchar *window = atspi_role_get_name(windowRoleOf(event->source));
    std::printf("focus\t%s\t%s\t%s\t%s\n", name ? name : "", role ? role : "", path ? path : "", window ? window : "");
    std::fflush(stdout);
    g_free(name);
    g_free(role);
    g_free(window);
}

} // namespace

int main()
{
    if (atspi_init() > 1)
        return 1;
    AtspiEventListener *listener = atspi_event_listener_new(onFocus, nullptr, nullptr);
    if (!atspi_event_listener_register(listener, "object:state-changed:focused", nullptr))
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    // Until it is ended: the journey terminates it.
    atspi_event_main();
    return 0;
}
