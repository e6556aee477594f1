/*
 * Builds the GLSL text for drawing the scene and for a position-only depth pass. One vertex and
 * fragment source pair serves every scene variant: SceneDefines writes the switches, and the #if
 * blocks in both sources cut the code down to what that variant needs. Instance attributes give
 * the vertex stage its world position, mapping axes and material. The lit fragment stage then
 * samples the texture arrays, bends the normal, adds ambient, directional and lamp light, applies
 * exposure and tone mapping, converts to sRGB and mixes in fog last. None of the sources has a
 * #version line, which must come ahead of the defines when a shader is assembled.
 */
#include "app/desktop/shaders.h"

namespace cb::desktop::shaders {

// Both stages of a program must be compiled with the same text from here, because the switches
// decide which outputs the vertex stage declares and which inputs the fragment stage expects; a
// mismatch can fail at link time. The text has to stand before the source, since the first #if
// already tests these names. Every define ends in a newline, so whatever is appended starts on its
// own line, as a preprocessor directive requires.
std::string SceneDefines(bool lit, bool blend, unsigned mask, int dirs, int locals) {
    std::string d;
    // Bounds the loop over directional lights at compile time. The uniform arrays uDirDir,
    // uDirColor and uDirShadow have two entries, so dirs must stay within 0..2; with 0 the loop
    // vanishes and ambient and lamps remain.
    d += "#define NDIR " + std::to_string(dirs) + "\n";
    // The lamp arrays have eight entries, so locals must stay within 0..8. With 3, lamp 0 is
    // shaded in its own block and the loop covers lamps 1 and 2; with 0, the #if drops that block
    // as well, so the arrays are not read.
    d += "#define NLOCAL " + std::to_string(locals) + "\n";
    // Unlit output is the tint times the vertex colour, with no linear conversion, tone mapping or
    // fog, and its alpha is scaled by the vertex alpha. Lit drawing uses aMaterial.x both as the
    // texture array layer and as the index into uLook, so material numbers must stay within 0..31;
    // the added 0.5 rounds the float before the cast.
    d += lit ? "#define LIT 1\n" : "#define LIT 0\n";
    // Has an effect only together with LIT, as the blending code sits inside the lit branches. The
    // vertex alpha is the first material's share: 0.25 gives 75 percent of the second. With
    // repeats of 0.5 and 2 per metre, vRepeat2 is 4, and uv, already scaled by 0.5, ends up at 2
    // per metre. The first material's repeat is a divisor and must not be zero.
    d += blend ? "#define BLEND 1\n" : "#define BLEND 0\n";
    // Bit i of mask switches map i: mask 5 gives SHADOW0 1, SHADOW1 0, SHADOW2 1. Slots don't move
    // up when a lower one is off, so map 2 still uses uShadowMat[2] and uShadow2. A map switched
    // off leaves its factor at 1, fully lit. The matrices must already bring points into 0..1
    // texture and depth space, because the shader adds no scale or bias of its own.
    for (int i = 0; i < kShadowMaps; ++i)
        d += "#define SHADOW" + std::to_string(i) + ((mask >> i) & 1u ? " 1\n" : " 0\n");
    return d;
}

// Instance attributes: the model matrix's three rows (an affine transform), the normal
// matrix's three columns, the colour, and (material layer, second layer, lit, mapping) where
// mapping 0 takes texture coordinates from the world position (continuous across walls built
// of several boxes) and 1 from the object's own metres (parts that move with their object).
const char* const kSceneVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aRow0;
layout(location = 4) in vec4 aRow1;
layout(location = 5) in vec4 aRow2;
layout(location = 6) in vec3 aNormal0;
layout(location = 7) in vec3 aNormal1;
layout(location = 8) in vec3 aNormal2;
layout(location = 9) in vec4 aTint;
layout(location = 10) in vec4 aMaterial;
uniform mat4 uViewProj;
uniform mat4 uShadowMat[3];
#if LIT
// Per material: (repeats per metre, bump, metal, emissive).
uniform vec4 uLook[32];
flat out vec4 vLook;
#if BLEND
flat out float vRepeat2;  // the second material's repeats per metre over the first's
#endif
#endif
out vec3 vWorld;
out vec4 vColor;
out vec3 vMapPos;
out vec3 vMapNormal;
flat out vec3 vAxisX;
flat out vec3 vAxisY;
flat out vec3 vAxisZ;
out float vShare;
flat out vec4 vMaterial;
#if SHADOW0
out vec4 vShadow0;
#endif
#if SHADOW1
out vec4 vShadow1;
#endif
#if SHADOW2
out vec4 vShadow2;
#endif
void main() {
    vec4 p = vec4(aPos, 1.0);
    vec3 w = vec3(dot(aRow0, p), dot(aRow1, p), dot(aRow2, p));
    mat3 nm = mat3(aNormal0, aNormal1, aNormal2);
    vWorld = w;
    vec3 normal = nm * aNormal;
    vec3 c = aTint.rgb * aColor.rgb;
#if LIT
    c = c * c * (0.3 + 0.7 * c);  // to linear light: close to the 2.2 power, cheaper
#endif
    vColor = vec4(c, aTint.a);
    vMaterial = vec4(aMaterial.xyz, 0.0);
#if LIT
    // Looked up per vertex: indexed per pixel, a software rasteriser fetches it lane by lane.
    vLook = uLook[int(aMaterial.x + 0.5)];
#if BLEND
    vRepeat2 = uLook[int(aMaterial.y + 0.5)].x / vLook.x;
#endif
#endif
    vShare = aColor.a;
    if (aMaterial.w > 0.5) {
        // The object's own metres: its unit mesh scaled by the lengths of the model's columns.
        vec3 scale = vec3(length(vec3(aRow0.x, aRow1.x, aRow2.x)),
                          length(vec3(aRow0.y, aRow1.y, aRow2.y)),
                          length(vec3(aRow0.z, aRow1.z, aRow2.z)));
        vMapPos = aPos * scale;
        vMapNormal = aNormal;
        vAxisX = normalize(nm[0]);
        vAxisY = normalize(nm[1]);
        vAxisZ = normalize(nm[2]);
    } else {
        vMapPos = w;
        vMapNormal = normal;
        vAxisX = vec3(1.0, 0.0, 0.0);
        vAxisY = vec3(0.0, 1.0, 0.0);
        vAxisZ = vec3(0.0, 0.0, 1.0);
    }
    // Shadow-map coordinates, a little off the surface along its normal against acne; the
    // rasteriser interpolates them (the lamps' perspective divided per pixel).
    vec3 off = w + normalize(normal) * 0.03;
#if SHADOW0
    vShadow0 = uShadowMat[0] * vec4(off, 1.0);
#endif
#if SHADOW1
    vShadow1 = uShadowMat[1] * vec4(off, 1.0);
#endif
#if SHADOW2
    vShadow2 = uShadowMat[2] * vec4(off, 1.0);
#endif
    gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// Lamp strength is the square of one minus distance over range: range 10 at distance 5 gives 0.25.
// A point light's cosine of -2 keeps the cone difference at 1 or more, so the cone stays fully
// open if uLocalInner is at least 1. The surface texture's z runs from shininess 256 at 0 to 4 at
// 1, and the (shininess + 8) factor brightens tight highlights to match. Tonemap sends an exposed
// value of 6 to exactly 1. Fog is mixed after ToSrgb, so uFogColor must be given in sRGB, not
// linear light.
const char* const kSceneFragment = R"(
in vec3 vWorld;
in vec4 vColor;
in vec3 vMapPos;
in vec3 vMapNormal;
flat in vec3 vAxisX;
flat in vec3 vAxisY;
flat in vec3 vAxisZ;
in float vShare;
flat in vec4 vMaterial;
#if SHADOW0
in vec4 vShadow0;
#endif
#if SHADOW1
in vec4 vShadow1;
#endif
#if SHADOW2
in vec4 vShadow2;
#endif
out vec4 fragColor;
precision highp sampler2DArray;

#if LIT == 0
void main() { fragColor = vec4(vColor.rgb, vColor.a * vShare); }
#else

uniform sampler2DArray uAlbedo;
uniform sampler2DArray uSurface;
#if SHADOW0
uniform sampler2DShadow uShadow0;
#endif
#if SHADOW1
uniform sampler2DShadow uShadow1;
#endif
#if SHADOW2
uniform sampler2DShadow uShadow2;
#endif
flat in vec4 vLook;
#if BLEND
flat in float vRepeat2;
#endif

uniform vec3 uEye;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uDirDir[2];
uniform vec3 uDirColor[2];
uniform float uDirShadow[2];   // 1: the light's shadow is map 0
uniform vec4 uLocalPos[8];     // xyz, 1 / range
uniform vec4 uLocalColor[8];   // rgb, its shadow map (0: none)
uniform vec4 uLocalSpot[8];    // direction, cos of the outer cone (-2: a point light)
uniform float uLocalInner[8];  // 1 / (cos of the inner cone - cos of the outer)
uniform vec3 uFogColor;
uniform float uFogDensity;     // the squared exponent's factor per square metre, in powers of two
uniform float uExposure;

// Where a point falls in a lamp's shadow map (its interpolated clip coordinates): xy the
// place, z the depth. A map's border texels stay at the far plane, so off its sides the
// clamped lookup reads lit; behind the light the depth is before the near plane, which every
// stored depth is behind: lit too.
vec3 ShadowCoord(vec4 c) {
    return c.w > 0.0 ? c.xyz / c.w : vec3(0.5, 0.5, -1.0);
}

// An 8-bit sRGB texel to linear light (a close cubic fit of the curve): decoded once after
// filtering instead of per texel by the sampler, which a software rasteriser feels.
vec3 FromSrgb(vec3 c) {
    return c * (c * (c * 0.305306 + 0.682171) + 0.012523);
}

vec3 Tonemap(vec3 x) {
    // Reinhard's curve with a white point: nearly linear in the dark (a dim corridor keeps
    // its detail instead of sinking into a toe), bright lamps roll off instead of clipping.
    const float white = 6.0;
    x = max(x, vec3(0.0));
    return clamp(x * (1.0 + x / (white * white)) / (1.0 + x), 0.0, 1.0);
}

vec3 ToSrgb(vec3 c) {
    // The sRGB curve as a blend of square roots (within half a percent over 0..1): a power
    // per channel costs a software rasteriser several times as much.
    vec3 s1 = sqrt(c);
    vec3 s2 = sqrt(s1);
    vec3 s3 = sqrt(s2);
    return 0.585122 * s1 + 0.783140 * s2 - 0.368263 * s3;
}

float Lobe(vec3 n, vec3 l, vec3 v, float shininess) {
    vec3 h = l + v;
    h *= inversesqrt(max(dot(h, h), 1e-8));
    return exp2(shininess * (max(dot(n, h), 1e-4) - 1.0) * 1.4427);  // ~ pow(n.h, shininess)
}

// How much of lamp `i` reaches the point (distance, facing, cone, shadow); `l` the way to it.
float Lamp(int i, vec3 n, float s1, float s2, out vec3 l) {
    vec3 d = uLocalPos[i].xyz - vWorld;
    float d2 = max(dot(d, d), 1e-8);
    float inv = inversesqrt(d2);
    l = d * inv;
    float fall = clamp(1.0 - d2 * inv * uLocalPos[i].w, 0.0, 1.0);
    // The cone's edge, smoothed; a point light's cone takes in every direction.
    float t = clamp((dot(-l, uLocalSpot[i].xyz) - uLocalSpot[i].w) * uLocalInner[i], 0.0, 1.0);
    float map = uLocalColor[i].w;
    float sh = map > 1.5 ? s2 : (map > 0.5 ? s1 : 1.0);
    return fall * fall * max(dot(n, l), 0.0) * (t * t * (3.0 - 2.0 * t)) * sh;
}

void main() {
    // Box mapping: the texture projected along the axis the surface faces most.
    vec3 mn = normalize(vMapNormal);
    vec3 an = abs(mn);
    vec4 look = vLook;
    bool alongX = an.x >= an.y && an.x >= an.z;
    bool alongY = !alongX && an.y >= an.z;
    vec2 uv = alongX ? vMapPos.zy : (alongY ? vMapPos.xz : vMapPos.xy);
    vec3 tu = alongX ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    vec3 tv = alongY ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 1.0, 0.0);
    uv *= look.x;
    vec4 albedo = texture(uAlbedo, vec3(uv, vMaterial.x));
    vec4 surface = texture(uSurface, vec3(uv, vMaterial.x));
#if BLEND
    // A second material blended in by the vertex's share (dug ground on a terrain).
    vec2 uv2 = uv * vRepeat2;
    float t = 1.0 - vShare;
    albedo = mix(albedo, texture(uAlbedo, vec3(uv2, vMaterial.y)), t);
    surface = mix(surface, texture(uSurface, vec3(uv2, vMaterial.y)), t);
#endif
    vec2 slope = (surface.xy * 2.0 - 1.0) * look.y;
    vec3 bent = normalize(mn - (tu * slope.x + tv * slope.y) * 0.5);
    vec3 n = normalize(mat3(vAxisX, vAxisY, vAxisZ) * bent);
    if (!gl_FrontFacing) n = -n;
    float shininess = mix(256.0, 4.0, surface.z);
    float cavity = mix(1.0, surface.w, 0.8);

    vec3 base = FromSrgb(albedo.rgb) * vColor.rgb;
    float metal = look.z;
    // A metal keeps a broad share of its colour as if diffuse: with no reflections of the
    // room to mirror and only the first lamp's narrow highlight, a pure metal would show black
    // everywhere but one spot (gold, chrome and the painted guns read as holes).
    vec3 diffuseColor = base * (1.0 - 0.65 * metal);
    vec3 f0 = mix(vec3(0.04), base, metal) * ((shininess + 8.0) * 0.0398);
    vec3 toEye = uEye - vWorld;
    float eye2 = max(dot(toEye, toEye), 1e-8);
    vec3 v = toEye * inversesqrt(eye2);

    // Each shadow map looked up once, filtered (the comparison's bilinear blend).
    float s0 = 1.0;
    float s1 = 1.0;
    float s2 = 1.0;
#if SHADOW0
    s0 = texture(uShadow0, vShadow0.xyz);  // the main light's map is orthographic: w is 1
#endif
#if SHADOW1
    s1 = texture(uShadow1, ShadowCoord(vShadow1));
#endif
#if SHADOW2
    s2 = texture(uShadow2, ShadowCoord(vShadow2));
#endif

    // Hemisphere ambient: the sky's light from above, the ground's from below.
    vec3 light = mix(uGround, uSky, n.y * 0.5 + 0.5) * diffuseColor * cavity;
    vec3 spec = vec3(0.0);
    for (int i = 0; i < NDIR; ++i) {
        vec3 l = -uDirDir[i];
        float ndl = max(dot(n, l), 0.0);
        vec3 col = uDirColor[i] * (ndl * mix(1.0, s0, uDirShadow[i]));
        light += col * diffuseColor;
        spec += col * Lobe(n, l, v, shininess);
    }
#if NLOCAL > 0
    // The lamp that matters most (the flashlight when it is on) adds its highlight too; the
    // others' are left out, which a rough wall hardly shows and a software rasteriser feels.
    {
        vec3 l;
        float att = Lamp(0, n, s1, s2, l);
        light += uLocalColor[0].rgb * (att * diffuseColor);
        spec += uLocalColor[0].rgb * (att * Lobe(n, l, v, shininess));
    }
#endif
    for (int i = 1; i < NLOCAL; ++i) {
        vec3 l;
        light += uLocalColor[i].rgb * (Lamp(i, n, s1, s2, l) * diffuseColor);
    }
    vec3 color = light + spec * f0 * cavity + base * look.w;
    vec3 shown = ToSrgb(Tonemap(color * uExposure));

    // Distance fog towards the background colour as the screen shows it.
    fragColor = vec4(mix(uFogColor, shown, exp2(-eye2 * uFogDensity)), vColor.a);
}
#endif
)";

// Places vertices by the same row products as kSceneVertex, and the attribute locations 0, 3, 4
// and 5 match it, so buffers laid out for the scene can feed either program. Change a location or
// the transform in both, or the depth drawn here will no longer agree with the visible geometry.
// The small offset along the normal is absent here: kSceneVertex applies it only when looking a
// shadow up.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aRow0;
layout(location = 4) in vec4 aRow1;
layout(location = 5) in vec4 aRow2;
uniform mat4 uViewProj;
void main() {
    vec4 p = vec4(aPos, 1.0);
    gl_Position = uViewProj * vec4(dot(aRow0, p), dot(aRow1, p), dot(aRow2, p), 1.0);
}
)";

// The depth value comes from the rasteriser, not from this stage, since gl_FragDepth is left
// unwritten. The constant white matters only if a colour buffer is attached and colour writes are
// on.
const char* const kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

}  // namespace cb::desktop::shaders
