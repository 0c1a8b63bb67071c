#include "engine/render/renderer.h"

#include "engine/data/data_error.h"
#include "engine/data/resources.h"
#include "engine/physics/physics.h"
#include "engine/render/gl_program.h"
#include "engine/render/gpu_timer.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/quality.h"
#include "engine/render/render_types.h"
#include "engine/render/ui_pass.h"
#include "engine/ui/ui_system.h"

#include <GLES3/gl3.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stb/stb_image_write.h>

#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace engine {
namespace {

// The one live renderer, not owned here: the constructor sets it and the destructor clears it.
Renderer* g_renderer = nullptr;

const char* kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iTint;
layout(location = 8) in vec4 iExtra;
layout(location = 9) in vec4 iBoard;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vLight;
out vec4 vExtra;
flat out vec4 vBoard;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = normalize(mat3(m) * aNormal);
  vColor = aColor * iTint;
  vExtra = iExtra;
  vBoard = iBoard;
  vLight = uLightViewProj * w;
  gl_Position = uViewProj * w;
}
)";

// Built with SHADOW_TAPS (1 or 4) and SHADOW_SPREAD (texels between taps) defined as the quality
// tier has them.
const char* kLitFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vLight;
in vec4 vExtra;
flat in vec4 vBoard;  // a board pattern's rail, trough and end (distances from x = 0), plank width
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uSkyTop;
uniform vec3 uSkyBottom;
uniform vec3 uCamPos;
uniform float uShadowStrength;
uniform sampler2DShadow uShadow;
uniform bool uInterface;  // meshes of the interface: premultiplied, with their tint's alpha
out vec4 fragColor;

float Shadow(vec3 n, vec3 l) {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
  float bias = 0.0008 + 0.002 * (1.0 - max(dot(n, l), 0.0));
  vec2 texel = 1.0 / vec2(textureSize(uShadow, 0));
  float z = p.z - bias;
  // Each filtered tap already blends four texels; more taps, further apart, widen the soft edge.
  // The map has one level, so the lookups name it and need no derivatives.
#if SHADOW_TAPS == 1
  return textureLod(uShadow, vec3(p.xy, z), 0.0);
#else
  float s = 0.0;
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y) s += textureLod(uShadow, vec3(p.xy + (vec2(x, y) - 0.5) * texel * SHADOW_SPREAD, z), 0.0);
  return s / 4.0;
#endif
}

void main() {
  vec3 n = normalize(vNormal);
  vec3 base = vColor.rgb;
  if (vExtra.y > 0.5) {
    // Boards: long planks with soft seams, a guide line every so often and darker edges.
    float plank = floor(vWorld.x / vBoard.w);
    float jitter = fract(sin(plank * 12.9898) * 43758.5453);
    base *= 0.96 + 0.05 * jitter;
    float seam = abs(fract(vWorld.x / vBoard.w) - 0.5);
    base *= mix(1.0, 0.94, smoothstep(0.44, 0.5, seam));
    float guide = abs(fract(vWorld.x / vExtra.w + 0.5) - 0.5);
    base *= mix(1.0, 0.86, smoothstep(0.485, 0.5, guide));
    float side = abs(vWorld.x);
    base *= mix(0.85, 1.0, smoothstep(vBoard.x - 0.06, vBoard.x - 0.86, side));
    // The border: a bright rail, then a dark trough, rounded, to the end.
    float rail = smoothstep(vBoard.x, vBoard.x + 0.04, side) * smoothstep(vBoard.y, vBoard.y - 0.04, side);
    base = mix(base, vec3(1.0), 0.55 * rail);
    float inTrough = smoothstep(vBoard.y - 0.02, vBoard.y + 0.02, side);
    float halfTrough = 0.5 * (vBoard.z - vBoard.y);
    float depth = 1.0 - abs((side - vBoard.y - halfTrough) / halfTrough);
    base = mix(base, base * (0.42 - 0.12 * depth), inTrough);
  }
  vec3 l = -uLightDir;
  float ndl = max(dot(n, l), 0.0);
  // Shadow only matters where the light reaches the surface (everything it darkens is scaled by ndl).
  float sh = ndl > 0.0 && uShadowStrength > 0.0 ? mix(1.0, Shadow(n, l), uShadowStrength) : 1.0;
  vec3 hemi = mix(uSkyBottom * 0.55, uSkyTop * 0.75, n.y * 0.5 + 0.5) * uAmbient;
  vec3 v = normalize(uCamPos - vWorld);
  vec3 h = normalize(l + v);
  // Gloss (0 for most meshes) tightens and brightens the highlight and the rim: polished metal, glass.
  float gloss = vExtra.z;
  float specular = pow(max(dot(n, h), 0.0), 48.0 + 150.0 * gloss) * (0.35 + 1.65 * gloss) * sh;
  vec3 c = base * (hemi + uLightColor * ndl * sh * 0.85) + uLightColor * specular * ndl + vColor.rgb * vExtra.x;
  float facing = 1.0 - max(dot(n, v), 0.0);
  float rim = facing * facing * facing * (0.12 + 0.5 * gloss);
  c += uSkyTop * rim;
  float d = length(uCamPos - vWorld);
  c = mix(c, uSkyBottom, clamp((d - 30.0) / 45.0, 0.0, 0.5));
  // A gentle filmic curve: bright colours stay bright without burning out.
  c = (c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14) * 1.08;
  fragColor = uInterface ? vec4(c * vColor.a, vColor.a) : vec4(c, 1.0);
}
)";

// Uses the same attribute locations as the lit shader, because Draw binds the same vertex array
// for both passes.
const char* kDepthVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0); }
)";

