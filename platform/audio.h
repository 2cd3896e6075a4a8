// Audio: decoded samples, sounds, channels and the software mixer that plays them.
//
// The mixer runs at 44,100 frames per second, 16-bit stereo. It sums every playing channel
// (with clipping) and loops sounds that repeat. Sounds at 44,100 Hz are mixed frame for frame;
// sounds at any other rate go through a band-limited resampler (libsamplerate's sinc filter of
// medium quality: flat to 18 kHz within 0.01 dB, 3 dB down at 20 kHz, and what lies above the
// output's 22,050 Hz, a 30 kHz tone in a 96 kHz file for instance, is filtered out rather than
// folded back as an audible tone). Volume changes, pauses, resumes, stops and a channel's
// sound replaced by another are short ramps of kRampFrames frames (about 5 ms), never steps:
// none of them clicks.
//
// Its output goes to the sound device through SDL's audio callback. When no device can be
// opened (no sound server, no sound card, a driver name that does not exist) one line on the
// error stream says the sound is off and why, and the mixer goes on silently on the program's
// clock (Millisecs): channels advance 44,100 frames per second of it, worked out on the main
// thread whenever a channel is asked about or changed (where mixing would have put each channel:
// what nobody hears is not mixed, so a command after the sound was left alone for hours takes no
// longer than one after a frame), so a play position read from ChannelPlaying keeps time as a
// device would. So does SDL's own silent driver when it is asked for by name
// (SDL_AUDIODRIVER=dummy), without the line. (The tests and tools drive the mixer by hand
// instead, a given number of frames per step: the virtual device of the test library.)
//
// All calls are made from one thread (the main thread); the mixer itself runs on the audio
// thread of the device. Null handles are accepted everywhere and do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Sample formats, numbered as the rest of the program expects them. 8-bit samples are
// unsigned (silence is 128); 16-bit samples are signed.
enum AudioFormat : int {
    SF_MONO8 = 1,      // one channel, 1 byte per frame
    SF_MONO16LE = 2,   // one channel, 2 bytes per frame, little-endian
    SF_MONO16BE = 3,   // one channel, 2 bytes per frame, big-endian
    SF_STEREO8 = 4,    // two channels, 2 bytes per frame
    SF_STEREO16LE = 5, // two channels, 4 bytes per frame, little-endian
    SF_STEREO16BE = 6, // two channels, 4 bytes per frame, big-endian
};

// Bytes in one sample frame of the format (all its channels); 0 for an unknown format.
int BytesPerSample(int format);
// Channels of the format, 1 or 2; 0 for an unknown format.
int ChannelsPerSample(int format);

// The mixer's output rate in frames per second.
constexpr int kMixerHertz = 44100;

// The rates a sample, a sound or a song file may have, in frames per second (both included).
// Anything else is refused where it is made or loaded, with a warning naming the rate: a file
// header stating 1 Hz or 2,147,483,647 Hz is damage, not a song.
constexpr int kLeastAudioHertz = 1000;
constexpr int kMostAudioHertz = 384000;

// The most bytes one sample's or sound's frames may take in memory (2 GiB less one byte): the
// most a song may decode to, and a bound on what a sample constructor reserves.
constexpr std::int64_t kMostAudioBytes = 0x7fffffff;

// The length of every volume ramp, in mixer frames (about 5 ms).
constexpr int kRampFrames = 220;

class TAudioSample;
class TSound;
class TChannel;
using AudioSampleRef = std::shared_ptr<TAudioSample>; // sample frames (CreateAudioSample)
using SoundRef = std::shared_ptr<TSound>;             // a sound ready to play (LoadSound)
using ChannelRef = std::shared_ptr<TChannel>;         // a playing sound (PlaySound)

// A sample's length in frames, its rate in frames per second and its format (SF_...); 0 for
// null. A program holds samples, sounds and channels through their handles only.
int AudioSampleLength(const AudioSampleRef& sample);
// The sample's rate in frames per second; 0 for null.
int AudioSampleHertz(const AudioSampleRef& sample);
// The sample's format (SF_...); 0 for null.
int AudioSampleFormat(const AudioSampleRef& sample);

// A new sample of the given size with its own zeroed memory. Null for a negative length, a
// rate outside kLeastAudioHertz to kMostAudioHertz, an unknown format, or more frames than
// kMostAudioBytes hold (CreateAudioSample(INT_MAX, 22050, SF_STEREO16LE) would be 8 GB) or the
// memory there is; each refusal but the unknown format is named through Warning.
AudioSampleRef CreateAudioSample(int length, int hertz, int format);

// A sample over existing memory, which is not copied. Null for null memory (unless the
// length is 0), a negative length, a rate outside kLeastAudioHertz to kMostAudioHertz (named
// through Warning) or an unknown format. A sound made of it (LoadSound) copies the frames, so
// LoadSound refuses one of more than kMostAudioBytes as 16-bit values.
AudioSampleRef CreateStaticAudioSample(void* samples, int length, int hertz, int format);

