/*
 * Encodes pictures as JPEG, PNG, GIF and BMP byte images and writes any byte image to a path so
 * that the final name only ever holds a complete file. Each encoder first brings the picture to
 * 32-bit RGB, checks its size against the format's limit, then has libjpeg, libpng or giflib (or
 * plain code for BMP) build the bytes in memory. The GIF path reduces colours first: an exact
 * palette when there are at most 256 colours, otherwise a median cut over a radix-sorted histogram
 * with a nearest-colour lookup. Writing follows links to the real target, refuses anything but a
 * regular file, writes a hidden temporary file beside it, syncs it and renames it over the target.
 */
#include "Imaging.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

// ---- writing a file in one piece -------------------------------------------------------------

namespace {

// The reason comes from the errno value through the generic category, so it reads the same as
// strerror would.
[[noreturn]] void ThrowWriteError(const std::string& path, int error) {
    throw EWriteError("Cannot write the file \"" + path +
                      "\": " + std::generic_category().message(error));
}

// The file a path names: a symbolic link (a capture linked into a web server's folder) is
// followed to its target, which is then replaced, as writing through the link would.
std::string FollowLinks(const std::string& path) {
    // Each pass replaces `p` by the target of one link; a name that is missing or not a link ends
    // the walk, so a dangling link yields the path it points to and that file is created.
    std::string p = path;
    // At most 40 hops; a longer chain (or a cycle) ends in ELOOP below.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
        // A result that fills the whole buffer may be cut short, so the walk stops at the link
        // itself.
        if (n < 0 || std::size_t(n) >= target.size()) return p; // let the write report it
        target.resize(std::size_t(n));
        const std::size_t slash = p.rfind('/');
        // A relative target is taken from the link's own folder: "/srv/www/a.png" leading to
        // "../cap/a.png" gives "/srv/www/../cap/a.png"; an absolute one replaces the path
        // outright.
        p = target.starts_with('/') || slash == std::string::npos ? target
                                                                  : p.substr(0, slash + 1) + target;
    }
    ThrowWriteError(path, ELOOP);
}

// A picture replaces only a regular file: a device node or a named pipe at the name (or at the
// end of its links) is left as it is, where renaming over it would put a picture in place of a
// device. The name is only looked at, never opened, so that a pipe cannot hold the write up.
void RefuseUnlessRegular(const std::string& path, const std::string& target) {
    struct stat st {};
    // A name that cannot be examined (usually because it does not exist yet) is let through, so
    // the write creates it.
    if (::stat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return;
    if (S_ISDIR(st.st_mode)) ThrowWriteError(path, EISDIR);
    const char* kind = S_ISCHR(st.st_mode)    ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                       : S_ISFIFO(st.st_mode) ? "a named pipe"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "a special file";
    // The message names the link's end only when it differs from the given path.
    const std::string what = target == path ? std::string("it is ") + kind
                                            : "its link leads to \"" + target + "\", " + kind;
    throw EWriteError("Cannot write the file \"" + path + "\": " + what + ", not a regular file");
}

// Removes the temporary file unless it has been renamed into place.
class TemporaryFile {
public:
    // `path` names the file in errors; `target` is where it goes.
    TemporaryFile(const std::string& path, const std::string& target)
        : path_(path), target_(target) {
        // The temporary file goes in the target's folder so that the final rename stays on one
        // file system.
        const std::size_t slash = target.rfind('/');
        const std::string folder =
            slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        // A target ending in '/' has no file name to replace.
        if (base.empty()) ThrowWriteError(path, EISDIR);

        // Shared by every TemporaryFile in the process, so two writes at once, even from different
        // threads, never try the same name.
        static std::atomic<unsigned long> serial{0};
        // Many tries only when stale temporary files of a crashed run share this process id.
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Hidden, and ending in .tmp, so that no listing of pictures or captures counts it.
            const std::string suffix =
                "." + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
            // Keeps the whole name (leading dot, shortened base, suffix) within NAME_MAX; for
            // example "shot.png" with process 1234 and serial 0 gives ".shot.png.1234-0.tmp".
            const std::size_t room = NAME_MAX - 1 - suffix.size();
            temporary_ = folder + "." + base.substr(0, std::min(base.size(), room)) + suffix;
            // 0666 less the umask, as any new file of the user's gets: a web server may read it.
            fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            // O_EXCL never reuses an existing file; only EEXIST tries again, any other error stops
            // at once and is reported below.
            if (fd_ >= 0 || errno != EEXIST) break;
        }
        // After 100 names in use, errno still holds EEXIST, which is what the error then names.
        if (fd_ < 0) ThrowWriteError(path, errno);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Runs on every exit, including a thrown write error, so a failed write leaves no temporary
    // file behind.
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(temporary_.c_str());
    }

    // write may take fewer bytes than offered or be interrupted by a signal; the loop keeps going
    // until every byte is down.
    void Write(std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                ThrowWriteError(path_, errno);
            }
            bytes = bytes.subspan(std::size_t(n));
        }
    }

    // On the disk first, then under the final name: a crash in between leaves the old file.
    void Commit() {
        // fsync before rename, so the data is on the disk before the new name can point at it.
        if (::fsync(fd_) != 0) ThrowWriteError(path_, errno);
        const int fd = fd_;
        // Cleared before closing so the destructor never closes the descriptor a second time, even
        // when close fails.
        fd_ = -1;
        if (::close(fd) != 0) ThrowWriteError(path_, errno);
        // rename replaces the target in one step; if it fails, renamed_ stays false and the
        // destructor removes the temporary file.
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) ThrowWriteError(path_, errno);
        renamed_ = true;
    }

