#pragma once

// A modal informational message box (GTK).
class Alert
{
public:
    // Shows the box and waits until it is dismissed; true when it was created, false when no
    // display can be opened. Main thread only.
    static bool runInformational(const char* title, const char* text);
};
