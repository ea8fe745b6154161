#include "platform/appkit/Window.h"

#include "platform/appkit/Application.h"
#include "platform/vstgui/CButtonState.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/COffscreenContext.h"
#include "platform/vstgui/IPlatformViewHost.h"
#include "platform/vstgui/VstKeyCode.h"

#include <gtk/gtk.h>

#include <cmath>

using VSTGUI::CButtonState;
using VSTGUI::CFrame;
using VSTGUI::COffscreenContext;
using VSTGUI::CPoint;
using VSTGUI::CRect;

// Both the window's state and the host a frame attaches to. The signal handlers hold its bare
// address, so it has to outlive the GTK window.
struct Window::Impl : public VSTGUI::IPlatformViewHost
{
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;
    // Not owned; null until a frame attaches and again once it detaches.
    CFrame* frame = nullptr;
    bool closed = false;
    bool icon = false;
    // The last plain press, to flag the next one within the double-click time and distance.
    guint32 lastPressTime = 0;
    // Outside the drawing area, so the first press cannot count as the second of a pair, even if
    // its time stamp is close to 0.
    double lastPressX = -1000;
    double lastPressY = -1000;
    // The size last asked for, which getContentBounds reports while there is no realised drawing
    // area to measure.
    double contentWidth = 0;
    double contentHeight = 0;
    std::string title;
    std::string representedFilename;

    void frameAttached(CFrame* attached) override { frame = attached; }
    void frameDetached(CFrame* detached) override
    {
        // A late detach from a frame that has been replaced must not drop its successor.
        if (frame == detached)
            frame = nullptr;
    }
    void invalidateRect(const CRect& rect) override
    {
        if (area == nullptr)
            return;
        // Rounded outwards so that partly covered pixels are redrawn too: 10.4 to 20.2 becomes
        // left 10 and width 11.
        const int left = static_cast<int>(std::floor(rect.left));
        const int top = static_cast<int>(std::floor(rect.top));
        gtk_widget_queue_draw_area(area, left, top, static_cast<int>(std::ceil(rect.right)) - left,
                                   static_cast<int>(std::ceil(rect.bottom)) - top);
    }
};

// Combines the button that changed with those held down. GDK's modifiers describe the moment
// before the event, so a press of button 1 comes without GDK_BUTTON1_MASK and is known only by its
// number; on release the button is still reported. Motion, leave and scroll pass 0 and report held
// buttons alone.
static int32_t buttonState(guint button, guint modifiers, bool doubleClick)
{
    int32_t state = 0;
    if (button == 1 || (modifiers & GDK_BUTTON1_MASK) != 0)
        state |= VSTGUI::kLButton;
    if (button == 2 || (modifiers & GDK_BUTTON2_MASK) != 0)
        state |= VSTGUI::kMButton;
    if (button == 3 || (modifiers & GDK_BUTTON3_MASK) != 0)
        state |= VSTGUI::kRButton;
    if ((modifiers & GDK_SHIFT_MASK) != 0)
        state |= VSTGUI::kShift;
    if ((modifiers & GDK_CONTROL_MASK) != 0)
        state |= VSTGUI::kControl;
    if ((modifiers & GDK_MOD1_MASK) != 0)
        state |= VSTGUI::kAlt;
    if (doubleClick)
        state |= VSTGUI::kDoubleClick;
    return state;
}

// 0 stands for a key without a virtual code; keyCode then relies on its character.
static unsigned char virtualKey(guint keyval)
{
    switch (keyval) {
    case GDK_KEY_BackSpace: return VKEY_BACK;
    // Shift-Tab can arrive as ISO_Left_Tab. Both give the same code, and the shift is told by the
    // modifier.
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: return VKEY_TAB;
    case GDK_KEY_Return: return VKEY_RETURN;
    case GDK_KEY_KP_Enter: return VKEY_ENTER;
    case GDK_KEY_Escape: return VKEY_ESCAPE;
    case GDK_KEY_space: return VKEY_SPACE;
    case GDK_KEY_End: return VKEY_END;
    case GDK_KEY_Home: return VKEY_HOME;
    case GDK_KEY_Left: return VKEY_LEFT;
    case GDK_KEY_Up: return VKEY_UP;
    case GDK_KEY_Right: return VKEY_RIGHT;
    case GDK_KEY_Down: return VKEY_DOWN;
    case GDK_KEY_Page_Up: return VKEY_PAGEUP;
    case GDK_KEY_Page_Down: return VKEY_PAGEDOWN;
    case GDK_KEY_Delete: return VKEY_DELETE;
    case GDK_KEY_Insert: return VKEY_INSERT;
    default: return 0;
    }
}

