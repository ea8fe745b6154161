/*
 * Packs mouse buttons, modifier keys and the double click into the bits of one integer, and names
 * the results of mouse handling.
 */
#pragma once

#include <cstdint>

namespace VSTGUI {

enum CButton
{
    // Each flag has a bit of its own, so they combine: left button with shift is 2 + 16 = 18.
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5,
    kAlt = 1 << 6,
    kDoubleClick = 1 << 10,
};

enum CMouseEventResult
{
    kMouseEventNotImplemented = 0,
    kMouseEventHandled,
    kMouseEventNotHandled,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents,
    kMouseMoveEventHandledButDontNeedMoreEvents,
};

enum CMouseWheelAxis
{
    kMouseWheelAxisX = 0,
    kMouseWheelAxisY,
};

class CButtonState
{
public:
    // Not explicit, so a plain mask converts by itself.
    CButtonState(int32_t state = 0) : state(state) {}
    int32_t getButtonState() const { return state; }
    bool isLeftButton() const { return (state & kLButton) != 0; }
    bool isDoubleClick() const { return (state & kDoubleClick) != 0; }
    int32_t operator&(int32_t mask) const { return state & mask; }
    // Compares all bits: a left click with shift differs from a plain one.
    bool operator==(const CButtonState& other) const { return state == other.state; }

private:
    int32_t state;
};

} // namespace VSTGUI
