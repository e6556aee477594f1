#include "app/desktop/models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "content/menu_scene.h"
#include "dig/collectable_objects.h"
#include "menus/material.h"
#include "npc/ai.h"
#include "platform/anim/animator.h"
#include "platform/core/object.h"
#include "platform/fx/light.h"
#include "platform/fx/materials.h"

namespace cb::desktop {

using namespace render_kit;

namespace {

bool Has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool Starts(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

Color Shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

struct Parts {
    std::vector<ModelPart>& out;
    std::string_view material;  // given to the parts added next
    void Add(Primitive p, Vec3 centre, Vec3 size, Color c, Quat q = Quat::Identity(),
             std::string_view name = {}) {
        out.push_back({p, Trs(centre, q, size), c, material, name});
    }
    void Box(Vec3 centre, Vec3 size, Color c, std::string_view name = {}) {
        Add(Primitive::Box, centre, size, c, Quat::Identity(), name);
    }
    void Ball(Vec3 centre, Vec3 size, Color c, std::string_view name = {}) {
        Add(Primitive::Sphere, centre, size, c, Quat::Identity(), name);
    }
    void Can(Vec3 centre, Vec3 size, Color c, Quat q = Quat::Identity(),
             std::string_view name = {}) {
        Add(Primitive::Cylinder, centre, size, c, q, name);
    }
};

const Color kGoldColour{0.95f, 0.76f, 0.2f, 1};
// Dark painted iron: darker still, a lamp's light on it barely shows and bars read as holes.
const Color kIron{0.34f, 0.34f, 0.37f, 1};
const Color kPorcelain{0.93f, 0.93f, 0.9f, 1};
const Color kChrome{0.78f, 0.8f, 0.82f, 1};

// A cylinder turned to lie along x (a rod across) or z (a rod along).
const Quat kAlongX = Quat::Euler(0, 0, 90);
const Quat kAlongZ = Quat::Euler(90, 0, 0);

// --- treasures ---------------------------------------------------------------------------------

enum class Treasure { None, Bar, Watch, RingBox, Pouch, Pearls, Jade };

Treasure TreasureOf(const Renderer& r) {
    std::string_view key;
    if (const auto* c = r.object()->GetComponent<CollectableObjects>()) key = c->visual.name;
    const std::string& name = r.object()->name();
    auto pick = [](std::string_view k) {
        if (Has(k, "goldbar") || Has(k, "Gold Bar")) return Treasure::Bar;
        if (Has(k, "watch") || Has(k, "Watch")) return Treasure::Watch;
        if (Has(k, "ring") || Has(k, "Ring")) return Treasure::RingBox;
        if (Has(k, "treasure_coins") || Has(k, "Coins")) return Treasure::Pouch;
        if (Has(k, "pearl") || Has(k, "Pearl")) return Treasure::Pearls;
        if (Has(k, "jade") || Has(k, "Jade")) return Treasure::Jade;
        return Treasure::None;
    };
    Treasure t = pick(key);
    // The table's copies carry the treasure's name instead of the catalogue's picture.
    if (t == Treasure::None && r.primitive == Primitive::Box) t = pick(name);
    return t;
}

void TreasureParts(Treasure t, Color c, Parts& p) {
    switch (t) {
        case Treasure::Bar:  // a trapezoid bar: wide foot, narrower top
            p.material = "gold";
            p.Box({0, -0.15f, 0}, {1, 0.7f, 1}, c, "bar");
            p.Box({0, 0.3f, 0}, {0.8f, 0.4f, 0.75f}, Shade(c, 1.08f), "bar_top");
            break;
        case Treasure::Watch:  // a case lying flat, its face up, the crown and the chain ring
            p.material = "chrome";
            p.Can({0, -0.1f, 0}, {0.85f, 0.5f, 0.85f}, c, {}, "case");
            p.material = "porcelain";
            p.Can({0, 0.17f, 0}, {0.7f, 0.06f, 0.7f}, {0.97f, 0.96f, 0.9f, 1}, {}, "dial");
            p.material = "painted_metal";
            p.Box({0, 0.22f, 0.1f}, {0.04f, 0.03f, 0.3f}, kIron, "hand");
            p.material = "chrome";
            p.Ball({0, -0.05f, 0.47f}, {0.14f, 0.14f, 0.14f}, Shade(c, 0.9f), "crown");
            break;
        case Treasure::RingBox:  // the box, its lid, the ring and the stone
            p.material = "cloth";
            p.Box({0, -0.2f, 0}, {1, 0.6f, 1}, c, "box");
            p.Box({0, 0.25f, -0.35f}, {1, 0.3f, 0.3f}, Shade(c, 0.8f), "lid");
            p.material = "gold";
            p.Can({0, 0.15f, 0}, {0.4f, 0.12f, 0.4f}, kGoldColour, {}, "ring");
            p.material = "glass";
            p.Ball({0, 0.3f, 0}, {0.2f, 0.2f, 0.2f}, {0.9f, 0.1f, 0.2f, 1}, "stone");
            break;
        case Treasure::Pouch:  // a tied pouch with coins spilled beside it
            p.material = "leather";
            p.Ball({-0.15f, -0.1f, 0}, {0.75f, 0.75f, 0.75f}, {0.5f, 0.34f, 0.2f, 1}, "pouch");
            p.Can({-0.15f, 0.32f, 0}, {0.25f, 0.2f, 0.25f}, {0.45f, 0.3f, 0.18f, 1}, {}, "neck");
            p.material = "gold";
            p.Can({0.32f, -0.45f, 0.2f}, {0.3f, 0.08f, 0.3f}, kGoldColour, {}, "coin");
            p.Can({0.35f, -0.37f, -0.15f}, {0.3f, 0.08f, 0.3f}, kGoldColour, {}, "coin");
            break;
        case Treasure::Pearls:  // a string of pearls in a loop
            p.material = "porcelain";
            for (int i = 0; i < 10; ++i) {
                const float a = 2 * kPi * static_cast<float>(i) / 10;
                p.Ball({0.38f * std::cos(a), -0.3f, 0.38f * std::sin(a)}, {0.2f, 0.4f, 0.2f}, c,
                       "pearl");
            }
            break;
        case Treasure::Jade:  // a small coiled dragon
            p.material = "porcelain";
            p.Ball({0, -0.15f, 0}, {0.8f, 0.6f, 0.8f}, c, "coil");
            p.Ball({0.25f, 0.25f, 0.2f}, {0.4f, 0.4f, 0.4f}, Shade(c, 1.1f), "head");
            p.Ball({-0.35f, -0.3f, -0.35f}, {0.25f, 0.3f, 0.25f}, Shade(c, 0.9f), "tail");
            break;
        case Treasure::None:
            break;
    }
}

// --- held in first person -----------------------------------------------------------------------

// A pistol over its box (+z the muzzle): the slide on top, lighter than the frame so its edge
// shows against it, the barrel's mouth at the front, the frame with its trigger guard, and
// the grip raked back under the rear.
void PistolParts(Color c, Parts& p) {
    // Held this close and mostly on its shaded side, a near-black gun reads as a hole in the
    // view: the slide is gunmetal, the frame lifted off black.
    const Color slide{0.42f, 0.43f, 0.46f, c.a};
    c = Shade(c, 2.f);
    p.material = "painted_metal";
    p.Box({0, 0.28f, 0}, {0.9f, 0.44f, 1}, slide, "slide");
    p.Box({0, 0.42f, -0.45f}, {0.5f, 0.12f, 0.06f}, c, "sight");
    p.material = "chrome";
    p.Can({0, 0.26f, 0.49f}, {0.32f, 0.04f, 0.32f}, kChrome, kAlongZ, "muzzle");
    p.material = "plastic";
    p.Box({0, -0.05f, 0.1f}, {0.8f, 0.22f, 0.8f}, c, "frame");
    p.Box({0, -0.3f, 0.12f}, {0.35f, 0.08f, 0.3f}, c, "guard");
    p.material = "rubber";
    p.Add(Primitive::Box, {0, -0.28f, -0.32f}, {0.85f, 0.5f, 0.3f}, Shade(c, 0.8f),
          Quat::Euler(-15, 0, 0), "grip");
}

// --- furniture ----------------------------------------------------------------------------------

// A table (or a desk, with a drawer block under one end): a top on four legs, an apron under
// the top's edge. Square legs in metres whatever the box's proportions: `size` is its box's.
void TableParts(Color c, Vec3 size, bool drawer, Parts& p) {
    p.material = "wood";
    const float leg = 0.06f;
    const float lx = std::min(leg / std::max(size.x, 0.01f), 0.3f);
    const float lz = std::min(leg / std::max(size.z, 0.01f), 0.3f);
    const float top = std::min(0.05f / std::max(size.y, 0.01f), 0.3f);
    p.Box({0, 0.5f - top * 0.5f, 0}, {1, top, 1}, c, "top");
    p.Box({0, 0.5f - top * 1.8f, 0}, {1 - 2 * lx, top * 1.6f, 1 - 2 * lz}, Shade(c, 0.85f),
          "apron");
    for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 ? 1 : -1) * (0.5f - lx), z = (i / 2 ? 1 : -1) * (0.5f - lz);
        p.Box({x, -top * 0.5f, z}, {lx * 1.6f, 1 - top, lz * 1.6f}, Shade(c, 0.8f), "leg");
    }
    if (drawer) {
        p.Box({0.28f, 0.15f, 0}, {0.38f, 0.5f, 0.92f}, Shade(c, 0.92f), "drawers");
        p.material = "chrome";
        p.Box({0.28f, 0.25f, -0.47f}, {0.12f, 0.04f, 0.04f}, kChrome, "drawer_handle");
        p.Box({0.28f, 0.05f, -0.47f}, {0.12f, 0.04f, 0.04f}, kChrome, "drawer_handle");
    }
}

// The cell's bed: a painted metal frame with a tall head end and a lower foot end, rails and
// a sprung base the mattress (its own block) lies on. The head is at +z (the pillow's end).
void BedFrameParts(Color c, Vec3 size, Parts& p) {
    p.material = "painted_metal";
    const float px = 0.05f / std::max(size.x, 0.01f), pz = 0.05f / std::max(size.z, 0.01f);
    const float py = 1 / std::max(size.y, 0.01f);  // one metre in the box's height
    // Posts from the floor (-0.5) up: the head's to 1 m, the foot's to 0.75 m.
    for (int end = 0; end < 2; ++end) {
        const float z = end ? 0.5f - pz : -0.5f + pz, tall = end ? py : 0.75f * py;
        for (int side = 0; side < 2; ++side) {
            const float x = side ? 0.5f - px : -0.5f + px;
            p.Can({x, -0.5f + tall * 0.5f, z}, {px * 1.2f, tall, pz * 1.2f}, c, {}, "post");
        }
        const float bar = 0.02f / std::max(size.y, 0.01f);
        for (float at : {tall - 0.06f * py, tall - 0.3f * py}) {
            if (!end && at < tall - 0.2f * py) break;  // the foot end has one bar
            p.Can({0, -0.5f + at, z},
                  {bar * size.y / std::max(size.x, 0.01f) * 1.5f, 1 - 2 * px, pz * 0.8f}, c,
                  kAlongX, "bar");
        }
    }
    p.Box({-0.5f + px, 0.38f, 0}, {px, 0.2f, 1 - 2 * pz}, c, "rail");
    p.Box({0.5f - px, 0.38f, 0}, {px, 0.2f, 1 - 2 * pz}, c, "rail");
    p.material = "bars";
    p.Box({0, 0.4f, 0}, {1 - 2 * px, 0.08f, 1 - 2 * pz}, Shade(c, 0.6f), "springs");
}

// A mattress with rounded edges; a pillow at its head (+z) end when the bed has none of its own.
void MattressParts(Color c, bool pillow, Vec3 size, Parts& p) {
    p.material = "mattress";
    p.Box({0, -0.05f, 0}, {1, 0.9f, 1}, c, "mattress");
    const float r = 0.04f / std::max(size.z, 0.01f);
    p.Can({0, 0.05f, 0.5f - r}, {1, 0.9f, 2 * r}, Shade(c, 0.95f), kAlongX, "mattress_edge");
    p.Can({0, 0.05f, -0.5f + r}, {1, 0.9f, 2 * r}, Shade(c, 0.95f), kAlongX, "mattress_edge");
    if (pillow) {
        p.material = "cloth";
        const float depth = 0.32f / std::max(size.z, 0.01f);
        p.Ball({0, 0.9f, 0.5f - depth * 0.6f}, {0.6f, 1.1f, depth}, {0.92f, 0.92f, 0.88f, 1},
               "pillow");
    }
}

void PillowParts(Color c, Parts& p) {  // a soft cushion: a core with rounded ends
    p.material = "cloth";
    p.Box({0, -0.05f, 0}, {0.85f, 0.7f, 0.85f}, c, "pillow");
    p.Ball({0, 0, 0}, {1, 1, 1}, c, "pillow");
}

// A toilet in its box: a pedestal and a bowl at the front (-z... the box's front is +z), a seat,
// the cistern against the back with its lid and a flush button.
void ToiletParts(Parts& p) {
    p.material = "porcelain";
    p.Can({0, -0.3f, 0.08f}, {0.45f, 0.4f, 0.5f}, kPorcelain, {}, "pedestal");
    p.Can({0, 0.02f, 0.12f}, {0.72f, 0.36f, 0.8f}, kPorcelain, {}, "bowl");
    p.material = "plastic";
    p.Can({0, 0.22f, 0.12f}, {0.76f, 0.05f, 0.84f}, {0.96f, 0.96f, 0.94f, 1}, {}, "seat");
    p.material = "porcelain";
    p.Box({0, 0.32f, -0.36f}, {0.8f, 0.72f, 0.28f}, kPorcelain, "cistern");
    p.Box({0, 0.7f, -0.36f}, {0.84f, 0.05f, 0.32f}, Shade(kPorcelain, 0.97f), "cistern_lid");
    p.material = "chrome";
    p.Can({0, 0.74f, -0.36f}, {0.12f, 0.04f, 0.12f}, kChrome, {}, "flush");
}

// A wash basin on a pedestal with a tap.
void SinkParts(Parts& p) {
    p.material = "porcelain";
    p.Can({0, -0.15f, -0.1f}, {0.3f, 0.7f, 0.3f}, kPorcelain, {}, "pedestal");
    p.Can({0, 0.35f, 0.02f}, {1, 0.3f, 0.96f}, kPorcelain, {}, "basin");
    p.Box({0, 0.4f, -0.42f}, {0.9f, 0.2f, 0.16f}, kPorcelain, "basin_back");
    p.Can({0, 0.47f, 0.06f}, {0.78f, 0.07f, 0.7f}, Shade(kPorcelain, 0.72f), {}, "bowl");
    p.material = "chrome";
    p.Can({0, 0.58f, -0.42f}, {0.12f, 0.18f, 0.14f}, kChrome, {}, "tap");
    p.Can({0, 0.64f, -0.3f}, {0.08f, 0.24f, 0.1f}, kChrome, kAlongZ, "spout");
}

// The dig cell's door: a steel slab with a barred window in its upper part and a lock.
void CellSlabParts(Color c, Parts& p) {
    p.material = "painted_metal";
    p.Box({0, -0.2f, 0}, {1, 0.6f, 1}, c, "slab");
    p.Box({0, 0.46f, 0}, {1, 0.08f, 1}, c, "slab");
    p.Box({-0.44f, 0.23f, 0}, {0.12f, 0.4f, 1}, c, "slab");
    p.Box({0.44f, 0.23f, 0}, {0.12f, 0.4f, 1}, c, "slab");
    // The grille's opening is left open: a dark panel behind the bars filled the view with
    // black from beside the open door, where the corridor should show through.
    p.material = "bars";
    for (int i = 0; i < 5; ++i)
        p.Can({-0.3f + 0.15f * static_cast<float>(i), 0.23f, 0}, {0.05f, 0.4f, 0.8f}, kIron, {},
              "bar");
    p.material = "rusty_metal";
    p.Box({0.36f, -0.05f, 0}, {0.1f, 0.08f, 1.6f}, Shade(kIron, 1.4f), "lock");
}

// A cell's door of bars: a frame, upright bars and two cross bars, a lock box.
void BarredDoorParts(Parts& p) {
    p.material = "bars";
    p.Box({0, 0.48f, 0}, {1, 0.04f, 1}, kIron, "frame");
    p.Box({0, -0.48f, 0}, {1, 0.04f, 1}, kIron, "frame");
    p.Box({-0.47f, 0, 0}, {0.06f, 1, 1}, kIron, "frame");
    p.Box({0.47f, 0, 0}, {0.06f, 1, 1}, kIron, "frame");
    for (int i = 1; i < 7; ++i)
        p.Can({-0.5f + static_cast<float>(i) / 7, 0, 0}, {0.035f, 0.96f, 0.7f}, kIron, {}, "bar");
    p.Box({0, 0.15f, 0}, {0.94f, 0.025f, 0.8f}, kIron, "cross_bar");
    p.Box({0, -0.25f, 0}, {0.94f, 0.025f, 0.8f}, kIron, "cross_bar");
    p.material = "rusty_metal";
    p.Box({0.36f, 0, 0}, {0.14f, 0.07f, 2.2f}, Shade(kIron, 1.4f), "lock");
}

// A panelled wooden door with a knob.
void WoodenDoorParts(Color c, Parts& p) {
    p.material = "wood";
    p.Box({0, 0, 0}, {1, 1, 1}, c, "leaf");
    p.Box({0, 0.22f, 0}, {0.7f, 0.38f, 1.25f}, Shade(c, 0.85f), "panel");
    p.Box({0, -0.24f, 0}, {0.7f, 0.38f, 1.25f}, Shade(c, 0.85f), "panel");
    p.material = "gold";
    p.Ball({0.4f, -0.02f, 0}, {0.05f, 0.03f, 2.4f}, kGoldColour, "knob");
}

// A bulb that glows in its light's colour, in a dark socket.
void BulbParts(Color c, Parts& p) {
    p.material = "lamp";
    p.Ball({0, 0, 0}, {1, 1.1f, 1}, {c.r, c.g, c.b, 1}, "bulb");
    p.material = "painted_metal";
    p.Can({0, 0.62f, 0}, {0.5f, 0.45f, 0.5f}, {0.12f, 0.12f, 0.13f, 1}, {}, "socket");
}

// A hiding chest's box: planks, iron bands round it, a lock plate on its front (+z).
void ChestParts(Color c, Parts& p) {
    p.material = "planks";
    p.Box({0, 0, 0}, {1, 1, 1}, c, "chest");
    p.material = "rusty_metal";
    for (float x : {-0.36f, 0.36f})
        p.Box({x, 0, 0}, {0.06f, 1.02f, 1.04f}, {0.25f, 0.2f, 0.16f, 1}, "band");
    p.Box({0, 0.25f, 0.5f}, {0.12f, 0.3f, 0.06f}, {0.3f, 0.25f, 0.18f, 1}, "lock");
}

void BarrelParts(Color c, Parts& p) {  // a drum with hoops
    p.material = "rusty_metal";
    p.Can({0, 0, 0}, {0.95f, 1, 0.95f}, c, {}, "drum");
    for (float y : {-0.3f, 0.3f}) p.Can({0, y, 0}, {1, 0.05f, 1}, Shade(c, 0.7f), {}, "hoop");
}

void ShelvesParts(Color c, Parts& p) {  // two sides and four boards
    p.material = "wood";
    p.Box({-0.48f, 0, 0}, {0.04f, 1, 1}, c, "side");
    p.Box({0.48f, 0, 0}, {0.04f, 1, 1}, c, "side");
    for (int i = 0; i < 4; ++i)
        p.Box({0, -0.46f + 0.31f * static_cast<float>(i), 0}, {0.92f, 0.03f, 1}, Shade(c, 0.9f),
              "board");
    p.Box({0, 0, 0.48f}, {0.92f, 1, 0.04f}, Shade(c, 0.75f), "back");
}

// --- tools --------------------------------------------------------------------------------------

void HandleParts(Color c, Parts& p) {  // a round shaft with a grip across its top
    p.material = "wood";
    p.Can({0, 0, 0}, {1, 1, 1}, c, {}, "shaft");
    p.Can({0, 0.48f, 0}, {0.7f, 3.f, 0.7f}, Shade(c, 0.8f), Quat::Euler(0, 0, 90), "grip");
}

void BladeParts(Color c, Parts& p) {  // a blade that narrows to its edge
    p.material = "painted_metal";
    p.Box({0, 0.15f, 0}, {1, 0.7f, 1}, c, "blade");
    p.Box({0, -0.3f, 0}, {0.8f, 0.3f, 0.7f}, Shade(c, 1.1f), "edge");
}

void BitParts(Color c, Parts& p) {  // a drill bit narrowing in steps, with its thread
    p.material = "chrome";
    p.Can({0, 0, -0.25f}, {0.9f, 0.5f, 0.9f}, c, kAlongZ, "bit");
    p.Can({0, 0, 0.15f}, {0.6f, 0.3f, 0.6f}, Shade(c, 1.1f), kAlongZ, "bit");
    p.Can({0, 0, 0.4f}, {0.3f, 0.2f, 0.3f}, Shade(c, 1.2f), kAlongZ, "bit");
}

// --- room furniture -----------------------------------------------------------------------------
// These are drawn facing +z with `size` (metres) as seen from their front: Facing() turns them
// to face into the room they stand in.

// A kitchen counter: a worktop over a run of cupboards with handles, on a dark plinth.
void CounterParts(Color c, Vec3 size, Parts& p) {
    const float top = std::min(0.04f / std::max(size.y, 0.01f), 0.2f);
    const float kick = std::min(0.1f / std::max(size.y, 0.01f), 0.3f);
    p.material = "chrome";
    p.Box({0, 0.5f - top * 0.5f, 0.01f}, {1, top, 1.02f}, Shade(c, 1.15f), "worktop");
    p.material = "painted_metal";
    p.Box({0, kick * 0.5f - top * 0.5f, -0.03f}, {1, 1 - top - kick, 0.94f}, c, "cupboards");
    p.Box({0, -0.5f + kick * 0.5f, -0.06f}, {1, kick, 0.88f}, Shade(c, 0.35f), "plinth");
    const int doors = std::clamp(static_cast<int>(std::lround(size.x / 0.8f)), 1, 12);
    const float w = 1.f / static_cast<float>(doors);
    for (int i = 0; i < doors; ++i) {
        const float x = -0.5f + w * (static_cast<float>(i) + 0.5f);
        p.Box({x, kick * 0.5f - top * 0.5f, 0.45f}, {w * 0.92f, (1 - top - kick) * 0.9f, 0.03f},
              Shade(c, 1.06f), "door");
        p.material = "chrome";
        p.Box({x + w * 0.35f * (i % 2 ? -1.f : 1.f), 0.3f, 0.48f}, {0.012f / w / size.x, 0.12f, 0.03f},
              kChrome, "handle");
        p.material = "painted_metal";
    }
}

// A steel cabinet: a tall body with two doors, their handles, a plinth.
void CabinetParts(Color c, Parts& p) {
    p.material = "painted_metal";
    p.Box({0, 0.02f, -0.03f}, {1, 0.96f, 0.94f}, c, "cabinet");
    p.Box({0, -0.48f, -0.05f}, {0.96f, 0.04f, 0.9f}, Shade(c, 0.4f), "plinth");
    for (int s = 0; s < 2; ++s) {
        const float x = s ? 0.245f : -0.245f;
        p.Box({x, 0.03f, 0.45f}, {0.47f, 0.9f, 0.04f}, Shade(c, 1.08f), "door");
        p.material = "chrome";
        p.Box({s ? 0.05f : -0.05f, 0.05f, 0.49f}, {0.03f, 0.12f, 0.04f}, kChrome, "handle");
        p.material = "painted_metal";
    }
    p.Box({0, 0.03f, 0.47f}, {0.012f, 0.9f, 0.02f}, Shade(c, 0.5f), "seam");
}

// A bomb's hand-held detonator: a dark plastic box with its red button (the content's colour)
// on top and a short aerial.
void DetonatorParts(Color c, Parts& p) {
    p.material = "plastic";
    p.Box({0, -0.1f, 0}, {1, 0.6f, 1}, {0.16f, 0.16f, 0.17f, 1}, "case");
    p.Can({0, 0.3f, -0.1f}, {0.45f, 0.3f, 0.45f}, c, {}, "button");
    p.material = "painted_metal";
    p.Can({-0.35f, 0.5f, 0.38f}, {0.06f, 1.2f, 0.06f}, {0.1f, 0.1f, 0.1f, 1}, {}, "aerial");
}

// An upright freezer: an enamelled cabinet with two doors (the small one on top), each
// with a long chrome handle at its right edge, a rubber seal between them, a vent grille
// on the plinth and a frost-blue thermostat label.
void FreezerParts(Color c, Parts& p) {
    p.material = "painted_metal";
    p.Box({0, 0.02f, -0.03f}, {1, 0.96f, 0.94f}, c, "cabinet");
    p.Box({0, 0.2f, 0.46f}, {0.96f, 0.56f, 0.05f}, Shade(c, 1.04f), "door");
    p.Box({0, -0.31f, 0.46f}, {0.96f, 0.29f, 0.05f}, Shade(c, 1.04f), "door");
    p.material = "rubber";
    p.Box({0, -0.155f, 0.45f}, {0.97f, 0.02f, 0.05f}, Shade(c, 0.35f), "seal");
    p.material = "chrome";
    p.Box({0.38f, 0.05f, 0.5f}, {0.05f, 0.34f, 0.04f}, kChrome, "handle");
    p.Box({0.38f, -0.3f, 0.5f}, {0.05f, 0.18f, 0.04f}, kChrome, "handle");
    p.material = "painted_metal";
    p.Box({0, -0.47f, 0.44f}, {0.9f, 0.05f, 0.04f}, Shade(c, 0.3f), "grille");
    p.material = "plastic";
    p.Box({-0.3f, 0.4f, 0.49f}, {0.2f, 0.08f, 0.02f}, {0.45f, 0.7f, 0.95f, 1}, "label");
}

// A washing machine: a white box, a round door of dark glass in a chrome ring, a control
// panel along the top with its knob.
void WasherParts(Color c, Parts& p) {
    p.material = "painted_metal";
    p.Box({0, 0, 0}, {1, 1, 0.96f}, c, "washer");
    p.Box({0, 0.4f, 0.48f}, {0.96f, 0.16f, 0.04f}, Shade(c, 0.8f), "panel");
    p.material = "chrome";
    p.Can({0, -0.08f, 0.49f}, {0.64f, 0.04f, 0.64f}, kChrome, kAlongZ, "door_ring");
    p.material = "glass";
    p.Can({0, -0.08f, 0.5f}, {0.5f, 0.04f, 0.5f}, {0.12f, 0.16f, 0.2f, 1}, kAlongZ, "door");
    p.material = "plastic";
    p.Can({0.3f, 0.4f, 0.51f}, {0.1f, 0.03f, 0.1f}, {0.15f, 0.15f, 0.16f, 1}, kAlongZ, "knob");
}

// A church pew: a seat on end boards with its back behind the sitter (-z); it faces +z.
void PewParts(Color c, Vec3 size, Parts& p) {
    p.material = "wood";
    const float seat = std::min(0.45f / std::max(size.y, 0.01f), 0.9f) - 0.5f;
    p.Box({0, seat, 0.08f}, {0.96f, 0.08f, 0.84f}, c, "seat");
    p.Box({0, 0.15f, -0.42f}, {0.96f, 0.7f, 0.12f}, Shade(c, 0.9f), "back");
    for (float x : {-0.48f, 0.48f})
        p.Box({x, 0, 0}, {0.04f, 1, 1}, Shade(c, 0.8f), "end");
    p.Box({0, -0.3f, -0.2f}, {0.92f, 0.08f, 0.08f}, Shade(c, 0.7f), "stretcher");
}

// An altar: a stone block on a step, a white cloth over its top hanging down its front, a
// candle in a holder at each end.
void AltarParts(Color c, Parts& p) {
    p.material = "concrete";
    p.Box({0, -0.44f, 0}, {1, 0.12f, 1}, Shade(c, 0.85f), "step");
    p.Box({0, 0.02f, -0.02f}, {0.92f, 0.84f, 0.88f}, c, "altar");
    p.Box({0, 0.46f, 0}, {0.96f, 0.06f, 0.96f}, Shade(c, 1.1f), "altar_top");
    p.material = "cloth";
    p.Box({0, 0.5f, 0}, {0.8f, 0.02f, 0.98f}, {0.92f, 0.9f, 0.84f, 1}, "cloth");
    p.Box({0, 0.3f, 0.49f}, {0.5f, 0.4f, 0.02f}, {0.55f, 0.1f, 0.12f, 1}, "frontal");
    for (float x : {-0.4f, 0.4f}) {
        p.material = "gold";
        p.Can({x, 0.53f, 0}, {0.05f, 0.04f, 0.12f}, kGoldColour, {}, "candlestick");
        p.material = "porcelain";
        p.Can({x, 0.62f, 0}, {0.025f, 0.16f, 0.06f}, {0.95f, 0.93f, 0.85f, 1}, {}, "candle");
        p.material = "lamp";
        p.Ball({x, 0.72f, 0}, {0.02f, 0.05f, 0.04f}, {1, 0.75f, 0.35f, 1}, "flame");
    }
}

// Open steel shelving: four corner posts, shelves, and what is kept on them.
void RackParts(Color c, Vec3 size, Parts& p) {
    p.material = "painted_metal";
    const float px = std::min(0.03f / std::max(size.x, 0.01f), 0.2f);
    const float pz = std::min(0.03f / std::max(size.z, 0.01f), 0.2f);
    for (int i = 0; i < 4; ++i)
        p.Box({(i % 2 ? 1 : -1) * (0.5f - px * 0.5f), 0, (i / 2 ? 1 : -1) * (0.5f - pz * 0.5f)},
              {px, 1, pz}, Shade(c, 0.7f), "post");
    const int shelves = std::clamp(static_cast<int>(size.y / 0.45f), 2, 6);
    for (int i = 0; i < shelves; ++i) {
        const float y = -0.45f + 0.9f * static_cast<float>(i) / static_cast<float>(shelves - 1);
        p.Box({0, y, 0}, {1, 0.015f, 1}, c, "shelf");
        if (i == shelves - 1) break;
        // Stock on the shelf: tins and boxes, by turns.
        const float hy = 0.9f / static_cast<float>(shelves - 1) * 0.45f;
        p.material = i % 2 ? "paper" : "chrome";
        for (int k = 0; k < 3; ++k) {
            const float z = -0.3f + 0.3f * static_cast<float>(k);
            const Color stock = i % 2 ? Color{0.62f, 0.5f, 0.33f, 1} : Shade(kChrome, 0.9f);
            if (i % 2)
                p.Box({0, y + hy * 0.5f, z}, {0.7f, hy, 0.22f}, stock, "stock");
            else
                p.Can({0, y + hy * 0.45f, z}, {0.5f, hy * 0.9f, 0.18f}, stock, {}, "stock");
        }
        p.material = "painted_metal";
    }
}

// A rack of the torture room: a heavy frame on legs, a roller with its spokes at each end,
// ropes along it.
void TortureRackParts(Color c, Parts& p) {
    p.material = "wood";
    const Color wood{0.36f, 0.25f, 0.15f, 1};
    for (int i = 0; i < 4; ++i)
        p.Box({(i % 2 ? 0.44f : -0.44f), -0.2f, (i / 2 ? 0.42f : -0.42f)}, {0.06f, 0.6f, 0.12f},
              Shade(wood, 0.8f), "leg");
    for (float z : {-0.42f, 0.42f}) p.Box({0, 0.15f, z}, {1, 0.12f, 0.14f}, wood, "side_rail");
    p.Box({0, 0.12f, 0}, {0.8f, 0.04f, 0.7f}, Shade(wood, 0.9f), "bed");
    p.material = "rusty_metal";
    for (float x : {-0.44f, 0.44f}) {
        p.Can({x, 0.3f, 0}, {0.08f, 0.9f, 0.16f}, c, kAlongZ, "roller");
        p.Box({x, 0.3f, 0.5f}, {0.02f, 0.4f, 0.04f}, Shade(c, 0.8f), "spoke");
        p.Box({x, 0.3f, 0.5f}, {0.16f, 0.08f, 0.04f}, Shade(c, 0.8f), "spoke");
    }
    p.material = "cloth";
    for (float z : {-0.15f, 0.15f})
        p.Can({0, 0.3f, z}, {0.015f, 0.88f, 0.02f}, {0.6f, 0.52f, 0.36f, 1}, kAlongX, "rope");
}

// A bench: a seat of two planks on two trestle legs.
void BenchParts(Color c, Parts& p) {
    p.material = "planks";
    for (float z : {-0.22f, 0.22f}) p.Box({0, 0.42f, z}, {1, 0.16f, 0.46f}, c, "seat");
    p.material = "wood";
    for (float x : {-0.4f, 0.4f}) {
        p.Box({x, -0.08f, 0}, {0.05f, 0.84f, 0.8f}, Shade(c, 0.8f), "leg");
        p.Box({x, -0.46f, 0}, {0.07f, 0.08f, 1}, Shade(c, 0.7f), "foot");
    }
}

// A wooden crate in `box` (a share of the unit box about `at`): boards, battens at its corners
// and a band round its middle.
void CrateParts(Color c, Vec3 at, Vec3 box, Vec3 size, Parts& p) {
    p.material = "planks";
    p.Box(at, box * 0.96f, c, "crate");
    p.material = "wood";
    const float bx = std::min(0.05f / std::max(size.x, 0.01f), box.x * 0.2f);
    const float bz = std::min(0.05f / std::max(size.z, 0.01f), box.z * 0.2f);
    for (int i = 0; i < 4; ++i)
        p.Box(at + Vec3{(i % 2 ? 0.5f : -0.5f) * (box.x - bx), 0,
                        (i / 2 ? 0.5f : -0.5f) * (box.z - bz)},
              {bx, box.y, bz}, Shade(c, 0.75f), "batten");
    for (float y : {-0.4f, 0.4f})
        p.Box(at + Vec3{0, y * box.y, 0}, {box.x, box.y * 0.08f, box.z}, Shade(c, 0.82f), "band");
}

// One crate, or a pile of them ("Crates"): two side by side along the box's longer side.
void CratesParts(Color c, bool pile, Vec3 size, Parts& p) {
    if (!pile) return CrateParts(c, {}, {1, 1, 1}, size, p);
    if (size.z >= size.x) {
        CrateParts(c, {0, -0.1f, -0.26f}, {1, 0.8f, 0.48f}, size, p);
        CrateParts(Shade(c, 0.9f), {0.05f, 0, 0.25f}, {0.9f, 1, 0.5f}, size, p);
    } else {
        CrateParts(c, {-0.26f, -0.1f, 0}, {0.48f, 0.8f, 1}, size, p);
        CrateParts(Shade(c, 0.9f), {0.25f, 0, 0.05f}, {0.5f, 1, 0.9f}, size, p);
    }
}

// A folding ward screen: three cloth panels in a tube frame on feet.
void ScreenParts(Color c, Parts& p) {
    p.material = "chrome";
    for (int i = 0; i < 4; ++i)
        p.Can({-0.49f + 0.98f * static_cast<float>(i) / 3, 0, 0}, {0.012f, 1, 0.5f}, kChrome, {},
              "post");
    for (int i = 0; i < 4; ++i)
        p.Box({-0.49f + 0.98f * static_cast<float>(i) / 3, -0.49f, 0}, {0.02f, 0.02f, 4}, kChrome,
              "foot");
    for (float y : {0.47f, -0.32f})
        p.Can({0, y, 0}, {0.01f, 0.98f, 0.4f}, kChrome, kAlongX, "rail");
    p.material = "cloth";
    for (int i = 0; i < 3; ++i)
        p.Box({-0.49f + 0.98f * (static_cast<float>(i) + 0.5f) / 3, 0.08f, 0},
              {0.3f, 0.76f, 0.2f}, Shade(c, i == 1 ? 0.95f : 1.f), "panel");
}

// A library stack: uprights every metre and a half or so, shelves, and runs of books of many colours
// on both faces.
void BookStackParts(Color c, Vec3 size, Parts& p) {
    p.material = "wood";
    const int bays = std::clamp(static_cast<int>(std::lround(size.x / 1.6f)), 1, 8);
    for (int i = 0; i <= bays; ++i)
        p.Box({-0.49f + 0.98f * static_cast<float>(i) / static_cast<float>(bays), 0, 0},
              {0.03f / std::max(size.x, 0.01f) * 1.f, 1, 1}, Shade(c, 0.85f), "upright");
    constexpr int kShelves = 5;
    for (int i = 0; i < kShelves; ++i)
        p.Box({0, -0.46f + 0.92f * static_cast<float>(i) / (kShelves - 1), 0}, {1, 0.02f, 1}, c,
              "shelf");
    p.Box({0, 0, 0}, {1, 1, 0.04f}, Shade(c, 0.6f), "back");
    static constexpr Color kBooks[] = {{0.45f, 0.12f, 0.1f, 1},  {0.15f, 0.22f, 0.35f, 1},
                                       {0.2f, 0.32f, 0.18f, 1},  {0.55f, 0.45f, 0.3f, 1},
                                       {0.3f, 0.18f, 0.28f, 1},  {0.12f, 0.12f, 0.12f, 1}};
    p.material = "leather";
    const float gap = 0.92f / (kShelves - 1);
    for (int shelf = 0; shelf < kShelves - 1; ++shelf) {
        const float floor = -0.45f + gap * static_cast<float>(shelf);
        for (int bay = 0; bay < bays; ++bay) {
            const float x0 = -0.49f + 0.98f * static_cast<float>(bay) / static_cast<float>(bays);
            const float w = 0.98f / static_cast<float>(bays);
            // Two runs a bay on each face, of different heights and colours, with a gap.
            for (int run = 0; run < 2; ++run) {
                const int k = (shelf * 7 + bay * 3 + run) % 6;
                const float tall = gap * (0.62f + 0.08f * static_cast<float>((k + shelf) % 4));
                const float x = x0 + w * (run ? 0.7f : 0.28f);
                for (float z : {-0.26f, 0.26f})
                    p.Box({x, floor + tall * 0.5f, z}, {w * (run ? 0.4f : 0.44f), tall, 0.44f},
                          kBooks[(k + (z > 0 ? 2 : 0)) % 6], "books");
            }
        }
    }
}

// A sectional water tank up on a low steel stand: the panelled body with its ribs, the
// hatch on top, the legs and the outlet pipe.
void WaterTankParts(Color c, Parts& p) {
    p.material = "rusty_metal";
    p.Box({0, 0.06f, 0}, {0.98f, 0.78f, 0.98f}, c, "tank");
    for (float at : {-0.25f, 0.25f}) {
        p.Box({at, 0.06f, 0}, {0.03f, 0.78f, 1.0f}, Shade(c, 0.75f), "rib");
        p.Box({0, 0.06f, at}, {1.0f, 0.78f, 0.03f}, Shade(c, 0.75f), "rib");
    }
    p.Box({0, 0.06f, 0}, {1.0f, 0.03f, 1.0f}, Shade(c, 0.75f), "rib");
    p.Box({0.2f, 0.46f, 0.2f}, {0.3f, 0.04f, 0.3f}, Shade(c, 0.85f), "hatch");
    p.material = "painted_metal";
    for (int i = 0; i < 4; ++i)
        p.Box({(i % 2 ? 0.44f : -0.44f), -0.42f, (i / 2 ? 0.44f : -0.44f)}, {0.06f, 0.16f, 0.06f},
              kIron, "leg");
    p.Box({0, -0.35f, 0}, {0.96f, 0.03f, 0.96f}, kIron, "stand");
    p.Can({0.3f, -0.42f, 0.3f}, {0.06f, 0.16f, 0.06f}, Shade(kIron, 1.3f), {}, "pipe");
}

// A chimney stack of brick with a concrete cap and two pots.
void ChimneyParts(Color c, Parts& p) {
    p.material = "brick";
    p.Box({0, -0.1f, 0}, {1, 0.8f, 1}, Color{0.55f, 0.3f, 0.22f, 1}, "stack");
    p.material = "concrete";
    p.Box({0, 0.34f, 0}, {1.04f, 0.08f, 1.03f}, c, "cap");
    p.material = "rusty_metal";
    for (float z : {-0.22f, 0.22f})
        p.Can({0, 0.44f, z}, {0.36f, 0.12f, 0.18f}, {0.5f, 0.3f, 0.2f, 1}, {}, "pot");
}

// A roof vent: a metal housing with louvres on its long faces and a hood over it.
void VentParts(Color c, Parts& p) {
    p.material = "painted_metal";
    p.Box({0, -0.05f, 0}, {0.96f, 0.9f, 0.9f}, Shade(c, 1.2f), "housing");
    p.Box({0, 0.45f, 0}, {1, 0.1f, 1}, Shade(c, 0.9f), "hood");
    for (int i = 0; i < 5; ++i)
        for (float z : {-0.46f, 0.46f})
            p.Box({0, -0.35f + 0.14f * static_cast<float>(i), z}, {0.86f, 0.05f, 0.1f},
                  Shade(c, 0.6f), "louvre");
}

// A hand cart: a plank bed with sideboards and a covered load, on two spoked wheels, its
// shafts out at one end.
void CartParts(Color c, Parts& p) {
    p.material = "planks";
    p.Box({0.05f, 0.02f, 0}, {0.8f, 0.06f, 0.9f}, c, "bed");
    for (float z : {-0.44f, 0.44f}) p.Box({0.05f, 0.17f, z}, {0.8f, 0.28f, 0.04f}, Shade(c, 0.9f), "sideboard");
    for (float x : {-0.35f, 0.45f}) p.Box({x, 0.17f, 0}, {0.03f, 0.28f, 0.9f}, Shade(c, 0.85f), "sideboard");
    p.material = "cloth";
    p.Box({0.05f, 0.38f, 0}, {0.74f, 0.22f, 0.84f}, {0.42f, 0.38f, 0.28f, 1}, "load");
    p.material = "wood";
    for (float z : {-0.35f, 0.35f})
        p.Box({-0.45f, 0.0f, z}, {0.3f, 0.04f, 0.06f}, Shade(c, 0.8f), "shaft");
    for (float z : {-0.47f, 0.47f}) {
        p.Can({0.05f, -0.22f, z}, {0.54f, 0.06f, 0.56f}, Shade(c, 0.6f), kAlongZ, "wheel");
        p.material = "rusty_metal";
        p.Can({0.05f, -0.22f, z}, {0.12f, 0.08f, 0.12f}, kIron, kAlongZ, "hub");
        p.material = "wood";
    }
    p.Box({0.05f, -0.22f, 0}, {0.04f, 0.04f, 0.96f}, Shade(kIron, 1.2f), "axle");
    p.Box({-0.32f, -0.25f, 0}, {0.04f, 0.5f, 0.7f}, Shade(c, 0.7f), "stand");
}

// The menu stage's podium: a round plinth, a lighter top, a gold rim.
void PodiumParts(Color c, Parts& p) {
    p.material = "plastic";
    p.Can({0, -0.1f, 0}, {1, 0.8f, 1}, Shade(c, 0.85f), {}, "podium");
    p.Can({0, 0.4f, 0}, {0.94f, 0.2f, 0.94f}, c, {}, "podium_top");
    p.material = "gold";
    p.Can({0, 0.28f, 0}, {1.02f, 0.08f, 1.02f}, kGoldColour, {}, "rim");
}

// Bars over an opening: a frame, round uprights and a cross bar (the box is thin along x).
void GrateBarsParts(Color c, Parts& p) {
    p.material = "bars";
    for (int i = 0; i < 7; ++i)
        p.Can({0, 0, -0.45f + 0.15f * static_cast<float>(i)}, {0.5f, 1, 0.025f}, c, {}, "bar");
    for (float y : {-0.47f, 0.47f}) p.Box({0, y, 0}, {1, 0.06f, 1}, Shade(c, 0.8f), "frame");
}

// A shovel held up (the menu's kit): the shaft and its D-grip; the blade is its own block.
void ShovelParts(Color c, Parts& p) {
    p.material = "wood";
    p.Can({0, -0.05f, 0}, {0.8f, 0.9f, 0.8f}, c, {}, "shaft");
    p.Box({0, 0.47f, 0}, {3.4f, 0.03f, 0.6f}, Shade(c, 0.8f), "grip");
    for (float x : {-1.4f, 1.4f}) p.Box({x, 0.43f, 0}, {0.6f, 0.09f, 0.6f}, Shade(c, 0.8f), "grip");
}

// A canvas bag: the body, its flap and buckle, a strap over the top.
void BagParts(Color c, Parts& p) {
    p.material = "cloth";
    p.Box({0, -0.08f, 0}, {1, 0.84f, 1}, c, "bag");
    p.Box({0, 0.22f, 0.45f}, {0.96f, 0.4f, 0.12f}, Shade(c, 0.85f), "flap");
    p.material = "leather";
    p.Box({0, 0.35f, 0}, {0.14f, 0.3f, 1.02f}, Shade(c, 0.5f), "strap");
    p.material = "gold";
    p.Box({0, 0.06f, 0.52f}, {0.12f, 0.08f, 0.04f}, kGoldColour, "buckle");
}

// A wall rail for tools: the rail and its pegs.
void ToolRackParts(Color c, Parts& p) {
    p.material = "wood";
    p.Box({-0.2f, 0, 0}, {0.6f, 1, 1}, c, "rail");
    for (int i = 0; i < 4; ++i)
        p.Can({0.3f, 0, -0.36f + 0.24f * static_cast<float>(i)}, {0.5f, 0.8f, 0.04f},
              Shade(c, 0.8f), kAlongX, "peg");
}

// Which way a piece of furniture faces (its front in the box's own axes): away from the
// nearest wall of the floor it stands on, along a long side when its footprint is long. No
// floor found under it: +z.
enum class Face { PlusZ, MinusZ, PlusX, MinusX };

const Renderer* FloorUnder(const SceneObject& o, Vec3 at) {
    // The rooms are the prop's siblings, each with its "Floor".
    const SceneObject* level = o.parent();
    if (!level) return nullptr;
    for (const SceneObject* room : level->children())
        for (const SceneObject* part : room->children()) {
            if (part->name() != "Floor") continue;
            const Renderer* f = part->GetComponent<Renderer>();
            if (!f) continue;
            const Mat4 m = WorldMatrix(*part);
            const Vec3 c = Apply(m, f->center);
            const float hx = f->size.x * ColumnLength(m, 0) * 0.5f;
            const float hz = f->size.z * ColumnLength(m, 2) * 0.5f;
            if (std::fabs(at.x - c.x) <= hx && std::fabs(at.z - c.z) <= hz && at.y >= c.y) return f;
        }
    return nullptr;
}

Face Facing(const Renderer& r, Vec3 size) {
    const SceneObject& o = *r.object();
    const Vec3 at = Apply(WorldMatrix(o), r.center);
    const Renderer* floor = FloorUnder(o, at);
    if (!floor) return Face::PlusZ;
    const Mat4 m = WorldMatrix(*floor->object());
    const Vec3 c = Apply(m, floor->center);
    const float hx = floor->size.x * ColumnLength(m, 0) * 0.5f;
    const float hz = floor->size.z * ColumnLength(m, 2) * 0.5f;
    // The gap from each side of the prop to the floor's edge (the wall) on that side.
    const float south = (at.z - size.z * 0.5f) - (c.z - hz);
    const float north = (c.z + hz) - (at.z + size.z * 0.5f);
    const float west = (at.x - size.x * 0.5f) - (c.x - hx);
    const float east = (c.x + hx) - (at.x + size.x * 0.5f);
    const bool longX = size.x > size.z * 1.3f, longZ = size.z > size.x * 1.3f;
    // Its back to the nearest wall it may have its back to.
    float best = 1e9f;
    Face face = Face::PlusZ;
    auto consider = [&](float g, Face f) {
        if (g < best) best = g, face = f;
    };
    if (!longZ) consider(south, Face::PlusZ), consider(north, Face::MinusZ);
    if (!longX) consider(west, Face::PlusX), consider(east, Face::MinusX);
    return face;
}

// Draws `build` (parts made facing +z, given the size as seen from the front) turned to `face`.
template <typename Build>
void Faced(Face face, Vec3 size, Parts& p, Build build) {
    const bool side = face == Face::PlusX || face == Face::MinusX;
    const size_t first = p.out.size();
    build(side ? Vec3{size.z, size.y, size.x} : size);
    if (face == Face::PlusZ) return;
    const float yaw = face == Face::MinusZ ? 180.f : face == Face::PlusX ? 90.f : -90.f;
    // In the unit box a quarter turn swaps its x and z: the parts were made in the turned box.
    const Mat4 turn = Trs({}, Quat::Euler(0, yaw, 0), {1, 1, 1});
    for (size_t i = first; i < p.out.size(); ++i) p.out[i].local = turn * p.out[i].local;
}

bool HasChildNamed(const SceneObject* o, std::string_view name) {
    if (!o) return false;
    for (const SceneObject* child : o->children())
        if (child->name() == name) return true;
    return false;
}

bool HasLight(const SceneObject* o) { return o && o->GetComponent<Light>(); }

}  // namespace

