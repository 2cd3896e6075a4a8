#include "platform/audio.h"

#include "audio_fixture.h"
#include "one_pass_pcm.h"
#include "platform/audio_class.h"
#include "platform/testing.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

#include <vorbis/vorbisfile.h>

namespace {

// The mixer driven by hand (the silent device's tests drive it through the virtual clock).
class AudioTest : public testing::Test {
  protected:
    void SetUp() override { testseam::AudioUseVirtualDevice(); }
    void TearDown() override { testseam::AudioUseVirtualDevice(); }
};

// A sound made of 16-bit values, mono or interleaved stereo.
SoundRef MakeSound(std::vector<std::int16_t> values, int channels, int hertz, int flags = 0) {
    auto sample = CreateStaticAudioSample(values.data(), int(values.size()) / channels, hertz,
                                          channels == 1 ? SF_MONO16LE : SF_STEREO16LE);
    return LoadSound(sample, flags);
}

SoundRef Constant(std::int16_t value, int frames = 64) {
    return MakeSound(std::vector<std::int16_t>(frames, value), 1, kMixerHertz);
}

// Encodes the PCM as an Ogg file and decodes it back. The decoded sample must come back as
// 16-bit PCM with the channels, rate and length of the original.
AudioSampleRef EncodeAndDecode(const std::vector<std::int16_t>& pcm, int channels, int hertz) {
    TempFile file("roundtrip.ogg");
    if (!EncodeOgg(file.path(), pcm, channels, hertz)) {
        ADD_FAILURE() << "cannot encode the fixture";
        return nullptr;
    }
    AudioSampleRef sample = LoadAudioSample(file.path());
    if (!sample) {
        ADD_FAILURE() << "cannot decode the fixture";
        return nullptr;
    }
    EXPECT_EQ(sample->format, channels == 1 ? SF_MONO16LE : SF_STEREO16LE);
    EXPECT_EQ(sample->hertz, hertz);
    EXPECT_EQ(sample->length, int(pcm.size()) / channels);
    return sample;
}

// The root mean square of the left channel, in dB of full scale (a full-scale sine reads -3).
double RmsDb(const std::vector<std::int16_t>& stereo) {
    double sum = 0;
    for (std::size_t i = 0; i < stereo.size(); i += 2) sum += double(stereo[i]) * stereo[i];
    return 10 * std::log10(sum / double(stereo.size() / 2) / (32768.0 * 32768.0) + 1e-24);
}

// The largest step between neighbouring frames of the left channel.
int LargestStep(const std::vector<std::int16_t>& stereo) {
    int most = 0;
    for (std::size_t i = 2; i < stereo.size(); i += 2)
        most = std::max(most, std::abs(stereo[i] - stereo[i - 2]));
    return most;
}

std::vector<std::int16_t> Ramp(int frames, int step) {
    std::vector<std::int16_t> v(frames);
    for (int i = 0; i < frames; ++i) v[i] = std::int16_t(i * step);
    return v;
}

} // namespace

TEST_F(AudioTest, EveryFormatMixesAsSigned16BitStereo) {
    struct Case {
        int format;
        std::vector<std::uint8_t> bytes; // two frames
        std::int16_t l0, r0, l1, r1;
    };
    const Case cases[] = {
        {SF_MONO8, {192, 64}, 16384, 16384, -16384, -16384},
        {SF_MONO16LE, {0x00, 0x40, 0x00, 0xC0}, 16384, 16384, -16384, -16384},
        {SF_MONO16BE, {0x40, 0x00, 0xC0, 0x00}, 16384, 16384, -16384, -16384},
        {SF_STEREO8, {192, 64, 64, 192}, 16384, -16384, -16384, 16384},
        {SF_STEREO16LE,
         {0x00, 0x40, 0x00, 0xC0, 0x00, 0xC0, 0x00, 0x40},
         16384,
         -16384,
         -16384,
         16384},
        {SF_STEREO16BE,
         {0x40, 0x00, 0xC0, 0x00, 0xC0, 0x00, 0x40, 0x00},
         16384,
         -16384,
         -16384,
         16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::vector<std::uint8_t> bytes = c.bytes;
        const int frames = int(bytes.size()) / BytesPerSample(c.format);
        ASSERT_EQ(frames, 2);
        SoundRef sound =
            LoadSound(CreateStaticAudioSample(bytes.data(), frames, kMixerHertz, c.format));
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->length, 2);
        EXPECT_EQ(sound->channels, ChannelsPerSample(c.format));
        ASSERT_TRUE(PlaySound(sound));
        const auto out = testseam::AudioAdvanceFrames(3);
        EXPECT_EQ(out, (std::vector<std::int16_t>{c.l0, c.r0, c.l1, c.r1, 0, 0}));
    }
    EXPECT_EQ(BytesPerSample(0), 0);
    EXPECT_EQ(BytesPerSample(7), 0);
}

TEST_F(AudioTest, InvalidSamplesAndNullHandlesAreRejectedOrIgnored) {
    std::vector<std::uint8_t> mem(64);
    EXPECT_FALSE(CreateStaticAudioSample(nullptr, 10, 44100, SF_STEREO16LE));
    EXPECT_FALSE(CreateStaticAudioSample(mem.data(), -1, 44100, SF_STEREO16LE));
    EXPECT_FALSE(CreateStaticAudioSample(mem.data(), 10, 0, SF_STEREO16LE));
    EXPECT_FALSE(CreateStaticAudioSample(mem.data(), 10, 44100, 0));
    EXPECT_FALSE(CreateStaticAudioSample(mem.data(), 10, 44100, 7));
    EXPECT_FALSE(CreateAudioSample(10, -5, SF_MONO8));
    EXPECT_FALSE(LoadSound(AudioSampleRef()));
    EXPECT_FALSE(PlaySound(nullptr));

    // A sound whose fields were changed to claim more frames than it holds does not play.
    SoundRef tampered = Constant(100, 4);
    tampered->length = 1000;
    EXPECT_FALSE(PlaySound(tampered));

    // An empty sample is valid; its sound ends at once.
    AudioSampleRef empty = CreateStaticAudioSample(nullptr, 0, 44100, SF_MONO16LE);
    ASSERT_TRUE(empty);
    ChannelRef silent = PlaySound(LoadSound(empty));
    ASSERT_TRUE(silent);
    EXPECT_EQ(ChannelPlaying(silent), 0);

    EXPECT_EQ(ChannelPlaying(nullptr), 0);
    StopChannel(nullptr);
    SetChannelVolume(nullptr, 0.5f);
    PauseChannel(nullptr);
    ResumeChannel(nullptr);
    EXPECT_EQ(ChannelPlaying(std::make_shared<TChannel>()), 0);
    EXPECT_EQ(testseam::AudioAdvanceFrames(0).size(), 0u);
}

TEST_F(AudioTest, StaticSampleBorrowsMemoryAndTheSoundCopiesIt) {
    std::vector<std::int16_t> values = {1000, 2000, 3000};
    AudioSampleRef sample = CreateStaticAudioSample(values.data(), 3, 44100, SF_MONO16LE);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->samples, reinterpret_cast<std::uint8_t*>(values.data()));
    EXPECT_FALSE(sample->store);

    SoundRef sound = LoadSound(sample);
    values.assign({-1, -1, -1}); // the sound no longer depends on this memory
    PlaySound(sound);
    EXPECT_EQ(testseam::AudioAdvanceFrames(3),
              (std::vector<std::int16_t>{1000, 1000, 2000, 2000, 3000, 3000}));
}

TEST_F(AudioTest, DecodesAnOggToneAndMixesItBackUnchanged) {
    const int frames = 11025;
    const auto tone = Tone(frames, 44100, {440.0, 660.0}, 8000.0);
    AudioSampleRef sample = EncodeAndDecode(tone, 2, 44100);
    ASSERT_TRUE(sample && sample->length == frames);
    const auto* decoded = reinterpret_cast<const std::int16_t*>(sample->samples);

    // Lossy, but close to the tone on each channel (channels not swapped).
    double err[2] = {0, 0};
    for (int i = 0; i < frames * 2; ++i) err[i % 2] += std::pow(decoded[i] - tone[i], 2.0);
    for (double e : err) EXPECT_LT(std::sqrt(e / frames), 0.02 * 8000);

    // The mixer hands the decoded frames on exactly, and the channel ends with them.
    ChannelRef channel = PlaySound(LoadSound(sample));
    std::vector<std::int16_t> mixed;
    for (int done = 0; done < frames + 1000; done += 1024) {
        const auto chunk = testseam::AudioAdvanceFrames(1024);
        mixed.insert(mixed.end(), chunk.begin(), chunk.end());
    }
    ASSERT_TRUE(std::equal(decoded, decoded + frames * 2, mixed.begin()));
    EXPECT_TRUE(
        std::all_of(mixed.begin() + frames * 2, mixed.end(), [](auto v) { return v == 0; }));
    EXPECT_EQ(ChannelPlaying(channel), 0);
}

