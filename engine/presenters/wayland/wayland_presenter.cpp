#include "engine/presenters/wayland/wayland_presenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <errno.h>  // program_invocation_short_name, a GNU extension
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/fatal.h"
#include "engine/platform/sdl_version.h"
#include "engine/platform/wayland_connection.h"
#include "engine/presenters/shown_frame.h"

namespace {

// Enough for every compositor seen so far: Weston holds two, mutter nested in X11 up to five.
constexpr size_t kFirstBuffers = 3;
constexpr size_t kMostBuffers = 6;
constexpr int32_t kBytesPerPixel = 4;
// wl_surface.damage_buffer came with version 4 of wl_compositor's surfaces.
constexpr uint32_t kCompositorVersion = 4;

// The window's size in pixels: its size times the output's scale. SDL before 2.26 has no call
// for it; there the drawable size that its Wayland driver gives for OpenGL is the same, whether or
// not the window has a GL context.
void WindowSizeInPixels(SDL_Window* window, int* width, int* height) {
#if SDL_VERSION_ATLEAST(2, 26, 0)
    SDL_GetWindowSizeInPixels(window, width, height);
#else
    SDL_GL_GetDrawableSize(window, width, height);
#endif
}

// Whether frames may go on a subsurface of their own. With SDL before 2.26, a window made
// fullscreen that way stayed where it was as a window, its new size drawn from there off the
// output (measured on Weston and mutter with SDL 2.0.18): SDL there takes the desktop's size
// before the compositor has answered, and the one commit of its surface that the subsurface
// leaves, for that size, came before SDL had acknowledged the answer. Frames on SDL's surface
// commit it every time.
bool SubsurfaceKeepsUpWithSdl() {
    SDL_version linked;
    SDL_GetVersion(&linked);
    return SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) >= SDL_VERSIONNUM(2, 26, 0);
}

// Owners of Wayland objects, each destroyed by its own request.
template <typename T, void (*destroy)(T*)>
struct Destroyer {
    void operator()(T* object) const { destroy(object); }
};
void DestroyWrapper(wl_display* wrapper) { wl_proxy_wrapper_destroy(wrapper); }
using EventQueue = std::unique_ptr<wl_event_queue, Destroyer<wl_event_queue, wl_event_queue_destroy>>;
using DisplayWrapper = std::unique_ptr<wl_display, Destroyer<wl_display, DestroyWrapper>>;
using Registry = std::unique_ptr<wl_registry, Destroyer<wl_registry, wl_registry_destroy>>;
using Shm = std::unique_ptr<wl_shm, Destroyer<wl_shm, wl_shm_destroy>>;
using ShmPool = std::unique_ptr<wl_shm_pool, Destroyer<wl_shm_pool, wl_shm_pool_destroy>>;
using WlBuffer = std::unique_ptr<wl_buffer, Destroyer<wl_buffer, wl_buffer_destroy>>;
using Compositor = std::unique_ptr<wl_compositor, Destroyer<wl_compositor, wl_compositor_destroy>>;
using Subcompositor = std::unique_ptr<wl_subcompositor, Destroyer<wl_subcompositor, wl_subcompositor_destroy>>;
using WlSurface = std::unique_ptr<wl_surface, Destroyer<wl_surface, wl_surface_destroy>>;
using WlSubsurface = std::unique_ptr<wl_subsurface, Destroyer<wl_subsurface, wl_subsurface_destroy>>;
using WlCallback = std::unique_ptr<wl_callback, Destroyer<wl_callback, wl_callback_destroy>>;
void DestroySurfaceWrapper(wl_surface* wrapper) { wl_proxy_wrapper_destroy(wrapper); }
using SurfaceOnSdlQueue = std::unique_ptr<wl_surface, Destroyer<wl_surface, DestroySurfaceWrapper>>;
using SurfaceWrapper = std::unique_ptr<SDL_Surface, Destroyer<SDL_Surface, SDL_FreeSurface>>;

// The memfd's name, which /proc/PID/maps shows: the frames of the program that runs.
std::string MemoryName() { return std::string(program_invocation_short_name) + "-frames"; }

// A memfd mapped into this process; the compositor maps the same file through the pool.
class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory() { Release(); }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Makes `size` bytes. Gives false, and says why in `whyNot`, when any step fails.
    bool Create(size_t size, std::string& whyNot) {
        Release();
        fd = memfd_create(MemoryName().c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (fd < 0) return Failed("memfd_create", whyNot);
        if (ftruncate(fd, static_cast<off_t>(size)) != 0) return Failed("ftruncate", whyNot);
        // The compositor may trust that the file never shrinks under its mapping.
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
        void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped == MAP_FAILED) return Failed("mmap", whyNot);
        data = static_cast<uint8_t*>(mapped);
        length = size;
        return true;
    }

    void Release() {
        if (data != nullptr) munmap(data, length);
        if (fd >= 0) close(fd);
        data = nullptr;
        length = 0;
        fd = -1;
    }

    int Fd() const { return fd; }
    uint8_t* Data() const { return data; }

