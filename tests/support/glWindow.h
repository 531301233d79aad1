#pragma once
// A plain GLX window for drawing tests and the drawing benchmark: the same
// pixel format the program asks for (RGBA, double buffered, 16-bit depth),
// on the X server named by DISPLAY, with no toolkit in between. The X
// headers stay in the source file: their macros clash with other headers.

#include <memory>
#include <vector>

class glWindow
{
public:
    glWindow(int width, int height);
    ~glWindow();
    glWindow(const glWindow&) = delete;
    glWindow& operator=(const glWindow&) = delete;

    bool ok() const; // a display, a window and a current GL context

    // The finished frame in the back buffer, RGBA rows from the bottom.
    std::vector<unsigned char> pixels() const;
    void swap() const;

    const int width;
    const int height;

private:
    struct x11;
    std::unique_ptr<x11> x;
};
