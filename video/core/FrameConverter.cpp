/*
 * Turns one device frame into a 24-bit blue, green, red QImage. SetFormat checks the format and
 * size, fixes the row pitch and creates the JPEG decoder the first time one is needed. Convert
 * then checks the frame against MinimumFrameBytes, reuses or replaces the picture and picks a
 * conversion by format. Packed YUV goes through ConvertPackedYuv, where the SSSE3 routine handles
 * whole blocks of sixteen pixels and the table-driven scalar code finishes each row. Convert fails
 * until SetFormat has succeeded once, and a JPEG error jumps from inside libjpeg back to the
 * setjmp in Convert.
 */
#include "video/core/FrameConverter.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <linux/videodev2.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lumivo::video {

namespace {

// Largest width or height SetFormat accepts.
constexpr int kMaxSide = 16384;

// ITU-R BT.601, limited range, in 8.8 fixed point: tables for each term so the inner loops only add.
struct TYuvTables {
    // With the 128 folded in, Clip's shift by 8 rounds instead of truncating: y 235 with neutral
    // chroma gives 298 × 219 + 128 = 65390, and 65390 >> 8 = 255; y 16 gives 128 >> 8 = 0.
    std::array<int, 256> Y;  // 298 (y - 16) + 128
    std::array<int, 256> Rv; // 409 (v - 128)
    std::array<int, 256> Gu; // -100 (u - 128)
    std::array<int, 256> Gv; // -208 (v - 128)
    std::array<int, 256> Bu; // 516 (u - 128)
    TYuvTables()
    {
        for (int i = 0; i < 256; ++i) {
            Y[i] = 298 * (i - 16) + 128;
            Rv[i] = 409 * (i - 128);
            Gu[i] = -100 * (i - 128);
            Gv[i] = -208 * (i - 128);
            Bu[i] = 516 * (i - 128);
        }
    }
};
const TYuvTables kYuv;

// Drops the 8 fractional bits and clamps to 0..255; a negative sum stays negative after the shift
// and clamps to 0.
inline std::uint8_t Clip(int v)
{
    v >>= 8;
    return std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline void PutPixel(std::uint8_t* d, int y, int u, int v)
{
    const int yy = kYuv.Y[y];
    d[0] = Clip(yy + kYuv.Bu[u]);
    d[1] = Clip(yy + kYuv.Gu[u] + kYuv.Gv[v]);
    d[2] = Clip(yy + kYuv.Rv[v]);
}

// Byte positions of Y0, U, Y1, V in a two-pixel group.
struct TPacked {
    int Y0, U, Y1, V;
};
// Any fourcc other than UYVY and YVYU gets the YUYV order, so callers must pass only packed 4:2:2
// formats.
TPacked PackedLayout(std::uint32_t fourcc)
{
    switch (fourcc) {
    case V4L2_PIX_FMT_UYVY: return {1, 0, 3, 2};
    case V4L2_PIX_FMT_YVYU: return {0, 3, 2, 1};
    default: return {0, 1, 2, 3}; // YUYV
    }
}

// The layout is a template parameter, so each byte offset is a constant in the loop; both pixels
// of a pair share one u and v, whose chroma terms are looked up once per pair.
template <int Y0, int U, int Y1, int V>
void PackedRow(const std::uint8_t* s, int width, std::uint8_t* d)
{
    const int pairs = width / 2;
    for (int i = 0; i < pairs; ++i, s += 4, d += 6) {
        const int u = s[U], v = s[V];
        const int bu = kYuv.Bu[u], g = kYuv.Gu[u] + kYuv.Gv[v], rv = kYuv.Rv[v];
        const int y0 = kYuv.Y[s[Y0]], y1 = kYuv.Y[s[Y1]];
        d[0] = Clip(y0 + bu);
        d[1] = Clip(y0 + g);
        d[2] = Clip(y0 + rv);
        d[3] = Clip(y1 + bu);
        d[4] = Clip(y1 + g);
        d[5] = Clip(y1 + rv);
    }
    // An odd width leaves one pixel in a final four-byte group; it takes that group's first luma
    // and its chroma, which RowBytes counts as a whole group.
    if (width & 1)
        PutPixel(d, s[Y0], s[U], s[V]);
}

// Manager must stay the first member: libjpeg hands back a pointer to it, and JpegErrorExit casts
// that pointer to the whole struct.
struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// libjpeg must not regain control after error_exit, so the message is saved first and the jump
// lands in Convert's setjmp, which reports it.
void JpegErrorExit(j_common_ptr info)
{
    auto* error = reinterpret_cast<TJpegError*>(info->err);
    info->err->format_message(info, error->Message);
    std::longjmp(error->Jump, 1);
}

void JpegSilent(j_common_ptr, int) {}

// Bytes one row of the format takes without padding (0 for compressed formats). Packed 4:2:2 keeps whole
// pairs of pixels, so an odd width still ends with four bytes holding the last pixel and its chroma. For
// planar 4:2:0 this is the luma row; each chroma plane has half the luma pitch and half the rows, rounded up,
// so the last column and row of an odd-sized picture have chroma of their own.
int RowBytes(std::uint32_t fourcc, int width)
{
    switch (fourcc) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return 0;
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    // Example: width 5 gives (5 + 1) / 2 × 4 = 12 bytes, three groups, the last holding one pixel.
    case V4L2_PIX_FMT_YVYU: return (width + 1) / 2 * 4;
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420: return width;
    default: return (width * FourccBitCount(fourcc) + 7) / 8;
    }
}

int ChromaPitch(int lumaPitch) { return (lumaPitch + 1) / 2; }
int ChromaRows(int height) { return (height + 1) / 2; }

} // namespace

