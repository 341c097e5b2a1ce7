/*
 * Renders a synthetic stained-tissue specimen as a Format_BGR888 image. RenderScene samples a
 * Voronoi cell layer from CellColour on a coarse grid and interpolates it bilinearly. It darkens
 * the result with a repeating grain tile, blurs it with repeated box passes and maps it through a
 * per-channel tone table for gain, colour cast and flash. Last it adds seeded noise and, unless
 * Macro is set, masks an eyepiece circle. Every pattern comes from hashes of integer coordinates,
 * so equal parameters and size give equal pixels.
 */
#include "camera/core/VirtualScene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace lumivo::camera {
namespace {

// Specimen units across the widest field of view; cells are about kCell units wide.
constexpr double kFieldWidth = 4096.0;
// Cell grid pitch in specimen units; kCoarse trades cell-edge detail for fewer CellColour calls,
// one per 4 x 4 pixels.
constexpr int kCell = 256;
constexpr int kCoarse = 4; // the cell layer is computed every kCoarse pixels

// Different salts give unrelated patterns from the same coordinates: 3 places cell points, 7 and
// 11 make the grain. Unsigned multiplication wraps modulo 2^32.
std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t salt)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^ salt * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// A tileable 256 x 256 grain: the granules of stained cytoplasm, values 0..255.
const std::array<std::uint8_t, 256 * 256>& GrainTile()
{
    // A function-local static, built once on first use, with initialisation that C++ makes
    // thread-safe.
    static const auto tile = [] {
        std::array<std::uint8_t, 256 * 256> t{};
        // Each of the 64 x 64 random lattice values spans 4 x 4 texels; neighbours wrap with % 64,
        // so the tile's edges meet when it repeats.
        std::vector<int> coarse(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                coarse[y * 64 + x] = static_cast<int>(Hash(x, y, 7) & 255);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                int x0 = x / 4, y0 = y / 4, fx = x % 4, fy = y % 4;
                int a = coarse[y0 * 64 + x0], b = coarse[y0 * 64 + (x0 + 1) % 64];
                int c = coarse[((y0 + 1) % 64) * 64 + x0], d = coarse[((y0 + 1) % 64) * 64 + (x0 + 1) % 64];
                // Bilinear weights sum to 16: at fx = 1, fy = 2 the corners a, b, c and d weigh 6,
                // 2, 6 and 2.
                int top = a * (4 - fx) + b * fx, bottom = c * (4 - fx) + d * fx;
                int smooth = (top * (4 - fy) + bottom * fy) / 16;
                // Mixes three quarters of the smooth value with fine noise of 0..63: smooth 200
                // and fine 40 give (600 + 160) / 4 = 190, and the largest possible result is (765
                // + 252) / 4 = 254.
                int fine = static_cast<int>(Hash(x, y, 11) & 63);
                t[static_cast<size_t>(y * 256 + x)] = static_cast<std::uint8_t>((smooth * 3 + fine * 4) / 4 > 255 ? 255 : (smooth * 3 + fine * 4) / 4);
            }
        return t;
    }();
    return tile;
}

struct Rgb {
    int r, g, b;
};

// The cell layer at one specimen point: membranes, nuclei and cytoplasm of a Voronoi tissue.
Rgb CellColour(double sx, double sy, bool macro)
{
    // floor rather than truncation keeps negative coordinates in their own cell: -1 falls in cell
    // -1, not cell 0.
    const int cx = static_cast<int>(std::floor(sx / kCell));
    const int cy = static_cast<int>(std::floor(sy / kCell));
    double d1 = 1e18, d2 = 1e18;
    std::uint32_t nearest = 0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const std::uint32_t h = Hash(cx + i, cy + j, 3);
            // Feature points keep an eighth of a cell from the edges, so the 3 x 3 search finds both nearest.
            const double px = (cx + i) * kCell + 32.0 + static_cast<double>(h & 255) * 0.75;
            const double py = (cy + j) * kCell + 32.0 + static_cast<double>((h >> 8) & 255) * 0.75;
            // Squared distances suffice for ranking; d1 and d2 track the nearest and
            // second-nearest points, and nearest keeps the closest point's hash, which colours the
            // cell.
            const double d = (px - sx) * (px - sx) + (py - sy) * (py - sy);
            if (d < d1) {
                d2 = d1;
                d1 = d;
                nearest = h;
            } else if (d < d2) {
                d2 = d;
            }
        }
    d1 = std::sqrt(d1);
    d2 = std::sqrt(d2);
    // d2 - d1 is near zero on the bisector between two points, so small values draw cell walls:
    // below 16 units, or 10 in macro.
    const double edge = d2 - d1;
    // Further bits of the nearest point's hash give each cell its own tint of 0..31 and a nucleus
    // radius of 40..71 units.
    const int tint = static_cast<int>((nearest >> 16) & 31);
    const double nucleus = 40.0 + static_cast<double>((nearest >> 21) & 31);
    // Macro uses its own colours and shrinks the nucleus to 0.6 of that radius.
    if (macro) {
        if (edge < 10.0)
            return {60, 90, 20};
        if (d1 < nucleus * 0.6)
            return {200, 190, 60};
        return {90 + tint, 170 + tint / 2, 50};
    }
    if (edge < 16.0)
        return {120, 40, 110};
    if (d1 < nucleus)
        return {90 - tint, 40, 140 + tint};
    return {235 - tint, 150 + tint, 200};
}