namespace {
bool HeldRifleParts(const Renderer& r, Parts& p);
}  // namespace

bool IsKnownMaterial(std::string_view name) { return MaterialByName(name).has_value(); }

bool PropParts(const Renderer& r, std::vector<ModelPart>& out) {
    const size_t before = out.size();
    Parts p{out};
    const SceneObject& o = *r.object();
    const std::string_view name = o.name();  // a view: each comparison below checks the length first
    const SceneObject* parent = o.parent();
    const std::string_view parent_name = parent ? std::string_view(parent->name()) : "";
    if (r.primitive == Primitive::Sphere) {
        // A lamp's glass: a sphere that carries its light, or sits on the object that does.
        if ((name == "Glass" && HasLight(parent)) || (Has(name, "Lamp") && HasLight(&o)))
            BulbParts(r.color, p);
        return out.size() > before;
    }
    if (r.primitive != Primitive::Box) return false;
    // The box's size in metres (the content sizes some boxes by their scale, some by the
    // renderer's size), for the parts that keep a thickness in metres; only those ask.
    auto metres = [&] {
        const Mat4 world = WorldMatrix(o);
        return Vec3{r.size.x * ColumnLength(world, 0), r.size.y * ColumnLength(world, 1),
                    r.size.z * ColumnLength(world, 2)};
    };
    if (Treasure t = TreasureOf(r); t != Treasure::None)
        TreasureParts(t, r.color, p);
    else if (name == "PlaceTable" || name == "Table" || name == "Workbench")
        TableParts(r.color, metres(), false, p);
    else if (name == "Desk")
        TableParts(r.color, metres(), true, p);
    else if (name == "Prison_Bed")
        BedFrameParts(r.color, metres(), p);
    else if (name == "Mattress")
        MattressParts(r.color, !HasChildNamed(parent, "Pillow"), metres(), p);
    else if (name == "Pillow")
        PillowParts(r.color, p);
    else if (name == "Toilet")
        ToiletParts(p);
    else if (name == "Sink" || name == "Basin")
        SinkParts(p);
    else if (name == "knock_Door")
        CellSlabParts(r.color, p);
    else if (name == "Leaf" && Has(parent_name, "Door"))
        Has(parent_name, "Cell") ? BarredDoorParts(p) : WoodenDoorParts(r.color, p);
    else if (name == "Body" && Starts(parent_name, "Chest"))
        ChestParts(r.color, p);
    else if (Starts(name, "Barrel"))
        BarrelParts(r.color, p);
    else if (name == "Shelves" || name == "Shelf")
        ShelvesParts(r.color, p);
    else if (name == "Counter" || name == "Cabinet" || Starts(name, "Washer") || name == "Altar") {
        const Vec3 size = metres();
        Faced(Facing(r, size), size, p, [&](Vec3 front) {
            if (name == "Counter")
                CounterParts(r.color, front, p);
            else if (name == "Cabinet")
                CabinetParts(r.color, p);
            else if (name == "Altar")
                AltarParts(r.color, p);
            else
                WasherParts(r.color, p);
        });
    } else if (name == "Bombstart") {
        DetonatorParts(r.color, p);
    } else if (name == "Freezer") {
        const Vec3 size = metres();
        Faced(Facing(r, size), size, p, [&](Vec3) { FreezerParts(r.color, p); });
    } else if (Starts(name, "Pew"))
        PewParts(r.color, metres(), p);
    else if (name == "Rack")
        parent_name == "TorcherRoom" ? TortureRackParts(r.color, p) : RackParts(r.color, metres(), p);
    else if (name == "Bench")
        BenchParts(r.color, p);
    else if (name == "Pistol")
        PistolParts(r.color, p);
    else if (Starts(name, "Crate"))
        CratesParts(r.color, Starts(name, "Crates"), metres(), p);
    else if (name == "Screen")
        ScreenParts(r.color, p);
    else if (Starts(name, "Stack"))
        BookStackParts(r.color, metres(), p);
    else if (name == "WaterTank")
        WaterTankParts(r.color, p);
    else if (name == "Chimney")
        ChimneyParts(r.color, p);
    else if (name == "Vent")
        VentParts(r.color, p);
    else if (name == "Cart")
        CartParts(r.color, p);
    else if (name == "Podium")
        PodiumParts(r.color, p);
    else if (name == "Bars" && parent_name == "Grate")
        GrateBarsParts(r.color, p);
    else if (name == "Shovel" && parent_name == "ItemParent")
        ShovelParts(r.color, p);
    else if (name == "Bag" && parent_name == "ItemParent")
        BagParts(r.color, p);
    else if (name == "ToolRack")
        ToolRackParts(r.color, p);
    else if (name == "Rifle" && HeldRifleParts(r, p)) {
    } else if (name == "Handle")
        HandleParts(r.color, p);
    else if (name == "Blade")
        BladeParts(r.color, p);
    else if (name == "Bit")
        BitParts(r.color, p);
    return out.size() > before;
}

