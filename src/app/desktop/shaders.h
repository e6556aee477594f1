#pragma once
// The desktop renderer's GLSL, in one place. The sources are written in the common subset of
// GLSL 3.30 core and GLSL ES 3.00 and carry no #version line: render_kit::Compile puts the
// dialect's prelude first (browser.h), so the browser build compiles the same text. The one
// default precision the prelude does not give (the texture arrays') is in the sources.

#include <string>

namespace cb::desktop::shaders {

// The scene: per-instance transforms, colour and material; box-mapped textures from two
// texture arrays; directional, point and spot lights with up to three shadow maps, a
// hemisphere ambient, fog, tone mapping and sRGB output. Compiled in variants, chosen by
// defines after the header (each 0 or 1): LIT (0: the colour as given, for outlines and
// lines), BLEND (a second material by the vertices' alpha, for terrains), SHADOW0 (the main
// light's map), SHADOW1, SHADOW2 (two lamps' maps); NDIR and NLOCAL, the directional lights
// and the lamps it adds up. Variants rather than branches and loops of a uniform's length: a
// software rasteriser runs both sides of a branch and indexes uniforms lane by lane.
extern const char* const kSceneVertex;
extern const char* const kSceneFragment;
// The defines of a variant of the scene shader, to go before its source.
[[nodiscard]] std::string SceneDefines(bool lit, bool blend, unsigned shadow_maps_mask,
                                       int dir_lights, int local_lights);
// Depth only, into a shadow map.
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;

// Limits the scene shader is written for (the renderer keeps to them).
inline constexpr int kMaxDirLights = 2;
inline constexpr int kMaxLocalLights = 8;  // point and spot lights, the flashlight included
inline constexpr int kShadowMaps = 3;      // 0: the main directional light; 1, 2: local lights
inline constexpr int kMaterialSlots = 32;  // uniform array of material looks

}  // namespace cb::desktop::shaders
