// The developer log: one-line warnings on stderr that players never see.
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {

void warn(std::string_view message) {
  std::fprintf(stderr, "warning: %.*s\n", static_cast<int>(message.size()), message.data());
}

void missing(std::string_view label, std::string_view problem) {
  throw MissingReference(std::string(label) + ": " + std::string(problem));
}

}  // namespace engine
