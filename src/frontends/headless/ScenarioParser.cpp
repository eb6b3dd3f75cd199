// Reading a scenario file of `busline script`: its tokens, references, queries and commands, checked
// before anything runs.
#include "frontends/headless/ScenarioParser.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

namespace headless {

namespace {

// A mistake found without knowing the line; parse() adds it.
using Bad = std::invalid_argument;

using Tokens = std::vector<ScenarioToken>;

const std::set<std::string, std::less<>> kOperators{"==", "!=", "<", "<=", ">", ">="};

// Plain ASCII ranges, so the answer does not depend on the locale and a char with a negative value
// simply matches nothing.
bool is_ident_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return is_ident_start(c) || is_digit(c); }

// Reads an identifier at `at`; false (and `at` unchanged) if there is none.
bool ident(const std::string& s, std::size_t& at, std::string& out) {
  if (at >= s.size() || !is_ident_start(s[at])) return false;
  std::size_t end = at + 1;
  while (end < s.size() && is_ident_char(s[end])) ++end;
  out = s.substr(at, end - at);
  at = end;
  return true;
}

// Reads one or more digits at `at` as an index of at most kMaxIndex; false if there are no digits.
bool index(const std::string& s, std::size_t& at, std::size_t& out, const std::string& whole) {
  // The caller's `at` moves past the digits on success, which lets it check what follows the
  // number. `whole` is there for the message alone.
  if (at >= s.size() || !is_digit(s[at])) return false;
  std::size_t v = 0;
  for (; at < s.size() && is_digit(s[at]); ++at) {
    v = v * 10 + static_cast<std::size_t>(s[at] - '0');
    // Tested after every digit, so a long run of digits is refused as soon as it passes the limit
    // instead of growing until it wraps round.
    if (v > kMaxIndex)
      throw Bad("an index in \"" + whole + "\" is above " + std::to_string(kMaxIndex));
  }
  out = v;
  return true;
}

// Checks the form and keeps the text as written; the parts are not stored. In "/Canvas/#2/Close"
// the part "#2" passes because the digits end exactly at the next slash, while "#2x" and a bare
// "#" are refused.
ScenarioRef object_path(const std::string& text) {
  // Parts as the scene reads them: empty and "." parts are skipped; "#k" is child k.
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t slash = text.find('/', pos);
    if (slash == std::string::npos) slash = text.size();
    // An empty part has slash == pos, so this test also keeps text[pos] from being read as the
    // start of a part when it is the slash itself.
    if (slash > pos && text[pos] == '#') {
      std::size_t at = pos + 1, k = 0;
      if (!index(text, at, k, text) || at != slash)
        throw Bad("\"" + text + "\": # in a path is followed by a child number");
    }
    pos = slash + 1;
  }
  ScenarioRef ref;
  ref.text = text;
  ref.is_path = true;
  return ref;
}

// CLASS.FIELD[i] at the start of `text`; false when it is not there.
bool class_field(const std::string& text, std::size_t& at, ScenarioRef& ref) {
  // On success `at` stands just after the field or its closing bracket, and the caller decides
  // whether more may follow. On failure `at` and `ref` may be half changed, so they must not be
  // used again; both callers throw then.
  if (!ident(text, at, ref.class_name) || at >= text.size() || text[at] != '.') return false;
  ++at;
  if (!ident(text, at, ref.field)) return false;
  if (at < text.size() && text[at] == '[') {
    ++at;
    std::size_t i = 0;
    if (!index(text, at, i, text) || at >= text.size() || text[at] != ']') return false;
    ++at;
    ref.index = i;
  }
  ref.text = text;
  return true;
}

