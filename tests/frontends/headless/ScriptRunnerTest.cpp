// `busline script` as QA uses it: output lines, counts and exit status; a damaged save at start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test writes small scenario files into its own temp folder, runs the game binary on them
// through a shell, and checks the exit status and the merged output text. The fixture makes the
// folder before a test and removes it after, so the files, saves and FIFO of one test do not reach
// the next. Messages are looked for as substrings that begin with the file's path and line number,
// which ties each one to the scenario line that caused it. A run ends with status 1 as soon as one
// of its files fails, even when the others pass.
struct Result {
  int status;
  std::string out;
};

// Runs the game binary with stderr folded into the output, `env` ("NAME=value ") set for it.
Result run(const std::string& args, const std::string& env = "") {
  // The shell reads a leading NAME=value as a variable for this one command, so the test's own
  // environment stays as it was. The arguments are not quoted here: a space in a path would split
  // it in two.
  std::string cmd = env + std::string(BUSLINE_EXE) + " " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf{};
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  // The output has been read to its end by now, so the child cannot be stuck on a full pipe while
  // pclose waits for it.
  int st = ::pclose(p);
  // Only a normal exit carries an exit code. Any other end gives -1, which matches neither the 0
  // nor the 1 the tests expect.
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

class ScriptRunnerTest : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time out of each other's folder.
  fs::path dir_ = fs::temp_directory_path() / ("busline-runner-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir_); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const std::string& name, const std::string& text) {
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // path is handed to the binary. A second call with the same name replaces the file.
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
};

TEST_F(ScriptRunnerTest, ReportsEachFailedExpectationAndCountsFiles) {
  const std::string good = file("good.scn",
                                "# the splash hands over to the main menu\n"
                                "expect saved int TotalCash == 0\n"
                                "wait 0.5\n"
                                "expect scene == \"Mainmenu\"\n");
  const std::string bad = file("bad.scn",
                               "wait 0.5\n"
                               "expect scene == \"Gameplay\"\n"
                               "expect volume < 0.5\n"
                               "expect scene == Mainmenu\n");
  Result r = run("script " + good + " " + bad);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(bad + ":2: expected scene == \"Gameplay\" got \"Mainmenu\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(bad + ":3: expected volume < 0.5 got 1"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(bad + ":4:"), std::string::npos) << r.out;
  // The totals count files, not expectations: bad.scn has two failed expectations and adds one.
  EXPECT_NE(r.out.find("1 passed, 1 failed"), std::string::npos) << r.out;

  EXPECT_EQ(run("script " + good).status, 0);
}

TEST_F(ScriptRunnerTest, MistakesInAScenarioFailItsFileWithTheLine) {
  const std::string typo = file("typo.scn", "wiat 3\n");
  Result r = run("script " + typo);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(typo + ":1: unknown command \"wiat\""), std::string::npos) << r.out;
  // Sound heard from the middle of a run would miss what already plays.
  const std::string late = file("late.scn", "frames 1\naudio on\n");
  r = run("script " + late);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(late + ":2: audio on must come before the first frame"), std::string::npos) << r.out;
}

TEST_F(ScriptRunnerTest, AHostileLineFailsItsFileBeforeItRunsAndTheOthersStillRun) {
  // Only the third line is wrong. The first two would leave a trace in the output if lines ran
  // before the whole file was checked.
  const std::string hostile = file("hostile.scn",
                                   "store int TotalCash 500\n"
                                   "print saved int TotalCash\n"
                                   "wait 1e7\n");
  const std::string good = file("good.scn", "expect saved int TotalCash == 0\nwait 0.1\n");
  Result r = run("script " + hostile + " " + good);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(hostile + ":3: \"1e7\" is out of range for wait (0 to 3600 seconds)"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("saved int TotalCash 500"), std::string::npos) << "ran before the file was checked";
  EXPECT_NE(r.out.find("1 passed, 1 failed"), std::string::npos) << r.out;
}

// What cannot be a scenario file (a folder, a device, a FIFO, one too big or with too many
// commands) fails that file at once with what is wrong; the files after it still run.
TEST_F(ScriptRunnerTest, AFileThatIsNoScenarioFailsAtOnceAndTheOthersStillRun) {
  const std::string good = file("good.scn", "store int TotalCash 5\nexpect saved int TotalCash == 5\n");
  // Opening a FIFO for reading blocks until a writer comes, and none does here, so a runner that
  // opened it before looking at its type would hang.
  ASSERT_EQ(::mkfifo((dir_ / "fifo.scn").c_str(), 0600), 0);
  std::string many;
  // The <= gives 100001 commands, one past the limit. At 9 bytes each they make 900009 bytes,
  // under 1 MB, so the command limit is what trips and not the size limit.
  for (int i = 0; i <= 100000; ++i) many += "frames 1\n";
  const struct {
    std::string path;
    // Part of the expected message. For files made in the temp folder the name without its folder
    // is enough.
    std::string said;
  } cases[] = {
      {dir_.string(), dir_.string() + ": is a directory, not a file"},
      {"/dev/zero", "/dev/zero: is a device, not a file"},
      {(dir_ / "fifo.scn").string(), "fifo.scn: is a FIFO, not a file"},
      {file("big.scn", std::string(1100000, '#')), "big.scn: is larger than 1 MB"},
      {file("many.scn", many), "many.scn:100001: more than 100000 commands in one file"},
  };
  for (const auto& c : cases) {
    // The bad path comes first, so the good file can pass only if the run goes on after the
    // failure.
    Result r = run("script " + c.path + " " + good);
    EXPECT_EQ(r.status, 1) << c.path;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 passed, 1 failed"), std::string::npos) << r.out;
  }
}