private:
    bool Failed(const char* step, std::string& whyNot) {
        whyNot = std::string(step) + " failed: " + std::strerror(errno);
        Release();
        return false;
    }

    int fd = -1;
    uint8_t* data = nullptr;
    size_t length = 0;
};

// One frame's pixels in the pool, what they show, and whether the compositor still holds them.
struct Buffer {
    WlBuffer buffer;
    SurfaceWrapper pixels;  // the same memory as an SDL surface, for the drawing code
    ShownFrame holds;       // the frame last drawn on it, which may be several frames old
    bool held = false;
};

void OnRelease(void* buffer, wl_buffer*) { static_cast<Buffer*>(buffer)->held = false; }
const wl_buffer_listener kBufferListener = {OnRelease};

// The game's frames in shared-memory buffers of its own, shown on a subsurface that covers SDL's
// window surface and commits on its own; the window surface itself holds a black buffer of the
// window's size. SDL marks the whole of its window surface damaged each time the compositor shows
// a frame of it, and frames committed there would make the compositor repaint the whole window
// every time; on a surface of the game's own, only what changed is repainted. Where the window's
// scale is not a whole number, SDL scales its surface with a viewport, which a subsurface would
// need too; there, and with SDL before 2.26, the frames go on SDL's surface itself.
// The game's objects live on an event queue of their own, which only this presenter dispatches:
// SDL's queue and its objects are left to SDL. Everything runs on the render thread, which also
// pumps SDL's events, so the game's commits never race SDL's commits of the window surface.
// Each frame committed asks the compositor to call for the next one, and the next waits for that
// call: frames then come at the pace at which the compositor shows them, and a hidden window,
// which is never called, draws nothing. The call comes on SDL's queue, in SDL's wait for events,
// and a frame held back for it has an event of its own pushed, so that the wait ends at once;
// where SDL would leak for each event pushed during its wait, none is, and the frame waits for
// the next tick.
class WaylandPresenter : public Presenter {
public:
    WaylandPresenter(SDL_Window* shown, FieldSize size, wl_display* connection, wl_surface* sdlSurface)
        : window(shown), fieldSize(size), display(connection), windowSurface(sdlSurface) {}

    ~WaylandPresenter() override {
        // The frame call first, which would call this presenter. Then the wrappers, subsurface,
        // buffers, pool, globals, registry, wrapper and queue, then the memory: each goes before
        // what it was made from, and the compositor hears of it before SDL destroys the window.
        frameCall.reset();
        pictureOnSdlQueue.reset();
        windowSurfaceOnSdlQueue.reset();
        subsurface.reset();
        picture.reset();
        buffers.clear();
        backing.reset();
        pool.reset();
        subcompositor.reset();
        compositor.reset();
        shm.reset();
        registry.reset();
        wrapper.reset();
        queue.reset();
        wl_display_flush(display);
        memory.Release();
    }