// The words after a command or query, taken one by one with what is missing named.
class Cursor {
 public:
  // The cursor refers to the token vector without copying it, so the vector must outlive the
  // cursor and stay unchanged while it is in use.
  Cursor(const Tokens& tokens, std::size_t at) : t_(tokens), at_(at) {}
  const ScenarioToken& next(const char* what) {
    if (at_ >= t_.size()) throw Bad(std::string("missing ") + what);
    return t_[at_++];
  }
  bool done() const { return at_ >= t_.size(); }
  // Has no bounds check: call it after done() has returned false.
  const ScenarioToken& peek() const { return t_[at_]; }
  std::size_t at() const { return at_; }

 private:
  const Tokens& t_;
  std::size_t at_;
};

// After `position`, a reference follows when the next word looks like one.
bool has_ref(const Cursor& c) {
  if (c.done()) return false;
  const std::string& s = c.peek().text;
  return !kOperators.count(s) && (s.find('.') != std::string::npos || s.rfind('/', 0) == 0);
}

// Queries without arguments (`position` also takes an optional reference).
const std::set<std::string, std::less<>> kPlainQueries{
    "scene", "timescale", "volume", "quality", "framerate", "sleeptimeout", "memory", "opened", "quit",
    "sky",   "ambient",   "drag",   "kinematic", "topspeed", "speed",       "door",   "arrived",
    "autopilot", "loudness"};
// Queries on one reference.
const std::set<std::string, std::less<>> kRefQueries{"active", "enabled", "text",   "interactable",
                                                     "fill",   "value",   "farclip", "played",
                                                     "stopped", "paused", "offset"};
// Queries on one word, with the name of what is missing.
const std::map<std::string, const char*, std::less<>> kWordQueries{
    {"events", "an event name"}, {"logged", "a log line"}, {"adverts", "an advert kind"}, {"exists", "a tag"}};

// Takes the words that belong to the query and leaves the cursor on the one after them. `expect`
// finds its operator there, while `print` and a parenthesised query demand that nothing is left.
ScenarioQuery query(Cursor& c) {
  const ScenarioToken& head = c.next("a query");
  ScenarioQuery q;
  q.name = head.text;
  // Must come before the kPlainQueries test: "kinematic" and "speed" are in that set too, and
  // matching there first would leave their reference unread. In "speed > 20" the next word is an
  // operator, so no reference is taken.
  if (q.name == "position" || q.name == "kinematic" || q.name == "centerofmass" || q.name == "rotation" ||
      q.name == "speed") {
    // Of the spawned vehicle, or of the object a reference that follows names.
    if (has_ref(c)) q.ref = ScenarioParser::reference(c.next("a reference").text);
  } else if (kPlainQueries.count(q.name)) {
  } else if (q.name == "saved") {
    q.words.push_back(c.next("int or float").text);
    q.words.push_back(c.next("a key").text);
    if (q.words[0] != "int" && q.words[0] != "float") throw Bad("usage: saved int|float KEY");
  } else if (auto w = kWordQueries.find(q.name); w != kWordQueries.end()) {
    q.words.push_back(c.next(w->second).text);
  } else if (kRefQueries.count(q.name)) {
    q.ref = ScenarioParser::reference(c.next("a reference").text);
  } else if (q.name == "param") {
    q.ref = ScenarioParser::reference(c.next("a reference").text);
    q.words.push_back(c.next("a parameter name").text);
  } else if (q.name == "copies") {
    q.ref = ScenarioParser::field_reference(c.next("a template reference").text);
  } else if (q.name.find('.') != std::string::npos && !head.quoted) {
    // The query word is itself the reference, so it has to be parsed before the name is replaced
    // by "field". A quoted word does not get here and is reported as unknown.
    q.ref = ScenarioParser::field_reference(q.name);
    q.name = "field";
  } else {
    throw Bad("unknown query \"" + q.name + "\"");
  }
  return q;
}

