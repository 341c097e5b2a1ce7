#include "formats/core/JpegCodec.h"

#include "formats/core/PictureBuffer.h"

#include <QFile>

#include <csetjmp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

// libjpeg reports fatal errors through error_exit, which must not return. We jump back with longjmp
// into small functions whose frames hold only plain data, so no C++ destructor is ever skipped;
// every object with a destructor lives in the callers around them.

namespace lumivo::formats {

namespace {

constexpr int kMaxJpegSide = 65500;
// A decoded picture above this many pixels (about 1.6 GB of rows) is refused before allocating.
constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t(1) << 29;
constexpr long kMaxLibraryMemory = 1L << 30;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool endMarkerAdded = false; // the file lacked its end marker and was given one
    bool damaged = false;        // the library filled or skipped picture data the file should have held
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    auto* mgr = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, mgr->message);
    std::longjmp(mgr->jump, 1);
}

// Warnings stay silent, except those that mean the data ran out: a truncated picture is refused instead of
// being shown with a grey tail. A file without its end marker gets one appended, so a cut file always breaks
// off at that marker. A scan that breaks off at the file's own end marker, or at a restart or other marker,
// is a damaged segment: the library fills what is missing, the picture opens as in every viewer, and the
// decoder notes that the file is damaged.
void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    auto* mgr = reinterpret_cast<ErrorManager*>(cinfo->err);
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF)
        ErrorExit(cinfo);
    if (code == JWRN_HIT_MARKER) {
        const int marker = cinfo->is_decompressor ? reinterpret_cast<j_decompress_ptr>(cinfo)->unread_marker : 0;
        if (marker == 0 || (marker == JPEG_EOI && mgr->endMarkerAdded))
            ErrorExit(cinfo);
    }
    if (code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE || code == JWRN_MUST_RESYNC)
        mgr->damaged = true;
    cinfo->err->num_warnings++;
}

void OutputMessage(j_common_ptr) {}

void InitErrors(ErrorManager& mgr, bool endMarkerAdded = false)
{
    jpeg_std_error(&mgr.pub);
    mgr.pub.error_exit = ErrorExit;
    mgr.pub.emit_message = EmitMessage;
    mgr.pub.output_message = OutputMessage;
    mgr.message[0] = '\0';
    mgr.endMarkerAdded = endMarkerAdded;
    mgr.damaged = false;
}

struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    bool created = false;
    bool cmyk = false;
    bool inverted = false;
};

// Frame with plain data only: header and start of decompression.
bool StartDecoding(Decoder& d, const std::uint8_t* data, std::size_t size)
{
    if (setjmp(d.err.jump))
        return false;
    d.cinfo.err = &d.err.pub;
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    // The library's own working memory (a progressive picture keeps all its coefficients) is capped,
    // so a small file cannot make it commit gigabytes; 1 GB holds a 170-megapixel progressive picture.
    d.cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.cinfo, TRUE);
    if (d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK) {
        d.cmyk = true;
        d.inverted = d.cinfo.saw_Adobe_marker;
        d.cinfo.out_color_space = JCS_CMYK;
    } else {
        d.cinfo.out_color_space = JCS_EXT_BGR;
    }
    jpeg_calc_output_dimensions(&d.cinfo);
    return true;
}

bool BeginOutput(Decoder& d)
{
    if (setjmp(d.err.jump))
        return false;
    jpeg_start_decompress(&d.cinfo);
    return true;
}

