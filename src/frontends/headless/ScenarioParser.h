// Reading a scenario file of `busline script`: its tokens, references, queries and commands, checked
// before anything runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Value.h"

namespace headless {

// Bounds that keep a hostile file from exhausting memory or running for hours.
inline constexpr std::size_t kMaxTokenLength = 1024;  // characters of one word or "quoted text"
inline constexpr double kMaxWaitSeconds = 3600.0;      // one `wait`, and one `frames` at 60 a second
inline constexpr long kMaxFrames = 3600L * 60L;
inline constexpr std::size_t kMaxIndex = 2147483647;   // an array entry [i], a child /k or #k
inline constexpr std::size_t kMaxCommands = 100000;    // commands in one file
inline constexpr std::uintmax_t kMaxFileBytes = 1u << 20;  // one scenario file

// A mistake in the file itself, on line `line`: the file is not run.
struct ScenarioError : std::runtime_error {
  ScenarioError(int line, const std::string& what) : std::runtime_error(what), line(line) {}
  int line;
};

struct ScenarioToken {
  std::string text;
  bool quoted = false;
};

// REF: `CLASS.FIELD`, optionally `[i]`, then any number of `/k` for child k; or an object's path
// from the scene root, "/Canvas/Settings/Close" (`#k` for child k), kept as written in `text`.
struct ScenarioRef {
  std::string text;
  bool is_path = false;
  std::string class_name;
  std::string field;
  std::optional<std::size_t> index;
  std::vector<std::size_t> children;
};

// One query of `expect` and `print`: its name ("field" for CLASS.FIELD[i]), its words and reference.
struct ScenarioQuery {
  std::string name;
  std::vector<std::string> words;
  std::optional<ScenarioRef> ref;
};

// One line's command with its arguments checked and converted.
struct ScenarioCommand {
  int line = 0;
  std::string name;
  std::vector<ScenarioToken> tokens;  // the line as written, for messages and `print`
  std::vector<std::string> words;     // keys, scene names, tags, CLASS.METHOD, the pointer's form
  std::vector<double> numbers;        // finite and within the command's range
  std::optional<ScenarioRef> ref;
  std::optional<ScenarioQuery> query;
  engine::Arg arg;  // call's argument
  // expect: the operator and the value compared against, a literal or another query.
  std::string op;
  engine::Value value;
  std::optional<ScenarioQuery> value_query;
};

// Turns the text of a scenario file into commands; throws ScenarioError naming the line.
class ScenarioParser {
 public:
  static std::vector<ScenarioCommand> parse(std::string_view text);
  // Words split on blanks, "double quotes" hold a text with blanks (\" and \\ inside), # to the end
  // of the line is a comment.
  static std::vector<ScenarioToken> tokenize(std::string_view line);
  static ScenarioRef reference(const std::string& text);
  // CLASS.FIELD or CLASS.FIELD[i], no children or path.
  static ScenarioRef field_reference(const std::string& text);
  // A number as the language writes it: strtod's forms, finite. Empty when `text` is no number at all;
  // throws std::invalid_argument when it is one but not finite (nan, inf, 1e400).
  static std::optional<double> number(const std::string& text);
};

}  // namespace headless
