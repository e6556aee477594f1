/*
 * Turns a sprite name into a small vector picture on an ImGui draw list. DrawIcon looks the name
 * up in the kIcons table through Find, fills a Pen with the picture's centre, half size, turn and
 * colour, and hands it to the drawing function found. A name that matched by its beginning goes
 * through ToolDrawing first, which picks a variant by the full name. The drawing functions only
 * add shapes in the Pen's -1..1 coordinates, and a later shape covers an earlier one, so the order
 * of their lines matters. Nothing is kept from one call to the next.
 */
#include "app/desktop/icons.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace cb::desktop {

namespace {

// Places an icon's own coordinates, -1..1 across its box with y down, on the window: scaled to
// the box, turned about its centre. Every icon is drawn through it, so a turned picture (the
// spin wheel) turns its icon too.
struct Pen {
    // Borrowed for one drawing; the shapes are added to it in call order.
    ImDrawList* dl;
    // Half extents, because the icon coordinates run from -1 to 1: a 64 pixel wide box has hw =
    // 32, and u = 1 lands on its right edge when not turned.
    float cx, cy, hw, hh;  // centre and half extents in pixels
    // Cosine and sine of the angle, worked out once so that each point costs only a few
    // multiplications; 1 and 0 mean not turned.
    float c = 1, s = 0;    // the turn
    Color tint;            // the picture's colour; white keeps the icon's own body colour
    float alpha = 1;

    // Scales first and turns after, so a box that is not square keeps its shape while turning.
    // With y down a positive angle turns clockwise: at a quarter turn (c = 0, s = 1) the point u =
    // 1, v = 0 goes from the right of the centre to below it.
    [[nodiscard]] ImVec2 P(float u, float v) const {
        const float x = u * hw, y = v * hh;
        return {cx + c * x - s * y, cy + s * x + c * y};
    }
    // Lengths follow the smaller half extent, so a circle stays round and inside a box that is not
    // square.
    [[nodiscard]] float R(float r) const { return r * std::min(hw, hh); }
    // The icon's main colour: the picture's tint where the content gave one, else its own.
    [[nodiscard]] ImU32 Body(Color own) const {
        // White means "no tint". The small margin below 1 lets a nearly white picture keep the
        // icon's own colour too; one channel at 0.97 or less is enough to count as a tint.
        const bool plain = tint.r > 0.97f && tint.g > 0.97f && tint.b > 0.97f;
        Color b = plain ? own : tint;
        return Col(b);
    }
    // For the parts that keep their colour whatever the tint is. The colour's own transparency
    // multiplies with the picture's fade: a highlight of alpha 0.5 in a picture of alpha 0.5 is
    // drawn at 0.25.
    [[nodiscard]] ImU32 Col(Color k) const {
        return ImGui::ColorConvertFloat4ToU32(ImVec4(Clamp01(k.r), Clamp01(k.g), Clamp01(k.b),
                                                     Clamp01(k.a * alpha)));
    }
    // Never thinner than one pixel, so outlines survive at small sizes: in a 16 pixel icon a
    // thickness of 0.05 would be 0.4 pixels and becomes 1.
    [[nodiscard]] float Thick(float t) const { return std::max(1.f, R(t)); }

