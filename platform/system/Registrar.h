// Registrar: registration scripts, trees of registry keys that a program
// writes when it registers and takes away when it unregisters.
//
// A script is a list of keys under a root; each key has a kind, string
// values ("" is its default value) and sub-keys. Registering creates every
// key and writes its values; a ForceRemove key is first deleted with its
// whole subtree. Unregistering walks the same tree: a NoRemove key is never
// deleted (its sub-keys are still walked), a ForceRemove key is deleted
// with its subtree, any other key is deleted, values and all, once its
// scripted sub-keys are gone and nothing else lies below it. Keys that do
// not exist are skipped.
//
// Before use every "%NAME%" in key names and value texts is replaced by the
// replacement of that name (the program path for "%MODULE%"); a name
// without a replacement stays as written.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/RegistryKey.h"

namespace Toveld {

enum class RegistrarKeyKind { kNormal, kNoRemove, kForceRemove };

struct RegistrarValue {
  std::string name;  // "" for the default value
  std::string text;  // written as REG_SZ
};

struct RegistrarKey {
  std::string name;
  RegistrarKeyKind kind = RegistrarKeyKind::kNormal;
  std::vector<RegistrarValue> values;
  std::vector<RegistrarKey> subKeys;
};

using RegistrarReplacements = std::vector<std::pair<std::string, std::string>>;

// Writes the script's keys below `root`. ERROR_SUCCESS, or the first failing
// registry call's code (the keys written before it stay).
int32_t RegisterScript(const RegistryKey& root, const std::vector<RegistrarKey>& script,
                       const RegistrarReplacements& replacements);

// Removes the script's keys below `root` as described above. ERROR_SUCCESS,
// or the first failing registry call's code.
int32_t UnregisterScript(const RegistryKey& root, const std::vector<RegistrarKey>& script,
                         const RegistrarReplacements& replacements);

}  // namespace Toveld
