/*
 * Tests the platform stream commands against files that each test writes through its own TempDir,
 * comparing every read, write, seek, position and end-of-file flag with hand-built little-endian
 * byte lists. A test opens a file with OpenFile, OpenStream or WriteFile (or builds a memory
 * stream), runs a sequence of commands whose order matters because every read and write moves the
 * one shared position, and then checks the bytes on disk with tmp.read. Reads past the end keep
 * whatever bytes exist and yield zero after that. Null and closed handles return zero from every
 * command. Opens fail on missing files, directories, empty paths and files without write
 * permission. The last test checks FileType and the working-directory commands.
 */
#include "platform/stream.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace {

// Packs each value as four bytes, lowest first; for example 400 (0x190) becomes 0x90, 0x01, 0x00,
// 0x00, which is how ReadInt expects an int on disk.
std::vector<std::uint8_t> le32(std::initializer_list<std::uint32_t> values) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : values) {
        // Shifting right by 8*i and truncating to a byte picks byte i, so 0xFFFFFFFE gives FE FF
        // FF FF.
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    }
    return out;
}

// A read that meets the end keeps the bytes it did get in the low-order places: in "int and two
// bytes" the first ReadInt takes 10 20 30 40, the second finds only 34 12 and yields 0x1234, and
// the third yields 0. The single byte 0x80 comes back as 128, not sign-extended.
TEST(StreamTest, ReadIntPastTheEndKeepsThePresentBytesAndThenYieldsZero) {
    TempDir tmp;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<std::int32_t> expected; // successive ReadInt results
        std::vector<bool> eofAfter;         // Eof after each read
    };
    const Case cases[] = {
        {"empty", {}, {0, 0}, {true, true}},
        {"one int", le32({0xFFFFFFFE}), {-2, 0}, {true, true}},
        {"int and two bytes",
         {0x10, 0x20, 0x30, 0x40, 0x34, 0x12},
         {0x40302010, 0x1234, 0},
         {false, true, true}},
        {"single byte", {0x80}, {0x80, 0}, {true, true}},
        {"lap record",
         le32({400, 300, 401, 299}),
         {400, 300, 401, 299},
         {false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StreamRef s = OpenFile(tmp.write("f.lap", c.bytes));
        ASSERT_TRUE(s);
        // Before any read, Eof is true only for an empty file.
        EXPECT_EQ(Eof(s), c.bytes.empty());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(ReadInt(s), c.expected[i]) << "read " << i;
            EXPECT_EQ(Eof(s), c.eofAfter[i]) << "read " << i;
        }
        // Reads that find nothing do not move the position past the end, so it stays at the file
        // size.
        EXPECT_EQ(StreamPos(s), std::int64_t(c.bytes.size()));
        // Every case rewrites the same name f.lap, and the stream on the previous contents is
        // closed at the end of its case.
        CloseFile(s);
    }
}

TEST(StreamTest, ValuesAreLittleEndianWithOrWithoutThePrefix) {
    TempDir tmp;
    std::vector<std::uint8_t> bytes = {0xAB,                                   // byte
                                       0x34, 0x12,                             // short
                                       0xFE, 0xFF, 0xFF, 0xFF,                 // int -2
                                       0x00, 0x00, 0xC0, 0x3F,                 // float 1.5
                                       1,    2,    3,    4,    5, 6, 7, 0x80}; // long
    const std::string path = tmp.write("values.bin", bytes);
    // The same checks run with and without the "littleendian::" prefix, so both spellings must
    // read the bytes lowest first.
    for (const std::string& url : {"littleendian::" + path, path}) {
        SCOPED_TRACE(url);
        const StreamRef s = OpenStream(url, true, true);
        ASSERT_TRUE(s);
        // 1 + 2 + 4 + 4 + 8 bytes for byte, short, int, float and long.
        EXPECT_EQ(StreamSize(s), 19);
        EXPECT_EQ(ReadByte(s), 0xAB);
        EXPECT_EQ(ReadShort(s), 0x1234);
        EXPECT_EQ(ReadInt(s), -2);
        EXPECT_EQ(ReadFloat(s), 1.5f);
        // The byte, short, int and float take 1 + 2 + 4 + 4 = 11 bytes, so the long starts at
        // offset 11.
        EXPECT_EQ(StreamPos(s), 11);
        // The bytes 01 to 07 and then 80, taken lowest first, give 0x8007060504030201, which is
        // negative as an int64.
        EXPECT_EQ(ReadLong(s), std::int64_t(0x8007060504030201ull));
        EXPECT_TRUE(Eof(s));
        // Once the stream is at its end, each further read yields zero.
        EXPECT_EQ(ReadByte(s), 0);
        EXPECT_EQ(ReadFloat(s), 0.0f);
        CloseStream(s);
    }
    // A float cut short keeps its low-order bytes: 00 00 C0 of 1.5f alone make a tiny denormal.
    const StreamRef s = OpenFile(tmp.write("cut.bin", {0x00, 0x00, 0xC0}));
    // The three bytes 00 00 C0 fill the low-order places and leave the top byte 0, so the exponent
    // bits are all zero.
    const std::uint32_t bits = 0x00C00000;
    float expected;
    std::memcpy(&expected, &bits, 4);
    EXPECT_EQ(ReadFloat(s), expected);
}

