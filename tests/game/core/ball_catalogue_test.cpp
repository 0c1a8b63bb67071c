// The shipped ball catalogue: every skin plays exactly as the first ball does (each level is
// proven winnable with that one ball's physics), shows the mesh it is launched with, and that mesh
// builds at the collider's size; the shop lists the skins in order, the first free and open, the
// others locked at prices that rise.
#include "shipped_content.h"

#include "engine/render/mesh_builder.h"
#include "game/playfield/GameMeshes.h"
#include "game/core/GameTypes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

struct Entry {
  std::string id, price, mesh, ballTemplate;
  bool unlocked = false;
};

void PrintTo(const Entry& e, std::ostream* os) { *os << "ball " << e.id; }

std::vector<Entry> ShippedBalls() {
  std::vector<Entry> out;
  const json scene = game_test::ReadContentJson(game_test::kContent / "scenes" / "game.json");
  if (!scene.is_object()) return out;
  for (const auto& o : scene.at("objects")) {
    const json* catalogue = game_test::FindComponent(o, "TemplateManager");
    if (!catalogue) continue;
    for (const auto& p : catalogue->at("playerTemplates")) {
      out.push_back({p.value("id", "001"), p.value("price", ""), p.value("playerMesh", ""), p.value("ballTemplate", ""),
                     p.value("unlocked", false)});
    }
    break;
  }
  return out;
}

json BallTemplate(const Entry& e) {
  return game_test::ReadContentJson(game_test::kContent / "templates" / (e.ballTemplate + ".json"));
}

// The template with its mesh taken out: what must be the same for every ball.
json WithoutMesh(json ball) {
  for (auto& c : ball["components"]) {
    if (c.value("type", "") == "MeshFilter") c.erase("mesh");
  }
  return ball;
}

class ShippedBallTest : public testing::TestWithParam<Entry> {};

TEST_P(ShippedBallTest, PlaysExactlyAsTheFirstBall) {
  const std::vector<Entry> balls = ShippedBalls();
  ASSERT_FALSE(balls.empty());
  const json first = WithoutMesh(BallTemplate(balls.front()));
  const json ball = WithoutMesh(BallTemplate(GetParam()));
  ASSERT_NE(game_test::FindComponent(first, "Rigidbody"), nullptr);
  ASSERT_NE(game_test::FindComponent(first, "SphereCollider"), nullptr);
  EXPECT_EQ(ball, first) << GetParam().ballTemplate << " differs from " << balls.front().ballTemplate
                         << " in more than its mesh:\n"
                         << json::diff(first, ball).dump(2);
}

TEST_P(ShippedBallTest, LaunchedBallShowsTheMeshOfTheShop) {
  const json ball = BallTemplate(GetParam());
  const json* filter = game_test::FindComponent(ball, "MeshFilter");
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->value("mesh", ""), GetParam().mesh);
}

TEST_P(ShippedBallTest, MeshBuildsAtTheCollidersRadius) {
  const json ball = BallTemplate(GetParam());
  const json* collider = game_test::FindComponent(ball, "SphereCollider");
  ASSERT_NE(collider, nullptr);
  const float radius = collider->value("radius", 0.5f);
  const json description = game_test::ReadContentJson(game_test::kContent / GetParam().mesh);
  engine::MeshData mesh;
  pinflick::RegisterGameMeshes();
  try {
    mesh = engine::BuildMesh(description, GetParam().mesh);
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  // The ball's surface is where the normals point straight out (a planet's ring lies flat).
  int surface = 0;
  for (const auto& v : mesh.vertices) {
    if (glm::length(v.position) < 1e-6f || glm::dot(glm::normalize(v.position), v.normal) < 0.999f) continue;
    ++surface;
    ASSERT_NEAR(glm::length(v.position), radius, 1e-4f) << GetParam().mesh;
  }
  EXPECT_GT(surface, 0);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ShippedBallTest, testing::ValuesIn(ShippedBalls()),
                         [](const testing::TestParamInfo<Entry>& p) { return "Ball" + p.param.id; });

bool IsDecimal(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

TEST(ShippedCatalogue, FirstBallIsFreeAndTheOthersCostMoreAndMore) {
  const std::vector<Entry> balls = ShippedBalls();
  ASSERT_GE(balls.size(), 2u);
  EXPECT_TRUE(balls.front().unlocked);
  EXPECT_EQ(balls.front().price, "0");
  long previous = 0;
  for (size_t i = 0; i < balls.size(); ++i) {
    const Entry& b = balls[i];
    SCOPED_TRACE("ball " + b.id);
    EXPECT_EQ(b.id, pinflick::ThreeDigitId(static_cast<int>(i) + 1));
    ASSERT_TRUE(IsDecimal(b.price)) << "price \"" << b.price << "\"";
    if (i == 0) continue;
    EXPECT_FALSE(b.unlocked);
    const long price = std::stol(b.price);
    EXPECT_GT(price, previous);
    previous = price;
  }
}

}  // namespace
