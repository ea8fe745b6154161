#pragma once

#include <string>

class Window;

// The application's native window. Type 1 is a top-level window of the platform layer; for any
// other type no native window is made and every operation does nothing.
class KQWindow
{
public:
    KQWindow(int width, int height, const char* title, int type, bool miniaturizable, bool resizable,
             const char* iconName);
    virtual ~KQWindow();
    KQWindow(const KQWindow&) = delete;
    KQWindow& operator=(const KQWindow&) = delete;

    virtual int getType();
    // The platform layer's Window, or null.
    virtual void* getPlatformWindow();
    // The content view a frame opens on, or null.
    virtual void* getPlatformView();
    virtual void setSize(int width, int height);
    // Writes the content view's size, truncated, into each pointer that is not null.
    virtual void getSize(int* width, int* height);
    virtual bool isOpen();

    // The application bundle folder of a program path: the text before its last
    // "/Contents/MacOS/"; empty when the path holds none.
    static std::string bundleFolderOf(const std::string& programPath);

private:
    int type;
    Window* window = nullptr;
};