// Frame with plain data only: reads the scanlines from the current one up to row `end` (exclusive) into the
// rows at first, which holds row `firstRow`; finishes the decompression after the last row.
bool ReadRows(Decoder& d, std::uint8_t* first, std::ptrdiff_t pitch, std::uint8_t* cmykRow, unsigned firstRow,
              unsigned end)
{
    if (setjmp(d.err.jump))
        return false;
    // The padding at the end of each row is zeroed, so no stale memory ever reaches a saved file.
    const std::size_t used = std::size_t(d.cinfo.output_width) * 3;
    const unsigned stop = std::min(end, unsigned(d.cinfo.output_height));
    while (d.cinfo.output_scanline < stop) {
        std::uint8_t* target = first + pitch * std::ptrdiff_t(d.cinfo.output_scanline - firstRow);
        std::memset(target + used, 0, std::size_t(pitch) - used);
        if (!d.cmyk) {
            JSAMPROW row = target;
            jpeg_read_scanlines(&d.cinfo, &row, 1);
            continue;
        }
        JSAMPROW row = cmykRow;
        jpeg_read_scanlines(&d.cinfo, &row, 1);
        const unsigned width = d.cinfo.output_width;
        for (unsigned x = 0; x < width; ++x) {
            unsigned c = cmykRow[4 * x], m = cmykRow[4 * x + 1], y = cmykRow[4 * x + 2], k = cmykRow[4 * x + 3];
            if (!d.inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            // Stored inverted (Adobe): the values are the amount of paper left uncovered.
            target[3 * x + 0] = static_cast<std::uint8_t>((y * k + 127) / 255);
            target[3 * x + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
            target[3 * x + 2] = static_cast<std::uint8_t>((c * k + 127) / 255);
        }
    }
    if (d.cinfo.output_scanline >= d.cinfo.output_height)
        jpeg_finish_decompress(&d.cinfo);
    return true;
}

struct DecoderGuard {
    Decoder& d;
    ~DecoderGuard()
    {
        if (d.created)
            jpeg_destroy_decompress(&d.cinfo);
    }
};

[[noreturn]] void Fail(const Decoder& d)
{
    if (d.err.pub.msg_code == JERR_OUT_OF_MEMORY)
        throw lumivo::EOutOfMemory();
    throw EJpegError(QStringLiteral("JPEG: %1").arg(QString::fromLatin1(d.err.message)));
}

struct Destination {
    jpeg_destination_mgr pub;
    std::uint8_t* buffer = nullptr;
    std::size_t capacity = 0;
};

void InitDestination(j_compress_ptr) {}

boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    const std::size_t grown = dest->capacity * 2;
    auto* bigger = static_cast<std::uint8_t*>(std::realloc(dest->buffer, grown));
    if (!bigger)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
    dest->pub.next_output_byte = bigger + dest->capacity;
    dest->pub.free_in_buffer = grown - dest->capacity;
    dest->buffer = bigger;
    dest->capacity = grown;
    return TRUE;
}

void TermDestination(j_compress_ptr) {}

struct Encoder {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    Destination dest;
    bool created = false;
};

// Frames with plain data only: the start of a compression, rows written, and its end.
bool StartCompress(Encoder& e, int width, int height, int quality)
{
    if (setjmp(e.err.jump))
        return false;
    e.cinfo.err = &e.err.pub;
    jpeg_create_compress(&e.cinfo);
    e.created = true;

    // A first guess at the size that avoids most regrowing at high qualities.
    e.dest.capacity = std::size_t(width) * std::size_t(height) / 2 + 65536;
    e.dest.buffer = static_cast<std::uint8_t*>(std::malloc(e.dest.capacity));
    if (!e.dest.buffer)
        ERREXIT1(&e.cinfo, JERR_OUT_OF_MEMORY, 11);
    e.dest.pub.init_destination = InitDestination;
    e.dest.pub.empty_output_buffer = EmptyOutputBuffer;
    e.dest.pub.term_destination = TermDestination;
    e.dest.pub.next_output_byte = e.dest.buffer;
    e.dest.pub.free_in_buffer = e.dest.capacity;
    e.cinfo.dest = &e.dest.pub;

    e.cinfo.image_width = JDIMENSION(width);
    e.cinfo.image_height = JDIMENSION(height);
    e.cinfo.input_components = 3;
    e.cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&e.cinfo);
    jpeg_set_quality(&e.cinfo, quality, TRUE);
    jpeg_start_compress(&e.cinfo, TRUE);
    return true;
}

