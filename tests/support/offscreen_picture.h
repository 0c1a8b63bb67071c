// A frame drawn offscreen by the real renderer, written as a PNG in a test's folder and read back
// for its pixels; and where a point of the 720 x 1280 design canvas lands on that picture. The
// including test file defines STB_IMAGE_IMPLEMENTATION once.
#pragma once

#include "engine/core/engine.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/ui/ui_system.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <glm/glm.hpp>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace pf_test_support {

struct Picture {
  int w = 0, h = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> data{nullptr, stbi_image_free};
  // x from the left, y from the top, as the PNG's rows run.
  glm::ivec3 At(int x, int y) const {
    const unsigned char* c =
        data.get() + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
    return {c[0], c[1], c[2]};
  }
  glm::ivec3 At(glm::ivec2 p) const { return At(p.x, p.y); }
};

// Opens an offscreen window (SDL's offscreen driver unless the environment names another) and
// starts a renderer on it. "" when both are up, else why not: a test then skips when there is no
// GL here at all, and fails (recorded here) when there is a context but the renderer cannot start.
inline std::string OpenOffscreen(engine::Window& window, std::unique_ptr<engine::Renderer>& renderer,
                                 engine::Quality quality = engine::Quality::High) {
  SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
  engine::WindowOptions options;
  options.offscreen = true;
  std::string error;
  if (!window.Open(options, &error)) return "no GL context: " + error;
  renderer = std::make_unique<engine::Renderer>();
  if (!renderer->Init(window.drawableWidth(), window.drawableHeight(), quality, &error)) {
    ADD_FAILURE() << "the renderer did not start: " << error;
    return error;
  }
  return "";
}

// How far apart two colours are: the sum of the channels' differences (0 to 765).
inline int ColourDistance(glm::ivec3 a, glm::ivec3 b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Runs one frame, writes it to `png` and reads it back.
inline Picture RenderPicture(engine::Engine& engine, engine::Renderer& renderer, const std::filesystem::path& png) {
  engine.RunFrame(1.0 / 60.0);
  std::string error;
  EXPECT_TRUE(renderer.SaveScreenshot(png, &error)) << error;
  Picture p;
  int channels = 0;
  p.data.reset(stbi_load(png.string().c_str(), &p.w, &p.h, &channels, 3));
  return p;
}

// The picture's pixel (from its top left) of a point of the design canvas (from its top left).
inline glm::ivec2 DesignPixel(const engine::UiSystem& ui, glm::vec2 design) {
  const float s = ui.canvasScale();
  const glm::vec2 screen = ui.screenSize();
  return {std::lround(screen.x * 0.5f + (design.x - 360.0f) * s),
          std::lround(screen.y * 0.5f + (design.y - 640.0f) * s)};
}

}  // namespace pf_test_support
