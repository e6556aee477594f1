#include "app/desktop/models.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dig/collectable_objects.h"
#include "platform/anim/animator.h"
#include "platform/core/object.h"

namespace cb::desktop {

using namespace render_kit;

namespace {

bool Has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

Color Shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

struct Parts {
    std::vector<ModelPart>& out;
    void Add(Primitive p, Vec3 centre, Vec3 size, Color c, Quat q = Quat::Identity()) {
        out.push_back({p, Trs(centre, q, size), c});
    }
    void Box(Vec3 centre, Vec3 size, Color c) { Add(Primitive::Box, centre, size, c); }
    void Ball(Vec3 centre, Vec3 size, Color c) { Add(Primitive::Sphere, centre, size, c); }
    void Can(Vec3 centre, Vec3 size, Color c, Quat q = Quat::Identity()) {
        Add(Primitive::Cylinder, centre, size, c, q);
    }
};

const Color kGoldColour{0.95f, 0.76f, 0.2f, 1};
const Color kIron{0.2f, 0.2f, 0.22f, 1};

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
            p.Box({0, -0.15f, 0}, {1, 0.7f, 1}, c);
            p.Box({0, 0.3f, 0}, {0.8f, 0.4f, 0.75f}, Shade(c, 1.08f));
            break;
        case Treasure::Watch:  // a case lying flat, its face up, the crown and the chain ring
            p.Can({0, -0.1f, 0}, {0.85f, 0.5f, 0.85f}, c);
            p.Can({0, 0.17f, 0}, {0.7f, 0.06f, 0.7f}, {0.97f, 0.96f, 0.9f, 1});
            p.Box({0, 0.22f, 0.1f}, {0.04f, 0.03f, 0.3f}, kIron);
            p.Ball({0, -0.05f, 0.47f}, {0.14f, 0.14f, 0.14f}, Shade(c, 0.9f));
            break;
        case Treasure::RingBox:  // the box, its lid, the ring and the stone
            p.Box({0, -0.2f, 0}, {1, 0.6f, 1}, c);
            p.Box({0, 0.25f, -0.35f}, {1, 0.3f, 0.3f}, Shade(c, 0.8f));
            p.Can({0, 0.15f, 0}, {0.4f, 0.12f, 0.4f}, kGoldColour);
            p.Ball({0, 0.3f, 0}, {0.2f, 0.2f, 0.2f}, {0.9f, 0.1f, 0.2f, 1});
            break;
        case Treasure::Pouch:  // a tied pouch with coins spilled beside it
            p.Ball({-0.15f, -0.1f, 0}, {0.75f, 0.75f, 0.75f}, {0.5f, 0.34f, 0.2f, 1});
            p.Can({-0.15f, 0.32f, 0}, {0.25f, 0.2f, 0.25f}, {0.45f, 0.3f, 0.18f, 1});
            p.Can({0.32f, -0.45f, 0.2f}, {0.3f, 0.08f, 0.3f}, kGoldColour);
            p.Can({0.35f, -0.37f, -0.15f}, {0.3f, 0.08f, 0.3f}, kGoldColour);
            break;
        case Treasure::Pearls:  // a string of pearls in a loop
            for (int i = 0; i < 10; ++i) {
                const float a = 2 * kPi * static_cast<float>(i) / 10;
                p.Ball({0.38f * std::cos(a), -0.3f, 0.38f * std::sin(a)}, {0.2f, 0.4f, 0.2f}, c);
            }
            break;
        case Treasure::Jade:  // a small coiled dragon
            p.Ball({0, -0.15f, 0}, {0.8f, 0.6f, 0.8f}, c);
            p.Ball({0.25f, 0.25f, 0.2f}, {0.4f, 0.4f, 0.4f}, Shade(c, 1.1f));
            p.Ball({-0.35f, -0.3f, -0.35f}, {0.25f, 0.3f, 0.25f}, Shade(c, 0.9f));
            break;
        case Treasure::None:
            break;
    }
}

// --- furniture and tools ------------------------------------------------------------------------

