// Samples, sounds and channels: the commands that make samples and load them (choosing the
// file's loader, audio_files.h), make sounds of them, and play them on channels through the
// mixer (audio_mixer.h).
#include "platform/audio.h"
#include "platform/audio_class.h"

#include "platform/audio_files.h"
#include "platform/audio_mixer.h"
#include "platform/error.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

using audiofile::givenUp;
using audiofile::isWaveFile;
using audiofile::loadOggSong;
using audiofile::loadWaveSound;
using audiofile::rateAllowed;
using audiofile::rateOutside;
using audiofile::readValue;
using audiomix::Mixer;
using audiomix::mixer;
using audiomix::Resampler;
using audiomix::Voice;

// Counts bytes in one frame across all its channels: 1 for 8-bit mono, 2 for 16-bit mono or 8-bit
// stereo, 4 for 16-bit stereo. The 0 for an unknown format is the test the constructors and
// validShape use to reject a format.
int BytesPerSample(int format) {
    switch (format) {
    case SF_MONO8:
        return 1;
    case SF_MONO16LE:
    case SF_MONO16BE:
    case SF_STEREO8:
        return 2;
    case SF_STEREO16LE:
    case SF_STEREO16BE:
        return 4;
    default:
        return 0;
    }
}

// Returns 0 for an unknown format, like BytesPerSample. copyValues divides by this only after
// validSample has ruled such formats out.
int ChannelsPerSample(int format) {
    switch (format) {
    case SF_MONO8:
    case SF_MONO16LE:
    case SF_MONO16BE:
        return 1;
    case SF_STEREO8:
    case SF_STEREO16LE:
    case SF_STEREO16BE:
        return 2;
    default:
        return 0;
    }
}

namespace audiofile {

// "states a sample rate of 1 Hz, outside the 1000 to 384000 Hz a sound may have", for messages.
std::string rateOutside(std::int64_t hertz) {
    return "states a sample rate of " + std::to_string(hertz) + " Hz, outside the " +
           std::to_string(kLeastAudioHertz) + " to " + std::to_string(kMostAudioHertz) +
           " Hz a sound may have";
}

// One sample value of the format as signed 16-bit.
std::int16_t readValue(const std::uint8_t* p, int format) {
    // Every format is brought to the mixer's signed 16-bit range, so copyValues can convert any
    // sample one value at a time.
    switch (format) {
    case SF_MONO8:
    case SF_STEREO8:
        // 8-bit values are unsigned around 128, so they are shifted and scaled. 255 gives 127 *
        // 256 = 32512, 128 gives 0, and 0 gives -32768.
        return std::int16_t((int(p[0]) - 128) * 256);
    case SF_MONO16BE:
    case SF_STEREO16BE:
        // Big-endian puts the high byte first. The default branch reads the little-endian formats
        // low byte first.
        return std::int16_t(std::uint16_t(p[0] << 8 | p[1]));
    default:
        return std::int16_t(std::uint16_t(p[1] << 8 | p[0]));
    }
}

// The store holds 16-bit little-endian values, so the frame count is its bytes over two per
// channel: 8000 bytes of stereo make 2000 frames. `samples` points into the store the sample keeps
// alive, and the format follows the channel count alone.
AudioSampleRef makeSample(std::shared_ptr<std::vector<std::uint8_t>> store, int channels,
                          int hertz) {
    auto sample = std::make_shared<TAudioSample>();
    sample->length = int(store->size() / std::size_t(2 * channels));
    sample->store = std::move(store);
    sample->samples = sample->store->data();
    sample->hertz = hertz;
    sample->format = channels == 1 ? SF_MONO16LE : SF_STEREO16LE;
    return sample;
}

} // namespace audiofile

namespace {

// Validity of a sample's shape: a non-negative length, an allowed rate and a known format.
bool validShape(int length, int hertz, int format) {
    return length >= 0 && rateAllowed(hertz) && BytesPerSample(format) > 0;
}

// Says why a sample of `length` frames of `format` is not made, or "" when it may be.
std::string sampleTooLarge(std::int64_t length, int format) {
    // Worked in 64 bits so a large length cannot overflow. INT_MAX frames of SF_STEREO16LE give
    // 8589934588 bytes, above kMostAudioBytes, so a reason comes back.
    const std::int64_t bytes = length * BytesPerSample(format);
    if (bytes <= kMostAudioBytes) return "";
    return "of " + std::to_string(length) + " frames (" + std::to_string(bytes) +
           " bytes) is larger than the " + std::to_string(kMostAudioBytes) +
           " bytes a sample may take";
}

// Names a sample that is not made through Warning; null to return.
AudioSampleRef refuseSample(const std::string& why) {
    Warning("Sound sample " + why + ": not made");
    return nullptr;
}

} // namespace

