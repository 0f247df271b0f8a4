#pragma once
// Whether the window is drawn by SDL's own software renderer or through
// OpenGL, decided from what can be seen before any OpenGL is loaded: loading
// an OpenGL that the processor runs (Mesa's llvmpipe, as under Xvfb, in a
// container or on a remote display) costs most of the start-up time and
// memory, and its pictures cost more than SDL's own drawing.

namespace vm {

// What is known without loading OpenGL.
struct GlClues {
  // Renderer named by the user (SDL_RENDER_DRIVER): SDL's choice stands.
  bool rendererNamed = false;
  // OpenGL told to run on the processor (LIBGL_ALWAYS_SOFTWARE, or a
  // GALLIUM_DRIVER that is a software rasteriser).
  bool softwareForced = false;
  // The window is on an X server (else on Wayland or something else).
  bool x11 = false;
  bool waylandDisplay = false;
  // The X server lets clients draw directly through a graphics driver
  // (DRI3 or DRI2), or has NVIDIA's own OpenGL.
  bool serverDirectRendering = false;
  bool serverNvidiaGl = false;
  // A graphics device node (/dev/dri) that this user may open.
  bool gpuDeviceUsable = false;
};

enum class RendererChoice {
  // SDL's software renderer at once, without an OpenGL context.
  kSoftware,
  // SDL's first choice (OpenGL where there is one); still checked once made,
  // as OpenGL may turn out to run on the processor after all.
  kAccelerated,
};

RendererChoice chooseRenderer(const GlClues& clues);

// Mesa's reading of a yes/no environment variable, and of GALLIUM_DRIVER.
// Either may be null (not set).
bool softwareGlForced(const char* libglAlwaysSoftware, const char* galliumDriver);

}  // namespace vm
