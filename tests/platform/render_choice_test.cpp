#include "platform/render_choice.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(RenderChoiceTest, SoftwareWhereNoGraphicsDriverWouldDraw) {
  using enum RendererChoice;
  struct Case {
    const char* what;
    GlClues clues;
    RendererChoice expected;
  };
  GlClues gpuX11;
  gpuX11.x11 = true;
  gpuX11.serverDirectRendering = true;
  gpuX11.gpuDeviceUsable = true;
  GlClues xvfb;
  xvfb.x11 = true;
  GlClues gpuWayland;
  gpuWayland.waylandDisplay = true;
  gpuWayland.gpuDeviceUsable = true;
  const auto with = [](GlClues c, auto change) {
    change(c);
    return c;
  };
  const Case cases[] = {
      {"X server with DRI and a device", gpuX11, kAccelerated},
      {"X server without DRI (Xvfb, VNC, a remote display)", xvfb, kSoftware},
      {"DRI, but no device this user may open (a container)",
       with(gpuX11, [](GlClues& c) { c.gpuDeviceUsable = false; }), kSoftware},
      {"a device, but a server without DRI",
       with(xvfb, [](GlClues& c) { c.gpuDeviceUsable = true; }), kSoftware},
      {"NVIDIA's own OpenGL needs neither", with(xvfb, [](GlClues& c) { c.serverNvidiaGl = true; }),
       kAccelerated},
      {"Wayland with a device", gpuWayland, kAccelerated},
      {"Wayland without one", with(gpuWayland, [](GlClues& c) { c.gpuDeviceUsable = false; }),
       kSoftware},
      {"software OpenGL asked for in the environment",
       with(gpuX11, [](GlClues& c) { c.softwareForced = true; }), kSoftware},
      {"a renderer named by the user stands, even on Xvfb",
       with(xvfb, [](GlClues& c) { c.rendererNamed = true; }), kAccelerated},
      {"an unknown window system: SDL's choice, checked afterwards", GlClues{}, kAccelerated},
  };
  for (const Case& c : cases) EXPECT_EQ(chooseRenderer(c.clues), c.expected) << c.what;
}

TEST(RenderChoiceTest, SoftwareOpenGlAskedForAsMesaReadsIt) {
  struct Case {
    const char* alwaysSoftware;
    const char* gallium;
    bool forced;
  };
  const Case cases[] = {
      {nullptr, nullptr, false},   {"1", nullptr, true},         {"true", nullptr, true},
      {"YES", nullptr, true},      {"y", nullptr, true},         {"0", nullptr, false},
      {"false", nullptr, false},   {"", nullptr, false},         {nullptr, "llvmpipe", true},
      {nullptr, "softpipe", true}, {nullptr, "radeonsi", false}, {"0", "iris", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(softwareGlForced(c.alwaysSoftware, c.gallium), c.forced)
        << (c.alwaysSoftware ? c.alwaysSoftware : "(unset)") << " / "
        << (c.gallium ? c.gallium : "(unset)");
}

}  // namespace
}  // namespace vm
