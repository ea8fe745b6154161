#pragma once

#include <functional>
#include <string>
#include <vector>

// A modal alert with a message, an informative text and buttons (GTK message dialog), for the
// message boxes that ask the user to choose. Main thread only.
class ModalAlert
{
public:
    // Answers in place of the dialog (tests, runs without a display): gets the texts and the
    // button titles and returns the chosen button's index.
    using Handler = std::function<int(const std::string& message, const std::string& informative,
                                      const std::vector<std::string>& buttons)>;

    // The buttons in the order given, the first one the default; no buttons shows one "OK".
    // Returns the index of the chosen button; closing the dialog chooses the first one.
    // -1 when no dialog can be shown.
    static int run(const std::string& message, const std::string& informative, const std::vector<std::string>& buttons);
    // An empty handler restores the dialog.
    static void setHandler(Handler handler);
};
