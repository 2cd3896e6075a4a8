// Sound benchmark. First the mixer on the virtual device: for a stereo tone at the mixer's rate
// (mixed frame for frame) and at other rates (through the resampler), the time to mix a second
// of it, and for tones above what the mixer's rate carries, the level left at their image:
//     mix <rate> Hz stereo: ms per second of sound median X p99 Y
//     mix <rate> Hz, <tone> Hz tone at half scale: image at <hertz> Hz X dBFS
// Then the silent device (SDL's silent driver, on the virtual clock): the time one channel
// command takes after the program left a repeating tone alone for ten minutes, at the mixer's
// rate and through the resampler:
//     silent <rate> Hz, 10 minutes left alone: StopChannel ms median X p99 Y
// Then each song file, loaded repeatedly, alternating between LoadAudioSample and a plain decode
// of the file in one pass from the start (the file reader's own loop, no checks):
//     <file>: load ms median X p99 Y
//     <file>: one pass ms median X p99 Y
//     <file>: one pass / load X
// Usage: bench_audio [repetitions [file ...]]   (default 15; with no file,
// media/musica.ogg beside the program)
#include "platform/audio.h"
#include "platform/audio_class.h"
#include "platform/display.h"
#include "platform/testing.h"
#include "tests/unit/audio_fixture.h"
#include "tests/unit/one_pass_pcm.h"
#include "tools/bench_timing.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using benchtime::Clock;
using benchtime::msSince;
using benchtime::percentile;

// Frames of the file decoded in one pass from the start; -1 when it cannot be decoded.
long long decodeOnePass(const std::string& path) {
    int channels = 0;
    const std::vector<std::uint8_t> pcm = OnePassPcm(path, &channels);
    return channels ? (long long)pcm.size() / (2LL * channels) : -1;
}

// A repeating sound of one second of a sine tone at half scale, the same on every channel.
SoundRef toneSound(int hertz, double tone, int channels) {
    std::vector<std::int16_t> pcm = Tone(hertz, hertz, std::vector<double>(channels, tone), 16384);
    return LoadSound(CreateStaticAudioSample(pcm.data(), hertz, hertz,
                                             channels == 1 ? SF_MONO16LE : SF_STEREO16LE),
                     kSoundLoop);
}

void benchMixer(int reps) {
    for (int hertz : {44100, 48000, 22050, 96000}) {
        std::vector<double> ms;
        for (int r = 0; r < reps; ++r) {
            testseam::AudioUseVirtualDevice();
            PlaySound(toneSound(hertz, 1000, 2));
            const Clock::time_point t0 = Clock::now();
            for (int done = 0; done < kMixerHertz; done += 1024) testseam::AudioAdvanceFrames(1024);
            ms.push_back(msSince(t0));
        }
        std::printf("mix %d Hz stereo: ms per second of sound median %.2f p99 %.2f\n", hertz,
                    percentile(ms, 0.5), percentile(ms, 0.99));
    }
    struct Image {
        int hertz;
        double tone;
    };
    for (const Image& c : {Image{96000, 30000}, Image{96000, 40000}, Image{48000, 23000}}) {
        testseam::AudioUseVirtualDevice();
        PlaySound(toneSound(c.hertz, c.tone, 1));
        testseam::AudioAdvanceFrames(4096);
        const double image = std::abs(std::remainder(c.tone, double(kMixerHertz)));
        std::printf("mix %d Hz, %.0f Hz tone at half scale: image at %.0f Hz %.1f dBFS\n", c.hertz,
                    c.tone, image,
                    LevelDb(testseam::AudioAdvanceFrames(32768), image, kMixerHertz));
    }
    testseam::AudioUseVirtualDevice();
}

} // namespace

void benchSilentDevice(int reps) {
    for (int hertz : {44100, 48000}) {
        std::vector<double> ms;
        for (int r = 0; r < reps; ++r) {
            testseam::UseVirtualClock(true, 0.0);
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            testseam::AudioUseOutputDevice();
            const ChannelRef channel = PlaySound(toneSound(hertz, 1000, 2));
            testseam::AdvanceVirtualClock(10 * 60 * 1000.0);
            const Clock::time_point t0 = Clock::now();
            StopChannel(channel);
            ms.push_back(msSince(t0));
            testseam::AudioUseVirtualDevice();
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
            testseam::UseVirtualClock(false);
        }
        std::printf("silent %d Hz, 10 minutes left alone: StopChannel ms median %.3f p99 %.3f\n",
                    hertz, percentile(ms, 0.5), percentile(ms, 0.99));
    }
}

int main(int argc, char** argv) {
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    benchMixer(reps);
    benchSilentDevice(reps);
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) files.emplace_back(argv[i]);
    if (files.empty() && ChangeToExecutableDir()) files.emplace_back("media/musica.ogg");

    for (const std::string& file : files) {
        std::vector<double> load, onePass;
        long long loaded = 0, decoded = 0;
        for (int r = 0; r < reps; ++r) {
            Clock::time_point t0 = Clock::now();
            const AudioSampleRef sample = LoadAudioSample(file);
            load.push_back(msSince(t0));
            loaded = sample ? sample->length : -1;
            t0 = Clock::now();
            decoded = decodeOnePass(file);
            onePass.push_back(msSince(t0));
        }
        std::printf("%s: %lld frames loaded, %lld decoded in one pass\n", file.c_str(), loaded,
                    decoded);
        std::printf("%s: load ms median %.2f p99 %.2f\n", file.c_str(), percentile(load, 0.5),
                    percentile(load, 0.99));
        std::printf("%s: one pass ms median %.2f p99 %.2f\n", file.c_str(),
                    percentile(onePass, 0.5), percentile(onePass, 0.99));
        std::printf("%s: one pass / load %.2f\n", file.c_str(),
                    percentile(onePass, 0.5) / percentile(load, 0.5));
    }
    return 0;
}