// Nothing to output: the shadow framebuffer has no colour, and depth is written without help. GLSL
// ES programs still need a fragment stage.
const char* kDepthFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// Makes one oversized triangle from the vertex number, with no buffers. Vertices 0, 1 and 2 land
// at (-1, -1), (3, -1) and (-1, 3), which covers the whole screen. The depth of 0.9999 is just
// nearer than the cleared 1.0, so the sky passes the depth test where nothing was drawn and fails
// behind everything else.
const char* kSkyVertex = R"(#version 300 es
out float vY;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vY = p.y * 0.5 + 0.5;
  gl_Position = vec4(p, 0.9999, 1.0);
}
)";

// vY runs from 0 at the bottom edge of the screen to 1 at the top, so the gradient is fixed to the
// screen and doesn't move as the camera tilts.
const char* kSkyFragment = R"(#version 300 es
precision mediump float;
in float vY;
uniform vec3 uSkyTop;
uniform vec3 uSkyBottom;
out vec4 fragColor;
void main() { fragColor = vec4(mix(uSkyBottom, uSkyTop, smoothstep(0.0, 1.0, vY)), 1.0); }
)";

glm::vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

// The centre of the mesh's box and the distance from it to the farthest vertex.
void BoundingSphere(const MeshData& data, glm::vec3& centre, float& radius) {
  // An empty mesh leaves the outputs as they were, which for a new GpuMesh means centre 0 and
  // radius 1.
  if (data.vertices.empty()) return;
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (const MeshVertex& v : data.vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  centre = (lo + hi) * 0.5f;
  float far = 0.0f;
  for (const MeshVertex& v : data.vertices) far = std::max(far, glm::length(v.position - centre));
  // Never zero, because the interface divides by the radius to fit a mesh into a widget.
  radius = std::max(far, 1e-6f);
}

// The part of `clip` (draw-list pixels x0, y0, x1, y1) inside `box` (framebuffer pixels x, y, width,
// height), in framebuffer pixels; empty (width or height 0) when they do not meet.
glm::ivec4 ScissorWithin(const glm::vec4& clip, glm::vec2 pixelsPerUi, const glm::ivec4& box) {
  const glm::vec2 lo = glm::max(glm::vec2(clip.x, clip.y) * pixelsPerUi, glm::vec2(box.x, box.y));
  const glm::vec2 hi = glm::min(glm::vec2(clip.z, clip.w) * pixelsPerUi, glm::vec2(box.x + box.z, box.y + box.w));
  // Rounded outwards so that a partly covered pixel is kept: an x range of 10.5 to 20.2 becomes 10
  // to 21, a width of 11. Widths and heights are held at 0 or more because glScissor rejects
  // negative ones.
  const glm::ivec2 a(glm::floor(lo)), b(glm::ceil(hi));
  return {a.x, a.y, std::max(b.x - a.x, 0), std::max(b.y - a.y, 0)};
}

// The framebuffer pixels (x, y, width, height) that cover every quad of `now` that differs from
// the same quad in `before`, where it was and where it is, with a margin for the edges' softness:
// width 0 when no quad changed; width -1 (redraw it all) when the quads cannot be compared one by
// one (another count) or the interface holds meshes (drawn in layers of their own).
glm::ivec4 ChangedPixels(const std::vector<UiVertex>& before, const std::vector<UiVertex>& now, const UiDrawList* list,
                         int width, int height) {
  if (before.size() != now.size() || (list && !list->meshes.empty()) || !UiSystem::Exists()) return {0, 0, -1, -1};
  glm::vec2 lo(1e30f), hi(-1e30f);
  for (size_t q = 0; q + 4 <= now.size(); q += 4) {
    // Bit for bit: a value that compares equal but differs in its bits (0 and -0) only redraws.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    if (std::memcmp(&before[q], &now[q], 4 * sizeof(UiVertex)) == 0) continue;
    for (size_t i = q; i < q + 4; ++i) {
      lo = glm::min(lo, glm::min(before[i].pos, now[i].pos));
      hi = glm::max(hi, glm::max(before[i].pos, now[i].pos));
    }
  }
  if (lo.x > hi.x) return {0, 0, 0, 0};
  const glm::vec2 screen = UiSystem::Get().screenSize();
  const glm::vec2 perUi = glm::vec2(width, height) / glm::max(screen, glm::vec2(1.0f));
  const glm::ivec2 a = glm::clamp(glm::ivec2(glm::floor(lo * perUi)) - 2, glm::ivec2(0), glm::ivec2(width, height));
  const glm::ivec2 b = glm::clamp(glm::ivec2(glm::ceil(hi * perUi)) + 2, glm::ivec2(0), glm::ivec2(width, height));
  if (b.x <= a.x || b.y <= a.y) return {0, 0, 0, 0};
  return {a.x, a.y, b.x - a.x, b.y - a.y};
}

// Screen pixels of the interface per unit of the space its meshes are lit in: small units keep
// them well inside the distance where the lit shader starts its fog.
constexpr float kInterfaceUnit = 100.0f;
// Where an interface mesh is seen from, in those units in front of it: far enough that the view
// direction barely changes over the mesh, near enough that no fog reaches it.
constexpr float kInterfaceEye = 10.0f;

struct Instance {
  glm::mat4 model;
  glm::vec4 tint;
  glm::vec4 extra;  // emissive, pattern, gloss, the boards' guide spacing
  glm::vec4 board;  // the boards' rail, trough and end, their plank width
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0, instances = 0;
  GLsizei indexCount = 0;
  size_t capacity = 0;
  float emissive = 0;
  float gloss = 0;
  bool castShadows = true;
  glm::vec3 centre{0.0f};  // bounding sphere, for fitting the mesh into a widget
  float radius = 1.0f;
  const std::string* path = nullptr;  // the key it is kept under
  // This frame's instances, and those of them that cast shadows; kept from frame to frame so that
  // they keep their room.
  std::vector<Instance> list, casters;
  bool used = false;  // in this frame's list of meshes to draw
};

struct Material {
  glm::vec4 color{1.0f};
  float emissive = 0;
  float pattern = 0;
  float guide = 0;
  glm::vec4 board{0.0f};
};

// Uniform locations, looked up once when the programs are made.
struct LitUniforms {
  GLint viewProj, lightViewProj, lightDir, lightColor, ambient, skyTop, skyBottom, camPos, shadowStrength, shadow,
      interface;
};
struct SkyUniforms {
  GLint skyTop, skyBottom;
};

}  // namespace

