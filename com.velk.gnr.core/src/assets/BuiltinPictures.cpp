// The stored built-in pictures, drawn once from a small bitmap font: a white field, black
// lettering and a frame 8 pixels wide. Rows are stored bottom first.
#include "assets/BuiltinAssets.h"

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace core {

namespace {

constexpr int SIZE = 256;
constexpr int FRAME = 8;

using Colour = std::array<std::uint8_t, 3>;
// Each colour is three bytes in the order in which they are stored, because set() copies them
// straight into the pixel buffer. The four quarter colours are shared by the frame and the cross
// of the uv test picture.
constexpr Colour BLACK = {0, 0, 0};
constexpr Colour LOWER_LEFT = {128, 255, 0};
constexpr Colour LOWER_RIGHT = {0, 255, 255};
constexpr Colour UPPER_LEFT = {128, 0, 255};
constexpr Colour UPPER_RIGHT = {255, 0, 0};

// One letter of the font. A '#' in a row is ink and any other character is blank. Each row needs
// at least 5 characters, since text() reads columns 0 to 4 without looking for the end of the
// string.
struct Glyph {
    char c;
    const char* rows[7];
};

// 5 x 7 glyphs, top row first.
constexpr Glyph FONT[] = {
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
    {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
};

// A canvas of SIZE x SIZE pixels, 3 bytes each, that starts white. All drawing ends in set(), so
// the bottom-up row order is decided in that one place.
class Picture {
public:
    Picture() : mPixels(SIZE * SIZE * 3, 255) {}

    // x from the left, y from the bottom.
    void set(int x, int y, const Colour& colour) {
        // Pixels outside the picture are dropped, so shapes may run over the edge without writing
        // past the buffer.
        if (x < 0 || y < 0 || x >= SIZE || y >= SIZE)
            return;
        // For example x = 1, y = 2 starts at byte (2 * 256 + 1) * 3 = 1539.
        std::memcpy(&mPixels[(static_cast<std::size_t>(y) * SIZE + x) * 3], colour.data(), 3);
    }

    // Fills a half-open box: x1 and y1 are excluded, so boxes that share an edge value touch
    // without overlapping. An empty or reversed range draws nothing.
    void fill(int x0, int y0, int x1, int y1, const Colour& colour) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                set(x, y, colour);
        }
    }

    void frame(bool coloured) {
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                // Skips the inside, x and y from 8 to 247, which stays as it was.
                if (x >= FRAME && y >= FRAME && x < SIZE - FRAME && y < SIZE - FRAME)
                    continue;
                set(x, y, coloured ? quarterColour(x, y) : BLACK);
            }
        }
    }

    static const Colour& quarterColour(int x, int y) {
        // The halves split between 127 and 128, and y counts from the bottom, so a small y means
        // the lower quarters.
        if (y < SIZE / 2)
            return x < SIZE / 2 ? LOWER_LEFT : LOWER_RIGHT;
        return x < SIZE / 2 ? UPPER_LEFT : UPPER_RIGHT;
    }

    // The text with its top left corner at (left, top), each font pixel scale x scale.
    void text(std::string_view text, int left, int top, int scale) {
        int x = left;
        for (char c : text) {
            for (const Glyph& glyph : FONT) {
                // A character without a glyph, such as the space in "u=0 v=0", matches nothing
                // here and only moves the pen on. A new letter in a caption needs a row in FONT or
                // it leaves a gap.
                if (glyph.c != c)
                    continue;
                for (int row = 0; row < 7; ++row) {
                    for (int col = 0; col < 5; ++col) {
                        // Glyph rows run downwards while y runs upwards, hence the subtraction.
                        // With top = 168 and scale = 4, row 0 covers y 164 to 167 and row 6 covers
                        // y 140 to 143.
                        if (glyph.rows[row][col] == '#')
                            fill(x + col * scale, top - (row + 1) * scale, x + (col + 1) * scale, top - row * scale,
                                 BLACK);
                    }
                }
            }
            // Five columns of glyph and one of space.
            x += 6 * scale;
        }
    }

    // The gap after the last letter is not counted. "Unknown" at scale 4 gives 7 * 24 - 4 = 164,
    // so centred() starts it at x = (256 - 164) / 2 = 46.
    static int width(std::string_view text, int scale) { return static_cast<int>(text.size()) * 6 * scale - scale; }

    void centred(std::string_view line, int top, int scale) { text(line, (SIZE - width(line, scale)) / 2, top, scale); }

    const std::uint8_t* data() const { return mPixels.data(); }

private:
    std::vector<std::uint8_t> mPixels;
};

const Picture* twoLines(std::string_view first, std::string_view second, bool coloured) {
    auto* picture = new Picture;
    picture->frame(coloured);
    // At scale 4 a line is 28 pixels high, so the two lines cover y 140 to 167 and 88 to 115,
    // which centres the pair on the middle of the picture.
    picture->centred(first, 168, 4);
    picture->centred(second, 116, 4);
    return picture;
}

const Picture* uvTest() {
    auto* picture = new Picture;
    picture->frame(true);
    constexpr int scale = 2;
    constexpr int margin = FRAME + 6;
    const int labelWidth = Picture::width("u=0 v=0", scale);
    picture->text("u=0 v=0", margin, margin + 7 * scale, scale);
    // A label is 7 * 12 - 2 = 82 pixels wide, so the right-hand ones start at 256 - 14 - 82 = 160
    // and keep the same 6 pixels from the frame as the left-hand ones.
    picture->text("u=1 v=0", SIZE - margin - labelWidth, margin + 7 * scale, scale);
    picture->text("u=0 v=1", margin, SIZE - margin, scale);
    picture->text("u=1 v=1", SIZE - margin - labelWidth, SIZE - margin, scale);
    // The cross: each arm in the colour of the quarter it points into.
    constexpr int c = SIZE / 2;
    constexpr int arm = 40;
    constexpr int half = 3;
    picture->fill(c - arm, c - half, c, c + half, LOWER_LEFT);
    picture->fill(c, c - half, c + arm, c + half, UPPER_RIGHT);
    // Drawn after the horizontal arms, the vertical ones cover them in the 6 x 6 pixels at the
    // centre, so the order of the fills shows.
    picture->fill(c - half, c - arm, c + half, c, LOWER_RIGHT);
    picture->fill(c - half, c, c + half, c + arm, UPPER_LEFT);
    return picture;
}

} // namespace

const std::uint8_t* unknownTexturePicture() {
    // Drawn on the first call, with initialisation of the static guarded by the language against
    // concurrent callers. The picture is not deleted, so the returned pointer stays valid until
    // the process ends.
    static const Picture* const picture = twoLines("Unknown", "Texture", true);
    return picture->data();
}

const std::uint8_t* unknownAssetPicture() {
    static const Picture* const picture = twoLines("Unknown", "Asset", false);
    return picture->data();
}

const std::uint8_t* uvTestPicture() {
    static const Picture* const picture = uvTest();
    return picture->data();
}

} // namespace core
