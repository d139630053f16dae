#include "engine/gl/HeadlessGl.h"

#include <EGL/eglext.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "engine/Log.h"

namespace eng {

// Marks every library loaded so far (the EGL vendor, the driver and what it pulled in) as never to
// be unloaded. The driver's allocations and thread-local data then stay valid until the process
// ends, whoever closes the libraries at exit; leak checkers otherwise see them as leaks from an
// unknown module, or trip over the stale thread-local blocks.
void KeepGlDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && info->dlpi_name[0] == '/') {
          void* handle = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
          if (handle) dlclose(handle);  // drops the count just taken; NODELETE stays
        }
        return 0;
      },
      nullptr);
}

HeadlessGl::~HeadlessGl() { Close(); }

bool HeadlessGl::Open(int width, int height) {
  if (IsOpen()) return Resize(width, height);
  if (width <= 0 || height <= 0) {
    log("gl headless size %dx%d refused", width, height);
    return false;
  }
  // Plain eglGetDisplay needs a window system; the surfaceless platform needs nothing.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!clientExtensions || !std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless") || !getPlatformDisplay) {
    log("gl headless: EGL has no surfaceless platform");
    return false;
  }
  display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
    log("gl headless: no EGL display (0x%x)", eglGetError());
    display_ = EGL_NO_DISPLAY;
    return false;
  }
  const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint found = 0;
  if (!eglBindAPI(EGL_OPENGL_ES_API) || !eglChooseConfig(display_, configAttributes, &config, 1, &found)) {
    found = 0;
  }
  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  // Without a matching config, EGL_KHR_no_config_context lets the context go without one.
  context_ = eglCreateContext(display_, found > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
  if (context_ == EGL_NO_CONTEXT || !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
    log("gl headless: no ES 2.0 context (0x%x)", eglGetError());
    Close();
    return false;
  }
  KeepGlDriverLoaded();
  if (!MakeScreen(width, height)) {
    Close();
    return false;
  }
  return true;
}

void HeadlessGl::Close() {
  if (display_ == EGL_NO_DISPLAY) return;
  KeepGlDriverLoaded();  // the driver may have loaded more since Open (shader compilers)
  if (context_ != EGL_NO_CONTEXT) {
    FreeScreen();
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    context_ = EGL_NO_CONTEXT;
  }
  eglTerminate(display_);
  eglReleaseThread();
  display_ = EGL_NO_DISPLAY;
}

bool HeadlessGl::Resize(int width, int height) {
  if (!IsOpen()) return false;
  if (width == width_ && height == height_) return true;
  FreeScreen();
  return MakeScreen(width, height);
}

void HeadlessGl::BindScreen() {
  if (IsOpen()) glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

bool HeadlessGl::MakeScreen(int width, int height) {
  if (width <= 0 || height <= 0) {
    log("gl headless size %dx%d refused", width, height);
    return false;
  }
  // A texture attachment: RGBA8 renderbuffers are an extension in ES 2.0, RGBA textures are core.
  glGenTextures(1, &colour_);
  glBindTexture(GL_TEXTURE_2D, colour_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    log("gl headless: screen framebuffer %dx%d incomplete (0x%x)", width, height, status);
    FreeScreen();
    return false;
  }
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  width_ = width;
  height_ = height;
  return true;
}

void HeadlessGl::FreeScreen() {
  if (fbo_) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
  }
  if (colour_) glDeleteTextures(1, &colour_);
  fbo_ = colour_ = 0;
  width_ = height_ = 0;
}

}  // namespace eng
