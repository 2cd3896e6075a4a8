// Ogg Vorbis songs: the file checked on opening, its pages read through (checksums, page
// numbers, stream starts and ends, positions) before any audio is decoded, and the decoding,
// in parts on threads of their own where the pages allow it, else in one pass.
#include "platform/audio_class.h"
#include "platform/audio_files.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <future>
#include <limits>
#include <system_error>

namespace audiofile {
namespace {

// An Ogg Vorbis file opened for decoding, checked to hold one or two channels at a usable
// rate, the same in every link of a chained file (a change part-way would play part of the
// song with the wrong shape or speed). Opening reads the header pages of every link and the
// last page, for the claimed length; no audio is decoded. `problem` says why a file is refused
// ("" when it is open and usable).
class SongFile {
  public:
    explicit SongFile(const std::string& path) {
        const int opened = ov_fopen(path.c_str(), &vf_);
        open_ = opened == 0;
        if (!open_) {
            problem = opened == OV_FALSE ? "cannot be opened" : "is not an Ogg Vorbis file";
            return;
        }
        first_ = ov_info(&vf_, 0);
        if (!first_ || (first_->channels != 1 && first_->channels != 2))
            problem = "has other than one or two channels";
        else if (!rateAllowed(first_->rate))
            problem = rateOutside(first_->rate);
        else
            for (int link = 1; link < ov_streams(&vf_) && problem.empty(); ++link)
                if (!sameShape(ov_info(&vf_, link)))
                    problem = "changes its channels or sample rate between chained streams";
    }
    ~SongFile() {
        if (open_) ov_clear(&vf_);
    }
    SongFile(const SongFile&) = delete;
    SongFile& operator=(const SongFile&) = delete;

    bool sameShape(const vorbis_info* link) const {
        return link && link->channels == first_->channels && link->rate == first_->rate;
    }
    int channels() const { return first_->channels; }
    int hertz() const { return int(first_->rate); }
    // The length the last page claims, which a damaged or hostile file can overstate.
    std::int64_t claimedFrames() { return std::max<ogg_int64_t>(ov_pcm_total(&vf_, -1), 0); }
    OggVorbis_File* vf() { return &vf_; }

    std::string problem;

  private:
    OggVorbis_File vf_;
    bool open_ = false;
    const vorbis_info* first_ = nullptr;
};

// What the pages of a song's streams say, read from the first byte of the file to the last
// through the Ogg page sync (checksums checked) without decoding any audio. Pages of streams
// other than the song's (another kind of data in the same file) are passed over. A stream here
// runs from a page that starts it to a page that ends it; several may share a serial number one
// after the other, which the file reader takes for one stream.
struct SongPages {
    bool read = false;             // the file was read to its end
    bool everyByte = true;         // every byte lies in a page whose checksum holds
    int starts = 0;                // pages that start a stream
    bool stalls = false;           // a stream's position goes back, or stays past its headers
    bool missing = false;          // a stream skips page numbers: pages were lost or spoilt
    bool unended = false;          // a stream with no page that ends it: the file is cut short
    std::int64_t missingAfter = 0; // the stream's position before the first missing page
    // The last position of every stream, summed. Positions are absolute (a stream may start at
    // any), so the last positions of a few streams can add up past 64 bits where their lengths
    // do not: the sum is kept in 128 bits, which no number of streams a file holds overflows.
    __int128 statedFrames = 0;
    // Where each stream that ends does, in frames of the whole file (the sum so far). A stream
    // that starts under the serial number of one that ended there is a gap to the file reader.
    std::vector<__int128> ends;