bool WriteRows(Encoder& e, const std::uint8_t* first, std::ptrdiff_t pitch, int count)
{
    if (setjmp(e.err.jump))
        return false;
    constexpr int kBatch = 16;
    JSAMPROW rows[kBatch];
    for (int done = 0; done < count;) {
        const int n = std::min(kBatch, count - done);
        for (int i = 0; i < n; ++i)
            rows[i] = const_cast<std::uint8_t*>(first + pitch * std::ptrdiff_t(done + i));
        done += int(jpeg_write_scanlines(&e.cinfo, rows, JDIMENSION(n)));
    }
    return true;
}

bool FinishCompress(Encoder& e)
{
    if (setjmp(e.err.jump))
        return false;
    jpeg_finish_compress(&e.cinfo);
    return true;
}

struct EncoderGuard {
    Encoder& e;
    ~EncoderGuard()
    {
        if (e.created)
            jpeg_destroy_compress(&e.cinfo);
        std::free(e.dest.buffer);
    }
};

bool EndsWithMarker(const std::uint8_t* data, std::size_t size)
{
    return size >= 2 && data[size - 2] == 0xFF && data[size - 1] == JPEG_EOI;
}

std::vector<std::uint8_t> WithEndMarker(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> completed(data, data + size);
    completed.push_back(0xFF);
    completed.push_back(JPEG_EOI);
    return completed;
}

// Reads the header, refuses pictures too large, and starts the decompression, which checks tables and frame
// before any picture memory is allocated.
void Open(Decoder& d, const std::uint8_t* data, std::size_t size)
{
    if (!StartDecoding(d, data, size))
        Fail(d);
    const std::uint64_t pixels = std::uint64_t(d.cinfo.output_width) * d.cinfo.output_height;
    if (d.cinfo.output_width == 0 || d.cinfo.output_height == 0 || pixels > kMaxDecodedPixels)
        throw EJpegError("JPEG: Picture too large");
    if (!BeginOutput(d))
        Fail(d);
}

} // namespace

struct TJpegRowReader::TState {
    std::vector<std::uint8_t> completed; // the bytes with an end marker added, when the file lacked one
    Decoder d;
    DecoderGuard guard{d};
    std::vector<std::uint8_t> cmykRow;
};

TJpegRowReader::TJpegRowReader(const std::uint8_t* data, std::size_t size) : m_state(new TState)
{
    try {
        if (!data || size == 0)
            throw EJpegError("JPEG: Empty input file");
        const bool added = !EndsWithMarker(data, size);
        if (added) {
            m_state->completed = WithEndMarker(data, size);
            data = m_state->completed.data();
            size = m_state->completed.size();
        }
        InitErrors(m_state->d.err, added);
        Open(m_state->d, data, size);
        m_state->cmykRow.resize(m_state->d.cmyk ? std::size_t(m_state->d.cinfo.output_width) * 4 : 0);
    } catch (...) {
        delete m_state;
        throw;
    }
}

TJpegRowReader::~TJpegRowReader() { delete m_state; }

int TJpegRowReader::Width() const { return int(m_state->d.cinfo.output_width); }
int TJpegRowReader::Height() const { return int(m_state->d.cinfo.output_height); }
bool TJpegRowReader::Damaged() const { return m_state->d.err.damaged; }

int TJpegRowReader::ReadRows(std::uint8_t* first, std::ptrdiff_t pitch, int maxRows)
{
    Decoder& d = m_state->d;
    const unsigned start = d.cinfo.output_scanline;
    if (maxRows <= 0 || start >= d.cinfo.output_height)
        return 0;
    if (!formats::ReadRows(d, first, pitch, m_state->cmykRow.data(), start, start + unsigned(maxRows)))
        Fail(d);
    return int(d.cinfo.output_scanline - start);
}

