/*
 * Lets a test drive a frame without a window and check what its controls report. Events go in
 * through UITestFrame, and a RecordingListener registered with the controls keeps their reports in
 * call order.
 */
#pragma once

#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/IControlListener.h"

#include <string>
#include <vector>

// An off-screen frame driven with synthetic events, and a listener that records reports.
class UITestFrame
{
public:
    explicit UITestFrame(const VSTGUI::CRect& size = VSTGUI::CRect(0, 0, 400, 300));
    ~UITestFrame();
    // Each object releases the frame once in its destructor, so a copy would release it a second
    // time.
    UITestFrame(const UITestFrame&) = delete;
    UITestFrame& operator=(const UITestFrame&) = delete;

    VSTGUI::CFrame* operator->() const { return frame; }
    VSTGUI::CFrame* get() const { return frame; }

    void move(double x, double y);
    void press(double x, double y);
    void release(double x, double y);
    void click(double x, double y);
    void key(unsigned char virt, int32_t character = 0);
    void type(const std::string& text);

private:
    // Owned through one reference, held from construction to destruction.
    VSTGUI::CFrame* frame;
};

// Tag and value are copied at the time of the report, so a later change of the control leaves them
// as they were.
struct Report
{
    int32_t tag;
    float value;
};

class RecordingListener : public VSTGUI::IControlListener
{
public:
    void valueChanged(VSTGUI::CControl* control) override;
    std::vector<Report> reports;
};