// --- poses --------------------------------------------------------------------------------------

namespace {

constexpr std::array<float Pose::*, 14> kJoints = {
    &Pose::leftLeg,   &Pose::rightLeg,  &Pose::leftArm,    &Pose::rightArm,   &Pose::leftKnee,
    &Pose::rightKnee, &Pose::leftElbow, &Pose::rightElbow, &Pose::leftArmOut, &Pose::rightArmOut,
    &Pose::lean,      &Pose::headPitch, &Pose::headYaw,    &Pose::bob};

// Walking or running: legs and arms swing in opposition, the knee of the leg swinging
// forward bends to clear the ground, arms bend at the elbow (more in a run).
Pose Stride(float phase, float legs, float arms, float knee, float elbow, float lean) {
    const float a = 2 * kPi * phase;
    const float wave = std::sin(a), swing = std::cos(a);
    Pose p;
    p.leftLeg = legs * wave;
    p.rightLeg = -legs * wave;
    p.leftKnee = 0.08f + knee * std::max(swing, 0.f);
    p.rightKnee = 0.08f + knee * std::max(-swing, 0.f);
    p.leftArm = -arms * wave;
    p.rightArm = arms * wave;
    p.leftElbow = p.rightElbow = elbow;
    p.leftArmOut = p.rightArmOut = 0.06f;
    p.lean = lean;
    p.bob = 0.015f * std::fabs(wave);
    return p;
}

Pose Walk(float phase) { return Stride(phase, 0.45f, 0.35f, 0.7f, 0.25f, 0.03f); }
Pose Run(float phase) { return Stride(phase, 0.8f, 0.7f, 1.3f, 1.4f, 0.18f); }

}  // namespace

