#include "platform/appkit/ModalAlert.h"

#include "platform/appkit/Application.h"

#include <gtk/gtk.h>

static ModalAlert::Handler& handler()
{
    static ModalAlert::Handler current;
    return current;
}

void ModalAlert::setHandler(Handler newHandler)
{
    handler() = std::move(newHandler);
}

int ModalAlert::run(const std::string& message, const std::string& informative, const std::vector<std::string>& buttons)
{
    const std::vector<std::string> shown = buttons.empty() ? std::vector<std::string>{"OK"} : buttons;
    if (handler()) {
        const int chosen = handler()(message, informative, shown);
        return chosen >= 0 && chosen < static_cast<int>(shown.size()) ? chosen : -1;
    }
    if (!Application::initToolkit())
        return -1;
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s", message.c_str());
    if (dialog == nullptr)
        return -1;
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", informative.c_str());
    for (size_t i = 0; i < shown.size(); ++i)
        gtk_dialog_add_button(GTK_DIALOG(dialog), shown[i].c_str(), static_cast<int>(i));
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    return response >= 0 && response < static_cast<int>(shown.size()) ? response : 0;
}
