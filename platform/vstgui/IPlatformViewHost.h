#pragma once

#include "platform/vstgui/CRect.h"

namespace VSTGUI {

class CFrame;

// The native side of a frame: the window's drawing area implements it, and its address is the
// parent handed to CFrame::open.
class IPlatformViewHost
{
public:
    virtual ~IPlatformViewHost() = default;
    virtual void frameAttached(CFrame* frame) = 0;
    virtual void frameDetached(CFrame* frame) = 0;
    // rect in frame coordinates needs repainting.
    virtual void invalidateRect(const CRect& rect) = 0;
};

} // namespace VSTGUI
