#include "app/KQWindow.h"

#include "platform/appkit/Window.h"

#include <climits>
#include <filesystem>

#include <unistd.h>

static std::string programPath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    // readlink adds no terminator, so the string is built from the returned length. An error gives
    // an empty path, which then counts as being outside a bundle.
    if (length <= 0)
        return {};
    return std::string(path, static_cast<size_t>(length));
}

std::string KQWindow::bundleFolderOf(const std::string& path)
{
    // Searching from the end picks the innermost bundle: "/a/X.app/Contents/MacOS/x" gives
    // "/a/X.app". A marker at position 0 gives the same empty result as no marker.
    const size_t marker = path.rfind("/Contents/MacOS/");
    if (marker == std::string::npos || marker > 2048)
        return {};
    return path.substr(0, marker);
}

KQWindow::KQWindow(int width, int height, const char* title, int windowType, bool miniaturizable, bool resizable,
                   const char* iconName)
    : type(windowType)
{
    if (type != 1)
        return;
    double visibleWidth = 0;
    double visibleHeight = 0;
    Window::mainScreenVisibleFrame(visibleWidth, visibleHeight);
    // The content is one point smaller than asked for in each direction, centred by the
    // visible area's size alone.
    const double x = (visibleWidth - width) / 2.0;
    const double y = (visibleHeight - height) / 2.0;
    unsigned style = Window::Titled | Window::Closable;
    if (miniaturizable)
        style |= Window::Miniaturizable;
    if (resizable)
        style |= Window::Resizable;
    window = new Window(x, y, width - 1, height - 1, style);
    window->setTitle(title);
    if (iconName == nullptr)
        return;
    // Outside a bundle the window shows no document and no icon.
    const std::string bundle = bundleFolderOf(programPath());
    if (bundle.empty())
        return;
    window->setRepresentedFilename(bundle);
    // A missing icon image leaves the window without one, silently.
    const std::string iconPath = bundle + "/Contents/Resources/" + iconName + ".png";
    std::error_code error;
    if (std::filesystem::is_regular_file(iconPath, error))
        window->setIconFromFile(iconPath);
}

KQWindow::~KQWindow()
{
    if (type != 1)
        return;
    window->close();
    delete window;
}

int KQWindow::getType()
{
    return type;
}

void* KQWindow::getPlatformWindow()
{
    // The pointer goes out untyped and KQMessageLoop casts it back to Window, so it has to be
    // exactly that type.
    return type == 1 ? window : nullptr;
}

void* KQWindow::getPlatformView()
{
    if (type != 1)
        return nullptr;
    return window->contentView();
}

void KQWindow::setSize(int width, int height)
{
    if (type == 1)
        window->setContentSize(width, height);
}

void KQWindow::getSize(int* width, int* height)
{
    // Returning here leaves the caller's variables untouched, so they need a value beforehand.
    if (type != 1 || getPlatformView() == nullptr)
        return;
    double contentWidth = 0;
    double contentHeight = 0;
    window->getContentBounds(contentWidth, contentHeight);
    if (width != nullptr)
        *width = static_cast<int>(contentWidth);
    if (height != nullptr)
        *height = static_cast<int>(contentHeight);
}

bool KQWindow::isOpen()
{
    return type == 1 && !window->isClosed();
}
