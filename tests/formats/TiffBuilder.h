/*
 * Builds small TIFF files in memory for tests, so fixtures can hold any tag, type, byte order or
 * version, including ones no real writer produces. TWriter appends bytes in the chosen order.
 * BuildTiff lays out the header, strip data, out-of-line values and a single directory sorted by
 * tag, then patches the directory offset into the header. PackBits compresses strip data.
 * PictureTiff turns a TPicture and its raw rows into strips and the usual image tags before
 * calling BuildTiff.
 */
#pragma once

// A small TIFF writer for fixtures: header, strips, out-of-line values and one directory, in either
// byte order. StripOffsets and StripByteCounts are filled in from the strips unless given.

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lumivo::formats::test {

// One directory entry. Its Values are written at the size of Type, inline when they fit in four
// bytes and before the directory otherwise.
struct TEntry {
    std::uint16_t Tag;
    std::uint16_t Type; // 1 BYTE, 3 SHORT, 4 LONG; 0 leaves the tag out
    std::vector<std::uint32_t> Values;
};

// Version is written as given, so a fixture can put something other than 42 there. StripType picks
// SHORT (3) or LONG (4) for the automatically added StripOffsets and StripByteCounts.
struct TTiffLayout {
    bool BigEndian = false;
    std::uint16_t Version = 42;
    std::vector<TEntry> Entries;
    std::vector<QByteArray> Strips;
    std::uint16_t StripType = 4;
    // False leaves out the two strip tags unless Entries names them itself.
    bool WriteStripTags = true;
};

class TWriter {
public:
    explicit TWriter(bool big) : m_big(big) {}
    void U8(std::uint8_t v) { m_bytes.append(char(v)); }
    // Big-endian writes the high byte first. U32 builds on U16 the same way, so the one flag sets
    // the order of every value.
    void U16(std::uint16_t v)
    {
        if (m_big) {
            U8(std::uint8_t(v >> 8));
            U8(std::uint8_t(v));
        } else {
            U8(std::uint8_t(v));
            U8(std::uint8_t(v >> 8));
        }
    }
    void U32(std::uint32_t v)
    {
        if (m_big) {
            U16(std::uint16_t(v >> 16));
            U16(std::uint16_t(v));
        } else {
            U16(std::uint16_t(v));
            U16(std::uint16_t(v >> 16));
        }
    }
    // Any type other than 1 and 3 is written as four bytes, matching TypeSize.
    void Value(std::uint16_t type, std::uint32_t v)
    {
        if (type == 1)
            U8(std::uint8_t(v));
        else if (type == 3)
            U16(std::uint16_t(v));
        else
            U32(v);
    }
    QByteArray& Bytes() { return m_bytes; }

private:
    bool m_big;
    QByteArray m_bytes;
};

inline std::size_t TypeSize(std::uint16_t type) { return type == 1 ? 1 : type == 3 ? 2 : 4; }

inline QByteArray BuildTiff(TTiffLayout layout)
{
    TWriter w(layout.BigEndian);
    w.Bytes().append(layout.BigEndian ? "MM" : "II");
    w.U16(layout.Version);
    w.U32(0); // directory offset, patched below
    std::vector<std::uint32_t> offsets, counts;
    for (const QByteArray& strip : layout.Strips) {
        // Strips follow the 8-byte header directly, so the first strip's offset is 8 and each
        // later strip starts where the previous one ended.
        offsets.push_back(std::uint32_t(w.Bytes().size()));
        counts.push_back(std::uint32_t(strip.size()));
        w.Bytes().append(strip);
    }
    auto has = [&](std::uint16_t tag) {
        return std::any_of(layout.Entries.begin(), layout.Entries.end(), [&](const TEntry& e) { return e.Tag == tag; });
    };
    // Strip tags are added only when missing, so an explicit entry takes their place, even one of
    // type 0.
    if (layout.WriteStripTags && !layout.Strips.empty()) {
        if (!has(273))
            layout.Entries.push_back({273, layout.StripType, offsets});
        if (!has(279))
            layout.Entries.push_back({279, layout.StripType, counts});
    }
    // An entry of type 0 leaves its tag out of the file.
    std::vector<std::uint16_t> omitted;
    for (const TEntry& e : layout.Entries)
        if (e.Type == 0)
            omitted.push_back(e.Tag);
    // Runs after the strip tags are added, so a type-0 entry can drop an automatic tag as well as
    // a given one.
    std::erase_if(layout.Entries, [&](const TEntry& e) { return std::find(omitted.begin(), omitted.end(), e.Tag) != omitted.end(); });
    // TIFF wants entries in ascending tag order; entries are compared by tag only.
    std::sort(layout.Entries.begin(), layout.Entries.end(), [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });

    // Values that do not fit into an entry go before the directory.
    std::vector<std::uint32_t> where(layout.Entries.size(), 0);
    for (std::size_t i = 0; i < layout.Entries.size(); ++i) {
        const TEntry& e = layout.Entries[i];
        // A value fits inline when count times type size is at most four bytes. Two SHORTs fit;
        // three SHORTs take 6 bytes and go out of line.
        if (e.Values.size() * TypeSize(e.Type) <= 4)
            continue;
        // Out-of-line values and the directory start on even offsets, since TIFF offsets are
        // word-aligned.
        if (w.Bytes().size() % 2)
            w.U8(0);
        where[i] = std::uint32_t(w.Bytes().size());
        for (std::uint32_t v : e.Values)
            w.Value(e.Type, v);
    }
    if (w.Bytes().size() % 2)
        w.U8(0);
    const std::uint32_t directory = std::uint32_t(w.Bytes().size());
    w.U16(std::uint16_t(layout.Entries.size()));
    for (std::size_t i = 0; i < layout.Entries.size(); ++i) {
        const TEntry& e = layout.Entries[i];
        w.U16(e.Tag);
        w.U16(e.Type);
        w.U32(std::uint32_t(e.Values.size()));
        if (where[i] != 0) {
            w.U32(where[i]);
        } else {
            // Inline values are left-justified in the four-byte field and padded with zeros.
            const qsizetype start = w.Bytes().size();
            for (std::uint32_t v : e.Values)
                w.Value(e.Type, v);
            while (w.Bytes().size() < start + 4)
                w.U8(0);
        }
    }
    // A next-directory offset of 0 ends the chain, so the file has exactly one directory.
    w.U32(0);
    TWriter patch(layout.BigEndian);
    patch.U32(directory);
    // Once the directory position is known, the header's offset field at bytes 4 to 7 is rewritten
    // in the file's byte order.
    w.Bytes().replace(4, 4, patch.Bytes());
    return w.Bytes();
}

// PackBits encoding: runs of three or more equal bytes as repeats, the rest as literals.
inline QByteArray PackBits(const QByteArray& data)
{
    QByteArray out;
    qsizetype i = 0;
    while (i < data.size()) {
        qsizetype run = 1;
        // A run counts at most 128 equal bytes, the most one PackBits repeat can hold.
        while (i + run < data.size() && run < 128 && data[i + run] == data[i])
            ++run;
        if (run >= 3) {
            // The header 1 - run is negative: a run of five 'A' gives -4 then 'A', which a decoder
            // expands back to five bytes.
            out.append(char(1 - run));
            out.append(data[i]);
            i += run;
            continue;
        }
        qsizetype start = i, n = 0;
        // Literals stop at 128 bytes or where three equal bytes begin. The run found above was
        // shorter than three, so the first byte is always taken; n is at least 1, and the header n
        // - 1 lies in 0 to 127.
        while (i < data.size() && n < 128) {
            if (i + 2 < data.size() && data[i] == data[i + 1] && data[i] == data[i + 2])
                break;
            ++i;
            ++n;
        }
        out.append(char(n - 1));
        out.append(data.mid(start, n));
    }
    return out;
}

// Picture description for the usual fixtures.
struct TPicture {
    std::uint32_t Width, Height;
    std::uint16_t Samples = 3, Bits = 8, Photometric = 2, Compression = 1, Predictor = 1;
    std::uint32_t RowsPerStrip = 0; // 0: one strip
    bool BigEndian = false;
    std::uint16_t StripType = 4;
};

// Splits raw row bytes into strips and builds the file.
inline QByteArray PictureTiff(const TPicture& p, const QByteArray& raw, std::vector<TEntry> extra = {})
{
    TTiffLayout layout;
    layout.BigEndian = p.BigEndian;
    layout.StripType = p.StripType;
    // Row bytes round up to whole bytes: width 10 at one 1-bit sample gives (10 + 7) / 8 = 2.
    const std::uint32_t rowBytes = (p.Width * p.Samples * p.Bits + 7) / 8;
    const std::uint32_t rps = p.RowsPerStrip ? p.RowsPerStrip : p.Height;
    for (std::uint32_t y = 0; y < p.Height; y += rps) {
        // The last strip holds the rows that remain: height 5 at 2 rows per strip gives strips of
        // 2, 2 and 1 rows.
        QByteArray strip = raw.mid(qsizetype(y) * rowBytes, qsizetype(std::min(rps, p.Height - y)) * rowBytes);
        layout.Strips.push_back(p.Compression == 32773 ? PackBits(strip) : strip);
    }
    // Tags 256 to 317 are ImageWidth, ImageLength, BitsPerSample (one value per sample),
    // Compression, PhotometricInterpretation, SamplesPerPixel, RowsPerStrip and Predictor.
    layout.Entries = {{256, 3, {p.Width}},
                    {257, 3, {p.Height}},
                    {258, 3, std::vector<std::uint32_t>(p.Samples, p.Bits)},
                    {259, 3, {p.Compression}},
                    {262, 3, {p.Photometric}},
                    {277, 3, {p.Samples}},
                    {278, 4, {rps}},
                    {317, 3, {p.Predictor}}};
    // An extra entry replaces the entry with the same tag or is appended. Giving it type 0 removes
    // that tag from the file.
    for (const TEntry& e : extra) {
        auto it = std::find_if(layout.Entries.begin(), layout.Entries.end(), [&](const TEntry& x) { return x.Tag == e.Tag; });
        if (it != layout.Entries.end())
            *it = e;
        else
            layout.Entries.push_back(e);
    }
    return BuildTiff(layout);
}

} // namespace lumivo::formats::test
