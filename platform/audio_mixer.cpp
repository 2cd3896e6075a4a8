// The mixer: voices summed into the device's buffers (or the silent device's, on the clock, or
// the virtual device's, by hand), each through its volume ramp and, at other rates than the
// mixer's, its resampler; and the sound device it plays to.
#include "platform/audio_mixer.h"

#include "platform/error.h"
#include "platform/internal.h"
#include "platform/seam_state.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audiomix {
namespace {

// While it lives, what the ALSA library writes to the error stream is dropped, when SDL has
// already loaded it: SDL's ALSA driver opens the "default" device to find out whether there
// is one, and on a machine with no sound card the library reports each step of its failure on
// the error stream itself (eight lines), though the program goes on without sound and says
// so once. The handler the library had is put back afterwards.
class QuietAlsaProbe {
  public:
    QuietAlsaProbe() {
        lib_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
        if (!lib_) return;
        setHandler_ = reinterpret_cast<SetHandler>(dlsym(lib_, "snd_lib_error_set_handler"));
        current_ = static_cast<Handler*>(dlsym(lib_, "snd_lib_error"));
        if (!setHandler_ || !current_) return;
        saved_ = *current_;
        setHandler_(&quiet);
    }
    ~QuietAlsaProbe() {
        if (setHandler_ && current_) setHandler_(saved_);
        if (lib_) dlclose(lib_);
    }
    QuietAlsaProbe(const QuietAlsaProbe&) = delete;
    QuietAlsaProbe& operator=(const QuietAlsaProbe&) = delete;

  private:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static void quiet(const char*, int, const char*, int, const char*, ...) {}

    void* lib_ = nullptr;
    SetHandler setHandler_ = nullptr;
    Handler* current_ = nullptr;
    Handler saved_ = nullptr;
};

} // namespace

void Mixer::prune(std::shared_ptr<Voice> voice) {
    std::lock_guard<std::mutex> guard(lock_);
    std::erase_if(voices_, [](const auto& v) { return !v->active.load(); });
    if (voice) voices_.push_back(std::move(voice));
}

void Mixer::stopAll() {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& v : voices_) {
        v->stopped.store(true);
        v->active.store(false);
    }
    voices_.clear();
}

void Mixer::mix(std::int16_t* out, int frames) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        snapshot_.assign(voices_.begin(), voices_.end());
    }
    accum_.assign(std::size_t(frames) * 2, 0.0f);
    for (auto& v : snapshot_)
        if (v->active.load(std::memory_order_acquire)) mixVoice(*v, frames);
    snapshot_.clear();
    for (std::size_t i = 0; i < accum_.size(); ++i) {
        // Volumes are finite, but a loud enough sum can still reach infinity and infinities of
        // both signs NaN: what is no number is silence, what is beyond the range clips.
        const float s = std::isnan(accum_[i]) ? 0.0f : accum_[i];
        out[i] = std::int16_t(std::nearbyint(std::clamp(s, -32768.0f, 32767.0f)));
    }
}

void Mixer::followClock() {
    if (!silentDevice) return;
    const double due = std::floor((ClockNowMs() - silentSince_) * (kMixerHertz / 1000.0));
    if (!(due > double(silentMixed_))) return;
    const std::int64_t behind = std::int64_t(due) - silentMixed_;
    silentMixed_ += behind;
    // Nobody hears these frames: each voice is moved on by arithmetic, through the same ramps,
    // pauses, stops and ends as mixing them would take it, however long the program left the
    // sound alone.
    {
        std::lock_guard<std::mutex> guard(lock_);
        snapshot_.assign(voices_.begin(), voices_.end());
    }
    for (auto& v : snapshot_)
        if (v->active.load(std::memory_order_acquire)) skipVoice(*v, behind);
    snapshot_.clear();
}

float Mixer::wanted(const Voice& v) {
    if (v.stopped.load() || v.paused.load()) return 0.0f;
    return v.volume.load(std::memory_order_relaxed);
}

Mixer::Turn Mixer::beginTurn(Voice& v, std::int64_t frames) {
    const float want = wanted(v);
    if (!v.started) {
        // Until its first frame is mixed nothing of it has been heard: a volume set by
        // then holds from the start. One that took over a channel fades in.
        v.started = true;
        v.gain = v.target = v.fadeIn ? 0.0f : want;
    }
    if (want != v.target) {
        v.target = want;
        v.rampLeft = kRampFrames;
        v.rampStep = (want - v.gain) / kRampFrames;
    }
    // A voice heading for silence is mixed until its ramp is done, then holds (paused)
    // or leaves the mix (stopped).
    Turn turn;
    turn.silencing = v.target == 0.0f && (v.stopped.load() || v.paused.load());
    turn.frames = turn.silencing ? std::min<std::int64_t>(frames, v.rampLeft) : frames;
    return turn;
}