// Decodes a whole Ogg Vorbis or WAVE file into 16-bit PCM in memory: SF_MONO16LE or
// SF_STEREO16LE at the file's rate (a WAVE file of more than two channels is mixed down to two,
// through SDL's converter). A song is refused when it is damaged: pages lost or spoilt (a gap
// in its data), a file cut short (its stream has no last page, or a WAVE data chunk states more
// than the file holds), or decoding to another length than its last page states, counted from
// the stream's first position (which need not be 0). Null for those,
// for a missing, unreadable or corrupt file, one with more than two channels, a chained file
// whose links differ in channels or rate, a rate outside kLeastAudioHertz to kMostAudioHertz
// ("states a sample rate of 1 Hz, outside ..."), or a song too large for the memory; each
// refusal is named through Warning ("Sound <path> <why>: not loaded"). Memory is reserved by
// what the file can hold, not by the length it claims. The PCM is always what decoding the file
// in one pass from the start gives, however the work is divided.
//
// A load may be given up on: `stop` (when given) is asked between chunks of decoding, a few
// thousand frames each, on every thread of the load, so it must be safe to call from any
// thread. Once it says true the load ends within a chunk and returns null, warning of nothing.
using LoadGivenUp = std::function<bool()>;
// The sample of an Ogg Vorbis or WAVE file (null, with a warning, when it cannot be read).
AudioSampleRef LoadAudioSample(const std::string& path, const LoadGivenUp& stop = {});

// What the headers of an Ogg Vorbis file say, without decoding its audio.
struct AudioFileInfo {
    int channels = 0;               // 1 or 2
    int hertz = 0;                  // frames per second
    std::int64_t claimedFrames = 0; // the length the last page gives; a bad file can lie
};
// Reads the headers of every link and the last page of an Ogg Vorbis file. Returns "" and
// fills `info` (when given) if LoadAudioSample would accept the file's shape, else a short
// reason ("cannot be opened", "is not an Ogg Vorbis file", ...). A damaged body past the
// headers is found only by decoding.
std::string ProbeAudioFile(const std::string& path, AudioFileInfo* info = nullptr);

// Sound flags.
constexpr int kSoundLoop = 1; // the sound repeats until its channel is stopped

// A sound made of a copy of the sample's frames; later changes to the sample's memory do
// not reach it. Null for a null or invalid sample, and (with a warning) for one whose copy
// would take more than kMostAudioBytes or more memory than there is.
SoundRef LoadSound(const AudioSampleRef& sample, int flags = 0);
// A sound of `frames` frames of the sample from frame `first` on (both clipped to the sample).
// Where the sample owns its memory (`store`) in the mixer's format (16-bit little-endian on a
// little-endian machine) the sound shares that memory, holding it alive, instead of copying
// it: nothing is copied, and later changes to the memory reach the sound. Any other sample is
// copied as LoadSound does. Null for a null or invalid sample.
SoundRef ShareSound(const AudioSampleRef& sample, int first, int frames, int flags = 0);
// The same from an Ogg Vorbis or WAVE file (see LoadAudioSample); null, with a warning naming
// why, when the file cannot be loaded.
SoundRef LoadSound(const std::string& path, int flags = 0);

// Starts the sound from its first frame and returns its channel: a new channel when
// `channel` is null, else the given channel, whose previous sound stops. Where that sound was
// being heard, it fades out over kRampFrames frames while the new one fades in over the same
// frames (the channel's volume carries over); otherwise the new sound starts at full volume
// with its first frame. Opens the sound device on first use. Null (and nothing plays) for a
// null or invalid sound, and for one at a rate outside kLeastAudioHertz to kMostAudioHertz.
ChannelRef PlaySound(const SoundRef& sound, const ChannelRef& channel = nullptr);

// While the channel plays (also while paused): the number of the sound's frames played so
// far plus 1, counted as frames are handed to the device (for a repeating sound, all passes
// together; for a sound at another rate, the mixer frames handed over times the sound's rate
// over 44,100, rounded down; saturates at the largest int). 0 once the channel has stopped
// (from the StopChannel call on, though its fade-out is still to be heard) or ended, and for
// a null channel.
int ChannelPlaying(const ChannelRef& channel);

// Stops the channel's sound: ChannelPlaying reads 0 at once, while what was heard fades out
// over the next kRampFrames frames of the mix. PlaySound may give the channel a new sound.
void StopChannel(const ChannelRef& channel);

// Scales the channel's samples: 1 plays them as they are, 0 silences them. Negative volumes
// count as 0; volumes above 1 amplify (the mix is clipped); a volume that is no finite number
// (NaN, an infinity) leaves the channel's volume as it was. A change made once the channel is
// heard ramps from the old volume to the new over kRampFrames frames; one made before its
// first frame is mixed holds from that frame.
void SetChannelVolume(const ChannelRef& channel, float volume);

// A paused channel fades out over kRampFrames frames (its place moving on while it does), then
// keeps its place and still counts as playing but does not advance.
void PauseChannel(const ChannelRef& channel);
// Lets a paused channel play on from where it was paused, fading in over kRampFrames frames.
void ResumeChannel(const ChannelRef& channel);

// Name of the driver in use: "virtual" (driven by hand), the SDL audio driver of an open
// device (for example "pulseaudio"), "dummy" for the silent device on the program's clock (no
// device could be opened, or SDL's dummy driver was asked for), or "" when no device is open.
std::string AudioDriverName();

// Frames per callback of the open sound device; 0 when none is open and for the silent
// device, which mixes whatever frames the clock has moved on by each time it is asked.
int AudioDeviceBufferFrames();