static VstKeyCode keyCode(const GdkEventKey* event)
{
    VstKeyCode code;
    code.virt = virtualKey(event->keyval);
    // Space carries a virtual code and a character, so it can serve as a key and as text. The
    // other virtual keys leave the character as constructed, and a key without a Unicode
    // equivalent gives 0.
    if (code.virt == 0 || code.virt == VKEY_SPACE)
        code.character = static_cast<int32_t>(gdk_keyval_to_unicode(event->keyval));
    if ((event->state & GDK_SHIFT_MASK) != 0)
        code.modifier |= MODIFIER_SHIFT;
    if ((event->state & GDK_MOD1_MASK) != 0)
        code.modifier |= MODIFIER_ALTERNATE;
    if ((event->state & GDK_CONTROL_MASK) != 0)
        code.modifier |= MODIFIER_CONTROL;
    return code;
}

static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer data)
{
    auto* impl = static_cast<Window::Impl*>(data);
    if (impl->frame == nullptr)
        return FALSE;
    const CRect size = impl->frame->getViewSize();
    COffscreenContext context(CPoint(size.getWidth(), size.getHeight()));
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    impl->frame->drawRect(&context, CRect(x1, y1, x2, y2));
    cairo_surface_t* image =
        cairo_image_surface_create_for_data(const_cast<unsigned char*>(context.getData()), CAIRO_FORMAT_ARGB32,
                                            context.getWidth(), context.getHeight(), context.getStride());
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(image);
    return TRUE;
}

static gboolean onButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    auto* impl = static_cast<Window::Impl*>(data);
    // Key events reach the area only while it has the focus, so a click takes it back.
    gtk_widget_grab_focus(widget);
    // GTK's own double-click events follow the second plain press, too late to flag it.
    if (impl->frame == nullptr || event->type != GDK_BUTTON_PRESS)
        return TRUE;
    gint doubleClickTime = 400;
    gint doubleClickDistance = 5;
    g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &doubleClickTime,
                 "gtk-double-click-distance", &doubleClickDistance, nullptr);
    // Unsigned subtraction survives the wrap of the 32-bit millisecond clock: a press at
    // 4294967196 and one at 100 are 200 apart. With a limit of 400, presses on one spot at 1000,
    // 1200, 1400 and 1600 count as plain, double, plain, double.
    const bool doubleClick = event->time - impl->lastPressTime <= static_cast<guint32>(doubleClickTime)
                             && std::fabs(event->x - impl->lastPressX) <= doubleClickDistance
                             && std::fabs(event->y - impl->lastPressY) <= doubleClickDistance;
    // A third press starts a new pair.
    impl->lastPressTime = doubleClick ? 0 : event->time;
    // Moves the reference point out of reach after a double click, as resetting the time alone
    // would not do for small time stamps.
    impl->lastPressX = doubleClick ? -1000 : event->x;
    impl->lastPressY = doubleClick ? -1000 : event->y;
    CPoint where(event->x, event->y);
    impl->frame->onMouseDown(where, CButtonState(buttonState(event->button, event->state, doubleClick)));
    return TRUE;
}

static gboolean onButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto* impl = static_cast<Window::Impl*>(data);
    if (impl->frame == nullptr)
        return TRUE;
    CPoint where(event->x, event->y);
    impl->frame->onMouseUp(where, CButtonState(buttonState(event->button, event->state, false)));
    return TRUE;
}

static gboolean onMotion(GtkWidget*, GdkEventMotion* event, gpointer data)
{
    auto* impl = static_cast<Window::Impl*>(data);
    if (impl->frame == nullptr)
        return TRUE;
    CPoint where(event->x, event->y);
    impl->frame->onMouseMoved(where, CButtonState(buttonState(0, event->state, false)));
    return TRUE;
}

static gboolean onLeave(GtkWidget*, GdkEventCrossing* event, gpointer data)
{
    auto* impl = static_cast<Window::Impl*>(data);
    if (impl->frame == nullptr)
        return TRUE;
    CPoint where(event->x, event->y);
    impl->frame->onMouseExited(where, CButtonState(buttonState(0, event->state, false)));
    return TRUE;
}