QImage DecodeJpeg(const std::uint8_t* data, std::size_t size, bool* damaged)
{
    if (!data || size == 0)
        throw EJpegError("JPEG: Empty input file");
    // Some writers leave out the end marker of an otherwise whole picture. With the marker supplied,
    // such a file decodes, while a file cut inside its picture data still runs out mid-scan and fails.
    std::vector<std::uint8_t> completed;
    const bool added = !EndsWithMarker(data, size);
    if (added) {
        completed = WithEndMarker(data, size);
        data = completed.data();
        size = completed.size();
    }
    Decoder d;
    InitErrors(d.err, added);
    DecoderGuard guard{d};
    Open(d, data, size);
    QImage picture = AllocatePicture(int(d.cinfo.output_width), int(d.cinfo.output_height));
    std::vector<std::uint8_t> cmykRow(d.cmyk ? std::size_t(d.cinfo.output_width) * 4 : 0);
    if (!ReadRows(d, picture.bits(), picture.bytesPerLine(), cmykRow.data(), 0, d.cinfo.output_height))
        Fail(d);
    if (damaged)
        *damaged = d.err.damaged;
    return picture;
}

QImage DecodeJpeg(const QByteArray& bytes, bool* damaged)
{
    return DecodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()), damaged);
}

QImage DecodeJpegFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EJpegError(QStringLiteral("JPEG: Cannot open file %1").arg(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EJpegError(QStringLiteral("JPEG: Cannot read file %1").arg(path));
    return DecodeJpeg(bytes);
}

QByteArray EncodeJpeg(const QImage& picture, int quality)
{
    if (picture.isNull() || picture.width() > kMaxJpegSide || picture.height() > kMaxJpegSide)
        throw EInvalidGraphic("JPEG: Invalid picture for encoding");
    const QImage source =
        picture.format() == QImage::Format_BGR888 ? picture : picture.convertToFormat(QImage::Format_BGR888);
    TJpegRowWriter writer(source.width(), source.height(), quality);
    writer.WriteRows(source.constBits(), source.bytesPerLine(), source.height());
    return writer.Finish();
}

struct TJpegRowWriter::TState {
    Encoder e;
    EncoderGuard guard{e};
};

TJpegRowWriter::TJpegRowWriter(int width, int height, int quality)
{
    if (width <= 0 || height <= 0 || width > kMaxJpegSide || height > kMaxJpegSide)
        throw EInvalidGraphic("JPEG: Invalid picture for encoding");
    m_state = new TState;
    InitErrors(m_state->e.err);
    if (!StartCompress(m_state->e, width, height, std::clamp(quality, 1, 100))) {
        const QString reason = QString::fromLatin1(m_state->e.err.message);
        delete m_state;
        throw EJpegError(QStringLiteral("JPEG: %1").arg(reason));
    }
}

TJpegRowWriter::~TJpegRowWriter() { delete m_state; }

void TJpegRowWriter::Fail()
{
    throw EJpegError(QStringLiteral("JPEG: %1").arg(QString::fromLatin1(m_state->e.err.message)));
}

void TJpegRowWriter::WriteRows(const std::uint8_t* first, std::ptrdiff_t pitch, int count)
{
    Encoder& e = m_state->e;
    const int left = int(e.cinfo.image_height - e.cinfo.next_scanline);
    if (count < 0 || count > left)
        throw EJpegError("JPEG: Too many rows for the picture");
    if (!formats::WriteRows(e, first, pitch, count))
        Fail();
}

QByteArray TJpegRowWriter::Finish()
{
    Encoder& e = m_state->e;
    if (e.cinfo.next_scanline < e.cinfo.image_height)
        throw EJpegError("JPEG: Picture rows missing");
    if (!FinishCompress(e))
        Fail();
    const std::size_t used = e.dest.capacity - e.dest.pub.free_in_buffer;
    return QByteArray(reinterpret_cast<const char*>(e.dest.buffer), qsizetype(used));
}

bool LooksLikeTiff(const QByteArray& bytes)
{
    return bytes.size() >= 2 && ((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M'));
}

} // namespace lumivo::formats
