// Picture file speed against the usual peers: our TIFF reader against libtiff reading the strips into a
// preallocated buffer, our JPEG encoder and decoder against direct libjpeg-turbo API use. Every figure
// of ours includes allocating the picture. Files live in $LUMIVO_BENCH_DIR (default
// /tmp/lumivo-formats-bench); `formats_bench --prepare-only` writes them and exits, so that
// bench/formats/compare_peers.py can time the command-line and Pillow peers on the same files.
#include "formats/core/JpegCodec.h"
#include "formats/core/PictureBuffer.h"
#include "formats/core/gfx_tiff.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace {

// Builds one synthetic 6000 x 4000 RGB scene in memory and times the program's TIFF reader and
// JPEG codec on it against libtiff and libjpeg-turbo used directly. The pixels are generated once
// and kept in static storage. The BGR picture, the TIFF and PPM files and the encoded JPEG all
// derive from them, so every reader and encoder sees the same content. TIFF files are written only
// when they are missing, under a temporary name that is renamed at the end. The peers read into
// static buffers allocated outside the timing.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

QString BenchDir()
{
    // An unset or empty variable falls back to the fixed path. The directory is created on every
    // call, and mkpath also succeeds when it already exists.
    const QByteArray dir = qgetenv("LUMIVO_BENCH_DIR");
    const QString path = dir.isEmpty() ? QStringLiteral("/tmp/lumivo-formats-bench") : QString::fromLocal8Bit(dir);
    QDir().mkpath(path);
    return path;
}

QString BenchFile(const char* name) { return QDir(BenchDir()).filePath(QString::fromLatin1(name)); }

// A photograph-like scene: a flat background (long runs), smooth gradients and a textured region.
const std::vector<std::uint8_t>& RgbPixels()
{
    // The lambda runs once, on first use. The 72,000,000-byte array (6000 x 4000 x 3) is then
    // shared by every caller.
    static const std::vector<std::uint8_t> pixels = [] {
        std::vector<std::uint8_t> rgb(std::size_t(kWidth) * kHeight * 3);
        // The fixed seed makes the noise, and so every file, the same on each run.
        std::uint32_t seed = 12345;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t* p = &rgb[(std::size_t(y) * kWidth + x) * 3];
                // The top quarter (rows 0 to 999) is one flat color, which gives long runs for
                // PackBits.
                if (y < kHeight / 4) {
                    p[0] = 200, p[1] = 210, p[2] = 230;
                } else if (x < kWidth / 2) {
                    // The left half below it holds gradients. At x = 3000, y = 2000 the three
                    // values are 127, 127 and 125.
                    p[0] = std::uint8_t(x * 255 / kWidth), p[1] = std::uint8_t(y * 255 / kHeight), p[2] = std::uint8_t((x + y) / 40);
                } else {
                    // The right half takes one congruential step per pixel. The top 5 bits give
                    // noise from 0 to 31, so the largest values are 160, 151 and 150 and no cast
                    // wraps.
                    seed = seed * 1664525u + 1013904223u;
                    const int noise = int(seed >> 27);
                    p[0] = std::uint8_t(90 + noise + (x / 50) % 40);
                    p[1] = std::uint8_t(120 + noise);
                    p[2] = std::uint8_t(60 + (y / 30) % 60 + noise);
                }
            }
        return rgb;
    }();
    return pixels;
}

QImage BgrPicture()
{
    // Built once from the RGB bytes, writing three bytes per pixel with the first and third
    // swapped, row by row through scanLine.
    static const QImage picture = [] {
        QImage image = lumivo::formats::AllocatePicture(kWidth, kHeight);
        const auto& rgb = RgbPixels();
        for (int y = 0; y < kHeight; ++y) {
            const std::uint8_t* s = &rgb[std::size_t(y) * kWidth * 3];
            std::uint8_t* d = image.scanLine(y);
            for (int x = 0; x < kWidth; ++x)
                d[3 * x] = s[3 * x + 2], d[3 * x + 1] = s[3 * x + 1], d[3 * x + 2] = s[3 * x];
        }
        return image;
    }();
    return picture;
}