static gboolean onScroll(GtkWidget*, GdkEventScroll* event, gpointer data)
{
    auto* impl = static_cast<Window::Impl*>(data);
    if (impl->frame == nullptr)
        return TRUE;
    double dx = 0, dy = 0;
    switch (event->direction) {
    case GDK_SCROLL_UP: dy = -1; break;
    case GDK_SCROLL_DOWN: dy = 1; break;
    case GDK_SCROLL_LEFT: dx = -1; break;
    case GDK_SCROLL_RIGHT: dx = 1; break;
    // Smooth scrolling brings fractional deltas, possibly on both axes at once, which is why the
    // two axes are sent separately below.
    default: gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy); break;
    }
    const CPoint where(event->x, event->y);
    const CButtonState buttons(buttonState(0, event->state, false));
    // VSTGUI counts a wheel turn away from the user as positive.
    if (dy != 0)
        impl->frame->onWheel(where, VSTGUI::kMouseWheelAxisY, static_cast<float>(-dy), buttons);
    // The sign is turned here as well: a step to the right arrives as -1.
    if (dx != 0)
        impl->frame->onWheel(where, VSTGUI::kMouseWheelAxisX, static_cast<float>(-dx), buttons);
    return TRUE;
}

static gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* impl = static_cast<Window::Impl*>(data);
    // Control-Q is the application's quit command, as the application menu's is on other systems.
    if ((event->state & GDK_CONTROL_MASK) != 0 && (event->keyval == GDK_KEY_q || event->keyval == GDK_KEY_Q)) {
        // terminate returns if the delegate cancels. The key is used up either way and does not
        // reach the frame.
        if (Application* application = Application::current())
            application->terminate();
        return TRUE;
    }
    if (impl->frame == nullptr)
        return FALSE;
    VstKeyCode code = keyCode(event);
    // An answer of -1 becomes FALSE, which lets GTK go on with its own handling of the key.
    return impl->frame->onKeyDown(code) != -1;
}

static gboolean onKeyRelease(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* impl = static_cast<Window::Impl*>(data);
    if (impl->frame == nullptr)
        return FALSE;
    VstKeyCode code = keyCode(event);
    return impl->frame->onKeyUp(code) != -1;
}

// FALSE lets GTK destroy the window, which then runs onDestroy. A direct destroy sends no delete
// event, so close() does not set the flag.
static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data)
{
    static_cast<Window::Impl*>(data)->closed = true;
    return FALSE;
}

// Runs however the window ends, so that a later close() or the destructor does not destroy it
// again. The frame pointer stays until the frame detaches itself.
static void onDestroy(GtkWidget*, gpointer data)
{
    auto* impl = static_cast<Window::Impl*>(data);
    impl->window = nullptr;
    impl->area = nullptr;
}

Window::Window(double x, double y, double width, double height, unsigned styleMask) : impl(std::make_unique<Impl>())
{
    impl->contentWidth = width;
    impl->contentHeight = height;
    if (!Application::initToolkit()) {
        impl->closed = true;
        return;
    }
    impl->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    impl->area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(impl->window), impl->area);
    gtk_window_set_decorated(GTK_WINDOW(impl->window), (styleMask & Titled) != 0);
    gtk_window_set_deletable(GTK_WINDOW(impl->window), (styleMask & Closable) != 0);
    gtk_window_set_resizable(GTK_WINDOW(impl->window), (styleMask & Resizable) != 0);
    gtk_widget_set_size_request(impl->area, static_cast<int>(width), static_cast<int>(height));
    gtk_window_move(GTK_WINDOW(impl->window), static_cast<int>(x), static_cast<int>(y));
    gtk_widget_set_can_focus(impl->area, TRUE);
    gtk_widget_add_events(impl->area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK
                                          | GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK
                                          | GDK_KEY_RELEASE_MASK);
    g_signal_connect(impl->area, "draw", G_CALLBACK(onDraw), impl.get());
    g_signal_connect(impl->area, "button-press-event", G_CALLBACK(onButtonPress), impl.get());
    g_signal_connect(impl->area, "button-release-event", G_CALLBACK(onButtonRelease), impl.get());
    g_signal_connect(impl->area, "motion-notify-event", G_CALLBACK(onMotion), impl.get());
    g_signal_connect(impl->area, "leave-notify-event", G_CALLBACK(onLeave), impl.get());
    g_signal_connect(impl->area, "scroll-event", G_CALLBACK(onScroll), impl.get());
    g_signal_connect(impl->area, "key-press-event", G_CALLBACK(onKeyPress), impl.get());
    g_signal_connect(impl->area, "key-release-event", G_CALLBACK(onKeyRelease), impl.get());
    g_signal_connect(impl->window, "delete-event", G_CALLBACK(onDeleteEvent), impl.get());
    g_signal_connect(impl->window, "destroy", G_CALLBACK(onDestroy), impl.get());
}