Pose PoseFor(std::string_view state, float phase, float speed) {
    std::string s(state);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    const float wave = std::sin(2 * kPi * phase);
    // Where a clip that does not loop is: its end holds (1), a looping one starts over.
    const float t =
        phase >= 1 && phase - std::floor(phase) < 1e-6f ? 1.f : phase - std::floor(phase);
    if (Has(s, "attack") || Has(s, "catch") || Has(s, "hit")) {
        // An overhead blow: the right arm raised high comes down through the clip, the other
        // reaches to grab, the body lunges into it.
        Pose p;
        p.rightArm = 2.6f - 2.2f * t;
        p.rightElbow = 0.6f * (1 - t);
        p.leftArm = 0.9f + 0.3f * t;
        p.leftElbow = 0.3f;
        p.leftArmOut = 0.15f;
        p.leftLeg = 0.35f;
        p.leftKnee = 0.35f;
        p.rightLeg = -0.25f;
        p.rightKnee = 0.1f;
        p.lean = 0.05f + 0.25f * t;
        p.headPitch = 0.1f;
        return p;
    }
    if (Has(s, "shoot") || Has(s, "aim")) {
        Pose p;  // both arms level to the front, holding the weapon; a kick as it fires
        p.leftArm = p.rightArm = kPi * 0.5f + (Has(s, "shoot") ? 0.12f * std::fabs(wave) : 0.f);
        p.rightElbow = 0.35f;   // the trigger hand drawn in to the stock
        p.leftArmOut = -0.12f;  // the other under the barrel
        p.rightArmOut = -0.05f;
        p.leftLeg = 0.15f;
        p.rightLeg = -0.15f;
        p.leftKnee = p.rightKnee = 0.12f;
        p.lean = 0.05f;
        return p;
    }
    if (Has(s, "carry")) {
        Pose p = Stride(phase, 0.35f, 0, 0.5f, 0, -0.04f);
        p.leftArm = p.rightArm = 1.1f;  // arms forward round the load
        p.leftElbow = p.rightElbow = 0.6f;
        p.leftArmOut = p.rightArmOut = 0.12f;
        return p;
    }
    if (Has(s, "crouch")) {
        Pose p;
        p.leftLeg = p.rightLeg = 1.25f;
        p.leftKnee = p.rightKnee = 2.2f;
        p.lean = 0.45f;
        p.leftArm = p.rightArm = 0.5f;
        p.leftElbow = p.rightElbow = 0.7f;
        p.bob = 0.004f * wave;
        return p;
    }
    if (Has(s, "search")) {
        // Stooped, half crouched, the head turning slowly from side to side, hands out.
        Pose p;
        p.leftLeg = p.rightLeg = 0.35f;
        p.leftKnee = p.rightKnee = 0.6f;
        p.lean = 0.3f;
        p.leftArm = p.rightArm = 0.45f;
        p.leftElbow = p.rightElbow = 0.4f;
        p.leftArmOut = p.rightArmOut = 0.15f;
        p.headYaw = 0.8f * wave;
        p.headPitch = 0.1f;
        return p;
    }
    if (Has(s, "run") || Has(s, "chase")) return Run(phase);
    if (Has(s, "walk") || Has(s, "patrol")) return Walk(phase);
    // A state the name says nothing of: the speed, where the animator has one, tells.
    if (!Has(s, "idle") && speed >= 2.5f) return Run(phase);
    if (!Has(s, "idle") && speed >= 0.1f) return Walk(phase);
    Pose p;  // standing, breathing, arms loose
    p.bob = 0.006f * wave;
    p.leftElbow = p.rightElbow = 0.12f;
    p.leftArmOut = p.rightArmOut = 0.08f;
    p.leftKnee = p.rightKnee = 0.04f;
    p.headPitch = 0.03f * wave;
    return p;
}