TEST_F(AudioTest, DecodesMonoAtItsOwnRateAndResamplesItWithoutLoss) {
    const int frames = 22050;
    const auto tone = Tone(frames, 22050, {300.0}, 10000.0);
    AudioSampleRef sample = EncodeAndDecode(tone, 1, 22050);
    ASSERT_TRUE(sample && sample->length == frames);

    // A second of the tone comes out as two seconds' worth of mixer frames of the same tone at
    // the same level, on both channels, and the channel ends with it.
    ChannelRef channel = PlaySound(LoadSound(sample));
    const auto out = testseam::AudioAdvanceFrames(kMixerHertz - 100);
    EXPECT_NEAR(LevelDb(out, 300, kMixerHertz), 20 * std::log10(10000.0 / 32768), 0.1);
    for (std::size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]) << i;
    EXPECT_GT(ChannelPlaying(channel), 0);
    testseam::AudioAdvanceFrames(200);
    EXPECT_EQ(ChannelPlaying(channel), 0);
}

// Sounds at other rates go through a band-limited resampler: tones the mixer's rate can carry
// keep their level, and tones above its 22,050 Hz are filtered out instead of folding back as
// audible tones (a 30 kHz tone in a 96 kHz file came out at 14.1 kHz, -11.7 dBFS).
TEST_F(AudioTest, OtherRatesKeepTheirTonesAndLoseWhatTheMixerCannotCarry) {
    struct Case {
        int hertz;
        double tone;   // Hz, at half scale
        double passed; // its level after the mixer, dB from where it went in; nullopt: filtered
        bool filtered;
    };
    const Case cases[] = {
        {22050, 300, 0, false},   {22050, 9000, 0, false},  {11025, 4000, 0, false},
        {48000, 1000, 0, false},  {48000, 18000, 0, false}, {96000, 10000, 0, false},
        {96000, 18000, 0, false}, {96000, 30000, 0, true},  {96000, 40000, 0, true},
        {192000, 35000, 0, true}, {88200, 25000, 0, true},  {32000, 12000, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tone << " Hz at " << c.hertz);
        testseam::AudioUseVirtualDevice();
        const SoundRef sound = MakeSound(Tone(c.hertz, c.hertz, {c.tone}, 16384.0), 1, c.hertz);
        ASSERT_TRUE(PlaySound(sound));
        testseam::AudioAdvanceFrames(2048); // past the filter's start
        const auto out = testseam::AudioAdvanceFrames(32768);
        if (c.filtered) {
            // Nothing is left of it, at its image or anywhere else.
            const double image = std::abs(std::remainder(c.tone, double(kMixerHertz)));
            EXPECT_LT(LevelDb(out, image, kMixerHertz), -60.0);
            EXPECT_LT(RmsDb(out), -60.0);
            RecordProperty("image_dbfs_" + std::to_string(int(c.tone)),
                           std::to_string(LevelDb(out, image, kMixerHertz)));
        } else {
            EXPECT_NEAR(LevelDb(out, c.tone, kMixerHertz), 20 * std::log10(0.5), 0.05);
        }
    }
}

