#pragma once

#include <cstdint>

namespace VSTGUI {

// Reference counting as VSTGUI does it: an object starts with one reference, held by whoever
// created it; forget() gives one up and deletes the object when none is left. A container takes
// over the creator's reference in addView.
class CBaseObject
{
public:
    CBaseObject() = default;
    CBaseObject(const CBaseObject&) {}
    CBaseObject& operator=(const CBaseObject&) { return *this; }
    virtual ~CBaseObject() = default;

    void remember() { ++references; }
    void forget()
    {
        if (--references == 0)
            delete this;
    }
    int32_t getNbReference() const { return references; }

private:
    int32_t references = 1;
};

} // namespace VSTGUI
