// The speaker over SDL2's audio subsystem. The callback reads the current frequency and keeps
// its phase across calls, so a tone changes pitch without a click or a gap.
// SDL and the many libraries it pulls in are loaded on the first tone, not at start-up, and
// the device is opened beside the program, so that the first tone's delay starts at once.
#include "host/speaker.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

constexpr int sample_rate = 44100;
constexpr int16_t amplitude = 6000;

std::atomic<double> frequency{0.0};
// A tone turned off and the next one turned on straight after (a tune's notes) must not leave
// a gap: the callback fills a whole buffer at once (about 12 ms), and one that came between
// the two calls would fill it with silence. So a silence younger than the grace below still
// plays the tone before it; a real rest lasts far longer.
std::atomic<double> tone_before_off{0.0};
std::atomic<long long> off_at_ns{0};
constexpr long long off_grace_ns = 5'000'000;
double phase = 0.0;  // in periods, used only by the audio thread

long long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}
SDL_AudioDeviceID device = 0;
bool tried = false;
std::thread opener;
bool sdl_loaded = false;
std::mutex device_lock;

// The parts of SDL the speaker uses, looked up in the library once it is loaded.
struct SdlCalls {
    decltype(&SDL_SetHint) set_hint;
    decltype(&SDL_InitSubSystem) init_subsystem;
    decltype(&SDL_QuitSubSystem) quit_subsystem;
    decltype(&SDL_OpenAudioDevice) open_audio_device;
    decltype(&SDL_PauseAudioDevice) pause_audio_device;
    decltype(&SDL_CloseAudioDevice) close_audio_device;
    decltype(&SDL_Quit) quit;
    void (*tls_cleanup)();
};
SdlCalls sdl{};

bool load_sdl() {
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    auto find = [&](auto& call, const char* name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
        return call != nullptr;
    };
    return find(sdl.set_hint, "SDL_SetHint") && find(sdl.init_subsystem, "SDL_InitSubSystem") &&
           find(sdl.quit_subsystem, "SDL_QuitSubSystem") &&
           find(sdl.open_audio_device, "SDL_OpenAudioDevice") &&
           find(sdl.pause_audio_device, "SDL_PauseAudioDevice") &&
           find(sdl.close_audio_device, "SDL_CloseAudioDevice") && find(sdl.quit, "SDL_Quit") &&
           find(sdl.tls_cleanup, "SDL_TLSCleanup");
}

void fill(void*, Uint8* stream, int length) {
    auto* samples = reinterpret_cast<int16_t*>(stream);
    int count = length / int(sizeof(int16_t));
    double f = frequency.load(std::memory_order_relaxed);
    if (f <= 0.0 && monotonic_ns() - off_at_ns.load(std::memory_order_relaxed) < off_grace_ns)
        f = tone_before_off.load(std::memory_order_relaxed);
    double step = f / sample_rate;
    for (int i = 0; i < count; ++i) {
        if (f <= 0.0) {
            samples[i] = 0;
            continue;
        }
        samples[i] = phase < 0.5 ? amplitude : int16_t(-amplitude);
        phase += step;
        if (phase >= 1.0) phase -= 1.0;
    }
}

// Audio back-ends may complain on standard error when there is no device; that must not
// land on the learner's screen.
struct QuietErrors {
    int saved = -1;
    QuietErrors() {
        if (!isatty(2)) return;
        saved = dup(2);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) dup2(null, 2), close(null);
    }
    ~QuietErrors() {
        if (saved >= 0) dup2(saved, 2), close(saved);
    }
};

void open_device() {
    std::lock_guard<std::mutex> guard(device_lock);
    if (!load_sdl()) return;
    sdl_loaded = true;
    sdl.set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl.init_subsystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = fill;
    SDL_AudioSpec have{};
    device = sdl.open_audio_device(nullptr, 0, &want, &have, 0);
    if (device == 0) return;  // no device: silence; SDL is shut down at exit
    sdl.pause_audio_device(device, 0);
}

}  // namespace

void speaker_on(double f) {
    frequency.store(f, std::memory_order_relaxed);
    if (!tried) {
        tried = true;
        // Standard error stays quiet for the whole opening, in this thread's view too.
        // Signals belong to the program's own thread, where the break key is waited for: the
        // opener, and the audio threads it starts, begin with every signal blocked.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        opener = std::thread([] {
            QuietErrors quiet;
            open_device();
            // SDL keeps per-thread data (its error text) that only it knows to free.
            if (sdl_loaded) sdl.tls_cleanup();
        });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
}

void speaker_off() {
    tone_before_off.store(frequency.load(std::memory_order_relaxed), std::memory_order_relaxed);
    off_at_ns.store(monotonic_ns(), std::memory_order_relaxed);
    frequency.store(0.0, std::memory_order_relaxed);
}

void speaker_close() {
    frequency.store(0.0);
    if (opener.joinable()) opener.join();
    std::lock_guard<std::mutex> guard(device_lock);
    if (device != 0) sdl.close_audio_device(device);
    device = 0;
    if (sdl_loaded) sdl.quit();
    sdl_loaded = false;
}
