#pragma once
// Picture files: the class library's JPEG, PNG and GIF images (each takes a picture by Assign and
// writes itself) and the BMP writer behind TBitmap::SaveToFile, on libjpeg-turbo, libpng and
// giflib. The window captures and the spectrum window's GIF go through these and nothing else.
//
// A picture file is never seen half written: it is written under a temporary name in the same
// folder, flushed to the disk and only then renamed over the final name, so a reader (an upload,
// a web page) finds either the old picture or the new one. A failed write removes its temporary
// file, leaves an existing file of the final name as it was and raises EWriteError naming the
// path and the reason. Paths are used as given: no shell, no expansion of "~" or "$". A path that
// is a symbolic link has the file it points to replaced, the link staying as it is. Only a
// regular file is replaced: a folder, a device or a named pipe at the name or behind its links
// stays as it is and the write fails (EWriteError), without waiting on the pipe.

#include "Graphics.h"
#include "Sets.h"
#include "SysUtils.h"

#include <QImage>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A picture file could not be written (folder missing, disk full, a folder of that name ...).
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

// The picture cannot be written in the format: empty, or larger than the format can hold.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// Writes `bytes` to `path` as described at the top: through a temporary file beside it, flushed,
// then renamed over `path`. Raises EWriteError.
void WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes);

// Baseline JPEG, YCbCr with the chroma halved both ways, as the class library writes it.
class TJPEGImage : public TGraphic {
public:
    TJPEGImage() = default;

    // Takes a copy of the picture (nullptr: none).
    void Assign(const TGraphic* source);
    // 1 to 100; values outside are taken as the nearest end when the picture is written.
    int GetCompressionQuality() const { return quality_; }
    void SetCompressionQuality(int q) { quality_ = q; }
    void SaveToFile(const std::string& path) const;

    int GetWidth() const override { return image_.width(); }
    int GetHeight() const override { return image_.height(); }
    QImage ToImage() const override { return image_; }

    Property<int, &TJPEGImage::GetCompressionQuality, &TJPEGImage::SetCompressionQuality>
        CompressionQuality{this};

private:
    QImage image_;
    int quality_ = 90;
};

// The row filters a PNG writer may choose from.
enum TFilter { pfNone, pfSub, pfUp, pfAverage, pfPaeth };
using TFilters = TSet<TFilter>;

// 8-bit RGB PNG, not interlaced. The defaults are the class library's: zlib level 7, the Sub
// filter on every row.
class TPngImage : public TGraphic {
public:
    TPngImage() = default;

    void Assign(const TGraphic* source);
    // zlib level 0 (stored) to 9.
    int GetCompressionLevel() const { return level_; }
    void SetCompressionLevel(int level);
    TFilters GetFilters() const { return filters_; }
    // An empty set is taken as pfNone.
    void SetFilters(TFilters f) { filters_ = f; }
    void SaveToFile(const std::string& path) const;

    int GetWidth() const override { return image_.width(); }
    int GetHeight() const override { return image_.height(); }
    QImage ToImage() const override { return image_; }

    Property<int, &TPngImage::GetCompressionLevel, &TPngImage::SetCompressionLevel>
        CompressionLevel{this};
    Property<TFilters, &TPngImage::GetFilters, &TPngImage::SetFilters> Filters{this};

private:
    QImage image_;
    int level_ = 7;
    TFilters filters_ = TFilters() << pfSub;
};

// One-frame GIF of at most 256 colours, never dithered. Assign reduces the colours: a picture of
// at most 256 colours keeps them exactly; a picture of more is quantised to 256 colours by median
// cut over its exact colour histogram (boxes split where the squared error is least, the box of
// most error first; each colour the population-weighted mean of its box), and every pixel takes
// the nearest of them (squared RGB distance, the lower index on a tie). The same picture always
// gives the same file.
class TGIFImage : public TGraphic {
public:
    TGIFImage() = default;

    void Assign(const TGraphic* source);
    // Drops colours no pixel uses and orders the rest by use, most used first.
    void OptimizeColorMap();
    void SaveToFile(const std::string& path) const;

    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }
    // The reduced picture.
    QImage ToImage() const override;

    // The colour map (0xRRGGBB) and one index into it per pixel, row by row.
    const std::vector<std::uint32_t>& ColorMap() const { return colorMap_; }
    const std::vector<std::uint8_t>& Indices() const { return indices_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> colorMap_;
    std::vector<std::uint8_t> indices_;
};

// The file images of a picture, as the SaveToFile methods write them (tests and benchmarks).
std::vector<std::uint8_t> EncodeJpeg(const QImage& image, int quality);
std::vector<std::uint8_t> EncodePng(const QImage& image, int level, TFilters filters);
std::vector<std::uint8_t> EncodeGif(int width, int height, const std::vector<std::uint32_t>& map,
                                    const std::vector<std::uint8_t>& indices);
// 24 bits per pixel, rows bottom-up and padded to 4 bytes, as Windows writes a bitmap file.
std::vector<std::uint8_t> EncodeBmp(const QImage& image);