private:
    std::string path_;
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool renamed_ = false;
};

} // namespace

// Links are followed before the check and the temporary name, so the check looks at the real
// target and the temporary file is placed beside it.
void WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string target = FollowLinks(path);
    RefuseUnlessRegular(path, target);
    TemporaryFile file(path, target);
    file.Write(bytes);
    file.Commit();
}

// ---- shared by the encoders ------------------------------------------------------------------

namespace {

// A null image is returned as it is, so RequireSize reports it as empty instead of converting it.
QImage AsRgb32(const QImage& image) {
    if (image.isNull() || image.format() == QImage::Format_RGB32) return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

// A missing source gives a null picture, which the encoders refuse as empty.
QImage PictureOf(const TGraphic* source) {
    return source ? AsRgb32(source->ToImage()) : QImage();
}

// Width or height of zero or less counts as empty; each side is checked against the format's own
// maximum.
void RequireSize(int width, int height, int maxSide, const char* format) {
    if (width <= 0 || height <= 0)
        throw EInvalidGraphic(std::string("Cannot write an empty picture as ") + format);
    if (width > maxSide || height > maxSide)
        throw EInvalidGraphic(std::string("A picture of ") + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels is too large for " + format +
                              " (at most " + std::to_string(maxSide) + " a side)");
}

// Valid only for 32-bit formats, which AsRgb32 ensures before any caller reads rows.
const std::uint32_t* Row(const QImage& image, int y) {
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
}

// QImage's RGB32 pixel is 0xFFRRGGBB in native order: B, G, R, X in memory on this machine.
constexpr bool littleEndian = std::endian::native == std::endian::little;

} // namespace

// ---- JPEG ------------------------------------------------------------------------------------

namespace {

// `manager` must stay the first member: libjpeg hands back only the address of the error manager,
// and JpegErrorExit casts it to the whole trap.
struct JpegErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's fatal errors end here; the message is kept before the jump, since nothing in libjpeg
// is used after it except destroying the object.
extern "C" void JpegErrorExit(j_common_ptr info) {
    auto* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
    info->err->format_message(info, trap->message);
    std::longjmp(trap->jump, 1);
}

// Replaces libjpeg's default output of warnings to stderr.
extern "C" void JpegQuiet(j_common_ptr) {}

// The libjpeg part, kept free of objects with destructors: the error exit jumps back into it.
struct JpegJob {
    const QImage* image;
    int quality;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
};

// setjmp first returns 0 and the compression goes ahead; a libjpeg error jumps back with 1, the
// message is copied out and the half-built object is destroyed.
bool CompressJpeg(JpegJob& job) {
    jpeg_compress_struct info;
    JpegErrorTrap trap;
    // The error manager has to be set before jpeg_create_compress, which may already report errors
    // through it.
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = JpegErrorExit;
    trap.manager.output_message = JpegQuiet;
    if (setjmp(trap.jump)) {
        std::memcpy(job.message, trap.message, sizeof job.message);
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // libjpeg allocates the output buffer itself and grows it as needed; the caller frees it with
    // free, on failure too.
    jpeg_mem_dest(&info, &job.buffer, &job.size);
    info.image_width = JDIMENSION(job.image->width());
    info.image_height = JDIMENSION(job.image->height());
    info.input_components = 4;
    // libjpeg-turbo's extended colour spaces read the four-byte QImage pixels in place, skipping
    // the unused byte, so no row has to be converted.
    info.in_color_space = littleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&info);
    // TRUE keeps the quantisation tables within baseline limits at low qualities.
    jpeg_set_quality(&info, job.quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines takes a non-const row pointer, hence the cast.
        JSAMPROW row = const_cast<JSAMPROW>(job.image->constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

std::vector<std::uint8_t> EncodeJpeg(const QImage& picture, int quality) {
    const QImage image = AsRgb32(picture);
    RequireSize(image.width(), image.height(), int(JPEG_MAX_DIMENSION), "JPEG");
    // Out-of-range qualities are taken as the nearest end, 0 becoming 1 and 150 becoming 100.
    JpegJob job{&image, std::clamp(quality, 1, 100)};
    const bool done = CompressJpeg(job);
    std::vector<std::uint8_t> bytes;
    // The bytes are copied out before the libjpeg buffer is freed, and the buffer is freed before
    // any throw.
    if (done) bytes.assign(job.buffer, job.buffer + job.size);
    std::free(job.buffer);
    if (!done) throw EInvalidGraphic(std::string("JPEG encoder: ") + job.message);
    return bytes;
}

void TJPEGImage::Assign(const TGraphic* source) {
    image_ = PictureOf(source);
}

void TJPEGImage::SaveToFile(const std::string& path) const {
    WriteFileReplacing(path, EncodeJpeg(image_, quality_));
}

// ---- PNG -------------------------------------------------------------------------------------

namespace {

struct PngJob {
    const QImage* image;
    int level;
    int filters;
    std::vector<std::uint8_t>* out;
    // Filled by PngError, and by CompressPng itself when libpng cannot even allocate its
    // structures.
    char message[200] = {};
};

// libpng requires an error handler not to return; png_longjmp jumps to the setjmp in CompressPng.
extern "C" void PngError(png_structp png, png_const_charp message) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped so that nothing is printed.
extern "C" void PngWarning(png_structp, png_const_charp) {}

// A C++ exception must not pass through libpng's C frames, so a failed allocation is turned into a
// libpng error, which jumps out the libpng way.
extern "C" void PngWrite(png_structp png, png_bytep data, size_t length) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        job->out->insert(job->out->end(), data, data + length);
    } catch (...) {
        stored = false;
    }
    if (!stored) png_error(png, "out of memory");
}

extern "C" void PngFlush(png_structp) {}

// The libpng part, kept free of objects with destructors: the error handler jumps back into it.
bool CompressPng(PngJob& job) {
    // `&job` is the error pointer PngError reads back to store the message.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, PngError, PngWarning);
    if (!png) {
        std::snprintf(job.message, sizeof job.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Short-circuit: with no info struct setjmp is never reached. Later, a libpng error returns
    // here with a nonzero value and the structures are destroyed.
    if (!info || setjmp(png_jmpbuf(png))) {
        if (!info) std::snprintf(job.message, sizeof job.message, "out of memory");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // Output goes through PngWrite into job.out in memory, not to a FILE.
    png_set_write_fn(png, &job, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(job.image->width()), png_uint_32(job.image->height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, job.level);
    // The mask lists the filters libpng may pick from for each row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, job.filters);
    png_write_info(png, info);
    // The rows go in as QImage holds them; libpng drops the fourth byte and orders R, G, B.
    if (littleEndian) {
        // With the bytes in memory as B, G, R, X, libpng is told to swap to R, G, B and drop the
        // trailing filler byte.
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        // On big-endian the unused byte comes first (X, R, G, B), so the filler is dropped from
        // the front.
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    for (int y = 0; y < job.image->height(); ++y)
        png_write_row(png, job.image->constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Maps each chosen filter to its libpng flag; an empty set gives PNG_FILTER_NONE, as the header
// promises.
int PngFilterMask(TFilters filters) {
    int mask = 0;
    if (filters.Contains(pfNone)) mask |= PNG_FILTER_NONE;
    if (filters.Contains(pfSub)) mask |= PNG_FILTER_SUB;
    if (filters.Contains(pfUp)) mask |= PNG_FILTER_UP;
    if (filters.Contains(pfAverage)) mask |= PNG_FILTER_AVG;
    if (filters.Contains(pfPaeth)) mask |= PNG_FILTER_PAETH;
    return mask ? mask : PNG_FILTER_NONE;
}

} // namespace

std::vector<std::uint8_t> EncodePng(const QImage& picture, int level, TFilters filters) {
    const QImage image = AsRgb32(picture);
    RequireSize(image.width(), image.height(), int(PNG_USER_WIDTH_MAX), "PNG");
    std::vector<std::uint8_t> bytes;
    // A first guess at the output size, one byte per pixel, to spare early regrowth of the vector.
    bytes.reserve(std::size_t(image.width()) * image.height());
    // Levels outside 0 to 9 are taken as the nearest end.
    PngJob job{&image, std::clamp(level, 0, 9), PngFilterMask(filters), &bytes};
    if (!CompressPng(job)) throw EInvalidGraphic(std::string("PNG encoder: ") + job.message);
    return bytes;
}

void TPngImage::Assign(const TGraphic* source) {
    image_ = PictureOf(source);
}

// Clamped on setting, so GetCompressionLevel always returns 0 to 9.
void TPngImage::SetCompressionLevel(int level) {
    level_ = std::clamp(level, 0, 9);
}

void TPngImage::SaveToFile(const std::string& path) const {
    WriteFileReplacing(path, EncodePng(image_, level_, filters_));
}

// ---- GIF: colour reduction -------------------------------------------------------------------

namespace {

// The most colours a GIF colour table holds, and the most an index byte can address.
constexpr std::size_t maxGifColours = 256;

// Gives every pixel the index `lookup` finds for its colour (asked once per run of one colour);
// false as soon as `lookup` returns -1.
template <class Lookup>
bool IndexPixels(const QImage& image, std::vector<std::uint8_t>& indices, Lookup lookup) {
    const int width = image.width(), height = image.height();
    std::uint8_t* out = indices.data();
    // Pixels are masked to 24 bits, so this start value never equals a pixel and the first pixel
    // is always looked up.
    std::uint32_t last = 0xFFFFFFFFu;
    std::uint8_t lastIndex = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = Row(image, y);
        for (int x = 0; x < width; ++x) {
            // The top byte (0xFF in RGB32) is dropped, so the colour is 0xRRGGBB.
            const std::uint32_t c = row[x] & 0xFFFFFFu;
            if (c != last) {
                const int index = lookup(c);
                if (index < 0) return false;
                last = c;
                lastIndex = std::uint8_t(index);
            }
            *out++ = lastIndex;
        }
    }
    return true;
}

// An index per colour, by open addressing in a table kept at most a quarter full.
class ColourTable {
public:
    // The slot count is the power of two at or above four times the colours, and at least 16: 256
    // colours give 1023, bit width 10, 1024 slots; one colour gives 16 slots.
    explicit ColourTable(std::size_t colours)
        : bits_(std::max(4, int(std::bit_width(4 * std::max<std::size_t>(colours, 1) - 1)))),
          keys_(std::size_t(1) << bits_, 0), values_(keys_.size(), 0) {}

    // The slot that holds `c`, or the empty one where it belongs.
    std::size_t Find(std::uint32_t c) const {
        // Multiplicative hash: the top bits_ bits of the 32-bit product pick the first slot, and a
        // linear probe then steps on, wrapping at the end.
        std::size_t s = (c * 2654435761u) >> (32 - bits_);
        // Keys store colour + 1; a 24-bit colour plus one is never 0, so 0 can mark an empty slot.
        while (keys_[s] != 0 && keys_[s] != c + 1)
            s = (s + 1) & (keys_.size() - 1);
        return s;
    }
    bool Holds(std::size_t slot) const { return keys_[slot] != 0; }
    // `slot` must come from Find for the same colour; Put itself does not search.
    void Put(std::size_t slot, std::uint32_t c, std::uint8_t index) {
        keys_[slot] = c + 1;
        values_[slot] = index;
    }
    int Index(std::size_t slot) const { return values_[slot]; }

private:
    int bits_;
    std::vector<std::uint32_t> keys_; // colour + 1; 0 = empty
    std::vector<std::uint8_t> values_;
};

// Indexes the picture with its own colours; false when it has more than 256.
bool IndexExactly(const QImage& image, std::vector<std::uint32_t>& map,
                  std::vector<std::uint8_t>& indices) {
    // Sized for 256 colours, and never asked to hold more, so it stays at most a quarter full.
    ColourTable table(maxGifColours);
    map.clear();
    // Colours get indices in the order they are first met, scanning rows top to bottom.
    return IndexPixels(image, indices, [&](std::uint32_t c) {
        const std::size_t slot = table.Find(c);
        if (!table.Holds(slot)) {
            // A 257th colour ends the scan with false; the indices written so far are then
            // overwritten by IndexByQuantising.
            if (map.size() == maxGifColours) return -1;
            table.Put(slot, c, std::uint8_t(map.size()));
            map.push_back(c);
        }
        return table.Index(slot);
    });
}

// The distinct colours of the picture, ascending, with their pixel counts.
struct Histogram {
    std::vector<std::uint32_t> colours;
    std::vector<std::uint32_t> counts;
};

Histogram CountColours(const QImage& image) {
    const int width = image.width(), height = image.height();
    const std::size_t n = std::size_t(width) * height;
    // Two buffers of one entry per pixel, left uninitialised since every entry is written before
    // it is read.
    auto first = std::make_unique_for_overwrite<std::uint32_t[]>(n);
    auto second = std::make_unique_for_overwrite<std::uint32_t[]>(n);
    std::uint32_t* a = first.get();
    std::uint32_t* b = second.get();
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = Row(image, y);
        for (int x = 0; x < width; ++x)
            a[i++] = row[x] & 0xFFFFFFu;
    }
    // Radix sort of the 24-bit colours, two passes of 12 bits.
    for (int shift = 0; shift < 24; shift += 12) {
        // Counts are stored one place up, so after the prefix sums start[d] is where the first
        // colour with digit d goes.
        std::vector<std::size_t> start(4097, 0);
        for (std::size_t k = 0; k < n; ++k)
            ++start[((a[k] >> shift) & 0xFFF) + 1];
        for (std::size_t k = 1; k < start.size(); ++k)
            start[k] += start[k - 1];
        // Placing in input order keeps each pass stable, so the second pass (upper 12 bits) keeps
        // the order of the first and the result is fully sorted.
        for (std::size_t k = 0; k < n; ++k)
            b[start[(a[k] >> shift) & 0xFFF]++] = a[k];
        // After the second swap `a` again points at the sorted data.
        std::swap(a, b);
    }
    Histogram h;
    // Equal colours are now adjacent; each run becomes one histogram entry with its length as the
    // count.
    for (std::size_t k = 0; k < n;) {
        std::size_t e = k;
        while (e < n && a[e] == a[k])
            ++e;
        h.colours.push_back(a[k]);
        h.counts.push_back(std::uint32_t(e - k));
        k = e;
    }
    return h;
}

struct Entry {
    int c[3]; // red, green, blue
    std::uint32_t packed;
    std::uint64_t weight;
};

struct Sums {
    // Weight, weighted channel sums and the weighted sum of squared channel values: enough to get
    // any box's error without revisiting its colours.
    double w = 0, s[3] = {0, 0, 0}, sq = 0;
    void Add(const Entry& e) {
        const double ew = double(e.weight);
        w += ew;
        for (int k = 0; k < 3; ++k)
            s[k] += ew * e.c[k];
        sq += ew * (double(e.c[0]) * e.c[0] + double(e.c[1]) * e.c[1] + double(e.c[2]) * e.c[2]);
    }
    // Sums of a whole box less those of its left part give the right part, so each cut costs one
    // Add.
    Sums Minus(const Sums& o) const {
        Sums r;
        r.w = w - o.w;
        for (int k = 0; k < 3; ++k)
            r.s[k] = s[k] - o.s[k];
        r.sq = sq - o.sq;
        return r;
    }
    // Squared error of the colours about their weighted mean.
    double Error() const { return w > 0 ? sq - (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) / w : 0; }
};

struct Box {
    std::size_t begin, end;
    Sums sums;
};

Sums SumOf(const std::vector<Entry>& e, std::size_t begin, std::size_t end) {
    Sums s;
    for (std::size_t k = begin; k < end; ++k)
        s.Add(e[k]);
    return s;
}

// Splits a box of two or more colours along its channel of most spread, where the two halves
// have the least squared error.
std::size_t SplitBox(std::vector<Entry>& e, const Box& box) {
    // Weighted squared deviation of each channel about the box's mean colour; the largest picks
    // the axis.
    double spread[3] = {0, 0, 0};
    for (std::size_t k = box.begin; k < box.end; ++k)
        for (int ch = 0; ch < 3; ++ch) {
            const double d = e[k].c[ch] - box.sums.s[ch] / box.sums.w;
            spread[ch] += double(e[k].weight) * d * d;
        }
    const int axis = int(std::max_element(spread, spread + 3) - spread);
    // The packed colour breaks ties, so equal channel values sort the same way every time and the
    // result never depends on the sort's own order.
    std::sort(e.begin() + std::ptrdiff_t(box.begin), e.begin() + std::ptrdiff_t(box.end),
              [axis](const Entry& a, const Entry& b) {
                  return a.c[axis] != b.c[axis] ? a.c[axis] < b.c[axis] : a.packed < b.packed;
              });
    Sums left;
    std::size_t best = box.begin + 1;
    double bestError = -1;
    // Cut k puts [begin, k) on the left; k runs from begin + 1 to end - 1, so both halves always
    // keep at least one colour.
    for (std::size_t k = box.begin + 1; k < box.end; ++k) {
        left.Add(e[k - 1]);
        const double error = left.Error() + box.sums.Minus(left).Error();
        // Only a strictly smaller error replaces the best, so among equal errors the earliest cut
        // wins.
        if (bestError < 0 || error < bestError) {
            bestError = error;
            best = k;
        }
    }
    return best;
}

// Median cut of the histogram to at most 256 colours (see TGIFImage).
std::vector<std::uint32_t> CutColours(const Histogram& h) {
    std::vector<Entry> e(h.colours.size());
    for (std::size_t k = 0; k < e.size(); ++k) {
        const std::uint32_t c = h.colours[k];
        // Channels are taken out of 0xRRGGBB; the pixel count becomes the weight.
        e[k] = {{int(c >> 16), int((c >> 8) & 0xFF), int(c & 0xFF)}, c, h.counts[k]};
    }
    // One box covers the whole histogram at first; each round splits one box in two.
    std::vector<Box> boxes{{0, e.size(), SumOf(e, 0, e.size())}};
    while (boxes.size() < maxGifColours) {
        std::size_t pick = boxes.size();
        double most = 0;
        for (std::size_t b = 0; b < boxes.size(); ++b)
            if (boxes[b].end - boxes[b].begin >= 2 && boxes[b].sums.Error() > most) {
                most = boxes[b].sums.Error();
                pick = b;
            }
        // No box left to split: the map then has fewer than 256 colours.
        if (pick == boxes.size()) break;
        const Box whole = boxes[pick];
        const std::size_t cut = SplitBox(e, whole);
        boxes[pick] = {whole.begin, cut, SumOf(e, whole.begin, cut)};
        boxes.push_back({cut, whole.end, SumOf(e, cut, whole.end)});
    }
    std::vector<std::uint32_t> map;
    for (const Box& b : boxes) {
        std::uint32_t c = 0;
        for (int ch = 0; ch < 3; ++ch)
            c = (c << 8) | std::uint32_t(std::lround(b.sums.s[ch] / b.sums.w));
        map.push_back(c);
    }
    return map;
}

// Scans the whole map; a strict < keeps the lower index when two entries are equally near.
std::uint8_t Nearest(std::uint32_t c, const std::vector<std::uint32_t>& map) {
    const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
    int best = 0;
    int bestDistance = INT_MAX;
    for (std::size_t k = 0; k < map.size(); ++k) {
        const int dr = r - int(map[k] >> 16), dg = g - int((map[k] >> 8) & 0xFF),
                  db = b - int(map[k] & 0xFF);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = int(k);
        }
    }
    return std::uint8_t(best);
}

void IndexByQuantising(const QImage& image, std::vector<std::uint32_t>& map,
                       std::vector<std::uint8_t>& indices) {
    const Histogram h = CountColours(image);
    map = CutColours(h);
    // One slot per distinct colour, so each pixel's colour is found by hashing rather than by
    // scanning the map again.
    ColourTable nearest(h.colours.size());
    for (std::uint32_t c : h.colours)
        nearest.Put(nearest.Find(c), c, Nearest(c, map));
    // Every colour of the picture is in the table, so this lookup never returns -1.
    IndexPixels(image, indices, [&](std::uint32_t c) { return nearest.Index(nearest.Find(c)); });
}

} // namespace

void TGIFImage::Assign(const TGraphic* source) {
    const QImage image = PictureOf(source);
    width_ = image.width();
    height_ = image.height();
    // Indices start as zeros of the right size, so IndexPixels can write them by pointer; a null
    // picture leaves width, height and indices all empty.
    indices_.assign(std::size_t(width_) * height_, 0);
    colorMap_.clear();
    if (image.isNull()) return;
    if (!IndexExactly(image, colorMap_, indices_)) IndexByQuantising(image, colorMap_, indices_);
}

void TGIFImage::OptimizeColorMap() {
    std::vector<std::size_t> uses(colorMap_.size(), 0);
    // Every index is assumed to be below colorMap_.size(), as Assign makes it.
    for (std::uint8_t i : indices_)
        ++uses[i];
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < colorMap_.size(); ++k)
        if (uses[k] > 0) order.push_back(k);
    // Most used first; equal use is ordered by colour value so that the result is always the same.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return uses[a] != uses[b] ? uses[a] > uses[b] : colorMap_[a] < colorMap_[b];
    });
    std::vector<std::uint8_t> newIndex(colorMap_.size(), 0);
    std::vector<std::uint32_t> map;
    for (std::size_t k = 0; k < order.size(); ++k) {
        // Unused colours are never placed in order, so they leave the map; their entries in
        // newIndex stay 0 and no pixel reads them.
        newIndex[order[k]] = std::uint8_t(k);
        map.push_back(colorMap_[order[k]]);
    }
    for (std::uint8_t& i : indices_)
        i = newIndex[i];
    colorMap_ = std::move(map);
}

QImage TGIFImage::ToImage() const {
    // An empty GIF gives a null image, as the other classes do with no picture.
    if (width_ == 0 || height_ == 0) return {};
    QImage image(width_, height_, QImage::Format_RGB32);
    const std::uint8_t* in = indices_.data();
    for (int y = 0; y < height_; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width_; ++x)
            row[x] = 0xFF000000u | colorMap_[*in++];
    }
    return image;
}

void TGIFImage::SaveToFile(const std::string& path) const {
    WriteFileReplacing(path, EncodeGif(width_, height_, colorMap_, indices_));
}

// ---- GIF: the file ---------------------------------------------------------------------------

namespace {

// A short count (0) tells giflib the write failed; the exception itself must not cross giflib's C
// frames.
extern "C" int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    try {
        out->insert(out->end(), data, data + length);
    } catch (...) {
        return 0;
    }
    return length;
}

// Frees giflib's objects whichever way the encoding ends.
struct GifWriter {
    GifFileType* gif = nullptr;
    ColorMapObject* map = nullptr;
    // Closed first, then the colour map freed, on a throw as on success.
    ~GifWriter() {
        if (gif) EGifCloseFile(gif, nullptr);
        if (map) GifFreeMapObject(map);
    }
};

// giflib may have no text for a code, hence the fallback.
[[noreturn]] void ThrowGifError(int error) {
    throw EInvalidGraphic(std::string("GIF encoder: ") +
                          (GifErrorString(error) ? GifErrorString(error) : "failed"));
}

} // namespace

std::vector<std::uint8_t> EncodeGif(int width, int height, const std::vector<std::uint32_t>& map,
                                    const std::vector<std::uint8_t>& indices) {
    // 65535 is the largest side a GIF's 16-bit sizes can hold.
    RequireSize(width, height, 65535, "GIF");
    // Every index must point into the map and the indices must fill width x height exactly, so
    // giflib never reads past either vector.
    if (map.empty() || map.size() > maxGifColours ||
        indices.size() != std::size_t(width) * std::size_t(height) ||
        std::any_of(indices.begin(), indices.end(),
                    [&](std::uint8_t i) { return i >= map.size(); }))
        throw EInvalidGraphic("GIF encoder: the colour indices do not fit the colour map");

    // A GIF colour table has a power of two entries, at least two; the rest stay black.
    GifColorType colours[maxGifColours] = {};
    for (std::size_t k = 0; k < map.size(); ++k)
        colours[k] = {GifByteType(map[k] >> 16), GifByteType(map[k] >> 8), GifByteType(map[k])};
    // For example 3 colours give a table of 4 and 1 colour a table of 2; the padding entries are
    // the zeroed black ones.
    const int tableSize = int(std::max<std::size_t>(2, std::bit_ceil(map.size())));

    std::vector<std::uint8_t> bytes;
    GifWriter w;
    int error = 0;
    w.map = GifMakeMapObject(tableSize, colours);
    if (!w.map) ThrowGifError(E_GIF_ERR_NOT_ENOUGH_MEM);
    // Output goes through GifWrite into `bytes`; `error` receives the reason if opening fails.
    w.gif = EGifOpen(&bytes, GifWrite, &error);
    if (!w.gif) ThrowGifError(error);
    // Colour resolution 8, background index 0, the global map; then one image over the whole
    // screen, not interlaced, with no local map.
    if (EGifPutScreenDesc(w.gif, width, height, 8, 0, w.map) == GIF_ERROR ||
        EGifPutImageDesc(w.gif, 0, 0, width, height, false, nullptr) == GIF_ERROR)
        ThrowGifError(w.gif->Error);
    for (int y = 0; y < height; ++y) {
        // Row y starts at y times width in the row-by-row indices; the cast is needed because
        // EGifPutLine takes a non-const pointer.
        auto* row = const_cast<GifPixelType*>(indices.data() + std::size_t(y) * width);
        if (EGifPutLine(w.gif, row, width) == GIF_ERROR) ThrowGifError(w.gif->Error);
    }
    GifFileType* gif = w.gif;
    // Cleared before closing so the GifWriter destructor does not close the same file a second
    // time.
    w.gif = nullptr;
    if (EGifCloseFile(gif, &error) == GIF_ERROR) ThrowGifError(error);
    return bytes;
}

// ---- BMP -------------------------------------------------------------------------------------

namespace {

// Writes the low `bytes` bytes of `v`, least significant first, as BMP headers store numbers.
void PutLe(std::uint8_t* p, std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k)
        p[k] = std::uint8_t(v >> (8 * k));
}

} // namespace

std::vector<std::uint8_t> EncodeBmp(const QImage& picture) {
    const QImage image = AsRgb32(picture);
    // INT_MAX only rules out an empty picture; the real limit is the 4 GiB file size checked
    // below.
    RequireSize(image.width(), image.height(), INT_MAX, "BMP");
    constexpr std::uint32_t headers = 14 + 40;
    // Each row of three bytes per pixel is rounded up to a multiple of 4: a width of 5 gives 15,
    // rounded up to 16.
    const std::uint64_t stride = (std::uint64_t(image.width()) * 3 + 3) & ~std::uint64_t(3);
    const std::uint64_t pixelBytes = stride * std::uint64_t(image.height());
    // The file size field is 32 bits, so the whole file must fit in it.
    if (headers + pixelBytes > 0xFFFFFFFFu)
        throw EInvalidGraphic("A picture of " + std::to_string(image.width()) + " x " +
                              std::to_string(image.height()) +
                              " pixels is too large for BMP (4 GiB at most)");

    // Zero-filled, so the row padding and the header fields left unset (compression BI_RGB,
    // resolution, colour counts) are 0.
    std::vector<std::uint8_t> bytes(headers + pixelBytes, 0);
    std::uint8_t* h = bytes.data();
    // BITMAPFILEHEADER
    h[0] = 'B';
    h[1] = 'M';
    PutLe(h + 2, std::uint32_t(bytes.size()), 4);
    PutLe(h + 10, headers, 4);
    // BITMAPINFOHEADER: positive height (rows bottom-up), one plane, 24 bits, BI_RGB; no
    // resolution, no colour table.
    PutLe(h + 14, 40, 4);
    PutLe(h + 18, std::uint32_t(image.width()), 4);
    PutLe(h + 22, std::uint32_t(image.height()), 4);
    PutLe(h + 26, 1, 2);
    PutLe(h + 28, 24, 2);
    PutLe(h + 34, std::uint32_t(pixelBytes), 4);

    std::uint8_t* out = bytes.data() + headers;
    const int width = image.width();
    // The bottom row of the picture is written first, as a positive height requires.
    for (int y = image.height() - 1; y >= 0; --y, out += stride) {
        const std::uint32_t* row = Row(image, y);
        for (int x = 0; x < width; ++x) {
            // Bytes in the order blue, green, red, taken from 0xRRGGBB.
            out[3 * x] = std::uint8_t(row[x]);
            out[3 * x + 1] = std::uint8_t(row[x] >> 8);
            out[3 * x + 2] = std::uint8_t(row[x] >> 16);
        }
    }
    return bytes;
}
