// Picture files: every format is read back by a real decoder (libjpeg, libpng, giflib; Qt's
// readers as a second opinion, also for BMP) and compared with what was written; the files are
// replaced whole or not at all.

#include "Imaging.h"
#include "support/SpecialFiles.h"
#include "support/WindowPicture.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- pictures --------------------------------------------------------------------------------

std::uint32_t Rgb(const QImage& image, int x, int y) {
    // Reads the pixel as one 32-bit word and drops the top byte, so for Format_RGB32 the result is
    // 0xRRGGBB with alpha ignored; every image passed here is RGB32, and the other helpers pack
    // colours the same way so values compare directly.
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y))[x] & 0xFFFFFFu;
}

// A picture of exactly `colours` distinct colours (when it has that many pixels), scattered.
QImage FewColourPicture(int width, int height, int colours) {
    // Distinct colours are drawn until there are exactly `colours` of them; `colours` must be
    // positive for a non-empty picture, because later pixels take an index modulo set.size().
    std::vector<QRgb> set;
    // The fixed seed makes every call with the same arguments give the same picture, so each run
    // of a test sees identical input.
    std::uint32_t seed = 777;
    while (int(set.size()) < colours) {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits of the seed form the RGB value and the alpha byte is forced opaque, so
        // each QRgb differs only in colour.
        const QRgb c = 0xFF000000u | (seed >> 8);
        // A repeat is skipped rather than added, which is what keeps the count of distinct colours
        // exact.
        if (std::find(set.begin(), set.end(), c) == set.end()) set.push_back(c);
    }
    QImage image(width, height, QImage::Format_RGB32);
    // Pixels are numbered row by row: with width 3, i = 4 lands at x = 1, y = 1.
    for (int i = 0; i < width * height; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The first pixels take every colour once, the rest any of them.
        const std::size_t k = i < colours ? std::size_t(i) : (seed >> 8) % set.size();
        image.setPixel(i % width, i / width, set[k]);
    }
    return image;
}

// Smooth shading, as JPEG is made for: its errors stay small everywhere.
QImage SmoothPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = x / 1100.0, v = y / 700.0; // as slow in a small picture
            // Red runs 40 to 220 as x goes from 0 to 1100, green 200 down to 50 as y goes to 700,
            // and blue stays within 28 to 228, so no channel leaves 0 to 255; at x = 1100, y = 700
            // red is 220 and green 50.
            image.setPixel(x, y,
                           qRgb(int(40 + 180 * u), int(200 - 150 * v),
                                int(128 + 100 * std::sin(6.0 * u + 4.0 * v))));
        }
    return image;
}

// Converts to RGB32 first so each source row is exactly width × 4 bytes of 0xffRRGGBB words; the
// copy writes that many bytes into each TBitmap row, so the rows must be at least that long after
// SetSize.
std::unique_ptr<TBitmap> BitmapOf(const QImage& picture) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetSize(picture.width(), picture.height());
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(bmp->ScanLine(y), rgb.constScanLine(y), std::size_t(picture.width()) * 4);
    return bmp;
}

struct Difference {
    int max = 0;
    double mean = 0; // mean absolute difference per channel
};

// The loop follows a's size, so b must be at least as large; the result is the largest and the
// mean absolute error over the three colour channels. Example: 0x102030 against 0x0F2035 gives
// channel errors 5, 0 and 1, so max 5 and a sum of 6.
Difference Compare(const QImage& a, const QImage& b) {
    Difference d;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const std::uint32_t p = Rgb(a, x, y), q = Rgb(b, x, y);
            for (int s = 0; s < 24; s += 8) {
                const int e = std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF));
                d.max = std::max(d.max, e);
                sum += e;
            }
        }
    // A zero-size image makes this 0/0, a NaN that fails every EXPECT_LE bound.
    d.mean = sum / (3.0 * a.width() * a.height());
    return d;
}

// ---- real readers ----------------------------------------------------------------------------

struct JpegFile {
    QImage image;
    int quant[64] = {};      // the luminance table, in natural order
    int sampling[3][2] = {}; // horizontal, vertical factor of Y, Cb, Cr
    bool progressive = false;
    std::string error;
};

// The manager must be the first member: info->err points at it, and JpegTrapExit casts that
// pointer back to the whole JpegTrap to reach the jump buffer.
struct JpegTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's error_exit, which would end the process, with a jump back into DecodeJpeg's
// setjmp, so a corrupt file becomes a false return.
extern "C" void JpegTrapExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegTrap*>(info->err)->jump, 1);
}