// A list of components of one kind that a frame may draw, with what the renderer keeps beside
// each. A component knows its place in it (drawSlot), so that it comes and goes at once.
template <class T, class Extra = char>
class Listed {
 public:
  struct Entry {
    T* component;
    Extra extra;
  };
  void Add(T* c) {
    if (c->drawSlot >= 0) return;
    c->drawSlot = static_cast<int>(entries_.size());
    entries_.push_back({c, Extra{}});
  }
  void Remove(T* c) {
    if (c->drawSlot < 0) return;
    const auto at = static_cast<size_t>(c->drawSlot);
    entries_[at] = entries_.back();
    entries_[at].component->drawSlot = static_cast<int>(at);
    entries_.pop_back();
    c->drawSlot = -1;
  }
  void Clear() {
    for (Entry& e : entries_) e.component->drawSlot = -1;
    entries_.clear();
  }
  std::vector<Entry>& entries() { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// The parts of a mesh renderer's object that a frame reads, found again when its components change.
struct MeshParts {
  MeshFilter* filter = nullptr;
  Rigidbody* body = nullptr;
  size_t components = SIZE_MAX;  // how many the object had when they were found
};

// Whether a listed component shows in the active scene now.
bool Live(const Component* c, const Scene* scene) {
  return c->isActiveAndEnabled() && c->gameObject().scene() == scene;
}

// What a frame shows, as bytes: the 3D view (the drawn lists, the camera, the light) in one key,
// the interface in another. A frame whose keys both equal the last drawn frame's would draw the
// same picture, so it is not drawn; one whose view is unchanged draws only the interface, over the
// view kept from before.
class FrameKey {
 public:
  void Clear() { bytes_.clear(); }
  template <class T>
  void Add(const T& value) {
    // Compared by its bytes: a padding byte or a -0 that differs makes equal values differ, which
    // only draws a frame again; equal bytes always draw the same picture.
    static_assert(std::is_trivially_copyable_v<T>);
    AddBytes(&value, sizeof value);
  }
  template <class T>
  void AddAll(const std::vector<T>& values) {
    Add(values.size());
    AddBytes(values.data(), values.size() * sizeof(T));
  }
  void Add(const std::string& text) {
    Add(text.size());
    AddBytes(text.data(), text.size());
  }
  bool operator==(const FrameKey& other) const { return bytes_ == other.bytes_; }
  void swap(FrameKey& other) noexcept { bytes_.swap(other.bytes_); }

 private:
  void AddBytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  std::vector<unsigned char> bytes_;
};

// Times the GL commands of the enclosing block as a pass, while the frame is timed.
class GpuPass {
 public:
  GpuPass(GpuTimer* timer, ProfileRow row) : timer_(timer) {
    if (timer_) timer_->Begin(row);
  }
  ~GpuPass() {
    if (timer_) timer_->End();
  }
  GpuPass(const GpuPass&) = delete;
  GpuPass& operator=(const GpuPass&) = delete;

 private:
  GpuTimer* timer_;
};

// A drawn frame's set of queries, in flight once the frame is drawn.
class GpuFrame {
 public:
  explicit GpuFrame(GpuTimer* timer) : timer_(timer) {
    if (timer_) timer_->BeginFrame();
  }
  ~GpuFrame() {
    if (timer_) timer_->EndFrame();
  }
  GpuFrame(const GpuFrame&) = delete;
  GpuFrame& operator=(const GpuFrame&) = delete;

 private:
  GpuTimer* timer_;
};

struct Renderer::Impl {
  int width = 0, height = 0;
  Quality quality = Quality::High;
  QualitySettings settings = SettingsFor(Quality::High);
  GLuint lit = 0, depth = 0, sky = 0;
  LitUniforms litU{};
  SkyUniforms skyU{};
  GLint depthLightViewProj = -1;
  GLuint shadowFbo = 0, shadowTex = 0;
  GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
  GLuint resolveFbo = 0, resolveColor = 0;  // the last frame, kept for screenshots
  // The view's own buffers (msaaFbo) keep the last 3D view without the interface, so the
  // interface's meshes draw in a frame of their own, made the first time one is shown.
  GLuint uiFbo = 0, uiColor = 0, uiDepth = 0;
  int viewWidth = 0, viewHeight = 0;  // the 3D view's pixels (the screen's, or fewer)
  GLuint skyVao = 0;
  std::unordered_map<std::string, GpuMesh> meshes;
  std::unordered_map<std::string, Material> materials;
  int drawCalls = 0;
  bool drewLastFrame = false;
  bool mustDraw = true;  // the window's picture may be lost or stale: draw the next frame whatever it shows
  uint64_t framesDrawn = 0;
  FrameKey viewKey, lastViewKey, uiKey, lastUiKey;
  std::vector<UiVertex> lastUiVertices;  // the interface's quads as last drawn
  UiPass ui;
  GpuTimer gpu;  // made the first frame the engine has a profile
  bool gpuTried = false;
  std::vector<Instance> uiInstance;  // one mesh of the interface at a time
  GpuMesh* particle = nullptr;       // the piece of a particle burst
  const DirectionalLight noLight{};  // how a scene without a light is lit

  // What a frame may draw, kept as the components come and go.
  Listed<Camera> cameras;
  Listed<DirectionalLight> lights;
  Listed<MeshRenderer, MeshParts> renderers;
  Listed<ParticleBurst> bursts;
  const Scene* adopted = nullptr;  // the active scene when its components were last looked for
  std::vector<GpuMesh*> used;      // the meshes this frame draws, smallest first
  std::vector<std::pair<float, GpuMesh*>> sized;

  ~Impl() {
    cameras.Clear();
    lights.Clear();
    renderers.Clear();
    bursts.Clear();
    for (auto& [k, m] : meshes) {
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
      glDeleteBuffers(1, &m.instances);
      glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteProgram(lit);
    glDeleteProgram(depth);
    glDeleteProgram(sky);
    DeleteShadowMap();
    DeleteTargets();
    glDeleteVertexArrays(1, &skyVao);
  }

  void DeleteTargets() {
    if (msaaFbo) glDeleteFramebuffers(1, &msaaFbo);
    if (msaaColor) glDeleteRenderbuffers(1, &msaaColor);
    if (msaaDepth) glDeleteRenderbuffers(1, &msaaDepth);
    if (resolveFbo) glDeleteFramebuffers(1, &resolveFbo);
    if (resolveColor) glDeleteRenderbuffers(1, &resolveColor);
    if (uiFbo) glDeleteFramebuffers(1, &uiFbo);
    if (uiColor) glDeleteRenderbuffers(1, &uiColor);
    if (uiDepth) glDeleteRenderbuffers(1, &uiDepth);
    msaaFbo = msaaColor = msaaDepth = resolveFbo = resolveColor = uiFbo = uiColor = uiDepth = 0;
  }

  void MakeTargets() {
    DeleteTargets();
    viewWidth = std::max(1, static_cast<int>(std::lround(width * settings.viewScale)));
    viewHeight = std::max(1, static_cast<int>(std::lround(height * settings.viewScale)));
    // Without multisampling the view is drawn into plain buffers and copied out, as a resolve
    // would.
    MakeDrawTarget(msaaFbo, msaaColor, msaaDepth, settings.samples, viewWidth, viewHeight);
    MakeColorTarget(resolveFbo, resolveColor, "the resolved frame");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // The kept 3D view into the resolved frame (only into the scissor's box when it is on): resolved
  // when multisampled, scaled up with filtering when it was drawn smaller.
  void ShowKeptView() const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
    glBlitFramebuffer(0, 0, viewWidth, viewHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      viewWidth == width && viewHeight == height ? GL_NEAREST : GL_LINEAR);
  }

  void MakeColorTarget(GLuint& fbo, GLuint& color, const char* what) const {
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      throw std::runtime_error(std::string(what) + " cannot be made");
  }

  // Copies the whole frame from one framebuffer to another.
  void Copy(GLuint from, GLuint to) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }

  // The finished frame into the window's framebuffer.
  void Present(GpuTimer* timer) const {
    const GpuPass pass(timer, ProfileRow::GpuPresent);
    Copy(resolveFbo, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // The timer of the GPU's passes, made the first time a profile asks (null: this GL has none).
  // Results of earlier frames that are done go into the profile now.
  GpuTimer* TimerFor(FrameProfile& profile) {
    if (!gpuTried) {
      gpuTried = true;
      profile.SetGpuTimed(gpu.Init());
    }
    if (!gpu.ready()) return nullptr;
    gpu.Collect(profile);
    return &gpu;
  }

  static void MakeDrawTarget(GLuint& fbo, GLuint& color, GLuint& depth, int samples, int w, int h) {
    auto storage = [&](GLenum format) {
      if (samples > 0) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
      } else {
        glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
      }
    };
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    storage(GL_RGBA8);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    storage(GL_DEPTH_COMPONENT24);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      throw std::runtime_error("the frame's buffers cannot be made");
  }

  void DeleteShadowMap() {
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    shadowFbo = shadowTex = 0;
  }

  void MakeShadowMap() {
    DeleteShadowMap();
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    // Sixteen bits: the light's projection is orthographic, so depth is spread evenly over its
    // 69 units of reach, a thousandth of a unit a step.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, settings.shadowSize, settings.shadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      throw std::runtime_error("the shadow map cannot be made");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // The lit program for the tier's shadow taps, with its uniform locations.
  void MakeLitProgram() {
    const std::string fragment = "#version 300 es\n#define SHADOW_TAPS " + std::to_string(settings.shadowTaps) +
                                 "\n#define SHADOW_SPREAD " + std::to_string(settings.shadowSpread) + "\n" +
                                 kLitFragment;
    const GLuint made = BuildProgram(kLitVertex, fragment.c_str());
    if (lit) glDeleteProgram(lit);
    lit = made;
    auto at = [this](const char* name) { return glGetUniformLocation(lit, name); };
    litU = {at("uViewProj"),       at("uLightViewProj"), at("uLightDir"),  at("uLightColor"),
            at("uAmbient"),        at("uSkyTop"),        at("uSkyBottom"), at("uCamPos"),
            at("uShadowStrength"), at("uShadow"),        at("uInterface")};
  }

  void ApplyQuality(Quality q) {
    quality = q;
    settings = SettingsFor(q);
    MakeLitProgram();
    MakeShadowMap();
    MakeTargets();
    mustDraw = true;
  }

  GpuMesh* MeshFor(const std::string& path) {
    if (path.empty()) return nullptr;  // a widget or filter with no mesh draws nothing
    if (auto it = meshes.find(path); it != meshes.end()) return &it->second;
    // A broken mesh stops the game (DataError), as a broken level does.
    Resources& res = Resources::Get();
    const auto file = res.AssetFile(path);
    const MeshData data = BuildMesh(Resources::ReadJson(file, res.ShownName(file)), res.ShownName(file));
    return &Upload(path, data);
  }

  GpuMesh& Upload(const std::string& key, const MeshData& data) {
    GpuMesh m;
    m.emissive = data.emissive;
    m.gloss = data.gloss;
    m.castShadows = data.castShadows;
    BoundingSphere(data, m.centre, m.radius);
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    glGenBuffers(1, &m.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    glGenBuffers(1, &m.instances);
    glBindBuffer(GL_ARRAY_BUFFER, m.instances);
    for (int i = 0; i < 7; ++i) {
      const GLuint loc = static_cast<GLuint>(3 + i);
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(sizeof(glm::vec4) * static_cast<size_t>(i)));
      glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    auto& [path, made] = *meshes.emplace(key, std::move(m)).first;
    made.path = &path;
    return made;
  }

  // Lists the active scene's components the first frame it is drawn: those that became active
  // before there was a renderer told no one. Later ones tell the renderer themselves.
  void Adopt(const Scene* scene) {
    adopted = scene;
    if (!scene) return;
    for (const auto& root : scene->roots()) {
      root->Walk(false, [&](const GameObject& o) {
        for (const auto& c : o.components()) {
          Component* comp = c.get();
          if (!comp->isActiveAndEnabled()) continue;
          if (auto* camera = dynamic_cast<Camera*>(comp)) cameras.Add(camera);
          if (auto* light = dynamic_cast<DirectionalLight*>(comp)) lights.Add(light);
          if (auto* mr = dynamic_cast<MeshRenderer*>(comp)) renderers.Add(mr);
          if (auto* burst = dynamic_cast<ParticleBurst*>(comp)) bursts.Add(burst);
        }
        return true;
      });
    }
  }

  template <class T, class Extra>
  static T* FirstLive(Listed<T, Extra>& list, const Scene* scene) {
    for (auto& e : list.entries()) {
      if (Live(e.component, scene)) return e.component;
    }
    return nullptr;
  }

  GpuMesh& Use(GpuMesh& mesh) {
    if (!mesh.used) {
      mesh.used = true;
      used.push_back(&mesh);
    }
    return mesh;
  }

  // This frame's instances, one list per mesh, and the meshes that have any, smallest first: a
  // mesh's size is its largest instance's bounding radius.
  void Gather(const Scene* scene) {
    for (GpuMesh* mesh : used) {
      mesh->list.clear();
      mesh->casters.clear();
      mesh->used = false;
    }
    used.clear();
    if (!scene) return;
    for (auto& [mr, parts] : renderers.entries()) {
      if (!Live(mr, scene)) continue;
      const GameObject& o = mr->gameObject();
      if (parts.components != o.components().size())
        parts = {o.GetComponent<MeshFilter>(), o.GetComponent<Rigidbody>(), o.components().size()};
      if (!parts.filter) continue;
      GpuMesh* mesh = MeshFor(parts.filter->mesh.path);
      if (!mesh) continue;
      const Transform& t = mr->transform();
      glm::mat4 model = t.localToWorld();
      if (parts.body && !parts.body->isKinematic) {
        model = glm::translate(glm::mat4(1.0f), parts.body->renderPosition()) *
                glm::mat4_cast(parts.body->renderRotation()) * glm::scale(glm::mat4(1.0f), t.lossyScale());
      }
      const Material& mat = MaterialFor(mr->material.path);
      const Instance inst{
          model, mat.color, {mat.emissive + mesh->emissive, mat.pattern, mesh->gloss, mat.guide}, mat.board};
      Use(*mesh).list.push_back(inst);
      if (mr->castShadows && mesh->castShadows) mesh->casters.push_back(inst);
    }
    for (auto& [burst, unused] : bursts.entries()) {
      if (!Live(burst, scene)) continue;
      for (const auto& p : burst->pieces()) {
        const float k = 1.0f - p.age / std::max(p.life, 1e-3f);
        const float size = burst->size * (0.3f + 0.7f * k);
        const glm::mat4 m =
            glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), p.position), p.age * 7.0f, glm::vec3(0.3f, 1, 0.2f)),
                       glm::vec3(size));
        Use(*particle).list.push_back(
            {m, {p.color.r, p.color.g, p.color.b, 1}, {burst->emissive, 0, 0, 0}, glm::vec4(0.0f)});
      }
    }
    sized.clear();
    for (GpuMesh* mesh : used) {
      float scale = 0.0f;
      for (const Instance& inst : mesh->list) {
        scale = std::max({scale, glm::length(glm::vec3(inst.model[0])), glm::length(glm::vec3(inst.model[1])),
                          glm::length(glm::vec3(inst.model[2]))});
      }
      sized.emplace_back(mesh->radius * scale, mesh);
    }
    std::sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : *a.second->path < *b.second->path;
    });
    used.clear();
    for (const auto& [size, mesh] : sized) used.push_back(mesh);
  }

  const Material& MaterialFor(const std::string& path) {
    static const Material plain;
    if (path.empty()) return plain;
    if (auto it = materials.find(path); it != materials.end()) return it->second;
    // A broken material stops the game (DataError), as a broken level does.
    Resources& res = Resources::Get();
    const auto file = res.AssetFile(path);
    const MaterialData data = ReadMaterial(Resources::ReadJson(file, res.ShownName(file)), res.ShownName(file));
    Material m;
    m.color = data.color;
    m.emissive = data.emissive;
    m.pattern = data.boards ? 1.0f : 0.0f;
    if (data.boards) {
      m.guide = data.board.guide;
      m.board = glm::vec4(data.board.border, data.board.plank);
    }
    return materials.emplace(path, m).first->second;
  }

  void Draw(GpuMesh& mesh, const std::vector<Instance>& list) {
    if (list.empty()) return;
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.instances);
    if (list.size() > mesh.capacity) {
      mesh.capacity = list.size() * 2;
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.capacity * sizeof(Instance)), nullptr,
                   GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(list.size() * sizeof(Instance)), list.data());
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(list.size()));
    ++drawCalls;
  }

  // The interface over the resolved frame, when a UI system runs.
  void DrawInterface(const UiDrawList* list, const DirectionalLight& sun, const DirectionalLight* light,
                     const Camera* camera, glm::ivec4 limit = glm::ivec4(0)) {
    if (!list) return;
    UiSystem& system = UiSystem::Get();
    const glm::vec3 lightDir = InterfaceLight(light, camera);
    // The interface's meshes draw their layer in a frame of the screen's size, with depth and the
    // view's multisampling, made the first time a mesh is shown (most screens have none).
    if (!list->meshes.empty() && !uiFbo) MakeDrawTarget(uiFbo, uiColor, uiDepth, settings.samples, width, height);
    const UiPass::Target target{resolveFbo, uiFbo, {width, height}, limit};
    drawCalls += ui.Draw(*list, system.fonts(), system.screenSize(), target,
                         [&](const UiDrawList& l, const UiCommand& c, const UiPass::MeshPass& pass) {
                           return DrawInterfaceMeshes(l, c, pass, sun, lightDir);
                         });
  }

  // The light as the camera sees it: the interface's meshes are lit as the game shows them. With
  // no light, one from the upper left and in front.
  static glm::vec3 InterfaceLight(const DirectionalLight* light, const Camera* camera) {
    if (!light) return glm::normalize(glm::vec3(0.35f, -0.75f, 0.55f));
    const glm::vec3 d = glm::normalize(light->transform().forward());
    if (!camera) return d;
    const Transform& t = camera->transform();
    // Measures the direction along the camera's right, up and forward axes. A light shining
    // exactly where the camera looks becomes (0, 0, 1), which goes straight into the screen.
    return glm::normalize(glm::vec3(glm::dot(d, t.right()), glm::dot(d, t.up()), glm::dot(d, t.forward())));
  }

  // One draw per mesh, each in its clip. Returns the draw calls made (and leaves drawCalls to the
  // pass, which counts them).
  int DrawInterfaceMeshes(const UiDrawList& list, const UiCommand& command, const UiPass::MeshPass& pass,
                          const DirectionalLight& sun, glm::vec3 lightDir) {
    const int before = drawCalls;
    glUseProgram(lit);
    glDisable(GL_CULL_FACE);
    // Draw-list pixels, in interface units, to clip space; the depth range holds the largest mesh
    // the screen could show.
    glm::mat4 proj(1.0f);
    proj[0][0] = 2.0f * kInterfaceUnit / pass.uiScreen.x;
    proj[1][1] = 2.0f * kInterfaceUnit / pass.uiScreen.y;
    proj[2][2] = kInterfaceUnit / std::max(pass.uiScreen.x, pass.uiScreen.y);
    proj[3] = glm::vec4(-1.0f, -1.0f, 0.0f, 1.0f);
    glUniformMatrix4fv(litU.viewProj, 1, GL_FALSE, glm::value_ptr(proj));
    glUniformMatrix4fv(litU.lightViewProj, 1, GL_FALSE, glm::value_ptr(glm::mat4(1.0f)));
    glUniform3fv(litU.lightDir, 1, glm::value_ptr(lightDir));
    glUniform3fv(litU.lightColor, 1, glm::value_ptr(Rgb(sun.color) * sun.intensity));
    glUniform3fv(litU.ambient, 1, glm::value_ptr(Rgb(sun.ambient)));
    glUniform3fv(litU.skyTop, 1, glm::value_ptr(Rgb(sun.skyTop)));
    glUniform3fv(litU.skyBottom, 1, glm::value_ptr(Rgb(sun.skyBottom)));
    glUniform1f(litU.shadowStrength, 0.0f);
    glUniform1i(litU.interface, 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glUniform1i(litU.shadow, 0);
    const glm::mat4 toUnits = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / kInterfaceUnit));
    for (uint32_t i = 0; i < command.meshCount; ++i) {
      const UiMeshDraw& d = list.meshes[command.firstMesh + i];
      GpuMesh* mesh = MeshFor(d.mesh);
      if (!mesh) continue;
      const glm::ivec4 scissor = ScissorWithin(d.clip, pass.pixelsPerUi, pass.box);
      if (scissor.z == 0 || scissor.w == 0) continue;
      glScissor(scissor.x, scissor.y, scissor.z, scissor.w);
      const glm::mat4 unitSphere =
          glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / mesh->radius)) * glm::translate(glm::mat4(1.0f), -mesh->centre);
      const glm::mat4 model = toUnits * d.model * unitSphere;
      const glm::vec3 eye = glm::vec3(model[3]) - glm::vec3(0.0f, 0.0f, kInterfaceEye);
      glUniform3fv(litU.camPos, 1, glm::value_ptr(eye));
      uiInstance.assign(1, Instance{model, d.tint, {mesh->emissive, 0, mesh->gloss, 0}, glm::vec4(0.0f)});
      Draw(*mesh, uiInstance);
    }
    glUniform1i(litU.interface, 0);
    const int made = drawCalls - before;
    drawCalls = before;
    return made;
  }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {
  // The check comes before the assignment, so a refused second renderer leaves the first one
  // registered.
  if (g_renderer) throw std::logic_error("only one renderer may exist at a time");
  g_renderer = this;
}

