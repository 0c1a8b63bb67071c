// The interface's shaders: one program draws every quad of the draw list (draw_list.h says what
// each kind of quad draws) with premultiplied output, so one blend state serves the whole list.
#pragma once

namespace engine::ui_shaders {

inline constexpr const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aColor2;
layout(location = 4) in vec4 aShape;
layout(location = 5) in vec4 aParams;
layout(location = 6) in vec4 aClip;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vColor2;
flat out vec4 vShape;
flat out vec4 vParams;
flat out vec4 vClip;
void main() {
  vUv = aUv;
  vColor = aColor;
  vColor2 = aColor2;
  vShape = aShape;
  vParams = aParams;
  vClip = aClip;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Kinds: 0 a shape from its rounded-box distance, 1 a glyph from the atlas's distance field, 2 a
// finished layer of lit meshes (already premultiplied) copied texel for texel.
inline constexpr const char* kFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec4 vColor2;
flat in vec4 vShape;
flat in vec4 vParams;
flat in vec4 vClip;
uniform sampler2D uAtlas;
uniform sampler2D uLayer;
uniform float uAtlasSize;
uniform float uAtlasStretch;  // the atlas's side over the texture's rows: it holds only the top rows
uniform vec2 uPixelToUi;
out vec4 fragColor;

float RoundBox(vec2 p, vec2 halfSize, float r) {
  vec2 q = abs(p) - halfSize + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

vec4 Premultiplied(vec4 c) { return vec4(c.rgb * c.a, c.a); }

void main() {
  // Derivatives and the atlas sample before any branch or discard: both need every fragment of
  // the 2 x 2 block.
  float perPixel = max(length(vec2(dFdx(vUv.x), dFdy(vUv.x))), 1e-6);
  float field = texture(uAtlas, vec2(vUv.x, vUv.y * uAtlasStretch)).r;
  vec2 at = gl_FragCoord.xy * uPixelToUi;
  if (at.x < vClip.x || at.y < vClip.y || at.x > vClip.z || at.y > vClip.w) discard;
  int kind = int(vParams.x + 0.5);
  float soft = vParams.y;
  if (kind == 2) {
    fragColor = texelFetch(uLayer, ivec2(gl_FragCoord.xy), 0);
    return;
  }
  if (kind == 1) {
    float w = perPixel * uAtlasSize;  // raster pixels per screen pixel
    float d = (field - 0.5) * vShape.x + vShape.z;  // raster pixels inside the (grown) outline
    float fill = soft > 0.0 ? smoothstep(-soft, soft, d) : clamp(d / w + 0.5, 0.0, 1.0);
    float outer = clamp((d + vShape.y) / w + 0.5, 0.0, 1.0);
    fragColor = Premultiplied(vColor) * fill + Premultiplied(vColor2) * max(outer - fill, 0.0);
    return;
  }
  float d = RoundBox(vUv, vShape.xy, vShape.z);  // own units outside the shape
  float cover = soft > 0.0 ? 1.0 - smoothstep(-0.5 * soft, soft, d) : clamp(0.5 - d / perPixel, 0.0, 1.0);
  float inner = vShape.w > 0.0 ? clamp(0.5 - (d + vShape.w) / perPixel, 0.0, 1.0) : cover;
  fragColor = Premultiplied(vColor) * inner + Premultiplied(vColor2) * max(cover - inner, 0.0);
}
)";

}  // namespace engine::ui_shaders