// Each SeekStream returns the position it lands on.
TEST(StreamTest, SeekAndPeekLikeTheModelLoader) {
    TempDir tmp;
    const StreamRef s = OpenStream(
        "littleendian::" + tmp.write("m.b3d", {'B', 'B', '3', 'D', 8, 0, 0, 0, 99, 0, 0, 0}));
    ASSERT_TRUE(s);
    // Peek a tag: remember the position, read four bytes, go back.
    const std::int64_t at = StreamPos(s);
    std::string tag;
    for (int i = 0; i < 4; ++i) tag += char(ReadByte(s));
    EXPECT_EQ(SeekStream(s, at), 0);
    EXPECT_EQ(tag, "BB3D");
    // 'B', 'B', '3', 'D' are 0x42, 0x42, 0x33, 0x44 in the low four bytes, and the count 8 comes
    // next, giving 0x0000000844334242.
    EXPECT_EQ(ReadLong(s), 0x0000000844334242ll);
    EXPECT_EQ(ReadInt(s), 99);
    EXPECT_TRUE(Eof(s));
    // Seeks are clamped to the stream.
    EXPECT_EQ(SeekStream(s, 100), 12);
    EXPECT_TRUE(Eof(s));
    // A negative target lands on 0 and clears the end-of-file state, so the next byte read is the
    // first tag byte again.
    EXPECT_EQ(SeekStream(s, -5), 0);
    EXPECT_FALSE(Eof(s));
    EXPECT_EQ(ReadByte(s), 'B');
}

// 100000 ints make 400000 bytes, so sequential reads cross many 64 KiB boundaries.
TEST(StreamTest, ReadsAcrossTheBufferWindowAndSeeksAnywhere) {
    TempDir tmp;
    std::vector<std::uint32_t> values(100000);
    // The multiplier is odd, so the 100000 products are all distinct modulo 2^32, and a read from
    // a wrong offset shows up as a mismatch.
    for (std::uint32_t i = 0; i < values.size(); ++i) values[i] = i * 2654435761u;
    std::vector<std::uint8_t> bytes(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = std::uint8_t(values[i] >> (8 * b));
    }
    const StreamRef s = OpenFile(tmp.write("big.bin", bytes));
    ASSERT_TRUE(s);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // ASSERT stops at the first wrong value instead of reporting thousands.
        ASSERT_EQ(std::uint32_t(ReadInt(s)), values[i]) << i;
    }
    EXPECT_TRUE(Eof(s));
    // Unaligned reads that straddle window boundaries, backwards and forwards.
    for (std::int64_t pos : {65534ll, 131070ll, 3ll, 399997ll, 262143ll, 65535ll}) {
        SeekStream(s, pos);
        std::uint32_t expected = 0;
        // The loop stops at the file's end, so the expected value for 399997 holds three bytes,
        // following the past-end rule of the first test.
        for (int b = 0; b < 4 && pos + b < std::int64_t(bytes.size()); ++b) {
            expected |= std::uint32_t(bytes[std::size_t(pos + b)]) << (8 * b);
        }
        EXPECT_EQ(std::uint32_t(ReadInt(s)), expected) << pos;
    }
}