// The GTK window has to go while impl still exists, because destroying it calls onDestroy, which
// writes to impl.
Window::~Window()
{
    close();
}

bool Window::mainScreenVisibleFrame(double& width, double& height)
{
    // Set first, so that the early returns below leave zeros.
    width = 0;
    height = 0;
    if (!Application::initToolkit())
        return false;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return false;
    // Some displays, Wayland's among them, name no primary monitor; the first one stands in for
    // it.
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr)
        return false;
    GdkRectangle area{};
    // The work area leaves out panels and docks. Only its size is passed on, not its position.
    gdk_monitor_get_workarea(monitor, &area);
    width = area.width;
    height = area.height;
    return true;
}

void Window::setTitle(const char* title)
{
    // Kept here as well, so getTitle works without a native window; null counts as an empty title.
    impl->title = title != nullptr ? title : "";
    if (impl->window != nullptr)
        gtk_window_set_title(GTK_WINDOW(impl->window), impl->title.c_str());
}

std::string Window::getTitle() const
{
    return impl->title;
}

void Window::setRepresentedFilename(const std::string& path)
{
    impl->representedFilename = path;
}

std::string Window::getRepresentedFilename() const
{
    return impl->representedFilename;
}

bool Window::setIconFromFile(const std::string& path)
{
    if (impl->window == nullptr)
        return false;
    // hasIcon repeats the outcome of the latest attempt, so a failed load after a good one turns
    // it false.
    impl->icon = gtk_window_set_icon_from_file(GTK_WINDOW(impl->window), path.c_str(), nullptr) != FALSE;
    return impl->icon;
}

bool Window::hasIcon() const
{
    return impl->icon;
}

void* Window::contentView()
{
    if (impl->area == nullptr)
        return nullptr;
    // The cast must come before the conversion to void*: the receiver turns the pointer back into
    // an IPlatformViewHost, whose address inside Impl need not be that of Impl itself.
    return static_cast<VSTGUI::IPlatformViewHost*>(impl.get());
}

void Window::setContentSize(double width, double height)
{
    impl->contentWidth = width;
    impl->contentHeight = height;
    // A window that is not resizable follows the new request; a resizable one only gets a new
    // minimum.
    if (impl->area != nullptr)
        gtk_widget_set_size_request(impl->area, static_cast<int>(width), static_cast<int>(height));
}

void Window::getContentBounds(double& width, double& height) const
{
    // Before the area is realised its allocation is not yet meaningful, and after the window is
    // destroyed there is none, so the requested size is the fallback.
    width = impl->contentWidth;
    height = impl->contentHeight;
    if (impl->area == nullptr || !gtk_widget_get_realized(impl->area))
        return;
    width = gtk_widget_get_allocated_width(impl->area);
    height = gtk_widget_get_allocated_height(impl->area);
}

bool Window::getFramePosition(int& x, int& y) const
{
    // Leaves x and y untouched when there is no window.
    if (impl->window == nullptr)
        return false;
    gtk_window_get_position(GTK_WINDOW(impl->window), &x, &y);
    return true;
}

void Window::makeKeyAndOrderFront()
{
    if (impl->window == nullptr)
        return;
    gtk_widget_show_all(impl->window);
    gtk_window_present(GTK_WINDOW(impl->window));
    // Gives the frame the keyboard at once, without a first click.
    gtk_widget_grab_focus(impl->area);
}

bool Window::isClosed() const
{
    return impl->closed;
}

void Window::performClose()
{
    // Goes through onDeleteEvent, unlike close(), so isClosed becomes true once the main context
    // has handled the request.
    if (impl->window != nullptr)
        gtk_window_close(GTK_WINDOW(impl->window));
}

void Window::close()
{
    // onDestroy runs before this call returns and clears the pointer, so a second close() does
    // nothing.
    if (impl->window != nullptr)
        gtk_widget_destroy(impl->window);
}
