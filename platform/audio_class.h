// The classes of the audio layer's samples, sounds and channels, for the platform's audio
// modules. Programs hold them through their handles and ask through the queries of
// platform/audio.h.
#pragma once

#include "platform/audio.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Sample frames in memory: `length` frames of `format` at `hertz` frames per second,
// starting at `samples`. The memory is either owned (held by `store`) or borrowed from the
// caller (a static sample, `store` null), in which case the caller keeps it alive.
class TAudioSample {
  public:
    std::uint8_t* samples = nullptr;
    int length = 0; // frames
    int hertz = 0;
    int format = 0;
    std::shared_ptr<std::vector<std::uint8_t>> store;
};

// A sound ready for the mixer: sample frames as signed 16-bit PCM (interleaved when stereo),
// with the rate and channel count of the sample it was made of. `pcm` points at the first
// value and holds the memory alive: a copy of the sound's own, or the memory of the sample it
// shares (ShareSound); `values` counts the values there from `pcm` on.
class TSound {
  public:
    int length = 0; // frames
    int hertz = 0;
    int channels = 0; // 1 or 2
    int flags = 0;
    std::shared_ptr<const std::int16_t> pcm;
    std::size_t values = 0;
};

// One playing sound. A channel stops when StopChannel is called or when a sound that does
// not repeat reaches its end.
class TChannel {
  public:
    struct Voice;
    std::shared_ptr<Voice> voice; // mixer state, shared with the audio thread
};