    bool SetUp(std::string& whyNot) {
        queue.reset(wl_display_create_queue(display));
        wrapper.reset(static_cast<wl_display*>(wl_proxy_create_wrapper(display)));
        if (!queue || !wrapper) return Refuse("cannot make an event queue", whyNot);
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper.get()), queue.get());
        registry.reset(wl_display_get_registry(wrapper.get()));
        if (!registry) return Refuse("cannot read the compositor's globals", whyNot);
        wl_registry_add_listener(registry.get(), &kRegistryListener, this);
        if (wl_display_roundtrip_queue(display, queue.get()) < 0) {
            return Refuse("the compositor did not answer", whyNot);
        }
        if (!shm) return Refuse("the compositor offers no wl_shm", whyNot);
        windowSurfaceOnSdlQueue = OnSdlQueue(windowSurface);
        if (!windowSurfaceOnSdlQueue) return Refuse("cannot wrap the window's surface", whyNot);
        // Without an event of its own, a held frame waits for the next tick, or the next event.
        if (SdlWaylandWakesWithoutLeaking()) frameCalledEvent = SDL_RegisterEvents(1);
        MakePictureSurface();
        return BuildForWindowSize(whyNot);
    }

    // Whether the compositor takes explicit sync objects for surfaces drawn through EGL.
    bool HasExplicitSync() const { return explicitSync; }

    void BeginFrame() override {
        ReadReleases();
        std::string whyNot;
        if (WindowSizeChanged() && !BuildForWindowSize(whyNot)) {
            ExitWithMessageAfterCleanUp("cannot make frames for the resized window: " + whyNot, window);
        }
    }

    // A buffer holds whatever was last drawn on it, which may be frames older than the screen's
    // picture when the compositor held it meanwhile. It is brought up to date from its own
    // picture, so that it catches up on every frame it missed; and only what changed since the
    // screen's picture is handed on as damage.
    Canvas CanvasFor(const DrawnFrame& drawn) override {
        handedOn = onScreen.ChangesTo(drawn, field);
        frameHeld = false;
        if (handedOn.Nothing()) return {};
        if (frameCall) {
            frameHeld = true;
            return {};
        }
        current = TakeReleasedBuffer();
        if (current == nullptr) return {};
        return {current->pixels.get(), field, current->holds.ChangesTo(drawn, field)};
    }

    void Present(const DrawnFrame& drawn) override {
        Buffer* const drawnOn = current;
        current = nullptr;
        if (drawnOn == nullptr) return;
        wl_surface_attach(target, drawnOn->buffer.get(), 0, 0);
        ReportDamage(target, handedOn);
        AskForTheNextFrameCall();
        wl_surface_commit(target);
        // libdecor's title bar and border are subsurfaces of SDL's surface that keep their new
        // pictures and input regions until that surface is committed; frames on the game's own
        // subsurface never commit it.
        if (decorationsPending && target != windowSurface) wl_surface_commit(windowSurface);
        decorationsPending = false;
        drawnOn->held = true;
        drawnOn->holds.HandedOn(drawn, field);
        wl_display_flush(display);
        onScreen.HandedOn(drawn, field);
    }

    void ShowNextFrameAnew() override {
        decorationsPending = true;
        onScreen.Forget();
        for (const auto& buffer : buffers) buffer->holds.Forget();
    }

    bool HeldFrameReady() const override { return frameHeld && !frameCall; }

