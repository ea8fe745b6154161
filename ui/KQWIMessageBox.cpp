/*
 * Runs one modal alert and turns the chosen button's index into a small result code.
 */
#include "ui/KQWIMessageBox.h"

#include "platform/appkit/ModalAlert.h"

#include <string>
#include <vector>

int KQWIMessageBox(void*, const char* title, const char* text, int type)
{
    if (title == nullptr)
        return 0;
    const std::vector<std::string> buttons =
        type == 1 ? std::vector<std::string>{"Cancel", "Ok"} : std::vector<std::string>{};
    const int chosen = ModalAlert::run(title, text != nullptr ? text : "", buttons);
    if (chosen < 0)
        return 0;
    // With type 1, index 0 ("Cancel") gives 2 and index 1 ("Ok") gives 1.
    return type == 1 && chosen == 0 ? 2 : 1;
}