// The compared value of `expect`: a literal, or a query in parentheses, "(position X.y[0])".
void value(Cursor& c, ScenarioCommand& cmd) {
  // Fills either cmd.value_query or cmd.value. Tokens were split on blanks, so "(position X.y[0])"
  // arrives as "(position" and "X.y[0])"; the brackets are peeled off and query() reads "position"
  // and "X.y[0]" through a cursor of its own.
  const ScenarioToken& v = c.next("a value");
  if (!v.quoted && v.text.size() >= 2 && v.text.front() == '(') {
    Tokens inner;
    bool closed = false;
    auto push = [&](ScenarioToken tok) {
      // Just one bracket is removed, and a quoted text ending in one does not close the query.
      if (!tok.quoted && !tok.text.empty() && tok.text.back() == ')') {
        tok.text.pop_back();
        closed = true;
      }
      // A bracket standing alone is empty once peeled and is dropped, whereas a quoted empty text
      // is a real argument and stays.
      if (!tok.text.empty() || tok.quoted) inner.push_back(std::move(tok));
    };
    push(ScenarioToken{v.text.substr(1), false});
    while (!closed && !c.done()) push(c.next("a value"));
    if (!closed) throw Bad("unclosed parenthesis");
    Cursor in(inner, 0);
    cmd.value_query = query(in);
    if (!in.done()) throw Bad("unexpected \"" + in.peek().text + "\" in the parenthesised query");
    return;
  }
  if (v.text == "(") throw Bad("write the query right after the parenthesis: (position ...)");
  // Quotes keep a value as text: 5 becomes a number and true a flag, but "5" and "true" in quotes
  // stay strings.
  if (!v.quoted) {
    if (auto d = ScenarioParser::number(v.text)) {
      cmd.value = *d;
      return;
    }
    if (v.text == "true" || v.text == "false") {
      cmd.value = v.text == "true";
      return;
    }
  }
  cmd.value = v.text;
}

// `n` counts the command's own name, so "wait 3" has 2 tokens. Call it before reading tokens by
// position, because the helpers below index them without checking.
void need(const ScenarioCommand& cmd, std::size_t n, const char* usage) {
  if (cmd.tokens.size() != n) throw Bad(std::string("usage: ") + usage);
}

// Token `i` of the command as a number within [lo, hi], the range named in the message.
double number_in(const ScenarioCommand& cmd, std::size_t i, double lo, double hi, const char* range) {
  const std::string& text = cmd.tokens[i].text;
  std::optional<double> d = ScenarioParser::number(text);
  if (!d) throw Bad("\"" + text + "\" is not a number");
  // Both ends of the range are allowed. Throwing here means that a number stored in the command
  // has already passed its limits.
  if (!(*d >= lo && *d <= hi)) throw Bad("\"" + text + "\" is out of range for " + cmd.name + " (" + range + ")");
  return *d;
}

// A double holds every 32-bit integer exactly, so comparing against these limits does not round.
constexpr double kIntLow = INT_MIN, kIntHigh = INT_MAX;
constexpr const char* kIntRange = "-2147483648 to 2147483647";
constexpr const char* kFloatRange = "a 32-bit float";

// Converts all tokens from `from` to the end of the line, so the form's length must be settled
// first. If `from` is the token count, it adds nothing.
void floats(ScenarioCommand& cmd, std::size_t from) {
  for (std::size_t i = from; i < cmd.tokens.size(); ++i)
    cmd.numbers.push_back(number_in(cmd, i, -FLT_MAX, FLT_MAX, kFloatRange));
}

// Copies the half-open range from `from` up to but not including `to`.
void words(ScenarioCommand& cmd, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) cmd.words.push_back(cmd.tokens[i].text);
}

using Syntax = std::function<void(ScenarioCommand&)>;

void contact(ScenarioCommand& c) {
  need(c, 2, "enter|stay|exit|collide TAG|REF");
  // A tag has no dot and does not start with a slash; a reference has one of them.
  Cursor at(c.tokens, 1);
  // Quoting forces a tag, which is the way to write one that holds a dot or starts with a slash.
  if (!c.tokens[1].quoted && has_ref(at))
    c.ref = ScenarioParser::reference(c.tokens[1].text);
  else
    words(c, 1, 2);
}

