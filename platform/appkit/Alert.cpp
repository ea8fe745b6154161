#include "platform/appkit/Alert.h"

#include <gtk/gtk.h>

#include <cstdlib>

// A process without a display gets no box; gtk_init_check is only tried when one is named,
// so a headless process is not left with GTK's warnings either.
static bool displayAvailable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool named = (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
    return named && gtk_init_check(nullptr, nullptr) != FALSE;
}

bool Alert::runInformational(const char* title, const char* text)
{
    if (!displayAvailable())
        return false;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                               title != nullptr ? title : "");
    if (dialog == nullptr)
        return false;
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text != nullptr ? text : "");
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return true;
}
