#include "app/desktop/shaders.h"

namespace cb::desktop::shaders {

std::string Header(Dialect d) {
    if (d == Dialect::Core330) return "#version 330 core\n";
    return "#version 300 es\n"
           "precision highp float;\n"
           "precision highp int;\n"
           "precision mediump sampler2DArray;\n"
           "precision mediump sampler2DShadow;\n";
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
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec3 vMapPos;
out vec3 vMapNormal;
out vec3 vAxisX;
out vec3 vAxisY;
out vec3 vAxisZ;
out float vShare;
flat out vec4 vMaterial;
void main() {
    vec4 p = vec4(aPos, 1.0);
    vec3 w = vec3(dot(aRow0, p), dot(aRow1, p), dot(aRow2, p));
    mat3 nm = mat3(aNormal0, aNormal1, aNormal2);
    vWorld = w;
    vNormal = nm * aNormal;
    vColor = aTint * vec4(aColor.rgb, 1.0);
    vColor.a = aTint.a;
    vMaterial = vec4(aMaterial.xyz, 0.0);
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
        vMapNormal = vNormal;
        vAxisX = vec3(1.0, 0.0, 0.0);
        vAxisY = vec3(0.0, 1.0, 0.0);
        vAxisZ = vec3(0.0, 0.0, 1.0);
    }
    gl_Position = uViewProj * vec4(w, 1.0);
}
)";

const char* const kSceneFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec3 vMapPos;
in vec3 vMapNormal;
in vec3 vAxisX;
in vec3 vAxisY;
in vec3 vAxisZ;
in float vShare;
flat in vec4 vMaterial;

uniform sampler2DArray uAlbedo;
uniform sampler2DArray uSurface;
uniform sampler2DShadow uShadow0;
uniform sampler2DShadow uShadow1;
uniform sampler2DShadow uShadow2;
uniform mat4 uShadowMat[3];
uniform vec2 uShadowTexel;

// Per material: (repeats per metre, bump, metal, emissive).
uniform vec4 uLook[32];

uniform vec3 uEye;
uniform vec3 uSky;
uniform vec3 uGround;
uniform int uDirCount;
uniform vec3 uDirDir[2];
uniform vec3 uDirColor[2];
uniform int uDirShadow[2];
uniform int uLocalCount;
uniform vec4 uLocalPos[8];     // xyz, range
uniform vec4 uLocalColor[8];   // rgb, shadow map (-1: none)
uniform vec4 uLocalSpot[8];    // direction, cos of the outer cone (-2: a point light)
uniform float uLocalInner[8];  // cos of the inner cone
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uExposure;

out vec4 fragColor;

float Pcf(sampler2DShadow map, vec3 c) {
    vec2 d = uShadowTexel * 0.75;
    float s = texture(map, vec3(c.xy + vec2(-d.x, -d.y), c.z));
    s += texture(map, vec3(c.xy + vec2(d.x, -d.y), c.z));
    s += texture(map, vec3(c.xy + vec2(-d.x, d.y), c.z));
    s += texture(map, vec3(c.xy + vec2(d.x, d.y), c.z));
    return s * 0.25;
}

float Shadow(int index, vec3 world, vec3 n) {
    if (index < 0) return 1.0;
    vec4 c = uShadowMat[index] * vec4(world + n * 0.02, 1.0);
    if (c.w <= 0.0) return 1.0;
    vec3 p = c.xyz / c.w;
    if (p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    if (index == 0) return Pcf(uShadow0, p);
    if (index == 1) return Pcf(uShadow1, p);
    return Pcf(uShadow2, p);
}

vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }

vec3 Tonemap(vec3 x) {
    // Reinhard's curve with a white point: nearly linear in the dark (a dim corridor keeps
    // its detail instead of sinking into a toe), bright lamps roll off instead of clipping.
    const float white = 6.0;
    x = max(x, vec3(0.0));
    return clamp(x * (1.0 + x / (white * white)) / (1.0 + x), 0.0, 1.0);
}

vec3 ToSrgb(vec3 c) {
    vec3 lo = c * 12.92;
    vec3 hi = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;
    return mix(lo, hi, step(vec3(0.0031308), c));
}

vec3 Specular(vec3 n, vec3 l, vec3 v, float rough, vec3 f0) {
    vec3 h = normalize(l + v);
    float shininess = mix(256.0, 4.0, rough);
    float norm = (shininess + 8.0) * 0.0398;  // energy kept about the same as the lobe narrows
    return f0 * norm * pow(max(dot(n, h), 0.0), shininess);
}