struct FrameConverter::TJpeg {
    jpeg_decompress_struct Info{};
    TJpegError Error{};
    TJpeg()
    {
        // The error manager is set before jpeg_create_decompress because that call can already
        // report errors through it.
        Info.err = jpeg_std_error(&Error.Manager);
        Error.Manager.error_exit = JpegErrorExit;
        Error.Manager.emit_message = JpegSilent;
        jpeg_create_decompress(&Info);
    }
    ~TJpeg() { jpeg_destroy_decompress(&Info); }
};

bool CanConvert(std::uint32_t fourcc)
{
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_YVYU:
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_BGR32:
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_RGB32:
    case V4L2_PIX_FMT_XRGB32:
    case V4L2_PIX_FMT_GREY:
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
        return true;
    default:
        return false;
    }
}

namespace {

#if defined(__x86_64__)
// Sixteen pixels at a time with SSSE3: the same BT.601 equations in 12.4 fixed point (each term's factor is
// the scalar table's factor, so results agree with the tables to within one step).
__attribute__((target("ssse3"))) int PackedRowSsse3(const std::uint8_t* s, int width, std::uint8_t* d,
                                                    std::uint32_t fourcc)
{
    const bool yOdd = fourcc == V4L2_PIX_FMT_UYVY;
    const bool vFirst = fourcc == V4L2_PIX_FMT_YVYU;
    const __m128i low = _mm_set1_epi16(0x00ff);
    const __m128i low32 = _mm_set1_epi32(0x0000ffff);
    const __m128i c16 = _mm_set1_epi16(16), c128 = _mm_set1_epi16(128), round = _mm_set1_epi16(8);
    // Factors scaled for mulhi: (y - 16) << 6 times 19072 keeps (y - 16) × 298 / 16, and (u - 128)
    // << 7 times 16512 keeps (u - 128) × 516 / 16, so each term has four fractional bits that
    // round and a shift by 4 remove.
    const __m128i kY = _mm_set1_epi16(19072), kBu = _mm_set1_epi16(16512), kGu = _mm_set1_epi16(3200),
                  kGv = _mm_set1_epi16(6656), kRv = _mm_set1_epi16(13088);
    // Byte positions that spread sixteen blue, green and red values into 48 interleaved bytes.
    const __m128i b0 = _mm_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5);
    const __m128i g0 = _mm_setr_epi8(-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1);
    const __m128i r0 = _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
    const __m128i b1 = _mm_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1);
    const __m128i g1 = _mm_setr_epi8(5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10);
    const __m128i r1 = _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1);
    const __m128i b2 = _mm_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1);
    const __m128i g2 = _mm_setr_epi8(-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1);
    const __m128i r2 = _mm_setr_epi8(10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15);

    // Converts eight pixels (sixteen bytes, four groups) into eight 16-bit lanes each of blue,
    // green and red, not yet clamped.
    auto eight = [&](__m128i packed, __m128i& b, __m128i& g, __m128i& r) {
        __m128i y = yOdd ? _mm_srli_epi16(packed, 8) : _mm_and_si128(packed, low);
        const __m128i uv = yOdd ? _mm_and_si128(packed, low) : _mm_srli_epi16(packed, 8);
        // In each 32-bit group the low 16-bit lane holds the first chroma byte and the high lane
        // the second; copying each into both lanes gives both pixels of the group the same chroma.
        __m128i first = _mm_and_si128(uv, low32);
        __m128i second = _mm_srli_epi32(uv, 16);
        first = _mm_or_si128(first, _mm_slli_epi32(first, 16));
        second = _mm_or_si128(second, _mm_slli_epi32(second, 16));
        const __m128i u = _mm_slli_epi16(_mm_sub_epi16(vFirst ? second : first, c128), 7);
        const __m128i v = _mm_slli_epi16(_mm_sub_epi16(vFirst ? first : second, c128), 7);
        y = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(y, c16), 6), kY);
        b = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(y, _mm_mulhi_epi16(u, kBu)), round), 4);
        // Green subtracts its terms because kGu and kGv are the positive magnitudes of the tables'
        // negative factors.
        g = _mm_srai_epi16(
            _mm_add_epi16(_mm_sub_epi16(_mm_sub_epi16(y, _mm_mulhi_epi16(u, kGu)), _mm_mulhi_epi16(v, kGv)), round), 4);
        r = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(y, _mm_mulhi_epi16(v, kRv)), round), 4);
    };
    int x = 0;
    // Sixteen pixels take 32 source bytes and 48 output bytes per step; a row shorter than sixteen
    // pixels is left entirely to the scalar code.
    for (; x + 16 <= width; x += 16, s += 32, d += 48) {
        __m128i bl, gl, rl, bh, gh, rh;
        eight(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), bl, gl, rl);
        eight(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)), bh, gh, rh);
        const __m128i b = _mm_packus_epi16(bl, bh), g = _mm_packus_epi16(gl, gh), r = _mm_packus_epi16(rl, rh);
        const __m128i o0 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, b0), _mm_shuffle_epi8(g, g0)), _mm_shuffle_epi8(r, r0));
        const __m128i o1 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, b1), _mm_shuffle_epi8(g, g1)), _mm_shuffle_epi8(r, r1));
        const __m128i o2 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, b2), _mm_shuffle_epi8(g, g2)), _mm_shuffle_epi8(r, r2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), o0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), o1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), o2);
    }
    return x;
}

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

} // namespace

