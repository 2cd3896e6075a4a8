// The stream behind a StreamRef (platform/stream.h), for the platform's own modules and the
// tests; a program, the engine and the demo reach a stream only through the calls of stream.h.
// Not installed.
#pragma once

#include "platform/stream.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class TStream {
  public:
    // Opens a regular file. readable only: the file must exist. readable and writeable: the
    // file must exist and be writable (it is not created). writeable only: the file is created
    // or truncated. Null when the file cannot be opened so, or when the path is a directory or
    // anything else that is not a regular file.
    static StreamRef OpenFile(const std::string& path, bool readable, bool writeable);
    // A readable and writeable stream over a copy of the bytes (writes may grow it).
    static StreamRef OpenMemory(std::vector<std::uint8_t> bytes);

    ~TStream();
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Copies up to n bytes from the position into buf and advances past them; returns the
    // number of bytes copied (fewer than n only at the end of the stream).
    std::size_t Read(void* buf, std::size_t n);
    // Writes n bytes at the position, growing the stream when they reach past its end;
    // returns the number written (0 for a stream not opened for writing, or a closed one).
    std::size_t Write(const void* buf, std::size_t n);

    // Position and size in bytes; both 0 once closed.
    std::int64_t Pos() const { return pos_; }
    std::int64_t Size() const { return size_; }
    // Moves the position, clamped to 0 .. Size(); returns the new position.
    std::int64_t Seek(std::int64_t pos);
    bool Eof() const { return pos_ >= size_; }
    bool IsOpen() const { return open_; }
    // Flushes and releases the file; a second call does nothing.
    void Close();

  private:
    TStream() = default;
    bool fill(); // reloads the read window of a file stream at pos_

    std::FILE* file_ = nullptr;
    bool open_ = false;
    bool memory_ = false;
    bool readable_ = false;
    bool writeable_ = false;
    std::int64_t pos_ = 0;
    std::int64_t size_ = 0;
    // File streams: a window of the file's bytes starting at bufStart_. Memory streams: the
    // whole content, with bufStart_ 0.
    std::vector<std::uint8_t> buf_;
    std::int64_t bufStart_ = 0;
};
