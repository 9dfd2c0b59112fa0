// The speaker over SDL2's audio subsystem. The callback reads the current frequency and keeps
// its phase across calls, so a tone changes pitch without a click or a gap.
#include "host/speaker.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

constexpr int sample_rate = 44100;
constexpr int16_t amplitude = 6000;

std::atomic<double> frequency{0.0};
double phase = 0.0;  // in periods, used only by the audio thread
SDL_AudioDeviceID device = 0;
bool tried = false;

void fill(void*, Uint8* stream, int length) {
    auto* samples = reinterpret_cast<int16_t*>(stream);
    int count = length / int(sizeof(int16_t));
    double f = frequency.load(std::memory_order_relaxed);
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
    tried = true;
    QuietErrors quiet;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = fill;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(device, 0);
}

}  // namespace

void speaker_on(double f) {
    if (!tried) open_device();
    frequency.store(f, std::memory_order_relaxed);
}

void speaker_off() { frequency.store(0.0, std::memory_order_relaxed); }

void speaker_close() {
    frequency.store(0.0);
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_Quit();
    }
}
