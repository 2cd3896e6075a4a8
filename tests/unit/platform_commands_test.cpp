// The platform's commands that a program reaches through engine/commands/commands.h, held as the
// engine's are (tests/unit/command_layer_test.cpp): each with its result and argument types in
// the signature table (one row an overload), each documented (CommandDocs), and each that takes
// a handle called with a null one, and with a closed stream, as a safe no-op. The last test
// reads the headers and fails on a command that has no row.
#include "engine/commands/commands.h"

#include "tests/unit/command_headers.h"

#include <array>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The commands of the table below, one entry an overload.
std::multiset<std::string>& PlatformSignatureRows() {
    // A function-local static is built on first call, so it exists before any row initializer
    // below inserts into it, whatever order the namespace-scope initializers run in. It is a
    // multiset so that each overload adds its own entry: the five Abs rows leave a count of 5 for
    // "Abs".
    static std::multiset<std::string> rows;
    return rows;
}

// One overload of a platform command: its name, result and argument types, defaults aside
// (checked as it builds).
#define PLATFORM_ROW_JOIN(name, line) kPlatformRow##name##line
// The extra level lets __LINE__ expand before the paste. PLATFORM_ROW(Abs, 147) becomes
// kPlatformRowAbs147, so overloads of one name get distinct variables instead of all being named
// kPlatformRowAbs__LINE__ and clashing.
#define PLATFORM_ROW(name, line) PLATFORM_ROW_JOIN(name, line)
// The static_cast to a function pointer of exactly the given result and argument types picks one
// overload of ::name and fails to compile if none matches. Default arguments play no part in that
// type, so every parameter must be listed. The comma expression then inserts the name while the
// bool is initialized and yields true.
#define PLATFORM_COMMAND(name, result, ...)                                                        \
    [[maybe_unused]] const bool PLATFORM_ROW(name, __LINE__) =                                     \
        (static_cast<void>(static_cast<result (*)(__VA_ARGS__)>(&::name)),                         \
         PlatformSignatureRows().insert(#name), true)

// audio.h
PLATFORM_COMMAND(BytesPerSample, int, int);
PLATFORM_COMMAND(ChannelsPerSample, int, int);
PLATFORM_COMMAND(AudioSampleLength, int, const AudioSampleRef&);
PLATFORM_COMMAND(AudioSampleHertz, int, const AudioSampleRef&);
PLATFORM_COMMAND(AudioSampleFormat, int, const AudioSampleRef&);
PLATFORM_COMMAND(CreateAudioSample, AudioSampleRef, int, int, int);
PLATFORM_COMMAND(CreateStaticAudioSample, AudioSampleRef, void*, int, int, int);
PLATFORM_COMMAND(LoadAudioSample, AudioSampleRef, const std::string&, const LoadGivenUp&);
PLATFORM_COMMAND(ProbeAudioFile, std::string, const std::string&, AudioFileInfo*);
PLATFORM_COMMAND(LoadSound, SoundRef, const AudioSampleRef&, int);
PLATFORM_COMMAND(ShareSound, SoundRef, const AudioSampleRef&, int, int, int);
// Second LoadSound row, for the path overload; together with the sample overload above it gives
// the count of 2 that the last test compares against the headers.
PLATFORM_COMMAND(LoadSound, SoundRef, const std::string&, int);
PLATFORM_COMMAND(PlaySound, ChannelRef, const SoundRef&, const ChannelRef&);
PLATFORM_COMMAND(ChannelPlaying, int, const ChannelRef&);
PLATFORM_COMMAND(StopChannel, void, const ChannelRef&);
PLATFORM_COMMAND(SetChannelVolume, void, const ChannelRef&, float);
PLATFORM_COMMAND(PauseChannel, void, const ChannelRef&);
PLATFORM_COMMAND(ResumeChannel, void, const ChannelRef&);
// An empty argument list makes the cast target result (*)(), which matches only a command with no
// parameters.
PLATFORM_COMMAND(AudioDriverName, std::string);
PLATFORM_COMMAND(AudioDeviceBufferFrames, int);
// clock.h
PLATFORM_COMMAND(Millisecs, int);
PLATFORM_COMMAND(Delay, void, int);
// display.h
PLATFORM_COMMAND(PlatformInit, void);
PLATFORM_COMMAND(ChangeToExecutableDir, bool);
PLATFORM_COMMAND(GL2DDriver, GraphicsDriver);
PLATFORM_COMMAND(SetGraphicsDriver, void, GraphicsDriver, int);
PLATFORM_COMMAND(Graphics, bool, int, int, int, int, int);
PLATFORM_COMMAND(GraphicsHeapPolicy, void, bool);
PLATFORM_COMMAND(EndGraphics, void);
PLATFORM_COMMAND(GraphicsOpen, bool);
PLATFORM_COMMAND(GraphicsWidth, int);
PLATFORM_COMMAND(GraphicsHeight, int);
PLATFORM_COMMAND(GraphicsDepth, int);
PLATFORM_COMMAND(Flip, void, int);
PLATFORM_COMMAND(InvalidateGLState, void);
PLATFORM_COMMAND(HideMouse, void);
PLATFORM_COMMAND(ShowMouse, void);
// error.h
PLATFORM_COMMAND(End, void);
PLATFORM_COMMAND(RuntimeError, void, std::string_view);
PLATFORM_COMMAND(FatalErrorNow, void, std::string_view);
PLATFORM_COMMAND(Warning, void, std::string_view);
PLATFORM_COMMAND(DebugLog, void, std::string_view);
PLATFORM_COMMAND(DebugStop, void);
// gltext.h
PLATFORM_COMMAND(GLDrawText, void, std::string_view, int, int);
PLATFORM_COMMAND(GLTextGlyphInk, bool, char, int, int);
// image2d.h
PLATFORM_COMMAND(LoadImage, ImageRef, const std::string&, int);
PLATFORM_COMMAND(LoadImage, ImageRef, const PixmapRef&, int);
PLATFORM_COMMAND(LoadAnimImage, ImageRef, const std::string&, int, int, int, int, int);
PLATFORM_COMMAND(LoadAnimImage, ImageRef, const PixmapRef&, int, int, int, int, int);
PLATFORM_COMMAND(PrepareImage, ImageRef, const PixmapRef&, const ImageCells&, int, std::uint32_t);
PLATFORM_COMMAND(UploadImage, ImageRef, const ImageRef&);
PLATFORM_COMMAND(MaskColor, std::uint32_t);
PLATFORM_COMMAND(SetMaskColor, void, int, int, int);
PLATFORM_COMMAND(ImageWidth, int, const ImageRef&);
PLATFORM_COMMAND(ImageHeight, int, const ImageRef&);
PLATFORM_COMMAND(ImageFrames, int, const ImageRef&);
PLATFORM_COMMAND(SetImageHandle, void, const ImageRef&, float, float);
PLATFORM_COMMAND(MidHandleImage, void, const ImageRef&);
PLATFORM_COMMAND(DrawImage, void, const ImageRef&, float, float, int);
PLATFORM_COMMAND(DrawImageRect, void, const ImageRef&, float, float, float, float, int);
PLATFORM_COMMAND(DrawRect, void, float, float, float, float);
PLATFORM_COMMAND(DrawLine, void, float, float, float, float);
PLATFORM_COMMAND(SetColor, void, int, int, int);
PLATFORM_COMMAND(SetAlpha, void, float);
PLATFORM_COMMAND(SetBlend, void, int);
PLATFORM_COMMAND(SetRotation, void, float);
PLATFORM_COMMAND(SetScale, void, float, float);
PLATFORM_COMMAND(SetClsColor, void, int, int, int);
PLATFORM_COMMAND(Cls, void);
PLATFORM_COMMAND(GetBlend, int);
PLATFORM_COMMAND(GetAlpha, float);
PLATFORM_COMMAND(GetRotation, float);
PLATFORM_COMMAND(GetColor, void, int&, int&, int&);
PLATFORM_COMMAND(GetScale, void, float&, float&);
// input.h
PLATFORM_COMMAND(KeyHit, int, int);
PLATFORM_COMMAND(KeyDown, int, int);
PLATFORM_COMMAND(FlushKeys, void);
PLATFORM_COMMAND(CatchStopSignals, void);
PLATFORM_COMMAND(StopSignalWaiting, bool);
PLATFORM_COMMAND(MouseX, int);
PLATFORM_COMMAND(MouseY, int);
PLATFORM_COMMAND(MouseHit, int, int);
PLATFORM_COMMAND(MouseDown, int, int);
PLATFORM_COMMAND(MouseZ, int);
PLATFORM_COMMAND(MouseZSpeed, int);
PLATFORM_COMMAND(FlushMouse, void);
// mathfn.h
PLATFORM_COMMAND(Sin, double, double);
PLATFORM_COMMAND(Cos, double, double);
PLATFORM_COMMAND(Tan, double, double);
PLATFORM_COMMAND(ASin, double, double);
PLATFORM_COMMAND(ACos, double, double);
PLATFORM_COMMAND(ATan, double, double);
PLATFORM_COMMAND(ATan2, double, double, double);
PLATFORM_COMMAND(TruncToInt, int, double, int);
PLATFORM_COMMAND(TruncToIntClamped, int, double);
PLATFORM_COMMAND(Sqr, double, double);
// One row for each Abs overload; a sixth overload in mathfn.h would make the last test report
// "Abs: 6 declared, 5 rows".
PLATFORM_COMMAND(Abs, int, int);
PLATFORM_COMMAND(Abs, long, long);
PLATFORM_COMMAND(Abs, long long, long long);
PLATFORM_COMMAND(Abs, float, float);
PLATFORM_COMMAND(Abs, double, double);
// pixmap.h
PLATFORM_COMMAND(BytesPerPixel, int, int);
// The pixmap queries take shared_ptr<const TPixmap> while WritePixel, ResizePixmap and
// SavePixmapPNG take PixmapRef, which is why Handles carries the separate null "seen" handle.
PLATFORM_COMMAND(PixmapWidth, int, const std::shared_ptr<const TPixmap>&);
PLATFORM_COMMAND(PixmapHeight, int, const std::shared_ptr<const TPixmap>&);
PLATFORM_COMMAND(PixmapFormat, int, const std::shared_ptr<const TPixmap>&);
PLATFORM_COMMAND(ReadPixel, std::uint32_t, const std::shared_ptr<const TPixmap>&, int, int);
PLATFORM_COMMAND(WritePixel, void, const PixmapRef&, int, int, std::uint32_t);
PLATFORM_COMMAND(CreatePixmap, PixmapRef, int, int, int, int);
PLATFORM_COMMAND(LoadPixmap, PixmapRef, const std::string&, std::string*);
PLATFORM_COMMAND(LoadPixmapFromMemory, PixmapRef, const std::uint8_t*, std::size_t, std::string*);
PLATFORM_COMMAND(CheckImageFile, std::string, const std::string&);
PLATFORM_COMMAND(ResizePixmap, PixmapRef, const PixmapRef&, int, int);
PLATFORM_COMMAND(SavePixmapPNG, bool, const PixmapRef&, const std::string&);
// random.h
PLATFORM_COMMAND(RandomBits, std::uint32_t);
// Rnd has three overloads, one to three floats, and Rand has two; each needs its own row.
PLATFORM_COMMAND(Rnd, float, float, float);
PLATFORM_COMMAND(Rnd, float, float);
PLATFORM_COMMAND(Rnd, float);
PLATFORM_COMMAND(Rand, int, int, int);
PLATFORM_COMMAND(Rand, int, int);
// stream.h
PLATFORM_COMMAND(OpenStream, StreamRef, std::string_view, bool, bool);
PLATFORM_COMMAND(OpenFile, StreamRef, std::string_view, bool, bool);
PLATFORM_COMMAND(WriteFile, StreamRef, std::string_view);
PLATFORM_COMMAND(OpenMemoryStream, StreamRef, std::vector<std::uint8_t>);
PLATFORM_COMMAND(CloseStream, void, const StreamRef&);
PLATFORM_COMMAND(CloseFile, void, const StreamRef&);
PLATFORM_COMMAND(ReadByte, int, const StreamRef&);
PLATFORM_COMMAND(ReadShort, int, const StreamRef&);
PLATFORM_COMMAND(ReadInt, std::int32_t, const StreamRef&);
PLATFORM_COMMAND(ReadLong, std::int64_t, const StreamRef&);
PLATFORM_COMMAND(ReadFloat, float, const StreamRef&);
PLATFORM_COMMAND(ReadBytes, std::size_t, const StreamRef&, void*, std::size_t);
PLATFORM_COMMAND(WriteByte, void, const StreamRef&, int);
PLATFORM_COMMAND(WriteShort, void, const StreamRef&, int);
PLATFORM_COMMAND(WriteInt, void, const StreamRef&, std::int32_t);
PLATFORM_COMMAND(WriteLong, void, const StreamRef&, std::int64_t);
PLATFORM_COMMAND(WriteFloat, void, const StreamRef&, float);
PLATFORM_COMMAND(WriteBytes, std::size_t, const StreamRef&, const void*, std::size_t);
PLATFORM_COMMAND(StreamPos, std::int64_t, const StreamRef&);
PLATFORM_COMMAND(StreamSize, std::int64_t, const StreamRef&);
PLATFORM_COMMAND(SeekStream, std::int64_t, const StreamRef&, std::int64_t);
PLATFORM_COMMAND(Eof, bool, const StreamRef&);
PLATFORM_COMMAND(FileType, int, std::string_view);
PLATFORM_COMMAND(CurrentDir, std::string);
PLATFORM_COMMAND(ChangeDir, bool, std::string_view);

// ---- Null handles and closed streams ----

// A call with null or closed handles; true when it answered with 0, "", false or null (acting
// calls count as true once they have returned), or gave what its check expects.
struct NullCase {
    // The stringified call text made by the macros below, printed with a failing EXPECT so the
    // failing command is named.
    const char* call;
    // Captures by reference, so the handles it reads are the ones in the Handles object at the
    // time it runs, not when the case was built.
    std::function<bool()> run;
};

// Arithmetic results, including bool and float, count as "none" when equal to zero; any other
// result, such as a handle, is compared with nullptr. A string result would not compile here, so
// commands returning strings need GIVES.
template <class R> bool none(const R& r) {
    if constexpr (std::is_arithmetic_v<R>)
        return r == R(0);
    else
        return r == nullptr;
}

// For calls whose effect is the point: the lambda runs the call and returns true, so such a case
// fails only by crashing or throwing, not through its return value.
#define ACTS(...)                                                                                  \
    NullCase {                                                                                     \
#__VA_ARGS__, [&] { __VA_ARGS__; return true; }                                                    \
    }
// The call's own result must be zero or null, e.g. ReadInt on a null stream must give 0 and
// LoadImage on a null pixmap a null ImageRef.
#define ANSWERS_NONE(...)                                                                          \
    NullCase {                                                                                     \
#__VA_ARGS__, [&] { return none(__VA_ARGS__); }                                            \
    }
// The first argument only names the case. The remaining expression is the check, converted to
// bool, so GIVES(Eof(stream), Eof(stream)) passes only when Eof reports true.
#define GIVES(call, ...)                                                                           \
    NullCase {                                                                                     \
#call, [&] { return bool(__VA_ARGS__); }                                                   \
    }

// What the calls are given: null handles, and a stream that is null at first and then closed.
struct Handles {
    AudioSampleRef sample;
    SoundRef sound;
    ChannelRef channel;
    ImageRef image;
    PixmapRef pixmap;
    std::shared_ptr<const TPixmap> seen; // the pixmap as the queries take it
    // Null during the first pass of the first test; that test then assigns a written and closed
    // stream here, and the same cases see it.
    StreamRef stream;
};

// Every platform command that takes a handle, called with a null one in each handle place where
// a null must be a no-op.
std::vector<NullCase> PlatformNullCases(Handles& h) {
    // Capturing these references by reference makes the lambdas refer to h's members themselves,
    // so they stay valid after this function returns. The names are the ones the second test
    // passes to HandlePlacesOf with these cases, so a renamed local must be renamed there too.
    const AudioSampleRef& sample = h.sample;
    const SoundRef& sound = h.sound;
    const ChannelRef& channel = h.channel;
    const ImageRef& image = h.image;
    const PixmapRef& pixmap = h.pixmap;
    const std::shared_ptr<const TPixmap>& seen = h.seen;
    const StreamRef& stream = h.stream;
    return {
        // Sound.
        ANSWERS_NONE(AudioSampleLength(sample)),
        ANSWERS_NONE(AudioSampleHertz(sample)),
        ANSWERS_NONE(AudioSampleFormat(sample)),
        ANSWERS_NONE(LoadSound(sample, 0)),
        ANSWERS_NONE(ShareSound(sample, 0, 1, 0)),
        ANSWERS_NONE(PlaySound(sound, channel)),
        ANSWERS_NONE(ChannelPlaying(channel)),
        ACTS(StopChannel(channel)),
        ACTS(SetChannelVolume(channel, 0.5f)),
        ACTS(PauseChannel(channel)),
        ACTS(ResumeChannel(channel)),
        // Images.
        ANSWERS_NONE(LoadImage(pixmap, 0)),
        ANSWERS_NONE(LoadAnimImage(pixmap, 4, 4, 0, 1, 0)),
        ANSWERS_NONE(PrepareImage(pixmap, ImageCells{}, 0, 0)),
        ANSWERS_NONE(UploadImage(image)),
        ANSWERS_NONE(ImageWidth(image)),
        ANSWERS_NONE(ImageHeight(image)),
        ANSWERS_NONE(ImageFrames(image)),
        ACTS(SetImageHandle(image, 1, 2)),
        ACTS(MidHandleImage(image)),
        ACTS(DrawImage(image, 1, 2, 0)),
        ACTS(DrawImageRect(image, 1, 2, 3, 4, 0)),
        // Pixmaps.
        ANSWERS_NONE(PixmapWidth(seen)),
        ANSWERS_NONE(PixmapHeight(seen)),
        ANSWERS_NONE(PixmapFormat(seen)),
        ANSWERS_NONE(ReadPixel(seen, 0, 0)),
        ACTS(WritePixel(pixmap, 0, 0, 0xFF102030u)),
        ANSWERS_NONE(ResizePixmap(pixmap, 2, 2)),
        ANSWERS_NONE(SavePixmapPNG(pixmap, "")),
        // Streams: reads give 0, writes and closes do nothing, the end is reached at once.
        ANSWERS_NONE(ReadByte(stream)),
        ANSWERS_NONE(ReadShort(stream)),
        ANSWERS_NONE(ReadInt(stream)),
        ANSWERS_NONE(ReadLong(stream)),
        ANSWERS_NONE(ReadFloat(stream)),
        ANSWERS_NONE(ReadBytes(stream, std::array<char, 4>{}.data(), 4)),
        ACTS(WriteByte(stream, 1)),
        ACTS(WriteShort(stream, 1)),
        ACTS(WriteInt(stream, 1)),
        ACTS(WriteLong(stream, 1)),
        ACTS(WriteFloat(stream, 1)),
        ANSWERS_NONE(WriteBytes(stream, "abcd", 4)),
        ANSWERS_NONE(StreamPos(stream)),
        ANSWERS_NONE(StreamSize(stream)),
        ANSWERS_NONE(SeekStream(stream, 3)),
        GIVES(Eof(stream), Eof(stream)),
        ACTS(CloseStream(stream)),
        ACTS(CloseFile(stream)),
    };
}

// The first loop is the null pass. The second reruns the identical cases after h.stream is
// replaced with a closed stream.
TEST(PlatformCommands, NullHandlesAndClosedStreamsAreSafeNoOps) {
    Handles h;
    // Null and closed calls may write warnings; capturing keeps them out of the test log. The text
    // is dropped by the GetCapturedStderr call below, which must pair with this one.
    testing::internal::CaptureStderr();
    // Built once and reused for both passes; only h.stream changes between them.
    const std::vector<NullCase> cases = PlatformNullCases(h);
    for (const NullCase& nc : cases) EXPECT_TRUE(nc.run()) << nc.call;

    // The same calls on a stream that has been closed: the file keeps what it held.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "lapiz3d_platform_commands_closed_stream.bin";
    // WriteFile gives a fresh stream that the test then closes itself. If it returned null the
    // ASSERT stops the test before any case runs on it.
    h.stream = WriteFile(file.string());
    ASSERT_NE(h.stream, nullptr);
    // Four bytes go in before the close. Any write case that still reached the file afterwards
    // would push its size past 4.
    WriteInt(h.stream, 0x01020304);
    CloseStream(h.stream);
    // This pass also calls CloseStream and CloseFile again on the already-closed stream, so a
    // second close must do nothing either.
    for (const NullCase& nc : cases) EXPECT_TRUE(nc.run()) << nc.call << " on a closed stream";
    testing::internal::GetCapturedStderr();
    // Expecting exactly 4 bytes shows that WriteByte through WriteBytes left the closed file
    // untouched.
    EXPECT_EQ(std::filesystem::file_size(file), 4u);
    const StreamRef reread = OpenFile(file.string());
    // Reading the int back shows the 4 bytes are the ones WriteInt wrote and that ReadInt reads
    // them in the same byte order.
    EXPECT_EQ(ReadInt(reread), 0x01020304);
    CloseStream(reread);
    std::filesystem::remove(file);
}

// The handle places where a null means something of its own, by command and place (from 0).
const std::set<std::pair<std::string, std::size_t>>& PlatformNullMeansSomething() {
    // Pairs of command name and argument index from 0. PlaySound's index 1 is its channel, where a
    // null starts a new channel rather than doing nothing, so no null case is demanded there.
    // PlaySound's null sound at index 0 is still covered by the null table.
    static const std::set<std::pair<std::string, std::size_t>> places = {
        {"PlaySound", 1}, // a null channel: the sound plays on a new one
    };
    return places;
}

// The tables above are kept whole: every command of the platform's program-facing headers has
// as many rows in the signature table as it has overloads, and each that takes a handle is
// called in the null table with a null in each handle place (but PlatformNullMeansSomething's).
TEST(PlatformCommands, EveryPlatformCommandIsInTheSignatureAndNullTables) {
    // Only used to build the cases, so their call texts and names can be inspected; none of them
    // is run in this test.
    Handles h;
    const std::set<std::string> handles = {"sample", "sound", "channel", "image",
                                           "pixmap", "seen",  "stream"};
    const commandheaders::CalledPlaces called =
        commandheaders::HandlePlacesOf(PlatformNullCases(h), handles);
    // Places that either have a null case or are exempt; together these are the places the header
    // check accepts as covered.
    std::set<std::pair<std::string, std::size_t>> nulled = PlatformNullMeansSomething();
    nulled.insert(called.places.begin(), called.places.end());
    const std::set<std::string>& tabled = called.names;

    // The source root named by LAPIZ_SOURCE_DIR, from which the header paths are found and shown
    // relative to.
    const std::filesystem::path root = LAPIZ_SOURCE_DIR;
    const std::vector<std::filesystem::path> headers = commandheaders::PlatformCommandHeaders(root);
    // Guards against a scan that finds no headers at all, which would let every check below pass
    // with nothing checked.
    ASSERT_GE(headers.size(), 5u) << "the platform headers of engine/commands/commands.h not read";
    std::multiset<std::string> declared;
    std::string problems;
    for (const std::filesystem::path& header : headers) {
        const std::string shown = std::filesystem::relative(header, root).generic_string();
        const std::vector<commandheaders::Declaration> found =
            commandheaders::FileScopeFunctions(commandheaders::ReadFile(header));
        EXPECT_FALSE(found.empty()) << shown << ": no function declarations found";
        for (const commandheaders::Declaration& d : found) {
            // A location such as "engine/commands/audio.h:12: PlaySound", with forward slashes
            // from generic_string, so each problem points at its declaration.
            const std::string at = shown + ":" + std::to_string(d.line) + ": " + d.name;
            declared.insert(d.name);
            // Only commands taking a handle need null cases; every declaration, handle or not,
            // still counts toward the signature check below.
            if (!commandheaders::TakesHandle(d)) continue;
            if (!tabled.contains(d.name)) {
                problems += at + " takes a handle and is not in PlatformNullCases\n";
                // Skips the per-place check, so a command missing from the table is reported once
                // rather than also once for each handle place.
                continue;
            }
            // Adds a line for each handle place of d that is neither nulled in a case nor exempt
            // in PlatformNullMeansSomething.
            problems += commandheaders::HandlePlacesNotNulled(d, at, nulled, "PlatformNullCases");
        }
    }
    // Each distinct declared name is checked once, comparing overload counts. A header with a
    // fourth Rnd overload gives "Rnd: 4 declared, 3 rows in the signature table
    // (PLATFORM_COMMAND)".
    for (const std::string& name : std::set<std::string>(declared.begin(), declared.end())) {
        if (PlatformSignatureRows().count(name) != declared.count(name))
            problems += name + ": " + std::to_string(declared.count(name)) + " declared, " +
                        std::to_string(PlatformSignatureRows().count(name)) +
                        " rows in the signature table (PLATFORM_COMMAND)\n";
    }
    // Iterating the multiset visits a name once per row, so a name with two rows and no
    // declaration is reported twice.
    for (const std::string& name : PlatformSignatureRows())
        if (!declared.contains(name)) problems += name + " has a row but is no platform command\n";
    // Catches null cases left behind for commands that are no longer declared in the platform
    // headers.
    for (const std::string& name : tabled)
        if (!declared.contains(name))
            problems += name + " is in PlatformNullCases but no command\n";
    // All problems are gathered into one message, so a single run lists every gap in the tables at
    // once.
    EXPECT_TRUE(problems.empty()) << "tests/unit/platform_commands_test.cpp:\n" << problems;
}

#undef GIVES
#undef ACTS
#undef ANSWERS_NONE

} // namespace