TEST(StreamTest, ClosedAndNullStreamsAreHarmless) {
    TempDir tmp;
    const StreamRef s = OpenFile(tmp.write("x.bin", le32({1, 2})));
    ASSERT_TRUE(s);
    EXPECT_EQ(ReadInt(s), 1);
    CloseFile(s);
    CloseFile(s); // twice does nothing
    // A default-constructed StreamRef is the null handle.
    const StreamRef null;
    // The closed and the null handle get the same checks; WriteInt and CloseStream return nothing,
    // so those two calls only have to return.
    for (const StreamRef& h : {s, null}) {
        EXPECT_TRUE(Eof(h));
        EXPECT_EQ(ReadInt(h), 0);
        EXPECT_EQ(ReadByte(h), 0);
        EXPECT_EQ(ReadLong(h), 0);
        EXPECT_EQ(ReadFloat(h), 0.0f);
        EXPECT_EQ(StreamPos(h), 0);
        EXPECT_EQ(StreamSize(h), 0);
        EXPECT_EQ(SeekStream(h, 4), 0);
        WriteInt(h, 5);
        CloseStream(h);
    }
}

TEST(StreamTest, OpenFailsForMissingFilesAndDirectories) {
    TempDir tmp;
    EXPECT_FALSE(OpenFile(tmp.path("missing.lap")));
    EXPECT_FALSE(OpenStream("littleendian::" + tmp.path("missing.b3d")));
    EXPECT_FALSE(OpenFile(tmp.dir().string()));
    EXPECT_FALSE(OpenStream(tmp.dir().string(), true, true));
    // WriteFile refuses a directory just as the read opens do.
    EXPECT_FALSE(WriteFile(tmp.dir().string()));
    EXPECT_FALSE(OpenFile(""));
    // With both of its flags false, OpenStream opens nothing, even for a file that exists.
    EXPECT_FALSE(OpenStream(tmp.write("a.bin", {1}), false, false));
}

TEST(StreamTest, ReadWriteOpenNeedsWritePermission) {
    // The superuser passes file permission checks, so the refusal below could not be observed.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TempDir tmp;
    const std::string path = tmp.write("ro.b3d", {1, 2, 3, 4});
    // Only the owner may read, and no one may write.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_FALSE(OpenStream("littleendian::" + path, true, true));
    // A plain read open still works on the same file, because reading needs only the read
    // permission.
    const StreamRef readOnly = OpenFile(path);
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(ReadInt(readOnly), 0x04030201);
}