// Each command's form; a new command is one more entry here and one in the runner's table.
const std::map<std::string, Syntax, std::less<>>& commands() {
  // Built on the first call and shared by later ones. An entry expects `name` and `tokens` to be
  // filled in, as parse() does, and either fills the remaining members or throws Bad.
  static const std::map<std::string, Syntax, std::less<>> table{
      {"memory",
       [](ScenarioCommand& c) {
         need(c, 2, "memory MB");
         c.numbers.push_back(number_in(c, 1, 0, kIntHigh, "0 to 2147483647"));
       }},
      {"store",
       [](ScenarioCommand& c) {
         need(c, 4, "store int|float KEY N");
         // words[0] is now the type and words[1] the key; the type then picks the range for N.
         words(c, 1, 3);
         if (c.words[0] == "int")
           c.numbers.push_back(number_in(c, 3, kIntLow, kIntHigh, kIntRange));
         else if (c.words[0] == "float")
           c.numbers.push_back(number_in(c, 3, -FLT_MAX, FLT_MAX, kFloatRange));
         else
           throw Bad("usage: store int|float KEY N");
       }},
      {"set",
       [](ScenarioCommand& c) {
         need(c, 3, "set CLASS.FIELD N");
         words(c, 1, 2);
         // The fields are integers, floats and flags: this range converts into each of them.
         c.numbers.push_back(number_in(c, 2, kIntLow, kIntHigh, kIntRange));
       }},
      {"seed",
       [](ScenarioCommand& c) {
         need(c, 2, "seed N");
         // The range of an unsigned 32-bit integer.
         c.numbers.push_back(number_in(c, 1, 0, 4294967295.0, "0 to 4294967295"));
       }},
      {"load",
       [](ScenarioCommand& c) {
         need(c, 2, "load SCENE");
         words(c, 1, 2);
       }},
      {"wait",
       [](ScenarioCommand& c) {
         if (c.tokens.size() >= 2 && !c.tokens[1].quoted && c.tokens[1].text == "until") {
           // wait until QUERY OP VALUE MAX_SECONDS
           if (c.tokens.size() < 6) throw Bad("usage: wait until QUERY OP VALUE MAX_SECONDS");
           // Marks this form, since a plain "wait SECONDS" leaves `words` empty.
           c.words.push_back("until");
           // The last token is the time limit and is cut off first, so that neither the query nor
           // the value can swallow it. In "wait until speed > 20 30" the cursor sees up to 20, and
           // 30 is read from c.tokens below. This copy must live as long as the cursor.
           Tokens head(c.tokens.begin(), c.tokens.end() - 1);
           Cursor at(head, 2);
           c.query = query(at);
           c.op = at.next("an operator").text;
           if (!kOperators.count(c.op)) throw Bad("unknown operator \"" + c.op + "\"");
           value(at, c);
           if (!at.done()) throw Bad("unexpected \"" + at.peek().text + "\" after the value");
           c.numbers.push_back(number_in(c, c.tokens.size() - 1, 0, kMaxWaitSeconds, "0 to 3600 seconds"));
           return;
         }
         need(c, 2, "wait SECONDS");
         c.numbers.push_back(number_in(c, 1, 0, kMaxWaitSeconds, "0 to 3600 seconds"));
       }},
      {"frames",
       [](ScenarioCommand& c) {
         need(c, 2, "frames N");
         c.numbers.push_back(number_in(c, 1, 0, static_cast<double>(kMaxFrames), "0 to 216000"));
       }},
      {"call",
       [](ScenarioCommand& c) {
         if (c.tokens.size() != 2 && c.tokens.size() != 3) throw Bad("usage: call CLASS.METHOD [ARG]");
         words(c, 1, 2);
         if (c.tokens.size() < 3) return;
         const ScenarioToken& a = c.tokens[2];
         // A quoted argument stays text even when it looks like a number.
         std::optional<double> d = a.quoted ? std::nullopt : ScenarioParser::number(a.text);
         if (!d)
           c.arg = a.text;
         else if (a.text.find_first_of(".eE") == std::string::npos)
           c.arg = static_cast<int>(number_in(c, 2, kIntLow, kIntHigh, kIntRange));
         else
           c.arg = *d;
       }},
      {"enter", contact},
      {"stay", contact},
      {"exit", contact},
      {"collide", contact},
      {"click",
       [](ScenarioCommand& c) {
         need(c, 2, "click REF");
         c.ref = ScenarioParser::reference(c.tokens[1].text);
       }},
      {"slide",
       [](ScenarioCommand& c) {
         need(c, 3, "slide REF X");
         c.ref = ScenarioParser::reference(c.tokens[1].text);
         floats(c, 2);
       }},
      {"speed",
       [](ScenarioCommand& c) {
         need(c, 2, "speed KMH");
         floats(c, 1);
       }},
      {"drive",
       [](ScenarioCommand& c) {
         need(c, 4, "drive GAS BRAKE STEER");
         floats(c, 1);
       }},
      {"drive-to",
       [](ScenarioCommand& c) {
         need(c, 3, "drive-to REF KMH");
         c.ref = ScenarioParser::reference(c.tokens[1].text);
         floats(c, 2);
       }},
      {"back", [](ScenarioCommand& c) { need(c, 1, "back"); }},
      {"away", [](ScenarioCommand& c) { need(c, 1, "away"); }},
      {"audio",
       [](ScenarioCommand& c) {
         need(c, 2, "audio on");
         words(c, 1, 2);
         if (c.words[0] != "on") throw Bad("usage: audio on");
       }},
      {"autopilot",
       [](ScenarioCommand& c) {
         need(c, 2, "autopilot on|keys|human|off");
         words(c, 1, 2);
         if (c.words[0] != "on" && c.words[0] != "keys" && c.words[0] != "human" && c.words[0] != "off")
           throw Bad("usage: autopilot on|keys|human|off");
       }},
      {"pointer",
       [](ScenarioCommand& c) {
         const std::size_t n = c.tokens.size();
         const std::string form = n >= 2 ? c.tokens[1].text : "";
         // DX belongs to "held" alone: "pointer held" without it and "pointer up 3" are both
         // refused.
         if (!((n == 2 && (form == "down" || form == "up")) || (n == 3 && form == "held")))
           throw Bad("usage: pointer down | pointer held DX | pointer up");
         words(c, 1, 2);
         // For "down" and "up" there is no third token, so `numbers` stays empty.
         floats(c, 2);
       }},
      {"expect",
       [](ScenarioCommand& c) {
         // Starts at 1 to step over the command's name. The query, operator and value are then
         // taken in that order from the same cursor, as each step begins where the last one
         // stopped.
         Cursor at(c.tokens, 1);
         c.query = query(at);
         c.op = at.next("an operator").text;
         if (!kOperators.count(c.op)) throw Bad("unknown operator \"" + c.op + "\"");
         value(at, c);
         if (!at.done()) throw Bad("unexpected \"" + at.peek().text + "\" after the value");
       }},
      {"print",
       [](ScenarioCommand& c) {
         if (c.tokens.size() < 2) throw Bad("usage: print QUERY");
         Cursor at(c.tokens, 1);
         c.query = query(at);
         if (!at.done()) throw Bad("unexpected \"" + at.peek().text + "\" after the query");
       }},
  };
  return table;
}

}  // namespace

