#pragma once
// The desktop renderer's GLSL, in one place. The sources are written in the common subset of
// GLSL 3.30 core and GLSL ES 3.00 and carry no #version line: Header() gives the one to put
// first (and, for ES, the precision lines), so the browser build compiles the same text.

#include <string>

namespace cb::desktop::shaders {

enum class Dialect { Core330, Es300 };

// "#version 330 core", or "#version 300 es" with the default precisions the sources expect.
[[nodiscard]] std::string Header(Dialect d);

// The lit scene: per-instance transforms, colour and material; box-mapped textures from two
// texture arrays; directional, point and spot lights with up to three shadow maps, a
// hemisphere ambient, fog, tone mapping and sRGB output. Unlit items (outlines, lines) are
// their colour as given.
extern const char* const kSceneVertex;
extern const char* const kSceneFragment;
// Depth only, into a shadow map.
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;

// Limits the scene shader is written for (the renderer keeps to them).
inline constexpr int kMaxDirLights = 2;
inline constexpr int kMaxLocalLights = 8;  // point and spot lights, the flashlight included
inline constexpr int kShadowMaps = 3;      // 0: the main directional light; 1, 2: local lights
inline constexpr int kMaterialSlots = 32;  // uniform array of material looks

}  // namespace cb::desktop::shaders