void TableParts(Color c, Parts& p) {
    p.Box({0, 0.42f, 0}, {1, 0.16f, 1}, c);
    for (int i = 0; i < 4; ++i) {
        const float x = i % 2 ? 0.42f : -0.42f, z = i / 2 ? 0.42f : -0.42f;
        p.Can({x, -0.08f, z}, {0.08f, 0.84f, 0.08f}, Shade(c, 0.8f));
    }
}

void BedParts(Color c, Parts& p) {
    p.Box({0, 0.1f, 0}, {1, 0.3f, 1}, c);  // the frame under the mattress
    for (int i = 0; i < 4; ++i) {
        const float x = i % 2 ? 0.46f : -0.46f, z = i / 2 ? 0.46f : -0.46f;
        p.Can({x, -0.25f, z}, {0.06f, 0.5f, 0.06f}, Shade(c, 0.7f));
    }
}

// The cell door: a slab with a barred window in its upper part.
void DoorParts(Color c, Parts& p) {
    p.Box({0, -0.2f, 0}, {1, 0.6f, 1}, c);
    p.Box({0, 0.46f, 0}, {1, 0.08f, 1}, c);
    p.Box({-0.44f, 0.23f, 0}, {0.12f, 0.4f, 1}, c);
    p.Box({0.44f, 0.23f, 0}, {0.12f, 0.4f, 1}, c);
    p.Box({0, 0.23f, 0}, {0.8f, 0.4f, 0.3f}, {0.05f, 0.05f, 0.06f, 1});  // the dark behind
    for (int i = 0; i < 5; ++i)
        p.Can({-0.3f + 0.15f * static_cast<float>(i), 0.23f, 0}, {0.05f, 0.4f, 1.3f}, kIron);
}

void HandleParts(Color c, Parts& p) {  // a round shaft with a grip across its top
    p.Can({0, 0, 0}, {1, 1, 1}, c);
    p.Can({0, 0.48f, 0}, {0.7f, 3.f, 0.7f}, Shade(c, 0.8f), Quat::Euler(0, 0, 90));
}

void BladeParts(Color c, Parts& p) {  // a blade that narrows to its edge
    p.Box({0, 0.15f, 0}, {1, 0.7f, 1}, c);
    p.Box({0, -0.3f, 0}, {0.8f, 0.3f, 0.7f}, Shade(c, 1.1f));
}

void BitParts(Color c, Parts& p) {  // a drill bit narrowing in steps, with its thread
    Quat along = Quat::Euler(90, 0, 0);  // the bit points along its box's z
    p.Can({0, 0, -0.25f}, {0.9f, 0.5f, 0.9f}, c, along);
    p.Can({0, 0, 0.15f}, {0.6f, 0.3f, 0.6f}, Shade(c, 1.1f), along);
    p.Can({0, 0, 0.4f}, {0.3f, 0.2f, 0.3f}, Shade(c, 1.2f), along);
}

}  // namespace

bool PropParts(const Renderer& r, std::vector<ModelPart>& out) {
    if (r.primitive != Primitive::Box) return false;
    const size_t before = out.size();
    Parts p{out};
    const std::string& name = r.object()->name();
    if (Treasure t = TreasureOf(r); t != Treasure::None)
        TreasureParts(t, r.color, p);
    else if (name == "PlaceTable" || name == "Table")
        TableParts(r.color, p);
    else if (name == "Prison_Bed")
        BedParts(r.color, p);
    else if (name == "knock_Door")
        DoorParts(r.color, p);
    else if (name == "Handle")
        HandleParts(r.color, p);
    else if (name == "Blade")
        BladeParts(r.color, p);
    else if (name == "Bit")
        BitParts(r.color, p);
    return out.size() > before;
}

// --- characters ---------------------------------------------------------------------------------

