/*
 * Draws the overlay's images and texts with one shader program and one vertex buffer, for screen
 * canvases under an orthographic projection and for world canvases inside the 3D scene. Both entry
 * points call Init, which builds the GPU objects on first use or after a context change, then
 * Begin to set the state, then DrawTree to walk the objects. DrawImage and DrawText build quads in
 * canvas units that Submit draws at once, so elements appear in tree order. The GPU objects live
 * in g_ui and belong to one context at a time.
 */
#include <algorithm>
#include <vector>

#include "platform/render/Gl.hpp"
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Log.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/render/GraphicsContext.hpp"
#include "platform/render/ShaderProgram.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Font.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/UiRect.hpp"
#include "platform/ui/UiSystem.hpp"

namespace qr {

namespace {

const char* kUiVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
uniform mat4 uMvp;
out vec2 vUv;
void main() { vUv = aUv; gl_Position = uMvp * vec4(aPos, 0.0, 1.0); }
)";

// Images: rounded corners and the fill rule (same rule as Image::IsFilledAt); texts: atlas alpha.
const char* kUiFs = R"(
in vec2 vUv;
uniform vec4 uColour;
uniform int uMode;
uniform vec2 uSize;
uniform float uRadius;
uniform int uFillMethod;
uniform float uFill;
uniform int uReversed;
uniform sampler2D uAtlas;
layout(location = 0) out vec4 oColour;
bool filled(vec2 uv) {
  if (uFillMethod == 0 || uFill >= 1.0) return true;
  if (uFill <= 0.0) return false;
  if (uFillMethod == 1) return uReversed == 1 ? uv.x >= 1.0 - uFill : uv.x <= uFill;
  if (uFillMethod == 2) return uReversed == 1 ? uv.y >= 1.0 - uFill : uv.y <= uFill;
  vec2 d = uv - vec2(0.5);
  if (d.x == 0.0 && d.y == 0.0) return true;
  float a = atan(d.x, d.y) / 6.28318530718;
  if (a < 0.0) a += 1.0;
  if (uReversed == 1 && a != 0.0) a = 1.0 - a;
  return a <= uFill;
}
void main() {
  if (uMode == 1) {
    oColour = vec4(uColour.rgb, uColour.a * texture(uAtlas, vUv).r);
    return;
  }
  if (!filled(vUv)) discard;
  float alpha = uColour.a;
  if (uRadius > 0.0) {
    vec2 p = vUv * uSize - uSize * 0.5;
    vec2 q = abs(p) - (uSize * 0.5 - vec2(uRadius));
    float dist = length(max(q, 0.0)) - uRadius;
    alpha *= clamp(0.5 - dist, 0.0, 1.0);
  }
  oColour = vec4(uColour.rgb, alpha);
}
)";

// Ready holds from a successful Init until Release, and Owner names the context the GL objects
// were made in. Failed stays set once the shaders do not build. AtlasFont is the font whose pixels
// the Atlas texture holds now.
struct UiGpu {
  bool Ready = false;
  bool Failed = false;
  GraphicsContext* Owner = nullptr;
  ShaderProgram Program;
  GLuint Vao = 0, Vbo = 0, Atlas = 0;
  const Font* AtlasFont = nullptr;
  int World = -1;
};
UiGpu g_ui;

void Release() {
  // Makes a repeated call harmless, as both Init and the registered release hook may get here.
  if (!g_ui.Ready) return;
  g_ui.Program.Release();
  glDeleteBuffers(1, &g_ui.Vbo);
  glDeleteVertexArrays(1, &g_ui.Vao);
  if (g_ui.Atlas) glDeleteTextures(1, &g_ui.Atlas);
  g_ui.Vao = g_ui.Vbo = g_ui.Atlas = 0;
  g_ui.AtlasFont = nullptr;
  g_ui.Ready = false;
  g_ui.Owner = nullptr;
}