TEST_F(AudioTest, MissingOrCorruptFilesLoadAsNull) {
    TempFile good("good.ogg"), garbage("garbage.ogg"), truncated("truncated.ogg"),
        emptyFile("empty.ogg");
    ASSERT_TRUE(EncodeOgg(good.path(), Tone(4410, 44100, {440.0, 440.0}, 5000.0), 2, 44100));
    std::vector<std::uint8_t> bytes = good.read();
    ASSERT_GT(bytes.size(), 200u);
    truncated.write({bytes.begin(), bytes.begin() + 64});
    std::vector<std::uint8_t> noise(4096);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t(i * 7919 >> 3);
    garbage.write(noise);
    emptyFile.write({});

    for (const std::string& path :
         {std::string("/nonexistent/song.ogg"), std::filesystem::temp_directory_path().string(),
          garbage.path(), truncated.path(), emptyFile.path()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(LoadAudioSample(path));
        EXPECT_FALSE(LoadSound(path, kSoundLoop));
    }
    EXPECT_TRUE(LoadSound(good.path()));
}

// A chained file plays as one song only when every link has the first link's shape.
TEST_F(AudioTest, ChainedLinksMustShareChannelsAndRate) {
    // (The first link lasts a few seconds: the file reader passes over a very short first link.)
    const auto link = [](int channels, int hertz, int seconds, int serial) {
        std::vector<double> freqs(std::size_t(channels), 440.0);
        return OggBytes(Tone(hertz * seconds, hertz, freqs, 5000.0), channels, hertz, 0.1f, serial);
    };
    const auto chain = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool loads;
    };
    const Case cases[] = {
        {"same shape", chain(link(2, 44100, 4, 1), link(2, 44100, 1, 2)), true},
        {"rate changes", chain(link(2, 44100, 4, 1), link(2, 22050, 1, 2)), false},
        {"channels change", chain(link(2, 44100, 4, 1), link(1, 44100, 1, 2)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file("chained.ogg");
        ASSERT_TRUE(WriteBytes(file.path(), c.bytes));
        const AudioSampleRef sample = LoadAudioSample(file.path());
        EXPECT_EQ(sample != nullptr, c.loads);
        EXPECT_EQ(ProbeAudioFile(file.path()).empty(), c.loads) << ProbeAudioFile(file.path());
        if (sample) {
            EXPECT_EQ(sample->length, 5 * 44100);
        }
    }
}

// What loading a file gave, and what it wrote to the error stream.
struct Loaded {
    AudioSampleRef sample;
    std::string warning;
};
Loaded LoadNoting(const std::string& path) {
    testseam::ForgetWarnings();
    testing::internal::CaptureStderr();
    Loaded loaded;
    loaded.sample = LoadAudioSample(path);
    loaded.warning = testing::internal::GetCapturedStderr();
    return loaded;
}

// A song whose last page claims far more than its data holds is refused once decoded, naming
// what it holds and what it claims; the headers alone report the claim.
// (The song spans several pages: the claim is in the last, the start offset in the first.)
TEST_F(AudioTest, AClaimBeyondTheDataIsRefusedOnceDecoded) {
    std::vector<std::uint8_t> bytes =
        OggBytes(Tone(88200, 44100, {440.0, 660.0}, 5000.0), 2, 44100, 0.1f);
    ASSERT_TRUE(SetLastGranule(bytes, std::int64_t(536) << 20));
    TempFile file("claims.ogg");
    ASSERT_TRUE(WriteBytes(file.path(), bytes));

    AudioFileInfo info;
    EXPECT_EQ(ProbeAudioFile(file.path(), &info), "");
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.hertz, 44100);
    EXPECT_GT(info.claimedFrames, std::int64_t(500) << 20);

    const Loaded loaded = LoadNoting(file.path());
    EXPECT_EQ(loaded.sample, nullptr);
    EXPECT_EQ(loaded.warning.rfind("Sound " + file.path() + " decodes to 88", 0), 0u);
    EXPECT_NE(loaded.warning.find(" frames (2.0 s) of the 562036736 (12744.6 s) its last page "
                                  "states: not loaded\n"),
              std::string::npos)
        << loaded.warning;
}

// Positions are absolute: a stream may start anywhere, and two whose end pages state 8.6e18
// frames each (the file the song fuzzer found, kept as its seed huge_ends.ogg) add up past 64
// bits, which the page walk sums without overflow. Each such song is refused by name: streams
// of one page, said to start just short of 8.6e18, decode to less than their pages state (the
// file reader gives the first); streams of many pages, starting at 0, add up past any count of
// frames; one stream claims 8.6e18 frames beyond its audio.
TEST_F(AudioTest, EndPositionsSummingPastSixtyFourBitsAreRefusedByName) {
    constexpr std::int64_t kHuge = 8'600'000'000'000'000'000;
    // Noise, so that a long stream spans many pages.
    const auto link = [](int frames, int serial) {
        std::vector<std::int16_t> pcm(std::size_t(frames), 0);
        std::uint32_t x = 12345;
        for (std::int16_t& v : pcm) v = std::int16_t((x = x * 1664525u + 1013904223u) >> 18);
        return OggBytes(pcm, 1, 44100, 0.1f, serial);
    };
    // Every page that ends a stream states kHuge.
    const auto endsAtHuge = [](const std::vector<std::uint8_t>& ogg) {
        std::vector<std::vector<std::uint8_t>> pages = OggPages(ogg);
        for (auto& page : pages)
            if (page[5] & 0x04) SetOggGranule(page, kHuge);
        return JoinOggPages(std::move(pages), false);
    };
    const auto chain = [&](int frames) {
        std::vector<std::uint8_t> both = link(frames, 4), other = link(frames, 5);
        both.insert(both.end(), other.begin(), other.end());
        return endsAtHuge(both);
    };
    // One page of audio a stream: the end page is its first, and the stream starts just short
    // of kHuge. Many pages: it starts at 0 and its end page claims kHuge frames.
    const std::vector<std::uint8_t> startsLate = chain(8000), claimsHuge = chain(88200);
    ASSERT_GT(OggPages(link(88200, 4)).size(), 3u);
    ASSERT_EQ(OggPages(link(8000, 4)).size(), 3u);
    const std::string seed =
        std::string(LAPIZ_SOURCE_DIR) + "/tools/fuzz/corpus/song/huge_ends.ogg";
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes; // empty: the fuzz seed
        const char* refusal;
    } cases[] = {
        {"two streams of one page ending at 8.6e18", startsLate,
         "decodes to 8064 frames (0.2 s) of the 16128 (0.4 s) its last page states"},
        {"the fuzz seed", {}, "its last page states: not loaded\n"},
        {"two streams of many pages ending at 8.6e18", claimsHuge,
         "states an impossible length: its streams' lengths add up to more than 2^63 frames: "
         "not loaded\n"},
        {"one stream of many pages ending at 8.6e18", endsAtHuge(link(88200, 4)),
         " (2.0 s) of the 8600000000000000000 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file("huge_ends.ogg");
        ASSERT_TRUE(c.bytes.empty() || WriteBytes(file.path(), c.bytes));
        const std::string path = c.bytes.empty() ? seed : file.path();
        const Loaded loaded = LoadNoting(path);
        EXPECT_EQ(loaded.sample, nullptr);
        EXPECT_EQ(loaded.warning.rfind("Sound " + path + " ", 0), 0u) << loaded.warning;
        EXPECT_NE(loaded.warning.find(c.refusal), std::string::npos) << loaded.warning;
    }
}

// Long songs decode in parts on several threads. The PCM is that of one pass from the start
// whatever the file's positions say: where they disagree with its audio (two streams under one
// serial number one after the other, pages left out, repeated or renumbered, a first audio page
// whose position is wrong), the song decodes in one pass instead. A song whose positions start
// past 0 is as long as they say from there. A song that decodes to less or more than its last
// page states, with a gap, or cut short is refused, naming why.
TEST_F(AudioTest, SongsDecodeToTheirOnePassPcmOrAreRefused) {
    // Noise, so that the song spans many pages.
    const auto song = [](int channels, int hertz, int seconds, std::uint32_t seed) {
        std::vector<std::int16_t> pcm(std::size_t(hertz * seconds * channels));
        std::uint32_t x = seed;
        for (std::int16_t& v : pcm) v = std::int16_t((x = x * 1664525u + 1013904223u) >> 18);
        return OggBytes(pcm, channels, hertz, 0.4f);
    };
    using Bytes = std::vector<std::uint8_t>;
    const Bytes stereo = song(2, 44100, 7, 12345), other = song(2, 44100, 5, 777),
                mono = song(1, 22050, 13, 12345);
    const std::vector<Bytes> pages = OggPages(stereo);
    ASSERT_GT(pages.size(), 20u);
    ASSERT_FALSE(mono.empty());
    const auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The first page that holds audio (the header pages hold none: their position is 0).
    std::size_t firstAudio = 0;
    while (firstAudio < pages.size() && OggGranule(pages[firstAudio]) == 0) ++firstAudio;
    ASSERT_LT(firstAudio + 2, pages.size());
    const auto pageAt = [&](std::size_t n) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < n; ++i) at += pages[i].size();
        return at;
    };
    const auto edited = [&](auto edit, bool renumber) {
        std::vector<Bytes> p = pages;
        edit(p);
        return JoinOggPages(std::move(p), renumber);
    };
    const std::size_t middle = pages.size() / 2;
    const Bytes leftOut =
        edited([&](auto& p) { p.erase(p.begin() + std::ptrdiff_t(middle)); }, true);
    const Bytes repeated =
        edited([&](auto& p) { p.insert(p.begin() + std::ptrdiff_t(middle), p[middle]); }, true);
    // The page before the one that holds the song's middle frame, where a part starts,
    // repeated: the two copies end at one position, and a part put past it could start from
    // either (from the second, it would leave out the audio one pass plays twice).
    std::size_t halfway = firstAudio;
    while (OggGranule(pages[halfway]) <= 44100 * 7 / 2) ++halfway;
    const Bytes repeatedAtAPart = edited(
        [&](auto& p) { p.insert(p.begin() + std::ptrdiff_t(halfway - 1), p[halfway - 1]); }, true);
    const Bytes halved = edited(
        [&](auto& p) { SetOggGranule(p[firstAudio], OggGranule(p[firstAudio]) / 2); }, false);
    // Every audio page's position three seconds on: the stream starts at 3 s, as the format
    // allows, and holds what it held.
    const Bytes startsLater = edited(
        [&](auto& p) {
            for (std::size_t i = firstAudio; i < p.size(); ++i)
                if (OggGranule(p[i]) > 0) SetOggGranule(p[i], OggGranule(p[i]) + 44100 * 3);
        },
        false);
    // Pages from 40% to 50% of the song cut out; a page in the middle spoilt (its checksum
    // fails); a kilobyte of the first audio pages spoilt.
    Bytes cutOut = stereo;
    cutOut.erase(cutOut.begin() + std::ptrdiff_t(pageAt(pages.size() * 4 / 10)),
                 cutOut.begin() + std::ptrdiff_t(pageAt(middle)));
    Bytes spoilt = stereo;
    spoilt[pageAt(middle) + 40] ^= 0x55;
    Bytes spoiltStart = stereo;
    for (std::size_t i = 0; i < 1024; ++i)
        spoiltStart[pageAt(firstAudio) + 100 + i] = std::uint8_t(i * 7919 >> 3);
    // The last page claims less than the data holds, or more; the file cut in half.
    Bytes shortClaim = stereo, longClaim = stereo;
    ASSERT_TRUE(SetLastGranule(shortClaim, 44100 * 5));
    ASSERT_TRUE(SetLastGranule(longClaim, 44100 * 9));
    const Bytes half(stereo.begin(), stereo.begin() + std::ptrdiff_t(stereo.size() / 2));

    // The loads refused for decoding short or long end with the length the last page states.
    const char* const kShort = " (7.0 s) its last page states: not loaded\n";
    const char* const kMore = ", more than the 308700 (7.0 s) its last page states: not loaded\n";
    const struct {
        const char* what;
        Bytes bytes;
        int frames;          // the song's length when it loads (0: what one pass gives)
        bool joined;         // two streams: the decoder's overlap adds a little at the join
        const char* refusal; // what the warning says when it is refused
    } cases[] = {
        {"stereo, 44,100 Hz", stereo, 44100 * 7, false, nullptr},
        {"mono, 22,050 Hz", mono, 22050 * 13, false, nullptr},
        {"two songs under one serial number", join(stereo, other), 44100 * 12, true, nullptr},
        {"a song joined to itself", join(stereo, stereo), 44100 * 14, true, nullptr},
        // One pass plays the repeated page's audio twice: more than the positions state.
        {"a page repeated, the later ones renumbered", repeated, 0, false, kMore},
        {"the same where a part starts", repeatedAtAPart, 0, false, kMore},
        {"positions that start at 3 s", startsLater, 44100 * 7, false, nullptr},
        {"the first audio page's position halved", halved, 0, false, kShort},
        {"a page left out, the later ones renumbered", leftOut, 0, false, kShort},
        {"claims less than it holds", shortClaim, 0, false,
         " (7.0 s), more than the 220500 (5.0 s) its last page states: not loaded\n"},
        {"claims more", longClaim, 0, false,
         " (7.0 s) of the 396900 (9.0 s) its last page states: not loaded\n"},
        {"pages cut out", cutOut, 0, false, "has a gap in its data at 2."},
        {"a spoilt page", spoilt, 0, false, "has a gap in its data at 3."},
        {"the first audio pages spoilt", spoiltStart, 0, false, "has a gap in its data at 0.0 s"},
        {"cut in half", half, 0, false, "is cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file("long.ogg");
        ASSERT_TRUE(WriteBytes(file.path(), c.bytes));
        const Loaded loaded = LoadNoting(file.path());
        if (c.refusal) {
            EXPECT_EQ(loaded.sample, nullptr);
            EXPECT_EQ(loaded.warning.rfind("Sound " + file.path() + " ", 0), 0u) << loaded.warning;
            EXPECT_NE(loaded.warning.find(c.refusal), std::string::npos) << loaded.warning;
            continue;
        }
        EXPECT_EQ(loaded.warning, "");
        const std::vector<std::uint8_t> expected = OnePassPcm(file.path());
        ASSERT_FALSE(expected.empty());
        ASSERT_NE(loaded.sample, nullptr);
        const std::size_t bytes =
            std::size_t(loaded.sample->length) * BytesPerSample(loaded.sample->format);
        ASSERT_EQ(bytes, expected.size());
        EXPECT_EQ(std::memcmp(loaded.sample->samples, expected.data(), bytes), 0);
        if (c.joined) {
            EXPECT_GE(loaded.sample->length, c.frames);
            EXPECT_LT(loaded.sample->length, c.frames + 1024);
        } else if (c.frames) {
            EXPECT_EQ(loaded.sample->length, c.frames);
        }
    }
}

