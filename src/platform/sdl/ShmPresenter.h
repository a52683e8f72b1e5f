// Sends a software-drawn window's changed rectangles to an X server without waiting for it.
//
// SDL updates a software window on X11 with XShmPutImage followed by XSync, so every frame waits
// for the server to be scheduled, copy the pixels and answer: on a busy machine that round trip
// alone takes several milliseconds now and then. This presenter has its own connection to the
// display and three shared-memory images of the window's size; a frame's changed rectangles are
// copied into a free one and put to the window with a completion event, and Present returns at
// once. An image is written again only after the server said it finished reading it, so what the
// window shows is exactly what was drawn, frame after frame (the server takes one connection's
// requests in order). Anything missing (not X11, no MIT-SHM, a remote display) leaves it off
// and SDL's own update is used.
#pragma once

#include <memory>

#include <SDL.h>

namespace pb::sdl {

class ShmPresenter {
public:
    // Null where the window is not on an X11 display this process can share memory with.
    static std::unique_ptr<ShmPresenter> Create(SDL_Window* window);
    ~ShmPresenter();
    ShmPresenter(const ShmPresenter&) = delete;
    ShmPresenter& operator=(const ShmPresenter&) = delete;
    // Puts `rects` of `s` (the window's surface, 4 bytes a pixel) to the window; false when it
    // cannot (the caller then updates the window itself).
    bool Present(const SDL_Surface* s, const SDL_Rect* rects, int count);
    // Waits until the server has taken every image sent (before a picture of the window is read
    // back through the display, say).
    void Wait();
    // Reads back what the display shows of the window (after every image sent was taken) into
    // `out`, a 4-byte surface of the window's size; false when it cannot.
    bool ReadShown(SDL_Surface* out);

private:
    ShmPresenter() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pb::sdl