AudioSampleRef CreateAudioSample(int length, int hertz, int format) {
    // An unknown format or negative length fails silently; only the rate, size and memory refusals
    // below warn.
    if (BytesPerSample(format) == 0 || length < 0) return nullptr;
    if (!rateAllowed(hertz)) return refuseSample(rateOutside(hertz));
    if (const std::string why = sampleTooLarge(length, format); !why.empty())
        return refuseSample(why);
    auto sample = std::make_shared<TAudioSample>();
    try {
        // The vector value-initialises its bytes, which is what gives a new sample zeroed memory.
        sample->store = std::make_shared<std::vector<std::uint8_t>>(
            std::size_t(length) * std::size_t(BytesPerSample(format)));
    } catch (const std::bad_alloc&) {
        return refuseSample("of " + std::to_string(length) +
                            " frames is larger than the memory there is");
    }
    sample->samples = sample->store->data();
    sample->length = length;
    sample->hertz = hertz;
    sample->format = format;
    return sample;
}

// `store` stays empty here, which is how ShareSound tells caller-owned memory from the sample's
// own and copies instead of sharing. No size limit applies until a sound is made.
AudioSampleRef CreateStaticAudioSample(void* samples, int length, int hertz, int format) {
    if (BytesPerSample(format) == 0 || length < 0 || (!samples && length > 0)) return nullptr;
    if (!rateAllowed(hertz)) return refuseSample(rateOutside(hertz));
    auto sample = std::make_shared<TAudioSample>();
    sample->samples = static_cast<std::uint8_t*>(samples);
    sample->length = length;
    sample->hertz = hertz;
    sample->format = format;
    return sample;
}

AudioSampleRef LoadAudioSample(const std::string& path, const LoadGivenUp& stop) {
    std::string why;
    AudioSampleRef sample;
    try {
        std::vector<std::uint8_t> wave;
        // isWaveFile fills `wave` when the file is a WAVE file; any other file is tried as Ogg
        // Vorbis with the stop test passed on.
        sample = isWaveFile(path, wave) ? loadWaveSound(wave, why) : loadOggSong(path, stop, why);
    } catch (const std::bad_alloc&) {
        why = "is too large for the memory there is";
        sample = nullptr;
    }
    // Checked after loading, so a load given up on returns null even when a sample came back, and
    // no warning is given.
    if (givenUp(stop)) return nullptr; // given up on, not refused: nothing to say
    if (!sample) Warning("Sound " + path + " " + why + ": not loaded");
    return sample;
}

