// The mixer behind the channels: each channel's voice, summed to 16-bit stereo at kMixerHertz on
// the sound device's thread, on the main thread on the program's clock when there is no device,
// or on demand through the virtual device. The mixing and the device are in audio_mixer.cpp;
// the channel commands (audio.cpp) start, change and stop voices through what is declared here.
// Internal to the platform.
#pragma once

#include "platform/audio.h"
#include "platform/audio_class.h"

#include <SDL.h>
#include <samplerate.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace audiomix {

// A sound at another rate than the mixer's, on its way through the band-limited resampler: the
// converter's state and the sound's frames fed to it as floats, a block at a time.
struct Resampler {
    static constexpr int kFeedFrames = 1024;

    SRC_STATE* state = nullptr;
    double ratio = 1.0;      // output frames per frame of the sound
    std::vector<float> in;   // fed frames, interleaved as the sound's
    long used = 0, held = 0; // frames of `in` the converter has taken, and holds in all
    bool fedAll = false;     // the sound's last frame has been fed (a sound that does not repeat)
    std::vector<float> out;  // converted frames, interleaved as the sound's

    Resampler(int channels, int hertz) {
        int error = 0;
        state = src_new(SRC_SINC_MEDIUM_QUALITY, channels, &error);
        ratio = double(kMixerHertz) / hertz;
        in.resize(std::size_t(kFeedFrames) * channels);
    }
    ~Resampler() {
        if (state) src_delete(state);
    }
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;
};

} // namespace audiomix

// Mixer state of one channel. The sound data and the fields above `pos` are fixed once the
// voice is published to the mixer (the resampler's insides excepted). The resampler's state and
// the fields from `pos` to the atomics belong to whichever thread mixes (the audio callback; the
// main thread on the silent device; the caller of MixAudioFrames on the virtual device; never two
// at once). The atomics are how the main thread and the mixer talk.
struct TChannel::Voice {
    std::shared_ptr<const std::int16_t> pcm;
    int length = 0;
    int channels = 1;
    int hertz = kMixerHertz;
    bool loop = false;
    bool fadeIn = false; // took over a channel whose sound was heard: starts silent, ramps up
    std::unique_ptr<audiomix::Resampler> resampler; // null at the mixer's rate

    std::int64_t pos = 0;       // next frame of the sound to mix, or to feed the resampler
    std::int64_t passes = 0;    // completed passes of a repeating sound (at the mixer's rate)
    std::int64_t outFrames = 0; // mixer frames made of it (at another rate)
    bool started = false;       // mixed at least once
    float gain = 1.0f;          // the volume the last frame was mixed at
    float target = 1.0f;        // the volume the ramp under way ends at
    float rampStep = 0.0f;      // gain added per frame while a ramp is under way
    int rampLeft = 0;           // frames left of the ramp under way

    std::atomic<std::int64_t> played{0}; // whole frames of the sound played, all passes
    std::atomic<bool> active{true};      // in the mix: false once ended, or faded out if stopped
    std::atomic<bool> stopped{false};    // stopped (or replaced): fading out, then out of the mix
    std::atomic<bool> heard{false};      // some of it has been mixed
    std::atomic<bool> paused{false};
    std::atomic<float> volume{1.0f};
};

namespace audiomix {

using Voice = TChannel::Voice;

class Mixer {
  public:
    // Main-thread side.
    bool virtualDevice = false;
    bool silentDevice = false; // no device: the mix follows the program's clock (followClock)
    SDL_AudioDeviceID device = 0;
    bool holdsSubsystem = false; // this mixer holds a reference on SDL's audio subsystem
    int bufferFrames = 0;
    std::string driver;

    // Drops finished voices, and stopped ones that have faded out, from the mix list, then
    // adds `voice` if given.
    void prune(std::shared_ptr<Voice> voice = nullptr);
    void stopAll();

    // Mixing side: fills `frames` interleaved stereo frames.
    void mix(std::int16_t* out, int frames);

    // The silent device: moves every voice on by the frames the program's clock has moved on
    // by since the device opened, so that channels advance in step with it. Nothing is mixed:
    // each voice's place, passes, ramps and end are worked out as mixing would leave them.
    void followClock();

    // Opens the sound device, or else the silent device (saying why through Warning).
    void openDevice();
    void closeDevice();

  private:
    std::mutex lock_; // guards voices_ only, held for short copies
    std::vector<std::shared_ptr<Voice>> voices_;
    std::vector<std::shared_ptr<Voice>> snapshot_; // mixing side only
    std::vector<float> accum_;                     // mixing side only
    std::vector<float> voiceOut_;                  // mixing side only: one voice's frames
    double silentSince_ = 0;                       // the silent device's start, clock ms
    std::int64_t silentMixed_ = 0;                 // frames it has moved on by

    bool openWithCurrentDriver();
    void startSilent(const std::string& why);

    // The volume the voice heads for now: 0 while it is paused or stopped.
    static float wanted(const Voice& v);
    // One turn of a voice over the next frames of the mix, heard (mixVoice) or not (skipVoice):
    // beginTurn starts a ramp toward the volume wanted and says how many frames the voice
    // plays (a voice fading to silence, only to the end of its ramp); endTurn, given how many
    // it played, takes out of the mix a voice that ended or faded out when stopped.
    struct Turn {
        std::int64_t frames = 0;
        bool silencing = false;
    };
    static Turn beginTurn(Voice& v, std::int64_t frames);
    static void endTurn(Voice& v, const Turn& turn, std::int64_t got);
    void mixVoice(Voice& v, int frames);
    static void skipVoice(Voice& v, std::int64_t frames);
    // The mixer frame that stands for the last frame of a sound at another rate: the sound's
    // length times 44,100 over its rate, rounded up.
    static std::int64_t lastMixerFrame(const Voice& v);
    // Records in `played` the sound's frames the voice has played.
    static void notePlayed(Voice& v);
    // The voice's next `frames` frames as stereo floats at the mixer's rate; fewer when a sound
    // that does not repeat ends. Updates what the voice has played.
    int render(Voice& v, float* out, int frames);
    // The same frames passed over unheard: the voice's place moves on as render would move it
    // (a repeating sound's passes counted, a sound that does not repeat stopping at its end)
    // with nothing rendered. Returns the frames passed over.
    static std::int64_t skip(Voice& v, std::int64_t frames);
    static void spread(const float* in, int channels, float* out, int frames);
    // A sound at the mixer's rate, frame for frame.
    static int renderDirect(Voice& v, float* out, int frames);
    // A sound at another rate, through its resampler, fed a block of the sound's frames at a
    // time (round and round for one that repeats, so the joins are filtered as the rest).
    int renderResampled(Voice& v, float* out, int frames);
    static void feed(Voice& v);
};

// The one mixer of the process.
Mixer& mixer();

} // namespace audiomix
