// Draws the fourteen 17 x 17 board tiles as 24-bit BMP files into the directory given as the only
// argument. The committed tiles in assets/ come from this program; a test keeps the two in step.
// With --icon FILE.png it draws the program's 64 x 64 icon instead: a corner of the board, from
// the same tiles.
//
// Each tile is one grid point: the lines run through pixel column 8 and pixel row 8, so they meet the
// tile edges in the same place on every tile and 361 tiles join into one unbroken grid. The border
// lines are two pixels wide, thickened towards the outside of the board. Stones fill the square up to
// the edge midpoints, so a stone hides its point's lines wherever it stands.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

constexpr int Size = 17;
constexpr double Centre = 8.5;  // pixel i covers [i, i + 1)
constexpr int Samples = 8;      // per pixel and axis, for smooth edges

struct Rgb {
    double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

using Picture = std::array<std::array<Rgb, Size>, Size>;  // [row][column]

// Light kaya wood with a faint grain. The grain depends on the row only, so neighbouring tiles of a
// row continue each other; its period is the tile height, so rows continue across tiles too.
Rgb Wood(int row, int column) {
    const double grain = 3.0 * std::sin(2.0 * std::numbers::pi * (row + 0.5) / Size * 2.0) +
                         1.5 * std::sin(2.0 * std::numbers::pi * (row + 0.5) / Size * 5.0 + 1.0);
    // A whisper of per-pixel variation keeps the large flat area from looking printed.
    const unsigned h = static_cast<unsigned>(row * 7919 + column * 104729) * 2654435761u;
    const double speck = static_cast<double>((h >> 24) % 5) - 2.0;
    return {222.0 + grain + speck, 181.0 + grain + speck, 104.0 + grain * 0.6 + speck * 0.6};
}

constexpr Rgb Ink{38.0, 28.0, 16.0};

// Which lines a grid tile carries, as the span of each line in pixels (inclusive), or none.
struct Lines {
    int hFrom = -1, hTo = -1;  // the horizontal line through row 8, from column hFrom to hTo
    int vFrom = -1, vTo = -1;  // the vertical line through column 8, from row vFrom to vTo
    int hExtraRow = -1;        // border thickening: a second row beside row 8
    int vExtraColumn = -1;     // border thickening: a second column beside column 8
    bool star = false;
};

Picture Grid(const Lines& lines) {
    Picture p{};
    for (int r = 0; r < Size; ++r)
        for (int c = 0; c < Size; ++c) {
            Rgb px = Wood(r, c);
            const bool onH = (r == 8 || r == lines.hExtraRow) && c >= lines.hFrom && c <= lines.hTo;
            const bool onV = (c == 8 || c == lines.vExtraColumn) && r >= lines.vFrom && r <= lines.vTo;
            if (onH || onV) px = Ink;
            if (lines.star) {
                // Coverage of a disc of radius 2.4 around the point.
                int inside = 0;
                for (int sy = 0; sy < Samples; ++sy)
                    for (int sx = 0; sx < Samples; ++sx) {
                        const double dx = c + (sx + 0.5) / Samples - Centre;
                        const double dy = r + (sy + 0.5) / Samples - Centre;
                        if (dx * dx + dy * dy <= 2.4 * 2.4) ++inside;
                    }
                px = Mix(px, Ink, static_cast<double>(inside) / (Samples * Samples));
            }
            p[r][c] = px;
        }
    return p;
}

// A lit stone: `shade(nx, ny, nz)` gives the colour at a point of the sphere with that surface normal.
Picture Stone(const std::function<Rgb(double, double, double)>& shade, Rgb rim, double rimWidth) {
    constexpr double Radius = 8.45;
    Picture p{};
    for (int r = 0; r < Size; ++r)
        for (int c = 0; c < Size; ++c) {
            Rgb sum{0, 0, 0};
            for (int sy = 0; sy < Samples; ++sy)
                for (int sx = 0; sx < Samples; ++sx) {
                    const double dx = c + (sx + 0.5) / Samples - Centre;
                    const double dy = r + (sy + 0.5) / Samples - Centre;
                    const double d = std::sqrt(dx * dx + dy * dy);
                    Rgb s = Wood(r, c);
                    if (d <= Radius) {
                        const double nx = dx / Radius, ny = dy / Radius;
                        const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
                        s = shade(nx, ny, nz);
                        if (d > Radius - rimWidth) s = rim;
                    }
                    sum = {sum.r + s.r, sum.g + s.g, sum.b + s.b};
                }
            constexpr double n = Samples * Samples;
            p[r][c] = {sum.r / n, sum.g / n, sum.b / n};
        }
    return p;
}

// Light from the upper left, a little in front of the board.
double Diffuse(double nx, double ny, double nz) {
    const double lx = -0.45, ly = -0.55, lz = 0.70;
    return std::max(0.0, nx * lx + ny * ly + nz * lz);
}

double Specular(double nx, double ny, double nz, double power) {
    // Half vector between the light and the viewer (0, 0, 1).
    double hx = -0.45, hy = -0.55, hz = 1.70;
    const double len = std::sqrt(hx * hx + hy * hy + hz * hz);
    hx /= len, hy /= len, hz /= len;
    return std::pow(std::max(0.0, nx * hx + ny * hy + nz * hz), power);
}

Picture BlackStone() {
    return Stone(
        [](double nx, double ny, double nz) {
            const double v = 14.0 + 40.0 * Diffuse(nx, ny, nz) + 150.0 * Specular(nx, ny, nz, 24.0);
            return Rgb{v, v, v + 4.0};
        },
        Rgb{8.0, 8.0, 10.0}, 0.0);
}

Picture WhiteStone() {
    return Stone(
        [](double nx, double ny, double nz) {
            const double v = 188.0 + 62.0 * Diffuse(nx, ny, nz) + 20.0 * Specular(nx, ny, nz, 12.0);
            return Rgb{std::min(v, 255.0), std::min(v, 255.0), std::min(v + 2.0, 255.0)};
        },
        Rgb{112.0, 108.0, 100.0}, 0.6);
}

// The last-move marker: a red dot with a thin light ring, plain on both colours.
Picture Marked(Picture p) {
    const Rgb red{226.0, 30.0, 24.0}, ring{255.0, 240.0, 230.0};
    for (int r = 0; r < Size; ++r)
        for (int c = 0; c < Size; ++c) {
            int dot = 0, halo = 0;
            for (int sy = 0; sy < Samples; ++sy)
                for (int sx = 0; sx < Samples; ++sx) {
                    const double dx = c + (sx + 0.5) / Samples - Centre;
                    const double dy = r + (sy + 0.5) / Samples - Centre;
                    const double d2 = dx * dx + dy * dy;
                    if (d2 <= 3.3 * 3.3) ++dot;
                    else if (d2 <= 4.1 * 4.1) ++halo;
                }
            constexpr double n = Samples * Samples;
            Rgb px = Mix(p[r][c], ring, halo / n * 0.55);
            p[r][c] = Mix(px, red, dot / n);
        }
    return p;
}

bool WriteBmp(const std::string& path, const Picture& p) {
    constexpr int rowBytes = (Size * 3 + 3) / 4 * 4;
    constexpr int dataBytes = rowBytes * Size;
    constexpr int fileBytes = 14 + 40 + dataBytes;
    std::vector<uint8_t> out;
    auto u16 = [&](uint32_t v) { out.push_back(v & 0xff), out.push_back((v >> 8) & 0xff); };
    auto u32 = [&](uint32_t v) { u16(v & 0xffff), u16(v >> 16); };
    out.push_back('B'), out.push_back('M');
    u32(fileBytes), u32(0), u32(14 + 40);
    u32(40), u32(Size), u32(Size), u16(1), u16(24), u32(0), u32(dataBytes), u32(3780), u32(3780), u32(0), u32(0);
    auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    for (int r = Size - 1; r >= 0; --r) {  // bottom-up
        for (int c = 0; c < Size; ++c) {
            out.push_back(byte(p[r][c].b));
            out.push_back(byte(p[r][c].g));
            out.push_back(byte(p[r][c].r));
        }
        for (int i = Size * 3; i < rowBytes; ++i) out.push_back(0);
    }
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(f);
}

// An 8-bit RGB PNG of `rgb` (rows top-down, 3 bytes a pixel).
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> raw;
    for (int r = 0; r < height; ++r) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), rgb.begin() + r * width * 3, rgb.begin() + (r + 1) * width * 3);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;
    packed.resize(packedSize);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        const auto be32 = [&](uint32_t v) {
            for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
        };
        be32(static_cast<uint32_t>(data.size()));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        be32(static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
    };
    const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    chunk("IHDR", {static_cast<uint8_t>(w >> 24), static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 8),
                   static_cast<uint8_t>(w), static_cast<uint8_t>(h >> 24), static_cast<uint8_t>(h >> 16),
                   static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h), 8, 2, 0, 0, 0});
    chunk("IDAT", packed);
    chunk("IEND", {});
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(f);
}