// A load that is given up on ends within a chunk of decoding on every thread of the load and
// returns null, warning of nothing; asked never, it decodes the song and has asked at least once
// per chunk. A long song of one stream decodes in parts, a chained one in one pass.
TEST_F(AudioTest, ALoadGivenUpOnEndsWithinAChunkAndSaysNothing) {
    constexpr int kFrames = 308700; // 7 s: four parts
    const auto song = OggBytes(Tone(kFrames, 44100, {440.0, 660.0}, 5000.0), 2, 44100, 0.1f);
    auto chained = song;
    const auto second = OggBytes(Tone(4410, 44100, {330.0, 550.0}, 5000.0), 2, 44100, 0.1f, 7);
    chained.insert(chained.end(), second.begin(), second.end());
    constexpr int kMostThreads = 4;
    constexpr int kChunkFrames = 16384 / 4; // the most one chunk of 16-bit stereo holds
    for (const auto& [name, bytes] : {std::pair{"in parts", song}, {"in one pass", chained}}) {
        SCOPED_TRACE(name);
        TempFile file("given_up.ogg");
        ASSERT_TRUE(WriteBytes(file.path(), bytes));
        for (const int after : {-1, 0, 3}) {
            SCOPED_TRACE("given up after " + std::to_string(after) + " looks (-1: never)");
            std::atomic<int> asked{0};
            const LoadGivenUp stop = [&] {
                const int before = asked.fetch_add(1);
                return after >= 0 && before >= after;
            };
            testseam::ForgetWarnings();
            testing::internal::CaptureStderr();
            const AudioSampleRef sample = LoadAudioSample(file.path(), stop);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            if (after < 0) {
                ASSERT_NE(sample, nullptr);
                EXPECT_GE(sample->length, kFrames);
                EXPECT_GE(asked, kFrames / kChunkFrames);
            } else {
                EXPECT_EQ(sample, nullptr);
                // After the look that said stop, each other thread of the load looks once
                // more at most, and the load itself twice on its way out: nowhere near one look
                // per chunk of the song.
                EXPECT_LE(asked, after + 1 + (kMostThreads - 1) + 2);
            }
        }
    }
}

// A header stating a rate no song has (1 Hz played the main song so slowly that the show
// froze at its first frame) is refused by the loader and the probe, naming the rate; the
// bounds themselves load.
TEST_F(AudioTest, ASongStatingARateOutsideTheBoundsIsRefusedNamingIt) {
    const std::vector<std::uint8_t> song = OggBytes(Tone(4410, 44100, {440.0}, 5000.0), 1, 44100);

    const std::uint32_t refused[] = {1, 999, 384001, 0x7fffffff};
    const std::uint32_t loaded[] = {1000, 384000};
    TempFile file("rate.ogg");
    for (const std::uint32_t hertz :
         {refused[0], refused[1], refused[2], refused[3], loaded[0], loaded[1]}) {
        SCOPED_TRACE(hertz);
        std::vector<std::uint8_t> bytes = song;
        ASSERT_TRUE(SetOggRate(bytes, hertz)); // the page's checksum holds
        file.write(bytes);
        testseam::ForgetWarnings();
        testing::internal::CaptureStderr();
        const AudioSampleRef sample = LoadAudioSample(file.path());
        const std::string said = testing::internal::GetCapturedStderr();
        const bool refuse = hertz < 1000 || hertz > 384000;
        if (refuse) {
            const std::string why = "states a sample rate of " + std::to_string(hertz) +
                                    " Hz, outside the 1000 to 384000 Hz a sound may have";
            EXPECT_FALSE(sample);
            EXPECT_EQ(said, "Sound " + file.path() + " " + why + ": not loaded\n");
            EXPECT_EQ(ProbeAudioFile(file.path()), why);
        } else {
            ASSERT_TRUE(sample) << said;
            EXPECT_EQ(sample->hertz, int(hertz));
            EXPECT_EQ(sample->length, 4410);
        }
    }
}

// Sample and sound constructors refuse sizes past what a sample may take before reserving or
// reading anything (CreateAudioSample(INT_MAX, 22050, SF_STEREO16LE) asked for 8 GB of zeroed
// memory), and rates outside the bounds, each with a line naming why.
TEST_F(AudioTest, OversizedSamplesAndAbsurdRatesAreRefusedNamingWhy) {
    std::vector<std::int16_t> mem(64);
    const AudioSampleRef hugeStatic =
        CreateStaticAudioSample(mem.data(), INT_MAX, 44100, SF_STEREO16LE); // borrows, so made
    ASSERT_TRUE(hugeStatic);
    SoundRef lyingRate = Constant(100, 4);
    lyingRate->hertz = 1;
    const std::string outside = " Hz, outside the 1000 to 384000 Hz a sound may have";
    const std::string limit = " is larger than the 2147483647 bytes a sample may take";
    struct Case {
        const char* name;
        std::function<bool()> made;
        std::string said;
    };
    const Case cases[] = {
        {"INT_MAX stereo frames",
         [] { return bool(CreateAudioSample(INT_MAX, 22050, SF_STEREO16LE)); },
         "Sound sample of 2147483647 frames (8589934588 bytes)" + limit + ": not made"},
        {"one frame past the limit",
         [] { return bool(CreateAudioSample(0x7fffffff / 4 + 1, 44100, SF_STEREO16LE)); },
         "Sound sample of 536870912 frames (2147483648 bytes)" + limit + ": not made"},
        {"8-bit frames copied as 16-bit",
         [&] {
             return bool(
                 LoadSound(CreateStaticAudioSample(mem.data(), INT_MAX / 2, 44100, SF_STEREO8)));
         },
         "Sound of 1073741823 frames (4294967292 bytes)" + limit + ": not made"},
        {"a borrowed sample too large to copy", [&] { return bool(LoadSound(hugeStatic)); },
         "Sound of 2147483647 frames (8589934588 bytes)" + limit + ": not made"},
        {"shared the same way", [&] { return bool(ShareSound(hugeStatic, 0, INT_MAX)); },
         "Sound of 2147483647 frames (8589934588 bytes)" + limit + ": not made"},
        {"1 Hz", [] { return bool(CreateAudioSample(10, 1, SF_MONO16LE)); },
         "Sound sample states a sample rate of 1" + outside + ": not made"},
        {"INT_MAX Hz",
         [&] { return bool(CreateStaticAudioSample(mem.data(), 10, INT_MAX, SF_MONO8)); },
         "Sound sample states a sample rate of 2147483647" + outside + ": not made"},
        {"a sound whose rate was changed", [&] { return bool(PlaySound(lyingRate)); },
         "Sound states a sample rate of 1" + outside + ": not played"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testseam::ForgetWarnings();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.made());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said + "\n");
    }
    EXPECT_EQ(testseam::AudioAdvanceFrames(4), std::vector<std::int16_t>(8, 0));
}

TEST_F(AudioTest, ProbeNamesWhatIsWrong) {
    TempFile garbage("probe.ogg");
    garbage.write(std::vector<std::uint8_t>(4096, 0x5a));
    EXPECT_EQ(ProbeAudioFile("/nonexistent/song.ogg"), "cannot be opened");
    EXPECT_EQ(ProbeAudioFile(garbage.path()), "is not an Ogg Vorbis file");
}