Pose Blend(const Pose& a, const Pose& b, float t) {
    t = std::clamp(t, 0.f, 1.f);
    Pose out;
    for (float Pose::*j : kJoints) out.*j = a.*j * (1 - t) + b.*j * t;
    return out;
}

Pose PoseOf(const Animator& a) {
    const AnimatorController* c = a.controller().get();
    if (!c) return {};
    const float speed = a.HasParameter("Magnitude") ? a.GetFloat("Magnitude") : -1.f;
    auto pose = [&](const std::string& state, float phase) {
        const int i = c->FindState(state);
        if (i >= 0 && !c->states()[static_cast<size_t>(i)].loop) phase = std::min(phase, 1.f);
        return PoseFor(state, phase, speed);
    };
    const Pose now = pose(a.currentState(), a.normalizedTime());
    const std::string& left = a.previousState();
    const float since = a.timeInState();
    if (left.empty() || since >= kPoseFade) return now;
    // The state left plays on while it fades out.
    const int i = c->FindState(left);
    const float length = i >= 0 ? c->states()[static_cast<size_t>(i)].length : 0.f;
    const float then = a.previousStateTime() + (length > 0 ? since / length : 0.f);
    const float k = std::clamp(since / kPoseFade, 0.f, 1.f);
    return Blend(pose(left, then), now, k * k * (3 - 2 * k));
}

