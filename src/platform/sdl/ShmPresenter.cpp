/*
 * Shows a 32-bit SDL surface in an X11 window by copying its changed rectangles into shared-memory
 * images that the X server reads directly. Create opens a second connection to the display, and
 * the window, graphics context and images are all used through it. Present copies into one of a
 * small ring of images, sends it and marks it busy; the server's completion event, picked up by a
 * later Drain, frees it for reuse. The images are made at the surface's size and made again when
 * that changes. Where the platform or the X headers are lacking at build time, stubs take over and
 * Create returns null.
 */
#include "platform/sdl/ShmPresenter.h"

#include <cstring>

#if !defined(__EMSCRIPTEN__) && defined(__linux__) && __has_include(<X11/extensions/XShm.h>) && \
    __has_include(<sys/shm.h>)
// Set by what the build finds; whether the libraries, the display and its shared-memory extension
// are really there is found out by Create at run time.
#define PAINTBOT_SHM_PRESENT 1
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <SDL_syswm.h>
#endif

namespace pb::sdl {

#ifdef PAINTBOT_SHM_PRESENT

namespace {
// Xlib and its shared-memory extension are loaded at run time, as SDL loads them, so the game
// links and starts on machines without them.
struct Xlib {
    void* x11 = nullptr;
    void* xext = nullptr;
    Display* (*OpenDisplay)(const char*) = nullptr;
    int (*CloseDisplay)(Display*) = nullptr;
    GC (*CreateGC)(Display*, Drawable, unsigned long, XGCValues*) = nullptr;
    int (*FreeGC)(Display*, GC) = nullptr;
    int (*Flush)(Display*) = nullptr;
    int (*Sync)(Display*, Bool) = nullptr;
    Bool (*CheckTypedEvent)(Display*, int, XEvent*) = nullptr;
    Status (*GetWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    XErrorHandler (*SetErrorHandler)(XErrorHandler) = nullptr;
    Bool (*ShmQueryExtension)(Display*) = nullptr;
    int (*ShmGetEventBase)(Display*) = nullptr;
    XImage* (*ShmCreateImage)(Display*, Visual*, unsigned int, int, char*, XShmSegmentInfo*, unsigned int,
                              unsigned int) = nullptr;
    Bool (*ShmAttach)(Display*, XShmSegmentInfo*) = nullptr;
    Bool (*ShmDetach)(Display*, XShmSegmentInfo*) = nullptr;
    XImage* (*GetImage)(Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
    Bool (*ShmPutImage)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int,
                        Bool) = nullptr;

    // F is deduced from the member, and dlsym knows nothing of types, so each pointer declared
    // above has to match the real Xlib signature by hand.
    template <class F>
    bool Get(void* lib, F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(lib, name));
        return f != nullptr;
    }
    // Stops at the first library or symbol that is missing. Handles already open are left for the
    // destructor to close. XDestroyImage is not in the list because it is a macro that calls
    // through the image itself.
    bool Load() {
        x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xext = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11 || !xext) return false;
        return Get(x11, OpenDisplay, "XOpenDisplay") && Get(x11, CloseDisplay, "XCloseDisplay") &&
               Get(x11, CreateGC, "XCreateGC") && Get(x11, FreeGC, "XFreeGC") && Get(x11, Flush, "XFlush") &&
               Get(x11, Sync, "XSync") && Get(x11, CheckTypedEvent, "XCheckTypedEvent") &&
               Get(x11, GetWindowAttributes, "XGetWindowAttributes") && Get(x11, SetErrorHandler, "XSetErrorHandler") &&
               Get(xext, ShmQueryExtension, "XShmQueryExtension") && Get(xext, ShmGetEventBase, "XShmGetEventBase") &&
               Get(xext, ShmCreateImage, "XShmCreateImage") && Get(xext, ShmAttach, "XShmAttach") &&
               Get(xext, ShmDetach, "XShmDetach") && Get(xext, ShmPutImage, "XShmPutImage") &&
               Get(x11, GetImage, "XGetImage");
    }
    // The display must be closed before this runs, since XCloseDisplay lives in the library
    // unloaded here; ~ShmPresenter and the failure paths of Create keep that order.
    ~Xlib() {
        if (xext) dlclose(xext);
        if (x11) dlclose(x11);
    }
};

// A global because an X error handler gets no pointer of the caller's own to report through.
bool attachFailed = false;
int NoteAttachError(Display*, XErrorEvent*) {
    attachFailed = true;
    return 0;
}
}  // namespace

