#pragma once

// Opens web pages with the desktop's default handler (GIO).
class Workspace
{
public:
    // True when the handler accepted the URL. Only absolute http and https URLs are opened:
    // the texts come from the catalogue and the licence, and another scheme could start any
    // program registered for it.
    static bool openURL(const char* url);
};
