#pragma once
// What a surface is made of, by name: the one list the desktop view has a look for (a
// generated texture, its roughness, a metal or glowing term) and that content and models
// name. A renderer's `material` is one byte; Auto lets the view pick by the object's kind
// (see DefaultMaterial), so content names a material only where the default would be wrong.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace cb {

enum class Primitive;

enum class MaterialId : uint8_t {
    Auto,  // the default for the renderer's kind
    Concrete,
    Brick,
    Plaster,
    PaintedMetal,
    RustyMetal,
    Bars,
    Wood,
    Planks,
    Cloth,
    Mattress,
    Tiles,
    Dirt,
    DugSoil,
    Grass,
    Water,
    Glass,
    Skin,
    Uniform,
    Hair,
    Eye,
    Porcelain,
    Chrome,
    Gold,
    Paper,
    Leather,
    Rubber,
    Lamp,  // glows by itself
    Plastic,
};

// Every named material (Auto excluded), in the enum's order.
[[nodiscard]] std::span<const MaterialId> AllMaterials();
// "concrete", "painted_metal", ...; "auto" for Auto.
[[nodiscard]] std::string_view MaterialName(MaterialId m);
// The material of that name; nothing for a name not in the list ("auto" included).
[[nodiscard]] std::optional<MaterialId> MaterialByName(std::string_view name);
// What Auto means for a primitive: plaster boxes and planes, cloth capsules, plastic spheres
// and cylinders, dirt terrains; a skinned (character) mesh wears a uniform.
[[nodiscard]] MaterialId DefaultMaterial(Primitive primitive, bool skinned);

}  // namespace cb
