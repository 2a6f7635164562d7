/*
 * Draws item icons, ball skins, cards and puzzle scenes from shapes and gradients, and lists them
 * under the names they are stored by. BallSkins and Atlases at the end pair each name with a
 * callable instead of a finished canvas, so a caller can draw pictures one by one. Within a
 * drawing, parts are painted back to front, so moving a Fill changes what covers what. Icons are
 * laid out on a scalable grid, while skins, cards and scenes use fixed pixel coordinates.
 */
#include "Pictures.h"

#include <cmath>
#include <cstdint>

namespace AssetGen {
namespace {

constexpr float kPi = 3.14159265358979f;
const Rgba kWhite = Hex(0xFFFFFF);

// k is the share of brightness kept, so 0.6 is lighter than 0.45. In Lighter, k runs the other
// way: it is how far to move towards white.
Rgba Darker(Rgba c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
Rgba Lighter(Rgba c, float k) {
    // kWhite is opaque, so a translucent colour also gains alpha: 0.5 with k = 0.3 becomes 0.65.
    return Lerp(c, kWhite, k);
}

// A polygon of 48 sides, because Fill needs distances in pixels and a circle stretched along one
// axis would not give them. At a radius of 66 the flat sides miss the true curve by about 0.14 px.
Sdf Ellipse(P2 c, float rx, float ry) {
    std::vector<P2> pts;
    for (int i = 0; i < 48; ++i) {
        const float a = float(i) * 2 * kPi / 48;
        pts.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    return Polygon(pts);
}

/// A small fixed-seed generator, so scattered details land in the same place on every run.
struct Lcg {
    std::uint32_t state;
    float Next() {
        // Unsigned arithmetic wraps at 32 bits, which serves as the generator's modulus.
        state = state * 1664525u + 1013904223u;
        // Drops the low 8 bits, the weakest in this kind of generator. The remaining 24 fit a
        // float exactly, so the result can be 0 but stays below 1.
        return float(state >> 8) / float(1u << 24);
    }
};

// ---------------------------------------------------------------- item icons
// Drawn on a 128-unit design grid scaled to the icon's size.

struct Grid {
    // Scales points and lengths alike: at size 64, k is 0.5, so g(64, 64) is the centre (32, 32)
    // and g(10) is 5 pixels. A bare number passed next to these would not scale with the icon.
    float k;
    P2 operator()(float x, float y) const { return {x * k, y * k}; }
    float operator()(float v) const { return v * k; }
};

Canvas CashIcon(int size) {
    Canvas c(size, size);
    const Grid g{float(size) / 128};
    const Rgba green = Hex(0x52B788);
    c.Fill(RoundedBox(g(64, 64), {g(60), g(40)}, g(10)), Darker(green, 0.6f));
    // Five units smaller on each side than the box beneath, which leaves a dark border of that
    // width.
    c.Fill(RoundedBox(g(64, 64), {g(55), g(35)}, g(7)),
           Vertical(Lighter(green, 0.3f), green, g(30), g(98)));
    c.Fill(Ring(g(64, 64), g(20), g(2)), Lighter(green, 0.6f));
    // A 5 x 7 glyph at cell 4 is 20 x 28 units, which fits the 36-unit opening of the ring.
    c.Fill(Canvas::TextShape("$", g(64, 64), g(4)), Darker(green, 0.45f));
    for (P2 p : {P2{20, 44}, P2{108, 44}, P2{20, 84}, P2{108, 84}})
        c.Fill(Circle(g(p.x, p.y), g(5)), Lighter(green, 0.5f));
    return c;
}

Canvas CoinIcon(int size) {
    Canvas c(size, size);
    const Grid g{float(size) / 128};
    const Rgba gold = Hex(0xFFC300);
    c.Fill(Circle(g(64, 64), g(60)), Darker(gold, 0.7f));
    c.Fill(Circle(g(64, 64), g(53)), Vertical(Lighter(gold, 0.35f), gold, g(10), g(118)));
    c.Fill(Ring(g(64, 64), g(38), g(3.5f)), Darker(gold, 0.8f));
    // The centre sits 2 units low because a five-pointed star reaches its full 22 upwards but only
    // about 18 downwards; the shift balances it inside the ring.
    c.Fill(Star(g(64, 66), g(22), g(9)), Darker(gold, 0.82f));
    c.Fill(Circle(g(46, 42), g(8)), Hex(0xFFFFFF, 0.7f));
    return c;
}

// Shared by GemIcon and DiamondMotif. GemFacets repeats several of these coordinates, so a change
// here needs the same change there.
std::vector<P2> GemOutline(const Grid& g) {
    return {g(36, 34), g(92, 34), g(114, 56), g(64, 110), g(14, 56)};
}

// `width` is a capsule radius in pixels, so the lines are twice as thick, and callers scale it
// themselves. The lines are translucent, so places where they cross come out brighter.
void GemFacets(Canvas& c, const Grid& g, float width) {
    const Rgba line = Hex(0xFFFFFF, 0.55f);
    c.Fill(Capsule(g(16, 56), g(112, 56), width), line);
    // The first entry spells out std::pair so that the element type can be deduced for the bare
    // braces after it.
    for (auto [a, b] : {std::pair{P2{36, 34}, P2{50, 56}},
                        {P2{50, 56}, P2{64, 108}},
                        {P2{92, 34}, P2{78, 56}},
                        {P2{78, 56}, P2{64, 108}},
                        {P2{64, 34}, P2{50, 56}},
                        {P2{64, 34}, P2{78, 56}}})
        c.Fill(Capsule(g(a.x, a.y), g(b.x, b.y), width), line);
}

Canvas GemIcon(int size) {
    Canvas c(size, size);
    const Grid g{float(size) / 128};
    const Sdf gem = Polygon(GemOutline(g));
    // The outline is the same shape grown by 4 units and painted first; the gem then covers all
    // but its edge.
    c.Fill(Offset(gem, g(4)), Hex(0x0B5A73));
    c.Fill(gem, Vertical(Hex(0xA2F0FF), Hex(0x1FA3C9), g(34), g(110)));
    GemFacets(c, g, g(1.4f));
    return c;
}

Canvas EnergyIcon(int size) {
    Canvas c(size, size);
    const Grid g{float(size) / 128};
    // The tips at 8 and 120 leave 8 units of margin, enough for the 5-unit outline to stay on the
    // canvas.
    const Sdf bolt =
        Polygon({g(76, 8), g(28, 70), g(60, 70), g(48, 120), g(100, 52), g(68, 52), g(86, 8)});
    c.Fill(Offset(bolt, g(5)), Hex(0xB85C00));
    c.Fill(bolt, Vertical(Hex(0xFFF3B0), Hex(0xFFB703), g(8), g(120)));
    return c;
}

Canvas PieceIcon(int size) {
    Canvas c(size, size);
    const Grid g{float(size) / 128};
    // The body gets round tabs at the top and right, then notches at the bottom and left.
    Sdf piece = Union(RoundedBox(g(60, 70), {g(36), g(36)}, g(6)), Circle(g(60, 28), g(14)));
    piece = Union(piece, Circle(g(102, 70), g(14)));
    piece = Subtract(piece, Circle(g(60, 108), g(12)));
    piece = Subtract(piece, Circle(g(22, 70), g(12)));
    // Growing the piece also narrows its notches, from radius 12 to 8, so the dark rim continues
    // around the inside of them.
    c.Fill(Offset(piece, g(4)), Hex(0x5A189A));
    c.Fill(piece, Vertical(Hex(0xE0AAFF), Hex(0x9D4EDD), g(14), g(108)));
    c.Fill(Circle(g(44, 52), g(7)), Hex(0xFFFFFF, 0.6f));
    return c;
}

/// The icon of a reward list: the big icon over a burst of rays.
Canvas RewardIcon(const std::function<Canvas(int)>& icon) {
    Canvas c(128, 128);
    const P2 centre{64, 64};
    // Twelve rays start 30 degrees apart and are 15 wide, so the gaps match the rays. Their length
    // of 70 exceeds the half width of 64, so they run off the sides.
    for (int i = 0; i < 12; ++i) {
        const float a0 = float(i) * 2 * kPi / 12, a1 = a0 + kPi / 12;
        c.Fill(Polygon({centre,
                        {64 + 70 * std::cos(a0), 64 + 70 * std::sin(a0)},
                        {64 + 70 * std::cos(a1), 64 + 70 * std::sin(a1)}}),
               Radial(Hex(0xFFD166, 0.95f), Hex(0xFFD166, 0.1f), centre, 64));
    }
    c.Fill(Circle(centre, 50), Radial(Hex(0xFFFFFF, 0.85f), Hex(0xFFFFFF, 0), centre, 50));
    // The icon is drawn anew at 96 pixels instead of being shrunk, and (128 - 96) / 2 = 16 centres
    // it.
    c.Draw(icon(96), 16, 16);
    return c;
}

// ---------------------------------------------------------------- ball skins (64 px)

Canvas SkinBase(Rgba rim, const Paint& fill) {
    // The ball leaves 2 px clear around it, and the rim shows as the 3 px between radius 30 and
    // 27. Patterns that could pass radius 27 must be cut to it, or they paint over the rim.
    Canvas c(64, 64);
    c.Fill(Circle({32, 32}, 30), rim);
    c.Fill(Circle({32, 32}, 27), fill);
    return c;
}

// Called last by each skin, so the highlight lies over the pattern.
void SkinShine(Canvas& c) {
    c.Fill(Circle({23, 21}, 6.5f), Hex(0xFFFFFF, 0.75f));
}

Canvas ClassicSkin() {
    Canvas c = SkinBase(Hex(0x3E4C5E), Vertical(kWhite, Hex(0xB9C7D6), 6, 58));
    SkinShine(c);
    return c;
}

Canvas FireSkin() {
    Canvas c = SkinBase(Hex(0x9D0208), Vertical(Hex(0xFFBA08), Hex(0xDC2F02), 6, 58));
    const Sdf inside = Circle({32, 32}, 27);
    // The flame's lower corners lie about 32 px from the centre, past the fill's 27, so the
    // intersection trims them.
    c.Fill(
        Intersect(inside,
                  Polygon({{14, 58}, {20, 30}, {28, 42}, {34, 18}, {42, 40}, {48, 28}, {52, 58}})),
        Hex(0xFFE066, 0.8f));
    SkinShine(c);
    return c;
}

Canvas OceanSkin() {
    Canvas c = SkinBase(Hex(0x023E8A), Vertical(Hex(0x48CAE4), Hex(0x0077B6), 6, 58));
    const Sdf inside = Circle({32, 32}, 27);
    // The ring's centre lies below the ball, so just the top of its arc shows, at y = 78 - 38 =
    // 40. The second wave peaks at 52.
    c.Fill(Intersect(inside, Ring({32, 78}, 38, 3.5f)), Hex(0xFFFFFF, 0.75f));
    c.Fill(Intersect(inside, Ring({32, 90}, 38, 2.5f)), Hex(0xFFFFFF, 0.5f));
    SkinShine(c);
    return c;
}

Canvas LeafSkin() {
    Canvas c = SkinBase(Hex(0x2D6A4F), Vertical(Hex(0x95D5B2), Hex(0x40916C), 6, 58));
    const Rgba vein = Hex(0xD8F3DC, 0.85f);
    // The ends are about 23 px from the centre, so with the radius of 2 the vein stays inside the
    // fill and needs no cutting.
    c.Fill(Capsule({16, 48}, {48, 16}, 2), vein);
    c.Fill(Capsule({26, 38}, {22, 26}, 1.5f), vein);
    c.Fill(Capsule({34, 30}, {44, 34}, 1.5f), vein);
    c.Fill(Capsule({30, 34}, {38, 44}, 1.5f), vein);
    SkinShine(c);
    return c;
}

Canvas GoldSkin() {
    Canvas c = SkinBase(Hex(0xB07D12), Vertical(Hex(0xFFE066), Hex(0xF4A300), 6, 58));
    c.Fill(Star({32, 34}, 14, 6), Hex(0xFFFFFF, 0.85f));
    SkinShine(c);
    return c;
}

Canvas GalaxySkin() {
    Canvas c = SkinBase(Hex(0x240046), Radial(Hex(0x9D4EDD), Hex(0x3C096C), {26, 26}, 32));
    Lcg rng{7};
    for (int i = 0; i < 9; ++i) {
        // The distance runs from 6 to 24 and a dot's radius stays below 2.5, so dots keep within
        // the fill's radius of 27.
        const float a = rng.Next() * 2 * kPi, r = 6 + rng.Next() * 18;
        c.Fill(Circle({32 + r * std::cos(a), 32 + r * std::sin(a)}, 1 + rng.Next() * 1.5f),
               Hex(0xFFFFFF, 0.9f));
    }
    c.Fill(Star({40, 40}, 5, 2, 4), kWhite);
    SkinShine(c);
    return c;
}

// ---------------------------------------------------------------- graph pictures (256 px)

Canvas Card(std::uint32_t top, std::uint32_t bottom, const std::function<void(Canvas&)>& motif) {
    Canvas c(256, 256);
    c.Fill(RoundedBox({128, 128}, {126, 126}, 30), Hex(0x1D3557));
    c.Fill(RoundedBox({128, 128}, {120, 120}, 26), kWhite);
    c.Fill(RoundedBox({128, 128}, {110, 110}, 20), Vertical(Hex(top), Hex(bottom), 18, 238));
    motif(c);
    return c;
}

void SunMotif(Canvas& c) {
    for (int i = 0; i < 12; ++i) {
        // Rays begin at 66 with round ends of radius 7, so they start 59 px from the centre and
        // leave a 3 px gap around the disc of 56.
        const float a = float(i) * 2 * kPi / 12;
        c.Fill(Capsule({128 + 66 * std::cos(a), 128 + 66 * std::sin(a)},
                       {128 + 92 * std::cos(a), 128 + 92 * std::sin(a)}, 7),
               Hex(0xFFB703));
    }
    c.Fill(Circle({128, 128}, 56), Hex(0xFB8500));
    // The gradient's centre is up and to the left of the disc's, so the light seems to come from
    // there.
    c.Fill(Circle({128, 128}, 51), Radial(Hex(0xFFE066), Hex(0xFFB703), {112, 112}, 60));
}

void MoonMotif(Canvas& c) {
    // The crescent is what remains after a smaller circle, shifted up and right, is cut away. The
    // gradient covers its full height, 128 - 64 to 128 + 64.
    c.Fill(Subtract(Circle({118, 128}, 64), Circle({152, 106}, 56)),
           Vertical(Hex(0xFFF3B0), Hex(0xFFD166), 64, 192));
    for (auto [x, y, r] : {std::tuple{180.f, 72.f, 14.f},
                           {196.f, 150.f, 9.f},
                           {72.f, 198.f, 8.f},
                           {176.f, 200.f, 11.f},
                           {60.f, 60.f, 6.f}})
        c.Fill(Star({x, y}, r, r * 0.42f), Hex(0xFFF3B0));
}

void RocketMotif(Canvas& c) {
    // Flame and fins come before the body, which then hides the edges where they join it.
    c.Fill(Polygon({{110, 186}, {146, 186}, {128, 238}}),
           Vertical(Hex(0xFFE066), Hex(0xF3722C), 186, 238));
    c.Fill(Polygon({{98, 146}, {70, 196}, {100, 186}}), Hex(0xE63946));
    c.Fill(Polygon({{158, 146}, {186, 196}, {156, 186}}), Hex(0xE63946));
    // The nose is as wide at its base as the hull, 98 to 158. Joining the two before the Offset
    // gives one outline with no line between them.
    const Sdf body =
        Union(RoundedBox({128, 136}, {30, 54}, 24), Polygon({{128, 34}, {158, 100}, {98, 100}}));
    c.Fill(Offset(body, 3), Hex(0x1D3557));
    c.Fill(body, Vertical(kWhite, Hex(0xCED4DA), 34, 190));
    c.Fill(Circle({128, 116}, 17), Hex(0x1D3557));
    c.Fill(Circle({128, 116}, 13), Vertical(Hex(0x90E0EF), Hex(0x0096C7), 103, 129));
}

void FishMotif(Canvas& c) {
    for (auto [x, y, r] : {std::tuple{56.f, 64.f, 9.f}, {78.f, 42.f, 6.f}, {200.f, 52.f, 7.f}})
        c.Fill(Ring({x, y}, r, 1.8f), Hex(0xFFFFFF, 0.8f));
    // The tail starts at x = 172, while the body reaches 182, so the body painted next covers the
    // joint.
    c.Fill(Polygon({{172, 128}, {226, 88}, {226, 168}}), Hex(0xF3722C));
    const Sdf body = Ellipse({116, 128}, 66, 44);
    c.Fill(body, Vertical(Hex(0xFFD166), Hex(0xFB8500), 84, 172));
    // The stripes are taller than the body, and the intersection gives them its curved ends.
    c.Fill(Intersect(body, Capsule({104, 80}, {104, 176}, 7)), Hex(0xFFFFFF, 0.7f));
    c.Fill(Intersect(body, Capsule({140, 80}, {140, 176}, 6)), Hex(0xFFFFFF, 0.7f));
    c.Fill(Circle({78, 116}, 10), kWhite);
    c.Fill(Circle({76, 116}, 5), Hex(0x1D3557));
}

void FlowerMotif(Canvas& c) {
    c.Fill(Capsule({128, 150}, {128, 228}, 6), Hex(0x2D6A4F));
    c.Fill(Polygon({{128, 200}, {176, 172}, {150, 206}}), Hex(0x40916C));
    for (int i = 0; i < 6; ++i) {
        // The quarter turn back puts the first petal at the top.
        const float a = float(i) * 2 * kPi / 6 - kPi / 2;
        // Neighbouring centres are 40 px apart and the radius is 30, so petals overlap. Rim and
        // fill are painted petal by petal, which lets a later rim show across the petal before it.
        c.Fill(Circle({128 + 40 * std::cos(a), 108 + 40 * std::sin(a)}, 30), Hex(0xD6336C));
        c.Fill(Circle({128 + 40 * std::cos(a), 108 + 40 * std::sin(a)}, 26), Hex(0xFF70A6));
    }
    c.Fill(Circle({128, 108}, 24), Radial(Hex(0xFFE066), Hex(0xFFB703), {122, 102}, 26));
}

void CrownMotif(Canvas& c) {
    const Sdf crown =
        Polygon({{56, 184}, {56, 86}, {92, 126}, {128, 64}, {164, 126}, {200, 86}, {200, 184}});
    c.Fill(Offset(crown, 4), Hex(0x6A040F));
    c.Fill(crown, Vertical(Hex(0xFFE066), Hex(0xF4A300), 64, 184));
    for (P2 tip : {P2{56, 84}, P2{128, 60}, P2{200, 84}}) c.Fill(Circle(tip, 10), Hex(0xFFE066));
    // The band spans 56 to 200, the same as the crown's base.
    c.Fill(RoundedBox({128, 176}, {72, 10}, 4), Hex(0xE09F3E));
    const std::uint32_t jewels[] = {0xE63946, 0x3A86FF, 0x2DC653};
    for (int i = 0; i < 3; ++i) c.Fill(Circle({92 + 36 * float(i), 148}, 10), Hex(jewels[i]));
}

void HeartMotif(Canvas& c) {
    // The triangle's upper corners, at 58 and 198, nearly touch the edges of the two circles at
    // that height, so the sides run on without a visible step.
    const Sdf heart = Union(Union(Circle({96, 106}, 42), Circle({160, 106}, 42)),
                            Polygon({{58, 122}, {198, 122}, {128, 204}}));
    c.Fill(Offset(heart, 4), Hex(0x800F2F));
    c.Fill(heart, Vertical(Hex(0xFF4D6D), Hex(0xC9184A), 64, 204));
    c.Fill(Circle({90, 92}, 13), Hex(0xFFFFFF, 0.6f));
}

void DiamondMotif(Canvas& c) {
    // The 128-unit grid at 1.6 needs 204.8 pixels, hence the 205 px canvas.
    const Grid g{1.6f};
    Canvas gem(205, 205);
    const Sdf shape = Polygon(GemOutline(g));
    gem.Fill(Offset(shape, 5), Hex(0x0B5A73));
    gem.Fill(shape, Vertical(Hex(0xCAF0F8), Hex(0x00B4D8), g(34), g(110)));
    GemFacets(gem, g, 2.2f);
    // Grid can scale but not shift, so the gem is placed by copying its canvas. Its middle is at
    // 64 * 1.6 = 102.4, which the 102 moves to the card's centre line.
    c.Draw(gem, 128 - 102, 128 - 96);
}

// ---------------------------------------------------------------- puzzle pictures (256 px)

/// A full-bleed picture with a faint 4 x 4 grid of puzzle cuts over it.
Canvas Scene(const std::function<void(Canvas&)>& paint) {
    Canvas c(256, 256);
    paint(c);
    const Rgba cut = Hex(0xFFFFFF, 0.22f);
    // Cuts every 64 px make the 4 x 4 pieces. The lines run 2 px past the canvas so that their
    // round ends stay out of sight.
    for (float at : {64.f, 128.f, 192.f}) {
        c.Fill(Capsule({at, -2}, {at, 258}, 0.8f), cut);
        c.Fill(Capsule({-2, at}, {258, at}, 0.8f), cut);
    }
    return c;
}

// Reaches 12 px past a 256 px canvas on each side, so the border pixels get full coverage and no
// soft edge.
const Sdf kAll = RoundedBox({128, 128}, {140, 140}, 0);

void Meadow(Canvas& c) {
    c.Fill(kAll, Vertical(Hex(0x8ECAE6), Hex(0xE0F7FF), 0, 200));
    c.Fill(Circle({196, 62}, 44), Radial(Hex(0xFFF3B0, 0.8f), Hex(0xFFF3B0, 0), {196, 62}, 44));
    c.Fill(Circle({196, 62}, 26), Hex(0xFFD166));
    c.Fill(Union(Union(Circle({58, 62}, 16), Circle({78, 54}, 20)), Circle({98, 64}, 14)),
           Hex(0xFFFFFF, 0.95f));
    // Hills are the tops of big circles centred below the canvas: this one peaks at 330 - 160 =
    // 170, the next at 180.
    c.Fill(Circle({60, 330}, 160), Hex(0x52B788));
    c.Fill(Circle({220, 350}, 170), Hex(0x40916C));
    Lcg rng{3};
    for (int i = 0; i < 14; ++i) {
        // Braces evaluate left to right, so x takes the first number and y the second. From y =
        // 200 down the two hills fill the whole width, so the flowers land on grass.
        const P2 p{rng.Next() * 240 + 8, 200 + rng.Next() * 50};
        c.Fill(Circle(p, 4), Hex(i % 2 ? 0xFF70A6 : 0xFFE066));
    }
}

void StarryNight(Canvas& c) {
    c.Fill(kAll, Vertical(Hex(0x03045E), Hex(0x3A0CA3), 0, 256));
    Lcg rng{11};
    // Stars stay above y = 170 and the hills peak at 190. The moon comes later, so it covers stars
    // behind it.
    for (int i = 0; i < 40; ++i) {
        const P2 p{rng.Next() * 256, rng.Next() * 170};
        c.Fill(Circle(p, 0.8f + rng.Next() * 1.4f), Hex(0xFFFFFF, 0.6f + rng.Next() * 0.4f));
    }
    c.Fill(Subtract(Circle({70, 70}, 34), Circle({88, 58}, 30)), Hex(0xFFF3B0));
    c.Fill(Star({190, 60}, 12, 5), Hex(0xFFF3B0));
    c.Fill(Circle({40, 340}, 150), Hex(0x10002B));
    c.Fill(Circle({220, 350}, 160), Hex(0x240046));
}

void CoralReef(Canvas& c) {
    c.Fill(kAll, Vertical(Hex(0x48CAE4), Hex(0x023E8A), 0, 256));
    for (int i = 0; i < 3; ++i) {
        const float x = 40 + 80 * float(i);
        // A slanted shaft of light at 8 percent white, which lets the water gradient show through.
        c.Fill(Polygon({{x, 0}, {x + 24, 0}, {x + 60, 200}, {x + 20, 200}}), Hex(0xFFFFFF, 0.08f));
    }
    // So large a circle gives an almost flat sea floor, at 220 in the middle and about 243 at the
    // sides.
    c.Fill(Circle({128, 590}, 370), Hex(0xF4D58D));
    for (auto [x, colour] : {std::pair{50.f, 0xFF6B6B}, {128.f, 0xF77F00}, {206.f, 0xFF70A6}}) {
        const Rgba col = Hex(std::uint32_t(colour));
        c.Fill(Capsule({x, 236}, {x, 170}, 7), col);
        c.Fill(Capsule({x, 200}, {x - 22, 168}, 6), col);
        c.Fill(Capsule({x, 190}, {x + 20, 160}, 6), col);
    }
    for (auto [x, y] : {std::pair{90.f, 90.f}, {170.f, 120.f}}) {
        // The tail lies to the right of the body and the eye to the left, so the fish face left.
        // The body covers the tail's tip.
        c.Fill(Polygon({{x + 20, y}, {x + 36, y - 12}, {x + 36, y + 12}}), Hex(0xFFB703));
        c.Fill(Ellipse({x, y}, 24, 14), Hex(0xFFD166));
        c.Fill(Circle({x - 12, y - 3}, 3), Hex(0x1D3557));
    }
    c.Fill(Ring({200, 60}, 6, 1.5f), Hex(0xFFFFFF, 0.8f));
    c.Fill(Ring({214, 36}, 4, 1.2f), Hex(0xFFFFFF, 0.8f));
}

void SnowyPeak(Canvas& c) {
    c.Fill(kAll, Vertical(Hex(0xCAF0F8), Hex(0x90E0EF), 0, 256));
    // The further peak is painted first so that the nearer one overlaps it.
    c.Fill(Polygon({{120, 256}, {204, 110}, {300, 256}}), Hex(0x495057));
    c.Fill(Polygon({{-20, 256}, {116, 56}, {262, 256}}),
           Vertical(Hex(0x6C757D), Hex(0x343A40), 56, 256));
    // Each snow cap repeats its peak's top point, (116, 56) here and (204, 110) next, so a peak
    // and its cap have to be moved together.
    c.Fill(Polygon({{116, 56}, {150, 106}, {132, 98}, {118, 112}, {102, 96}, {86, 104}}), kWhite);
    c.Fill(Polygon({{204, 110}, {226, 146}, {210, 140}, {196, 150}, {186, 138}}), kWhite);
    for (float x : {20.f, 48.f, 200.f, 232.f}) {
        // The two triangles overlap between y = 214 and 240, and the lighter lower one covers the
        // base of the upper.
        c.Fill(Polygon({{x, 196}, {x + 16, 240}, {x - 16, 240}}), Hex(0x1B4332));
        c.Fill(Polygon({{x, 214}, {x + 20, 256}, {x - 20, 256}}), Hex(0x2D6A4F));
    }
}

void DesertDunes(Canvas& c) {
    c.Fill(kAll, Vertical(Hex(0xFFB703), Hex(0xFFE8A3), 0, 200));
    c.Fill(Circle({70, 70}, 30), Hex(0xFFF3B0));
    c.Fill(Circle({60, 390}, 200), Hex(0xE9A23B));
    c.Fill(Circle({220, 420}, 200), Hex(0xD68C45));
    const Rgba cactus = Hex(0x2D6A4F);
    c.Fill(Capsule({184, 146}, {184, 224}, 9), cactus);
    // An arm is two capsules that share an end point; their round ends fill the elbow.
    c.Fill(Capsule({184, 186}, {204, 186}, 7), cactus);
    c.Fill(Capsule({204, 186}, {204, 162}, 7), cactus);
    c.Fill(Capsule({184, 196}, {166, 196}, 6), cactus);
    c.Fill(Capsule({166, 196}, {166, 178}, 6), cactus);
}

void AutumnForest(Canvas& c) {
    c.Fill(kAll, Vertical(Hex(0xFFE5B4), Hex(0xFFCB8E), 0, 200));
    // The box runs past the sides and the bottom, so just its top edge, at y = 206, is seen.
    c.Fill(RoundedBox({128, 236}, {140, 30}, 0), Hex(0x8D6E63));
    const struct {
        float x, y, r;
        std::uint32_t colour;
    } trees[] = {{40, 120, 40, 0xE76F51},
                 {110, 96, 48, 0xF4A261},
                 {184, 118, 42, 0xD62828},
                 {236, 100, 38, 0xE9C46A}};
    // Trees are painted in table order, so a crown can overlap the tree before it: the second
    // reaches x = 158 and the third starts at 142. The crown hides the top of its own trunk.
    for (const auto& t : trees) {
        c.Fill(Capsule({t.x, t.y}, {t.x, 222}, 6), Hex(0x5D4037));
        c.Fill(Circle({t.x, t.y}, t.r), Hex(t.colour));
        // The highlight is placed and sized by the crown's radius, so it scales with the tree.
        c.Fill(Circle({t.x - t.r * 0.35f, t.y - t.r * 0.35f}, t.r * 0.3f),
               Lighter(Hex(t.colour), 0.3f));
    }
    Lcg rng{19};
    for (int i = 0; i < 12; ++i)
        c.Fill(Circle({rng.Next() * 256, 214 + rng.Next() * 36}, 3.5f), Hex(0xE76F51));
}

}  // namespace

// The functions are listed without being called here; the strings are the paths the skins are
// known by.
std::vector<Picture> BallSkins() {
    return {{"BVB/Sprites/Balls/Classic", ClassicSkin}, {"BVB/Sprites/Balls/Fire", FireSkin},
            {"BVB/Sprites/Balls/Ocean", OceanSkin},     {"BVB/Sprites/Balls/Leaf", LeafSkin},
            {"BVB/Sprites/Balls/Gold", GoldSkin},       {"BVB/Sprites/Balls/Galaxy", GalaxySkin}};
}

std::vector<Atlas> Atlases() {
    std::vector<Atlas> out;

    Atlas items{"Common/Atlas/Items", {}};
    const struct {
        const char* name;
        Canvas (*draw)(int);
    } icons[] = {{"cash", CashIcon},
                 {"coin", CoinIcon},
                 {"gem", GemIcon},
                 {"energy", EnergyIcon},
                 {"piece", PieceIcon}};
    for (const auto& icon : icons) {
        const std::string base = std::string("item_") + icon.name;
        // The function pointer is copied into the lambda because `icon` and the table are gone
        // once Atlases returns; capturing by reference would leave it dangling. The coin yields
        // item_coin_small at 64 px, item_coin_big at 128 and item_coin_reward.
        items.sprites.push_back({base + "_small", [draw = icon.draw] { return draw(64); }});
        items.sprites.push_back({base + "_big", [draw = icon.draw] { return draw(128); }});
        items.sprites.push_back(
            {base + "_reward", [draw = icon.draw] { return RewardIcon(draw); }});
    }
    out.push_back(std::move(items));

    // One picture per bonus level, named by the level's id, and its grey version.
    Atlas graphs{"BVB/Atlas/Graphs", {}};
    const struct {
        int id;
        std::uint32_t top, bottom;
        void (*motif)(Canvas&);
    } cards[] = {{101, 0x8ECAE6, 0x219EBC, SunMotif},    {102, 0x14213D, 0x3A0CA3, MoonMotif},
                 {103, 0x7209B7, 0x3F37C9, RocketMotif}, {104, 0x90E0EF, 0x0077B6, FishMotif},
                 {105, 0xD8F3DC, 0x95D5B2, FlowerMotif}, {106, 0xE63946, 0x9D0208, CrownMotif},
                 {107, 0xFFC8DD, 0xFF8FAB, HeartMotif},  {108, 0x03045E, 0x0077B6, DiamondMotif}};
    for (const auto& card : cards) {
        // Copies the whole table row, for the same lifetime reason.
        auto make = [card] { return Card(card.top, card.bottom, card.motif); };
        const std::string name = "graph_" + std::to_string(card.id);
        graphs.sprites.push_back({name, make});
        // Holds its own copy of `make` and draws the card again before greying it, so
        // graph_101_gray does not depend on graph_101 having been drawn.
        graphs.sprites.push_back({name + "_gray", [make] { return make().Greyed(); }});
    }
    out.push_back(std::move(graphs));

    Atlas puzzles{"PuzzleTextures/Puzzles", {}};
    const struct {
        int id;
        void (*paint)(Canvas&);
    } scenes[] = {{120001, Meadow},    {120002, StarryNight}, {120003, CoralReef},
                  {120004, SnowyPeak}, {120005, DesertDunes}, {120006, AutumnForest}};
    // The scene painters fill a canvas they are given, so Scene supplies it and adds the cut lines
    // on top.
    for (const auto& scene : scenes)
        puzzles.sprites.push_back(
            {"puzzle_" + std::to_string(scene.id), [paint = scene.paint] { return Scene(paint); }});
    out.push_back(std::move(puzzles));
    return out;
}

}  // namespace AssetGen
