#pragma once
// Registers the module factories of the view layer with the module registry
// (the home page's HomeManager). Start-up calls it once, on the UI thread,
// right after RegisterModules.

namespace vynoa {

void RegisterViewModules();

}  // namespace vynoa