// With no temp folder to use, a run keeps its store and events in memory and goes on.
TEST_F(ScriptRunnerTest, RunsWithoutAUsableTempFolder) {
  const std::string good = file("good.scn", "store int TotalCash 5\nexpect saved int TotalCash == 5\nwait 0.5\nexpect scene == \"Mainmenu\"\n");
  // Two ways to be unusable: a path that is a plain file, and one that does not exist.
  for (const std::string& tmpdir : {file("not-a-folder", "x"), (dir_ / "missing").string()}) {
    const Result r = run("script " + good, "TMPDIR='" + tmpdir + "' ");
    EXPECT_EQ(r.status, 0) << tmpdir << ": " << r.out;
    EXPECT_NE(r.out.find("1 passed, 0 failed"), std::string::npos) << tmpdir << ": " << r.out;
  }
}

// Stored and passed numbers of any size print and convert without undefined behaviour: whole ones
// as digits, huge ones in exponent form, and an int argument past its range saturates.
TEST_F(ScriptRunnerTest, NumbersOfAnySizePrintAndSaturate) {
  // 9.3e18 is just past the largest 64-bit signed integer (about 9.22e18), so it cannot be turned
  // into one to print its digits. 2147483647 is the largest 32-bit int and must still print in
  // full.
  const std::string s = file("big.scn",
                             "store float F 1e30\nprint saved float F\n"
                             "store float G -3e38\nprint saved float G\n"
                             "store float H 9.3e18\nprint saved float H\n"
                             "store int I 2147483647\nprint saved int I\n"
                             "load \"Level Selection_Dangrous Track\"\nframes 2\n"
                             "call LevelSelection1.SelectLevel 1e30\nprint LevelSelection1.LevelNo\n"
                             "call LevelSelection1.SelectLevel -1e30\nprint LevelSelection1.LevelNo\n");
  Result r = run("script " + s);
  for (const char* line : {"saved float F 1e+30", "saved float G -3e+38", "saved float H 9.3e+18",
                           "saved int I 2147483647", "LevelSelection1.LevelNo 2147483647",
                           "LevelSelection1.LevelNo -2147483648"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST_F(ScriptRunnerTest, EachFileStartsFreshUnlessTheyShareASave) {
  const std::string a = file("a.scn", "store int TotalCash 700\nexpect saved int TotalCash == 700\n");
  const std::string b = file("b.scn", "expect saved int TotalCash == 0\n");
  // The order matters: b runs after a has stored 700 and must still read 0.
  EXPECT_EQ(run("script " + a + " " + b).status, 0);
  const std::string save = (dir_ / "shared.db").string();
  const std::string c = file("c.scn", "expect saved int TotalCash == 700\n");
  // With one save named for the whole run, c reads the 700 that a stored.
  EXPECT_EQ(run("script --save " + save + " " + a + " " + c).status, 0);
}

TEST_F(ScriptRunnerTest, ObjectsByPathAndAFailedLoadKeepsTheRunningScene) {
  const std::string s = file("path.scn",
                             "wait 0.5\n"
                             "load Nowhere\n"
                             "frames 1\n"
                             "expect scene == \"Mainmenu\"\n"
                             "expect active /NoSuchObject == true\n");
  Result r = run("script " + s);
  EXPECT_NE(r.out.find("scene load failed"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(s + ":5: no object \"/NoSuchObject\""), std::string::npos) << r.out;
}

TEST_F(ScriptRunnerTest, ADamagedSaveIsMovedAsideReportedAndTheGameStarts) {
  const fs::path save = dir_ / "save.db";
  // 5000 bytes of filler and the 11 of the text make the 5011 checked below, which shows that the
  // damaged file was kept at its full length.
  std::ofstream(save, std::ios::binary) << std::string(5000, '\x7f') << "not a store";
  // The game goes on with an empty store, so TotalCash reads 0, and the damage alone does not fail
  // the run.
  const std::string s = file("start.scn", "expect saved int TotalCash == 0\nwait 0.5\nexpect scene == \"Mainmenu\"\n");
  Result r = run("script --save " + save.string() + " " + s);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir_ / "save.db.damaged-1"));
  EXPECT_EQ(fs::file_size(dir_ / "save.db.damaged-1"), 5011u);
  EXPECT_NE(r.out.find("damaged"), std::string::npos) << r.out;
}

}  // namespace
