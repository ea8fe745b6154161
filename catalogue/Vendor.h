#pragma once

#include <cstdint>
#include <string>

class CKQWICheckboxOnOffButton;

// A maker of plug-ins whose products are grouped under it.
class Vendor
{
public:
    // `key` is the name; both keep at most 63 characters, `text` holds the whole name.
    Vendor(int32_t id, const char* name);

    int32_t id = -1;
    char name[64] = {};
    char key[64] = {};
    std::string text;
    bool selected = false;
    CKQWICheckboxOnOffButton* checkbox = nullptr;
};