TEST_F(AudioTest, PlayingCountsFramesPlusOneUntilTheEndOrWrapsWhenLooping) {
    const auto ramp = Ramp(100, 100);
    for (int flags : {0, kSoundLoop}) {
        SCOPED_TRACE(flags);
        testseam::AudioUseVirtualDevice();
        ChannelRef channel = PlaySound(MakeSound(ramp, 1, kMixerHertz, flags));
        EXPECT_EQ(ChannelPlaying(channel), 1);
        std::vector<std::int16_t> out;
        // Uneven steps, so the wrap and the end fall inside a step.
        for (int step : {70, 29}) {
            const auto chunk = testseam::AudioAdvanceFrames(step);
            out.insert(out.end(), chunk.begin(), chunk.end());
        }
        EXPECT_EQ(ChannelPlaying(channel), 100);
        for (int step : {1, 150}) {
            const auto chunk = testseam::AudioAdvanceFrames(step);
            out.insert(out.end(), chunk.begin(), chunk.end());
        }
        for (int i = 0; i < 250; ++i) {
            const int expected = flags ? ramp[i % 100] : (i < 100 ? ramp[i] : 0);
            ASSERT_EQ(out[2 * i], expected) << i;
            ASSERT_EQ(out[2 * i + 1], expected) << i;
        }
        EXPECT_EQ(ChannelPlaying(channel), flags ? 251 : 0);
    }
}

TEST_F(AudioTest, ChannelsSumAndClip) {
    struct Case {
        std::int16_t a, b, out;
    };
    for (const Case& c : {Case{1000, 2000, 3000}, Case{20000, 20000, 32767},
                          Case{-20000, -20000, -32768}, Case{30000, -30000, 0}}) {
        SCOPED_TRACE(testing::Message() << c.a << " + " << c.b);
        testseam::AudioUseVirtualDevice();
        PlaySound(Constant(c.a));
        PlaySound(Constant(c.b));
        const auto out = testseam::AudioAdvanceFrames(4);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](auto v) { return v == c.out; }));
    }
}

TEST_F(AudioTest, VolumeScalesTheChannel) {
    struct Case {
        float volume;
        int scaled; // the channel's value, before the other channel is added and clipping
    };
    for (const Case& c : {Case{1.0f, 10000}, Case{0.5f, 5000}, Case{0.25f, 2500}, Case{0.0f, 0},
                          Case{-1.0f, 0}, Case{2.0f, 20000}, Case{4.0f, 40000}}) {
        SCOPED_TRACE(c.volume);
        testseam::AudioUseVirtualDevice();
        ChannelRef channel = PlaySound(Constant(10000));
        PlaySound(Constant(-3000)); // another channel keeps its own volume
        SetChannelVolume(channel, c.volume);
        const auto out = testseam::AudioAdvanceFrames(2);
        EXPECT_EQ(out[0], std::clamp(c.scaled - 3000, -32768, 32767));
    }

    // A channel that plays a new sound keeps its volume.
    testseam::AudioUseVirtualDevice();
    ChannelRef channel = PlaySound(Constant(1000));
    SetChannelVolume(channel, 0.5f);
    EXPECT_EQ(PlaySound(Constant(4000), channel), channel);
    EXPECT_EQ(testseam::AudioAdvanceFrames(1)[0], 2000);
}

// A volume that is no finite number is not taken: the channel plays on at the volume it had,
// before its first frame and once heard, and a mix whose sum overflows to infinities of both
// signs is silence, never a NaN converted to 16 bits.
TEST_F(AudioTest, NonFiniteVolumesLeaveTheVolumeAsItWas) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float bad : {inf, -inf, nan, -nan, std::numeric_limits<float>::signaling_NaN()}) {
        for (const bool heard : {false, true}) {
            SCOPED_TRACE(testing::Message() << bad << (heard ? ", once heard" : ", before"));
            testseam::AudioUseVirtualDevice();
            ChannelRef channel = PlaySound(Constant(10000, 3000));
            SetChannelVolume(channel, 0.5f);
            if (heard) testseam::AudioAdvanceFrames(2 * kRampFrames);
            SetChannelVolume(channel, bad);
            const auto out = testseam::AudioAdvanceFrames(2 * kRampFrames);
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](auto v) { return v == 5000; }));
        }
    }

    // The largest finite volume on two channels of opposite signs: each is clipped alone, and
    // their sum, +inf and -inf, is no number.
    testseam::AudioUseVirtualDevice();
    ChannelRef up = PlaySound(Constant(10000));
    ChannelRef down = PlaySound(Constant(-10000));
    SetChannelVolume(up, std::numeric_limits<float>::max());
    SetChannelVolume(down, std::numeric_limits<float>::max());
    const auto out = testseam::AudioAdvanceFrames(4);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](auto v) { return v == 0; }));
}

TEST_F(AudioTest, OtherRatesAreCountedInTheSoundsFramesAndEndWithThem) {
    struct Case {
        int hertz;
        int playingAfter10; // ChannelPlaying after 10 output frames
        int outFrames;      // output frames the 3000 frames of the sound last
    };
    const Case cases[] = {
        {44100, 11, 3000}, {22050, 6, 6000},  {88200, 21, 1500},
        {11025, 3, 12000}, {48000, 11, 2757},
    };
    for (const Case& c : cases) {
        for (int flags : {0, kSoundLoop}) {
            SCOPED_TRACE(testing::Message() << c.hertz << " Hz, flags " << flags);
            testseam::AudioUseVirtualDevice();
            ChannelRef channel = PlaySound(MakeSound(Ramp(3000, 10), 1, c.hertz, flags));
            testseam::AudioAdvanceFrames(10);
            EXPECT_EQ(ChannelPlaying(channel), c.playingAfter10);
            testseam::AudioAdvanceFrames(c.outFrames - 11);
            EXPECT_EQ(ChannelPlaying(channel),
                      std::int64_t(c.outFrames - 1) * c.hertz / kMixerHertz + 1)
                << "its last frame is still to come";
            testseam::AudioAdvanceFrames(1);
            // A repeating sound counts all its passes together.
            EXPECT_EQ(ChannelPlaying(channel), flags ? 3001 : 0);
            if (flags) {
                testseam::AudioAdvanceFrames(4 * c.outFrames);
                EXPECT_EQ(ChannelPlaying(channel),
                          std::int64_t(5) * c.outFrames * c.hertz / kMixerHertz + 1);
            }
        }
    }
}

