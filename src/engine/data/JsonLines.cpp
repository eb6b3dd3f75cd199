// Finds the line of a value inside a JSON text, so load errors can point at it.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/LoadContext.h"

namespace engine {

namespace {

// A forgiving scanner over text that has already parsed: it only needs to skip values and
// follow keys and indices.
class Scanner {
 public:
  explicit Scanner(const std::string& t) : t_(t) {}

  void ws() {
    while (i_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[i_]))) {
      if (t_[i_] == '\n') ++line_;
      ++i_;
    }
  }
  bool at(char c) {
    ws();
    return i_ < t_.size() && t_[i_] == c;
  }
  std::string string() {
    std::string out;
    ++i_;  // opening quote
    while (i_ < t_.size() && t_[i_] != '"') {
      if (t_[i_] == '\\' && i_ + 1 < t_.size()) ++i_;
      out += t_[i_++];
    }
    ++i_;
    return out;
  }
  void skip_value() {
    ws();
    if (i_ >= t_.size()) return;
    char c = t_[i_];
    if (c == '"') {
      string();
    } else if (c == '{' || c == '[') {
      char close = c == '{' ? '}' : ']';
      ++i_;
      while (!at(close) && i_ < t_.size()) {
        if (c == '{') {
          string();
          at(':');
          ++i_;
        }
        skip_value();
        if (at(',')) ++i_;
      }
      ++i_;
    } else {
      while (i_ < t_.size() && !std::strchr(",]} \t\r\n", t_[i_])) ++i_;
    }
  }
  // Moves to the member `key` of the object or entry `key` of the array starting here.
  bool enter(const std::string& key) {
    ws();
    if (at('{')) {
      ++i_;
      while (!at('}') && i_ < t_.size()) {
        if (!at('"')) return false;
        std::string k = string();
        if (!at(':')) return false;
        ++i_;
        ws();
        if (k == key) return true;
        skip_value();
        if (at(',')) ++i_;
      }
      return false;
    }
    if (at('[')) {
      ++i_;
      std::size_t want = 0;
      for (char ch : key) {
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
        want = want * 10 + static_cast<std::size_t>(ch - '0');
      }
      for (std::size_t n = 0; !at(']') && i_ < t_.size(); ++n) {
        ws();
        if (n == want) return true;
        skip_value();
        if (at(',')) ++i_;
      }
    }
    return false;
  }
  int line() const { return line_; }

 private:
  const std::string& t_;
  std::size_t i_ = 0;
  int line_ = 1;
};

}  // namespace

int line_of(const std::string& text, const std::vector<std::string>& place) {
  Scanner s(text);
  s.ws();
  int line = s.line();
  for (const std::string& key : place) {
    if (!s.enter(key)) break;  // generated data: the deepest place that is in the file
    line = s.line();
  }
  return line;
}

}  // namespace engine