bool DecodeJpeg(std::FILE* f, JpegFile& out) {
    jpeg_decompress_struct info;
    JpegTrap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = JpegTrapExit;
    // setjmp returns zero on the first pass; a non-zero return means a libjpeg error jumped here,
    // and the object is destroyed before reporting failure.
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    // TRUE demands an image in the stream, so a file holding only tables also ends in the error
    // path.
    jpeg_read_header(&info, TRUE);
    for (int k = 0; k < 64; ++k)
        out.quant[k] = info.quant_tbl_ptrs[0]->quantval[k];
    // At most three components are recorded; a one-component file leaves the Cb and Cr factors at
    // zero.
    for (int c = 0; c < 3 && c < info.num_components; ++c) {
        out.sampling[c][0] = info.comp_info[c].h_samp_factor;
        out.sampling[c][1] = info.comp_info[c].v_samp_factor;
    }
    out.progressive = info.progressive_mode;
    // libjpeg-turbo's BGRX output puts B, G, R and a filler byte per pixel, which on a
    // little-endian host is the same memory layout as QImage's RGB32 word; Rgb masks the filler
    // either way.
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    out.image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    // output_scanline advances with each jpeg_read_scanlines call, so each row is decoded straight
    // into its scan line of the QImage.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Finishing before destroying lets libjpeg read to the end marker, so a truncated tail also
    // takes the error path.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Decodes the file at `path`; a null image when it cannot be read or decoded.
template <class File> File ReadFile(const std::string& path, bool (*decode)(std::FILE*, File&)) {
    File out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    if (!decode(f, out)) out.image = QImage();
    std::fclose(f);
    return out;
}

JpegFile ReadJpeg(const std::string& path) {
    return ReadFile(path, DecodeJpeg);
}

struct PngFile {
    QImage image;
    // -1 marks "not read", since 0 is a real value for both the colour type (grey) and the
    // interlace method (none).
    int bitDepth = 0, colourType = -1, interlace = -1;
};

bool DecodePng(std::FILE* f, PngFile& out) {
    // No error callbacks are given, so libpng's default error handling longjmps to png_jmpbuf,
    // which the setjmp below catches.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    out.colourType = png_get_color_type(png, info);
    out.interlace = png_get_interlace_type(png, info);
    // For 8-bit RGB, which the tests expect, swapping to BGR and adding a 0xFF filler after each
    // pixel yields the same 4-byte layout as RGB32 on a little-endian host.
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    out.image = QImage(int(png_get_image_width(png, info)), int(png_get_image_height(png, info)),
                       QImage::Format_RGB32);
    // Rows are read one at a time straight into the QImage scan lines; the tests check that the
    // files are not interlaced.
    for (int y = 0; y < out.image.height(); ++y)
        png_read_row(png, out.image.scanLine(y), nullptr);
    // Reading to the end makes libpng process the trailing chunks and their checksums, so a
    // damaged tail still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

PngFile ReadPng(const std::string& path) {
    return ReadFile(path, DecodePng);
}

struct GifFile {
    QImage image;
    int frames = 0;
    std::vector<std::uint32_t> map; // the colour table as stored, padding included
    // One palette index per pixel of the first frame, in row order; Uses and ExpectOptimisedMap
    // count these.
    std::vector<std::uint8_t> indices;
};

// Returns frames = 0 and a null image when giflib cannot open or read the file or finds no frame;
// only the first frame is converted.
GifFile ReadGif(const std::string& path) {
    GifFile out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return out;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
        out.frames = gif->ImageCount;
        const SavedImage& frame = gif->SavedImages[0];
        // A frame's local colour map takes precedence over the global one; with neither, the map
        // stays empty.
        const ColorMapObject* cmap =
            frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        // Packed as 0xRRGGBB, the same form Rgb returns, so map entries compare directly with
        // picture pixels.
        for (int k = 0; cmap && k < cmap->ColorCount; ++k)
            out.map.push_back(std::uint32_t(cmap->Colors[k].Red) << 16 |
                              std::uint32_t(cmap->Colors[k].Green) << 8 | cmap->Colors[k].Blue);
        const int w = frame.ImageDesc.Width, h = frame.ImageDesc.Height;
        out.indices.assign(frame.RasterBits, frame.RasterBits + std::size_t(w) * h);
        out.image = QImage(w, h, QImage::Format_RGB32);
        // An index beyond the map becomes opaque magenta, so such a pixel shows up as a difference
        // in Compare instead of reading past the table.
        for (int i = 0; i < w * h; ++i)
            out.image.setPixel(i % w, i / w,
                               out.indices[i] < out.map.size()
                                   ? 0xFF000000u | out.map[out.indices[i]]
                                   : 0xFFFF00FFu);
    }
    // Closing frees the giflib structure on the success path and the failure path alike.
    DGifCloseFile(gif, &error);
    return out;
}

// Qt picks its reader by itself; converting to RGB32 gives the same layout the other readers
// produce, while a null image stays null.
QImage ReadWithQt(const std::string& path) {
    QImage image(QString::fromStdString(path));
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

// A missing file gives an empty vector, because the stream fails and the iterator range is empty.
std::vector<std::uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Little-endian value of n bytes starting at `at`, built from the highest byte down: the bytes 36
// 00 00 00 give 54. at() throws on a short file instead of reading past it.
std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int k = n - 1; k >= 0; --k)
        v = (v << 8) | b.at(at + std::size_t(k));
    return v;
}

// ---- the four formats as the program saves them ----------------------------------------------

enum class Format { Bmp, Png, Gif, Jpeg };

// The extension for each format; JPEG uses "jpg". The final return is reached only for a value
// outside the enum.
const char* Name(Format f) {
    switch (f) {
    case Format::Bmp:
        return "bmp";
    case Format::Png:
        return "png";
    case Format::Gif:
        return "gif";
    case Format::Jpeg:
        return "jpg";
    }
    return "";
}

// BMP is written by the bitmap itself; the other formats copy the bitmap into their image object
// with Assign first. GIF optimises its colour map before saving, which the map-order checks rely
// on, and quality is used only for JPEG.
void Save(Format format, const TBitmap& bmp, const std::string& path, int quality = 90) {
    switch (format) {
    case Format::Bmp:
        bmp.SaveToFile(path);
        break;
    case Format::Png: {
        TPngImage png;
        png.Assign(&bmp);
        png.SaveToFile(path);
        break;
    }
    case Format::Gif: {
        TGIFImage gif;
        gif.Assign(&bmp);
        gif.OptimizeColorMap();
        gif.SaveToFile(path);
        break;
    }
    case Format::Jpeg: {
        TJPEGImage jpg;
        jpg.Assign(&bmp);
        jpg.CompressionQuality = quality;
        jpg.SaveToFile(path);
        break;
    }
    }
}