// Example: width 37 has 32 pixels done by the vector routine, then two pairs and one odd pixel by
// the scalar template.
void ConvertPackedYuv(std::uint32_t fourcc, const std::uint8_t* src, int srcPitch, int width, int height,
                      std::uint8_t* dst, int dstPitch, bool allowSimd)
{
    const TPacked p = PackedLayout(fourcc);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* s = src + std::ptrdiff_t(row) * srcPitch;
        std::uint8_t* d = dst + std::ptrdiff_t(row) * dstPitch;
        int done = 0;
#if defined(__x86_64__)
        if (allowSimd && HasSsse3())
            done = PackedRowSsse3(s, width, d, fourcc);
#endif
        (void)allowSimd;
        // Source pixels take two bytes and output pixels three; done is a multiple of sixteen, so
        // both pointers land on a whole group.
        s += 2 * done;
        d += 3 * done;
        // Only UYVY has Y0 at byte 1 and only YVYU has U at byte 3, so these two tests pick the
        // template.
        if (p.Y0 == 1)
            PackedRow<1, 0, 3, 2>(s, width - done, d);
        else if (p.U == 3)
            PackedRow<0, 3, 2, 1>(s, width - done, d);
        else
            PackedRow<0, 1, 2, 3>(s, width - done, d);
    }
}

