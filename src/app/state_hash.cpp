/*
 * Folds the running game into one number: StateHash feeds a single Hasher the scenes, the stored
 * preferences, the live objects with their components and last the world's clock and random
 * generator, and HashText turns the result into text. The order of feeding is part of the result,
 * so adding, dropping or moving a field changes the hashes, and they no longer match ones printed
 * before the change.
 */
#include "app/state_hash.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "platform/ui/widgets.h"

namespace cb {

namespace {

// FNV-1a over the bytes fed, each field closed by its length so "ab"+"c" differs from "a"+"bc".
class Hasher {
public:
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 0x100000001B3ull;
    }
    void U64(uint64_t v) { Bytes(&v, sizeof v); }
    void Int(int64_t v) { U64(static_cast<uint64_t>(v)); }
    void Float(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        // Bits are compared, not values, so 0.0f and -0.0f hash differently.
        U64(bits);
    }
    void Text(std::string_view s) {
        Bytes(s.data(), s.size());
        U64(s.size());
    }
    [[nodiscard]] uint64_t value() const { return h_; }

private:
    uint64_t h_ = 0xcbf29ce484222325ull;
};

// The first matching type wins, and a component of no listed type adds nothing, so a change inside
// one goes unnoticed here.
void HashComponents(Hasher& h, const SceneObject& o) {
    for (const auto& c : o.components()) {
        if (auto* text = dynamic_cast<const Text*>(c.get())) {
            h.Text(text->text);
        } else if (auto* button = dynamic_cast<const Button*>(c.get())) {
            h.Int(button->interactable);
        } else if (auto* toggle = dynamic_cast<const Toggle*>(c.get())) {
            // Packs both flags into 0 to 3: interactable but off gives 2, interactable and on
            // gives 3.
            h.Int(toggle->interactable * 2 + toggle->isOn());
        } else if (auto* slider = dynamic_cast<const Slider*>(c.get())) {
            h.Float(slider->value());
        } else if (auto* source = dynamic_cast<AudioSource*>(c.get())) {
            // A silent source feeds nothing, so starting or stopping a clip changes the hash.
            if (source->isPlayingClip()) h.Text(source->clip.name());
        } else if (auto* b = dynamic_cast<const GameBehaviour*>(c.get())) {
            h.Text(b->TypeName());
            // An enabled behaviour with 2 routines feeds 1000005, a disabled one 2; the two ranges
            // stay apart while counts are below 1000003.
            h.Int(b->enabled() * 1000003 + b->RunningRoutineCount());
        }
    }
}

}  // namespace

uint64_t StateHash(World& world) {
    Hasher h;
    Scene* active = world.activeScene();
    h.Text(active ? active->name() : "");
    for (Scene* s : world.loadedScenes()) h.Text(s->name());

    PrefStore& prefs = world.prefs();
    for (const std::string& key : prefs.Keys()) {
        h.Text(key);
        // The type's number goes in before the value, so an integer 0 (1, 0) and a float 0 (2, 0)
        // differ.
        switch (prefs.TypeOf(key)) {
            case PrefStore::ValueType::Int: h.Int(1), h.Int(prefs.GetInt(key)); break;
            case PrefStore::ValueType::Float: h.Int(2), h.Float(prefs.GetFloat(key)); break;
            case PrefStore::ValueType::String: h.Int(3), h.Text(prefs.GetString(key)); break;
            case PrefStore::ValueType::None: h.Int(0); break;
        }
    }

    for (SceneObject* o : world.objects()) {
        // Inactive objects still count; only empty entries and destroyed objects are left out.
        if (!o || o->destroyed()) continue;
        h.Text(o->name());
        h.Int(o->activeInHierarchy());
        const Vec3 p = o->position();
        const Quat q = o->rotation();
        for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) h.Float(f);
        HashComponents(h, *o);
    }

    h.Int(world.time().frameCount);
    h.Float(world.timeScale());
    Random copy = world.random();
    h.U64(copy.NextU64());
    return h.value();
}

std::string HashText(uint64_t hash) {
    // Sixteen digits and the closing zero; a hash of 255 prints as 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace cb
