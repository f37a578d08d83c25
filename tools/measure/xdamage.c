/* What a program sends to its windows, from the X server's damage reports: watches every top-level
 * window whose _NET_WM_PID is the given process and counts the frames copied to them (drawing
 * requests the server stamped within a few milliseconds of each other are one frame), the frames
 * that covered a whole window, their pixels, and the copies (each request reports its own area).
 * Each line read on stdin is answered with the totals so far: "FRAMES WHOLE PIXELS COPIES". Run by measure.py on the game's Xvfb server.
 * Usage: xdamage PID */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define MOST_WINDOWS 64

static Window watched[MOST_WINDOWS];
static int watchedCount;
/* A frame's copies come within this many milliseconds of its first; frames are 20 ms apart. */
#define FRAME_SPAN 5

static long long frames, wholes, pixels, copies;
/* The current frame: its first request's time, its pixels so far, whether it was counted whole. */
static Time frameStart;
static long long framePixels;
static int frameWhole;

static int IsWatched(Window window)
{
    for (int i = 0; i < watchedCount; ++i)
        if (watched[i] == window)
            return 1;
    return 0;
}

static int Ignore(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0; /* a window gone while it was looked at */
}

/* Starts watching the program's new top-level windows. */
static void FindWindows(Display* display, Atom pidAtom, unsigned long pid)
{
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count && watchedCount < MOST_WINDOWS; ++i)
    {
        if (IsWatched(children[i]))
            continue;
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = NULL;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data != NULL && format == 32 && items == 1 && *(unsigned long*)data == pid)
        {
            XDamageCreate(display, children[i], XDamageReportRawRectangles);
            watched[watchedCount++] = children[i];
        }
        if (data != NULL)
            XFree(data);
    }
    if (children != NULL)
        XFree(children);
}

static void Drain(Display* display, int damageEvent)
{
    while (XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != damageEvent + XDamageNotify)
            continue;
        const XDamageNotifyEvent* damage = (const XDamageNotifyEvent*)&event;
        const long long area = (long long)damage->area.width * damage->area.height;
        pixels += area;
        ++copies;
        if (frames == 0 || damage->timestamp - frameStart > FRAME_SPAN)
        {
            ++frames;
            frameStart = damage->timestamp;
            framePixels = 0;
            frameWhole = 0;
        }
        framePixels += area;
        if (!frameWhole &&
            framePixels >= (long long)damage->geometry.width * damage->geometry.height)
        {
            frameWhole = 1;
            ++wholes;
        }
    }
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: xdamage PID\n");
        return 2;
    }
    const unsigned long pid = strtoul(argv[1], NULL, 10);
    Display* display = XOpenDisplay(NULL);
    int damageEvent, damageError;
    if (display == NULL || !XDamageQueryExtension(display, &damageEvent, &damageError))
    {
        fprintf(stderr, "xdamage: no display or no damage extension\n");
        return 1;
    }
    XSetErrorHandler(Ignore);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    char line[64];
    for (;;)
    {
        struct pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {0, POLLIN, 0}};
        if (poll(fds, 2, 20) < 0)
            continue;
        FindWindows(display, pidAtom, pid);
        Drain(display, damageEvent);
        if (fds[1].revents != 0)
        {
            if (fgets(line, sizeof line, stdin) == NULL)
                break;
            /* Every request made before the question has been reported by now. */
            XSync(display, False);
            Drain(display, damageEvent);
            printf("%lld %lld %lld %lld\n", frames, wholes, pixels, copies);
            fflush(stdout);
        }
    }
    XCloseDisplay(display);
    return 0;
}