FrameConverter::FrameConverter() = default;
FrameConverter::~FrameConverter() = default;

// On a refusal the previous format stays, since the members are written only after both checks
// pass; only m_error changes.
bool FrameConverter::SetFormat(std::uint32_t fourcc, int width, int height, int bytesPerLine)
{
    if (!CanConvert(fourcc)) {
        m_error = QStringLiteral("Formát %1 program neumí zobrazit.").arg(FourccText(fourcc));
        return false;
    }
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        m_error = QStringLiteral("Nesmyslná velikost obrazu %1 × %2.").arg(width).arg(height);
        return false;
    }
    // Example: YUYV at width 640 packs to 1280 bytes; a reported pitch of 1344 is kept, while 1000
    // or 6000 fall back to 1280. JPEG packs to 0, and its pitch is never used.
    const int packed = RowBytes(fourcc, width);
    // A pitch shorter than a row, or absurdly long, is the driver's error; a packed row is assumed then.
    m_bytesPerLine = (bytesPerLine >= packed && bytesPerLine <= packed + 4096) ? bytesPerLine : packed;
    m_fourcc = fourcc;
    m_width = width;
    m_height = height;
    // The decoder is made once and kept while later formats need none, so switching back to MJPEG
    // reuses it.
    if ((fourcc == V4L2_PIX_FMT_MJPEG || fourcc == V4L2_PIX_FMT_JPEG) && !m_jpeg)
        m_jpeg = std::make_unique<TJpeg>();
    m_error.clear();
    return true;
}

std::size_t FrameConverter::MinimumFrameBytes() const
{
    // A compressed frame has no fixed size; two bytes is the least asked of it, and jpeg_mem_src
    // is given only bytesUsed bytes.
    if (m_fourcc == V4L2_PIX_FMT_MJPEG || m_fourcc == V4L2_PIX_FMT_JPEG)
        return 2;
    const std::size_t rows = std::size_t(m_bytesPerLine) * std::size_t(m_height);
    // Luma rows plus two chroma planes: 640 × 480 at pitch 640 needs 307200 + 2 × 320 × 240 =
    // 460800 bytes.
    if (m_fourcc == V4L2_PIX_FMT_YUV420 || m_fourcc == V4L2_PIX_FMT_YVU420)
        return rows + 2 * std::size_t(ChromaPitch(m_bytesPerLine)) * std::size_t(ChromaRows(m_height));
    return rows;
}