// Every change to a channel that is heard is a short ramp, not a step: the largest step between
// neighbouring frames around it stays that of the tone itself (a 1 kHz tone at half scale: 2,333;
// the steps were 7,195 for a volume of 1 to 0.5 and 11,482 for a pause). Each change is made
// at a peak of the tone (of the channel's place, for a resume), where a step is largest.
TEST_F(AudioTest, VolumePauseResumeStopAndReplacementRampWithoutAClick) {
    // A second of the tone is a whole number of its periods, so it repeats without a join.
    const SoundRef tone =
        MakeSound(Tone(kMixerHertz, kMixerHertz, {1000.0}, 16384.0), 1, kMixerHertz, kSoundLoop);
    // The same tone half a period on: replacing one by the other is the largest jump there is.
    const SoundRef opposite =
        MakeSound(Tone(kMixerHertz, kMixerHertz, {1000.0}, -16384.0), 1, kMixerHertz, kSoundLoop);
    ChannelRef channel = PlaySound(tone);
    const auto steady = testseam::AudioAdvanceFrames(4410);
    const int normal = LargestStep(steady);
    ASSERT_NEAR(normal, 2333, 2);
    const int peak = 4410 + 11; // the tone's peak nearest to 11 frames into its period

    struct Case {
        const char* name;
        std::function<void(const ChannelRef&)> before; // done a while before the change
        std::function<void(const ChannelRef&)> change;
        double levelAfter;  // the tone's amplitude once the ramp is done
        bool playing;       // ChannelPlaying is not 0 after the change
        bool advancesAfter; // the channel's place moves on once the ramp is done
    };
    const auto none = [](const ChannelRef&) {};
    const Case cases[] = {
        {"volume 1 to 0.5", none, [](const ChannelRef& c) { SetChannelVolume(c, 0.5f); }, 8192,
         true, true},
        {"volume 1 to 0", none, [](const ChannelRef& c) { SetChannelVolume(c, 0.0f); }, 0, true,
         true},
        {"volume 0.25 to 1", [](const ChannelRef& c) { SetChannelVolume(c, 0.25f); },
         [](const ChannelRef& c) { SetChannelVolume(c, 1.0f); }, 16384, true, true},
        {"pause", none, PauseChannel, 0, true, false},
        {"resume", PauseChannel, ResumeChannel, 16384, true, true},
        {"stop", none, StopChannel, 0, false, false},
        {"replacement", none, [&](const ChannelRef& c) { PlaySound(opposite, c); }, 16384, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testseam::AudioUseVirtualDevice();
        channel = PlaySound(tone);
        testseam::AudioAdvanceFrames(1000);
        c.before(channel);
        const auto lead = testseam::AudioAdvanceFrames(peak - 1000);
        c.change(channel);
        const int placeAtChange = ChannelPlaying(channel);
        EXPECT_EQ(placeAtChange != 0, c.playing);
        auto around = testseam::AudioAdvanceFrames(2 * kRampFrames);
        around.insert(around.begin(), lead.end() - 2, lead.end());
        const int step = LargestStep(around);
        RecordProperty(std::string("largest_step ") + c.name, step);
        // The ramp adds at most the tone's height over the ramp's length to a step.
        EXPECT_LE(step, normal + 2 * 16384 / kRampFrames + 2);

        // Once the ramp is done: the new level, and the place held or moving on.
        const int placeAfterRamp = ChannelPlaying(channel);
        const auto after = testseam::AudioAdvanceFrames(441);
        int most = 0;
        for (std::size_t i = 0; i < after.size(); i += 2) most = std::max(most, std::abs(after[i]));
        EXPECT_NEAR(most, c.levelAfter, 16384 * 0.01 + 1);
        if (c.advancesAfter)
            EXPECT_EQ(ChannelPlaying(channel), placeAfterRamp + 441);
        else if (c.playing)
            EXPECT_EQ(ChannelPlaying(channel), placeAfterRamp);
        else
            EXPECT_EQ(ChannelPlaying(channel), 0);
    }
}

TEST_F(AudioTest, StopPauseAndReplayOnTheSameChannel) {
    const auto ramp = Ramp(2000, 10);
    ChannelRef channel = PlaySound(MakeSound(ramp, 1, kMixerHertz));
    testseam::AudioAdvanceFrames(10);

    // A pause fades out over the ramp, the place moving on with it, then holds.
    PauseChannel(channel);
    const auto fading = testseam::AudioAdvanceFrames(kRampFrames + 5);
    EXPECT_EQ(fading[0], std::lround(ramp[10] * (1 - 1.0 / kRampFrames)));
    EXPECT_EQ(fading[2 * (kRampFrames - 1)], 0);
    EXPECT_EQ(std::vector<std::int16_t>(fading.end() - 10, fading.end()),
              std::vector<std::int16_t>(10, 0));
    EXPECT_EQ(ChannelPlaying(channel), 11 + kRampFrames);
    testseam::AudioAdvanceFrames(100);
    EXPECT_EQ(ChannelPlaying(channel), 11 + kRampFrames);
    // Resumed, it fades in from where it held.
    ResumeChannel(channel);
    const auto resumed = testseam::AudioAdvanceFrames(kRampFrames);
    EXPECT_EQ(resumed[0], std::lround(ramp[10 + kRampFrames] * (1.0 / kRampFrames)));
    EXPECT_EQ(resumed[2 * (kRampFrames - 1)], ramp[10 + 2 * kRampFrames - 1]);

    // A stop reads as stopped at once; what was heard fades out and then nothing more.
    StopChannel(channel);
    EXPECT_EQ(ChannelPlaying(channel), 0);
    const auto stopping = testseam::AudioAdvanceFrames(kRampFrames + 5);
    EXPECT_GT(stopping[0], 0);
    EXPECT_EQ(std::vector<std::int16_t>(stopping.end() - 12, stopping.end()),
              std::vector<std::int16_t>(12, 0));
    StopChannel(channel); // stopping twice is harmless
    EXPECT_EQ(ChannelPlaying(channel), 0);

    // Playing on an existing channel starts the new sound from its first frame there, at full
    // volume when nothing was being heard on it.
    ChannelRef again = PlaySound(MakeSound(ramp, 1, kMixerHertz), channel);
    EXPECT_EQ(again, channel);
    EXPECT_EQ(ChannelPlaying(channel), 1);
    EXPECT_EQ(testseam::AudioAdvanceFrames(2), (std::vector<std::int16_t>{0, 0, 10, 10}));

    // A channel paused before its first frame, or stopped, never sounds.
    testseam::AudioUseVirtualDevice();
    ChannelRef held = PlaySound(MakeSound(ramp, 1, kMixerHertz));
    PauseChannel(held);
    ChannelRef gone = PlaySound(MakeSound(ramp, 1, kMixerHertz));
    StopChannel(gone);
    EXPECT_EQ(testseam::AudioAdvanceFrames(50), std::vector<std::int16_t>(100, 0));
    EXPECT_EQ(ChannelPlaying(held), 1);
}

// With no sound device the sound is off, said once on the error stream, and the mixer goes on
// on the program's clock: the play position keeps 44,100 frames a second of it (SDL's silent
// driver sleeps between buffers, and ran the clock 1% fast to 11% slow). Channels are started,
// changed and stopped meanwhile, and the clock moves on in uneven steps.
TEST(AudioSilentDeviceTest, WithNoDeviceTheSoundIsOffAndChannelsKeepTheClocksTime) {
    struct Case {
        const char* driver; // asked for
        const char* said;   // on the error stream ("" for nothing)
    };
    const Case cases[] = {
        {"no-such-driver", "Sound is off: no sound driver (Audio target 'no-such-driver' not "
                           "available)\n"},
        {"dummy", ""}, // silence asked for by name: nothing to say
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        testseam::ForgetWarnings();
        testseam::UseVirtualClock(true, 5000.25);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, c.driver, SDL_HINT_OVERRIDE);
        testseam::AudioUseOutputDevice();
        testing::internal::CaptureStderr();
        ChannelRef clock =
            PlaySound(MakeSound(std::vector<std::int16_t>(4096, 0), 1, kMixerHertz, kSoundLoop));
        ChannelRef other = PlaySound(Constant(100, 300));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        ASSERT_TRUE(clock);
        EXPECT_EQ(AudioDriverName(), "dummy");
        EXPECT_EQ(AudioDeviceBufferFrames(), 0);
        EXPECT_EQ(ChannelPlaying(clock), 1);

        double elapsed = 0;
        const double steps[] = {0.3, 16.7, 33.4, 7.0, 1000.0, 0.01, 250.5};
        for (int round = 0; round < 200; ++round) {
            const double ms = steps[round % std::size(steps)];
            testseam::AdvanceVirtualClock(ms);
            elapsed += ms;
            if (round % 3 == 0)
                StopChannel(other);
            else
                other = PlaySound(Constant(100, 300));
            SetChannelVolume(other, float(round % 5) / 4);
            ASSERT_EQ(ChannelPlaying(clock), std::int64_t(std::floor(elapsed * 44.1)) + 1)
                << "after " << elapsed << " ms";
        }
        RecordProperty(std::string("frames_per_second ") + c.driver,
                       std::to_string((ChannelPlaying(clock) - 1) / (elapsed / 1000)));
        testseam::AudioUseVirtualDevice();
        testseam::UseVirtualClock(false);
        EXPECT_EQ(ChannelPlaying(clock), 0);
    }
}

// The silent device on the virtual clock, from time 0: SDL's silent driver asked for by name.
void UseSilentDevice() {
    testseam::UseVirtualClock(true, 0.0);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    testseam::AudioUseOutputDevice();
}
void LeaveSilentDevice() {
    testseam::AudioUseVirtualDevice();
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    testseam::UseVirtualClock(false);
}

// The mixer frames the silent device owes for `ms` of the clock from its start.
std::int64_t FramesIn(double ms) {
    return std::int64_t(std::floor(ms * (kMixerHertz / 1000.0)));
}

// A sound of `frames` frames of a slow ramp at `hertz`, repeating or not.
struct RampCase {
    const char* name;
    int hertz;
    bool loop;
    int frames;

    SoundRef Sound() const { return MakeSound(Ramp(frames, 3), 1, hertz, loop ? kSoundLoop : 0); }
};