std::vector<ScenarioToken> ScenarioParser::tokenize(std::string_view line) {
  // The range from tab to carriage return covers the \r of Windows line ends, which therefore does
  // not stick to the last word.
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  auto grow = [](ScenarioToken& t, char c) {
    // Checked before appending: 1024 characters fit and the next one is refused.
    if (t.text.size() >= kMaxTokenLength)
      throw Bad("a word or text longer than " + std::to_string(kMaxTokenLength) + " characters");
    t.text += c;
  };
  std::vector<ScenarioToken> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    // A # starts a comment just where a token would begin, so the one in "/Canvas/#2" stays part
    // of the path. A path that itself begins with # would be taken for a comment.
    if (i >= line.size() || line[i] == '#') break;
    ScenarioToken t;
    if (line[i] == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        // The character after a backslash is taken as it is, whatever it may be, so \n gives the
        // letter n. A backslash at the very end of the line is an ordinary character, and the text
        // is then reported as unclosed.
        if (c == '\\' && i < line.size()) {
          grow(t, line[i++]);
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          grow(t, c);
        }
      }
      if (!closed) throw Bad("unclosed quote");
    } else {
      while (i < line.size() && !blank(line[i])) grow(t, line[i++]);
    }
    out.push_back(std::move(t));
  }
  return out;
}