bool FrameConverter::Convert(const std::uint8_t* data, std::size_t bytesUsed, QImage& picture)
{
    if (m_fourcc == 0) {
        m_error = QStringLiteral("Formát obrazu není zvolen.");
        return false;
    }
    if (bytesUsed < MinimumFrameBytes()) {
        m_error = QStringLiteral("Neúplný snímek: %1 B z %2 B.").arg(bytesUsed).arg(MinimumFrameBytes());
        return false;
    }
    // A picture still shown elsewhere (the live view keeps the last frame) is left to its holder: the new
    // frame goes into fresh memory instead of a copy of the old one that would be overwritten at once.
    if (picture.width() != m_width || picture.height() != m_height || picture.format() != QImage::Format_BGR888 ||
        !picture.isDetached())
        picture = QImage(m_width, m_height, QImage::Format_BGR888);
    if (picture.isNull()) {
        m_error = QStringLiteral("Pro snímek není dost paměti.");
        return false;
    }
    std::uint8_t* dst = picture.bits();
    const int pitch = int(picture.bytesPerLine());
    const int w = m_width, h = m_height, bpl = m_bytesPerLine;
    switch (m_fourcc) {
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_YVYU:
        ConvertPackedYuv(m_fourcc, data, bpl, w, h, dst, pitch);
        return true;
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420: {
        // Chroma pitch and row count match MinimumFrameBytes, which already checked that all three
        // planes lie within bytesUsed.
        const int cpitch = ChromaPitch(bpl);
        const std::uint8_t* planeA = data + std::size_t(bpl) * h;
        const std::uint8_t* planeB = planeA + std::size_t(cpitch) * ChromaRows(h);
        const std::uint8_t* uPlane = m_fourcc == V4L2_PIX_FMT_YUV420 ? planeA : planeB;
        const std::uint8_t* vPlane = m_fourcc == V4L2_PIX_FMT_YUV420 ? planeB : planeA;
        for (int row = 0; row < h; ++row) {
            const std::uint8_t* y = data + std::size_t(row) * bpl;
            // Each chroma row serves two luma rows and each chroma byte two pixels, through row /
            // 2 and x / 2.
            const std::uint8_t* u = uPlane + std::size_t(row / 2) * cpitch;
            const std::uint8_t* v = vPlane + std::size_t(row / 2) * cpitch;
            std::uint8_t* d = dst + std::size_t(row) * pitch;
            for (int x = 0; x < w; ++x, d += 3)
                PutPixel(d, y[x], u[x / 2], v[x / 2]);
        }
        return true;
    }
    case V4L2_PIX_FMT_BGR24:
        // The source already has the output's byte order, so each row is one copy of w × 3 bytes
        // that skips both pitches' padding.
        for (int row = 0; row < h; ++row)
            std::memcpy(dst + std::size_t(row) * pitch, data + std::size_t(row) * bpl, std::size_t(w) * 3);
        return true;
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR32:
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_RGB32:
    case V4L2_PIX_FMT_XRGB32:
    case V4L2_PIX_FMT_GREY: {
        // Source byte of blue, green and red, and bytes per pixel.
        int b = 0, g = 1, r = 2, step = 4;
        // The defaults fit BGR32 and XBGR32, blue first of four bytes; GREY copies its one byte
        // into all three channels.
        if (m_fourcc == V4L2_PIX_FMT_RGB24)
            b = 2, g = 1, r = 0, step = 3;
        else if (m_fourcc == V4L2_PIX_FMT_RGB32 || m_fourcc == V4L2_PIX_FMT_XRGB32)
            b = 3, g = 2, r = 1;
        else if (m_fourcc == V4L2_PIX_FMT_GREY)
            b = g = r = 0, step = 1;
        for (int row = 0; row < h; ++row) {
            const std::uint8_t* s = data + std::size_t(row) * bpl;
            std::uint8_t* d = dst + std::size_t(row) * pitch;
            for (int x = 0; x < w; ++x, s += step, d += 3) {
                d[0] = s[b];
                d[1] = s[g];
                d[2] = s[r];
            }
        }
        return true;
    }
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: {
        jpeg_decompress_struct& info = m_jpeg->Info;
        // setjmp returns 0 now and non-zero when JpegErrorExit jumps back from a libjpeg call
        // below; the abort then resets the decoder so the next frame can use it.
        if (setjmp(m_jpeg->Error.Jump)) {
            jpeg_abort_decompress(&info);
            m_error = QStringLiteral("Poškozený snímek JPEG: %1").arg(QString::fromLocal8Bit(m_jpeg->Error.Message));
            return false;
        }
        jpeg_mem_src(&info, data, static_cast<unsigned long>(bytesUsed));
        jpeg_read_header(&info, TRUE);
        // The size is checked before decoding because scanlines are written straight into the
        // picture, which is only w × h.
        if (int(info.image_width) != w || int(info.image_height) != h) {
            jpeg_abort_decompress(&info);
            m_error = QStringLiteral("Snímek JPEG má %1 × %2 místo %3 × %4.")
                          .arg(info.image_width)
                          .arg(info.image_height)
                          .arg(w)
                          .arg(h);
            return false;
        }
        // Blue, green, red output matches Format_BGR888, so no swap follows; JDCT_ISLOW is
        // libjpeg's accurate integer DCT.
        info.out_color_space = JCS_EXT_BGR;
        info.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = dst + std::size_t(info.output_scanline) * pitch;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        return true;
    }
    default:
        m_error = QStringLiteral("Formát %1 program neumí zobrazit.").arg(FourccText(m_fourcc));
        return false;
    }
}

} // namespace lumivo::video