TEST(StreamTest, WritesLandInTheFileAndInTheReadWindow) {
    TempDir tmp;
    const std::string path = tmp.path("w.bin");
    {
        const StreamRef w = WriteFile(path);
        ASSERT_TRUE(w);
        // 0x1FF is written as the single byte 0xFF.
        WriteByte(w, 0x1FF); // only the low byte
        WriteShort(w, 0xBEEF);
        // -7 in two's complement is F9 FF FF FF lowest first, and -0.25f follows it as 00 00 80
        // BE.
        WriteInt(w, -7);
        WriteFloat(w, -0.25f);
        WriteLong(w, 0x0102030405060708ll);
        EXPECT_EQ(StreamPos(w), 19);
        // A stream from WriteFile is write-only, so the read yields 0.
        EXPECT_EQ(ReadInt(w), 0); // not readable
    }                             // released: closed and flushed
    const std::vector<std::uint8_t> expected = {
        0xFF, 0xEF, 0xBE, 0xF9, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0xBE, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(tmp.read("w.bin"), expected);

    // Read and write on one stream: a write into bytes already read is seen by a later read.
    const StreamRef rw = OpenStream(path, true, true);
    ASSERT_TRUE(rw);
    EXPECT_EQ(ReadByte(rw), 0xFF);
    SeekStream(rw, 3);
    // This overwrites bytes 3 to 6, which the earlier ReadByte may already have brought into the
    // read window.
    WriteInt(rw, 123456);
    SeekStream(rw, 3);
    EXPECT_EQ(ReadInt(rw), 123456);
    SeekStream(rw, 19);
    // Writing at offset 19 of a 19-byte file appends two bytes, so the size becomes 21.
    WriteShort(rw, 0x4142); // grows the file
    EXPECT_EQ(StreamSize(rw), 21);
    SeekStream(rw, 19);
    EXPECT_EQ(ReadShort(rw), 0x4142);
    CloseStream(rw);
    EXPECT_EQ(tmp.read("w.bin").size(), 21u);

    // After the 4-byte read the position is at the end, so WriteInt appends. ReadLong from 0 then
    // sees 1 in the low half and 2 in the high half.
    const StreamRef mem = OpenMemoryStream({1, 0, 0, 0});
    EXPECT_EQ(ReadInt(mem), 1);
    WriteInt(mem, 2);
    SeekStream(mem, 0);
    EXPECT_EQ(ReadLong(mem), 0x0000000200000001ll);
}

// Blocks of bytes go through the commands as values do: a read stops at the end, a write grows
// the stream, and a null, closed or read-only stream takes nothing and gives nothing.
TEST(StreamTest, BlocksOfBytesAreReadAndWrittenThroughTheCommands) {
    TempDir tmp;
    std::uint8_t buf[8] = {};
    // Null streams read and write zero bytes.
    EXPECT_EQ(ReadBytes(nullptr, buf, sizeof buf), 0u);
    EXPECT_EQ(WriteBytes(nullptr, buf, sizeof buf), 0u);

    const StreamRef mem = OpenMemoryStream({1, 2, 3});
    EXPECT_EQ(ReadBytes(mem, buf, 2), 2u);
    // The count returned is what was actually read: six bytes were asked for and only one was
    // left.
    EXPECT_EQ(ReadBytes(mem, buf + 2, 6), 1u); // one byte left
    EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + 3), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(Eof(mem));
    const std::uint8_t more[2] = {4, 5};
    // Writing at the end of the three bytes grows the memory stream to 5.
    EXPECT_EQ(WriteBytes(mem, more, 2), 2u);
    EXPECT_EQ(StreamSize(mem), 5);
    CloseStream(mem);
    EXPECT_EQ(ReadBytes(mem, buf, 1), 0u);
    EXPECT_EQ(WriteBytes(mem, more, 2), 0u);

    const std::string path = tmp.write("bytes.bin", {9, 8, 7});
    const StreamRef readOnly = OpenFile(path);
    // The read-only file refuses the write and leaves the position at 0, so the full read that
    // follows still gets all three bytes.
    EXPECT_EQ(WriteBytes(readOnly, more, 2), 0u);
    EXPECT_EQ(ReadBytes(readOnly, buf, sizeof buf), 3u);
    EXPECT_EQ(buf[0], 9);
    const StreamRef written = WriteFile(tmp.path("out.bin"));
    EXPECT_EQ(WriteBytes(written, more, 2), 2u);
    // The file is closed before tmp.read so that its bytes are on disk.
    CloseFile(written);
    EXPECT_EQ(tmp.read("out.bin"), (std::vector<std::uint8_t>{4, 5}));
}

// FileType gives 1 for a file, 2 for a directory and 0 for a missing or empty name.
TEST(StreamTest, FileTypeAndWorkingDirectory) {
    TempDir tmp;
    const std::string file = tmp.write("tex.png", {0});
    EXPECT_EQ(FileType(file), 1);
    EXPECT_EQ(FileType(tmp.dir().string()), 2);
    EXPECT_EQ(FileType(tmp.path("none.png")), 0);
    EXPECT_EQ(FileType(""), 0);

    const std::string before = CurrentDir();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(ChangeDir(tmp.dir().string()));
    // The comparison uses the canonical form of the temporary directory, so CurrentDir is expected
    // to report the resolved path.
    EXPECT_EQ(std::filesystem::path(CurrentDir()), std::filesystem::canonical(tmp.dir()));
    EXPECT_EQ(FileType("tex.png"), 1); // relative names resolve in the new directory
    EXPECT_FALSE(ChangeDir("no_such_folder"));
    EXPECT_FALSE(ChangeDir("tex.png"));
    EXPECT_FALSE(ChangeDir(""));
    // A failed ChangeDir leaves the working directory where it was.
    EXPECT_EQ(std::filesystem::path(CurrentDir()), std::filesystem::canonical(tmp.dir()));
    // The test restores the working directory so that later tests resolve relative names as
    // before, and it stops if that fails.
    ASSERT_TRUE(ChangeDir(before));
    EXPECT_EQ(CurrentDir(), before);
}

} // namespace
