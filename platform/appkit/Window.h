#pragma once

#include <memory>
#include <string>

// A top-level GTK window holding one drawing area, the content view. The content view's address
// is a VSTGUI::IPlatformViewHost: a frame opened on it draws into the window and receives its
// mouse and key events. Main thread only.
class Window
{
public:
    enum StyleMask
    {
        Titled = 1,
        Closable = 2,
        Miniaturizable = 4,
        Resizable = 8,
    };

    // Content rectangle in screen points, origin at the top left of the visible area. Without a
    // display no native window is made and isClosed is true from the start.
    Window(double x, double y, double width, double height, unsigned styleMask);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The work area of the primary monitor; false, zeros, without a display.
    static bool mainScreenVisibleFrame(double& width, double& height);

    void setTitle(const char* title);
    std::string getTitle() const;
    // Remembered for callers; GTK shows no document proxy in the title bar.
    void setRepresentedFilename(const std::string& path);
    std::string getRepresentedFilename() const;
    // False when the image file cannot be read.
    bool setIconFromFile(const std::string& path);
    bool hasIcon() const;

    // The IPlatformViewHost of the drawing area; null without a native window.
    void* contentView();
    void setContentSize(double width, double height);
    // The drawing area's allocation once realised, the requested size before.
    void getContentBounds(double& width, double& height) const;
    // The window's frame position on the screen, as the window manager reports it.
    bool getFramePosition(int& x, int& y) const;
    void makeKeyAndOrderFront();
    // Set when the user's close button closed the window, or when none was ever made.
    bool isClosed() const;
    // As the user's close button: the window is asked to close at the next pass of the main
    // context, and then closes.
    void performClose();
    // Destroys the native window; isClosed stays as it was.
    void close();

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};
