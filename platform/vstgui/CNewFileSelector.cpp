/*
 * Runs a modal file dialog and keeps the chosen paths. The setters fill a request, runModal passes
 * it either to a process-wide replacement handler or to a GTK chooser, and the result is then read
 * by index. An empty result stands for a cancelled dialog and for a missing display alike.
 */
#include "platform/vstgui/CNewFileSelector.h"

#include <gtk/gtk.h>

#include <cstdlib>

namespace VSTGUI {

namespace {

CNewFileSelector::ModalHandler& modalHandler()
{
    // Created on first use, so a handler can be installed even during static initialisation.
    static CNewFileSelector::ModalHandler handler;
    return handler;
}

bool displayAvailable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool named = (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
    // gtk_init_check reports failure, where gtk_init would end the process.
    return named && gtk_init_check(nullptr, nullptr) != FALSE;
}

std::vector<std::string> runChooser(const CNewFileSelector::Request& request)
{
    std::vector<std::string> chosen;
    if (!displayAvailable())
        return chosen;
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* accept = "_Open";
    if (request.style == CNewFileSelector::kSelectSaveFile) {
        action = GTK_FILE_CHOOSER_ACTION_SAVE;
        accept = "_Save";
    } else if (request.style == CNewFileSelector::kSelectDirectory) {
        action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
        accept = "_Select";
    }
    GtkWidget* dialog = gtk_file_chooser_dialog_new(request.title.c_str(), nullptr, action, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (!request.initialDirectory.empty())
        gtk_file_chooser_set_current_folder(chooser, request.initialDirectory.c_str());
    if (request.style == CNewFileSelector::kSelectSaveFile) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (!request.defaultSaveName.empty())
            gtk_file_chooser_set_current_name(chooser, request.defaultSaveName.c_str());
    }
    if (request.style == CNewFileSelector::kSelectFile)
        gtk_file_chooser_set_select_multiple(chooser, request.allowMultiple ? TRUE : FALSE);
    for (const CFileExtension& extension : request.extensions) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, extension.getDescription().data());
        // An extension "wav" becomes the pattern "*.wav", so a leading dot in it would give
        // "*..wav".
        gtk_file_filter_add_pattern(filter, ("*." + extension.getExtension().getString()).c_str());
        // The chooser takes over the new filter's floating reference, so no unref follows.
        gtk_file_chooser_add_filter(chooser, filter);
        if (extension.getExtension().getString() == request.defaultExtension)
            gtk_file_chooser_set_filter(chooser, filter);
    }
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_filenames(chooser);
        for (GSList* item = files; item != nullptr; item = item->next) {
            chosen.emplace_back(static_cast<const char*>(item->data));
            // The caller owns each returned string as well as the list; the path has been copied
            // by now.
            g_free(item->data);
        }
        g_slist_free(files);
    }
    gtk_widget_destroy(dialog);
    // No main loop need be running here, so the pending events are handled to let the window
    // disappear before returning.
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    return chosen;
}

} // namespace

// The values follow the field order of Request; a field added there needs its place here.
CNewFileSelector::CNewFileSelector(Style style) : request{style, {}, {}, {}, {}, false, {}} {}

CNewFileSelector* CNewFileSelector::create(CFrame* parent, Style style)
{
    // The frame is only tested for null; it is neither stored nor made the dialog's parent.
    if (parent == nullptr)
        return nullptr;
    return new CNewFileSelector(style);
}

void CNewFileSelector::setModalHandler(ModalHandler handler)
{
    modalHandler() = std::move(handler);
}

bool CNewFileSelector::runModal()
{
    selected = modalHandler() ? modalHandler()(request) : runChooser(request);
    // A handler may ignore allowMultiple; if it returns three paths for a single selection, only
    // the first is kept.
    if (!request.allowMultiple && selected.size() > 1)
        selected.resize(1);
    return !selected.empty();
}

UTF8StringPtr CNewFileSelector::getSelectedFile(uint32_t index) const
{
    // The pointer refers to the stored string and is valid until the next runModal or the
    // selector's destruction.
    return index < selected.size() ? selected[index].c_str() : nullptr;
}

} // namespace VSTGUI