void Mixer::endTurn(Voice& v, const Turn& turn, std::int64_t got) {
    if (got > 0) v.heard.store(true, std::memory_order_relaxed);
    // A sound that does not repeat ends with its last frame (through a resampler, with the
    // mixer frame that stands for it).
    const bool ended =
        got < turn.frames || (!v.loop && v.played.load(std::memory_order_relaxed) >= v.length);
    const bool fadedOut = turn.silencing && v.rampLeft == 0 && v.stopped.load();
    if (ended || fadedOut) v.active.store(false, std::memory_order_release);
}

void Mixer::mixVoice(Voice& v, int frames) {
    const Turn turn = beginTurn(v, frames);
    voiceOut_.resize(std::size_t(frames) * 2);
    const int got = turn.frames > 0 ? render(v, voiceOut_.data(), int(turn.frames)) : 0;
    float* acc = accum_.data();
    const float* from = voiceOut_.data();
    for (int i = 0; i < got; ++i) {
        if (v.rampLeft > 0) {
            v.gain = --v.rampLeft == 0 ? v.target : v.gain + v.rampStep;
        }
        acc[2 * i] += from[2 * i] * v.gain;
        acc[2 * i + 1] += from[2 * i + 1] * v.gain;
    }
    endTurn(v, turn, got);
}

void Mixer::skipVoice(Voice& v, std::int64_t frames) {
    const Turn turn = beginTurn(v, frames);
    const std::int64_t got = turn.frames > 0 ? skip(v, turn.frames) : 0;
    const std::int64_t ramped = std::min<std::int64_t>(got, v.rampLeft);
    if (ramped > 0) {
        v.rampLeft -= int(ramped);
        v.gain = v.rampLeft == 0 ? v.target : v.gain + float(ramped) * v.rampStep;
    }
    endTurn(v, turn, got);
}

std::int64_t Mixer::lastMixerFrame(const Voice& v) {
    return (std::int64_t(v.length) * kMixerHertz + v.hertz - 1) / v.hertz;
}

void Mixer::notePlayed(Voice& v) {
    std::int64_t played;
    if (v.resampler) {
        // The frames of the sound that the mixer frames made so far stand for.
        played = v.outFrames * v.hertz / kMixerHertz;
        if (!v.loop) played = std::min<std::int64_t>(played, v.length);
    } else {
        played = v.passes * v.length + v.pos;
    }
    v.played.store(played, std::memory_order_relaxed);
}

int Mixer::render(Voice& v, float* out, int frames) {
    const int got = v.resampler ? renderResampled(v, out, frames) : renderDirect(v, out, frames);
    notePlayed(v);
    return got;
}

std::int64_t Mixer::skip(Voice& v, std::int64_t frames) {
    std::int64_t got = frames;
    if (v.resampler) {
        // A sound that does not repeat ends with the mixer frame that stands for its last frame:
        // the converter gives that frame or stops one short of it, and either way mixing ends
        // the voice in the turn that reaches it.
        if (!v.loop) got = std::clamp<std::int64_t>(lastMixerFrame(v) - v.outFrames, 0, frames);
        v.outFrames += got;
        // The converter starts again from the sound's frame that the mixer frames stand for.
        const std::int64_t at = v.outFrames * v.hertz / kMixerHertz;
        v.pos = v.loop ? at % v.length : std::min<std::int64_t>(at, v.length);
        Resampler& r = *v.resampler;
        src_reset(r.state);
        r.used = r.held = 0;
        r.fedAll = !v.loop && v.pos == v.length;
    } else if (v.loop) {
        const std::int64_t at = v.pos + frames;
        v.passes += at / v.length;
        v.pos = at % v.length;
    } else {
        got = std::min<std::int64_t>(frames, v.length - v.pos);
        v.pos += got;
    }
    notePlayed(v);
    return got;
}

void Mixer::spread(const float* in, int channels, float* out, int frames) {
    for (int i = 0; i < frames; ++i) {
        out[2 * i] = in[std::size_t(i) * channels];
        out[2 * i + 1] = in[std::size_t(i) * channels + channels - 1];
    }
}

int Mixer::renderDirect(Voice& v, float* out, int frames) {
    const std::int16_t* d = v.pcm.get();
    const int c = v.channels;
    int done = 0;
    while (done < frames && v.pos < v.length) {
        const int take = int(std::min<std::int64_t>(frames - done, v.length - v.pos));
        for (int i = 0; i < take; ++i) {
            const std::int16_t* f = d + (v.pos + i) * c;
            out[2 * (done + i)] = f[0];
            out[2 * (done + i) + 1] = f[c - 1];
        }
        done += take;
        v.pos += take;
        if (v.pos == v.length && v.loop) {
            v.pos = 0;
            ++v.passes;
        }
    }
    return done;
}

