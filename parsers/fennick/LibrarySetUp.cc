#include "parsers/fennick/LibrarySetUp.h"

#include <atomic>

#include "parsers/fennick/IFilterLibrary.h"
#include "parsers/fennick/KeyViewLibrary.h"
#include "parsers/fennick/ModuleFolder.h"

namespace Toveld {
namespace {

struct SharedState {
  IFilterLibrary iFilter;
  KeyViewLibrary keyView;
};

// Trivially destructible: nothing of it runs at exit.
std::atomic<SharedState*> state{nullptr};

}  // namespace

void SetUpLibrary() {
  if (state.load() != nullptr) return;
  auto* shared = new SharedState;
  // Published first: the pool's workers reach the kit through it.
  state.store(shared);
  const std::string folder = ModuleFolderOf(reinterpret_cast<const void*>(&SetUpLibrary));
  shared->iFilter.Load(folder);
  shared->keyView.LoadKeyViewFilter(folder);
}

void TearDownLibrary() {
  SharedState* shared = state.load();
  if (shared == nullptr) return;
  shared->iFilter.Unload();
  // Waits for the workers, which use the kit through the state.
  shared->keyView.UnloadKeyViewFilter();
  state.store(nullptr);
  delete shared;
}

IFilterLibrary* SharedIFilterLibrary() {
  SharedState* shared = state.load();
  return shared == nullptr ? nullptr : &shared->iFilter;
}

KeyViewLibrary* SharedKeyViewLibrary() {
  SharedState* shared = state.load();
  return shared == nullptr ? nullptr : &shared->keyView;
}

}  // namespace Toveld