// Each branch returns a null image when its decoder fails, which the round-trip test asserts
// against.
QImage ReadBack(Format format, const std::string& path) {
    switch (format) {
    case Format::Bmp:
        return ReadWithQt(path); // the header is checked byte by byte below
    case Format::Png:
        return ReadPng(path).image;
    case Format::Gif:
        return ReadGif(path).image;
    case Format::Jpeg:
        return ReadJpeg(path).image;
    }
    return {};
}

// Gives each test a fresh directory that is removed recursively on destruction; error_code keeps
// the destructor from throwing.
class Folder {
public:
    Folder() {
        std::string pattern = ::testing::TempDir() + "/tovi-imaging-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, which is why the string's own writable buffer is
        // passed.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Because / binds tighter than +, an expression such as folder / "a." + ext joins first and
    // appends the extension afterwards.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& Path() const { return path_; }
    // Every entry, hidden ones included.
    std::set<std::string> Listing() const {
        std::set<std::string> names;
        // directory_iterator leaves out "." and ".." but includes dot files, so any temporary file
        // left behind shows up here; the sorted set makes comparisons independent of order.
        for (const auto& e : fs::directory_iterator(path_))
            names.insert(e.path().filename().string());
        return names;
    }

private:
    fs::path path_;
};

// ---- every format read back ------------------------------------------------------------------

struct RoundTrip {
    Format format;
    int width, height;
};

// Names such as "bmp_17x9" use only letters, digits and underscores, as gtest requires.
std::string RoundTripName(const ::testing::TestParamInfo<RoundTrip>& info) {
    return std::string(Name(info.param.format)) + "_" + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height);
}

class EveryFormat : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(EveryFormat, ReadsBackAsWritten) {
    const auto [format, w, h] = GetParam();
    // Lossless formats get the window-like picture (GIF: within 256 colours); JPEG smooth shading.
    QImage picture = format == Format::Jpeg ? SmoothPicture(w, h)
                     : format == Format::Gif
                         ? FewColourPicture(w, h, std::min(w * h, 200))
                         : (w > 100 ? WindowLikePicture(w, h) : FewColourPicture(w, h, w * h));
    Folder folder;
    const std::string path = folder / (std::string("picture.") + Name(format));
    Save(format, *BitmapOf(picture), path);
    // Only the finished file may be in the folder, so any temporary file used during the save must
    // be gone.
    EXPECT_EQ(folder.Listing(), std::set<std::string>{fs::path(path).filename().string()});

    const QImage real = ReadBack(format, path);
    const QImage qt = ReadWithQt(path);
    ASSERT_FALSE(real.isNull()) << "the real decoder refused " << path;
    ASSERT_FALSE(qt.isNull()) << "Qt refused " << path;
    ASSERT_EQ(real.size(), picture.size());
    ASSERT_EQ(qt.size(), picture.size());
    // JPEG is lossy, so its error is bounded; the lossless formats must come back exactly from
    // both readers.
    if (format == Format::Jpeg) {
        const Difference d = Compare(real, picture), q = Compare(qt, picture);
        EXPECT_LE(d.mean, 1.5);
        EXPECT_LE(d.max, 12);
        EXPECT_LE(q.mean, 1.5);
        EXPECT_LE(q.max, 12);
    } else {
        EXPECT_EQ(Compare(real, picture).max, 0);
        EXPECT_EQ(Compare(qt, picture).max, 0);
    }
}

std::vector<RoundTrip> RoundTrips() {
    std::vector<RoundTrip> trips;
    // Widths 1 to 5 give every BMP row padding; 17 x 9 crosses JPEG's 16-pixel blocks.
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 3},  {3, 2},     {4, 1},
                                         {5, 7}, {17, 9}, {1100, 700}};
    // Four formats times seven sizes make 28 cases, grouped by format.
    for (Format f : {Format::Bmp, Format::Png, Format::Gif, Format::Jpeg})
        for (auto [w, h] : sizes)
            trips.push_back({f, w, h});
    return trips;
}

INSTANTIATE_TEST_SUITE_P(Pictures, EveryFormat, ::testing::ValuesIn(RoundTrips()), RoundTripName);

// An empty bitmap must make every format throw EInvalidGraphic before any file appears, not even a
// temporary one.
TEST(EveryFormat, AnEmptyPictureIsRefusedAndNoFileIsMade) {
    Folder folder;
    TBitmap empty;
    for (Format f : {Format::Bmp, Format::Png, Format::Gif, Format::Jpeg}) {
        SCOPED_TRACE(Name(f));
        EXPECT_THROW(Save(f, empty, folder / (std::string("empty.") + Name(f))), EInvalidGraphic);
    }
    EXPECT_TRUE(folder.Listing().empty());
}

TEST(EveryFormat, APictureTooWideForTheFormatIsRefusedAndNoFileIsMade) {
    // GIF holds 16-bit sizes, baseline JPEG at most 65500 a side, libpng a million by default.
    const std::pair<Format, int> cases[] = {
        {Format::Gif, 65536}, {Format::Jpeg, 65501}, {Format::Png, 1000001}};
    Folder folder;
    for (auto [format, width] : cases) {
        SCOPED_TRACE(Name(format));
        // A single grey row keeps memory small while only the width is over the limit; the message
        // must contain the width in digits.
        QImage wide(width, 1, QImage::Format_RGB32);
        wide.fill(Qt::gray);
        // Any other exception type escapes the catch and fails the test; getting past Save means
        // nothing was thrown.
        try {
            Save(format, *BitmapOf(wide), folder / (std::string("wide.") + Name(format)));
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGraphic& e) {
            EXPECT_NE(std::string(e.what()).find(std::to_string(width)), std::string::npos)
                << e.what();
        }
    }
    EXPECT_TRUE(folder.Listing().empty());
}

// ---- BMP -------------------------------------------------------------------------------------

