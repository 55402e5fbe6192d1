// A screen reader's ear, as a separate program: it listens for focus changes
// only and reads each focused object's name through libatspi's cache, as a
// reader that follows focus does. One line per focus: "focus<TAB>name".
#include <atspi/atspi.h>

#include <cstdio>

namespace {

void onFocus(AtspiEvent *event, void *)
{
    if (event->detail1 != 1 || !event->source)
        return;
    gchar *name = atspi_accessible_get_name(event->source, nullptr);
    std::printf("focus\t%s\n", name ? name : "");
    std::fflush(stdout);
    g_free(name);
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