    // Takes two opposite corners but places all four through P, because a rectangle given to ImGui
    // by two corners could not turn with the icon.
    void Quad(float u0, float v0, float u1, float v1, ImU32 col) const {
        dl->AddQuadFilled(P(u0, v0), P(u1, v0), P(u1, v1), P(u0, v1), col);
    }
    // The line runs centred on the edge, so half of its thickness lies outside the given corners.
    void Frame(float u0, float v0, float u1, float v1, ImU32 col, float t) const {
        dl->AddQuad(P(u0, v0), P(u1, v0), P(u1, v1), P(u0, v1), col, Thick(t));
    }
    void Disc(float u, float v, float r, ImU32 col) const {
        dl->AddCircleFilled(P(u, v), R(r), col, 32);
    }
    void Ring(float u, float v, float r, ImU32 col, float t) const {
        dl->AddCircle(P(u, v), R(r), col, 32, Thick(t));
    }
    void Line(float u0, float v0, float u1, float v1, ImU32 col, float t) const {
        dl->AddLine(P(u0, v0), P(u1, v1), col, Thick(t));
    }
    void Tri(float u0, float v0, float u1, float v1, float u2, float v2, ImU32 col) const {
        dl->AddTriangleFilled(P(u0, v0), P(u1, v1), P(u2, v2), col);
    }
    // A convex outline given as (u, v) pairs.
    void Poly(std::initializer_list<float> uv, ImU32 col) const {
        // Room for 24 points. The loop below stops there, and it also drops a last number that has
        // no partner, so it never reads past the list.
        ImVec2 pts[24];
        int n = 0;
        for (auto it = uv.begin(); it + 1 < uv.end() && n < 24; it += 2) pts[n++] = P(*it, it[1]);
        dl->AddConvexPolyFilled(pts, n, col);
    }
};

// Slightly see-through, so a little of the body colour shows through the dark lines.
const Color kInk{0.12f, 0.11f, 0.10f, 0.9f};
// The colours from here on are defaults: passed to Body they give way to the picture's tint,
// passed to Col they stay as they are.
const Color kGold{0.96f, 0.76f, 0.18f, 1};
const Color kGoldDark{0.72f, 0.52f, 0.08f, 1};
const Color kSteel{0.74f, 0.77f, 0.82f, 1};
const Color kWood{0.55f, 0.36f, 0.19f, 1};
const Color kWhite{1, 1, 1, 1};
const Color kGreen{0.25f, 0.72f, 0.35f, 1};
const Color kRed{0.82f, 0.2f, 0.2f, 1};

// --- the icons ----------------------------------------------------------------------------------

void Coin(const Pen& p) {
    // Only the face takes the tint; the rims and the mark stay dark gold. The outer rim reaches
    // 0.9 plus half of 0.1, that is 0.95, so it stays inside the box.
    p.Disc(0, 0, 0.9f, p.Body(kGold));
    p.Ring(0, 0, 0.9f, p.Col(kGoldDark), 0.1f);
    p.Ring(0, 0, 0.62f, p.Col(kGoldDark), 0.07f);
    p.Line(0, -0.38f, 0, 0.38f, p.Col(kGoldDark), 0.12f);
}

void Coins(const Pen& p) {
    const ImU32 body = p.Body(kGold), edge = p.Col(kGoldDark);
    for (int i = 0; i < 3; ++i) {
        // Stacks from the bottom up at v = 0.55, 0.17 and -0.21. Each slab is 0.36 high on a step
        // of 0.38, which leaves a thin gap between them.
        const float v = 0.55f - 0.38f * i;
        p.Quad(-0.7f, v - 0.18f, 0.7f, v + 0.18f, body);
        p.Frame(-0.7f, v - 0.18f, 0.7f, v + 0.18f, edge, 0.05f);
    }
    // Drawn after the stack because it overlaps the top slab: the disc reaches down to v = -0.17,
    // the slab up to -0.39.
    p.Disc(0.35f, -0.55f, 0.38f, body);
    p.Ring(0.35f, -0.55f, 0.38f, edge, 0.06f);
}

void Bag(const Pen& p) {
    const ImU32 body = p.Body({0.62f, 0.45f, 0.26f, 1}), ink = p.Col(kInk);
    // The sack without its neck. The neck is the triangle below, standing on the same top edge, so
    // the two join without a gap.
    p.Poly({-0.55f, -0.35f, 0.55f, -0.35f, 0.85f, 0.55f, 0.6f, 0.9f, -0.6f, 0.9f, -0.85f, 0.55f},
           body);
    p.Tri(-0.35f, -0.35f, 0, -0.7f, 0.35f, -0.35f, body);
    p.Line(-0.45f, -0.42f, 0.45f, -0.42f, ink, 0.08f);  // the tie
    p.Line(-0.3f, 0.35f, 0.3f, 0.35f, p.Col(kGold), 0.1f);
}

void Hand(const Pen& p) {
    const ImU32 body = p.Body({0.96f, 0.8f, 0.64f, 1}), ink = p.Col(kInk);
    p.Quad(-0.5f, -0.05f, 0.45f, 0.8f, body);  // palm
    for (int f = 0; f < 4; ++f) {
        // Fingers start at u = -0.42, -0.18, 0.06 and 0.3, each 0.18 wide with 0.06 between them.
        // The two outer ones are 0.15 shorter, and all end at v = 0, just inside the palm, so no
        // seam shows.
        const float u = -0.42f + f * 0.24f;
        p.Quad(u, -0.75f + (f == 0 || f == 3 ? 0.15f : 0), u + 0.18f, 0.0f, body);
    }
    p.Poly({-0.5f, 0.15f, -0.85f, -0.2f, -0.72f, -0.32f, -0.4f, 0.0f}, body);  // thumb
    // Outlines the palm alone and comes last, so its top line crosses the roots of the fingers.
    p.Frame(-0.5f, -0.05f, 0.45f, 0.8f, ink, 0.04f);
}

void Energy(const Pen& p) {
    // A lightning bolt is not convex, so it cannot be one Poly. Two triangles, one pointing up and
    // one down, overlap between v = -0.1 and 0.1 and read as one shape.
    p.Poly({0.15f, -0.9f, -0.55f, 0.1f, 0.2f, 0.1f}, p.Body({1, 0.85f, 0.15f, 1}));
    p.Poly({-0.2f, -0.1f, 0.55f, -0.1f, -0.15f, 0.9f}, p.Body({1, 0.85f, 0.15f, 1}));
}

void Shovel(const Pen& p) {
    // Handle and grip use Col and stay wooden; only the blade is drawn with Body and follows the
    // tint. RustyShovel and GoldenShovel repeat these coordinates, so a change of shape here has
    // to be made there as well.
    p.Line(-0.55f, -0.75f, 0.25f, 0.15f, p.Col(kWood), 0.13f);               // handle
    p.Line(-0.75f, -0.6f, -0.4f, -0.9f, p.Col(kWood), 0.13f);                // grip
    p.Poly({0.1f, 0.05f, 0.4f, -0.15f, 0.9f, 0.5f, 0.55f, 0.9f}, p.Body(kSteel));  // blade
}

// The shop's three shovels by their blade: rusty (pitted brown), steel, gold.
void RustyShovel(const Pen& p) {
    p.Line(-0.55f, -0.75f, 0.25f, 0.15f, p.Col(kWood), 0.13f);
    p.Line(-0.75f, -0.6f, -0.4f, -0.9f, p.Col(kWood), 0.13f);
    p.Poly({0.1f, 0.05f, 0.4f, -0.15f, 0.9f, 0.5f, 0.55f, 0.9f}, p.Body({0.6f, 0.3f, 0.13f, 1}));
    // The pits keep their colour under a tint, so the blade still reads as pitted when the picture
    // is coloured.
    const ImU32 pit = p.Col({0.35f, 0.16f, 0.07f, 1});
    p.Disc(0.45f, 0.3f, 0.07f, pit);
    p.Disc(0.62f, 0.58f, 0.06f, pit);
    p.Disc(0.35f, 0.55f, 0.05f, pit);
}
void GoldenShovel(const Pen& p) {
    p.Line(-0.55f, -0.75f, 0.25f, 0.15f, p.Col({0.3f, 0.18f, 0.08f, 1}), 0.13f);
    p.Line(-0.75f, -0.6f, -0.4f, -0.9f, p.Col(kGold), 0.13f);
    // Blade in Body, grip in fixed gold: under a tint the blade changes and the grip does not.
    p.Poly({0.1f, 0.05f, 0.4f, -0.15f, 0.9f, 0.5f, 0.55f, 0.9f}, p.Body(kGold));
    p.Line(0.3f, 0.05f, 0.7f, 0.6f, p.Col({1, 1, 0.8f, 1}), 0.05f);  // its shine
}

void Drill(const Pen& p) {
    // Motor and grip share the body colour and take the tint together; the chuck and the bit keep
    // theirs.
    const ImU32 body = p.Body({0.92f, 0.5f, 0.12f, 1}), steel = p.Col(kSteel);
    p.Quad(-0.8f, -0.45f, 0.25f, 0.05f, body);                 // motor
    p.Quad(-0.45f, 0.05f, -0.15f, 0.8f, body);                 // grip
    p.Quad(0.25f, -0.32f, 0.45f, -0.08f, p.Col(kInk));         // chuck
    p.Tri(0.45f, -0.3f, 0.95f, -0.2f, 0.45f, -0.1f, steel);    // bit
    p.Line(0.55f, -0.27f, 0.65f, -0.13f, p.Col(kInk), 0.04f);
}

// The shop's three drills: a hand drill (a crank brace), the power drill, a diamond drill.
void HandDrill(const Pen& p) {
    // Here the wooden parts take the tint, the crank's handle and the head, while shaft, crank and
    // bit stay steel.
    const ImU32 wood = p.Body(kWood), steel = p.Col(kSteel);
    p.Line(-0.2f, -0.85f, -0.2f, 0.55f, steel, 0.08f);      // the shaft
    p.Line(-0.2f, -0.25f, 0.45f, -0.25f, steel, 0.08f);     // the crank
    p.Line(0.45f, -0.25f, 0.45f, 0.15f, steel, 0.08f);
    p.Quad(0.35f, 0.1f, 0.55f, 0.4f, wood);                 // its handle
    p.Quad(-0.45f, -0.95f, 0.05f, -0.75f, wood);            // the head
    p.Tri(-0.3f, 0.55f, -0.1f, 0.55f, -0.2f, 0.95f, steel);  // the bit
}
void DiamondDrill(const Pen& p) {
    const ImU32 body = p.Body({0.2f, 0.35f, 0.7f, 1});
    // Motor, grip, chuck and bit have the same outlines as in Drill; the colours and the small
    // diamond on the motor tell the two apart.
    p.Quad(-0.8f, -0.45f, 0.25f, 0.05f, body);
    p.Quad(-0.45f, 0.05f, -0.15f, 0.8f, body);
    p.Quad(0.25f, -0.32f, 0.45f, -0.08f, p.Col(kInk));
    p.Tri(0.45f, -0.3f, 0.95f, -0.2f, 0.45f, -0.1f, p.Col({0.75f, 0.95f, 1, 1}));  // the bit
    p.Poly({-0.45f, -0.2f, -0.3f, -0.35f, -0.15f, -0.2f, -0.3f, -0.05f}, p.Col({0.75f, 0.95f, 1, 1}));
}

void Pickaxe(const Pen& p) {
    p.Line(-0.6f, 0.85f, 0.3f, -0.4f, p.Col(kWood), 0.13f);
    p.Poly({-0.75f, -0.35f, 0.2f, -0.75f, 0.9f, -0.2f, 0.2f, -0.55f}, p.Body(kSteel));
}

void Lock(const Pen& p) {
    // The shackle is a whole ring. Its lower part reaches v = 0.07 and is hidden by the body,
    // which starts at -0.2 and must therefore be drawn after it.
    p.Ring(0, -0.35f, 0.42f, p.Col(kSteel), 0.14f);
    p.Quad(-0.65f, -0.2f, 0.65f, 0.85f, p.Body(kGold));
    p.Disc(0, 0.22f, 0.14f, p.Col(kInk));
    p.Quad(-0.05f, 0.25f, 0.05f, 0.55f, p.Col(kInk));
}

void Key(const Pen& p) {
    const ImU32 body = p.Body(kGold);
    // Bow, shaft and teeth share one colour, so a tint recolours the whole key.
    p.Ring(-0.5f, 0, 0.3f, body, 0.14f);
    p.Line(-0.2f, 0, 0.85f, 0, body, 0.14f);
    p.Line(0.55f, 0, 0.55f, 0.3f, body, 0.12f);
    p.Line(0.78f, 0, 0.78f, 0.25f, body, 0.12f);
}

void Phone(const Pen& p) {
    p.Quad(-0.45f, -0.9f, 0.45f, 0.9f, p.Body({0.18f, 0.2f, 0.24f, 1}));
    // The screen stays blue under a tint, which reaches only the case.
    p.Quad(-0.35f, -0.72f, 0.35f, 0.6f, p.Col({0.45f, 0.7f, 0.95f, 1}));
    p.Disc(0, 0.76f, 0.08f, p.Col(kWhite));
}

void Tools(const Pen& p) {
    // A spanner over a screwdriver.
    p.Line(-0.7f, 0.7f, 0.5f, -0.5f, p.Body(kSteel), 0.16f);
    p.Ring(0.6f, -0.6f, 0.22f, p.Body(kSteel), 0.12f);
    p.Line(0.7f, 0.7f, 0.05f, 0.05f, p.Col(kRed), 0.2f);
    p.Line(0.05f, 0.05f, -0.6f, -0.6f, p.Col(kSteel), 0.07f);
}

// A head and shoulders; `cap` adds the officer's peaked cap.
void Person(const Pen& p, Color body, bool cap) {
    // The shoulders alone take the tint; skin and cap keep fixed colours. The head is drawn after
    // them because its lower edge, at v = 0.15, nearly meets their top at 0.2.
    p.Poly({-0.8f, 0.95f, -0.7f, 0.45f, -0.35f, 0.2f, 0.35f, 0.2f, 0.7f, 0.45f, 0.8f, 0.95f},
           p.Body(body));
    p.Disc(0, -0.25f, 0.4f, p.Col({0.95f, 0.78f, 0.62f, 1}));
    if (cap) {
        // Covers the top of the head, which reaches v = -0.65; the peak on the next line is wider
        // than the cap and overlaps its lower edge.
        p.Quad(-0.45f, -0.78f, 0.45f, -0.5f, p.Col({0.12f, 0.16f, 0.35f, 1}));
        p.Quad(-0.55f, -0.52f, 0.55f, -0.44f, p.Col(kInk));
        p.Disc(0, -0.65f, 0.08f, p.Col(kGold));
    }
}

void Prisoners(const Pen& p) {
    Person(p, {0.95f, 0.5f, 0.12f, 1}, false);
    // The stripes must stay inside the shoulders, which are about 0.72 wide to each side at v =
    // 0.55 and 0.77 at v = 0.78; wider lines would stick out of the suit.
    p.Line(-0.6f, 0.55f, 0.6f, 0.55f, p.Col(kInk), 0.06f);  // the suit's stripes
    p.Line(-0.7f, 0.78f, 0.7f, 0.78f, p.Col(kInk), 0.06f);
}

void Gift(const Pen& p) {
    p.Quad(-0.75f, -0.2f, 0.75f, 0.85f, p.Body(kRed));
    p.Quad(-0.85f, -0.45f, 0.85f, -0.2f, p.Body(kRed));
    // One ribbon over box and lid, so it comes after both. The two triangles of the bow meet at
    // its top end.
    p.Quad(-0.1f, -0.45f, 0.1f, 0.85f, p.Col(kGold));
    p.Tri(0, -0.45f, -0.5f, -0.85f, -0.45f, -0.45f, p.Col(kGold));
    p.Tri(0, -0.45f, 0.5f, -0.85f, 0.45f, -0.45f, p.Col(kGold));
}

void Scroll(const Pen& p) {
    p.Quad(-0.6f, -0.8f, 0.6f, 0.8f, p.Body({0.95f, 0.9f, 0.75f, 1}));
    for (int i = 0; i < 4; ++i) {
        // Four rows at v = -0.45, -0.15, 0.15 and 0.45, each a line of writing with a green mark
        // to its left.
        const float v = -0.45f + 0.3f * i;
        p.Line(-0.35f, v, 0.4f, v, p.Col(kInk), 0.05f);
        p.Line(-0.5f, v, -0.45f, v, p.Col(kGreen), 0.08f);
    }
}

void Wheel(const Pen& p) {
    // Four colours go round twice over the eight slices, so facing slices match. They are drawn
    // with Col: a tint leaves the wheel's colours alone and only its alpha fades them.
    const Color parts[] = {{0.9f, 0.25f, 0.25f, 1}, {0.98f, 0.8f, 0.2f, 1},
                           {0.3f, 0.7f, 0.35f, 1},  {0.25f, 0.5f, 0.9f, 1}};
    constexpr int kSlices = 8;
    for (int i = 0; i < kSlices; ++i) {
        // Slice i covers 45 degrees: slice 1 runs from 45 to 90. With v down the slices follow
        // each other clockwise.
        const float a0 = 2 * kPi * i / kSlices, a1 = 2 * kPi * (i + 1) / kSlices;
        const ImU32 col = p.Col(parts[i % 4]);
        // Each slice as a fan of thin triangles: a convex polygon through the turn.
        for (int k = 0; k < 4; ++k) {
            // Four steps of 11.25 degrees per slice, fine enough for the straight outer edges to
            // look round. Neighbouring triangles share the same edge angle.
            const float b0 = a0 + (a1 - a0) * k / 4, b1 = a0 + (a1 - a0) * (k + 1) / 4;
            p.Tri(0, 0, 0.95f * std::cos(b0), 0.95f * std::sin(b0), 0.95f * std::cos(b1),
                  0.95f * std::sin(b1), col);
        }
    }
    // Rim and hub come last: the rim covers the flat outer edges, the hub the point where all the
    // slices meet.
    p.Ring(0, 0, 0.95f, p.Col(kGoldDark), 0.06f);
    p.Disc(0, 0, 0.14f, p.Col(kWhite));
}

void Tick(const Pen& p, bool round) {
    if (round) p.Disc(0, 0, 0.92f, p.Body(kGreen));
    // The tint goes to the main shape: to the disc when there is one, with the tick on it always
    // white, otherwise to the tick itself.
    const ImU32 col = round ? p.Col(kWhite) : p.Body(kGreen);
    p.Line(-0.55f, 0.05f, -0.15f, 0.45f, col, 0.16f);
    p.Line(-0.15f, 0.45f, 0.6f, -0.45f, col, 0.16f);
}

void Gem(const Pen& p, Color own) {
    p.Poly({-0.5f, -0.6f, 0.5f, -0.6f, 0.9f, -0.15f, 0, 0.85f, -0.9f, -0.15f}, p.Body(own));
    // The facet lines are see-through white, so they show as a lighter shade of whatever colour
    // the gem has.
    p.Line(-0.9f, -0.15f, 0.9f, -0.15f, p.Col({1, 1, 1, 0.6f}), 0.05f);
    p.Line(-0.25f, -0.6f, 0, 0.85f, p.Col({1, 1, 1, 0.35f}), 0.04f);
    p.Line(0.25f, -0.6f, 0, 0.85f, p.Col({1, 1, 1, 0.35f}), 0.04f);
}

void Stone(const Pen& p) {
    p.Poly({-0.5f, -0.7f, 0.45f, -0.75f, 0.9f, -0.05f, 0.5f, 0.75f, -0.45f, 0.8f, -0.9f, 0.1f},
           p.Body({0.25f, 0.5f, 0.95f, 1}));
    p.Disc(-0.25f, -0.3f, 0.15f, p.Col({1, 1, 1, 0.5f}));
}

void Sparkles(const Pen& p) {
    auto star = [&](float u, float v, float r) {
        // Two thin diamonds, one upright and one lying, cross at (u, v). Each is a quarter as wide
        // as it is long, and together they make a four-pointed star, which as a single outline
        // would not be convex.
        p.Poly({u, v - r, u + r * 0.25f, v, u, v + r, u - r * 0.25f, v}, p.Body({1, 0.95f, 0.6f, 1}));
        p.Poly({u - r, v, u, v - r * 0.25f, u + r, v, u, v + r * 0.25f},
               p.Body({1, 0.95f, 0.6f, 1}));
    };
    star(-0.2f, -0.1f, 0.7f);
    star(0.55f, -0.6f, 0.3f);
    star(0.55f, 0.55f, 0.25f);
}

void Spinner(const Pen& p) {
    for (int i = 0; i < 8; ++i) {
        const float a = 2 * kPi * i / 8;
        Color k = p.tint.r > 0.97f ? kWhite : p.tint;
        // The dots brighten clockwise from alpha 0.25 at i = 0 to 1 at i = 7. The picture itself
        // is the same on every call; it spins only when the caller changes the angle of its place.
        // Setting the alpha here replaces the tint's, which Col then applies once.
        k.a = 0.25f + 0.75f * static_cast<float>(i) / 7;
        p.Disc(0.7f * std::cos(a), 0.7f * std::sin(a), 0.16f, p.Col(k));
    }
}

void Bar(const Pen& p) {
    const ImU32 col = p.Body({0.85f, 0.85f, 0.88f, 1});
    // ImGui's rounded rectangle cannot be turned, so a turned bar is drawn with square corners.
    // The test is on the sine, so a half turn still gets the rounded form.
    if (std::fabs(p.s) > 1e-4f) {
        p.Quad(-1, -1, 1, 1, col);
        return;
    }
    // After a half turn the first corner lands at the bottom right, so the corners are sorted
    // before they go to AddRectFilled.
    const ImVec2 a = p.P(-1, -1), b = p.P(1, 1);
    // The rounding is a quarter of the bar's shorter side: a bar of 200 by 20 pixels has hh = 10
    // and gets 5 pixel corners.
    p.dl->AddRectFilled({std::min(a.x, b.x), std::min(a.y, b.y)},
                        {std::max(a.x, b.x), std::max(a.y, b.y)}, col,
                        std::min(p.hw, p.hh) * 0.5f);
}

void Stick(const Pen& p, bool knob) {
    if (knob) {
        p.Disc(0, 0, 0.95f, p.Body(kWhite));
        p.Ring(0, 0, 0.95f, p.Col({0, 0, 0, 0.3f}), 0.06f);
        return;
    }
    // Without a tint the base is 40 percent white, so the scene shows through under the thumb; the
    // rim stays solid to mark its edge.
    p.Disc(0, 0, 0.95f, p.Body({1, 1, 1, 0.4f}));
    p.Ring(0, 0, 0.95f, p.Col(kWhite), 0.05f);
    for (int i = 0; i < 4; ++i) {  // the four directions
        const float a = kPi * 0.5f * i, c = std::cos(a), s = std::sin(a);
        // An arrow head turned by a: for i = 0 the tip is at (0.82, 0) and the base runs from
        // (0.65, 0.1) to (0.65, -0.1).
        p.Tri(0.82f * c, 0.82f * s, 0.65f * c - 0.1f * s, 0.65f * s + 0.1f * c,
              0.65f * c + 0.1f * s, 0.65f * s - 0.1f * c, p.Col(kWhite));
    }
}

void Crosshair(const Pen& p) {
    // The four arms stop 0.3 short of the centre, so the aimed point itself stays visible.
    const ImU32 col = p.Body(kWhite);
    p.Line(-1, 0, -0.3f, 0, col, 0.14f);
    p.Line(0.3f, 0, 1, 0, col, 0.14f);
    p.Line(0, -1, 0, -0.3f, col, 0.14f);
    p.Line(0, 0.3f, 0, 1, col, 0.14f);
}

// Standing or crouching figure (the horror player's stance button).
void Stance(const Pen& p, bool crouch) {
    const ImU32 col = p.Body(kWhite);
    if (!crouch) {
        p.Disc(0, -0.72f, 0.18f, col);
        p.Line(0, -0.5f, 0, 0.2f, col, 0.16f);
        p.Line(0, -0.35f, -0.4f, 0.05f, col, 0.1f);
        p.Line(0, -0.35f, 0.4f, 0.05f, col, 0.1f);
        p.Line(0, 0.2f, -0.25f, 0.9f, col, 0.12f);
        p.Line(0, 0.2f, 0.25f, 0.9f, col, 0.12f);
        return;
    }
    // The head drops from v = -0.72 to -0.2 while the feet stay at 0.9, so both figures stand on
    // the same ground when the button changes its picture.
    p.Disc(0.1f, -0.2f, 0.18f, col);
    p.Line(0.0f, 0.0f, -0.3f, 0.4f, col, 0.16f);
    p.Line(-0.3f, 0.4f, 0.2f, 0.55f, col, 0.12f);
    p.Line(0.2f, 0.55f, 0.0f, 0.9f, col, 0.12f);
    p.Line(-0.3f, 0.4f, -0.5f, 0.9f, col, 0.12f);
    p.Line(0.0f, 0.1f, 0.45f, 0.25f, col, 0.1f);
}

void Arrow(const Pen& p, bool down) {
    const ImU32 col = p.Body(kWhite);
    if (down) {
        p.Quad(-0.2f, -0.8f, 0.2f, 0.1f, col);
        p.Tri(-0.6f, 0.05f, 0.6f, 0.05f, 0, 0.7f, col);
        // The line under the arrow's tip stands for the ground.
        p.Line(-0.7f, 0.88f, 0.7f, 0.88f, col, 0.1f);
        return;
    }
    // Leave: out of a doorway.
    p.Frame(-0.85f, -0.8f, 0.05f, 0.8f, col, 0.1f);
    // The shaft starts inside the door frame and crosses its right side at u = 0.05, so it is
    // drawn after the frame.
    p.Quad(-0.35f, -0.12f, 0.45f, 0.12f, col);
    p.Tri(0.4f, -0.4f, 0.95f, 0, 0.4f, 0.4f, col);
}

void Face(const Pen& p, int which) {
    // Pale faces out of the dark, each a little different: the horror pictures.
    p.Quad(-1, -1, 1, 1, p.Col({0.05f, 0.04f, 0.06f, 1}));
    const ImU32 pale = p.Body({0.85f, 0.82f, 0.78f, 1}), dark = p.Col({0.02f, 0.02f, 0.02f, 1});
    // `which` runs from 0 to 3 and gives -0.12, -0.04, 0.04 and 0.12. It is added to one eye's
    // height and taken from the other's, so no face has level eyes.
    const float tilt = 0.08f * (which - 1.5f);
    p.Poly({-0.45f, -0.6f, 0.45f, -0.6f, 0.55f, 0.1f, 0.3f, 0.75f, -0.3f, 0.75f, -0.55f, 0.1f},
           pale);
    // The eyes grow in opposite directions: face 0 has radii 0.12 and 0.18, face 3 has 0.18 and
    // 0.12. The mouth below opens further with the number, down to v = 0.7 at most, above the chin
    // at 0.75.
    p.Disc(-0.22f, -0.15f + tilt, 0.12f + 0.02f * which, dark);
    p.Disc(0.22f, -0.15f - tilt, 0.12f + 0.02f * (3 - which), dark);
    p.Poly({-0.18f, 0.35f, 0.18f, 0.35f, 0.1f, 0.55f + 0.05f * which, -0.1f, 0.55f + 0.05f * which},
           dark);
}

// --- the treasures -------------------------------------------------------------------------------

void GoldBar(const Pen& p) {
    p.Poly({-0.6f, -0.35f, 0.6f, -0.35f, 0.9f, 0.4f, -0.9f, 0.4f}, p.Body(kGold));
    p.Line(-0.6f, -0.35f, 0.6f, -0.35f, p.Col({1, 0.95f, 0.6f, 1}), 0.06f);
    // The front edge in dark gold under the lit top face gives the bar its depth; it stays gold
    // under a tint.
    p.Quad(-0.9f, 0.4f, 0.9f, 0.55f, p.Col(kGoldDark));
}

void Watch(const Pen& p) {
    p.Ring(0, -0.78f, 0.14f, p.Col(kSteel), 0.06f);
    p.Disc(0, 0.1f, 0.75f, p.Body(kSteel));
    // The white dial leaves a steel rim 0.15 wide around it, which is the part a tint recolours.
    p.Disc(0, 0.1f, 0.6f, p.Col(kWhite));
    p.Line(0, 0.1f, 0, -0.3f, p.Col(kInk), 0.06f);
    p.Line(0, 0.1f, 0.3f, 0.25f, p.Col(kInk), 0.06f);
}

void RingBox(const Pen& p) {
    p.Quad(-0.75f, -0.15f, 0.75f, 0.75f, p.Body({0.55f, 0.1f, 0.2f, 1}));           // box
    p.Poly({-0.75f, -0.15f, -0.6f, -0.7f, 0.6f, -0.7f, 0.75f, -0.15f},
           p.Col({0.45f, 0.06f, 0.15f, 1}));                                          // open lid
    // The ring goes over both box and lid, and the stone over the top of the ring.
    p.Ring(0, -0.05f, 0.28f, p.Col(kGold), 0.08f);
    p.Disc(0, -0.35f, 0.12f, p.Col({0.95f, 0.2f, 0.3f, 1}));                          // the ruby
}

void Pouch(const Pen& p) {
    p.Disc(0, 0.25f, 0.65f, p.Body({0.5f, 0.33f, 0.2f, 1}));
    p.Tri(-0.3f, -0.3f, 0, -0.75f, 0.3f, -0.3f, p.Body({0.5f, 0.33f, 0.2f, 1}));
    p.Line(-0.3f, -0.35f, 0.3f, -0.35f, p.Col(kGold), 0.08f);
    // The spilled coins come last, so they lie in front of the pouch.
    p.Disc(0.45f, 0.6f, 0.22f, p.Col(kGold));
    p.Disc(0.1f, 0.75f, 0.18f, p.Col(kGold));
}

void Pearls(const Pen& p) {
    for (int i = 0; i < 12; ++i) {
        // Twelve pearls from 18 to 162 degrees. The sine is positive there and v points down, so
        // the string hangs: its ends are near v = -0.02, its middle near 0.5.
        const float a = kPi * 0.1f + kPi * 0.8f * i / 11;
        p.Disc(0.7f * std::cos(a), -0.25f + 0.75f * std::sin(a), 0.12f, p.Body({0.97f, 0.95f, 0.9f, 1}));
    }
}

void Jade(const Pen& p) {
    const ImU32 body = p.Body({0.2f, 0.65f, 0.4f, 1});
    // Body, head and tail overlap in one colour and read as a single carved piece; the eye is
    // drawn after them to stay visible.
    p.Disc(-0.1f, 0.2f, 0.5f, body);
    p.Disc(0.45f, -0.35f, 0.28f, body);           // the dragon's head
    p.Tri(-0.55f, 0.4f, -0.95f, 0.85f, -0.3f, 0.65f, body);  // its tail
    p.Disc(0.52f, -0.42f, 0.06f, p.Col(kInk));
}

// --- the names -----------------------------------------------------------------------------------

using DrawFn = void (*)(const Pen&);

// One row of the name table. The drawing is a plain function pointer, so a function that needs
// more than the Pen is wrapped in a lambda without captures.
struct IconEntry {
    std::string_view name;
    // How the rest of the name may go on: nothing (the whole name), digits, or anything.
    enum Tail { Whole, Digits, Any } tail;
    // For a Digits or Any row this is the fallback, used when ToolDrawing has no picture for the
    // exact name.
    DrawFn draw;
};

// Searched from the top, and the first match wins, so a prefix row placed above a longer name with
// the same beginning would hide it. Names are compared with their case: "Drop" and "drop" are
// different.
const IconEntry kIcons[] = {
    {"bag", IconEntry::Whole, Bag},
    {"hand", IconEntry::Whole, Hand},
    {"Use", IconEntry::Whole, Hand},
    {"coins", IconEntry::Whole, Coins},
    {"coin_round", IconEntry::Whole, Coin},
    {"energy", IconEntry::Whole, Energy},
    {"shovel", IconEntry::Whole, Shovel},
    {"drill", IconEntry::Whole, Drill},
    {"lock", IconEntry::Whole, Lock},
    {"key", IconEntry::Whole, Key},
    {"phone", IconEntry::Whole, Phone},
    {"tools", IconEntry::Whole, Tools},
    {"prisoners", IconEntry::Whole, Prisoners},
    {"police", IconEntry::Whole, [](const Pen& p) { Person(p, {0.15f, 0.2f, 0.45f, 1}, true); }},
    {"rewards", IconEntry::Whole, Gift},
    {"quests", IconEntry::Whole, Scroll},
    {"wheel_round", IconEntry::Whole, Wheel},
    {"gem", IconEntry::Whole, [](const Pen& p) { Gem(p, {0.85f, 0.2f, 0.6f, 1}); }},
    {"blue_stone", IconEntry::Whole, Stone},
    {"tick", IconEntry::Whole, [](const Pen& p) { Tick(p, false); }},
    {"tick_round", IconEntry::Whole, [](const Pen& p) { Tick(p, true); }},
    {"sparkles", IconEntry::Whole, Sparkles},
    {"spinner", IconEntry::Whole, Spinner},
    {"bar", IconEntry::Whole, Bar},
    {"joystick", IconEntry::Whole, [](const Pen& p) { Stick(p, false); }},
    {"knob", IconEntry::Whole, [](const Pen& p) { Stick(p, true); }},
    {"crosshair", IconEntry::Whole, Crosshair},
    {"stand", IconEntry::Whole, [](const Pen& p) { Stance(p, false); }},
    {"crouch", IconEntry::Whole, [](const Pen& p) { Stance(p, true); }},
    {"Drop", IconEntry::Whole, [](const Pen& p) { Arrow(p, true); }},
    {"Leave", IconEntry::Whole, [](const Pen& p) { Arrow(p, false); }},
    {"horror0", IconEntry::Whole, [](const Pen& p) { Face(p, 0); }},
    {"horror1", IconEntry::Whole, [](const Pen& p) { Face(p, 1); }},
    {"horror2", IconEntry::Whole, [](const Pen& p) { Face(p, 2); }},
    {"horror3", IconEntry::Whole, [](const Pen& p) { Face(p, 3); }},
    {"treasure_goldbar", IconEntry::Whole, GoldBar},
    {"treasure_watch", IconEntry::Whole, Watch},
    {"treasure_ring", IconEntry::Whole, RingBox},
    {"treasure_coins", IconEntry::Whole, Pouch},
    {"treasure_pearls", IconEntry::Whole, Pearls},
    {"treasure_jade", IconEntry::Whole, Jade},
    // The tool screen's four: shovel, spade, pickaxe, golden shovel.
    {"tool_", IconEntry::Digits, Shovel},
    {"shop_item_ShovelShop", IconEntry::Any, Shovel},
    {"shop_item_DrillShop", IconEntry::Any, Drill},
};

// The row whose name begins `sprite` and whose tail rule accepts the rest, or null. "tool_2"
// matches "tool_" with the rest "2"; "tool_" alone has no digits and finds nothing; "keys" does
// not match "key", which must be the whole name. The pointer leads into the constant table and
// stays valid.
const IconEntry* Find(std::string_view sprite) {
    for (const IconEntry& e : kIcons) {
        if (sprite.size() < e.name.size() || sprite.compare(0, e.name.size(), e.name) != 0)
            continue;
        const std::string_view rest = sprite.substr(e.name.size());
        switch (e.tail) {
            case IconEntry::Whole:
                if (rest.empty()) return &e;
                break;
            case IconEntry::Digits:
                // Taken as unsigned char because isdigit is undefined for negative values, which a
                // plain char outside ASCII can have.
                if (!rest.empty() && std::all_of(rest.begin(), rest.end(), [](unsigned char c) {
                        return std::isdigit(c) != 0;
                    }))
                    return &e;
                break;
            case IconEntry::Any:
                return &e;
        }
    }
    return nullptr;
}

// Pictures of one kind differ by their number: one icon per tool. The tool screen's four
// are a shovel, a spade, the pickaxe and the golden shovel; the shop's lists go from the
// plainest tool to the best.
DrawFn ToolDrawing(std::string_view sprite) {
    // Numbers count from 0 and the full name is compared. What is not listed here falls back to
    // its table row: "tool_0", "tool_1" and "tool_10" give the plain shovel,
    // "shop_item_DrillShop1" the power drill.
    if (sprite == "tool_2") return Pickaxe;
    if (sprite == "tool_3") return GoldenShovel;
    if (sprite == "shop_item_ShovelShop0") return RustyShovel;
    if (sprite == "shop_item_ShovelShop2") return GoldenShovel;
    if (sprite == "shop_item_DrillShop0") return HandDrill;
    if (sprite == "shop_item_DrillShop2") return DiamondDrill;
    const IconEntry* e = Find(sprite);
    return e ? e->draw : nullptr;
}

}  // namespace

// Uses the same lookup as DrawIcon, so true here means that DrawIcon will draw the name on a valid
// draw list.
bool HasIcon(std::string_view sprite) { return Find(sprite) != nullptr; }

bool DrawIcon(ImDrawList* dl, std::string_view sprite, const IconPlace& place, Color tint) {
    const IconEntry* e = Find(sprite);
    if (!e || !dl) return false;
    Pen p{dl, place.cx, place.cy, place.w * 0.5f, place.h * 0.5f};
    if (e->draw != Bar) {
        // Icons keep their proportions: a square in the middle of the picture.
        p.hw = p.hh = std::min(p.hw, p.hh);
    }
    p.c = std::cos(place.angle);
    p.s = std::sin(place.angle);
    p.tint = tint;
    p.alpha = tint.a;
    // Whole names have exactly one drawing; only the prefix rows need the full name to choose a
    // variant. Find has succeeded by now, so ToolDrawing cannot return null.
    DrawFn draw = e->tail == IconEntry::Whole ? e->draw : ToolDrawing(sprite);
    draw(p);
    return true;
}

}  // namespace cb::desktop