// --- figures ------------------------------------------------------------------------------------

namespace {

// A limb's direction from its joint: hanging straight down turned `swing` forward about the
// side axis, after being raised `out` to the figure's `side` (-1 left, +1 right).
Vec3 LimbDir(float swing, float out, float side) {
    return {side * std::sin(out), -std::cos(out) * std::cos(swing),
            std::cos(out) * std::sin(swing)};
}

// The proportions, as shares of the height.
constexpr float kThigh = 0.245f, kShin = 0.235f, kFootHigh = 0.03f;
constexpr float kTorso = 0.32f, kNeck = 0.04f, kHeadHigh = 0.13f;
constexpr float kUpperArm = 0.17f, kForearm = 0.15f, kHand = 0.065f;
constexpr float kShoulderHalf = 0.115f, kHipHalf = 0.055f;

// The rotation about the figure's side axis that tips straight up `angle` forward.
Quat Pitch(float angle) { return Quat::AngleAxis(angle * kRad2Deg, Vec3::Right()); }

// A foot is flat under an upright shin and tips with it (the ankle stays square); under a
// shin swung far back (a running kick, a knee on the ground) it stretches out along the shin,
// its top to the ground. Its sole runs from kHeel to kHeel + kFootLong (shares of the height)
// ahead of the ankle.
Quat FootTurn(float shin) {
    const float stretch = std::clamp((-shin - 0.9f) / 0.5f, 0.f, 1.f);
    return Pitch(-shin + stretch * kPi * 0.5f);
}
constexpr float kHeel = -0.035f, kFootLong = 0.14f;

// Turns local +y onto `dir` (a unit vector).
Quat Along(Vec3 dir) {
    Vec3 perp = Cross(Vec3::Right(), dir);
    if (perp.SqrMagnitude() < 1e-6f) perp = Cross(Vec3::Forward(), dir);
    return Quat::LookRotation(perp.Normalized(), dir);
}

// Sets an arm's swing, raise and elbow so its hand reaches `target` from `shoulder` (as near
// as the arm's length allows): the elbow bends forward in the arm's plane.
void Reach(Vec3 shoulder, Vec3 target, float height, float side, float& swing, float& out,
           float& elbow) {
    const float upper = kUpperArm * height, lower = (kForearm + kHand * 0.5f) * height;
    const Vec3 t = target - shoulder;
    out = std::asin(std::clamp(t.x * side / (upper + lower), -0.9f, 0.9f));
    const float a = upper * std::cos(out), b = lower * std::cos(out);
    const float d =
        std::clamp(std::sqrt(t.y * t.y + t.z * t.z), std::fabs(a - b) + 1e-4f, a + b - 1e-4f);
    const float towards = std::atan2(t.z, -t.y);
    elbow = kPi - std::acos(std::clamp((a * a + b * b - d * d) / (2 * a * b), -1.f, 1.f));
    swing = towards - std::acos(std::clamp((a * a + d * d - b * b) / (2 * a * d), -1.f, 1.f));
}

}  // namespace

Joints JointsOf(const Pose& pose, float height, float build, float floor) {
    const float h = std::max(height, 0.1f);
    Joints j;
    const float legSwing[2] = {pose.leftLeg, pose.rightLeg};
    const float knee[2] = {pose.leftKnee, pose.rightKnee};
    // Legs first, from a hip at 0: the lowest of the knees, heels and toes goes on the floor.
    float lowest = 0;
    Vec3 kneeAt[2], ankleAt[2], toeAt[2], heelAt[2];
    for (int s = 0; s < 2; ++s) {
        kneeAt[s] = LimbDir(legSwing[s], 0, 0) * (kThigh * h);
        ankleAt[s] = kneeAt[s] + LimbDir(legSwing[s] - knee[s], 0, 0) * (kShin * h);
        const Quat foot = FootTurn(legSwing[s] - knee[s]);
        toeAt[s] = ankleAt[s] + foot * Vec3{0, -kFootHigh * h, (kHeel + kFootLong) * h};
        heelAt[s] = ankleAt[s] + foot * Vec3{0, -kFootHigh * h, kHeel * h};
        lowest = std::min({lowest, kneeAt[s].y - 0.02f * h, toeAt[s].y, heelAt[s].y});
    }
    j.pelvis = {0, floor - lowest + pose.bob * h, 0};
    for (int s = 0; s < 2; ++s) {
        const float side = s ? 1.f : -1.f;
        j.hip[s] = j.pelvis + Vec3{side * kHipHalf * h * build, 0, 0};
        j.knee[s] = j.hip[s] + kneeAt[s];
        j.ankle[s] = j.hip[s] + ankleAt[s];
        j.toe[s] = j.hip[s] + toeAt[s];
        j.heel[s] = j.hip[s] + heelAt[s];
    }
    // The upper body, bent at the hips.
    const Quat lean = Pitch(pose.lean);
    const Vec3 up = lean * Vec3::Up();
    j.chest = j.pelvis + up * (kTorso * h);
    j.neck = j.chest + up * (kNeck * h);
    const Quat head =
        lean * Pitch(pose.headPitch) * Quat::AngleAxis(pose.headYaw * kRad2Deg, Vec3::Up());
    j.head = j.neck + head * Vec3{0, kHeadHigh * 0.5f * h, 0.01f * h};
    const float armSwing[2] = {pose.leftArm, pose.rightArm};
    const float armOut[2] = {pose.leftArmOut, pose.rightArmOut};
    const float elbow[2] = {pose.leftElbow, pose.rightElbow};
    for (int s = 0; s < 2; ++s) {
        const float side = s ? 1.f : -1.f;
        j.shoulder[s] =
            j.pelvis + lean * Vec3{side * kShoulderHalf * h * build, (kTorso - 0.03f) * h, 0};
        const Vec3 upper = LimbDir(armSwing[s], armOut[s], side);
        const Vec3 fore = LimbDir(armSwing[s] + elbow[s], armOut[s], side);
        j.elbow[s] = j.shoulder[s] + upper * (kUpperArm * h);
        j.wrist[s] = j.elbow[s] + fore * (kForearm * h);
        j.hand[s] = j.wrist[s] + fore * (kHand * 0.5f * h);
    }
    return j;
}

namespace {

// What a figure wears and how it is built.
enum class Headgear { None, Hair, Cap, Helmet, Beanie, WideHat };

struct Look {
    float build = 1;
    Color top, legs, shoes, hair, eyes{0.08f, 0.07f, 0.07f, 1}, lips{0.55f, 0.3f, 0.28f, 1};
    std::string_view topMaterial = "cloth", legsMaterial = "cloth", shoesMaterial = "leather";
    Headgear headgear = Headgear::Hair;
    bool belt = false, badge = false, coat = false, lantern = false;
    float stoop = 0;  // a lean the figure always has
};

// The prisoners tell apart by more than the suit: hair, build.
struct PrisonerLook {
    Color hair;
    Headgear headgear;
    float build;
};
constexpr PrisonerLook kPrisonerLooks[] = {
    {{0.15f, 0.11f, 0.08f, 1}, Headgear::Hair, 1},       // cropped dark hair
    {{0.55f, 0.38f, 0.2f, 1}, Headgear::Beanie, 0.95f},  // a digger's cap, a sandy beard
    {{0.2f, 0.15f, 0.1f, 1}, Headgear::None, 1.15f},     // shaven head, broad
    {{0.88f, 0.88f, 0.86f, 1}, Headgear::Hair, 0.9f},    // white hair, thin
};

Look LookOf(Figure who, Color clothes, int variant) {
    Look l;
    l.top = clothes;
    l.legs = Shade(clothes, 0.75f);
    l.shoes = {0.12f, 0.1f, 0.09f, 1};
    l.hair = {0.24f, 0.17f, 0.11f, 1};
    switch (who) {
        case Figure::Prisoner:  // the jumpsuit top to bottom, canvas shoes, cropped dark hair
            l.topMaterial = l.legsMaterial = "uniform";
            l.legs = Shade(clothes, 0.9f);
            l.shoes = {0.85f, 0.85f, 0.82f, 1};
            l.shoesMaterial = "rubber";
            if (variant >= 0 && variant < static_cast<int>(std::size(kPrisonerLooks))) {
                const PrisonerLook& v = kPrisonerLooks[variant];
                l.hair = v.hair;
                l.headgear = v.headgear;
                l.build = v.build;
            }
            break;
        case Figure::Officer:  // tunic, darker trousers, black boots, peaked cap, belt, badge
            l.topMaterial = l.legsMaterial = "uniform";
            l.legs = Shade(clothes, 0.6f);
            l.shoes = {0.05f, 0.05f, 0.05f, 1};
            l.headgear = Headgear::Cap;
            l.belt = l.badge = true;
            l.build = 1.08f;
            break;
        case Figure::Guard:  // a red tunic, khaki trousers, an olive helmet
            l.topMaterial = "uniform";
            l.legs = {0.36f, 0.33f, 0.24f, 1};
            l.headgear = Headgear::Helmet;
            l.belt = true;
            break;
        case Figure::Mack:  // a blue work shirt, jeans, a woollen cap, a ginger beard's colour
            l.legs = {0.16f, 0.2f, 0.32f, 1};
            l.shoes = {0.35f, 0.22f, 0.12f, 1};
            l.headgear = Headgear::Beanie;
            l.hair = {0.78f, 0.5f, 0.22f, 1};
            l.build = 1.12f;
            break;
        case Figure::Crawler:  // rags, bare grey feet, no hair, eyes that catch the light
            l.legs = Shade(clothes, 0.55f);
            l.shoesMaterial = "skin";
            l.shoes = {0.45f, 0.5f, 0.4f, 1};
            l.headgear = Headgear::None;
            l.eyes = {0.95f, 0.85f, 0.3f, 1};
            l.lips = {0.25f, 0.1f, 0.1f, 1};
            l.build = 0.9f;
            break;
        case Figure::Keeper:  // a long dark coat, a wide-brimmed hat, a lantern; stooped
            l.topMaterial = l.legsMaterial = "leather";
            l.legs = Shade(clothes, 0.7f);
            l.shoes = {0.06f, 0.05f, 0.05f, 1};
            l.headgear = Headgear::WideHat;
            l.hair = {0.07f, 0.06f, 0.06f, 1};  // the hat
            l.coat = l.lantern = true;
            l.eyes = {0.02f, 0.02f, 0.02f, 1};
            l.lips = {0.3f, 0.22f, 0.22f, 1};
            l.build = 0.88f;
            l.stoop = 0.32f;
            break;
        case Figure::Father:  // a brown cardigan, grey trousers, grey hair
            l.legs = {0.34f, 0.34f, 0.36f, 1};
            l.hair = {0.6f, 0.6f, 0.58f, 1};
            break;
        case Figure::Person:
            break;
    }
    return l;
}

// Where the hands hold a rifle, from its middle.
constexpr Vec3 kRightGrip{0, -0.03f, -0.26f}, kLeftGrip{-0.03f, -0.03f, -0.1f};

// A round limb from `a` to `b`, `width` thick, a little longer so bent joints close.
void Segment(Parts& p, Vec3 a, Vec3 b, float width, Color c, std::string_view name) {
    const Vec3 d = b - a;
    const float length = d.Magnitude();
    const Vec3 dir = length > 1e-5f ? d * (1 / length) : Vec3{0, -1, 0};
    p.Add(Primitive::Cylinder, (a + b) * 0.5f, {width, length + width * 0.6f, width}, c, Along(dir),
          name);
}

}  // namespace