    // Decoding in parts needs one stream whose every page is there in order.
    bool plain() const {
        return read && everyByte && starts == 1 && !stalls && !missing && !unended;
    }
};

SongPages readSongPages(const std::string& path, SongFile& song) {
    struct Stream {
        bool open = false;
        long page = 0;             // number of the last page seen
        std::int64_t position = 0; // last position seen
    };
    std::vector<std::pair<long, Stream>> streams; // by serial number: the song's links
    for (int link = 0; link < ov_streams(song.vf()); ++link)
        streams.push_back({ov_serialnumber(song.vf(), link), Stream{}});
    const auto find = [&](long serial) -> Stream* {
        for (auto& [s, stream] : streams)
            if (s == serial) return &stream;
        return nullptr;
    };

    SongPages pages;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return pages;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_page page;
    for (bool atEnd = false; !atEnd;) {
        const long seek = ogg_sync_pageseek(&sync, &page);
        if (seek < 0) pages.everyByte = false; // bytes that belong to no page
        if (seek == 0) {
            constexpr long kChunk = 1 << 16;
            char* to = ogg_sync_buffer(&sync, kChunk);
            const std::size_t got = to ? std::fread(to, 1, kChunk, file) : 0;
            if (got == 0)
                atEnd = true;
            else
                ogg_sync_wrote(&sync, long(got));
            continue;
        }
        Stream* s = seek > 0 ? find(ogg_page_serialno(&page)) : nullptr;
        if (!s) continue;
        const long number = ogg_page_pageno(&page);
        if (ogg_page_bos(&page)) {
            pages.unended = pages.unended || s->open;
            ++pages.starts;
            *s = Stream{true, number, 0};
        } else if (!s->open || number != s->page + 1) {
            if (!pages.missing) pages.missingAfter = s->position;
            pages.missing = true;
            s->open = true;
        }
        s->page = number;
        if (const std::int64_t at = ogg_page_granulepos(&page); at >= 0) {
            // Every page past the headers ends some audio, so its position moves on; two pages
            // ending at one position leave a seek free to start after either.
            pages.stalls = pages.stalls || at < s->position || (at > 0 && at == s->position);
            s->position = at;
        }
        if (ogg_page_eos(&page)) {
            s->open = false;
            pages.statedFrames += s->position;
            pages.ends.push_back(pages.statedFrames);
        }
    }
    // Bytes left in the sync are a page the file ends inside of.
    pages.everyByte = pages.everyByte && sync.fill == sync.returned;
    pages.read = !std::ferror(file);
    for (const auto& [serial, stream] : streams)
        if (stream.open) {
            pages.unended = true;
            pages.statedFrames += stream.position;
        }
    ogg_sync_clear(&sync);
    std::fclose(file);
    return pages;
}

// Bytes of PCM reserved per byte of the file before decoding. Vorbis packs 16-bit PCM about 10
// to 40 times smaller; past the reservation the store grows as it fills, so a claimed length
// larger than the file can hold reserves nothing extra.
constexpr std::uintmax_t kReservePerFileByte = 64;

// The bytes reserved for the song's PCM before decoding: its claimed length, as far as the file
// can hold it.
std::size_t reservation(SongFile& song, std::uintmax_t fileBytes) {
    const std::uintmax_t claimed =
        std::uintmax_t(song.claimedFrames()) * std::uintmax_t(2 * song.channels());
    return std::size_t(std::min<std::uintmax_t>(
        {claimed, fileBytes * kReservePerFileByte, std::uintmax_t(INT_MAX)}));
}

std::string seconds(std::int64_t frames, int hertz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", double(frames) / hertz);
    return text;
}

// Decodes the whole file from where it stands, in order. Null, with the reason in `why`, when
// the data has a gap (a page lost or spoilt in the middle; the file reader reports the start of
// a stream under the serial number of the one before as one too, and those are passed over) or
// cannot be decoded.
AudioSampleRef decodeSong(SongFile& song, const SongPages& pages, std::uintmax_t fileBytes,
                          const LoadGivenUp& stop, std::string& why) {
    auto store = std::make_shared<std::vector<std::uint8_t>>();
    store->reserve(reservation(song, fileBytes));

    const std::size_t frameBytes = std::size_t(2 * song.channels());
    char buffer[16384];
    for (;;) {
        if (givenUp(stop)) return nullptr;
        int link = 0;
        const long got = ov_read(song.vf(), buffer, sizeof buffer, 0, 2, 1, &link);
        if (got == 0) break;
        const std::int64_t decoded = std::int64_t(store->size() / frameBytes);
        if (got == OV_HOLE &&
            std::find(pages.ends.begin(), pages.ends.end(), decoded) != pages.ends.end())
            continue;
        if (got == OV_HOLE) {
            why = "has a gap in its data at " + seconds(decoded, song.hertz());
            return nullptr;
        }
        if (got < 0) {
            why = "cannot be decoded after " + seconds(decoded, song.hertz());
            return nullptr;
        }
        if (!song.sameShape(ov_info(song.vf(), link))) {
            why = "changes its channels or sample rate between chained streams";
            return nullptr;
        }
        if (store->size() + std::size_t(got) > std::size_t(INT_MAX)) {
            why = "is too long to hold in memory";
            return nullptr;
        }
        store->insert(store->end(), buffer, buffer + got);
    }
    return makeSample(std::move(store), song.channels(), song.hertz());
}

// A long song decodes in parts, each on a thread of its own from a position of its own: the
// decoder is exact at any position, so the parts join into the same PCM as one pass. Parts are
// at least this many frames long, and there are at most kMostParts of them.
constexpr std::int64_t kLeastPartFrames = std::int64_t(1) << 16;
constexpr std::int64_t kMostParts = 4;

// Decodes `frames` frames from frame `first` of the file into `to`, and when `last`, checks
// that the file ends there. False on any trouble: the file cannot be opened again or positioned
// exactly at `first`, a read fails or finds a gap, the data runs short, the file's positions
// after the part are not `first + frames` (its positions and its audio disagree, so the part
// would not join the next where one pass does), or (last) it goes on past its claimed end.
bool decodePart(const std::string& path, std::int64_t first, std::int64_t frames, bool last,
                const LoadGivenUp& stop, std::uint8_t* to) {
    SongFile part(path);
    if (!part.problem.empty() || ov_streams(part.vf()) != 1) return false;
    if (first > 0 && ov_pcm_seek(part.vf(), first) != 0) return false;
    if (ov_pcm_tell(part.vf()) != first) return false;
    const std::int64_t frameBytes = 2 * part.channels();
    std::int64_t left = frames * frameBytes;
    int link = 0;
    while (left > 0) {
        if (givenUp(stop)) return false;
        const int want = int(std::min<std::int64_t>(left, 16384));
        const long got = ov_read(part.vf(), reinterpret_cast<char*>(to), want, 0, 2, 1, &link);
        if (got <= 0) return false;
        to += got;
        left -= got;
    }
    if (ov_pcm_tell(part.vf()) != first + frames) return false;
    char probe[64];
    return !last || ov_read(part.vf(), probe, sizeof probe, 0, 2, 1, &link) == 0;
}

// The parts a song decodes in (0 or 1: decode it in one pass). Only a song of one stream whose
// pages are all there in order, whose positions start at 0 (the file reader's length is the
// last page's position) and whose whole length can be reserved decodes in parts; anything else
// decodes in one pass.
int partsFor(SongFile& song, const SongPages& pages, std::uintmax_t fileBytes) {
    if (!pages.plain() || ov_streams(song.vf()) != 1 || !ov_seekable(song.vf())) return 0;
    const std::int64_t frames = song.claimedFrames();
    if (frames != pages.statedFrames ||
        reservation(song, fileBytes) !=
            std::uintmax_t(frames) * std::uintmax_t(2 * song.channels()))
        return 0;
    return int(std::min(kMostParts, frames / kLeastPartFrames));
}

// The song in parts on threads of their own (see kLeastPartFrames); null when any part fails,
// and the song is then decoded in one pass.
AudioSampleRef decodeSongInParts(const std::string& path, SongFile& song, int parts,
                                 const LoadGivenUp& stop) {
    const std::int64_t frames = song.claimedFrames();
    const std::int64_t frameBytes = 2 * song.channels();
    auto store = std::make_shared<std::vector<std::uint8_t>>(std::size_t(frames * frameBytes));
    std::vector<std::future<bool>> rest;
    const auto start = [&](int k) { return frames * k / parts; };
    const auto decode = [&](int k) {
        return decodePart(path, start(k), start(k + 1) - start(k), k == parts - 1, stop,
                          store->data() + start(k) * frameBytes);
    };
    bool ok = true;
    try {
        for (int k = 1; k < parts; ++k) rest.push_back(std::async(std::launch::async, decode, k));
    } catch (const std::system_error&) {
        ok = false; // no thread to be had: the parts already started finish, and go unused
    }
    ok = ok && decode(0);
    for (std::future<bool>& f : rest) ok = f.get() && ok;
    return ok ? makeSample(std::move(store), song.channels(), song.hertz()) : nullptr;
}

} // namespace

AudioSampleRef loadOggSong(const std::string& path, const LoadGivenUp& stop, std::string& why) {
    SongFile song(path);
    if (!song.problem.empty()) {
        why = song.problem;
        return nullptr;
    }
    const SongPages pages = readSongPages(path, song);
    if (!pages.read) {
        why = "cannot be read";
        return nullptr;
    }
    if (pages.missing) {
        why = "has a gap in its data at " + seconds(pages.missingAfter, song.hertz()) +
              " (pages are missing)";
        return nullptr;
    }
    if (pages.unended) {
        why = "is cut short: it ends before the last page of its stream";
        return nullptr;
    }
    // The length the pages state counts from each link's first position, which need not be 0.
    __int128 wide = pages.statedFrames;
    for (int link = 0; link < ov_streams(song.vf()); ++link)
        wide -= song.vf()->pcmlengths ? song.vf()->pcmlengths[2 * link] : 0;
    if (wide < 0 || wide > std::numeric_limits<std::int64_t>::max()) {
        why = "states an impossible length: its streams' lengths add up to " +
              std::string(wide < 0 ? "less than 0" : "more than 2^63") + " frames";
        return nullptr;
    }
    const std::int64_t stated = std::int64_t(wide);
    std::error_code ec;
    std::uintmax_t fileBytes = std::filesystem::file_size(path, ec);
    if (ec) fileBytes = 0;
    AudioSampleRef sample;
    const int parts = partsFor(song, pages, fileBytes);
    if (parts > 1) sample = decodeSongInParts(path, song, parts, stop);
    if (!sample && !givenUp(stop)) sample = decodeSong(song, pages, fileBytes, stop, why);
    // The decoder trims a stream's end only within its last block, so a song of streams under
    // serial numbers of their own decodes to exactly the length stated; more means the last page
    // states less than the song holds. Streams joined under one serial number decode a little
    // more at each join, where the decoder overlaps them.
    const bool joins = pages.starts > ov_streams(song.vf());
    if (sample && (sample->length < stated || (sample->length > stated && !joins))) {
        why = "decodes to " + std::to_string(sample->length) + " frames (" +
              seconds(sample->length, song.hertz()) + ")" +
              (sample->length < stated ? " of the " : ", more than the ") + std::to_string(stated) +
              " (" + seconds(stated, song.hertz()) + ") its last page states";
        return nullptr;
    }
    return sample;
}

} // namespace audiofile

using audiofile::SongFile;

std::string ProbeAudioFile(const std::string& path, AudioFileInfo* info) {
    SongFile song(path);
    if (song.problem.empty() && info) {
        info->channels = song.channels();
        info->hertz = song.hertz();
        info->claimedFrames = song.claimedFrames();
    }
    return song.problem;
}
