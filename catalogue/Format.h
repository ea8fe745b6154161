#pragma once

#include <cstdint>
#include <string>

class CKQWICheckboxOnOffButton;

// A plug-in format. Its key (the catalogue's alias) is the format token of package names and
// chooses the fixed description.
class Format
{
public:
    // `name` and `key` keep at most 63 characters.
    Format(int32_t id, const char* name, const char* alias);

    int32_t id = -1;
    char name[64] = {};
    char key[64] = {};
    std::string text;
    // Ticked in the format filter.
    bool selected = false;
    // The format's check box on the selection page; not owned.
    CKQWICheckboxOnOffButton* checkbox = nullptr;
};