// Without a device nobody hears the sound, and what the program left alone is worked out, not
// mixed: an hour of it passes in one call (mixing it took minutes, the resampler's most), with
// the play position where the mix would have put it, at the mixer's rate and through the
// resampler, repeating or ended. A pause after the hour fades out over its ramp and then holds.
TEST(AudioSilentDeviceTest, AnHourLeftAloneMovesTheChannelsOnInOneStep) {
    const RampCase cases[] = {
        {"at the mixer's rate, repeating", kMixerHertz, true, 4099},
        {"at the mixer's rate, once", kMixerHertz, false, 100000},
        {"at 32 kHz, repeating", 32000, true, 3001},
        {"at 48 kHz, once", 48000, false, 100000},
    };
    constexpr double kHour = 3600.0 * 1000.0;
    for (const RampCase& c : cases) {
        SCOPED_TRACE(c.name);
        UseSilentDevice();
        ChannelRef channel = PlaySound(c.Sound());
        ASSERT_TRUE(channel);
        ASSERT_EQ(AudioDriverName(), "dummy");
        // The sound's frames that `mixed` mixer frames stand for.
        const auto played = [&](std::int64_t mixed) { return mixed * c.hertz / kMixerHertz; };

        testseam::AdvanceVirtualClock(1000.0); // a second: inside every sound
        EXPECT_EQ(ChannelPlaying(channel), played(kMixerHertz) + 1);
        testseam::AdvanceVirtualClock(kHour);
        if (!c.loop) {
            EXPECT_EQ(ChannelPlaying(channel), 0);
            LeaveSilentDevice();
            continue;
        }
        const std::int64_t hourOn = FramesIn(kHour + 1000.0);
        EXPECT_EQ(ChannelPlaying(channel), played(hourOn) + 1);
        PauseChannel(channel);
        testseam::AdvanceVirtualClock(kHour);
        EXPECT_EQ(ChannelPlaying(channel), played(hourOn + kRampFrames) + 1);
        StopChannel(channel);
        EXPECT_EQ(ChannelPlaying(channel), 0);
        LeaveSilentDevice();
    }
}

// The silent device's channels keep the time that mixing them would keep: the same steps of the
// clock and the same commands (pauses and resumes inside and across their ramps, volumes, a
// new sound on the channel, a stop) on the virtual device, mixed by hand, give the same play
// positions step for step, and the same ends of sounds that do not repeat.
TEST(AudioSilentDeviceTest, TheClockMovesAsMixingWouldMoveIt) {
    enum Action { kNone, kPause, kResume, kVolume, kSilence, kReplay, kStop };
    struct Step {
        double ms;
        Action action;
    };
    const Step script[] = {
        {5, kNone},     {0.3, kPause}, {1, kNone},       {2, kNone},    {10, kNone},
        {100, kResume}, {3, kVolume},  {250, kNone},     {7, kSilence}, {1, kPause},
        {2, kResume},   {20, kReplay}, {2, kPause},      {2, kNone},    {60000, kNone},
        {0.5, kResume}, {1000, kNone}, {123.4, kReplay}, {5000, kNone}, {100, kStop},
        {10, kNone},
    };
    const RampCase cases[] = {
        {"at the mixer's rate, repeating", kMixerHertz, true, 3000},
        {"at the mixer's rate, once", kMixerHertz, false, 30000},
        {"at 32 kHz, repeating", 32000, true, 3001},
        {"at 22.05 kHz, once", 22050, false, 9000},
        {"at 48 kHz, once", 48000, false, 20011},
        {"at 8 kHz, once, ending in the first steps", 8000, false, 150},
    };
    for (const RampCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SoundRef sound = c.Sound();
        // Runs the script, the mixer moved on by `advance`; the play position after each step.
        const auto run = [&](const std::function<void(double from, double to)>& advance) {
            std::vector<int> positions;
            ChannelRef channel = PlaySound(sound);
            double now = 0;
            for (const Step& step : script) {
                advance(now, now + step.ms);
                now += step.ms;
                switch (step.action) {
                case kPause:
                    PauseChannel(channel);
                    break;
                case kResume:
                    ResumeChannel(channel);
                    break;
                case kVolume:
                    SetChannelVolume(channel, 0.5f);
                    break;
                case kSilence:
                    SetChannelVolume(channel, 0.0f);
                    break;
                case kReplay:
                    PlaySound(sound, channel);
                    break;
                case kStop:
                    StopChannel(channel);
                    break;
                case kNone:
                    break;
                }
                positions.push_back(ChannelPlaying(channel));
            }
            return positions;
        };
        testseam::AudioUseVirtualDevice();
        const std::vector<int> mixed = run([](double from, double to) {
            if (const std::int64_t n = FramesIn(to) - FramesIn(from); n > 0)
                testseam::AudioAdvanceFrames(int(n));
        });
        UseSilentDevice();
        const std::vector<int> workedOut =
            run([](double from, double to) { testseam::AdvanceVirtualClock(to - from); });
        LeaveSilentDevice();
        EXPECT_EQ(workedOut, mixed);
        EXPECT_NE(mixed[4], mixed[1]) << "the script reaches into the sound";
    }
}

// A device's own thread mixes while the main thread starts, changes, pauses and stops channels
// (one at the mixer's rate, one through the resampler), so a sanitizer build sees the two threads
// share channel state. SDL's disk driver writing to /dev/null with no delay between buffers runs
// the audio callback as fast as it can: the test waits on frames mixed, not on time. (Built with
// the thread sanitizer, the mixer and this loop report no race.)
TEST(AudioDeviceThreadTest, TheCallbackMixesWhileTheMainThreadChangesChannels) {
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "disk", SDL_HINT_OVERRIDE);
    testseam::AudioUseOutputDevice();
    ChannelRef clock =
        PlaySound(MakeSound(Tone(4096, kMixerHertz, {440.0}, 1000.0), 1, kMixerHertz, kSoundLoop));
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    const std::string driver = AudioDriverName();
    if (driver != "disk") {
        testseam::AudioUseVirtualDevice();
        GTEST_SKIP() << "SDL's disk driver did not start (" << driver << ")";
    }
    EXPECT_GT(AudioDeviceBufferFrames(), 0);

    const SoundRef blip = MakeSound(Tone(3000, 32000, {300.0}, 2000.0), 1, 32000);
    ChannelRef other;
    long churn = 0;
    int last = ChannelPlaying(clock);
    // At least 5,000 changes, and until the device has mixed five seconds' worth.
    while ((ChannelPlaying(clock) < 5 * kMixerHertz || churn < 5'000) && churn < 50'000'000) {
        switch (++churn % 5) {
        case 0:
            StopChannel(other);
            EXPECT_EQ(ChannelPlaying(other), 0);
            break;
        case 1:
            other = PlaySound(blip, other); // a new channel the first time, then replacements
            break;
        case 2:
            SetChannelVolume(other, float(churn % 7) / 4);
            break;
        case 3:
            PauseChannel(other);
            break;
        default:
            ResumeChannel(other);
        }
        const int now = ChannelPlaying(clock);
        ASSERT_GE(now, last) << "the play position went back";
        last = now;
    }
    EXPECT_GE(ChannelPlaying(clock), 5 * kMixerHertz);
    testseam::AudioUseVirtualDevice();
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    EXPECT_EQ(ChannelPlaying(clock), 0);
}

