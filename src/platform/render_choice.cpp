#include "platform/render_choice.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace vm {

RendererChoice chooseRenderer(const GlClues& c) {
  if (c.rendererNamed) return RendererChoice::kAccelerated;
  if (c.softwareForced) return RendererChoice::kSoftware;
  if (c.x11) {
    if (c.serverNvidiaGl) return RendererChoice::kAccelerated;
    // Without direct rendering, or without a device to render on, Mesa falls
    // back to drawing on the processor (or to indirect drawing by the server,
    // which is no faster).
    return c.serverDirectRendering && c.gpuDeviceUsable ? RendererChoice::kAccelerated
                                                        : RendererChoice::kSoftware;
  }
  if (c.waylandDisplay)
    return c.gpuDeviceUsable ? RendererChoice::kAccelerated : RendererChoice::kSoftware;
  // A window system we know nothing about: SDL's choice, checked afterwards.
  return RendererChoice::kAccelerated;
}

bool softwareGlForced(const char* libglAlwaysSoftware, const char* galliumDriver) {
  const auto lower = [](const char* s) {
    std::string v = s ? s : "";
    std::transform(v.begin(), v.end(), v.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return v;
  };
  const std::string v = lower(libglAlwaysSoftware);
  if (v == "1" || v == "true" || v == "y" || v == "yes") return true;
  const std::string g = lower(galliumDriver);
  return g == "llvmpipe" || g == "softpipe" || g == "swr";
}

}  // namespace vm