struct ShmPresenter::Impl {
    Xlib x;
    Display* dpy = nullptr;
    Window win = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    int completion = 0;  // the completion event's type
    // A non-null `image` means the segment is mapped and attached by the server as well: Make
    // resets it on every failure, and Free relies on it to skip slots that were never made.
    struct Image {
        XShmSegmentInfo shm{};
        XImage* image = nullptr;
        bool busy = false;  // the server may still be reading it
    };
    static constexpr int kImages = 3;
    Image images[kImages];
    int next = 0, w = 0, h = 0;

    // The order matters: the sync makes sure the server has handled the detach before the memory
    // is unmapped, and `data` is cleared so that XDestroyImage deals with the image's structure
    // only.
    void Free(Image& m) {
        if (!m.image) return;
        x.ShmDetach(dpy, &m.shm);
        x.Sync(dpy, False);
        m.image->data = nullptr;
        XDestroyImage(m.image);
        shmdt(m.shm.shmaddr);
        m = Image{};
    }
    // Zeroing the size makes the next Present with a non-empty surface try Resize again after a
    // failed one.
    void FreeAll() {
        for (Image& m : images) Free(m);
        w = h = 0;
    }
    bool Make(Image& m, int width, int height) {
        m.image = x.ShmCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &m.shm,
                                   static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!m.image) return false;
        // Present copies rows as four bytes a pixel, so any other layout is turned down here.
        if (m.image->bits_per_pixel != 32) {
            XDestroyImage(m.image);
            m.image = nullptr;
            return false;
        }
        // Uses the row length Xlib chose, which may include padding. At 720 x 1280 with no padding
        // that is 2880 bytes a row and 3,686,400 in all.
        const size_t bytes = static_cast<size_t>(m.image->bytes_per_line) * static_cast<size_t>(height);
        m.shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (m.shm.shmid < 0) {
            XDestroyImage(m.image);
            m.image = nullptr;
            return false;
        }
        m.shm.shmaddr = static_cast<char*>(shmat(m.shm.shmid, nullptr, 0));
        // Marked for removal now: it goes when both sides have let go of it, a crash included.
        shmctl(m.shm.shmid, IPC_RMID, nullptr);
        if (m.shm.shmaddr == reinterpret_cast<char*>(-1)) {
            XDestroyImage(m.image);
            m = Image{};
            return false;
        }
        m.image->data = m.shm.shmaddr;
        // The server only reads from the segment: ReadShown fetches pixels with a plain XGetImage,
        // not through shared memory.
        m.shm.readOnly = True;
        // A display on another machine refuses the segment; that is reported as an error.
        attachFailed = false;
        // X errors arrive later than the request that caused them, so the sync has to come before
        // the old handler is put back. The handler applies to the whole process, hence the short
        // time it is in place.
        XErrorHandler old = x.SetErrorHandler(NoteAttachError);
        Bool ok = x.ShmAttach(dpy, &m.shm);
        x.Sync(dpy, False);
        x.SetErrorHandler(old);
        if (!ok || attachFailed) {
            m.image->data = nullptr;
            XDestroyImage(m.image);
            shmdt(m.shm.shmaddr);
            m = Image{};
            return false;
        }
        return true;
    }
    // All the images or none: when one cannot be made, those made before it are freed too.
    bool Resize(int width, int height) {
        FreeAll();
        for (auto& i : images)
            if (!Make(i, width, height)) {
                FreeAll();
                return false;
            }
        w = width;
        h = height;
        return true;
    }
    // Takes the completion events that have come.
    void Drain() {
        // This connection is not the one SDL reads its events from, so taking events here steals
        // none from the game's input.
        XEvent ev;
        while (x.CheckTypedEvent(dpy, completion, &ev)) {
            auto& done = reinterpret_cast<XShmCompletionEvent&>(ev);
            for (Image& i : images)
                if (i.image && i.shm.shmseg == done.shmseg) i.busy = false;
        }
    }
    // After a round trip every put sent is done and its event is in the queue.
    void SyncAll() {
        x.Sync(dpy, False);
        Drain();
        for (Image& i : images) i.busy = false;
    }
    // Waits until the server is done reading `m`.
    void WaitFree(Image& m) {
        // Drain comes before poll because an event Xlib has already read into its queue no longer
        // makes the socket readable. An interrupted poll just goes round again.
        for (;;) {
            Drain();
            if (!m.busy) return;
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            if (poll(&p, 1, 200) == 0) {
                // No word in 200 ms: ask.
                SyncAll();
                return;
            }
        }
    }
};