void main() {
    if (vMaterial.z < 0.5) { fragColor = vec4(vColor.rgb, vColor.a * vShare); return; }

    // Box mapping: the texture projected along the axis the surface faces most.
    vec3 mn = normalize(vMapNormal);
    vec3 an = abs(mn);
    int layer = int(vMaterial.x + 0.5);
    vec4 look = uLook[layer];
    vec2 uv;
    vec3 tu;
    vec3 tv;
    if (an.x >= an.y && an.x >= an.z) {
        uv = vMapPos.zy; tu = vec3(0.0, 0.0, 1.0); tv = vec3(0.0, 1.0, 0.0);
    } else if (an.y >= an.z) {
        uv = vMapPos.xz; tu = vec3(1.0, 0.0, 0.0); tv = vec3(0.0, 0.0, 1.0);
    } else {
        uv = vMapPos.xy; tu = vec3(1.0, 0.0, 0.0); tv = vec3(0.0, 1.0, 0.0);
    }
    uv *= look.x;
    vec4 albedo = texture(uAlbedo, vec3(uv, vMaterial.x));
    vec4 surface = texture(uSurface, vec3(uv, vMaterial.x));
    // A second material blended in by the vertex's share (dug ground on a terrain).
    if (vMaterial.y != vMaterial.x && vShare < 0.999) {
        vec4 look2 = uLook[int(vMaterial.y + 0.5)];
        vec2 uv2 = uv * (look2.x / look.x);
        vec4 a2 = texture(uAlbedo, vec3(uv2, vMaterial.y));
        vec4 s2 = texture(uSurface, vec3(uv2, vMaterial.y));
        float t = 1.0 - vShare;
        albedo = mix(albedo, a2, t);
        surface = mix(surface, s2, t);
    }
    vec2 slope = (surface.xy * 2.0 - 1.0) * look.y;
    vec3 bent = normalize(mn - (tu * slope.x + tv * slope.y) * 0.5);
    vec3 n = normalize(mat3(vAxisX, vAxisY, vAxisZ) * bent);
    if (!gl_FrontFacing) n = -n;
    float rough = surface.z;
    float cavity = mix(1.0, surface.w, 0.8);

    vec3 base = albedo.rgb * ToLinear(vColor.rgb);
    float metal = look.z;
    vec3 diffuseColor = base * (1.0 - metal);
    vec3 f0 = mix(vec3(0.04), base, metal);
    vec3 v = normalize(uEye - vWorld);

    // Hemisphere ambient: the sky's light from above, the ground's from below.
    vec3 light = mix(uGround, uSky, n.y * 0.5 + 0.5) * diffuseColor * cavity;
    vec3 spec = vec3(0.0);
    for (int i = 0; i < uDirCount; ++i) {
        vec3 l = -uDirDir[i];
        float ndl = max(dot(n, l), 0.0);
        if (ndl <= 0.0) continue;
        float sh = Shadow(uDirShadow[i], vWorld, n);
        light += uDirColor[i] * diffuseColor * ndl * sh;
        spec += uDirColor[i] * Specular(n, l, v, rough, f0) * ndl * sh;
    }
    for (int i = 0; i < uLocalCount; ++i) {
        vec3 d = uLocalPos[i].xyz - vWorld;
        float dist = length(d);
        float range = uLocalPos[i].w;
        if (dist >= range) continue;
        vec3 l = d / max(dist, 1e-4);
        float ndl = max(dot(n, l), 0.0);
        if (ndl <= 0.0) continue;
        float fall = clamp(1.0 - dist / range, 0.0, 1.0);
        float att = fall * fall;
        vec4 spot = uLocalSpot[i];
        if (spot.w > -1.5) {
            float c = dot(-l, spot.xyz);
            att *= smoothstep(spot.w, uLocalInner[i], c);
            if (att <= 0.0) continue;
        }
        int shadow = int(uLocalColor[i].w);
        float sh = Shadow(shadow, vWorld, n);
        vec3 col = uLocalColor[i].rgb * att * sh;
        light += col * diffuseColor * ndl;
        spec += col * Specular(n, l, v, rough, f0) * ndl;
    }
    vec3 color = light + spec * cavity + base * look.w;
    vec3 shown = ToSrgb(Tonemap(color * uExposure));

    // Distance fog towards the background colour as the screen shows it.
    float dist = length(uEye - vWorld);
    float fd = dist * uFogDensity;
    fragColor = vec4(mix(uFogColor, shown, exp(-fd * fd)), vColor.a);
}
)";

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

const char* const kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

}  // namespace cb::desktop::shaders
