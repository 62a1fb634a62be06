// Libraries that a program opens when it first needs them, rather than being linked against them, so
// that it starts, without their feature, on a system that lacks them: the sound libraries and libcups.
#pragma once

#include <dlfcn.h>

#include <optional>

namespace scv::platform {

// Sets `function` to the library's function `name`; false when the library has none of that name.
template <typename Function>
bool BindSymbol(void* library, Function& function, const char* name) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// The library `soname` opened and its functions found by `bind` (a struct of them, filled with
// BindSymbol); nothing, and the library closed again, when it or one of them is missing.
template <typename Functions, typename Bind>
std::optional<Functions> LoadLibrary(const char* soname, Bind bind) {
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  Functions functions{};
  if (!bind(library, functions)) {
    ::dlclose(library);
    return std::nullopt;
  }
  return functions;
}

}  // namespace scv::platform
