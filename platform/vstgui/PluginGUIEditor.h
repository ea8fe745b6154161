#pragma once

#include "platform/vstgui/VSTGUIEditorInterface.h"
#include "platform/vstgui/VstKeyCode.h"

#include <cstdint>

struct ERect
{
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
};

namespace VSTGUI {

// The plug-in editor base: a frame, the editor rectangle, the native window it was opened on
// and a tick stamp.
class PluginGUIEditor : public VSTGUIEditorInterface
{
public:
    explicit PluginGUIEditor(void* effect);
    ~PluginGUIEditor() override;

    virtual bool getRect(ERect** rect);
    virtual bool open(void* ptr);
    virtual void close();
    virtual void idle();
    virtual void draw(ERect* rect);
    virtual bool onKeyDown(VstKeyCode& keyCode);
    virtual bool onKeyUp(VstKeyCode& keyCode);
    void doIdleStuff() override;
    virtual void setParameter(int32_t index, float value);
    void* getEffect() const { return effect; }

    // Milliseconds of a monotonic clock, counted as the system's 60-per-second ticks.
    static uint32_t getTicks();

protected:
    ERect rect;
    void* systemWindow = nullptr;
    uint32_t lLastTicks = 0;

private:
    void* effect;
};

} // namespace VSTGUI