TEST(Bmp, IsAWindowsBitmapOf24BitsBottomUpWithRowsPaddedTo4Bytes) {
    for (int w : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE("width " + std::to_string(w));
        const int h = 3;
        const QImage picture = FewColourPicture(w, h, w * h);
        Folder folder;
        const std::string path = folder / "b.bmp";
        BitmapOf(picture)->SaveToFile(path);
        const std::vector<std::uint8_t> b = Bytes(path);
        // Each row is rounded up to a multiple of 4 bytes: width 1 gives 4, width 2 gives 8, width
        // 5 gives 16, so widths 1 to 4 leave 1, 2, 3 and 0 padding bytes.
        const std::size_t stride = (std::size_t(w) * 3 + 3) / 4 * 4;
        // 54 is the 14-byte file header plus the 40-byte info header; at width 5 the file is 54 +
        // 16 × 3 = 102 bytes.
        ASSERT_EQ(b.size(), 54 + stride * h);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(Le(b, 2, 4), b.size()); // file size
        EXPECT_EQ(Le(b, 6, 4), 0u);       // reserved
        EXPECT_EQ(Le(b, 10, 4), 54u);     // pixels follow the two headers
        EXPECT_EQ(Le(b, 14, 4), 40u);     // BITMAPINFOHEADER
        EXPECT_EQ(Le(b, 18, 4), unsigned(w));
        EXPECT_EQ(Le(b, 22, 4), unsigned(h)); // positive: bottom-up
        EXPECT_EQ(Le(b, 26, 2), 1u);          // planes
        EXPECT_EQ(Le(b, 28, 2), 24u);         // bits per pixel
        EXPECT_EQ(Le(b, 30, 4), 0u);          // BI_RGB
        EXPECT_EQ(Le(b, 34, 4), stride * h);  // image size
        EXPECT_EQ(Le(b, 46, 4), 0u);          // no colour table
        for (int row = 0; row < h; ++row) {
            const std::size_t at = 54 + stride * std::size_t(row);
            const int y = h - 1 - row; // the first stored row is the bottom one
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(Le(b, at + 3 * std::size_t(x), 3), Rgb(picture, x, y))
                    << "B, G, R at " << x << "," << y;
            for (std::size_t pad = std::size_t(w) * 3; pad < stride; ++pad)
                EXPECT_EQ(b[at + pad], 0) << "padding of row " << row;
        }
    }
}

// ---- PNG -------------------------------------------------------------------------------------

// The row filter types of a PNG file, from its inflated IDAT stream; the zlib level flags.
struct PngStream {
    std::vector<int> rowFilters;
    // The top two bits of the zlib FLG byte: zlib writes 0 for levels 0 and 1, 1 for 2 to 5, 2 for
    // 6 and 3 for 7 to 9; -1 means no IDAT was found.
    int zlibLevelFlags = -1;
};

// Chunks start after the 8-byte signature; each is a 4-byte big-endian length, a 4-byte type, the
// data and a 4-byte CRC, hence the step of 12 + length. IDAT data is concatenated into one zlib
// stream.
PngStream InflatePng(const std::vector<std::uint8_t>& file, int width, int height) {
    std::vector<std::uint8_t> idat;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length =
            std::uint32_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        // Compares the four type bytes with "IDAT"; the literal's terminating zero is not part of
        // the range.
        if (std::equal(file.begin() + std::ptrdiff_t(at) + 4, file.begin() + std::ptrdiff_t(at) + 8,
                       "IDAT"))
            idat.insert(idat.end(), file.begin() + std::ptrdiff_t(at) + 8,
                        file.begin() + std::ptrdiff_t(at + 8 + length));
        at += 12 + length;
    }
    PngStream s;
    if (idat.size() < 2) return s;
    s.zlibLevelFlags = idat[1] >> 6;
    // For 8-bit RGB without interlacing each row is one filter byte plus three bytes per pixel:
    // width 300 gives 901, and 200 rows give 180200 bytes.
    const std::size_t stride = std::size_t(width) * 3 + 1;
    std::vector<std::uint8_t> raw(stride * std::size_t(height));
    uLongf rawSize = raw.size();
    // The stream must inflate to exactly that size; otherwise rowFilters stays empty, which the
    // size assertions in the tests catch.
    if (uncompress(raw.data(), &rawSize, idat.data(), idat.size()) != Z_OK || rawSize != raw.size())
        return s;
    for (int y = 0; y < height; ++y)
        s.rowFilters.push_back(raw[stride * std::size_t(y)]);
    return s;
}