float FigureHeight(Figure who) {
    switch (who) {
        case Figure::Prisoner:
            return 1.78f;
        case Figure::Officer:
            return 1.84f;
        case Figure::Guard:
            return 1.8f;
        case Figure::Mack:
            return 1.86f;
        case Figure::Crawler:
            return 1.7f;
        case Figure::Keeper:
            return 2.15f;
        case Figure::Father:
            return 1.74f;
        case Figure::Person:
            return 0;
    }
    return 0;
}

void FigureParts(Figure who, const Pose& given, float height, float floor, Color clothes,
                 Color skin, std::vector<ModelPart>& out, const Grips& grips, int variant) {
    const Look look = LookOf(who, clothes, variant);
    Pose pose = given;
    pose.lean += look.stoop;
    pose.headPitch -= look.stoop * 0.6f;  // a stooped figure still looks ahead
    if (who == Figure::Crawler) {
        // On all fours: knees on the ground, the back level, the arms reaching to the floor.
        const float gait = std::clamp((given.leftLeg - given.rightLeg) * 0.5f, -0.8f, 0.8f);
        pose = {};
        pose.leftLeg = 0.3f + 0.3f * gait;
        pose.rightLeg = 0.3f - 0.3f * gait;
        pose.leftKnee = pose.rightKnee = 1.9f;
        pose.lean = 1.25f;
        pose.headPitch = -1.05f;
        pose.bob = given.bob;
        const bool biting = given.rightArm > 1.2f;  // a blow's raised arm: the crawler lunges
        const Joints rough = JointsOf(pose, height, look.build, floor);
        const float reach = (kUpperArm + kForearm + kHand * 0.5f) * height;
        const float drop =
            std::clamp((rough.shoulder[0].y - floor - 0.02f * height) / reach, 0.f, 1.f);
        const float toFloor = std::acos(drop);
        pose.leftArm = toFloor - 0.3f * gait;
        pose.rightArm = toFloor + 0.3f * gait + (biting ? given.rightArm * 0.4f : 0.f);
    }
    if ((grips.left || grips.right) && who != Figure::Crawler) {
        const Joints first = JointsOf(pose, height, look.build, floor);
        if (grips.right) {
            Pose reach = pose;
            Reach(first.shoulder[1], *grips.right, height, 1, reach.rightArm, reach.rightArmOut,
                  reach.rightElbow);
            const float k = std::clamp(grips.rightWeight, 0.f, 1.f);
            pose.rightArm += (reach.rightArm - pose.rightArm) * k;
            pose.rightArmOut += (reach.rightArmOut - pose.rightArmOut) * k;
            pose.rightElbow += (reach.rightElbow - pose.rightElbow) * k;
        }
        if (grips.left)
            Reach(first.shoulder[0], *grips.left, height, -1, pose.leftArm, pose.leftArmOut,
                  pose.leftElbow);
    }
    const Joints j = JointsOf(pose, height, look.build, floor);
    const float h = height, b = look.build;
    Parts p{out};

    // Legs and feet.
    p.material = look.legsMaterial;
    const float leg[2] = {pose.leftLeg, pose.rightLeg}, knee[2] = {pose.leftKnee, pose.rightKnee};
    for (int s = 0; s < 2; ++s) {
        Segment(p, j.hip[s], j.knee[s], 0.088f * h * b, look.legs,
                s ? "right_thigh" : "left_thigh");
        Segment(p, j.knee[s], j.ankle[s], 0.066f * h * b, Shade(look.legs, 0.95f),
                s ? "right_shin" : "left_shin");
    }
    p.material = look.shoesMaterial;
    for (int s = 0; s < 2; ++s) {
        const Quat q = FootTurn(leg[s] - knee[s]);
        const Vec3 centre = (j.toe[s] + j.heel[s]) * 0.5f + q * Vec3{0, kFootHigh * 0.5f * h, 0};
        p.Add(Primitive::Box, centre, {0.05f * h * b, kFootHigh * h, kFootLong * h}, look.shoes, q,
              s ? "right_foot" : "left_foot");
    }

    // The body: hips in the trousers' colour, the chest in the top's; a coat hangs to the knees.
    const Quat lean = Pitch(pose.lean);
    const Vec3 up = lean * Vec3::Up();
    p.material = look.legsMaterial;
    p.Add(Primitive::Box, j.pelvis + up * (0.06f * h),
          {2 * kHipHalf * h * b + 0.088f * h * b, 0.12f * h, 0.125f * h * b}, look.legs, lean,
          "hips");
    p.material = look.topMaterial;
    p.Add(Primitive::Box, j.pelvis + up * (0.2f * h),
          {2 * kShoulderHalf * h * b + 0.01f * h, 0.25f * h, 0.13f * h * b}, look.top, lean,
          "torso");
    if (look.coat)
        p.Add(Primitive::Cylinder, j.pelvis + up * (0.04f * h) + Vec3{0, -0.14f * h, 0},
              {0.24f * h * b, 0.34f * h, 0.17f * h * b}, Shade(look.top, 0.92f), Quat::Identity(),
              "coat_skirt");
    if (look.belt) {
        p.material = "leather";
        p.Add(Primitive::Box, j.pelvis + up * (0.1f * h),
              {2 * kShoulderHalf * h * b * 0.85f, 0.022f * h, 0.135f * h * b},
              {0.1f, 0.08f, 0.06f, 1}, lean, "belt");
    }
    if (look.badge) {
        p.material = "gold";
        p.Add(Primitive::Box, j.pelvis + lean * Vec3{-0.05f * h * b, 0.24f * h, 0.067f * h * b},
              {0.025f * h, 0.03f * h, 0.006f * h}, kGoldColour, lean, "badge");
    }

    // Arms and hands: sleeves in the top's colour.
    p.material = look.topMaterial;
    for (int s = 0; s < 2; ++s) {
        Segment(p, j.shoulder[s], j.elbow[s], 0.064f * h * b, look.top,
                s ? "right_upper_arm" : "left_upper_arm");
        Segment(p, j.elbow[s], j.wrist[s], 0.052f * h * b, Shade(look.top, 0.94f),
                s ? "right_forearm" : "left_forearm");
    }
    p.material = "skin";
    for (int s = 0; s < 2; ++s) {
        const Vec3 d = (j.hand[s] - j.wrist[s]).Normalized();
        p.Add(Primitive::Sphere, j.hand[s], {0.04f * h, kHand * h, 0.05f * h}, skin, Along(d),
              s ? "right_hand" : "left_hand");
    }
    if (look.lantern) {  // hung from the left hand
        const Vec3 at = j.hand[0] + Vec3{0, -0.08f * h, 0};
        p.material = "lamp";
        p.Add(Primitive::Cylinder, at, {0.065f * h, 0.09f * h, 0.065f * h}, {1, 0.85f, 0.5f, 1},
              Quat::Identity(), "lantern");
        p.material = "rusty_metal";
        p.Add(Primitive::Cylinder, at + Vec3{0, 0.055f * h, 0},
              {0.075f * h, 0.018f * h, 0.075f * h}, {0.18f, 0.15f, 0.12f, 1}, Quat::Identity(),
              "lantern_cap");
    }

    // Neck, head, face.
    p.material = "skin";
    Segment(p, j.chest, j.neck, 0.052f * h, Shade(skin, 0.95f), "neck");
    const Quat hq =
        lean * Pitch(pose.headPitch) * Quat::AngleAxis(pose.headYaw * kRad2Deg, Vec3::Up());
    auto at = [&](float x, float y, float z) { return j.head + hq * Vec3{x * h, y * h, z * h}; };
    p.Add(Primitive::Sphere, j.head, {0.1f * h, 0.135f * h, 0.115f * h}, skin, hq, "head");
    p.material = "eye";
    for (int s = 0; s < 2; ++s)
        p.Add(Primitive::Sphere, at(s ? 0.021f : -0.021f, 0.01f, 0.05f),
              {0.018f * h, 0.014f * h, 0.012f * h}, look.eyes, hq, s ? "right_eye" : "left_eye");
    p.material = "skin";
    p.Add(Primitive::Box, at(0, -0.03f, 0.05f), {0.032f * h, 0.007f * h, 0.012f * h}, look.lips, hq,
          "mouth");
    switch (look.headgear) {
        case Headgear::None:
            break;
        case Headgear::Hair:
            p.material = "hair";
            p.Add(Primitive::Sphere, at(0, 0.014f, -0.008f), {0.1f * h, 0.112f * h, 0.114f * h},
                  look.hair, hq, "hair");
            break;
        case Headgear::Cap:
            p.material = "uniform";
            p.Add(Primitive::Cylinder, at(0, 0.052f, -0.004f), {0.105f * h, 0.038f * h, 0.118f * h},
                  Shade(look.top, 0.8f), hq, "cap");
            p.material = "leather";
            p.Add(Primitive::Box, at(0, 0.04f, 0.06f), {0.085f * h, 0.006f * h, 0.04f * h},
                  {0.04f, 0.04f, 0.04f, 1}, hq, "cap_peak");
            break;
        case Headgear::Helmet:
            p.material = "painted_metal";
            p.Add(Primitive::Sphere, at(0, 0.036f, -0.004f), {0.112f * h, 0.09f * h, 0.125f * h},
                  {0.3f, 0.34f, 0.22f, 1}, hq, "helmet");
            break;
        case Headgear::Beanie:
            p.material = "cloth";
            p.Add(Primitive::Sphere, at(0, 0.03f, -0.006f), {0.104f * h, 0.1f * h, 0.118f * h},
                  {0.22f, 0.3f, 0.2f, 1}, hq, "beanie");
            p.material = "hair";
            p.Add(Primitive::Sphere, at(0, -0.038f, 0.036f), {0.07f * h, 0.045f * h, 0.05f * h},
                  look.hair, hq, "beard");
            break;
        case Headgear::WideHat:
            p.material = "cloth";
            p.Add(Primitive::Cylinder, at(0, 0.045f, 0), {0.26f * h, 0.008f * h, 0.26f * h},
                  look.hair, hq, "hat_brim");
            p.Add(Primitive::Cylinder, at(0, 0.085f, -0.004f), {0.1f * h, 0.075f * h, 0.112f * h},
                  Shade(look.hair, 1.3f), hq, "hat_crown");
            break;
    }
}

// --- characters in the scene --------------------------------------------------------------------

bool IsCharacterBody(const Renderer& r) {
    return r.primitive == Primitive::Capsule && dynamic_cast<const SkinnedMeshRenderer*>(&r);
}

Figure FigureOf(const SceneObject& body) {
    for (const SceneObject* o = &body; o; o = o->parent()) {
        const std::string_view n = o->name();
        if (Starts(n, "Police")) return Figure::Officer;
        if (n == "Stalker") return Figure::Keeper;
        if (Starts(n, "Father")) return Figure::Father;
        if (Starts(n, "Crawler")) return Figure::Crawler;
        if (n == "Mack") return Figure::Mack;
        if (Starts(n, "Guard")) return Figure::Guard;
        if (Has(n, "Prisoner") || n == "PlayerMesh" || n == "MenuPlayer" || n == "DollModel")
            return Figure::Prisoner;
    }
    return Figure::Person;
}

namespace {

bool HasBody(const SceneObject& o) {
    for (const auto& c : o.components())
        if (auto* body = dynamic_cast<const Renderer*>(c.get()); body && IsCharacterBody(*body))
            return true;
    return false;
}

}  // namespace

bool IsReplacedByFigure(const Renderer& r) {
    const SceneObject* parent = r.object()->parent();
    if (!parent) return false;
    const std::string& name = r.object()->name();
    if (name != "Head" && name != "Arms") return false;
    // A part of the body, or beside it under the character's root.
    if (HasBody(*parent)) return true;
    for (const SceneObject* sibling : parent->children())
        if (sibling != r.object() && HasBody(*sibling)) return true;
    return false;
}

