// bvb-assetgen: writes the game's sounds (WAV) and simple sprites (PNG) into a folder laid out
// by resource path, e.g. <out>/Common/Audios/block_hit.wav. Everything is synthesised or drawn
// here from fixed parameters and seeds, so every run writes the same bytes.
//
//   bvb-assetgen <output folder>        writes everything, then <output folder>/manifest.txt
//   bvb-assetgen --list                 prints the resource paths it would write

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Paint.h"
#include "Pictures.h"
#include "Synth.h"

namespace fs = std::filesystem;
using namespace AssetGen;

namespace {

constexpr int kRate = 22050;

// ---------------------------------------------------------------- sounds

Buffer BlockHit() {
    // The buffer must outlast its longest layer: 0.12 s holds the 0.11 s body. The two layers
    // added after it are much shorter, so they colour only the start of the hit.
    Buffer b(kRate, 1, 0.12);
    b.Add(Tone{.duration = 0.11,
               .freqFrom = 1250,
               .freqTo = 520,
               .amp = 0.8f,
               .attack = 0.001,
               .decay = 0.03});
    b.Add(Tone{.duration = 0.06,
               .freqFrom = 2500,
               .freqTo = 1600,
               .wave = Wave::Triangle,
               .amp = 0.25f,
               .attack = 0.0005,
               .decay = 0.012});
    b.Add(NoiseBurst{.duration = 0.03,
                     .amp = 0.35f,
                     .attack = 0.0005,
                     .decay = 0.006,
                     .cutoffFrom = 6000,
                     .highPass = true,
                     .seed = 11});
    return b;
}

Buffer Light() {
    // The sine sweep runs an octave under the saw at both ends (900 against 1800 Hz, 110 against
    // 220 Hz), so keep the two pairs in step when retuning. Only the saw has vibrato.
    Buffer b(kRate, 1, 0.4);
    b.Add(Tone{.duration = 0.38,
               .freqFrom = 1800,
               .freqTo = 220,
               .wave = Wave::Saw,
               .amp = 0.3f,
               .attack = 0.004,
               .decay = 0.12,
               .vibrato = 0.6});
    b.Add(Tone{.duration = 0.3,
               .freqFrom = 900,
               .freqTo = 110,
               .amp = 0.4f,
               .attack = 0.002,
               .decay = 0.1});
    b.Add(NoiseBurst{.duration = 0.38,
                     .amp = 0.6f,
                     .attack = 0.02,
                     .decay = 0.12,
                     .cutoffFrom = 9000,
                     .cutoffTo = 600,
                     .seed = 23});
    return b;
}

// Adds one struck note to a buffer the caller has sized to reach at least `at + length`. The two
// upper partials are not whole multiples of the note, which gives the metallic colour, and they
// are quieter and die sooner: for amp 0.6 and length 0.45 they get 0.15 for 0.225 s and 0.048 for
// 0.135 s. Decays scale with `length`, so a longer bell keeps its shape.
void Bell(Buffer& b, double at, int midi, float amp, double length) {
    const double f = Note(midi);
    b.Add(Tone{.start = at,
               .duration = length,
               .freqFrom = f,
               .amp = amp,
               .attack = 0.002,
               .decay = length * 0.35});
    b.Add(Tone{.start = at,
               .duration = length * 0.5,
               .freqFrom = f * 2.76,
               .amp = amp * 0.25f,
               .attack = 0.001,
               .decay = length * 0.12});
    b.Add(Tone{.start = at,
               .duration = length * 0.3,
               .freqFrom = f * 5.4,
               .amp = amp * 0.08f,
               .attack = 0.001,
               .decay = length * 0.06});
}

Buffer RewardPopup() {
    // The second bell starts at 0.09 s and lasts 0.65 s, so it ends at 0.74 s, just inside the
    // buffer. Lengthening it means lengthening the buffer too.
    Buffer b(kRate, 1, 0.75);
    Bell(b, 0.0, 83, 0.6f, 0.45);
    Bell(b, 0.09, 88, 0.7f, 0.65);
    // The hiss starts together with the second, higher bell to brighten its strike.
    b.Add(NoiseBurst{.start = 0.09,
                     .duration = 0.2,
                     .amp = 0.08f,
                     .attack = 0.005,
                     .decay = 0.05,
                     .cutoffFrom = 7000,
                     .highPass = true,
                     .seed = 31});
    return b;
}

Buffer StarsPopup() {
    // The fourth note starts at 0.24 s and rings 0.6 s, to 0.84 s, so the 0.95 s buffer leaves a
    // short silence at the end.
    Buffer b(kRate, 1, 0.95);
    // A rising C major arpeggio, C6 E6 G6 C7. The loop below counts to 4 by hand, so change both
    // together.
    const int notes[] = {84, 88, 91, 96};
    for (int i = 0; i < 4; ++i) {
        const double at = 0.08 * i;
        b.Add(Tone{.start = at,
                   .duration = 0.6,
                   .freqFrom = Note(notes[i]),
                   .wave = Wave::Triangle,
                   .amp = 0.45f,
                   .attack = 0.003,
                   .decay = 0.2});
        // Twelve semitones up doubles the frequency: a faint, shorter octave over each note, with
        // slight vibrato for shimmer.
        b.Add(Tone{.start = at,
                   .duration = 0.4,
                   .freqFrom = Note(notes[i] + 12),
                   .amp = 0.1f,
                   .attack = 0.003,
                   .decay = 0.12,
                   .vibrato = 0.15});
    }
    // Starts with the last note (3 * 0.08 = 0.24 s), so the sparkle marks the top of the run.
    b.Add(NoiseBurst{.start = 0.24,
                     .duration = 0.5,
                     .amp = 0.06f,
                     .attack = 0.05,
                     .decay = 0.15,
                     .cutoffFrom = 9000,
                     .highPass = true,
                     .seed = 37});
    return b;
}

// Praise jingles: more notes and a fuller end for bigger praise.
struct Jingle {
    // MIDI note numbers, played one after another. Each also sounds an octave lower.
    std::vector<int> notes;
    // Seconds from the start of one note to the start of the next.
    double step;
    std::vector<int> chord;  // played after the run, empty for none
    // Puts a noise sweep in front and delays all the notes by 0.15 s to make room for it.
    bool whoosh;
    // Feeds only the noise sweep, so it has no effect on a jingle without one.
    std::uint32_t seed;
};

Buffer MakeJingle(const Jingle& j) {
    // One step per note, so this is the moment the chord starts, counted from the first note and
    // before any delay for the sweep.
    const double runEnd = j.step * double(j.notes.size());
    // The tail is 0.7 s for a chord and 0.35 s for a single last note. With six notes 0.08 s
    // apart, a chord and the sweep this gives 0.48 + 0.7 + 0.15 = 1.33 s, which is exactly where
    // the chord's tones end.
    const double length = runEnd + (j.chord.empty() ? 0.35 : 0.7) + (j.whoosh ? 0.15 : 0);
    Buffer b(kRate, 1, length);
    // Must match the 0.15 s added to the length above, or the end of the jingle would not fit the
    // buffer.
    const double offset = j.whoosh ? 0.15 : 0;
    // The sweep lasts 0.25 s but the notes wait only 0.15 s, so its end runs on under the first
    // ones. Its cutoff rises from 1500 to 9000 Hz, leading up into the run.
    if (j.whoosh)
        b.Add(NoiseBurst{.duration = 0.25,
                         .amp = 0.35f,
                         .attack = 0.12,
                         .decay = 0.05,
                         .cutoffFrom = 1500,
                         .cutoffTo = 9000,
                         .seed = j.seed});
    for (size_t i = 0; i < j.notes.size(); ++i) {
        const double at = offset + j.step * double(i);
        // The final note is held only when no chord follows. With a chord, the chord is the ending
        // and the run keeps its even rhythm.
        const bool last = i + 1 == j.notes.size() && j.chord.empty();
        // 1.6 steps makes neighbours overlap by 0.6 of a step, so the run sounds joined up: at a
        // step of 0.1 s each note lasts 0.16 s.
        const double dur = last ? 0.35 : j.step * 1.6;
        b.Add(Tone{.start = at,
                   .duration = dur,
                   .freqFrom = Note(j.notes[i]),
                   .wave = Wave::SoftSquare,
                   .amp = 0.3f,
                   .attack = 0.004,
                   .decay = 0.15});
        // The same note an octave down, as a sine, gives the run body without adding a second
        // melody.
        b.Add(Tone{.start = at,
                   .duration = dur,
                   .freqFrom = Note(j.notes[i] - 12),
                   .amp = 0.25f,
                   .attack = 0.004,
                   .decay = 0.2});
    }
    // All chord notes start together. The first one listed gets the brighter wave and so stands
    // out as the root. An empty chord skips the loop.
    for (size_t k = 0; k < j.chord.size(); ++k)
        b.Add(Tone{.start = offset + runEnd,
                   .duration = 0.7,
                   .freqFrom = Note(j.chord[k]),
                   .wave = k == 0 ? Wave::SoftSquare : Wave::Triangle,
                   .amp = 0.22f,
                   .attack = 0.006,
                   .decay = 0.3,
                   .vibrato = 0.12});
    return b;
}

// A looping 8-second tune: 4 bars at 120 beats per minute over a I-vi-IV-V progression.
Buffer Music() {
    // The loop is 4 bars of 2 s, so 8 s. All the times below derive from these values except the
    // note durations, which are in plain seconds.
    const double beat = 0.5, bar = 4 * beat, loop = 4 * bar;
    // The spare second gives room for notes that ring past the loop point, which WrapTo then folds
    // onto the start. With the present durations the pads end right at 8 s and the last arpeggio
    // note at 7.75 + 0.24 = 7.99 s.
    Buffer b(kRate, 2, loop + 1.0);
    // Bass notes, one per bar, each an octave under the first note of that bar's chord: 48 under
    // 60, 45 under 57, 41 under 53, 43 under 55. Edit the two tables together.
    const int roots[] = {48, 45, 41, 43};
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    for (int m = 0; m < 4; ++m) {
        const double t0 = m * bar;
        // The sustained pad: decay 0 holds the level for the whole bar, and the three chord notes
        // are spread across the stereo field at -0.3, 0 and 0.3.
        for (int k = 0; k < 3; ++k)
            b.Add(Tone{.start = t0,
                       .duration = bar,
                       .freqFrom = Note(chords[m][k]),
                       .amp = 0.07f,
                       .attack = 0.15,
                       .decay = 0,
                       .pan = float(k - 1) * 0.3f});
        for (int q = 0; q < 4; ++q) {
            const double t = t0 + q * beat;
            // The bass jumps up an octave on the fourth beat, which leads into the next bar.
            const int bassNote = roots[m] + (q == 3 ? 12 : 0);
            b.Add(Tone{.start = t,
                       .duration = 0.45,
                       .freqFrom = Note(bassNote),
                       .wave = Wave::Triangle,
                       .amp = 0.45f,
                       .attack = 0.005,
                       .decay = 0.3});
            // Beats one and three get a kick, a sine dropping from 140 to 45 Hz. Beats two and
            // four get a noise snare. Each snare has its own seed, from 101 to 115, so no two use
            // the same noise.
            if (q % 2 == 0)
                b.Add(Tone{.start = t,
                           .duration = 0.3,
                           .freqFrom = 140,
                           .freqTo = 45,
                           .amp = 0.7f,
                           .attack = 0.001,
                           .decay = 0.09});
            else
                b.Add(NoiseBurst{.start = t,
                                 .duration = 0.15,
                                 .amp = 0.3f,
                                 .attack = 0.001,
                                 .decay = 0.05,
                                 .cutoffFrom = 1500,
                                 .highPass = true,
                                 .seed = std::uint32_t(100 + m * 4 + q)});
        }
        // Indexes into the bar's three chord notes, one for each eighth note, so the values must
        // stay within 0 to 2.
        const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        for (int e = 0; e < 8; ++e) {
            const double t = t0 + e * beat / 2;
            // The 12 subtracted below cancels part of this, so the first four eighths play at the
            // chord's own pitch and the last four an octave higher.
            const int octave = e >= 4 ? 24 : 12;
            b.Add(Tone{.start = t,
                       .duration = 0.24,
                       .freqFrom = Note(chords[m][pattern[e]] + octave - 12),
                       .wave = Wave::SoftSquare,
                       .amp = 0.12f,
                       .attack = 0.004,
                       .decay = 0.12,
                       .pan = e % 2 ? 0.4f : -0.4f});
            // The hi-hat falls halfway between two eighth notes: a quarter of a beat is 0.125 s.
            // Its seeds run from 200 to 231, clear of the snares' seeds.
            b.Add(NoiseBurst{.start = t + beat / 4,
                             .duration = 0.05,
                             .amp = 0.12f,
                             .attack = 0.001,
                             .decay = 0.012,
                             .cutoffFrom = 7000,
                             .highPass = true,
                             .pan = 0.2f,
                             .seed = std::uint32_t(200 + m * 8 + e)});
        }
    }
    // Cuts the buffer to exactly 8 s. Without this the spare second would play as a gap on every
    // repeat.
    b.WrapTo(loop);
    return b;
}

// One entry of the sound list. The maker is stored rather than run, so listing the paths
// synthesises nothing.
struct Sound {
    // Resource path without extension; main() appends ".wav".
    const char* path;
    std::function<Buffer()> make;
    // Tells main() to use a lower peak and to leave the ends alone, since fading them would put a
    // dip at the loop point.
    bool loops;
};

// The order here is the order of the files in both the listing and the manifest. The six praise
// jingles use the same last path segments as the praise word pictures in Sprites(), so rename them
// in both places.
std::vector<Sound> Sounds() {
    return {
        {"Common/Audios/bgm", Music, true},
        {"Common/Audios/block_hit", BlockHit, false},
        {"Common/Audios/light", Light, false},
        {"Common/Audios/reward_popup", RewardPopup, false},
        {"Common/Audios/stars_popup", StarsPopup, false},
        {"Common/Audios/good",
         [] {
             return MakeJingle({{79, 84}, 0.11, {}, false, 41});
         },
         false},
        {"Common/Audios/great",
         [] {
             return MakeJingle({{76, 79, 84}, 0.1, {}, false, 43});
         },
         false},
        {"Common/Audios/niceshoot",
         [] {
             // The sweep without a chord: 3 * 0.09 + 0.35 + 0.15 = 0.77 s. The last note starts at
             // 0.33 s and is held for 0.35 s.
             return MakeJingle({{79, 83, 86}, 0.09, {}, true, 47});
         },
         false},
        {"Common/Audios/excellent",
         [] {
             return MakeJingle({{72, 76, 79, 84}, 0.09, {79, 84}, false, 53});
         },
         false},
        {"Common/Audios/amazing",
         [] {
             return MakeJingle({{74, 78, 81, 86, 90}, 0.085, {86, 90, 93}, false, 59});
         },
         false},
        {"Common/Audios/unbelievable",
         [] {
             // The chord repeats the run's last three notes, 84, 88 and 91, and adds 96, the
             // octave of its lowest note.
             return MakeJingle({{72, 76, 79, 84, 88, 91}, 0.08, {84, 88, 91, 96}, true, 61});
         },
         false},
    };
}

// ---------------------------------------------------------------- sprites

const Rgba kWhite = Hex(0xFFFFFF);
// Outline colour of the praise words and reward titles.
const Rgba kInk = Hex(0x1D3557);
/// The bold face the UI's texts use.
const std::string kWordFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Scales the colour channels and keeps alpha. `k` is the share that remains: 1 leaves the colour
// alone, 0 makes it black.
Rgba Darker(Rgba c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
// `k` is the share of white mixed in, so it runs the other way from Darker(): 0 leaves the colour
// alone and 1 gives white.
Rgba Lighter(Rgba c, float k) {
    return Lerp(c, kWhite, k);
}

// These numbers become part of the brick picture names, and Sprites() loops from the first value
// to the last. Reordering them renames pictures, and a new shape also needs an entry in
// ShapeName(), BlockShape() and ShapeCentre().
enum Shape {
    Square = 1,
    TriangleLeftTop,
    TriangleRightTop,
    TriangleRightBottom,
    TriangleLeftBottom
};
// Looks the name up by enum value, so the table must follow the enum's order. The empty first
// entry fills index 0, which no shape uses. `s` must be from 1 to 5.
const char* ShapeName(int s) {
    static const char* names[] = {"",
                                  "Square",
                                  "TriangleLeftTop",
                                  "TriangleRightTop",
                                  "TriangleRightBottom",
                                  "TriangleLeftBottom"};
    return names[s];
}

// A block outline filling a size×size cell; the named corner of a triangle is its right angle.
Sdf BlockShape(int shape, float size) {
    // The margin and corner radius scale with the cell: for size 128 they are 6.4 and 11.52
    // pixels.
    const float m = size * 0.05f, r = size * 0.09f;
    if (shape == Square) return RoundedBox({size / 2, size / 2}, {size / 2 - m, size / 2 - m}, r);
    // The triangle's corners are pulled in by margin plus radius because the shape is grown by the
    // radius at the end. For size 128 they sit at 17.92 and 110.08.
    const float a = m + r, b = size - m - r;
    std::vector<P2> pts;
    // y grows downwards, so {a, a} is the top left corner. The default case is the triangle with
    // its right angle at the bottom left.
    switch (shape) {
        case TriangleLeftTop:
            pts = {{a, a}, {b, a}, {a, b}};
            break;
        case TriangleRightTop:
            pts = {{a, a}, {b, a}, {b, b}};
            break;
        case TriangleRightBottom:
            pts = {{b, a}, {b, b}, {a, b}};
            break;
        default:
            pts = {{a, a}, {b, b}, {a, b}};
            break;
    }
    // Growing a distance field rounds its corners. It also moves the straight edges out from 17.92
    // to 6.4, the same margin as the square, so the shapes line up side by side.
    return Offset(Polygon(pts), r);
}

// Draws a block from the outside in: a dark silhouette as the rim, the shaded face 6 pixels inside
// it, then a gloss. `mark` paints last, on top of all of these; an empty one is skipped. The pixel
// values assume the 128 pixel canvas.
Canvas Block(int shape, Rgba colour, const std::function<void(Canvas&)>& mark = {}) {
    const float n = 128;
    Canvas c(128, 128);
    Sdf outer = BlockShape(shape, n);
    c.Fill(outer, Darker(colour, 0.62f));
    c.Fill(Offset(outer, -6), Vertical(Lighter(colour, 0.25f), Darker(colour, 0.9f), 8, 120));
    // The box being cut away covers y from 64 to 192, so the gloss keeps only the upper half. Its
    // gradient reaches zero alpha at 64 too, so no edge shows at the cut.
    c.Fill(Subtract(Offset(outer, -10), RoundedBox({64, 128}, {128, 64}, 0)),
           Vertical(Hex(0xFFFFFF, 0.35f), Hex(0xFFFFFF, 0.0f), 10, 64));
    if (mark) mark(c);
    return c;
}

// Where a mark looks centred on a 128 pixel block. For triangles the point moves 18 pixels from
// the middle towards the right angle on both axes, 64 - 18 = 46 or 64 + 18 = 82, close to the
// middle of the triangle's area.
P2 ShapeCentre(int shape) {
    switch (shape) {
        case TriangleLeftTop:
            return {46, 46};
        case TriangleRightTop:
            return {82, 46};
        case TriangleRightBottom:
            return {82, 82};
        case TriangleLeftBottom:
            return {46, 82};
        default:
            return {64, 64};
    }
}

// `kind` is the last segment of the sprite's path and is compared as text, so the list in
// Sprites() must spell it the same way. A kind that matches nothing gets the plain disc and ring.
Canvas Trigger(const std::string& kind) {
    Canvas c(128, 128);
    const Rgba base = Hex(0x4CC9F0);
    c.Fill(Circle({64, 64}, 58), Darker(base, 0.55f));
    c.Fill(Circle({64, 64}, 52), Vertical(Lighter(base, 0.3f), Darker(base, 0.85f), 12, 116));
    c.Fill(Ring({64, 64}, 44, 2.5f), Hex(0xFFFFFF, 0.6f));
    // Each bar runs from 30 to 98 with round ends of 8, so it reaches 42 pixels from the centre,
    // just touching the ring, whose inner edge is at 41.5.
    const Sdf h = Capsule({30, 64}, {98, 64}, 8);
    const Sdf v = Capsule({64, 30}, {64, 98}, 8);
    if (kind == "TriggerHorizontal") c.Fill(h, kWhite);
    if (kind == "TriggerVertical") c.Fill(v, kWhite);
    if (kind == "TriggerCross") c.Fill(Union(h, v), kWhite);
    if (kind == "TriggerSplit") {
        c.Fill(Circle({46, 70}, 14), kWhite);
        c.Fill(Circle({82, 70}, 14), kWhite);
        c.Fill(Polygon({{64, 26}, {80, 44}, {48, 44}}), kWhite);
    }
    return c;
}

Canvas Ball() {
    Canvas c(64, 64);
    c.Fill(Circle({32, 32}, 30), Hex(0xC9D6E3));
    c.Fill(Circle({32, 32}, 27), Vertical(kWhite, Hex(0xDDE6EE), 6, 58));
    c.Fill(Circle({24, 22}, 7), Hex(0xFFFFFF, 0.8f));
    return c;
}

Canvas Beam(bool horizontal) {
    const int len = 256, thick = 32;
    Canvas c(horizontal ? len : thick, horizontal ? thick : len);
    const P2 a = horizontal ? P2{16, 16} : P2{16, 16};
    const P2 b = horizontal ? P2{240, 16} : P2{16, 240};
    // Three nested strokes make the glow: the wider ones are translucent and add up underneath, so
    // opacity rises from 0.25 at the rim to 0.7 in the middle band and 1 in the core. The ends at
    // 16 with radius 14 leave 2 clear pixels.
    c.Fill(Capsule(a, b, 14), Hex(0x4CC9F0, 0.25f));
    c.Fill(Capsule(a, b, 10), Hex(0x90E0EF, 0.6f));
    c.Fill(Capsule(a, b, 5), kWhite);
    return c;
}

// The inner ring and highlight scale with `size`, but the rim is a fixed 4 pixels wide, so this
// suits sizes well above 12, where the face would shrink to nothing. At 96 the rim radius is 46
// and the face radius 42.
Canvas Coin(int size) {
    Canvas c(size, size);
    const float h = float(size) / 2;
    const Rgba gold = Hex(0xFFC300);
    c.Fill(Circle({h, h}, h - 2), Darker(gold, 0.7f));
    c.Fill(Circle({h, h}, h - 6), Vertical(Lighter(gold, 0.35f), gold, 4, float(size) - 4));
    c.Fill(Ring({h, h}, h * 0.62f, h * 0.06f), Darker(gold, 0.8f));
    c.Fill(Circle({h * 0.75f, h * 0.7f}, h * 0.14f), Hex(0xFFFFFF, 0.7f));
    return c;
}

Canvas Cash() {
    Canvas c(128, 80);
    const Rgba green = Hex(0x52B788);
    c.Fill(RoundedBox({64, 40}, {62, 38}, 10), Darker(green, 0.6f));
    c.Fill(RoundedBox({64, 40}, {57, 33}, 7), Vertical(Lighter(green, 0.3f), green, 6, 74));
    c.Fill(Ring({64, 40}, 20, 2), Lighter(green, 0.6f));
    // At 4 pixels per font cell a 5x7 glyph is 20 by 28 pixels. Its corners lie about 17.2 from
    // the centre, inside the ring's inner edge at 18.
    c.Fill(Canvas::TextShape("$", {64, 40}, 4), Darker(green, 0.45f));
    for (P2 p : {P2{20, 20}, P2{108, 20}, P2{20, 60}, P2{108, 60}})
        c.Fill(Circle(p, 5), Lighter(green, 0.5f));
    return c;
}

Canvas Star(bool lit) {
    Canvas c(96, 96);
    const Rgba base = lit ? Hex(0xFFC300) : Hex(0x9AA5B1);
    // Qualified because this function's own name hides the shape function. The centre is 3 pixels
    // below the middle since a five-pointed star reaches further up than down: its tips span about
    // 7 to 87.
    Sdf star = AssetGen::Star({48, 51}, 44, 19);
    c.Fill(Offset(star, 3), Darker(base, 0.6f));
    c.Fill(Offset(star, -2), Vertical(Lighter(base, 0.4f), base, 10, 90));
    return c;
}

Canvas Button(std::uint32_t rgb) {
    Canvas c(256, 96);
    const Rgba base = Hex(rgb);
    // The dark base sits 6 pixels lower than the face drawn over it, which leaves a lip along the
    // bottom edge and makes the button look raised.
    c.Fill(RoundedBox({128, 52}, {124, 42}, 40), Darker(base, 0.6f));
    c.Fill(RoundedBox({128, 46}, {124, 42}, 40), Vertical(Lighter(base, 0.2f), base, 4, 88));
    c.Fill(RoundedBox({128, 26}, {108, 14}, 14), Hex(0xFFFFFF, 0.25f));
    return c;
}

Canvas Panel() {
    Canvas c(256, 256);
    c.Fill(RoundedBox({128, 128}, {126, 126}, 32), Hex(0xB8C4D0));
    c.Fill(RoundedBox({128, 128}, {121, 121}, 28), kWhite);
    return c;
}

// A long panel for one line of text (hints, banners), white to tint, with the panel's rim.
Canvas Banner() {
    Canvas c(540, 84);
    // The rim is translucent white rather than a colour of its own, so one tint colours rim and
    // face together. It shows 4 pixels wide around the face.
    c.Fill(RoundedBox({270, 42}, {268, 40}, 26), Hex(0xFFFFFF, 0.55f));
    c.Fill(RoundedBox({270, 42}, {264, 36}, 22), kWhite);
    return c;
}

Canvas Close() {
    Canvas c(64, 64);
    c.Fill(Circle({32, 32}, 30), Hex(0x9B2226));
    c.Fill(Circle({32, 32}, 26), Vertical(Hex(0xF25C54), Hex(0xD62828), 6, 58));
    c.Fill(Union(Capsule({21, 21}, {43, 43}, 4.5f), Capsule({43, 21}, {21, 43}, 4.5f)), kWhite);
    return c;
}

// The splash title: the game's name on a badge.
Canvas Logo() {
    Canvas c(512, 288);
    c.Fill(RoundedBox({256, 150}, {248, 132}, 48), Hex(0x240046));
    c.Fill(RoundedBox({256, 142}, {248, 132}, 48), Vertical(Hex(0x9D4EDD), Hex(0x5A189A), 10, 274));
    c.Fill(RoundedBox({256, 70}, {220, 40}, 36), Hex(0xFFFFFF, 0.12f));
    // Each large word is drawn twice: first dark and a few pixels lower as a drop shadow, then in
    // its own colour on top. The order matters, and both calls need the same text and cell size.
    c.Fill(Canvas::TextShape("BALL", {256, 80}, 14), Hex(0x3C096C));
    c.Fill(Canvas::TextShape("BALL", {256, 74}, 14), Hex(0xFFE066));
    c.Fill(Canvas::TextShape("VS", {256, 150}, 6), Hex(0xFFFFFF, 0.9f));
    c.Fill(Canvas::TextShape("BLOCKS", {256, 227}, 11), Hex(0x3C096C));
    c.Fill(Canvas::TextShape("BLOCKS", {256, 222}, 11), Hex(0xFFFFFF));
    return c;
}

Canvas Disc() {
    Canvas c(256, 256);
    c.Fill(Circle({128, 128}, 126), kWhite);
    return c;
}

/// The wheel's marker, pointing down at the sector it stops on.
Canvas Pointer() {
    Canvas c(64, 80);
    // The third point is the tip. Growing by 3 rounds it and takes it from 70 to 73, still inside
    // the 80 pixel canvas.
    c.Fill(Offset(Polygon({{10, 8}, {54, 8}, {32, 70}}), 3), Hex(0x9B2226));
    c.Fill(Polygon({{12, 10}, {52, 10}, {32, 66}}), Vertical(Hex(0xF25C54), Hex(0xD62828), 8, 66));
    return c;
}

Canvas Check() {
    Canvas c(64, 64);
    c.Fill(Circle({32, 32}, 30), Hex(0x1B7F3B));
    c.Fill(Circle({32, 32}, 27), Vertical(Hex(0x52D681), Hex(0x2DC653), 6, 58));
    // The two strokes share the point (28, 43), so their round ends merge into a smooth elbow.
    c.Fill(Union(Capsule({18, 33}, {28, 43}, 4.5f), Capsule({28, 43}, {46, 22}, 4.5f)), kWhite);
    return c;
}

/// A card of the meta screens (tiers, graphs, skins); `edge` is its frame colour.
Canvas Card(std::uint32_t edge, std::uint32_t top, std::uint32_t bottom) {
    Canvas c(256, 320);
    c.Fill(RoundedBox({128, 160}, {126, 158}, 28), Hex(edge));
    c.Fill(RoundedBox({128, 160}, {118, 150}, 22), Vertical(Hex(top), Hex(bottom), 10, 310));
    return c;
}

Canvas Bubble() {
    Canvas c(160, 160);
    c.Fill(Circle({80, 80}, 76), Hex(0x48CAE4, 0.35f));
    // The ring covers radii 68 to 76, so its outer edge meets that of the tinted disc.
    c.Fill(Ring({80, 80}, 72, 4), Hex(0xFFFFFF, 0.85f));
    c.Fill(Circle({54, 50}, 14), Hex(0xFFFFFF, 0.75f));
    c.Fill(Circle({40, 72}, 5), Hex(0xFFFFFF, 0.6f));
    return c;
}

/// A jigsaw piece (the mystery bubble's icon and the bubble's badge).
Canvas Piece(std::uint32_t rgb) {
    Canvas c(96, 96);
    const Rgba base = Hex(rgb);
    // The two knobs overlap the body's top edge at 22 and right edge at 74, so the union has no
    // gaps. With the 3 pixel outline the piece spans 1 to 95 on both axes and just fits the
    // canvas.
    Sdf piece = RoundedBox({44, 52}, {30, 30}, 6);
    piece = Union(piece, Circle({44, 16}, 12));
    piece = Union(piece, Circle({80, 52}, 12));
    c.Fill(Offset(piece, 3), Darker(base, 0.6f));
    c.Fill(piece, Vertical(Lighter(base, 0.35f), base, 6, 86));
    return c;
}

// The corner radius equals the inner half height, so the ends are full half circles. That needs
// `w` to be at least `h`.
Canvas Pill(int w, int h, Rgba top, Rgba bottom) {
    Canvas c(w, h);
    const float hw = float(w) / 2, hh = float(h) / 2;
    c.Fill(RoundedBox({hw, hh}, {hw - 1, hh - 1}, hh - 1), Vertical(top, bottom, 0, float(h)));
    return c;
}

Canvas Knob() {
    Canvas c(40, 40);
    c.Fill(Circle({20, 21}, 18), Hex(0x000000, 0.2f));
    c.Fill(Circle({20, 20}, 17), Vertical(kWhite, Hex(0xE3E8EE), 3, 37));
    return c;
}

Canvas Gear() {
    Canvas c(96, 96);
    Sdf gear = Circle({48, 48}, 30);
    for (int i = 0; i < 8; ++i) {
        const double a = i * 3.141592653589793 / 4;
        // Each tooth is a capsule from the centre outwards, one every 45 degrees. It reaches 38 +
        // 8 = 46 pixels, and the 2 pixel outline takes it to 48, the very edge of the canvas.
        gear = Union(
            gear,
            Capsule({48, 48}, {48 + 38 * float(std::cos(a)), 48 + 38 * float(std::sin(a))}, 8));
    }
    // The hole has to be cut after the teeth are joined, because they all start at the centre and
    // would fill it again. Growing the result for the outline narrows the hole from 13 to 11, so a
    // dark line also shows inside it.
    gear = Subtract(gear, Circle({48, 48}, 13));
    c.Fill(Offset(gear, 2), Hex(0x415A77));
    c.Fill(gear, Vertical(Hex(0xE0E1DD), Hex(0xA9B4C2), 8, 88));
    return c;
}

Canvas Gun() {
    Canvas c(64, 96);
    c.Fill(Circle({32, 72}, 20), Hex(0x2B2D42));
    c.Fill(Circle({32, 72}, 16), Vertical(Hex(0x8D99AE), Hex(0x4A5568), 56, 88));
    c.Fill(Offset(Polygon({{32, 8}, {46, 58}, {18, 58}}), 2), Hex(0x2B2D42));
    c.Fill(Polygon({{32, 12}, {43, 56}, {21, 56}}), Vertical(kWhite, Hex(0xBFC8D6), 12, 56));
    return c;
}

// The tutorial hand: a pointing finger over a fist, in a soft outline.
Canvas Hand() {
    Canvas c(96, 128);
    const Rgba skin = Hex(0xFFD6B0), line = Hex(0x5C3D2E);
    const Sdf finger = Capsule({40, 18}, {40, 70}, 11);
    const Sdf fist = RoundedBox({52, 88}, {30, 28}, 14);
    // Both outlines go down before either fill. Drawing each part complete in turn would leave a
    // line across the place where finger and fist meet.
    c.Fill(Offset(finger, 3), line);
    c.Fill(Offset(fist, 3), line);
    c.Fill(fist, skin);
    c.Fill(finger, skin);
    c.Fill(Circle({40, 20}, 5), Hex(0xFFFFFF, 0.6f));
    return c;
}

Canvas Dash() {
    Canvas c(16, 16);
    c.Fill(Circle({8, 8}, 6), kWhite);
    return c;
}

// The praise words in the UI's own bold face, flat: a soft shadow, a round ink outline, a
// white rim, a two-tone fill and a light band over the top half, like the buttons.
Canvas Word(const std::string& text, Rgba top, Rgba bottom) {
    Canvas c(512, 128);
    // The text takes at most 466 of the 512 pixels in width, so long words come out smaller. The
    // rest is room for the outline and the shadow below it: 62 + 42 + 6 + 9 = 119 of 128 rows. An
    // unreadable font file throws from here.
    const Sdf shape = FontTextShape(text, kWordFont, 84, {256, 62}, {466, 84});
    // From here each layer is narrower than the one before and leaves a band of it showing: shadow
    // grown by 9, ink by 8, white by 2.5, then the letters themselves.
    c.Fill(Offset(Translate(shape, 0, 6), 9), Hex(0x000000, 0.25f));
    c.Fill(Offset(shape, 8), kInk);
    c.Fill(Offset(shape, 2.5f), kWhite);
    c.Fill(shape, Vertical(top, bottom, 28, 96));
    // The box ends at y = 62, the text's centre line, so the band covers only the upper half, kept
    // 3 pixels inside the letters' edges.
    c.Fill(Intersect(Offset(shape, -3), RoundedBox({256, 30}, {260, 32}, 0)), Hex(0xFFFFFF, 0.3f));
    return c;
}

// The rewards popup's strip pointer: a downward arrow over the slot it points at.
Canvas StripPointer() {
    Canvas c(64, 64);
    Sdf arrow = Polygon({{8, 10}, {56, 10}, {32, 54}});
    c.Fill(Offset(arrow, 3), Hex(0x7A4100));
    c.Fill(arrow, Vertical(Hex(0xFFF3B0), Hex(0xFFB703), 10, 54));
    return c;
}

// A slot of the rewards popup's multiplier strip.
Canvas Slot(bool lit) {
    Canvas c(96, 96);
    const Rgba base = lit ? Hex(0xFFB703) : Hex(0x4361EE);
    c.Fill(RoundedBox({48, 50}, {44, 42}, 16), Darker(base, 0.55f));
    c.Fill(RoundedBox({48, 46}, {42, 40}, 14), Vertical(Lighter(base, 0.3f), base, 6, 86));
    return c;
}

struct Sprite {
    // Resource path without extension; main() appends ".png", and AllAtlases() picks sprites by
    // its leading folders.
    std::string path;
    std::function<Canvas()> make;
};

// Builds the list of lone sprites without drawing any; a picture is made only when its maker is
// called. The makers outlive this function, so the lambdas capture loop values and table rows by
// copy.
std::vector<Sprite> Sprites() {
    std::vector<Sprite> out;
    for (int s = Square; s <= TriangleLeftBottom; ++s)
        out.push_back({std::string("BVB/Sprites/Blocks/") + ShapeName(s),
                       [s] { return Block(s, Hex(0xF1F3F5)); }});
    // Brick pictures by "<brick type>_<shape>" (cash, coin) and "1_<shape>_<stage>" (normal, by
    // damage stage: 0 nearly broken … 4 full strength).
    const std::uint32_t stages[] = {0xFFD166, 0xF8961E, 0xF3722C, 0xE63946, 0x9D4EDD};
    // Each shape gives five damage stages, one cash and one coin picture, so there are 5 * 7 = 35
    // brick pictures. The first stage is "1_1_0", a square nearly broken.
    for (int s = Square; s <= TriangleLeftBottom; ++s) {
        for (int k = 0; k < 5; ++k)
            out.push_back({"BVB/Sprites/Bricks/1_" + std::to_string(s) + "_" + std::to_string(k),
                           [s, colour = stages[k]] { return Block(s, Hex(colour)); }});
        out.push_back({"BVB/Sprites/Bricks/2_" + std::to_string(s), [s] {
                           return Block(s, Hex(0x2DC653), [s](Canvas& c) {
                               // A faint mark: the hit points are drawn over it.
                               c.Fill(Canvas::TextShape("$", ShapeCentre(s), 6),
                                      Hex(0x1B7A36, 0.55f));
                           });
                       }});
        out.push_back({"BVB/Sprites/Bricks/3_" + std::to_string(s), [s] {
                           return Block(s, Hex(0xFFB703), [s](Canvas& c) {
                               const P2 p = ShapeCentre(s);
                               // Two discs at the shape's visual centre: radius 17 for the rim and
                               // 13 for the face, leaving a 4 pixel edge.
                               c.Fill(Circle(p, 17), Hex(0xFB8500));
                               c.Fill(Circle(p, 13), Hex(0xFFE066));
                           });
                       }});
    }
    for (const char* t : {"TriggerHorizontal", "TriggerVertical", "TriggerCross", "TriggerSplit"})
        out.push_back({std::string("BVB/Sprites/Triggers/") + t, [t] { return Trigger(t); }});
    out.push_back({"BVB/Sprites/Attackers/Ball", Ball});
    out.push_back({"BVB/Sprites/Attackers/LightHorizontal", [] { return Beam(true); }});
    out.push_back({"BVB/Sprites/Attackers/LightVertical", [] { return Beam(false); }});
    out.push_back({"BVB/Sprites/UI/Gun", Gun});
    out.push_back({"BVB/Sprites/UI/Dash", Dash});
    out.push_back({"BVB/Sprites/UI/Hand", Hand});

    out.push_back({"Common/Sprites/UI/coin", [] { return Coin(96); }});
    out.push_back({"Common/Sprites/UI/cash", Cash});
    out.push_back({"Common/Sprites/UI/star", [] { return Star(true); }});
    out.push_back({"Common/Sprites/UI/star_gray", [] { return Star(false); }});
    out.push_back({"Common/Sprites/UI/button_green", [] { return Button(0x2DC653); }});
    out.push_back({"Common/Sprites/UI/button_blue", [] { return Button(0x3A86FF); }});
    out.push_back({"Common/Sprites/UI/button_yellow", [] { return Button(0xFFB703); }});
    out.push_back({"Common/Sprites/UI/button_red", [] { return Button(0xE63946); }});
    out.push_back({"Common/Sprites/UI/button_gray", [] { return Button(0x8D99AE); }});
    out.push_back({"Common/Sprites/UI/panel", Panel});
    out.push_back({"Common/Sprites/UI/banner", Banner});
    out.push_back({"Common/Sprites/UI/close", Close});
    out.push_back({"Common/Sprites/UI/settings", Gear});
    out.push_back(
        {"Common/Sprites/UI/toggle_on", [] { return Pill(96, 48, Hex(0x52D681), Hex(0x2DC653)); }});
    out.push_back({"Common/Sprites/UI/toggle_off",
                   [] { return Pill(96, 48, Hex(0xC3CBD5), Hex(0x9AA5B1)); }});
    out.push_back({"Common/Sprites/UI/toggle_knob", Knob});
    out.push_back({"Common/Sprites/Launch/logo", Logo});
    out.push_back({"Common/Sprites/UI/circle", Disc});
    out.push_back({"Common/Sprites/UI/pointer", Pointer});
    out.push_back({"Common/Sprites/UI/check", Check});
    out.push_back({"Common/Sprites/UI/card", [] { return Card(0xB8C4D0, 0xFFFFFF, 0xE8EEF6); }});
    out.push_back(
        {"Common/Sprites/UI/card_selected", [] { return Card(0xFFB703, 0xFFF8E1, 0xFFE8A3); }});
    out.push_back(
        {"Common/Sprites/UI/card_dark", [] { return Card(0x0D1B2A, 0x415A77, 0x1B263B); }});
    out.push_back(
        {"Common/Sprites/UI/tab_on", [] { return Pill(240, 72, Hex(0xFFE066), Hex(0xFFB703)); }});
    out.push_back(
        {"Common/Sprites/UI/tab_off", [] { return Pill(240, 72, Hex(0x415A77), Hex(0x2B3A55)); }});
    out.push_back({"Puzzle/Sprites/bubble", Bubble});
    out.push_back({"Puzzle/Sprites/piece", [] { return Piece(0x9D4EDD); }});
    out.push_back({"Puzzle/Sprites/piece_purple", [] { return Piece(0x7B2CBF); }});
    out.push_back({"Common/Sprites/UI/progress_bg",
                   [] { return Pill(256, 32, Hex(0x2B2D42, 0.8f), Hex(0x1D1E2C, 0.8f)); }});
    out.push_back({"Common/Sprites/UI/progress_fill",
                   [] { return Pill(256, 32, Hex(0xFFE066), Hex(0xFFB703)); }});

    // Praise words, named by the lower-case name of their kind.
    const struct {
        const char* name;
        // The displayed text is free to differ from the name, as "NICE SHOT!" does from
        // "niceshoot". The name is what becomes the path and the atlas entry.
        const char* text;
        std::uint32_t top, bottom;
    } words[] = {
        {"good", "GOOD!", 0xB9FBC0, 0x38B000},
        {"great", "GREAT!", 0xA0E7FF, 0x0096C7},
        {"niceshoot", "NICE SHOT!", 0xFFF3B0, 0xF9A620},
        {"excellent", "EXCELLENT!", 0xFFD6A5, 0xF3722C},
        {"amazing", "AMAZING!", 0xFFC8DD, 0xE5383B},
        {"unbelievable", "UNBELIEVABLE!", 0xE0AAFF, 0x7B2CBF},
    };
    for (const auto& w : words)
        out.push_back({std::string("VFX/Sprites/Encourage/") + w.name,
                       [w] { return Word(w.text, Hex(w.top), Hex(w.bottom)); }});

    // Titles of the rewards popup, by title index (0 puzzle, 1 bonus level, 2 level, 3 lucky).
    const char* titles[] = {"PUZZLE REWARD", "BONUS REWARD", "LEVEL REWARD", "LUCKY REWARD"};
    // The index becomes part of the file name, so the order of the titles matters.
    for (int i = 0; i < 4; ++i)
        out.push_back({"Common/Sprites/UI/Titles/title_" + std::to_string(i),
                       [t = titles[i]] { return Word(t, Hex(0xFFF3B0), Hex(0xF9A620)); }});
    out.push_back({"Common/Sprites/UI/strip_pointer", StripPointer});
    out.push_back({"Common/Sprites/UI/slot", [] { return Slot(false); }});
    out.push_back({"Common/Sprites/UI/slot_lit", [] { return Slot(true); }});

    // A skin's name is already a full resource path, so it is used unchanged.
    for (auto& skin : BallSkins()) out.push_back({skin.name, skin.make});
    return out;
}

// An atlas is one PNG holding every sprite in a grid of equal cells (2 px of clear margin
// around each, so filtering never bleeds a neighbour in) and its ".atlas.json" naming them.
bool WriteAtlas(const Atlas& atlas, const fs::path& root, std::string* error) {
    // All pictures are drawn first because the cell size depends on the largest width and the
    // largest height among them.
    std::vector<Canvas> pictures;
    int cellW = 0, cellH = 0;
    for (const auto& s : atlas.sprites) {
        pictures.push_back(s.make());
        // The extra 4 is the 2 pixel margin on both sides.
        cellW = std::max(cellW, pictures.back().width() + 4);
        cellH = std::max(cellH, pictures.back().height() + 4);
    }
    const int count = int(pictures.size());
    // A grid as near to square as whole cells allow, with rows rounded up. The 35 brick pictures
    // give 6 columns and (35 + 5) / 6 = 6 rows; with 132 pixel cells the sheet is 792 by 792.
    const int columns = int(std::ceil(std::sqrt(double(count))));
    const int rows = (count + columns - 1) / columns;
    Canvas sheet(columns * cellW, rows * cellH);
    std::string json = "{\n  \"pixelsPerUnit\": 100,\n  \"sprites\": [\n";
    for (int i = 0; i < count; ++i) {
        // The index fills the grid row by row. The 2 skips the margin, and a picture smaller than
        // its cell stays at the top left of it.
        const int x = (i % columns) * cellW + 2, y = (i / columns) * cellH + 2;
        sheet.Draw(pictures[size_t(i)], x, y);
        // The rectangle is x, y, width and height in sheet pixels from the top left, margin
        // excluded. Names are inserted as they are, so they must not hold quotes or backslashes.
        json += "    {\"name\": \"" + atlas.sprites[size_t(i)].name + "\", \"rect\": [" +
                std::to_string(x) + ", " + std::to_string(y) + ", " +
                std::to_string(pictures[size_t(i)].width()) + ", " +
                std::to_string(pictures[size_t(i)].height()) + "]}" +
                (i + 1 < count ? ",\n" : "\n");
    }
    json += "  ]\n}\n";
    const fs::path png = root / (atlas.path + ".png");
    std::error_code ec;
    // The error code overload does not throw; a folder that could not be created shows up as a
    // failed save on the next line.
    fs::create_directories(png.parent_path(), ec);
    if (!sheet.SavePng(png, error)) return false;
    std::ofstream out(root / (atlas.path + ".atlas.json"), std::ios::trunc);
    out << json;
    if (!out) {
        if (error) *error = "cannot write the atlas description";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- driver

int Fail(const std::string& message) {
    std::fprintf(stderr, "bvb-assetgen: %s\n", message.c_str());
    return 1;
}

}  // namespace

// The play's atlases gather lone sprites under their last path segment: the brick pictures by
// brick picture name, the praise words by the lower-case name of their kind.
std::vector<Atlas> AllAtlases() {
    // Starts from the atlases of the data tables and appends the two built from lone sprites.
    // Those sprites are also still written as single files by main(), so their pictures are drawn
    // twice in a full run.
    std::vector<Atlas> out = Atlases();
    const struct {
        const char* atlas;
        const char* folder;
    } groups[] = {{"BVB/Atlas/Bricks", "BVB/Sprites/Bricks/"},
                  {"VFX/Atlas/Encourage", "VFX/Sprites/Encourage/"}};
    const auto sprites = Sprites();
    for (const auto& g : groups) {
        Atlas atlas{g.atlas, {}};
        const std::string folder = g.folder;
        // rfind with position 0 tests only the start of the path. What follows the folder becomes
        // the sprite's name: "BVB/Sprites/Bricks/1_1_0" enters as "1_1_0".
        for (const auto& s : sprites)
            if (s.path.rfind(folder, 0) == 0)
                atlas.sprites.push_back({s.path.substr(folder.size()), s.make});
        out.push_back(std::move(atlas));
    }
    return out;
}

// Runs in three passes, sounds, sprites, then atlases, and records each file once it is written.
// The first failure returns at once, before the manifest is opened.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bvb-assetgen <output folder> | --list\n");
        return 2;
    }
    const std::string_view arg = argv[1];
    std::vector<std::string> written;
    // Prints the same paths in the same order as a full run writes them to the manifest, but calls
    // no maker, so nothing is synthesised, drawn or saved. The loops must be kept in step with the
    // passes below.
    if (arg == "--list") {
        for (const auto& s : Sounds()) std::printf("%s.wav\n", s.path);
        for (const auto& s : Sprites()) std::printf("%s.png\n", s.path.c_str());
        for (const auto& a : AllAtlases())
            std::printf("%s.png\n%s.atlas.json\n", a.path.c_str(), a.path.c_str());
        return 0;
    }
    const fs::path root = fs::path(arg);
    std::error_code ec;
    for (const auto& sound : Sounds()) {
        const fs::path file = root / (std::string(sound.path) + ".wav");
        fs::create_directories(file.parent_path(), ec);
        Buffer b = sound.make();
        // Layers are added without regard to their total, so levels are set here at the end. The
        // music peaks lower than the effects, at 0.6 against 0.7 of full scale.
        b.Normalize(sound.loops ? 0.6f : 0.7f);
        // Done after scaling; a fade only lowers samples. At 22050 frames a second, 2 ms is about
        // 44 frames at each end.
        if (!sound.loops) b.FadeEdges(0.002);
        if (!b.WriteWav(file)) return Fail("cannot write " + file.string());
        written.push_back(std::string(sound.path) + ".wav");
    }
    for (const auto& sprite : Sprites()) {
        const fs::path file = root / (sprite.path + ".png");
        fs::create_directories(file.parent_path(), ec);
        std::string error;
        // The canvas is a temporary that is released after saving, so only one lone sprite is held
        // in memory at a time.
        if (!sprite.make().SavePng(file, &error))
            return Fail("cannot write " + file.string() + ": " + error);
        written.push_back(sprite.path + ".png");
    }
    for (const auto& atlas : AllAtlases()) {
        std::string error;
        if (!WriteAtlas(atlas, root, &error))
            return Fail("cannot write the atlas " + atlas.path + ": " + error);
        // Each atlas counts as two files, and both are recorded only after WriteAtlas() has
        // reported success.
        written.push_back(atlas.path + ".png");
        written.push_back(atlas.path + ".atlas.json");
    }
    // Written last: the build treats it as the sign that everything is there.
    std::ofstream manifest(root / "manifest.txt", std::ios::trunc);
    for (const auto& w : written) manifest << w << '\n';
    if (!manifest) return Fail("cannot write the manifest");
    return 0;
}
