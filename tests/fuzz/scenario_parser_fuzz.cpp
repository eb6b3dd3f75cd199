// libFuzzer target: any bytes as a scenario file are read into checked commands or refused by line.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "frontends/headless/ScenarioParser.h"

using headless::ScenarioCommand;

namespace {

// What the runner relies on: numbers finite and bounded, references within the index bound.
void check(const ScenarioCommand& c) {
  if (c.line < 1 || c.tokens.empty() || c.name != c.tokens[0].text) std::abort();
  for (double d : c.numbers)
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) std::abort();
  if ((c.name == "wait" && c.numbers.at(0) > headless::kMaxWaitSeconds) ||
      (c.name == "frames" && c.numbers.at(0) > static_cast<double>(headless::kMaxFrames)))
    std::abort();
  for (const auto& t : c.tokens)
    if (t.text.size() > headless::kMaxTokenLength) std::abort();
  auto ref_ok = [](const std::optional<headless::ScenarioRef>& r) {
    if (!r) return;
    if (r->index && *r->index > headless::kMaxIndex) std::abort();
    for (std::size_t k : r->children)
      if (k > headless::kMaxIndex) std::abort();
  };
  ref_ok(c.ref);
  if (c.query) ref_ok(c.query->ref);
  if (c.value_query) ref_ok(c.value_query->ref);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    for (const ScenarioCommand& c :
         headless::ScenarioParser::parse(std::string_view(reinterpret_cast<const char*>(data), size)))
      check(c);
  } catch (const headless::ScenarioError& e) {
    if (e.line < 1) std::abort();
  }
  return 0;
}
