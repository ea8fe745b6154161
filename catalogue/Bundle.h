#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CKQWICheckboxOnOffButton;

// A group of products sold together.
class Bundle
{
public:
    // `name` and `key` keep at most 63 characters; `text` holds the whole name.
    Bundle(int32_t id, const char* name, const char* key, bool hidden, bool published, int32_t vendorId);

    int32_t id = -1;
    char name[64] = {};
    // The catalogue's alias; empty when none.
    char key[64] = {};
    std::string text;
    bool selected = false;
    CKQWICheckboxOnOffButton* checkbox = nullptr;

    bool hidden = true;
    bool published = false;
    std::vector<int32_t> productIds;
    int32_t vendorId = -1;
    // "/" followed by the catalogue's list image; empty when that is empty.
    std::string imagePath;
};