std::unique_ptr<ShmPresenter> ShmPresenter::Create(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL checks this version before filling the structure, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    std::unique_ptr<ShmPresenter> p(new ShmPresenter());
    p->impl_ = std::make_unique<Impl>();
    Impl& m = *p->impl_;
    if (!m.x.Load()) return nullptr;
    // A window's id is valid on any connection to the same server, so SDL's window can be drawn to
    // from here.
    m.dpy = m.x.OpenDisplay(nullptr);
    if (!m.dpy) return nullptr;
    XWindowAttributes a{};
    if (!m.x.ShmQueryExtension(m.dpy) || !m.x.GetWindowAttributes(m.dpy, info.info.x11.window, &a)) {
        // Clearing `dpy` after closing tells the destructor that nothing is left to release.
        m.x.CloseDisplay(m.dpy);
        m.dpy = nullptr;
        return nullptr;
    }
    m.win = info.info.x11.window;
    m.visual = a.visual;
    m.depth = a.depth;
    // The server assigns extension event numbers at run time, so the type is an offset from the
    // base it reports.
    m.completion = m.x.ShmGetEventBase(m.dpy) + ShmCompletion;
    m.gc = m.x.CreateGC(m.dpy, m.win, 0, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (!m.gc || !m.Resize(w, h)) {
        if (m.gc) m.x.FreeGC(m.dpy, m.gc);
        m.x.CloseDisplay(m.dpy);
        m.dpy = nullptr;
        return nullptr;
    }
    return p;
}

ShmPresenter::~ShmPresenter() {
    if (!impl_ || !impl_->dpy) return;
    Impl& m = *impl_;
    m.FreeAll();
    m.x.FreeGC(m.dpy, m.gc);
    m.x.CloseDisplay(m.dpy);
}

// The pixels are copied before this returns, so the surface may be drawn on again at once. They
// are copied unconverted, so its channel layout must be that of the window. False means nothing
// was sent.
bool ShmPresenter::Present(const SDL_Surface* s, const SDL_Rect* rects, int count) {
    Impl& m = *impl_;
    if (!s || s->format->BytesPerPixel != 4) return false;
    if ((s->w != m.w || s->h != m.h) && !m.Resize(s->w, s->h)) return false;
    if (count <= 0) return true;
    // The oldest image sent is the one to wait for when none is free.
    m.Drain();
    // Looks for a free image from `next` onward. With `next` at 1, images 1 and 2 busy and 0 free,
    // k reaches 2 and `next` becomes (1 + 2) % 3 = 0. With all busy `next` stays put and WaitFree
    // blocks on it.
    for (int k = 0; k < Impl::kImages && m.images[m.next].busy; ++k)
        if (!m.images[(m.next + k) % Impl::kImages].busy) m.next = (m.next + k) % Impl::kImages;
    Impl::Image& img = m.images[m.next];
    m.WaitFree(img);
    const SDL_Rect all{0, 0, s->w, s->h};
    const auto* src = static_cast<const uint8_t*>(s->pixels);
    auto* dst = reinterpret_cast<uint8_t*>(img.image->data);
    int sent = 0;
    // Outside this frame's rectangles the image still holds older pixels; that does no harm as
    // only these rectangles are put. A rectangle at x 10, 20 wide, copies 80 bytes a row from byte
    // 40.
    for (int k = 0; k < count; ++k) {
        SDL_Rect r;
        if (!SDL_IntersectRect(&rects[k], &all, &r)) continue;
        const size_t row = static_cast<size_t>(r.w) * 4;
        for (int y = r.y; y < r.y + r.h; ++y)
            std::memcpy(dst + static_cast<ptrdiff_t>(y) * img.image->bytes_per_line + r.x * 4,
                        src + static_cast<ptrdiff_t>(y) * s->pitch + r.x * 4, row);
        ++sent;
    }
    if (sent == 0) return true;
    // Must skip the same rectangles as the copying loop, or `left` would not reach 0 on the last
    // put. Of three rectangles with one off the surface, `sent` is 2: the first put asks for no
    // event, the second does.
    for (int k = 0, left = sent; k < count; ++k) {
        SDL_Rect r;
        if (!SDL_IntersectRect(&rects[k], &all, &r)) continue;
        // The last put of the frame reports when the server is done with the image.
        m.x.ShmPutImage(m.dpy, m.win, m.gc, img.image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
                        static_cast<unsigned>(r.h), --left == 0 ? True : False);
    }
    // Set only once a put asking for an event has been sent; a busy image without one would hold
    // up WaitFree until its timeout.
    img.busy = true;
    m.x.Flush(m.dpy);
    m.next = (m.next + 1) % Impl::kImages;
    return true;
}

void ShmPresenter::Wait() {
    if (!impl_ || !impl_->dpy) return;
    impl_->SyncAll();
}

// Syncs first so that the puts already sent are in what is read back. `out` sets the size asked
// for and is written only if the image returned has that size and 32 bits a pixel.
bool ShmPresenter::ReadShown(SDL_Surface* out) {
    if (!impl_ || !impl_->dpy || !out || out->format->BytesPerPixel != 4) return false;
    Impl& m = *impl_;
    m.SyncAll();
    XImage* img = m.x.GetImage(m.dpy, m.win, 0, 0, static_cast<unsigned>(out->w), static_cast<unsigned>(out->h),
                               AllPlanes, ZPixmap);
    if (!img) return false;
    bool ok = img->bits_per_pixel == 32 && img->width == out->w && img->height == out->h;
    for (int y = 0; ok && y < out->h; ++y)
        std::memcpy(static_cast<uint8_t*>(out->pixels) + static_cast<ptrdiff_t>(y) * out->pitch,
                    img->data + static_cast<ptrdiff_t>(y) * img->bytes_per_line, static_cast<size_t>(out->w) * 4);
    // Unlike the shared images, this one's pixels were allocated by Xlib and are freed along with
    // it.
    XDestroyImage(img);
    return ok;
}

#else

// Create never yields a presenter here, so a caller must be ready to update the window another
// way.
struct ShmPresenter::Impl {};
bool ShmPresenter::ReadShown(SDL_Surface*) { return false; }
std::unique_ptr<ShmPresenter> ShmPresenter::Create(SDL_Window*) { return nullptr; }
ShmPresenter::~ShmPresenter() = default;
bool ShmPresenter::Present(const SDL_Surface*, const SDL_Rect*, int) { return false; }
void ShmPresenter::Wait() {}

#endif

}  // namespace pb::sdl