// A machine without a sound card, where SDL's ALSA driver starts but finds no device: the one
// line says the sound is off, and nothing of the ALSA library's probe reaches the error stream
// (it wrote eight lines). Skipped where there is a device to play on.
TEST(AudioSilentDeviceTest, NoSoundCardGivesOneLineAndNoneFromTheProbe) {
    testseam::ForgetWarnings();
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "alsa", SDL_HINT_OVERRIDE);
    testseam::AudioUseOutputDevice();
    testing::internal::CaptureStderr();
    ChannelRef channel = PlaySound(Constant(100, 300));
    const std::string said = testing::internal::GetCapturedStderr();
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    const std::string driver = AudioDriverName();
    testseam::AudioUseVirtualDevice();
    if (driver == "alsa") GTEST_SKIP() << "there is a sound device here";
    EXPECT_EQ(driver, "dummy");
    EXPECT_TRUE(said.starts_with("Sound is off: no sound")) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST(ShareSoundTest, SharesTheSamplesOwnMemoryInTheMixersFormatAndCopiesAnyOther) {
    testseam::AudioUseVirtualDevice();
    // Frame i of every sample holds i + 1 on its first channel and -(i + 1) on a second.
    const auto fill = [](TAudioSample& s) {
        const int channels = ChannelsPerSample(s.format);
        const int width = BytesPerSample(s.format) / channels; // bytes per value
        for (int i = 0; i < s.length; ++i)
            for (int c = 0; c < channels; ++c) {
                const std::int16_t v = std::int16_t(c == 0 ? i + 1 : -(i + 1));
                std::uint8_t* p = s.samples + std::size_t(i * channels + c) * width;
                if (width == 1)
                    *p = std::uint8_t(128 + v);
                else
                    std::memcpy(p, &v, sizeof v);
            }
    };
    std::vector<std::int16_t> borrowed(2 * 10);
    const struct {
        const char* what;
        AudioSampleRef sample;
        bool shared;
    } cases[] = {
        {"owned stereo", CreateAudioSample(10, 44100, SF_STEREO16LE), true},
        {"owned mono", CreateAudioSample(10, 44100, SF_MONO16LE), true},
        {"borrowed", CreateStaticAudioSample(borrowed.data(), 10, 44100, SF_STEREO16LE), false},
        {"8-bit", CreateAudioSample(10, 44100, SF_STEREO8), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.sample);
        fill(*c.sample);
        const int channels = ChannelsPerSample(c.sample->format);
        // Frames 3 to 6; a span past the end is cut at the end, one past it is empty.
        const struct {
            int first, frames, wantFirst, wantFrames;
        } spans[] = {{3, 4, 3, 4}, {8, 5, 8, 2}, {12, 5, 10, 0}, {-2, 3, 0, 3}};
        for (const auto& span : spans) {
            SoundRef sound = ShareSound(c.sample, span.first, span.frames);
            ASSERT_TRUE(sound);
            EXPECT_EQ(sound->length, span.wantFrames);
            EXPECT_EQ(sound->channels, channels);
            if (span.wantFrames == 0) continue;
            const std::int16_t* at = reinterpret_cast<const std::int16_t*>(c.sample->samples) +
                                     span.wantFirst * channels;
            EXPECT_EQ(sound->pcm.get() == at, c.shared);
            testseam::AudioUseVirtualDevice();
            PlaySound(sound);
            const std::vector<std::int16_t> out = testseam::AudioAdvanceFrames(span.wantFrames);
            for (int i = 0; i < span.wantFrames; ++i) {
                const int v = span.wantFirst + i + 1;
                const int scale = c.sample->format == SF_STEREO8 ? 256 : 1;
                ASSERT_EQ(out[2 * i], v * scale) << "frame " << i;
                ASSERT_EQ(out[2 * i + 1], (channels == 2 ? -v : v) * scale) << "frame " << i;
            }
        }
    }
    // A shared sound holds the memory alive after the sample has gone.
    AudioSampleRef sample = CreateAudioSample(4, 44100, SF_MONO16LE);
    fill(*sample);
    SoundRef sound = ShareSound(sample, 1, 3);
    sample.reset();
    testseam::AudioUseVirtualDevice();
    PlaySound(sound);
    EXPECT_EQ(testseam::AudioAdvanceFrames(3), (std::vector<std::int16_t>{2, 2, 3, 3, 4, 4}));
    EXPECT_FALSE(ShareSound(nullptr, 0, 1));
    testseam::AudioUseVirtualDevice();
}

namespace {

// WAVE files load through SDL as 16-bit samples at their own rate and channels: 8-bit values
// (unsigned) become signed 16-bit ones, 16-bit values stay as they are.
TEST_F(AudioTest, WaveFilesLoadAsSigned16BitAtTheirOwnRate) {
    const struct {
        int channels, bits, hertz;
    } cases[] = {{1, 8, 11025}, {2, 8, 22050}, {1, 16, 44100}, {2, 16, 48000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.bits) +
                     " bits, " + std::to_string(c.hertz) + " Hz");
        const int frames = 1001, values = frames * c.channels;
        std::vector<std::uint8_t> data;
        std::vector<std::int16_t> expected;
        for (int i = 0; i < values; ++i) {
            if (c.bits == 8) {
                data.push_back(std::uint8_t(i * 37));
                expected.push_back(std::int16_t((int(std::uint8_t(i * 37)) - 128) * 256));
            } else {
                const auto v = std::int16_t(i * 997 - 30000);
                data.push_back(std::uint8_t(std::uint16_t(v)));
                data.push_back(std::uint8_t(std::uint16_t(v) >> 8));
                expected.push_back(v);
            }
        }
        TempFile file("sound.wav");
        ASSERT_TRUE(WriteBytes(file.path(), WaveBytes(c.channels, c.bits, c.hertz, data)));
        const Loaded loaded = LoadNoting(file.path());
        EXPECT_EQ(loaded.warning, "");
        ASSERT_NE(loaded.sample, nullptr);
        EXPECT_EQ(loaded.sample->format, c.channels == 1 ? SF_MONO16LE : SF_STEREO16LE);
        EXPECT_EQ(loaded.sample->hertz, c.hertz);
        ASSERT_EQ(loaded.sample->length, frames);
        std::vector<std::int16_t> got(expected.size());
        std::memcpy(got.data(), loaded.sample->samples, got.size() * 2);
        EXPECT_EQ(got, expected);

        const SoundRef sound = LoadSound(file.path(), kSoundLoop);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->channels, c.channels);
        EXPECT_EQ(sound->hertz, c.hertz);
        EXPECT_EQ(sound->length, frames);
    }

    // Other encodings go through SDL's converter: 32-bit floats, full scale at 1.
    std::vector<float> floats;
    for (int i = 0; i < 2 * 500; ++i) floats.push_back(float(std::sin(i * 0.01)) * 0.9f);
    std::vector<std::uint8_t> data(floats.size() * 4);
    std::memcpy(data.data(), floats.data(), data.size());
    TempFile file("float.wav");
    ASSERT_TRUE(WriteBytes(file.path(), WaveBytes(2, 32, 32000, data, 3)));
    const Loaded loaded = LoadNoting(file.path());
    ASSERT_NE(loaded.sample, nullptr) << loaded.warning;
    EXPECT_EQ(loaded.sample->format, SF_STEREO16LE);
    EXPECT_EQ(loaded.sample->hertz, 32000);
    ASSERT_EQ(loaded.sample->length, 500);
    for (std::size_t i = 0; i < floats.size(); ++i) {
        std::int16_t v;
        std::memcpy(&v, loaded.sample->samples + 2 * i, 2);
        ASSERT_NEAR(v, floats[i] * 32767.0, 1.0) << i;
    }
}

// Damaged WAVE files are refused with a warning that names the file and why; none crashes,
// whatever byte of the headers is spoilt.
TEST_F(AudioTest, DamagedWaveFilesAreRefusedNamingWhy) {
    std::vector<std::uint8_t> data(4000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 13);
    const std::vector<std::uint8_t> good = WaveBytes(2, 16, 22050, data);
    const auto with = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
        std::vector<std::uint8_t> w = good;
        std::copy(bytes.begin(), bytes.end(), w.begin() + std::ptrdiff_t(at));
        return w;
    };
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* refusal;
    } cases[] = {
        {"cut short", {good.begin(), good.end() - 1000}, "is cut short: its data chunk states"},
        {"no channels", with(22, {0, 0}), "is not a readable WAVE file ("},
        {"an unknown encoding", with(20, {0x34, 0x12}), "is not a readable WAVE file ("},
        {"no sample rate", with(24, {0, 0, 0, 0}), "is not a readable WAVE file ("},
        {"headers only", {good.begin(), good.begin() + 12}, "is not a readable WAVE file ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file("damaged.wav");
        ASSERT_TRUE(WriteBytes(file.path(), c.bytes));
        const Loaded loaded = LoadNoting(file.path());
        EXPECT_EQ(loaded.sample, nullptr);
        EXPECT_EQ(loaded.warning.rfind("Sound " + file.path() + " " + c.refusal, 0), 0u)
            << loaded.warning;
        EXPECT_EQ(LoadSound(file.path()), nullptr);
    }

    // Every header byte set to values that matter to a reader.
    TempFile file("spoilt.wav");
    for (std::size_t at = 0; at < 44; ++at)
        for (const std::uint8_t value : {0x00, 0x01, 0x7f, 0x80, 0xff}) {
            std::vector<std::uint8_t> bytes = good;
            bytes[at] = value;
            ASSERT_TRUE(WriteBytes(file.path(), bytes));
            const Loaded loaded = LoadNoting(file.path());
            if (!loaded.sample) {
                EXPECT_NE(loaded.warning.find(file.path()), std::string::npos) << at;
            } else {
                EXPECT_GT(loaded.sample->hertz, 0) << at;
                EXPECT_LE(std::size_t(loaded.sample->length) *
                              std::size_t(BytesPerSample(loaded.sample->format)),
                          loaded.sample->store->size())
                    << at;
            }
        }
}

} // namespace