// A 4 x 4 corner of the board with a few stones, the last one marked, cut to 64 x 64.
bool WriteIcon(const std::string& path, const std::vector<std::vector<Picture>>& corner) {
    constexpr int Icon = 64, Cut = 2;
    std::vector<uint8_t> rgb;
    auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    for (int y = Cut; y < Cut + Icon; ++y)
        for (int x = Cut; x < Cut + Icon; ++x) {
            const Rgb& px = corner[y / Size][x / Size][y % Size][x % Size];
            rgb.insert(rgb.end(), {byte(px.r), byte(px.g), byte(px.b)});
        }
    return WritePng(path, Icon, Icon, rgb);
}

}  // namespace

int main(int argc, char** argv) {
    const bool icon = argc == 3 && std::string(argv[1]) == "--icon";
    if (argc != 2 && !icon) {
        std::fprintf(stderr, "usage: %s OUTPUT-DIRECTORY\n       %s --icon OUTPUT.png\n", argv[0], argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    constexpr int Last = Size - 1;
    Lines cross{.hFrom = 0, .hTo = Last, .vFrom = 0, .vTo = Last};
    Lines star = cross;
    star.star = true;
    // Border tiles: the line along the edge is thickened outwards (row 7 on top, column 7 on the left...).
    Lines left{.hFrom = 8, .hTo = Last, .vFrom = 0, .vTo = Last, .vExtraColumn = 7};
    Lines right{.hFrom = 0, .hTo = 8, .vFrom = 0, .vTo = Last, .vExtraColumn = 9};
    Lines top{.hFrom = 0, .hTo = Last, .vFrom = 8, .vTo = Last, .hExtraRow = 7};
    Lines bottom{.hFrom = 0, .hTo = Last, .vFrom = 0, .vTo = 8, .hExtraRow = 9};
    Lines lTop{.hFrom = 7, .hTo = Last, .vFrom = 7, .vTo = Last, .hExtraRow = 7, .vExtraColumn = 7};
    Lines rTop{.hFrom = 0, .hTo = 9, .vFrom = 7, .vTo = Last, .hExtraRow = 7, .vExtraColumn = 9};
    Lines lBottom{.hFrom = 7, .hTo = Last, .vFrom = 0, .vTo = 9, .hExtraRow = 9, .vExtraColumn = 7};
    Lines rBottom{.hFrom = 0, .hTo = 9, .vFrom = 0, .vTo = 9, .hExtraRow = 9, .vExtraColumn = 9};

    const Picture black = BlackStone(), white = WhiteStone();
    if (icon) {
        const Picture c = Grid(cross), l = Grid(left), t = Grid(top);
        return WriteIcon(argv[2], {{Grid(lTop), t, t, t},
                                   {l, black, white, c},
                                   {l, c, Marked(black), white},
                                   {l, c, c, Grid(star)}})
                   ? 0
                   : 1;
    }
    const std::pair<const char*, Picture> tiles[] = {
        {"Black.Bmp", black},       {"White.Bmp", white},           {"Star.Bmp", Grid(star)},
        {"Cross.Bmp", Grid(cross)}, {"Left.Bmp", Grid(left)},       {"Right.Bmp", Grid(right)},
        {"Top.Bmp", Grid(top)},     {"Bottom.Bmp", Grid(bottom)},   {"LTop.Bmp", Grid(lTop)},
        {"RTop.Bmp", Grid(rTop)},   {"LBottom.Bmp", Grid(lBottom)}, {"RBottom.Bmp", Grid(rBottom)},
        {"NewBlack.Bmp", Marked(black)}, {"NewWhite.Bmp", Marked(white)},
    };
    for (const auto& [name, picture] : tiles)
        if (!WriteBmp(dir + name, picture)) {
            std::fprintf(stderr, "cannot write %s%s\n", dir.c_str(), name);
            return 1;
        }
    return 0;
}