bool Init() {
  GraphicsContext* ctx = GraphicsContext::Current();
  if (g_ui.Ready && g_ui.Owner == ctx) return true;
  if (g_ui.Ready) Release();
  if (!ctx || g_ui.Failed) return false;
  static bool releaseAdded = false;
  // Init can build again for another context, but the hook is to be added only once.
  if (!releaseAdded) {
    RenderSystem::AddGpuRelease(&Release);
    releaseAdded = true;
  }
  std::string err;
  if (!g_ui.Program.Build(kUiVs, kUiFs, ctx->IsEs(), &err)) {
    Log::Warning("overlay: " + err);
    // Remembered so that the build is not tried, and the warning not logged, on every frame.
    g_ui.Failed = true;
    return false;
  }
  glGenVertexArrays(1, &g_ui.Vao);
  glGenBuffers(1, &g_ui.Vbo);
  g_ui.Owner = ctx;
  g_ui.Ready = true;
  return true;
}

void BindAtlas(const Font& f) {
  // The atlas is uploaded only when the font changes; Release clears AtlasFont, which forces a
  // fresh upload.
  if (g_ui.AtlasFont != &f) {
    if (!g_ui.Atlas) glGenTextures(1, &g_ui.Atlas);
    glBindTexture(GL_TEXTURE_2D, g_ui.Atlas);
    // Rows are tightly packed bytes; the default alignment of 4 would misread a width that is not
    // a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, f.AtlasWidth(), f.AtlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE, f.Atlas().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g_ui.AtlasFont = &f;
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, g_ui.Atlas);
}

// Expects the vertex array to be bound by Begin. A vertex is four floats (x, y, u, v), so one quad
// is 24 floats and 6 vertices.
void Submit(const std::vector<float>& v) {
  glBindBuffer(GL_ARRAY_BUFFER, g_ui.Vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<const void*>(2 * sizeof(float)));
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size() / 4));
}

void Quad(std::vector<float>& v, glm::vec2 a, glm::vec2 b, glm::vec2 ua, glm::vec2 ub) {
  v.insert(v.end(), {a.x, a.y, ua.x, ua.y, b.x, a.y, ub.x, ua.y, b.x, b.y, ub.x, ub.y,
                     a.x, a.y, ua.x, ua.y, b.x, b.y, ub.x, ub.y, a.x, b.y, ua.x, ub.y});
}

void DrawImage(Image& img) {
  glm::vec2 lo, hi;
  img.Rect().CanvasRect(lo, hi);
  const ShaderProgram& p = g_ui.Program;
  glUniform1i(p.Uniform("uMode"), 0);
  glUniform4fv(p.Uniform("uColour"), 1, glm::value_ptr(img.Colour()));
  glUniform2f(p.Uniform("uSize"), hi.x - lo.x, hi.y - lo.y);
  const glm::vec2 drawn = img.Rect().DrawnScale();
  // The radius shrinks with the element and is capped at half the shorter side: a 100 x 40 box
  // with radius 30 gets 20.
  float r = std::min(img.CornerRadius * std::min(drawn.x, drawn.y), 0.5f * std::min(hi.x - lo.x, hi.y - lo.y));
  glUniform1f(p.Uniform("uRadius"), std::max(0.0f, r));
  // The shader compares plain numbers (0 none, 1 horizontal, 2 vertical, otherwise radial), so the
  // order of FillMethod's values matters.
  glUniform1i(p.Uniform("uFillMethod"), static_cast<int>(img.Method));
  glUniform1f(p.Uniform("uFill"), img.FillAmount());
  glUniform1i(p.Uniform("uReversed"), img.FillReversed ? 1 : 0);
  std::vector<float> v;
  Quad(v, lo, hi, {0, 0}, {1, 1});
  Submit(v);
}