void WriteTiff(const QString& path, int compression)
{
    // An existing file is reused as it is, even one written from an older scene, so delete the
    // directory after changing the pixels.
    if (QFile::exists(path))
        return;
    // Writing under a .part name and renaming at the end keeps an interrupted run from leaving a
    // half-written file at the path the check above accepts.
    const QString partial = path + QStringLiteral(".part");
    TIFF* tif = TIFFOpen(partial.toLocal8Bit().constData(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // Eight rows per strip gives 500 strips of 144,000 bytes (8 x 18,000) when uncompressed.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
    const auto& rgb = RgbPixels();
    for (int y = 0; y < kHeight; ++y)
        TIFFWriteScanline(tif, const_cast<std::uint8_t*>(&rgb[std::size_t(y) * kWidth * 3]), std::uint32_t(y), 0);
    TIFFClose(tif);
    QFile::rename(partial, path);
}

QString TiffPath(int compressed)
{
    // Argument 0 selects the uncompressed file, and any other value the PackBits one.
    const QString path = BenchFile(compressed ? "rgb_packbits.tif" : "rgb_none.tif");
    WriteTiff(path, compressed ? COMPRESSION_PACKBITS : COMPRESSION_NONE);
    return path;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The output buffer is allocated by jpeg_mem_dest and grows as needed. It is copied into the
// QByteArray and then released with free.
QByteArray LibjpegEncode(int quality)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // jpeg_set_defaults derives its settings from in_color_space, so that field must be set first.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const auto& rgb = RgbPixels();
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(&rgb[std::size_t(cinfo.next_scanline) * kWidth * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

const QByteArray& JpegBytes()
{
    // Encoded once, at quality 95, from the BGR picture. The decode benchmarks and the prepared
    // .jpg file all use these bytes.
    static const QByteArray bytes = lumivo::formats::EncodeJpeg(BgrPicture(), 95);
    return bytes;
}

// Writes every file the outside comparison reads. Both TIFFs are written only when missing, while
// the PPM and the two JPEGs are rewritten on every call.
void Prepare()
{
    TiffPath(0);
    TiffPath(1);
    // PPM header: P6, the width and height, then 255 as the largest sample, followed directly by
    // the raw RGB bytes.
    QByteArray ppm = QByteArray("P6\n") + QByteArray::number(kWidth) + " " + QByteArray::number(kHeight) + "\n255\n";
    ppm.append(reinterpret_cast<const char*>(RgbPixels().data()), qsizetype(RgbPixels().size()));
    WriteFile(BenchFile("picture.ppm"), ppm);
    WriteFile(BenchFile("picture_lumivo_q95.jpg"), JpegBytes());
    WriteFile(BenchFile("picture_libjpeg_q95.jpg"), LibjpegEncode(95));
}

void BM_TiffRead_Lumivo(benchmark::State& state)
{
    const QString path = TiffPath(int(state.range(0)));
    for (auto _ : state) {
        // The reader is created inside the loop, so each iteration includes allocating its
        // picture.
        lumivo::formats::TTIFFBitmap bitmap;
        bitmap.LoadFromFile(path);
        benchmark::DoNotOptimize(bitmap.Picture().constBits());
    }
}
BENCHMARK(BM_TiffRead_Lumivo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiffRead_Libtiff(benchmark::State& state)
{
    const QByteArray path = TiffPath(int(state.range(0))).toLocal8Bit();
    // The peer reads into a buffer allocated and touched once, outside the timing.
    static std::vector<std::uint8_t> buffer(std::size_t(kWidth) * kHeight * 3, 1);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.constData(), "r");
        // Strip s is decoded at offset s x stripSize. The 500 strips of 144,000 bytes exactly fill
        // the 72,000,000-byte buffer, and a size of -1 decodes each whole strip.
        const tstrip_t strips = TIFFNumberOfStrips(tif);
        const tmsize_t stripSize = TIFFStripSize(tif);
        for (tstrip_t s = 0; s < strips; ++s)
            TIFFReadEncodedStrip(tif, s, buffer.data() + std::size_t(s) * std::size_t(stripSize), -1);
        TIFFClose(tif);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_TiffRead_Libtiff)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegEncode_Lumivo(benchmark::State& state)
{
    // The first call builds the cached picture here, outside the timing.
    const QImage picture = BgrPicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(lumivo::formats::EncodeJpeg(picture, 95).size());
}
BENCHMARK(BM_JpegEncode_Lumivo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegEncode_Libjpeg(benchmark::State& state)
{
    // Generates the scene before the loop, so the first iteration does not pay for it.
    RgbPixels();
    for (auto _ : state)
        benchmark::DoNotOptimize(LibjpegEncode(95).size());
}
BENCHMARK(BM_JpegEncode_Libjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegDecode_Lumivo(benchmark::State& state)
{
    const QString path = BenchFile("picture_lumivo_q95.jpg");
    // Rewritten from the cached bytes on each run of this benchmark, outside the timing, so the
    // benchmark does not depend on an earlier --prepare-only.
    WriteFile(path, JpegBytes());
    for (auto _ : state) {
        const QImage picture = lumivo::formats::DecodeJpegFile(path);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_JpegDecode_Lumivo)->Unit(benchmark::kMillisecond)->UseRealTime();

// Breakdown: decoding from bytes in memory, and allocating the picture alone.
void BM_JpegDecode_LumivoFromMemory(benchmark::State& state)
{
    const QByteArray& bytes = JpegBytes();
    for (auto _ : state) {
        const QImage picture = lumivo::formats::DecodeJpeg(bytes);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_JpegDecode_LumivoFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AllocatePicture(benchmark::State& state)
{
    for (auto _ : state) {
        QImage picture = lumivo::formats::AllocatePicture(kWidth, kHeight);
        std::uint8_t* bits = picture.bits();
        // Touching one byte in every 4096 makes the pages be mapped, so faulting them in counts
        // along with the allocation.
        for (qsizetype i = 0; i < picture.sizeInBytes(); i += 4096)
            bits[i] = 1;
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_AllocatePicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegDecode_Libjpeg(benchmark::State& state)
{
    const QByteArray& bytes = JpegBytes();
    // This is a separate static buffer from the TIFF peer's, allocated and filled once in the same
    // way.
    static std::vector<std::uint8_t> buffer(std::size_t(kWidth) * kHeight * 3, 1);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            // Rows are placed with kWidth x 3 (18,000 bytes). That matches the decoded width
            // because the bytes come from the 6000 x 4000 picture.
            JSAMPROW row = buffer.data() + std::size_t(cinfo.output_scanline) * kWidth * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_JpegDecode_Libjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // --prepare-only, found anywhere among the arguments, writes the files, prints the directory
    // for the comparison script and exits before any benchmark runs.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--prepare-only") == 0) {
            Prepare();
            std::printf("%s\n", BenchDir().toLocal8Bit().constData());
            return 0;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
