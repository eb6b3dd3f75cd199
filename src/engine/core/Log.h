// The developer log: one-line warnings on stderr that players never see.
#pragma once
#include <string>
#include <string_view>

namespace engine {

void warn(std::string_view message);

// Thrown when a scene reference is missing or an array index is past its end; the engine catches
// it at the handler or sequence step that was running, which ends there while the game goes on.
class MissingReference : public std::exception {
 public:
  explicit MissingReference(std::string what) : what_(std::move(what)) {}
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};

[[noreturn]] void missing(std::string_view label, std::string_view problem);

}  // namespace engine
