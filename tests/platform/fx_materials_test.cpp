// The material list: names both ways, and the default a renderer gets by its kind.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/core/world.h"
#include "platform/fx/materials.h"
#include "platform/fx/renderers.h"

namespace cb {
namespace {

// Goes from id to name and back for each listed material. Two materials sharing a name would fail
// at the set's insert, and the lookup could lead back to only one of them.
TEST(Materials, EveryNameIsDistinctAndLeadsBackToItsMaterial) {
    std::set<std::string> seen;
    ASSERT_FALSE(AllMaterials().empty());
    for (MaterialId m : AllMaterials()) {
        const std::string name(MaterialName(m));
        SCOPED_TRACE(name);
        // Auto asks for a default by kind, so it has no place in the list.
        EXPECT_NE(m, MaterialId::Auto);
        EXPECT_TRUE(seen.insert(name).second) << "named twice";
        // Stops the test here if the lookup is empty, because the next line dereferences the
        // optional.
        ASSERT_TRUE(MaterialByName(name).has_value());
        EXPECT_EQ(*MaterialByName(name), m);
    }
    // The names the models and the content are written against.
    for (const char* name : {"concrete", "brick", "plaster", "painted_metal", "rusty_metal", "bars",
                             "wood", "planks", "cloth", "mattress", "tiles", "dirt", "dug_soil",
                             "grass", "water", "glass", "skin", "uniform", "hair", "eye",
                             "porcelain", "chrome", "gold", "paper", "leather", "rubber", "lamp",
                             "plastic"})
        EXPECT_TRUE(seen.count(name)) << name << " is missing from the list";
}

// Matching is exact: a capital, a trailing space or a space for the underscore is enough to miss.
// "auto" is refused as well, although MaterialName returns it for an id outside the list.
TEST(Materials, NamesOutsideTheListAreRefused) {
    for (const char* name : {"", "auto", "Concrete", "concrete ", "steel", "dug soil"})
        EXPECT_FALSE(MaterialByName(name).has_value()) << '"' << name << '"';
    EXPECT_EQ(MaterialName(static_cast<MaterialId>(200)), "auto");  // no read past the list
}

TEST(Materials, AutoTakesTheDefaultOfTheRenderersKind) {
    World world;
    SceneObject* o = world.CreateObject("thing");
    struct Case {
        Primitive primitive;
        bool skinned;
        MaterialId expected;
    };
    // The kind is the primitive together with the renderer type: a capsule gives Cloth on a mesh
    // renderer but Uniform on a skinned one.
    const Case cases[] = {
        {Primitive::Box, false, MaterialId::Plaster},
        {Primitive::Plane, false, MaterialId::Plaster},
        {Primitive::Capsule, false, MaterialId::Cloth},
        {Primitive::Sphere, false, MaterialId::Plastic},
        {Primitive::Cylinder, false, MaterialId::Plastic},
        {Primitive::Terrain, false, MaterialId::Dirt},
        {Primitive::Capsule, true, MaterialId::Uniform},  // a character's body
    };
    for (const Case& c : cases) {
        // Doubling the primitive and adding the flag gives each row its own number, so the two
        // capsule rows can be told apart in a failure.
        SCOPED_TRACE(static_cast<int>(c.primitive) * 2 + c.skinned);
        // The cast gives both arms of the conditional the common type Renderer*.
        Renderer* r = c.skinned ? static_cast<Renderer*>(o->AddComponent<SkinnedMeshRenderer>())
                                : o->AddComponent<MeshRenderer>();
        r->primitive = c.primitive;
        // The material has not been set yet, so this reads the default for the primitive just
        // assigned.
        EXPECT_EQ(r->effectiveMaterial(), c.expected);
        r->material = MaterialId::Brick;  // named: the name holds whatever the kind
        EXPECT_EQ(r->effectiveMaterial(), MaterialId::Brick);
        // The next row needs a new renderer, as this one now carries Brick and would no longer
        // show a default.
        o->RemoveComponent(r);
    }
}

}  // namespace
}  // namespace cb