// A running-sum box blur of width 2 * radius + 1 along rows, where samples past an edge repeat the
// edge pixel. The row is copied first because the line is overwritten as the window slides; after
// writing x, the window adds x + radius + 1 and drops x - radius.
void BoxBlurRows(std::vector<std::uint8_t>& pixels, int width, int height, int radius)
{
    std::vector<std::uint8_t> row(static_cast<size_t>(width) * 3);
    const int window = 2 * radius + 1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* line = pixels.data() + static_cast<size_t>(y) * width * 3;
        std::copy(line, line + width * 3, row.begin());
        for (int c = 0; c < 3; ++c) {
            int sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += row[static_cast<size_t>(std::clamp(k, 0, width - 1)) * 3 + c];
            for (int x = 0; x < width; ++x) {
                line[x * 3 + c] = static_cast<std::uint8_t>(sum / window);
                const int add = std::min(x + radius + 1, width - 1);
                const int sub = std::max(x - radius, 0);
                sum += row[static_cast<size_t>(add) * 3 + c] - row[static_cast<size_t>(sub) * 3 + c];
            }
        }
    }
}

// The same blur down columns, keeping one running sum per byte of a row so that rows are walked in
// memory order; the whole buffer is copied since rows are overwritten.
void BoxBlurColumns(std::vector<std::uint8_t>& pixels, int width, int height, int radius)
{
    std::vector<int> sums(static_cast<size_t>(width) * 3);
    std::vector<std::uint8_t> copy(pixels);
    const int window = 2 * radius + 1;
    const size_t stride = static_cast<size_t>(width) * 3;
    for (size_t i = 0; i < stride; ++i) {
        int sum = 0;
        for (int k = -radius; k <= radius; ++k)
            sum += copy[static_cast<size_t>(std::clamp(k, 0, height - 1)) * stride + i];
        sums[i] = sum;
    }
    for (int y = 0; y < height; ++y) {
        const size_t add = static_cast<size_t>(std::min(y + radius + 1, height - 1)) * stride;
        const size_t sub = static_cast<size_t>(std::max(y - radius, 0)) * stride;
        std::uint8_t* line = pixels.data() + static_cast<size_t>(y) * stride;
        for (size_t i = 0; i < stride; ++i) {
            line[i] = static_cast<std::uint8_t>(sums[i] / window);
            sums[i] += copy[add + i] - copy[sub + i];
        }
    }
}

} // namespace