Renderer::~Renderer() {
  // Frees the GL objects while the instance is still registered; once the pointer is cleared,
  // another renderer may be created.
  impl_.reset();
  g_renderer = nullptr;
}

Renderer& Renderer::Get() {
  if (!g_renderer) throw std::logic_error("no renderer is running");
  return *g_renderer;
}

bool Renderer::Exists() { return g_renderer != nullptr; }

bool Renderer::Init(int width, int height, std::optional<Quality> quality, std::string* error) {
  try {
    impl_->width = std::max(width, 1);
    impl_->height = std::max(height, 1);
    impl_->depth = BuildProgram(kDepthVertex, kDepthFragment);
    impl_->sky = BuildProgram(kSkyVertex, kSkyFragment);
    impl_->skyU = {glGetUniformLocation(impl_->sky, "uSkyTop"), glGetUniformLocation(impl_->sky, "uSkyBottom")};
    impl_->depthLightViewProj = glGetUniformLocation(impl_->depth, "uLightViewProj");
    glGenVertexArrays(1, &impl_->skyVao);
    impl_->ApplyQuality(quality.value_or(QualityForRenderer(GlRenderer())));
    impl_->ui.Init();
    MeshData cube;
    cube = BuildMesh(nlohmann::json{{"shape", "cube"}, {"size", 1.0}}, "particle");
    impl_->particle = &impl_->Upload("#particle", cube);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  return true;
}

void Renderer::Resize(int width, int height) {
  if (width == impl_->width && height == impl_->height) return;
  impl_->width = std::max(width, 1);
  impl_->height = std::max(height, 1);
  impl_->MakeTargets();
  impl_->mustDraw = true;
}

void Renderer::SetQuality(Quality quality) {
  if (quality != impl_->quality) impl_->ApplyQuality(quality);
}

Quality Renderer::quality() const { return impl_->quality; }

std::string Renderer::GlRenderer() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name ? name : "";
}