void DrawText(Text& t) {
  Font* f = Font::Default();
  if (!f || t.GetText().empty()) return;
  glm::vec2 lo, hi;
  t.Rect().CanvasRect(lo, hi);
  std::vector<std::string> lines(1);
  for (char c : t.GetText()) {
    if (c == '\n') lines.emplace_back();
    else lines.back() += c;
  }
  // A popped or shrunk element draws its text at the same share of its box.
  const float fontSize = t.FontSize * t.Rect().DrawnScale().y;
  float scale = fontSize / f->BakeSize();
  float blockH = fontSize * static_cast<float>(lines.size());
  // The block of lines is centred on the box: from 0 to 200, two lines of 60 make a block of 120
  // with its top at 160. An empty line takes its height too.
  float top = (lo.y + hi.y) * 0.5f + blockH * 0.5f;
  std::vector<float> v;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    float width = f->Measure(lines[i], fontSize);
    float x = lo.x;
    if (t.Alignment == Text::Align::Centre) x = (lo.x + hi.x - width) * 0.5f;
    else if (t.Alignment == Text::Align::Right) x = hi.x - width;
    // Baseline so that capitals sit centred in the line box.
    float baseline = top - static_cast<float>(i) * fontSize - fontSize * 0.78f;
    for (unsigned c : Font::Decode(lines[i])) {
      const Font::Glyph* g = f->Find(c);
      if (!g) g = f->Find('?');
      if (!g) continue;
      // A glyph without area, such as a space, adds no quad but still moves x on.
      if (g->Size.x > 0 && g->Size.y > 0) {
        // Glyph offsets run down from the baseline and canvas y runs up, so y is subtracted and
        // the v coordinates are swapped.
        glm::vec2 a(x + g->Offset.x * scale, baseline - (g->Offset.y + g->Size.y) * scale);
        glm::vec2 b(a.x + g->Size.x * scale, baseline - g->Offset.y * scale);
        Quad(v, a, b, {g->Uv0.x, g->Uv1.y}, {g->Uv1.x, g->Uv0.y});
      }
      x += g->Advance * scale;
    }
  }
  if (v.empty()) return;
  BindAtlas(*f);
  const ShaderProgram& p = g_ui.Program;
  glUniform1i(p.Uniform("uMode"), 1);
  glUniform1i(p.Uniform("uAtlas"), 0);
  glUniform4fv(p.Uniform("uColour"), 1, glm::value_ptr(t.Colour()));
  Submit(v);
}

// Draws an object before its children, which therefore land on top. An inactive object hides its
// whole subtree, whereas a disabled or fully transparent image hides only itself.
void DrawTree(SceneObject* o) {
  if (!o->ActiveInHierarchy()) return;
  for (const auto& c : o->Components()) {
    if (!c->IsActiveAndEnabled()) continue;
    if (auto* img = dynamic_cast<Image*>(c.get())) {
      if (img->Alpha() > 0.0f) DrawImage(*img);
    } else if (auto* txt = dynamic_cast<Text*>(c.get())) {
      if (txt->Alpha() > 0.0f) DrawText(*txt);
    }
  }
  for (Node* child : o->GetNode().Children()) DrawTree(child->Object());
}

void Begin(const glm::mat4& mvp) {
  g_ui.Program.Use();
  glBindVertexArray(g_ui.Vao);
  // Vertices here supply attributes 0 and 1 alone, so the other arrays are switched off to keep
  // draws from reading them.
  for (GLuint i = 2; i <= 8; ++i) glDisableVertexAttribArray(i);
  glUniformMatrix4fv(g_ui.Program.Uniform("uMvp"), 1, GL_FALSE, glm::value_ptr(mvp));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
}

}  // namespace

void UiSystem::DrawScreen(int, int) {
  if (!Init()) return;
  glm::vec2 size = Canvas::ScreenCanvasSize();
  Begin(glm::ortho(0.0f, size.x, 0.0f, size.y, -1.0f, 1.0f));
  // Without a depth test, later canvases and elements simply cover earlier ones.
  glDisable(GL_DEPTH_TEST);
  for (Canvas* c : ScreenCanvases()) DrawTree(c->Object());
  glBindVertexArray(0);
}

void UiSystem::DrawWorld(const glm::mat4& viewProjection) {
  auto canvases = WorldCanvases();
  if (canvases.empty() || !Init()) return;
  glEnable(GL_DEPTH_TEST);
  // Scene geometry can still hide a label, but elements of one canvas share a plane and would
  // compete with each other if they wrote depth.
  glDepthMask(GL_FALSE);
  const Camera* camera = Camera::Main();
  for (Canvas* c : canvases) {
    // The limit applies only when it is above 0 and there is a main camera.
    if (c->MaxDistance > 0.0f && camera &&
        glm::distance(camera->GetNode().Position(), c->GetNode().Position()) > c->MaxDistance)
      continue;
    Begin(viewProjection * c->GetNode().LocalToWorld());
    DrawTree(c->Object());
  }
  // Undoes the depth mask above and the blending and culling set by Begin, so that later drawing
  // does not inherit them.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glBindVertexArray(0);
}

}  // namespace qr