// Saving with the class's defaults must give 8-bit RGB, no interlacing, Sub on every row and a
// level of 7 or more.
TEST(Png, Is8BitRgbWithTheClassDefaultsLevel7AndTheSubFilter) {
    const QImage picture = WindowLikePicture(300, 200);
    Folder folder;
    const std::string path = folder / "p.png";
    auto bmp = BitmapOf(picture);
    TPngImage png;
    png.Assign(bmp.get());
    png.SaveToFile(path);
    const PngFile file = ReadPng(path);
    EXPECT_EQ(file.bitDepth, 8);
    EXPECT_EQ(file.colourType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(file.interlace, PNG_INTERLACE_NONE);
    const PngStream s = InflatePng(Bytes(path), 300, 200);
    ASSERT_EQ(s.rowFilters.size(), 200u);
    EXPECT_EQ(std::set<int>(s.rowFilters.begin(), s.rowFilters.end()), std::set<int>{1}) << "Sub";
    EXPECT_EQ(s.zlibLevelFlags, 3) << "zlib levels 7 to 9";
}

TEST(Png, LevelAndFiltersAreHonoured) {
    const QImage picture = WindowLikePicture(300, 200);
    const auto stored = EncodePng(picture, 0, TFilters() << pfNone);
    const auto level7 = EncodePng(picture, 7, TFilters() << pfSub);
    // Level 0 stores the rows uncompressed, and block headers plus the zlib header and checksum
    // make the result larger than the raw 180200 bytes.
    EXPECT_GT(stored.size(), std::size_t(300 * 3 + 1) * 200) << "level 0 stores the rows";
    EXPECT_LT(level7.size(), stored.size() / 2);
    const PngStream none = InflatePng(stored, 300, 200);
    EXPECT_EQ(std::set<int>(none.rowFilters.begin(), none.rowFilters.end()), std::set<int>{0});
    EXPECT_EQ(none.zlibLevelFlags, 0);
    // Adaptive filtering may pick any of the five per row.
    const PngStream all = InflatePng(
        EncodePng(picture, 6, TFilters() << pfNone << pfSub << pfUp << pfAverage << pfPaeth), 300,
        200);
    ASSERT_EQ(all.rowFilters.size(), 200u);
    EXPECT_GT(std::set<int>(all.rowFilters.begin(), all.rowFilters.end()).size(), 1u);
    // Level 6 is zlib's default level, flagged as 2.
    EXPECT_EQ(all.zlibLevelFlags, 2);
}

// ---- JPEG ------------------------------------------------------------------------------------

// The JPEG standard's luminance quantisation table (Annex K), natural order.
constexpr int standardLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

// The table libjpeg makes for a quality (1 to 100), baseline-limited.
int ExpectedQuant(int quality, int k) {
    // Below 50 the table is scaled by 5000/quality percent, otherwise by 200 − 2 × quality,
    // rounded and clamped to 1 to 255. Quality 50 keeps the table (first entry 16), 90 scales by
    // 20 (first entry (320 + 50)/100 = 3), 10 by 500 (80), and 100 gives 0, clamped to 1. Quality
    // 0 would divide by zero, so callers pass 1 to 100.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    return std::clamp((standardLuminance[k] * scale + 50) / 100, 1, 255);
}

TEST(Jpeg, TheQualityGivesTheQuantisationAndTheFileSize) {
    const auto bmp = BitmapOf(WindowLikePicture(400, 300));
    Folder folder;
    struct Case {
        int quality;   // as set
        int effective; // as written
    };
    // The test expects the saver to bring 0 up to 1 and 150 down to 100, the effective values
    // checked against the written table.
    const Case cases[] = {{0, 1},   {1, 1},   {10, 10},   {25, 25},  {50, 50},
                          {75, 75}, {90, 90}, {100, 100}, {150, 100}};
    std::map<int, std::uintmax_t> sizeByEffective;
    std::map<int, double> errorByEffective;
    for (const Case& c : cases) {
        SCOPED_TRACE("quality " + std::to_string(c.quality));
        const std::string path = folder / ("q" + std::to_string(c.quality) + ".jpg");
        Save(Format::Jpeg, *bmp, path, c.quality);
        const JpegFile file = ReadJpeg(path);
        ASSERT_FALSE(file.image.isNull());
        for (int k = 0; k < 64; ++k)
            ASSERT_EQ(file.quant[k], ExpectedQuant(c.effective, k)) << "entry " << k;
        // Baseline, chroma halved both ways.
        EXPECT_FALSE(file.progressive);
        // Luma 2 × 2 with chroma factors of 1 is the 4:2:0 layout: chroma is stored at half
        // resolution in both directions.
        EXPECT_EQ(file.sampling[0][0], 2);
        EXPECT_EQ(file.sampling[0][1], 2);
        EXPECT_EQ(file.sampling[1][0], 1);
        EXPECT_EQ(file.sampling[2][1], 1);
        const auto size = fs::file_size(path);
        // Settings with the same effective quality (0 and 1, 100 and 150) must give files of
        // exactly the same size.
        if (sizeByEffective.count(c.effective)) {
            EXPECT_EQ(size, sizeByEffective[c.effective]);
        }
        sizeByEffective[c.effective] = size;
        errorByEffective[c.effective] = Compare(file.image, bmp->Image()).mean;
    }
    // Higher quality: a larger file and a closer picture.
    for (auto it = std::next(sizeByEffective.begin()); it != sizeByEffective.end(); ++it) {
        EXPECT_GT(it->second, std::prev(it)->second) << "quality " << it->first;
        EXPECT_LT(errorByEffective[it->first], errorByEffective[std::prev(it)->first])
            << "quality " << it->first;
    }
}

// ---- GIF -------------------------------------------------------------------------------------

// The pixel counts of each colour-map index, which the optimised map orders most used first.
std::vector<std::size_t> Uses(const GifFile& gif) {
    // at() throws for a raster index beyond the map, so such an index fails the test instead of
    // counting out of bounds.
    std::vector<std::size_t> uses(gif.map.size(), 0);
    for (std::uint8_t i : gif.indices)
        ++uses.at(i);
    return uses;
}

void ExpectOptimisedMap(const GifFile& gif, std::size_t colours) {
    // The expected size is the smallest power of two that holds the colours, but never below 2: 1
    // colour gives 2, 3 give 4, 5 give 8, 255 give 256.
    ASSERT_EQ(gif.map.size(), std::max<std::size_t>(2, std::bit_ceil(colours)))
        << "a power of two entries, no more than needed";
    const std::vector<std::size_t> uses = Uses(gif);
    // Entries below `colours` must be used and must not increase in use count; entries from
    // `colours` onwards must be unused padding.
    for (std::size_t k = 0; k < gif.map.size(); ++k) {
        if (k < colours) {
            EXPECT_GT(uses[k], 0u) << "entry " << k << " is used";
        } else {
            EXPECT_EQ(uses[k], 0u) << "entry " << k << " is padding";
        }
        if (k > 0 && k < colours) {
            EXPECT_LE(uses[k], uses[k - 1]) << "most used first";
        }
    }
}

class GifExactColours : public ::testing::TestWithParam<int> {};

TEST_P(GifExactColours, APictureOfAtMost256ColoursKeepsThemAll) {
    const int colours = GetParam();
    // 1200 pixels is more than 256, so the first pixels place every colour at least once and each
    // one really appears.
    const QImage picture = FewColourPicture(40, 30, colours);
    Folder folder;
    const std::string path = folder / "g.gif";
    Save(Format::Gif, *BitmapOf(picture), path);
    const GifFile gif = ReadGif(path);
    ASSERT_EQ(gif.frames, 1);
    EXPECT_EQ(Compare(gif.image, picture).max, 0);
    std::set<std::uint32_t> written(gif.map.begin(), gif.map.begin() + colours);
    EXPECT_EQ(written.size(), std::size_t(colours)) << "no colour twice";
    ExpectOptimisedMap(gif, std::size_t(colours));
}

INSTANTIATE_TEST_SUITE_P(Gif, GifExactColours, ::testing::Values(1, 2, 3, 5, 128, 255, 256));

// Every pixel has the map colour nearest to its own: no dithering, nothing nearer left unused.
void ExpectNearestColours(const QImage& picture, const GifFile& gif) {
    // Caches, for each source colour, its smallest squared distance to any map entry. A pixel
    // passes when its written colour is at that distance, so a tie between equally near entries is
    // accepted either way.
    std::map<std::uint32_t, int> bestDistance;
    // Squared RGB distance: 0x102030 against 0x0F2035 gives 1 + 0 + 25 = 26.
    auto distance = [](std::uint32_t a, std::uint32_t b) {
        int d = 0;
        for (int s = 0; s < 24; s += 8) {
            const int e = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
            d += e * e;
        }
        return d;
    };
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint32_t c = Rgb(picture, x, y);
            auto it = bestDistance.find(c);
            if (it == bestDistance.end()) {
                int best = INT_MAX;
                for (std::uint32_t m : gif.map)
                    best = std::min(best, distance(c, m));
                it = bestDistance.emplace(c, best).first;
            }
            if (distance(c, Rgb(gif.image, x, y)) != it->second) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "pixels not given their nearest colour";
}

TEST(Gif, AWindowPictureIsQuantisedTo256ColoursEachPixelTakingTheNearest) {
    const QImage picture = WindowLikePicture();
    std::map<std::uint32_t, std::size_t> histogram;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++histogram[Rgb(picture, x, y)];
    // A picture that already fits in 256 colours would test nothing about quantisation.
    ASSERT_GT(histogram.size(), 256u) << "the test picture must need quantising";

    Folder folder;
    const std::string path = folder / "w.gif";
    Save(Format::Gif, *BitmapOf(picture), path);
    const GifFile gif = ReadGif(path);
    ASSERT_EQ(gif.frames, 1);
    ASSERT_EQ(gif.image.size(), picture.size());
    std::size_t used = 0;
    for (std::size_t u : Uses(gif))
        used += u > 0;
    EXPECT_GT(used, 200u) << "the map is put to use";
    ExpectOptimisedMap(gif, used);
    ExpectNearestColours(picture, gif);

    const Difference d = Compare(gif.image, picture);
    EXPECT_LT(d.mean, 1.0);
    // Colours that cover 1 % of the window (backgrounds, bars) come back exactly.
    for (const auto& [colour, count] : histogram)
        if (count * 100 >= std::size_t(picture.width()) * picture.height()) {
            EXPECT_NE(std::find(gif.map.begin(), gif.map.end(), colour), gif.map.end())
                << std::hex << "colour " << colour;
        }
    // Qt must decode the same pixels as giflib.
    EXPECT_EQ(Compare(ReadWithQt(path), gif.image).max, 0) << "Qt reads the same pixels";
}

TEST(Gif, JustOverTheLimitEveryPixelStillTakesTheNearestColour) {
    // 257 colours in 1200 pixels is one more than a GIF map holds, so at least one colour must be
    // merged.
    const QImage picture = FewColourPicture(40, 30, 257);
    Folder folder;
    Save(Format::Gif, *BitmapOf(picture), folder / "g.gif");
    const GifFile gif = ReadGif(folder / "g.gif");
    // A full map of 256 entries is expected once the colours exceed the limit.
    ASSERT_EQ(gif.map.size(), 256u);
    ExpectNearestColours(picture, gif);
    // 255 colours kept, two nearest ones merged.
    EXPECT_GE(Compare(gif.image, picture).max, 1);
}

// Saving the same bitmap twice must give byte-identical files; the size check rules out two
// trivially equal outputs.
TEST(Gif, TheSamePictureGivesTheSameFile) {
    const auto bmp = BitmapOf(WindowLikePicture(500, 300));
    Folder folder;
    Save(Format::Gif, *bmp, folder / "a.gif");
    Save(Format::Gif, *bmp, folder / "b.gif");
    const auto a = Bytes(folder / "a.gif");
    EXPECT_GT(a.size(), 1000u);
    EXPECT_EQ(a, Bytes(folder / "b.gif"));
}

// Without OptimizeColorMap, both the in-memory conversion and the saved file must still reproduce
// all six colours exactly.
TEST(Gif, AssignWithoutOptimisingStillWritesAValidPicture) {
    const QImage picture = FewColourPicture(20, 10, 6);
    const auto bmp = BitmapOf(picture);
    TGIFImage gif;
    gif.Assign(bmp.get());
    EXPECT_EQ(Compare(gif.ToImage(), picture).max, 0);
    Folder folder;
    gif.SaveToFile(folder / "g.gif");
    EXPECT_EQ(Compare(ReadGif(folder / "g.gif").image, picture).max, 0);
}

// ---- the file as a whole ---------------------------------------------------------------------

class EveryFormatFile : public ::testing::TestWithParam<Format> {};

TEST_P(EveryFormatFile, AMissingFolderFailsWithThePathAndTheReason) {
    Folder folder;
    // The path becomes folder/"no such folder"/capture. plus the extension; the subfolder is never
    // created.
    const std::string path = folder / "no such folder/capture." + Name(GetParam());
    try {
        Save(GetParam(), *BitmapOf(FewColourPicture(8, 8, 5)), path);
        FAIL() << "no error";
    } catch (const EWriteError& e) {
        // The error must quote the path and carry the system's text for a missing directory.
        EXPECT_NE(std::string(e.what()).find("\"" + path + "\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
            << e.what();
    }
    // The failed save must create nothing, not even the missing subfolder.
    EXPECT_TRUE(folder.Listing().empty());
}

TEST_P(EveryFormatFile, AFolderInTheWayFailsAndLeavesNoTemporaryFile) {
    Folder folder;
    const std::string name = std::string("capture.") + Name(GetParam());
    // A directory already occupies the file's name, so the save has to fail.
    fs::create_directory(folder / name);
    try {
        Save(GetParam(), *BitmapOf(FewColourPicture(8, 8, 5)), folder / name);
        FAIL() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_NE(std::string(e.what()).find(folder / name), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
    }
    // Only the blocking directory remains, so no temporary file was left beside it.
    EXPECT_EQ(folder.Listing(), std::set<std::string>{name});
}

TEST_P(EveryFormatFile, AnExistingFileIsReplacedWholeByRenaming) {
    Folder folder;
    const std::string path = folder / (std::string("capture.") + Name(GetParam()));
    Save(GetParam(), *BitmapOf(WindowLikePicture(300, 200)), path);
    const std::vector<std::uint8_t> old = Bytes(path);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    // A reader that opened the old picture (an upload in progress) keeps reading all of it.
    std::ifstream reader(path, std::ios::binary);

    const QImage next = FewColourPicture(300, 200, 100);
    Save(GetParam(), *BitmapOf(next), path);

    // If the file had been truncated and rewritten in place, this stream would read new or
    // shortened data.
    EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(reader), {}), old)
        << "the old file was written over in place";
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // A rename puts a different inode at the name; rewriting in place would keep the same one.
    EXPECT_NE(after.st_ino, before.st_ino);
    const QImage back = ReadWithQt(path);
    ASSERT_EQ(back.size(), next.size());
    // JPEG is lossy, so only its size is checked.
    if (GetParam() != Format::Jpeg) {
        EXPECT_EQ(Compare(back, next).max, 0);
    }
    EXPECT_EQ(folder.Listing(), std::set<std::string>{fs::path(path).filename().string()});
}

TEST_P(EveryFormatFile, AFailedWriteKeepsTheOldFileAndRemovesTheTemporaryOne) {
    Folder folder;
    const std::string path = folder / (std::string("capture.") + Name(GetParam()));
    { std::ofstream(path) << "the previous picture"; }
    const auto bmp = BitmapOf(WindowLikePicture());

    // A file size limit makes the write fail part way, as a full disk does.
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Writing past RLIMIT_FSIZE sends SIGXFSZ, which by default ends the process; ignoring it
    // makes the write fail with EFBIG, "File too large", instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = limit;
    // Only the soft limit is lowered, so setrlimit can raise it back afterwards.
    small.rlim_cur = 2000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    try {
        Save(GetParam(), *bmp, path);
    } catch (const EWriteError& e) {
        error = e.what();
    }
    // The limit and the handler are restored before any assertion, so later writes in the process
    // are not cut short.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler);

    // If Save did not throw, error stays empty and both searches fail.
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    const auto kept = Bytes(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the previous picture");
    EXPECT_EQ(folder.Listing(), std::set<std::string>{fs::path(path).filename().string()});
}

INSTANTIATE_TEST_SUITE_P(Files, EveryFormatFile,
                         ::testing::Values(Format::Bmp, Format::Png, Format::Gif, Format::Jpeg),
                         [](const ::testing::TestParamInfo<Format>& i) { return Name(i.param); });

TEST(Files, NamesAreUsedExactlyAsGiven) {
    Folder folder;
    // Spaces, shell characters, a quote, a backslash, a newline, a leading dash, a leading dot and
    // non-ASCII letters must all reach the file system byte for byte, with no expansion or
    // escaping.
    const std::string names[] = {"a b.png",   "$HOME.png",   "~user.png",       "*.png",
                                 "x;y&z.png", "it's.png",    "back\\slash.png", "new\nline.png",
                                 "-dash.png", ".hidden.png", "ünï.png"};
    const auto bmp = BitmapOf(FewColourPicture(4, 4, 3));
    for (const std::string& n : names) {
        TPngImage png;
        png.Assign(bmp.get());
        png.SaveToFile(folder / n);
    }
    // The listing must equal the names exactly: nothing renamed and no temporary files left.
    EXPECT_EQ(folder.Listing(), std::set<std::string>(std::begin(names), std::end(names)));
}

TEST(Files, ALinkedNameHasItsTargetReplacedAndStaysALink) {
    Folder folder;
    fs::create_directory(folder / "www");
    const auto first = BitmapOf(FewColourPicture(6, 4, 5));
    const auto second = BitmapOf(FewColourPicture(6, 4, 9));
    struct Case {
        const char* link;
        const char* target; // as the link holds it
        const char* file;   // where the picture lands
    };
    // Covered are a relative link, an absolute one, a link whose target does not exist yet (the
    // first save creates it) and a link to another link.
    const Case cases[] = {{"relative.bmp", "www/relative.bmp", "www/relative.bmp"},
                          {"absolute.bmp", "", "www/absolute.bmp"},
                          {"dangling.bmp", "www/not yet.bmp", "www/not yet.bmp"},
                          {"chain.bmp", "relative.bmp", "www/relative.bmp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // The absolute case builds its target from the folder's own path at run time.
        const std::string target = *c.target ? c.target : folder / c.file;
        fs::create_symlink(target, folder / c.link);
        first->SaveToFile(folder / c.link);
        // The second save replaces a picture reached through the link, which must still point
        // where it did.
        second->SaveToFile(folder / c.link);
        EXPECT_TRUE(fs::is_symlink(folder / c.link));
        EXPECT_EQ(fs::read_symlink(folder / c.link), target);
        // Reading at the real file's location proves that the write went through the link to its
        // target.
        EXPECT_EQ(Compare(ReadWithQt(folder / c.file), second->Image()).max, 0);
    }
    EXPECT_EQ(folder.Listing(), (std::set<std::string>{"www", "relative.bmp", "absolute.bmp",
                                                       "dangling.bmp", "chain.bmp"}));
    std::set<std::string> www;
    for (const auto& e : fs::directory_iterator(folder.Path() / "www"))
        www.insert(e.path().filename().string());
    // chain.bmp wrote through relative.bmp, so www holds only three files.
    EXPECT_EQ(www, (std::set<std::string>{"relative.bmp", "absolute.bmp", "not yet.bmp"}));
}

// A picture renamed over a device node would put a file where the device was (as root, over
// /dev/null); one opened for writing could wait on a pipe for ever. Neither is touched, whether
// it is at the name or behind the name's links, and the failure says what is there.
TEST(Files, ADeviceOrPipeAtTheNameOrBehindItsLinksIsLeftAsItIs) {
    const auto picture = BitmapOf(FewColourPicture(6, 4, 5));
    for (const TSpecialFile& special : SpecialFiles) {
        SCOPED_TRACE(special.Name);
        Folder folder;
        const std::string node = folder / "node.png";
        // When a kind of special file cannot be made here, errno's reason is printed and that kind
        // is skipped.
        if (!special.Make(node)) {
            std::printf("%s not tried: %s\n", special.Name, std::strerror(errno));
            continue;
        }
        fs::create_symlink("node.png", folder / "link.png");
        fs::create_symlink(node, folder / "absolute.png");
        fs::create_symlink("link.png", folder / "chain.png");
        // A snapshot of the node taken before any save attempt, compared with a fresh one after
        // each attempt.
        const TNodeAt before(node);
        for (const char* name : {"node.png", "link.png", "absolute.png", "chain.png"}) {
            SCOPED_TRACE(name);
            std::string error;
            try {
                Save(Format::Png, *picture, folder / name);
            } catch (const EWriteError& e) {
                error = e.what();
            }
            // The error quotes the name as given and says what kind of file is there; for names
            // reached through links it also names the final node.
            EXPECT_NE(error.find("\"" + folder / name + "\""), std::string::npos) << error;
            EXPECT_NE(error.find(std::string(special.Name) + ", not a regular file"),
                      std::string::npos)
                << error;
            if (std::string(name) != "node.png") {
                EXPECT_NE(error.find("its link leads to \"" + node + "\""), std::string::npos)
                    << error;
            }
            EXPECT_TRUE(TNodeAt(node) == before) << "the node was replaced";
        }
        // The links must still hold exactly what they held before.
        EXPECT_EQ(fs::read_symlink(folder / "link.png"), "node.png");
        EXPECT_EQ(fs::read_symlink(folder / "absolute.png"), node);
        EXPECT_EQ(fs::read_symlink(folder / "chain.png"), "link.png");
        EXPECT_EQ(folder.Listing(),
                  (std::set<std::string>{"node.png", "link.png", "absolute.png", "chain.png"}))
            << "a temporary file was left";
    }
}

TEST(Files, ANameOfTheLongestLengthWorks) {
    Folder folder;
    // A name with a suffix added would no longer fit, so the save passes only if it never needs a
    // longer name beside this one.
    const std::string name = std::string(251, 'n') + ".bmp"; // 255 bytes, the most a name has
    BitmapOf(FewColourPicture(4, 4, 3))->SaveToFile(folder / name);
    EXPECT_EQ(folder.Listing(), std::set<std::string>{name});
}

TEST(Files, ARelativePathIsWrittenInTheWorkingFolder) {
    Folder folder;
    const fs::path previous = fs::current_path();
    // This changes the working directory of the whole process; it is restored before the
    // assertion.
    fs::current_path(folder.Path());
    BitmapOf(FewColourPicture(4, 4, 3))->SaveToFile("relative.bmp");
    fs::current_path(previous);
    EXPECT_EQ(folder.Listing(), std::set<std::string>{"relative.bmp"});
}

TEST(Files, ANewPictureIsReadableByOthersAsTheUmaskAllows) {
    Folder folder;
    // With umask 022, a mode of 0666 becomes 0644; with 027 it becomes 0640. The previous umask is
    // put back afterwards.
    const mode_t previous = umask(022);
    BitmapOf(FewColourPicture(4, 4, 3))->SaveToFile(folder / "shared.bmp");
    umask(027);
    BitmapOf(FewColourPicture(4, 4, 3))->SaveToFile(folder / "group.bmp");
    umask(previous);
    struct stat st {};
    ASSERT_EQ(stat((folder / "shared.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "a web server must be able to read it";
    ASSERT_EQ(stat((folder / "group.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

} // namespace