std::optional<double> ScenarioParser::number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  // The whole text must be used up, so "12abc" is no number rather than 12.
  if (end != text.c_str() + text.size()) return std::nullopt;
  if (!std::isfinite(d)) throw Bad("\"" + text + "\" is not a finite number");
  return d;
}

// "Bus.doors[1]/0/2" gives class Bus, field doors, index 1 and children 0 and 2. A leading slash
// selects the path form instead, and an empty text is refused.
ScenarioRef ScenarioParser::reference(const std::string& text) {
  if (!text.empty() && text[0] == '/') return object_path(text);
  ScenarioRef ref;
  std::size_t at = 0;
  bool ok = class_field(text, at, ref);
  while (ok && at < text.size()) {
    std::size_t k = 0;
    ++at;
    // `at` has already moved past the separator, hence the look back at at - 1. A trailing slash
    // fails, because a child number must follow it.
    ok = text[at - 1] == '/' && index(text, at, k, text);
    if (ok) ref.children.push_back(k);
  }
  if (!ok) throw Bad("\"" + text + "\" is not a reference CLASS.FIELD[i]/k");
  return ref;
}

ScenarioRef ScenarioParser::field_reference(const std::string& text) {
  ScenarioRef ref;
  std::size_t at = 0;
  if (!class_field(text, at, ref) || at != text.size())
    throw Bad("\"" + text + "\" is not CLASS.FIELD or CLASS.FIELD[i]");
  return ref;
}

// Goes line by line: tokens first, then the command's entry in the table. The first mistake ends
// the whole parse with an exception, so the caller gets either every command or none.
std::vector<ScenarioCommand> ScenarioParser::parse(std::string_view text) {
  std::vector<ScenarioCommand> out;
  int line_no = 0;
  for (std::size_t pos = 0; pos <= text.size();) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    const std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    ++line_no;
    if (eol == text.size() && line.empty()) break;  // the end of the last line, not a line of its own
    try {
      ScenarioCommand cmd;
      cmd.line = line_no;
      cmd.tokens = tokenize(line);
      // Blank and comment lines add no command but have already been counted, which keeps the line
      // numbers in messages true to the file.
      if (cmd.tokens.empty()) continue;
      cmd.name = cmd.tokens[0].text;
      auto syntax = commands().find(cmd.name);
      if (syntax == commands().end()) throw Bad("unknown command \"" + cmd.name + "\"");
      syntax->second(cmd);
      if (out.size() == kMaxCommands) throw Bad("more than " + std::to_string(kMaxCommands) + " commands in one file");
      out.push_back(std::move(cmd));
    } catch (const Bad& e) {
      // The helpers throw Bad without a position; it is turned into a ScenarioError here, where
      // the line is known. Exceptions of other types pass through unchanged.
      throw ScenarioError(line_no, e.what());
    }
  }
  return out;
}

}  // namespace headless
