/*
 * Opens a GLX window with an RGBA, double-buffered, 16-bit depth visual and makes its context
 * current on the calling thread. Setup may stop at any step, so ok() reports whether all three
 * parts exist, and the destructor checks each one before releasing it in reverse order. Call
 * pixels() before swap(), because the back buffer holds the frame only until the swap.
 */
#include "tests/support/glWindow.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

struct glWindow::x11
{
    Display* display = nullptr;
    Window window = 0;
    GLXContext context = nullptr;
};

glWindow::glWindow(int width, int height) : width(width), height(height), x(std::make_unique<x11>())
{
    x->display = XOpenDisplay(nullptr);
    if (!x->display)
        return;
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8,   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE,
                        8,        GLX_DEPTH_SIZE,   16,           None};
    XVisualInfo* visual = glXChooseVisual(x->display, DefaultScreen(x->display), attributes);
    if (!visual)
        return;
    XSetWindowAttributes windowAttributes{};
    windowAttributes.colormap =
        XCreateColormap(x->display, RootWindow(x->display, visual->screen), visual->visual, AllocNone);
    x->window = XCreateWindow(x->display, RootWindow(x->display, visual->screen), 0, 0, width, height, 0,
                              visual->depth, InputOutput, visual->visual, CWColormap, &windowAttributes);
    XMapWindow(x->display, x->window);
    // True asks for direct rendering. The visual is freed only after the context that needs it has
    // been created.
    x->context = glXCreateContext(x->display, visual, nullptr, True);
    XFree(visual);
    if (x->context)
        glXMakeCurrent(x->display, x->window, x->context);
}

glWindow::~glWindow()
{
    if (!x->display)
        return;
    if (x->context)
    {
        glXMakeCurrent(x->display, None, nullptr);
        glXDestroyContext(x->display, x->context);
    }
    if (x->window)
        XDestroyWindow(x->display, x->window);
    XCloseDisplay(x->display);
}

bool glWindow::ok() const { return x->display && x->window && x->context; }

std::vector<unsigned char> glWindow::pixels() const
{
    // Four bytes per pixel, so 64 by 32 gives 8192 bytes.
    std::vector<unsigned char> data(static_cast<std::size_t>(width) * height * 4);
    // Waits until all drawing is done, so the read sees the finished frame.
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
    return data;
}

void glWindow::swap() const { glXSwapBuffers(x->display, x->window); }