namespace {

// A null frame pointer is allowed only for an empty sample.
bool validSample(const AudioSampleRef& sample) {
    return sample && validShape(sample->length, sample->hertz, sample->format) &&
           (sample->samples || sample->length == 0);
}

// Only 16-bit little-endian data on a little-endian machine already holds the mixer's int16 values
// byte for byte, so it can be copied or shared without conversion.
bool mixerFormat(const TAudioSample& sample) {
    return std::endian::native == std::endian::little &&
           (sample.format == SF_MONO16LE || sample.format == SF_STEREO16LE);
}

// A sound of `frames` frames of the valid sample from frame `first` on, its values as given.
SoundRef makeSound(const TAudioSample& sample, int frames, int flags,
                   std::shared_ptr<const std::int16_t> pcm) {
    // `values` counts individual 16-bit values, frames times channels, which PlaySound checks
    // against the length.
    auto sound = std::make_shared<TSound>();
    sound->length = frames;
    sound->hertz = sample.hertz;
    sound->channels = ChannelsPerSample(sample.format);
    sound->flags = flags;
    sound->values = std::size_t(frames) * sound->channels;
    sound->pcm = std::move(pcm);
    return sound;
}

// The frames of the sample as 16-bit values.
SoundRef copyValues(const TAudioSample& sample, int first, int frames, int flags) {
    const int channels = ChannelsPerSample(sample.format);
    // Bytes per single channel value, for example 4 / 2 = 2 for SF_STEREO16LE and 2 / 2 = 1 for
    // SF_STEREO8, the step between values in the conversion loop.
    const int bytes = BytesPerSample(sample.format) / channels;
    const std::uint8_t* from = sample.samples + std::size_t(first) * BytesPerSample(sample.format);
    const std::size_t values = std::size_t(frames) * channels;
    const bool aligned = reinterpret_cast<std::uintptr_t>(from) % alignof(std::int16_t) == 0;
    std::shared_ptr<std::vector<std::int16_t>> pcm;
    // Three paths. An aligned mixer-format range is copied straight into the vector, and an
    // unaligned one is copied with memcpy into zeroed storage. Anything else, including zero
    // values, is converted value by value through readValue.
    if (mixerFormat(sample) && aligned && values > 0) {
        // Copied in one pass, without zeroing the memory first.
        const auto* begin = reinterpret_cast<const std::int16_t*>(from);
        pcm = std::make_shared<std::vector<std::int16_t>>(begin, begin + values);
    } else if (mixerFormat(sample) && values > 0) {
        pcm = std::make_shared<std::vector<std::int16_t>>(values);
        std::memcpy(pcm->data(), from, values * sizeof(std::int16_t));
    } else {
        pcm = std::make_shared<std::vector<std::int16_t>>(values);
        for (std::size_t i = 0; i < values; ++i)
            (*pcm)[i] = readValue(from + i * bytes, sample.format);
    }
    const std::int16_t* data = pcm->data();
    // The aliasing shared_ptr owns the vector but points at its first value, so the sound keeps
    // the copy alive through `pcm`.
    return makeSound(sample, frames, flags, std::shared_ptr<const std::int16_t>(pcm, data));
}

// The same with a copy of the frames; null, named through Warning, when the copy would take
// more than kMostAudioBytes or more memory than there is.
SoundRef copySound(const TAudioSample& sample, int first, int frames, int flags) {
    const int channels = ChannelsPerSample(sample.format);
    // The limit is tested on the 16-bit copy, not the source. An SF_MONO8 sample of 1.5 billion
    // frames takes 1.5 GB, but its copy would take 3 GB and is refused.
    if (const std::string why = sampleTooLarge(frames, channels == 1 ? SF_MONO16LE : SF_STEREO16LE);
        !why.empty()) {
        Warning("Sound " + why + ": not made");
        return nullptr;
    }
    try {
        return copyValues(sample, first, frames, flags);
    } catch (const std::bad_alloc&) {
        Warning("Sound of " + std::to_string(frames) +
                " frames is larger than the memory there is: not made");
        return nullptr;
    }
}

} // namespace

SoundRef LoadSound(const AudioSampleRef& sample, int flags) {
    if (!validSample(sample)) return nullptr;
    return copySound(*sample, 0, sample->length, flags);
}

SoundRef ShareSound(const AudioSampleRef& sample, int first, int frames, int flags) {
    if (!validSample(sample)) return nullptr;
    // Clipped in order, first then frames. With a length of 100, first 120 becomes 100 and frames
    // becomes 0; first 40 with frames 500 becomes 60 frames.
    first = std::clamp(first, 0, sample->length);
    frames = std::clamp(frames, 0, sample->length - first);
    const std::uint8_t* from =
        sample->samples + std::size_t(first) * BytesPerSample(sample->format);
    const bool aligned = reinterpret_cast<std::uintptr_t>(from) % alignof(std::int16_t) == 0;
    // Shares only memory the sample owns, already in mixer format, aligned for int16 and
    // non-empty. Every other case falls back to a copy.
    if (!sample->store || !mixerFormat(*sample) || !aligned || frames == 0)
        return copySound(*sample, first, frames, flags);
    // Aliasing the store keeps the sample's memory alive as long as the sound, while pointing at
    // frame `first`.
    return makeSound(*sample, frames, flags,
                     std::shared_ptr<const std::int16_t>(
                         sample->store, reinterpret_cast<const std::int16_t*>(from)));
}

SoundRef LoadSound(const std::string& path, int flags) {
    return LoadSound(LoadAudioSample(path), flags);
}

