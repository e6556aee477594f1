/*
 * Maps material ids to names and back, and picks the material that Auto stands for. Both lookups
 * index kNames by the enum's value, so its order must follow MaterialId exactly.
 */
#include "platform/fx/materials.h"

#include <array>

#include "platform/fx/renderers.h"

namespace cb {

namespace {

constexpr std::array<std::string_view, 29> kNames = {
    "auto",      "concrete", "brick",   "plaster", "painted_metal", "rusty_metal", "bars",
    "wood",      "planks",   "cloth",   "mattress", "tiles",        "dirt",        "dug_soil",
    "grass",     "water",    "glass",   "skin",     "uniform",      "hair",        "eye",
    "porcelain", "chrome",   "gold",    "paper",    "leather",      "rubber",      "lamp",
    "plastic"};
// Checks the table's size against the last enumerator, not the order of the names; a material
// added after Plastic needs this line changed too.
static_assert(kNames.size() == static_cast<size_t>(MaterialId::Plastic) + 1);

constexpr std::array<MaterialId, kNames.size() - 1> kAll = [] {
    std::array<MaterialId, kNames.size() - 1> a{};
    // The + 1 skips Auto: a[0] is Concrete (1) and a[27] is Plastic (28).
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<MaterialId>(i + 1);
    return a;
}();

}  // namespace

std::span<const MaterialId> AllMaterials() { return kAll; }

std::string_view MaterialName(MaterialId m) {
    const auto i = static_cast<size_t>(m);
    // A value beyond the table, say 29, reads as "auto" instead of indexing past the end.
    return i < kNames.size() ? kNames[i] : std::string_view("auto");
}

std::optional<MaterialId> MaterialByName(std::string_view name) {
    for (MaterialId m : kAll)
        if (kNames[static_cast<size_t>(m)] == name) return m;
    return std::nullopt;
}

MaterialId DefaultMaterial(Primitive primitive, bool skinned) {
    if (skinned) return MaterialId::Uniform;
    switch (primitive) {
        case Primitive::Box:
        case Primitive::Plane:
            return MaterialId::Plaster;
        case Primitive::Capsule:
            return MaterialId::Cloth;
        case Primitive::Sphere:
        case Primitive::Cylinder:
            return MaterialId::Plastic;
        case Primitive::Terrain:
            return MaterialId::Dirt;
    }
    // Reached only by a value that has no case above.
    return MaterialId::Plaster;
}

}  // namespace cb
