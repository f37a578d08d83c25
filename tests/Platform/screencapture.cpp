/*
 * Grabs a rectangle of the X root window over a connection opened for that one call and hands back
 * the low 24 bits of each pixel.
 */
#include "screencapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool CaptureScreen(int x, int y, int w, int h, std::vector<uint32_t>* pixels)
{
    Display* display = XOpenDisplay(nullptr);
    // A zero or negative size stops here because XGetImage takes unsigned sizes, so -1 would turn
    // into a huge request.
    if (!display || w <= 0 || h <= 0)
    {
        if (display)
            XCloseDisplay(display);
        return false;
    }
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, w, h, AllPlanes, ZPixmap);
    if (image)
    {
        pixels->clear();
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                pixels->push_back(XGetPixel(image, col, row) & 0xffffff);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return image != nullptr;
}