ChannelRef PlaySound(const SoundRef& sound, const ChannelRef& channel) {
    // Rejects sounds whose values cannot cover length times channels, so the mixer never reads
    // past `pcm`.
    if (!sound || (!sound->pcm && sound->length != 0) || sound->length < 0 ||
        (sound->channels != 1 && sound->channels != 2) ||
        sound->values < std::size_t(sound->length) * sound->channels)
        return nullptr;
    if (!rateAllowed(sound->hertz)) {
        Warning("Sound " + rateOutside(sound->hertz) + ": not played");
        return nullptr;
    }

    Mixer& m = mixer();
    // The device is opened lazily, only when neither the virtual device, the silent device nor a
    // real device is there yet.
    if (!m.virtualDevice && !m.silentDevice && m.device == 0) m.openDevice();
    // Brings the silent device up to the clock first, so the change below lands at the present
    // moment.
    m.followClock();

    auto voice = std::make_shared<Voice>();
    voice->pcm = sound->pcm;
    voice->length = sound->length;
    voice->channels = sound->channels;
    voice->hertz = sound->hertz;
    voice->loop = (sound->flags & kSoundLoop) != 0;
    if (sound->hertz != kMixerHertz && sound->length > 0) {
        voice->resampler = std::make_unique<Resampler>(sound->channels, sound->hertz);
        // A resampler that failed to set up returns null before any channel is touched, so a given
        // channel keeps its old sound.
        if (!voice->resampler->state) return nullptr;
    }
    // An empty sound's voice starts inactive, so ChannelPlaying reads 0 for it at once.
    voice->active.store(sound->length > 0);

    ChannelRef result = channel ? channel : std::make_shared<TChannel>();
    if (result->voice) {
        Voice& old = *result->voice;
        voice->volume.store(old.volume.load());
        // What is heard now fades out while the new sound fades in.
        voice->fadeIn = old.heard.load() && old.active.load() && !old.stopped.load();
        old.stopped.store(true);
    }
    result->voice = voice;
    // The new voice is passed to the mixer through prune once the channel points at it.
    m.prune(std::move(voice));
    return result;
}

int ChannelPlaying(const ChannelRef& channel) {
    if (!channel || !channel->voice) return 0;
    mixer().followClock();
    const Voice& v = *channel->voice;
    // The acquire load on `active` pairs with the audio thread's store when a sound ends.
    if (v.stopped.load() || !v.active.load(std::memory_order_acquire)) return 0;
    const std::int64_t played = v.played.load(std::memory_order_relaxed);
    // Adds one so a channel that has not played a frame yet still reads 1, and saturates: played =
    // INT_MAX - 1 gives INT_MAX, as does anything larger.
    return played >= INT_MAX ? INT_MAX : int(played + 1);
}

namespace {
// The channel's voice, with the silent device brought up to the clock first so that a change
// lands at its moment; null for a null channel or one that never played.
Voice* voiceNow(const ChannelRef& channel) {
    if (!channel || !channel->voice) return nullptr;
    mixer().followClock();
    return channel->voice.get();
}
} // namespace

void StopChannel(const ChannelRef& channel) {
    if (Voice* v = voiceNow(channel)) {
        // Setting `stopped` makes ChannelPlaying read 0 at once. The audible fade is left to the
        // mixer.
        v->stopped.store(true);
        mixer().prune();
    }
}

void SetChannelVolume(const ChannelRef& channel, float volume) {
    if (!std::isfinite(volume)) return; // the channel keeps the volume it has
    // Negative volumes are stored as 0.
    if (Voice* v = voiceNow(channel)) v->volume.store(std::max(volume, 0.0f));
}

void PauseChannel(const ChannelRef& channel) {
    if (Voice* v = voiceNow(channel)) v->paused.store(true);
}

void ResumeChannel(const ChannelRef& channel) {
    if (Voice* v = voiceNow(channel)) v->paused.store(false);
}

// The three getters read 0 for a null handle, so they can be called on a failed create or load.
int AudioSampleLength(const AudioSampleRef& sample) {
    return sample ? sample->length : 0;
}

int AudioSampleHertz(const AudioSampleRef& sample) {
    return sample ? sample->hertz : 0;
}

int AudioSampleFormat(const AudioSampleRef& sample) {
    return sample ? sample->format : 0;
}