Pose PoseFor(std::string_view state, float phase, float speed) {
    std::string s(state);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    const float wave = std::sin(2 * kPi * phase);
    auto stride = [&](float legs, float arms) {
        Pose p;
        p.leftLeg = legs * wave;
        p.rightLeg = -legs * wave;
        p.leftArm = -arms * wave;
        p.rightArm = arms * wave;
        p.bob = 0.015f * std::fabs(wave);
        return p;
    };
    if (Has(s, "attack") || Has(s, "catch") || Has(s, "hit")) {
        // An overhead blow: the right arm raised high comes down through the clip.
        Pose p;
        const float t = phase - std::floor(phase);
        p.rightArm = 2.6f - 2.2f * t;
        p.leftArm = 0.6f;
        p.leftLeg = 0.3f;
        p.rightLeg = -0.2f;
        return p;
    }
    if (Has(s, "shoot") || Has(s, "aim")) {
        Pose p;  // both arms level to the front, holding the weapon; a kick as it fires
        p.leftArm = p.rightArm = kPi * 0.5f + (Has(s, "shoot") ? 0.12f * std::fabs(wave) : 0.f);
        p.leftLeg = 0.15f;
        p.rightLeg = -0.15f;
        return p;
    }
    if (Has(s, "carry")) {
        Pose p = stride(0.35f, 0);
        p.leftArm = p.rightArm = 1.3f;  // arms forward round the load
        return p;
    }
    if (Has(s, "run") || Has(s, "chase")) return stride(0.8f, 0.7f);
    if (Has(s, "walk") || Has(s, "patrol")) return stride(0.45f, 0.35f);
    // A state the name says nothing of: the speed, where the animator has one, tells.
    if (!Has(s, "idle") && speed >= 2.5f) return stride(0.8f, 0.7f);
    if (!Has(s, "idle") && speed >= 0.1f) return stride(0.45f, 0.35f);
    Pose p;
    p.bob = 0.006f * wave;  // standing, breathing
    return p;
}

bool IsCharacterBody(const Renderer& r) {
    return r.primitive == Primitive::Capsule && dynamic_cast<const SkinnedMeshRenderer*>(&r);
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

// A limb hanging from `hinge`, turned `angle` forward (+z) about the side axis; metres.
void Limb(Parts& p, Vec3 hinge, float angle, float length, float width, Color c) {
    const Vec3 down{0, -std::cos(angle), std::sin(angle)};
    const Vec3 across{0, std::sin(angle), std::cos(angle)};
    const Quat q = Quat::LookRotation(across, down * -1.f);
    p.Add(Primitive::Box, hinge + down * (length * 0.5f), {width, length, width}, c, q);
}

}  // namespace

void CharacterParts(const Renderer& body, std::vector<ModelPart>& out) {
    Parts p{out};
    Pose pose;
    if (const Animator* a = AnimatorOf(body.object())) {
        const float speed = a->HasParameter("Magnitude") ? a->GetFloat("Magnitude") : -1.f;
        pose = PoseFor(a->currentState(), a->normalizedTime(), speed);
    }
    const Color c = body.color, skin = SkinOf(*body.object());
    // In metres about the capsule's centre: feet at -h/2, the top of the head at +h/2.
    const float h = std::max(body.size.y, 0.1f);
    const float d = std::max(std::min(body.size.x, body.size.z), 0.05f);
    const float bob = pose.bob * h;
    const float hip = -0.03f * h + bob, shoulder = 0.29f * h + bob;
    const float leg = hip + 0.5f * h, arm = 0.36f * h;
    Limb(p, {-0.2f * d, hip, 0}, pose.leftLeg, leg, 0.3f * d, Shade(c, 0.7f));
    Limb(p, {0.2f * d, hip, 0}, pose.rightLeg, leg, 0.3f * d, Shade(c, 0.7f));
    p.Box({0, (hip + shoulder) * 0.5f, 0}, {0.8f * d, shoulder - hip + 0.04f * h, 0.5f * d}, c);
    Limb(p, {-0.5f * d, shoulder, 0}, pose.leftArm, arm, 0.22f * d, c);
    Limb(p, {0.5f * d, shoulder, 0}, pose.rightArm, arm, 0.22f * d, c);
    const float head = std::min(0.19f * h, 0.6f * d);
    p.Ball({0, 0.5f * h - head * 0.5f + bob, 0}, {head * 0.85f, head, head * 0.9f}, skin);
}

}  // namespace cb::desktop
