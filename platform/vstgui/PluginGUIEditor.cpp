/*
 * Basic editor behaviour: open and close only record the native window, while idle and key calls
 * go on to the frame if there is one. No frame is created here.
 */
#include "platform/vstgui/PluginGUIEditor.h"

#include "platform/vstgui/CFrame.h"

#include <chrono>

namespace VSTGUI {

PluginGUIEditor::PluginGUIEditor(void* effect) : effect(effect)
{
    lLastTicks = getTicks();
}

PluginGUIEditor::~PluginGUIEditor() = default;

// The caller gets a pointer to the editor's own rectangle, not a copy.
bool PluginGUIEditor::getRect(ERect** result)
{
    if (result == nullptr)
        return false;
    *result = &rect;
    return true;
}

bool PluginGUIEditor::open(void* ptr)
{
    systemWindow = ptr;
    return true;
}

void PluginGUIEditor::close()
{
    systemWindow = nullptr;
}

void PluginGUIEditor::idle()
{
    if (frame != nullptr)
        frame->idle();
}

void PluginGUIEditor::draw(ERect*) {}

bool PluginGUIEditor::onKeyDown(VstKeyCode& keyCode)
{
    // The frame answers -1 for an unused key, which becomes false.
    return frame != nullptr && frame->onKeyDown(keyCode) != -1;
}

bool PluginGUIEditor::onKeyUp(VstKeyCode& keyCode)
{
    return frame != nullptr && frame->onKeyUp(keyCode) != -1;
}

void PluginGUIEditor::doIdleStuff()
{
    lLastTicks = getTicks();
    idle();
}

void PluginGUIEditor::setParameter(int32_t, float) {}

uint32_t PluginGUIEditor::getTicks()
{
    const auto sixtieths = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 60>>>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Whole sixtieths are turned into milliseconds, so values move in steps of 16 or 17: 7 ticks
    // give 116. The 32-bit result wraps after about 49 days.
    return static_cast<uint32_t>(sixtieths.count() * 1000 / 60);
}

} // namespace VSTGUI
