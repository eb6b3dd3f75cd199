// Services: the analytics outbox keeps every event on disk; only web addresses are opened.
#include "engine/services/Services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace {

// Two Analytics objects on one path stand in for two runs of the game; the first is gone before
// the second opens the file.
TEST(AnalyticsTest, EveryEventIsAppendedToTheOutboxInOrder) {
  const auto dir = std::filesystem::temp_directory_path() / ("busline-outbox-" + std::to_string(::getpid()));
  // Neither folder exists yet, so the outbox has to make them; the process id keeps parallel test
  // runs apart.
  const auto outbox = dir / "sub" / "outbox.jsonl";
  {
    engine::Analytics a(outbox);
    a.log_event("USER ENTERED IN GAMEPLAY");
    a.log_event("odd \"quoted\" \\ name");
  }
  engine::Analytics again(outbox);  // a later run appends, never truncates
  again.log_event("LEVEL FAILED FUNCTION CALLED");
  EXPECT_EQ(again.count("LEVEL FAILED FUNCTION CALLED"), 1);

  std::ifstream in(outbox);
  std::vector<std::string> names;
  // Each line must be JSON on its own: parse and at throw on a broken line or a missing event.
  for (std::string line; std::getline(in, line);) names.push_back(nlohmann::json::parse(line).at("event"));
  EXPECT_EQ(names, (std::vector<std::string>{"USER ENTERED IN GAMEPLAY", "odd \"quoted\" \\ name",
                                             "LEVEL FAILED FUNCTION CALLED"}));
  std::filesystem::remove_all(dir);
}

// A FIFO or a folder where the outbox should be: no wait for a reader, no abort; the events are
// kept in memory for the run, and the log says so once.
TEST(AnalyticsTest, AnOutboxThatIsNoFileKeepsTheEventsInMemory) {
  const auto dir = std::filesystem::temp_directory_path() / ("busline-outbox-special-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "folder.jsonl");
  ASSERT_EQ(::mkfifo((dir / "fifo.jsonl").c_str(), 0600), 0);
  for (const char* name : {"folder.jsonl", "fifo.jsonl"}) {
    engine::Analytics a(dir / name);
    testing::internal::CaptureStderr();
    a.log_event("USER ENTERED IN GAMEPLAY");
    a.log_event("LEVEL FAILED FUNCTION CALLED");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(a.events().size(), 2u) << name;
    const auto first = said.find("events are kept in memory only");
    EXPECT_NE(first, std::string::npos) << name << ": " << said;
    EXPECT_EQ(said.find("events are kept in memory only", first + 1), std::string::npos) << "said more than once: " << said;
  }
  std::filesystem::remove_all(dir);
}

TEST(PlatformTest, OnlyHttpAndHttpsAddressesAreOpened) {
  // Scheme case is ignored, while an empty host, a space, a newline or a leading dash gets the
  // address refused.
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/games", true},  {"HTTP://example.org", true},
      {"file:///etc/passwd", false},        {"javascript:alert(1)", false},
      {"https://", false},                  {"https://a.org/x y", false},
      {"https://a.org/\n--flag", false},    {"-https://a.org", false},
      {"", false},
  };
  for (auto [url, ok] : cases) {
    // A new Platform per row, so last_opened cannot carry over.
    engine::Platform p;
    EXPECT_EQ(p.open_url(url), ok) << url;
    EXPECT_EQ(p.last_opened, ok ? url : "") << url;
  }
}

}  // namespace
