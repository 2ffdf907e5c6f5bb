// A fixed environment for the locale rules: lookups answer from a map.
#pragma once

#include <map>
#include <string>

#include "src/main/env.h"

namespace lumvo::testing {

inline EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

inline std::string describe(const std::map<std::string, std::string>& env) {
  std::string label;
  for (const auto& [k, v] : env) label += k + "=" + v + " ";
  return label;
}

}  // namespace lumvo::testing
