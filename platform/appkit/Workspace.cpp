#include "platform/appkit/Workspace.h"

#include <gio/gio.h>

#include <cstring>

bool Workspace::openURL(const char* url)
{
    if (url == nullptr || !g_uri_is_valid(url, G_URI_FLAGS_NONE, nullptr))
        return false;
    gchar* scheme = g_uri_parse_scheme(url);
    const bool web =
        scheme != nullptr && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
    g_free(scheme);
    if (!web)
        return false;
    GError* error = nullptr;
    const gboolean opened = g_app_info_launch_default_for_uri(url, nullptr, &error);
    if (error != nullptr)
        g_error_free(error);
    return opened != FALSE;
}
