// A value read from or written to a component field by name: a number, a text or a flag.
#pragma once
#include <string>
#include <variant>

namespace engine {

using Value = std::variant<std::monostate, double, std::string, bool>;

// The argument a button binds to a method: none, an integer, a number or a text.
using Arg = std::variant<std::monostate, int, double, std::string>;

std::string to_text(const Value& v);

}  // namespace engine
