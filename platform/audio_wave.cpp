// WAVE files, read through SDL once their data chunk is checked against the file's length.
#include "platform/audio_files.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>

namespace audiofile {

// A WAVE file read through SDL, its samples converted to 16-bit little-endian at the file's
// rate, one or two channels (more are mixed down to two), or null with the reason in `why`.
AudioSampleRef loadWaveSound(const std::vector<std::uint8_t>& bytes, std::string& why) {
    // A data chunk that states more bytes than the file holds is a file cut short, which SDL
    // would play up to where it ends.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const auto word = [&](std::size_t i) {
            return std::uint32_t(bytes[i]) | std::uint32_t(bytes[i + 1]) << 8 |
                   std::uint32_t(bytes[i + 2]) << 16 | std::uint32_t(bytes[i + 3]) << 24;
        };
        const std::uint32_t size = word(at + 4);
        const std::size_t left = bytes.size() - at - 8;
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            if (size > left) {
                why = "is cut short: its data chunk states " + std::to_string(size) +
                      " bytes and the file holds " + std::to_string(left);
                return nullptr;
            }
            break;
        }
        if (size >= left) break; // SDL names what is wrong
        at += 8 + std::size_t(size) + (size & 1);
    }

    SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!in || !SDL_LoadWAV_RW(in, 1, &spec, &data, &length)) {
        why = std::string("is not a readable WAVE file (") + SDL_GetError() + ")";
        return nullptr;
    }
    const std::unique_ptr<Uint8, void (*)(Uint8*)> held(data, SDL_FreeWAV);
    if (spec.channels == 0) {
        why = "states no channels";
        return nullptr;
    }
    if (!rateAllowed(spec.freq)) {
        why = rateOutside(spec.freq);
        return nullptr;
    }
    const int channels = spec.channels == 1 ? 1 : 2;
    std::shared_ptr<std::vector<std::uint8_t>> store;
    if ((spec.format == AUDIO_U8 || spec.format == AUDIO_S16LSB) && spec.channels <= 2) {
        // 8 and 16 bits as the sample formats of the same width play them (readValue).
        const int format = spec.format == AUDIO_U8 ? SF_MONO8 : SF_MONO16LE;
        const std::size_t values = length / std::size_t(BytesPerSample(format));
        store = std::make_shared<std::vector<std::uint8_t>>(values * 2);
        for (std::size_t i = 0; i < values; ++i) {
            const std::int16_t v =
                readValue(data + i * std::size_t(BytesPerSample(format)), format);
            (*store)[2 * i] = std::uint8_t(std::uint16_t(v));
            (*store)[2 * i + 1] = std::uint8_t(std::uint16_t(v) >> 8);
        }
    } else {
        // Any other encoding (float, 24 and 32 bits, big-endian, more than two channels)
        // through SDL's converter.
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16LSB,
                              Uint8(channels), spec.freq) < 0) {
            why = std::string("cannot be converted (") + SDL_GetError() + ")";
            return nullptr;
        }
        const int mult = std::max(cvt.len_mult, 1);
        cvt.len = int(std::min<Uint32>(length, Uint32(INT_MAX / mult)));
        store =
            std::make_shared<std::vector<std::uint8_t>>(std::size_t(cvt.len) * std::size_t(mult));
        if (cvt.len > 0) std::memcpy(store->data(), data, std::size_t(cvt.len));
        cvt.buf = store->data();
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
            why = std::string("cannot be converted (") + SDL_GetError() + ")";
            return nullptr;
        }
        store->resize(std::size_t(cvt.needed ? cvt.len_cvt : cvt.len));
    }
    store->resize(store->size() - store->size() % std::size_t(2 * channels));
    return makeSample(std::move(store), channels, spec.freq);
}

bool isWaveFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    if (!in.read(head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    in.seekg(0);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace audiofile