namespace {

const Animator* AnimatorOf(const SceneObject* o) {
    for (; o; o = o->parent())
        if (const Animator* a = o->GetComponent<Animator>(); a && a->controller()) return a;
    return nullptr;
}

// The skin of the head the content gave the body, else a plain one.
Color SkinOf(const SceneObject& body) {
    auto head_of = [](const SceneObject& o) -> const Renderer* {
        for (const SceneObject* child : o.children())
            if (child->name() == "Head")
                if (const Renderer* r = child->GetComponent<Renderer>()) return r;
        return nullptr;
    };
    const Renderer* head = head_of(body);
    if (!head && body.parent()) head = head_of(*body.parent());
    return head ? head->color : Color{0.93f, 0.76f, 0.62f, 1};
}

// The bearer of what is carried on a body: the nearest AI on it or above it.
const AI* BearerOf(const SceneObject& o) {
    for (const SceneObject* up = &o; up; up = up->parent())
        if (const AI* ai = up->GetComponent<AI>()) return ai;
    return nullptr;
}

// The shot's kick through a pass of the "Shoot" clip: sharp at the shot, settling after.
float Kick(float t) {
    t -= std::floor(t);
    constexpr float kRise = 0.06f;
    return t < kRise ? t / kRise : std::exp(-(t - kRise) * 9);
}

}  // namespace

Vec3 RifleGrip() { return kRightGrip; }

RifleHold RifleHoldOf(const SceneObject& rifle) {
    RifleHold hold;
    const SceneObject* body = rifle.parent();
    if (!body) return hold;
    float yaw = 0, pitch = 0;
    if (const AI* ai = BearerOf(rifle); ai && ai->targetVisible)
        if (const SceneObject* target = ai->target.get()) {
            const Vec3 eyes = target->position() + target->up() * ai->targetEyeHeight;
            const Vec3 d = body->InverseTransformPoint(eyes) - (rifle.localPosition() + kRightGrip);
            const float flat = std::sqrt(d.x * d.x + d.z * d.z);
            if (flat > 0.05f) {
                yaw = std::clamp(std::atan2(d.x, d.z) * kRad2Deg, -kMaxAimYaw, kMaxAimYaw);
                pitch = std::clamp(std::atan2(-d.y, flat) * kRad2Deg, -kMaxAimPitch, kMaxAimPitch);
            }
        }
    if (const Animator* a = AnimatorOf(&rifle)) {
        std::string state = a->currentState();
        std::transform(state.begin(), state.end(), state.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (Has(state, "shoot")) hold.recoil = Kick(a->normalizedTime());
    }
    // The kick lifts the muzzle and pushes the rifle back into the shoulder.
    hold.turn = Quat::Euler(0, yaw, 0) * Quat::Euler(pitch - 7 * hold.recoil, 0, 0);
    hold.shift = hold.turn * Vec3{0, 0, -0.05f * hold.recoil};
    return hold;
}

namespace {

// A rifle on a character's body, held as RifleHoldOf says: stock, receiver, grip, magazine,
// barrel and sight, in metres along the rifle's length (+z the muzzle) over its box.
bool HeldRifleParts(const Renderer& r, Parts& p) {
    const SceneObject& rifle = *r.object();
    if (!rifle.parent() || !HasBody(*rifle.parent())) return false;
    const float length = std::max(r.size.z, 0.1f);
    const RifleHold hold = RifleHoldOf(rifle);
    const Mat4 held = Translation(kRightGrip + hold.shift) * Trs({}, hold.turn, {1, 1, 1}) *
                      Translation(kRightGrip * -1.f);
    const Mat4 unit = Scaling({1 / std::max(r.size.x, 0.01f), 1 / std::max(r.size.y, 0.01f),
                               1 / length});
    const size_t first = p.out.size();
    const float l = length;
    const Color metal = r.color, wood{0.36f, 0.22f, 0.12f, 1};
    p.material = "wood";
    p.Box({0, -0.01f, -0.37f * l}, {0.045f, 0.1f, 0.26f * l}, wood, "stock");
    p.material = "painted_metal";
    p.Box({0, 0.005f, -0.1f * l}, {0.05f, 0.07f, 0.3f * l}, metal, "receiver");
    p.Box({0, -0.06f, -0.2f * l}, {0.035f, 0.08f, 0.04f}, Shade(metal, 0.8f), "grip");
    p.Box({0, -0.075f, -0.02f * l}, {0.03f, 0.1f, 0.05f}, Shade(metal, 0.7f), "magazine");
    p.material = "wood";
    p.Box({0, -0.01f, 0.12f * l}, {0.045f, 0.05f, 0.16f * l}, wood, "handguard");
    p.material = "painted_metal";
    p.Can({0, 0.01f, 0.33f * l}, {0.018f, 0.3f * l, 0.018f}, Shade(metal, 0.6f), kAlongZ,
          "barrel");
    p.Box({0, 0.035f, 0.46f * l}, {0.008f, 0.02f, 0.01f}, Shade(metal, 0.6f), "sight");
    for (size_t i = first; i < p.out.size(); ++i) p.out[i].local = unit * held * p.out[i].local;
    return true;
}

// What the character's hands hold, in figure space: a rifle on the body (both hands, the
// figure leaning into it a little: the trigger hand at its grip near the back, the other
// ahead of it), the loot shown beside the body (one piece in each hand), else a clipboard
// beside it in the right hand unless the pose raises that arm. Only what is drawn counts.
Grips GripsOf(const SceneObject& body, Vec3 centre, Vec3 scale, Pose& pose) {
    auto shown = [](const SceneObject& o) {
        const Renderer* r = o.GetComponent<Renderer>();
        return o.activeInHierarchy() && r && r->enabled();
    };
    auto at = [&](const SceneObject& o, bool sibling) {  // its middle in figure space
        Vec3 p = o.localPosition() - centre;
        if (sibling) p = p - body.localPosition();
        return Vec3{p.x * scale.x, p.y * scale.y, p.z * scale.z};
    };
    Grips g;
    for (const SceneObject* child : body.children())
        if (Has(child->name(), "Rifle") && shown(*child)) {
            const RifleHold hold = RifleHoldOf(*child);
            const Vec3 middle = child->localPosition(), pivot = middle + kRightGrip;
            auto fig = [&](Vec3 local) {
                const Vec3 q = hold.Apply(local, pivot) - centre;
                return Vec3{q.x * scale.x, q.y * scale.y, q.z * scale.z};
            };
            g.right = fig(pivot);
            g.left = fig(middle + kLeftGrip);
            pose.lean += 0.1f;
            return g;
        }
    const SceneObject* parent = body.parent();
    if (!parent) return g;
    const SceneObject* clipboard = nullptr;
    for (const SceneObject* sibling : parent->children()) {
        if (sibling == &body || !shown(*sibling)) continue;
        if (Starts(sibling->name(), "Loot")) {
            const Vec3 p = at(*sibling, true);
            (p.x < 0 ? g.left : g.right) = p + Vec3{0, -0.06f, 0};  // from under it
        } else if (sibling->name() == "Plane") {
            clipboard = sibling;
        }
    }
    if (!g.right && clipboard) {
        g.right = at(*clipboard, true) + Vec3{0, -0.1f, 0};  // its foot
        // A blow raises the arm off it, and it comes back as the arm comes down.
        g.rightWeight = std::clamp((1.2f - pose.rightArm) / 0.6f, 0.f, 1.f);
    }
    return g;
}

// Hung up by the wrists: arms over the head, legs hanging, the head dropped.
Pose Hung() {
    Pose p;
    p.leftArm = p.rightArm = kPi - 0.25f;
    p.leftArmOut = p.rightArmOut = 0.2f;
    p.leftElbow = p.rightElbow = 0.1f;
    p.leftKnee = p.rightKnee = 0.15f;
    p.leftLeg = p.rightLeg = 0.05f;
    p.headPitch = 0.5f;
    return p;
}

// What a hung figure hangs by: an iron cuff on each wrist, a chain of links from each up to a
// beam over his head.
void ChainsParts(size_t first, std::vector<ModelPart>& out) {
    std::optional<Vec3> hands[2];
    for (size_t i = first; i < out.size(); ++i) {
        if (out[i].name == "left_hand") hands[0] = Apply(out[i].local, {});
        if (out[i].name == "right_hand") hands[1] = Apply(out[i].local, {});
    }
    if (!hands[0] || !hands[1]) return;
    constexpr float kRise = 0.55f, kLink = 0.065f;
    const float top = std::max(hands[0]->y, hands[1]->y) + kRise;
    Parts p{out};
    const Color iron{0.24f, 0.22f, 0.2f, 1};
    for (const Vec3& hand : {*hands[0], *hands[1]}) {
        p.material = "rusty_metal";
        p.Can(hand + Vec3{0, 0.05f, 0}, {0.075f, 0.04f, 0.075f}, iron, {}, "cuff");
        p.material = "chrome";
        int n = 0;
        for (float y = hand.y + 0.1f; y < top - kLink * 0.5f; y += kLink, ++n)
            p.Add(Primitive::Sphere, {hand.x, y + kLink * 0.5f, hand.z}, {0.012f, kLink * 1.2f, 0.04f},
                  Shade(kChrome, 0.55f), Quat::Euler(0, n % 2 ? 90.f : 0.f, 0), "chain");
    }
    p.material = "wood";
    const Vec3 mid = (*hands[0] + *hands[1]) * 0.5f;
    const float span = std::fabs(hands[0]->x - hands[1]->x) + 0.5f;
    p.Box({mid.x, top + 0.05f, mid.z}, {span, 0.12f, 0.12f}, {0.3f, 0.2f, 0.12f, 1}, "beam");
}

}  // namespace

void CharacterParts(const Renderer& body, std::vector<ModelPart>& out) {
    const SceneObject& o = *body.object();
    const Mat4 world = WorldMatrix(o);
    const Vec3 scale{std::max(ColumnLength(world, 0), 1e-4f),
                     std::max(ColumnLength(world, 1), 1e-4f),
                     std::max(ColumnLength(world, 2), 1e-4f)};
    // In metres about the capsule's centre: where its foot is, and where the floor is when the
    // body's parent stands on it a little below the capsule (the content's capsules float).
    const float h = std::max(body.size.y, 0.1f) * scale.y;
    const float centre = Apply(world, body.center).y;
    float floor = -h * 0.5f;
    bool hung = false;
    if (const SceneObject* parent = o.parent()) {
        const float gap = centre - h * 0.5f - parent->position().y;
        if (gap >= -0.01f && gap <= 0.25f)
            floor -= gap;
        else if (gap > 0.25f)
            hung = true;
    }
    const Figure who = FigureOf(o);
    const float tall = FigureHeight(who) > 0 ? FigureHeight(who) : h * 0.5f - floor;
    Pose pose;
    if (hung)
        pose = Hung();
    else if (const Animator* a = AnimatorOf(&o))
        pose = PoseOf(*a);
    Grips grips;
    if (!hung) grips = GripsOf(o, body.center, scale, pose);
    const size_t first = out.size();
    // The menu's prisoners wear the suit their body texture names (the selection re-skins it).
    Color clothes = body.color;
    int variant = 0;
    if (who == Figure::Prisoner)
        if (const auto* slot = o.GetComponent<MaterialSlot>(); slot && slot->material) {
            const std::string_view texture = slot->material->mainTexture;
            const std::string_view prefix = menu_catalogue::kPrisonerBodyTexture;
            if (Starts(texture, prefix) && texture.size() == prefix.size() + 1) {
                const int n = texture.back() - '0';
                if (n >= 0 && n < menu_catalogue::kPrisonerCount) {
                    variant = n;
                    clothes = menu_catalogue::kPrisonerSuits[n];
                }
            }
        }
    // The line-up's prisoners are told by their names' numbers.
    if (who == Figure::Prisoner && variant == 0)
        for (const SceneObject* p = &o; p; p = p->parent())
            if (const std::string_view n = p->name();
                Starts(n, "Prisoner") && n.size() == 9 && n[8] >= '0' && n[8] <= '9') {
                variant = n[8] - '0';
                break;
            }
    FigureParts(who, pose, tall, floor, clothes, SkinOf(o), out, grips, variant);
    if (hung) ChainsParts(first, out);
    // The renderer applies the body's world matrix, its scale included: undo the scale so the
    // figure keeps its proportions on a squashed model.
    const Mat4 unscale = Scaling({1 / scale.x, 1 / scale.y, 1 / scale.z});
    for (size_t i = first; i < out.size(); ++i) out[i].local = unscale * out[i].local;
}

}  // namespace cb::desktop