private:
    static void OnGlobal(void* presenter, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version) {
        auto* self = static_cast<WaylandPresenter*>(presenter);
        if (std::strcmp(interface, wl_shm_interface.name) == 0 && !self->shm) {
            self->shm.reset(static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1)));
        } else if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !self->compositor &&
                   version >= kCompositorVersion) {
            self->compositor.reset(static_cast<wl_compositor*>(
                wl_registry_bind(registry, name, &wl_compositor_interface, kCompositorVersion)));
        } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 && !self->subcompositor) {
            self->subcompositor.reset(
                static_cast<wl_subcompositor*>(wl_registry_bind(registry, name, &wl_subcompositor_interface, 1)));
        } else if (std::strcmp(interface, "wp_linux_drm_syncobj_manager_v1") == 0) {
            self->explicitSync = true;
        }
    }
    static void OnGlobalRemoved(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemoved};

    // The compositor is ready for the next frame.
    static void OnFrameCalled(void* presenter, wl_callback*, uint32_t) {
        auto* self = static_cast<WaylandPresenter*>(presenter);
        self->frameCall.reset();
        if (!self->frameHeld || self->frameCalledEvent == static_cast<uint32_t>(-1)) return;
        SDL_Event called{};
        called.type = self->frameCalledEvent;
        SDL_PushEvent(&called);
    }
    static constexpr wl_callback_listener kFrameCallListener = {OnFrameCalled};

    // The same surface, its events on SDL's queue: SDL dispatches that queue as it waits for
    // events, as this presenter's own queue is not.
    static SurfaceOnSdlQueue OnSdlQueue(wl_surface* surface) {
        SurfaceOnSdlQueue wrapped(static_cast<wl_surface*>(wl_proxy_create_wrapper(surface)));
        if (wrapped) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped.get()), nullptr);
        return wrapped;
    }

    // With the commit that follows: the compositor calls once it wants the next frame.
    void AskForTheNextFrameCall() {
        wl_surface* const asking = target == windowSurface ? windowSurfaceOnSdlQueue.get() : pictureOnSdlQueue.get();
        frameCall.reset(wl_surface_frame(asking));
        if (frameCall) wl_callback_add_listener(frameCall.get(), &kFrameCallListener, this);
    }

    static bool Refuse(const char* why, std::string& whyNot) {
        whyNot = why;
        return false;
    }

    // Reads what the compositor has sent without waiting for more, and handles what is for this
    // queue: the buffers it has let go of. A broken connection ends the game, as SDL would.
    void ReadReleases() {
        while (wl_display_prepare_read_queue(display, queue.get()) != 0) {
            if (wl_display_dispatch_queue_pending(display, queue.get()) < 0) ConnectionLost();
        }
        pollfd socket{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&socket, 1, 0) > 0) {
            if (wl_display_read_events(display) < 0) ConnectionLost();
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_queue_pending(display, queue.get()) < 0) ConnectionLost();
    }

    // The subsurface the frames are shown on, where the compositor offers what it takes. It takes
    // no input, so that the pointer's events go to SDL's surface below it, as SDL expects.
    void MakePictureSurface() {
        if (!compositor || !subcompositor || !SubsurfaceKeepsUpWithSdl()) return;
        picture.reset(wl_compositor_create_surface(compositor.get()));
        if (!picture) return;
        subsurface.reset(wl_subcompositor_get_subsurface(subcompositor.get(), picture.get(), windowSurface));
        pictureOnSdlQueue = OnSdlQueue(picture.get());
        if (!subsurface || !pictureOnSdlQueue) {
            pictureOnSdlQueue.reset();
            subsurface.reset();
            picture.reset();
            return;
        }
        wl_subsurface_set_desync(subsurface.get());
        wl_region* nowhere = wl_compositor_create_region(compositor.get());
        wl_surface_set_input_region(picture.get(), nowhere);
        wl_region_destroy(nowhere);
    }

    // Chooses the surface the frames go on for the window's scale, a whole number of pixels to
    // a point or not, and gives SDL's surface the black buffer under the subsurface.
    void PlaceFrames() {
        // A surface that loses its buffer is never called for another frame.
        frameCall.reset();
        const int scale = pointsWide > 0 ? width / pointsWide : 0;
        const bool wholeScale = scale >= 1 && width == pointsWide * scale && height == pointsHigh * scale;
        if (picture && wholeScale) {
            target = picture.get();
            wl_surface_set_buffer_scale(picture.get(), scale);
            wl_surface_attach(windowSurface, backing.get(), 0, 0);
            ReportDamage(windowSurface, Damage::Whole());
            wl_surface_commit(windowSurface);
        } else {
            if (picture && target == picture.get()) {
                wl_surface_attach(picture.get(), nullptr, 0, 0);
                wl_surface_commit(picture.get());
            }
            target = windowSurface;
        }
    }

    // Tells the compositor which pixels of the buffer attached to `surface` changed. damage_buffer
    // came with version 4 of wl_surface; before it, damage in surface coordinates, here the whole
    // surface.
    void ReportDamage(wl_surface* surface, const Damage& changed) const {
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) < WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
            wl_surface_damage(surface, 0, 0, INT32_MAX, INT32_MAX);
        } else if (changed.whole) {
            wl_surface_damage_buffer(surface, 0, 0, width, height);
        } else {
            for (const PixelBox& box : changed.boxes) {
                wl_surface_damage_buffer(surface, static_cast<int32_t>(box.x), static_cast<int32_t>(box.y),
                                         static_cast<int32_t>(box.width), static_cast<int32_t>(box.height));
            }
        }
    }

    [[noreturn]] void ConnectionLost() { ExitWithMessageAfterCleanUp(WaylandConnectionFailure(display), window); }

    // In pixels or in points: a new scale at the same pixel size, as when a fullscreen window
    // meets an output of another scale, needs the buffers' scale changed, or the frames moved
    // between the subsurface and SDL's surface.
    bool WindowSizeChanged() const {
        int pixelsWide = 0;
        int pixelsHigh = 0;
        WindowSizeInPixels(window, &pixelsWide, &pixelsHigh);
        int nowPointsWide = 0;
        int nowPointsHigh = 0;
        SDL_GetWindowSize(window, &nowPointsWide, &nowPointsHigh);
        return pixelsWide != width || pixelsHigh != height || nowPointsWide != pointsWide ||
               nowPointsHigh != pointsHigh;
    }

    // Makes the pool for the window's size in pixels, with room for the black buffer and the most
    // frames, and the first few frames in it. Pages nobody has written take no memory, so the room
    // costs none, and a new memfd reads as zeros, which is black.
    bool BuildForWindowSize(std::string& whyNot) {
        onScreen.Forget();
        buffers.clear();
        backing.reset();
        pool.reset();
        WindowSizeInPixels(window, &width, &height);
        SDL_GetWindowSize(window, &pointsWide, &pointsHigh);
        if (width <= 0 || height <= 0) return Refuse("the window has no size", whyNot);
        field = MapField(fieldSize.width, fieldSize.height, width, height);
        const int32_t stride = width * kBytesPerPixel;
        const size_t poolBytes = size_t(stride) * size_t(height) * (1 + kMostBuffers);
        if (!memory.Create(poolBytes, whyNot)) return false;
        pool.reset(wl_shm_create_pool(shm.get(), memory.Fd(), static_cast<int32_t>(poolBytes)));
        if (!pool) return Refuse("cannot make a wl_shm pool", whyNot);
        backing.reset(wl_shm_pool_create_buffer(pool.get(), 0, width, height, stride, WL_SHM_FORMAT_XRGB8888));
        if (!backing) return Refuse("cannot make a buffer", whyNot);
        while (buffers.size() < kFirstBuffers) {
            if (!AddBuffer()) return Refuse("cannot make a buffer", whyNot);
        }
        PlaceFrames();
        return true;
    }

    bool AddBuffer() {
        const int32_t stride = width * kBytesPerPixel;
        const size_t offset = (1 + buffers.size()) * size_t(stride) * size_t(height);
        auto added = std::make_unique<Buffer>();
        added->buffer.reset(wl_shm_pool_create_buffer(pool.get(), static_cast<int32_t>(offset), width, height, stride,
                                                      WL_SHM_FORMAT_XRGB8888));
        added->pixels.reset(SDL_CreateRGBSurfaceWithFormatFrom(memory.Data() + offset, width, height, 32, stride,
                                                               SDL_PIXELFORMAT_XRGB8888));
        if (!added->buffer || !added->pixels) return false;
        wl_buffer_add_listener(added->buffer.get(), &kBufferListener, added.get());
        buffers.push_back(std::move(added));
        return true;
    }

    // A buffer the compositor is not holding; a new one while all are held, up to the most; or
    // nothing once there are that many and the compositor holds them all.
    Buffer* TakeReleasedBuffer() {
        for (const auto& buffer : buffers) {
            if (!buffer->held) return buffer.get();
        }
        if (buffers.size() < kMostBuffers && AddBuffer()) return buffers.back().get();
        return nullptr;
    }

    SDL_Window* window;
    FieldSize fieldSize;
    wl_display* display;           // SDL's connection
    wl_surface* windowSurface;     // SDL's window's surface
    wl_surface* target = nullptr;  // where the frames go: the subsurface, or SDL's surface
    int width = 0;                 // pixels
    int height = 0;
    int pointsWide = 0;  // the window's size in points, for its scale
    int pointsHigh = 0;
    FieldMapping field;  // where the field lies in the buffers
    bool explicitSync = false;

    SharedMemory memory;
    EventQueue queue;
    DisplayWrapper wrapper;
    Registry registry;
    Shm shm;
    Compositor compositor;
    Subcompositor subcompositor;
    WlSurface picture;
    WlSubsurface subsurface;
    SurfaceOnSdlQueue windowSurfaceOnSdlQueue;
    SurfaceOnSdlQueue pictureOnSdlQueue;
    WlCallback frameCall;  // asked for with the last frame, and not yet called
    // A frame changed the screen's picture while the compositor had not yet called for it.
    bool frameHeld = false;
    uint32_t frameCalledEvent = static_cast<uint32_t>(-1);  // SDL's event for a held frame called
    ShmPool pool;
    WlBuffer backing;  // black, on SDL's surface under the subsurface
    std::vector<std::unique_ptr<Buffer>> buffers;
    Buffer* current = nullptr;  // taken by CanvasFor, not yet presented
    Damage handedOn;            // what the frame of this pass changes on the screen
    ShownFrame onScreen;        // what the screen was handed last
    // A window event came after which libdecor may have drawn the decorations anew.
    bool decorationsPending = false;
};

}  // namespace

std::unique_ptr<Presenter> NewWaylandPresenter(SDL_Window* window, FieldSize field, std::string& whyNot) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) {
        whyNot = "SDL gives no Wayland surface for the window";
        return nullptr;
    }
    auto presenter = std::make_unique<WaylandPresenter>(window, field, info.info.wl.display, info.info.wl.surface);
    if (!presenter->SetUp(whyNot)) return nullptr;
    // Where SDL made an EGL window for the surface, Mesa on a GPU attaches sync objects to it
    // under a compositor with explicit sync, and a shared-memory buffer committed there is a
    // protocol error.
    if (info.info.wl.egl_window != nullptr && presenter->HasExplicitSync()) {
        whyNot = "SDL drew the window through EGL and the compositor uses explicit sync";
        return nullptr;
    }
    return presenter;
}