void Renderer::Invalidate() { impl_->mustDraw = true; }
bool Renderer::drewLastFrame() const { return impl_->drewLastFrame; }
uint64_t Renderer::framesDrawn() const { return impl_->framesDrawn; }

void Renderer::PrepareMesh(const std::string& path) { impl_->MeshFor(path); }

void Renderer::Track(Camera* c) { impl_->cameras.Add(c); }
void Renderer::Track(DirectionalLight* c) { impl_->lights.Add(c); }
void Renderer::Track(MeshRenderer* c) { impl_->renderers.Add(c); }
void Renderer::Track(ParticleBurst* c) { impl_->bursts.Add(c); }
void Renderer::Untrack(Camera* c) { impl_->cameras.Remove(c); }
void Renderer::Untrack(DirectionalLight* c) { impl_->lights.Remove(c); }
void Renderer::Untrack(MeshRenderer* c) { impl_->renderers.Remove(c); }
void Renderer::Untrack(ParticleBurst* c) { impl_->bursts.Remove(c); }

int Renderer::drawCallsLastFrame() const { return impl_->drawCalls; }
int Renderer::width() const { return impl_->width; }
int Renderer::height() const { return impl_->height; }

void Renderer::Render() {
  Impl& r = *impl_;
  r.drawCalls = 0;
  FrameProfile* profile = Engine::Get().profile();
  GpuTimer* gpu = profile ? r.TimerFor(*profile) : nullptr;
  const Scene* scene = Engine::Get().scene();
  if (scene != r.adopted) r.Adopt(scene);
  const Camera* camera = scene ? r.FirstLive(r.cameras, scene) : nullptr;
  const DirectionalLight* light = scene ? r.FirstLive(r.lights, scene) : nullptr;
  const DirectionalLight& sun = light ? *light : r.noLight;
  r.Gather(scene);

  const UiDrawList* interface = nullptr;
  if (UiSystem::Exists()) {
    ProfileScope timed(profile, ProfileRow::CpuInterface);
    interface = &UiSystem::Get().BuildDrawList();
  }
  const float aspect = static_cast<float>(r.width) / static_cast<float>(r.height);
  const glm::mat4 viewProj = camera ? camera->ViewProjection(aspect) : glm::mat4(1.0f);
  const glm::vec3 lightDir =
      light ? glm::normalize(light->transform().forward()) : glm::normalize(glm::vec3(-0.4f, -1.0f, 0.5f));

  // The same picture as the last drawn frame's: nothing to draw, nothing to present.
  FrameKey& view = r.viewKey;
  view.Clear();
  view.Add(r.width);
  view.Add(r.height);
  view.Add(camera != nullptr);
  view.Add(viewProj);
  if (camera) view.Add(camera->transform().position());
  view.Add(lightDir);
  view.Add(sun.color);
  view.Add(sun.intensity);
  view.Add(sun.ambient);
  view.Add(sun.skyTop);
  view.Add(sun.skyBottom);
  view.Add(sun.shadowStrength);
  view.Add(sun.shadowCentre);
  view.Add(sun.shadowReach);
  for (const GpuMesh* mesh : r.used) {
    view.Add(*mesh->path);
    view.AddAll(mesh->list);
    view.Add(mesh->casters.size());
  }
  FrameKey& ui = r.uiKey;
  ui.Clear();
  if (interface) {
    ui.AddAll(interface->indices);
    ui.AddAll(interface->commands);
    for (const UiMeshDraw& d : interface->meshes) {
      ui.Add(d.mesh);
      ui.Add(d.model);
      ui.Add(d.tint);
      ui.Add(d.clip);
    }
    ui.Add(UiSystem::Get().screenSize());
    ui.Add(UiSystem::Get().fonts().generation());
  }
  const bool sameView = !r.mustDraw && view == r.lastViewKey;
  // The interface's layout (its commands, meshes, screen and glyphs) is keyed apart from its
  // quads, so that a frame where only some quads moved or changed colour redraws only where they
  // were and are.
  const bool sameLayout = !r.mustDraw && ui == r.lastUiKey;
  const std::vector<UiVertex> noQuads;
  const std::vector<UiVertex>& quads = interface ? interface->vertices : noQuads;
  const glm::ivec4 changed =
      sameLayout ? ChangedPixels(r.lastUiVertices, quads, interface, r.width, r.height) : glm::ivec4(0, 0, -1, -1);
  const bool sameUi = sameLayout && changed.z == 0;
  r.drewLastFrame = !(sameView && sameUi);
  if (!r.drewLastFrame) return;
  r.lastViewKey.swap(view);
  r.lastUiKey.swap(ui);
  r.lastUiVertices = quads;
  r.mustDraw = false;
  ++r.framesDrawn;
  const GpuFrame timedFrame(gpu);

  if (!camera) {
    // Nothing to look through (the loading screen): the sky colour alone.
    glBindFramebuffer(GL_FRAMEBUFFER, r.resolveFbo);
    glViewport(0, 0, r.width, r.height);
    glClearColor(sun.skyBottom.r, sun.skyBottom.g, sun.skyBottom.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    {
      const GpuPass pass(gpu, ProfileRow::GpuInterface);
      r.DrawInterface(interface, sun, light, nullptr);
    }
    r.Present(gpu);
    return;
  }
  if (sameView) {
    // Only the interface changed: it is drawn again over the view kept from the last frame, only
    // where its quads changed when that is all that did.
    const bool part = changed.z > 0;
    if (part) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(changed.x, changed.y, changed.z, changed.w);
    }
    {
      const GpuPass pass(gpu, ProfileRow::GpuView);
      r.ShowKeptView();
    }
    glDisable(GL_SCISSOR_TEST);
    {
      const GpuPass pass(gpu, ProfileRow::GpuInterface);
      r.DrawInterface(interface, sun, light, camera, part ? changed : glm::ivec4(0));
    }
    r.Present(gpu);
    return;
  }
  const glm::vec3 camPos = camera->transform().position();
  const glm::vec3 focus = sun.shadowCentre;
  const float reach = sun.shadowReach;
  const glm::vec3 up = std::abs(lightDir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::mat4 lightView = glm::lookAt(focus - lightDir * 30.0f, focus, up);
  const glm::mat4 lightProj = glm::ortho(-reach, reach, -reach, reach, 1.0f, 70.0f);
  const glm::mat4 lightViewProj = lightProj * lightView;

  // Shadow pass.
  std::optional<GpuPass> pass(std::in_place, gpu, ProfileRow::GpuShadow);
  glBindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
  glViewport(0, 0, r.settings.shadowSize, r.settings.shadowSize);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(r.depth);
  glUniformMatrix4fv(r.depthLightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
  for (GpuMesh* mesh : r.used) r.Draw(*mesh, mesh->casters);
  glDisable(GL_POLYGON_OFFSET_FILL);

  // Main pass.
  pass.emplace(gpu, ProfileRow::GpuScene);
  glBindFramebuffer(GL_FRAMEBUFFER, r.msaaFbo);
  glViewport(0, 0, r.viewWidth, r.viewHeight);
  glClearColor(sun.skyBottom.r, sun.skyBottom.g, sun.skyBottom.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glUseProgram(r.lit);
  glUniformMatrix4fv(r.litU.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniformMatrix4fv(r.litU.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
  glUniform3fv(r.litU.lightDir, 1, glm::value_ptr(lightDir));
  glUniform3fv(r.litU.lightColor, 1, glm::value_ptr(Rgb(sun.color) * sun.intensity));
  glUniform3fv(r.litU.ambient, 1, glm::value_ptr(Rgb(sun.ambient)));
  glUniform3fv(r.litU.skyTop, 1, glm::value_ptr(Rgb(sun.skyTop)));
  glUniform3fv(r.litU.skyBottom, 1, glm::value_ptr(Rgb(sun.skyBottom)));
  glUniform3fv(r.litU.camPos, 1, glm::value_ptr(camPos));
  glUniform1f(r.litU.shadowStrength, sun.shadowStrength);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, r.shadowTex);
  glUniform1i(r.litU.shadow, 0);
  // Small things first and the large ones (the ground, the backdrop) last: what stands on the
  // ground then hides its pixels from the depth test before they are shaded.
  for (GpuMesh* mesh : r.used) r.Draw(*mesh, mesh->list);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);

  // The sky last, at the far plane behind everything: only the pixels nothing else covered are
  // shaded.
  glUseProgram(r.sky);
  glUniform3fv(r.skyU.skyTop, 1, glm::value_ptr(Rgb(sun.skyTop)));
  glUniform3fv(r.skyU.skyBottom, 1, glm::value_ptr(Rgb(sun.skyBottom)));
  glDepthMask(GL_FALSE);
  glBindVertexArray(r.skyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++r.drawCalls;
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);

  // Resolve the view into the frame, draw the interface over it, then show that in the window.
  pass.emplace(gpu, ProfileRow::GpuView);
  r.ShowKeptView();
  pass.emplace(gpu, ProfileRow::GpuInterface);
  r.DrawInterface(interface, sun, light, camera);
  pass.reset();
  r.Present(gpu);
}

bool Renderer::SaveScreenshot(const std::filesystem::path& file, std::string* error) {
  const int w = impl_->width, h = impl_->height;
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->resolveFbo);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows run bottom to top; PNG's top to bottom.
  std::vector<unsigned char> flipped(pixels.size());
  const size_t row = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::copy_n(&pixels[static_cast<size_t>(h - 1 - y) * row], row, &flipped[static_cast<size_t>(y) * row]);
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  if (!stbi_write_png(file.string().c_str(), w, h, 4, flipped.data(), static_cast<int>(row))) {
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace engine
