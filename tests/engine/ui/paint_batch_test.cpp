// The draw list as a whole: one command for a screen of quads, meshes splitting it, clip
// rectangles carried by the vertices, quads left out off screen, sliders, meshes fitted into their
// rectangle, and a frame built again when the atlas starts afresh under it.
#include "paint_fixture.h"

#include <cmath>

namespace {

using engine::Label;
using engine::Slider;
using engine::Sprite;
using engine::UiCommand;
using engine::UiMesh;
using paint_test::PaintFixture;
using paint_test::QuadView;

using PaintBatch = PaintFixture;

// Sets the path on the widget it is given and hands back the same reference, so that a mesh can be
// added and named in one expression. The fixture goes on owning the widget.
UiMesh& WithMesh(UiMesh& m, const std::string& path) {
  m.mesh.path = path;
  return m;
}

// Each button paints shadow, lower edge, body and icon, and its caption adds the four letters of
// "Play", so a button makes 8 quads. Six buttons and the slider's two quads make 50, which is 200
// vertices and 300 indices. The lowest widget sits at y 1200 of 1280, so no quad is dropped for
// being off screen and the counts stay exact.
TEST_F(PaintBatch, AScreenOfSpritesLabelsAndSlidersIsOneQuadsCommand) {
  for (int i = 0; i < 6; ++i) {
    Sprite& s = Add<Sprite>("Button" + std::to_string(i), {360, 200.0f + 150.0f * static_cast<float>(i)}, {440, 120});
    s.shape = engine::SpriteShape::Pill;
    s.edge = 10;
    s.shadow = 12;
    s.icon = "play";
    Add<Label>("Caption" + std::to_string(i), {400, 200.0f + 150.0f * static_cast<float>(i)}, {300, 80}).text = "Play";
  }
  Add<Slider>("Bar", {360, 1200}, {480, 28}).value = 0.5f;
  const engine::UiDrawList& list = Build();
  ASSERT_EQ(list.commands.size(), 1u);
  EXPECT_EQ(list.commands[0].kind, UiCommand::Kind::Quads);
  EXPECT_EQ(list.commands[0].firstIndex, 0u);
  EXPECT_EQ(list.commands[0].indexCount, list.indices.size());
  EXPECT_EQ(list.vertices.size(), (6u * (4u + 4u) + 2u) * 4u) << "4 layers and 4 glyphs a button, track and fill";
  // Every quad is 4 vertices and 6 indices. Multiplying crosswise compares the two without a
  // division that could round: 300 x 4 equals 200 x 6.
  EXPECT_EQ(list.indices.size() * 4, list.vertices.size() * 6);
}

TEST_F(PaintBatch, MeshesSplitTheQuadsAndShareACommandWhenTheyFollowEachOther) {
  struct Case {
    const char* name;
    const char* kinds;  // s: sprite, m: mesh
    std::vector<UiCommand::Kind> commands;
    std::vector<uint32_t> counts;  // indices or meshes per command
  };
  using K = UiCommand::Kind;
  // A plain card is one quad, so 6 indices. The card at position 2 also has an icon, which makes
  // 12, and only "sms" has a sprite there. In "smms" and "msms" position 2 is a mesh, so their
  // sprites all stay at 6.
  const Case cases[] = {
      {"a mesh between sprites", "sms", {K::Quads, K::Meshes, K::Quads}, {6, 1, 12}},
      {"two meshes in a row", "smms", {K::Quads, K::Meshes, K::Quads}, {6, 2, 6}},
      {"a mesh first", "ms", {K::Meshes, K::Quads}, {1, 6}},
      {"alternating", "msms", {K::Meshes, K::Quads, K::Meshes, K::Quads}, {1, 6, 1, 6}},
  };
  for (const Case& c : cases) {
    // Clearing drops the placements only. The widgets of earlier cases stay alive in the fixture
    // until the test ends, and the same painter builds every case, so nothing of the last frame
    // may show in the next one.
    layout.clear();
    int n = 0;
    for (const char* k = c.kinds; *k; ++k, ++n) {
      const glm::vec2 at{100.0f + 100.0f * static_cast<float>(n), 640};
      if (*k == 'm') {
        WithMesh(Add<UiMesh>("Ball", at, {80, 80}), "meshes/ball_001.json");
      } else {
        Sprite& s = Add<Sprite>("Card", at, {80, 80});
        s.icon = n == 2 ? "star" : "";
      }
    }
    const engine::UiDrawList& list = Build();
    ASSERT_EQ(list.commands.size(), c.commands.size()) << c.name;
    // Running ends of the ranges seen so far. Each command has to start exactly where the last one
    // of its kind stopped, and the totals checked after the loop show that no index or mesh lies
    // beyond the last command.
    uint32_t nextIndex = 0, nextMesh = 0;
    for (size_t i = 0; i < list.commands.size(); ++i) {
      const UiCommand& cmd = list.commands[i];
      EXPECT_EQ(cmd.kind, c.commands[i]) << c.name << " #" << i;
      if (cmd.kind == K::Quads) {
        EXPECT_EQ(cmd.firstIndex, nextIndex) << c.name << " #" << i;
        EXPECT_EQ(cmd.indexCount, c.counts[i]) << c.name << " #" << i;
        nextIndex += cmd.indexCount;
      } else {
        EXPECT_EQ(cmd.firstMesh, nextMesh) << c.name << " #" << i;
        EXPECT_EQ(cmd.meshCount, c.counts[i]) << c.name << " #" << i;
        nextMesh += cmd.meshCount;
      }
    }
    EXPECT_EQ(nextIndex, list.indices.size()) << c.name;
    EXPECT_EQ(nextMesh, list.meshes.size()) << c.name;
  }
}

TEST_F(PaintBatch, AMeshFitsItsBoundingSphereIntoFillOfTheSmallerSideTurnedBySpinAndRotation) {
  // At 0.5 pixels a unit the 140 x 100 rectangle is 70 x 50 on screen. The smaller side's half is
  // 25 pixels and fill takes 0.8 of it, so the expected radius is 20.
  UiMesh& m = WithMesh(Add<UiMesh>("Ball", {200, 300}, {140, 100}, 0.5f), "meshes/ball_002.json");
  m.fill = 0.8f;
  Last().tint = {1, 1, 1, 0.5f};
  Last().clip = {0, 0, 400, 400};
  const engine::UiDrawList& list = Build();
  ASSERT_EQ(list.meshes.size(), 1u);
  const engine::UiMeshDraw& d = list.meshes[0];
  EXPECT_EQ(d.mesh, "meshes/ball_002.json");
  EXPECT_EQ(d.tint, glm::vec4(1, 1, 1, 0.5f));
  EXPECT_EQ(d.clip, glm::vec4(0, 0, 400, 400));
  const float radius = 0.8f * 100 * 0.5f * 0.5f;  // fill x the smaller side's half, in screen pixels
  EXPECT_EQ(glm::vec3(d.model[3]), glm::vec3(200, 300, 0));
  // The first three columns of the model matrix are the mesh's axes on screen. Equal lengths mean
  // that the scale is the same in all directions, so the mesh is not stretched to the rectangle's
  // shape.
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(glm::length(glm::vec3(d.model[axis])), radius, 1e-3f) << axis;
  EXPECT_NEAR(d.model[0].x, radius, 1e-3f) << "no turn yet";

  // The angle is in degrees. A quarter turn about the vertical leaves the mesh's x axis with no
  // part in x or y, so its whole length lies along z. The sign is left open by the absolute value.
  m.spinAngle = 90;
  // The column is copied out as a value because Build returns a reference to the painter's own
  // list, which the next Build may rewrite. For the same reason `list` and `d` are not read from
  // here on.
  const glm::vec3 x = glm::vec3(Build().meshes[0].model[0]);
  EXPECT_NEAR(x.y, 0.0f, 1e-3f) << "spun about the vertical";
  EXPECT_NEAR(x.x, 0.0f, 1e-3f);
  EXPECT_NEAR(std::abs(x.z), radius, 1e-3f);

  // The spin goes back to 0 so that only the rotation acts, and the mesh's y axis is what shows
  // it: a quarter turn about x lays that axis along z.
  m.spinAngle = 0;
  m.rotation = {-90, 0, 0};
  const glm::vec3 y = glm::vec3(Build().meshes[0].model[1]);
  EXPECT_NEAR(y.y, 0.0f, 1e-3f) << "tipped about x";
  EXPECT_NEAR(std::abs(y.z), radius, 1e-3f);
}

TEST_F(PaintBatch, EveryVertexCarriesItsPlacementsClip) {
  Add<Sprite>("Inside", {360, 640}, {100, 100});
  // Last() is the placement added most recently, so the clip must be set before the next Add or it
  // would land on the other sprite.
  Last().clip = {300, 600, 420, 700};
  Sprite& free = Add<Sprite>("Free", {360, 300}, {100, 100});
  free.icon = "star";
  const engine::UiDrawList& list = Build();
  // The first sprite is one quad, vertices 0 to 3. The second is a body and an icon, vertices 4 to
  // 11, and both of its quads must carry the default clip of their own placement.
  ASSERT_EQ(list.vertices.size(), 12u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(list.vertices[i].clip, glm::vec4(300, 600, 420, 700)) << i;
  for (size_t i = 4; i < 12; ++i) EXPECT_EQ(list.vertices[i].clip, engine::Placement{}.clip) << i;
  EXPECT_EQ(list.commands.size(), 1u) << "clipping never splits a command";
}

TEST_F(PaintBatch, QuadsOutsideTheirClipOrTheScreenAreLeftOut) {
  struct Case {
    const char* name;
    glm::vec2 centre;
    glm::vec4 clip;
    size_t quads;
  };
  const glm::vec4 none = engine::Placement{}.clip;
  // Quads are dropped one by one, not by widget. At x -58 the 100-wide body ends at -8 and is left
  // out, while its shadow reaches 21 pixels further (softness 20 and a margin of 1), to 13, and
  // stays. The sprite a page away would miss the screen as well as its clip.
  const Case cases[] = {
      {"on screen", {360, 640}, none, 2},
      {"left of the screen", {-200, 640}, none, 0},
      {"above the screen", {360, 1500}, none, 0},
      {"a page away, clipped", {360 + 720, 640}, {0, 0, 720, 1280}, 0},
      {"its shadow reaches in", {-58, 640}, none, 1},
      {"half inside its clip", {360, 640}, {360, 0, 720, 1280}, 2},
  };
  for (const Case& c : cases) {
    layout.clear();
    Sprite& s = Add<Sprite>("S", c.centre, {100, 100});
    s.shadow = 20;
    s.shadowOffset = {0, 0};
    Last().clip = c.clip;
    EXPECT_EQ(BuildQuads().size(), c.quads) << c.name;
  }
}

TEST_F(PaintBatch, SliderIsATrackAndAFillFromTheLeft) {
  // For the bar from 120 to 600, a value of 0.5 fills 240 pixels: the quad ends at 360 + 1 and the
  // shape's half width is 120. 1.7 is held to 1. At 0.02 the fill is 9.6 wide, less than the bar's
  // height, so the shape keeps the track's half width of 240 and the quad stops at 129.6 with no
  // margin on the cut side.
  struct Case {
    float value;
    size_t quads;
    float fillRight;      // screen x where the fill's quad ends (its margin included)
    float fillHalfWidth;  // of the shape the fill draws
  };
  // A 480 x 28 bar from x 120 to 600.
  for (const Case& c : {Case{0.0f, 1, 0, 0}, Case{0.5f, 2, 361, 120}, Case{1.0f, 2, 601, 240}, Case{1.7f, 2, 601, 240},
                        Case{0.02f, 2, 129.6f, 240}}) {
    layout.clear();
    Slider& s = Add<Slider>("Bar", {360, 760}, {480, 28});
    s.value = c.value;
    s.trackColor = {1, 1, 1, 0.4f};
    s.fillColor = {1, 0.478f, 0.102f, 1};
    const auto quads = BuildQuads();
    ASSERT_EQ(quads.size(), c.quads) << c.value;
    EXPECT_EQ(quads[0].top, glm::vec4(1, 1, 1, 0.4f));
    EXPECT_FLOAT_EQ(quads[0].shape.z, 14.0f) << "a pill track";
    // An empty bar has no fill quad, so the zeros in its case are never compared.
    if (c.quads < 2) continue;
    EXPECT_EQ(quads[1].top, glm::vec4(1, 0.478f, 0.102f, 1));
    EXPECT_NEAR(quads[1].lo.x, 119.0f, 1e-3f) << c.value;
    EXPECT_NEAR(quads[1].hi.x, c.fillRight, 1e-3f) << c.value;
    EXPECT_NEAR(quads[1].shape.x, c.fillHalfWidth, 1e-3f) << c.value << ": a short fill is the track's pill, cut";
  }
}

TEST_F(PaintBatch, AFrameIsBuiltAgainWhenTheAtlasStartsAfreshUnderIt) {
  // This painter has glyphs of its own, apart from the fixture's, and is made small enough that
  // two texts of seven large letters cannot share the atlas.
  engine::UiPainter small(256);
  Label& label = Add<Label>("Counter", {360, 640}, {700, 100});
  label.fontSize = 60;
  label.text = "ABCDEFG";
  small.Build(layout, 1.0f, paint_test::kScreen);
  const uint64_t generation = small.fonts().generation();
  label.text = "HIJKLMN";
  const auto quads = paint_test::Quads(small.Build(layout, 1.0f, paint_test::kScreen));
  ASSERT_EQ(small.fonts().generation(), generation + 1) << "the second text does not fit beside the first";
  ASSERT_EQ(quads.size(), 7u);
  // The revision is taken before the lookups below, since a glyph that had to be made there would
  // move it. Finding it unchanged at the end proves that the frame had already put all seven
  // letters in.
  const uint64_t revision = small.fonts().revision();
  for (size_t i = 0; i < quads.size(); ++i) {
    const engine::AtlasGlyph g = small.fonts().Glyph(engine::FontFace::Text, static_cast<char32_t>('H' + i), 60);
    // A quad's first vertex is its lower left corner, and there u is the cell's least and v its
    // greatest, because v runs down the atlas while y runs up the screen. Any glyph laid out
    // before the atlas was emptied and not built again would fail here.
    EXPECT_EQ(glm::vec2(g.uvMin.x, g.uvMax.y), small.drawList().vertices[i * 4].uv)
        << "glyph " << i << " points at its cell of the new generation";
  }
  EXPECT_EQ(small.fonts().revision(), revision) << "every glyph of the frame was in the atlas";
}

}  // namespace