QImage RenderScene(const TSceneParams& params, int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    // Floored at 0.01 so the division below never divides by zero.
    const double magnification = std::max(params.Magnification, 0.01);
    // With width 320 and magnification 1 each pixel covers 4096 / 320 = 12.8 units; magnification
    // 2 halves that to 6.4.
    const double unitsPerPixel = kFieldWidth / width / magnification;
    // The slide is centred a little off the cell grid so the middle shows a whole cell.
    const double originX = 1000.0 - width / 2.0 * unitsPerPixel;
    const double originY = 1000.0 - height / 2.0 * unitsPerPixel;

    // Cell layer on a coarse grid, one sample beyond each edge for interpolation.
    const int cw = width / kCoarse + 2, ch = height / kCoarse + 2;
    std::vector<Rgb> coarse(static_cast<size_t>(cw) * ch);
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i)
            coarse[static_cast<size_t>(j) * cw + i] =
                CellColour(originX + i * kCoarse * unitsPerPixel, originY + j * kCoarse * unitsPerPixel, params.Macro);

    const auto& grain = GrainTile();
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    // Grain coordinates in 1/256 tile texels: one texel is 4 specimen units.
    const std::int64_t grainStep = static_cast<std::int64_t>(unitsPerPixel / 4.0 * 256.0);
    const std::int64_t grainX0 = static_cast<std::int64_t>(originX / 4.0 * 256.0);
    for (int y = 0; y < height; ++y) {
        const int j = y / kCoarse, fy = y % kCoarse;
        // The tile row is computed directly for each image row; & 255 wraps it and * 256 gives the
        // row's start in the tile.
        const std::int64_t gy = (static_cast<std::int64_t>((originY + y * unitsPerPixel) / 4.0) & 255) * 256;
        std::int64_t gx = grainX0;
        std::uint8_t* line = pixels.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x, gx += grainStep) {
            const int i = x / kCoarse, fx = x % kCoarse;
            const Rgb& a = coarse[static_cast<size_t>(j) * cw + i];
            const Rgb& b = coarse[static_cast<size_t>(j) * cw + i + 1];
            const Rgb& c = coarse[static_cast<size_t>(j + 1) * cw + i];
            const Rgb& d = coarse[static_cast<size_t>(j + 1) * cw + i + 1];
            const int w00 = (kCoarse - fx) * (kCoarse - fy), w10 = fx * (kCoarse - fy);
            const int w01 = (kCoarse - fx) * fy, w11 = fx * fy;
            const int g = grain[static_cast<size_t>(gy + ((gx >> 8) & 255))];
            // Grain darkens by up to a quarter: value * (192 + g / 4) / 256.
            const int shade = 192 + g / 4;
            const int r = (a.r * w00 + b.r * w10 + c.r * w01 + d.r * w11) / (kCoarse * kCoarse) * shade >> 8;
            const int gg = (a.g * w00 + b.g * w10 + c.g * w01 + d.g * w11) / (kCoarse * kCoarse) * shade >> 8;
            const int bb = (a.b * w00 + b.b * w10 + c.b * w01 + d.b * w11) / (kCoarse * kCoarse) * shade >> 8;
            // Stored as B, G, R, the byte order of Format_BGR888, which the tone table and casts
            // below also follow.
            line[x * 3 + 0] = static_cast<std::uint8_t>(bb);
            line[x * 3 + 1] = static_cast<std::uint8_t>(gg);
            line[x * 3 + 2] = static_cast<std::uint8_t>(r);
        }
    }

    // Blur is clamped to 0..2 and scaled by the shorter side: Blur 1 at 320 x 240 gives radius 240
    // / 80 = 3, while 0.1 rounds to 0 and skips blurring.
    const int radius = static_cast<int>(std::lround(std::clamp(params.Blur, 0.0, 2.0) * std::min(width, height) / 80.0));
    if (radius > 0) {
        // Two box passes in each direction give a triangular kernel, smoother than a single box.
        for (int pass = 0; pass < 2; ++pass) {
            BoxBlurRows(pixels, width, height, radius);
            BoxBlurColumns(pixels, width, height, radius);
        }
    }

    // Tone: exposure gain and white-balance cast as one table per channel; flash adds cool light.
    std::array<std::array<std::uint8_t, 256>, 3> lut{};
    // Ordered B, G, R like the pixel bytes; the flash adds the most to blue.
    const double casts[3] = {params.CastB, params.CastG, params.CastR};
    const double flashAdd[3] = {params.Flash ? 34.0 : 0.0, params.Flash ? 30.0 : 0.0, params.Flash ? 26.0 : 0.0};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            lut[c][v] = static_cast<std::uint8_t>(std::clamp(std::lround(v * params.Gain * casts[c] + flashAdd[c]), 0L, 255L));

    QImage image(width, height, QImage::Format_BGR888);
    const std::int64_t cx = width / 2, cyy = height / 2;
    // At 320 x 240 the circle's radius is 240 * 47 / 100 = 112 and the rim starts at 112 * 94 /
    // 100 = 105.
    const std::int64_t rOuter = std::min(width, height) * 47 / 100;
    const std::int64_t rInner = rOuter * 94 / 100;
    const std::int64_t outer2 = rOuter * rOuter, inner2 = rInner * rInner;
    // A xorshift32 generator seeded from Seed, so each Seed gives its own noise and the same Seed
    // repeats it.
    std::uint32_t state = params.Seed * 2654435761u + 1u;
    const int noise = std::max(params.Noise, 0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = pixels.data() + static_cast<size_t>(y) * width * 3;
        std::uint8_t* dst = image.scanLine(y);
        const std::int64_t dy2 = (y - cyy) * (y - cyy);
        for (int x = 0; x < width; ++x) {
            int n = 0;
            if (noise > 0) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                // Uniform over -noise..noise: noise 3 gives state % 7 - 3, that is -3..3.
                n = static_cast<int>(state % static_cast<std::uint32_t>(2 * noise + 1)) - noise;
            }
            // The microscope's eyepiece circle: black outside, a soft rim.
            int keep = 256;
            if (!params.Macro) {
                const std::int64_t r2 = (x - cx) * (x - cx) + dy2;
                if (r2 >= outer2)
                    keep = 0;
                else if (r2 > inner2)
                    keep = static_cast<int>((outer2 - r2) * 256 / (outer2 - inner2));
            }
            for (int c = 0; c < 3; ++c) {
                // Noise is added after the tone table, then the eyepiece factor scales the value
                // before clamping.
                const int v = (lut[c][src[x * 3 + c]] + n) * keep >> 8;
                dst[x * 3 + c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
            }
        }
    }
    return image;
}

} // namespace lumivo::camera
