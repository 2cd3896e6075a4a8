// The sound file loaders LoadAudioSample chooses between, one file each (audio_ogg.cpp: Ogg
// Vorbis songs, their page reader and their decoding in parts; audio_wave.cpp: WAVE files
// through SDL), and what they share with the sample commands (audio.cpp). Internal to the
// platform.
#pragma once

#include "platform/audio.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audiofile {

// True for a rate from kLeastAudioHertz to kMostAudioHertz.
inline bool rateAllowed(std::int64_t hertz) {
    return hertz >= kLeastAudioHertz && hertz <= kMostAudioHertz;
}

// "states a sample rate of 1 Hz, outside the 1000 to 384000 Hz a sound may have", for messages.
std::string rateOutside(std::int64_t hertz);

// One sample value of the format as signed 16-bit.
std::int16_t readValue(const std::uint8_t* p, int format);

// A sample of 16-bit little-endian frames of `channels` channels at `hertz`, owning `store`
// (whole frames only are counted).
AudioSampleRef makeSample(std::shared_ptr<std::vector<std::uint8_t>> store, int channels,
                          int hertz);

// Whether the load is no longer wanted (see LoadAudioSample).
inline bool givenUp(const LoadGivenUp& stop) {
    return stop && stop();
}

// An Ogg Vorbis song, or null with the reason in `why`.
AudioSampleRef loadOggSong(const std::string& path, const LoadGivenUp& stop, std::string& why);

// True when the file starts as a WAVE file does; its bytes are then read whole into `bytes`.
bool isWaveFile(const std::string& path, std::vector<std::uint8_t>& bytes);
// A WAVE file read through SDL, its samples converted to 16-bit little-endian at the file's
// rate, one or two channels (more are mixed down to two), or null with the reason in `why`.
AudioSampleRef loadWaveSound(const std::vector<std::uint8_t>& bytes, std::string& why);

} // namespace audiofile