int Mixer::renderResampled(Voice& v, float* out, int frames) {
    Resampler& r = *v.resampler;
    const int c = v.channels;
    r.out.resize(std::size_t(frames) * c);
    int done = 0;
    while (done < frames) {
        if (r.used == r.held && !r.fedAll) feed(v);
        SRC_DATA d{};
        d.data_in = r.in.data() + r.used * c;
        d.input_frames = r.held - r.used;
        d.data_out = r.out.data();
        d.output_frames = frames - done;
        d.end_of_input = r.fedAll ? 1 : 0;
        d.src_ratio = r.ratio;
        if (src_process(r.state, &d) != 0) break;
        r.used += d.input_frames_used;
        spread(r.out.data(), c, out + 2 * done, int(d.output_frames_gen));
        done += int(d.output_frames_gen);
        if (r.fedAll && d.output_frames_gen == 0 && d.input_frames_used == 0) break;
    }
    v.outFrames += done;
    return done;
}

void Mixer::feed(Voice& v) {
    Resampler& r = *v.resampler;
    const int c = v.channels;
    const std::int16_t* d = v.pcm.get();
    long n = 0;
    for (; n < Resampler::kFeedFrames; ++n) {
        if (v.pos == v.length) {
            if (!v.loop) break;
            v.pos = 0;
        }
        for (int k = 0; k < c; ++k) r.in[std::size_t(n) * c + k] = float(d[v.pos * c + k]);
        ++v.pos;
    }
    r.used = 0;
    r.held = n;
    r.fedAll = !v.loop && v.pos == v.length;
}

Mixer& mixer() {
    // Never destroyed: the audio thread may still call in while the program exits.
    static Mixer* m = new Mixer;
    return *m;
}

namespace {

void audioCallback(void* user, Uint8* stream, int len) {
    static_cast<Mixer*>(user)->mix(reinterpret_cast<std::int16_t*>(stream), len / 4);
}

} // namespace

bool Mixer::openWithCurrentDriver() {
    SDL_AudioSpec want{}, have{};
    want.freq = kMixerHertz;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024; // about 23 ms: the music clock leads what is heard by at most this
    want.callback = audioCallback;
    want.userdata = this;
    {
        const QuietAlsaProbe quiet;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (device == 0) return false;
    bufferFrames = have.samples;
    const char* name = SDL_GetCurrentAudioDriver();
    driver = name ? name : "";
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void Mixer::startSilent(const std::string& why) {
    if (!why.empty()) Warning("Sound is off: " + why);
    silentDevice = true;
    silentSince_ = ClockNowMs();
    silentMixed_ = 0;
    driver = "dummy";
}

void Mixer::openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        // A driver named in SDL_AUDIODRIVER that does not exist, or none that starts.
        startSilent(std::string("no sound driver (") + SDL_GetError() + ")");
        return;
    }
    holdsSubsystem = true;
    const char* name = SDL_GetCurrentAudioDriver();
    if (name && std::strcmp(name, "dummy") == 0) {
        // Asked for by name: silence is what was wanted, and it keeps time on the clock.
        closeDevice();
        startSilent("");
        return;
    }
    if (openWithCurrentDriver()) return;
    const std::string why = std::string("no sound device (") + SDL_GetError() + ")";
    closeDevice();
    startSilent(why);
}

void Mixer::closeDevice() {
    if (device != 0) SDL_CloseAudioDevice(device); // waits for a running callback to return
    if (holdsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device = 0;
    holdsSubsystem = false;
    silentDevice = false;
    bufferFrames = 0;
    driver.clear();
}

} // namespace audiomix

using audiomix::Mixer;
using audiomix::mixer;

void SetAudioOutputByHand(bool byHand) {
    Mixer& m = mixer();
    m.closeDevice();
    m.stopAll();
    m.virtualDevice = byHand;
}

std::vector<std::int16_t> MixAudioFrames(int frames) {
    Mixer& m = mixer();
    if (!m.virtualDevice || frames <= 0) return {};
    std::vector<std::int16_t> out(std::size_t(frames) * 2);
    m.mix(out.data(), frames);
    return out;
}

std::string AudioDriverName() {
    const Mixer& m = mixer();
    if (m.virtualDevice) return "virtual";
    return m.device != 0 || m.silentDevice ? m.driver : std::string();
}

int AudioDeviceBufferFrames() {
    return mixer().bufferFrames;
}
