// Tests of reading scenario files: what the language's lines mean, and hostile lines refused by line.
#include "frontends/headless/ScenarioParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using headless::ScenarioCommand;
using headless::ScenarioError;
using headless::ScenarioParser;

// Parses a text that should hold exactly one command and returns it. The count is checked with
// EXPECT because a fatal ASSERT can't be used in a function that returns a value. With no commands
// the failure is recorded and a default command comes back, so front() is never called on an empty
// vector.
ScenarioCommand one(const std::string& line) {
  std::vector<ScenarioCommand> commands = ScenarioParser::parse(line);
  EXPECT_EQ(commands.size(), 1u) << line;
  return commands.empty() ? ScenarioCommand{} : commands.front();
}

TEST(ScenarioParserTest, LinesMeanWhatTheLanguageSays) {
  const std::vector<ScenarioCommand> file = ScenarioParser::parse(
      "# a comment line\n"
      "\n"
      "  wait 3.05   # and a comment after a command\r\n"
      "expect position == (position Gameplay1.dmmy_Pos[0])\n"
      "click Player1.Sit_Passengers[0]/4/12\n"
      "expect text \"/Canvas/Big Panel/#2\" == \"say \\\"hi\\\" \\\\ there\"\n"
      "expect Gameplay1.Levels == 10");  // no newline at the end
  // Fatal, since the checks below index file[0] to file[4]. The comment line and the blank line
  // give no command, and the last line counts even without a newline.
  ASSERT_EQ(file.size(), 5u);
  // Lines are counted from 1 and skipped ones count too: the comment is 1, the blank is 2, so the
  // wait is on 3.
  EXPECT_EQ(file[0].line, 3);
  EXPECT_EQ(file[0].numbers, std::vector<double>{3.05});

  EXPECT_EQ(file[1].line, 4);
  EXPECT_EQ(file[1].query->name, "position");
  EXPECT_FALSE(file[1].query->ref);
  // A query in parentheses on the right lands in value_query, not in value. Fatal because the next
  // lines read through both.
  ASSERT_TRUE(file[1].value_query && file[1].value_query->ref);
  EXPECT_EQ(file[1].value_query->ref->class_name, "Gameplay1");
  EXPECT_EQ(file[1].value_query->ref->field, "dmmy_Pos");
  EXPECT_EQ(file[1].value_query->ref->index, 0u);

  EXPECT_EQ(file[2].ref->index, 0u);
  // Each /k adds one child number, in the order written: /4/12 gives {4, 12}.
  EXPECT_EQ(file[2].ref->children, (std::vector<std::size_t>{4, 12}));

  EXPECT_TRUE(file[3].query->ref->is_path);
  // Quotes let a path hold a space, and the #2 step stays in the text as written.
  EXPECT_EQ(file[3].query->ref->text, "/Canvas/Big Panel/#2");
  // Once C++ has read its own escapes, the scenario line holds \" and \\, which the parser turns
  // into a plain quote and a single backslash.
  EXPECT_EQ(std::get<std::string>(file[3].value), "say \"hi\" \\ there");

  EXPECT_EQ(file[4].line, 7);
  // A bare CLASS.FIELD with no query word before it becomes the query "field".
  EXPECT_EQ(file[4].query->name, "field");
  // No brackets leaves the index empty, which differs from the [0] seen above.
  EXPECT_FALSE(file[4].query->ref->index);
  EXPECT_EQ(std::get<double>(file[4].value), 10.0);

  // A call's argument: an integer without . or e, else a number, else (or quoted) a text.
  EXPECT_EQ(std::get<int>(one("call Mainmenu.SetMobileController -1").arg), -1);
  EXPECT_EQ(std::get<double>(one("call A.b 2.5").arg), 2.5);
  // The e makes it a double, though 100 is whole.
  EXPECT_EQ(std::get<double>(one("call A.b 1e2").arg), 100.0);
  EXPECT_EQ(std::get<std::string>(one("call A.b \"7\"").arg), "7");
  EXPECT_EQ(std::get<std::string>(one("call A.b Level7").arg), "Level7");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(one("call A.b").arg));
  // Literals of expect: a quoted number is a text, true and false are flags.
  EXPECT_EQ(std::get<std::string>(one("expect scene == \"5\"").value), "5");
  EXPECT_EQ(std::get<bool>(one("expect quit == false").value), false);
  // The forms added later: a wait on a condition, queries of any body's state, contacts by path.
  const ScenarioCommand until = one("wait until position /Bus == (position A.b) 2.5");
  EXPECT_EQ(until.words, std::vector<std::string>{"until"});
  EXPECT_EQ(until.query->name, "position");
  EXPECT_EQ(until.value_query->ref->text, "A.b");
  // The number after the closing parenthesis is the wait's limit in seconds, kept in numbers just
  // as a plain wait keeps its length.
  EXPECT_EQ(until.numbers, std::vector<double>{2.5});
  EXPECT_EQ(one("expect kinematic /Cars/Car == true").query->ref->text, "/Cars/Car");
  EXPECT_FALSE(one("expect kinematic == true").query->ref);
  EXPECT_EQ(one("expect rotation Gameplay1.drv_cam == \"0 0 0\"").query->ref->field, "drv_cam");
  EXPECT_EQ(one("collide /Level/Rail0").ref->text, "/Level/Rail0");
  EXPECT_EQ(one("enter Pick").words, std::vector<std::string>{"Pick"});
  EXPECT_FALSE(one("enter Pick").ref);
  // The bounds themselves are allowed.
  EXPECT_EQ(one("wait 3600").numbers, std::vector<double>{3600});
  EXPECT_EQ(one("frames 216000").numbers, std::vector<double>{216000});
  EXPECT_EQ(one("store int TotalCash -2147483648").numbers, std::vector<double>{-2147483648.0});
  EXPECT_EQ(one("click A.b[2147483647]").ref->index, 2147483647u);
  // Five tokens: expect, logged, the quoted text, == and 1. The text is exactly at the length
  // limit, so its quotes must not count towards it.
  EXPECT_EQ(one("expect logged \"" + std::string(headless::kMaxTokenLength, 'x') + "\" == 1").tokens.size(), 5u);
}

TEST(ScenarioParserTest, RefusesHostileLinesNamingTheLine) {
  const std::string long_word(50000, 'x');
  std::string deep_ref = "click Gameplay1.Levels";
  // Adds 60000 characters to the reference, so the expected refusal is the one for token length,
  // not one about its children.
  for (int i = 0; i < 30000; ++i) deep_ref += "/1";
  struct Case {
    std::string line;
    std::string error;
  };
  // Some values aim at particular slips: 18446744073709551616 is 2 to the 64th and would wrap to 0
  // in 64 unsigned bits, 1e39 fits a double but not a float, and nan compares false with both ends
  // of a range, so it needs its own finite check.
  const Case cases[] = {
      {"click Gameplay1.Levels[99999999999999999999999]/0", "is above 2147483647"},
      {"click Gameplay1.Levels/18446744073709551616", "is above 2147483647"},
      {"click /Canvas/#99999999999999999999", "is above 2147483647"},
      {"click /Canvas/#", "# in a path is followed by a child number"},
      {"click /Canvas/#x", "# in a path is followed by a child number"},
      {"store int TotalCash 1e20", "\"1e20\" is out of range for store (-2147483648 to 2147483647)"},
      {"store int TotalCash 2147483648", "out of range for store"},
      {"store float VolumeValue 1e39", "out of range for store"},
      {"store int TotalCash 12abc", "\"12abc\" is not a number"},
      {"memory nan", "\"nan\" is not a finite number"},
      {"memory -5", "out of range for memory"},
      {"frames nan", "\"nan\" is not a finite number"},
      {"frames -1", "out of range for frames"},
      {"frames 1e9", "out of range for frames (0 to 216000)"},
      {"wait -0.5", "out of range for wait (0 to 3600 seconds)"},
      {"wait 1e7", "out of range for wait"},
      {"wait 1e400", "\"1e400\" is not a finite number"},
      {"wait inf", "\"inf\" is not a finite number"},
      {"seed -1", "out of range for seed"},
      {"set LevelSelection1.LevelNo 1e10", "out of range for set"},
      {"slide A.b -1e39", "out of range for slide"},
      {"drive 1 0 nan", "not a finite number"},
      {"pointer held 1e300", "out of range for pointer"},
      {"call A.b 99999999999", "out of range for call"},
      {"call A.b nan", "not a finite number"},
      {"expect volume == nan", "not a finite number"},
      {"expect " + long_word + " == 1", "longer than 1024 characters"},
      {"expect text \"" + long_word + "\" == 1", "longer than 1024 characters"},
      {deep_ref, "longer than 1024 characters"},
      {"click Gameplay1.Levels[1", "is not a reference CLASS.FIELD[i]/k"},
      {"click Gameplay1.Levels/x", "is not a reference CLASS.FIELD[i]/k"},
      {"click 1Gameplay.Levels", "is not a reference CLASS.FIELD[i]/k"},
      {"expect Gameplay1.Levels[1]/2 == 1", "is not CLASS.FIELD or CLASS.FIELD[i]"},
      {"expect text \"unclosed == 1", "unclosed quote"},
      {"expect volume == (volume", "unclosed parenthesis"},
      {"expect volume =< 1", "unknown operator \"=<\""},
      {"expect volume == 1 2", "unexpected \"2\" after the value"},
      {"expect saved double TotalCash == 1", "usage: saved int|float KEY"},
      {"expect nothing == 1", "unknown query \"nothing\""},
      {"expect text", "missing a reference"},
      {"pointer held", "usage: pointer down | pointer held DX | pointer up"},
      {"audio off", "usage: audio on"},
      {"wiat 3", "unknown command \"wiat\""},
      {"wait until speed > 5", "usage: wait until QUERY OP VALUE MAX_SECONDS"},
      {"wait until speed >> 5 2", "unknown operator \">>\""},
      {"wait until speed > 5 1e7", "out of range for wait"},
      {"wait until speed > 5 nan", "not a finite number"},
      {"wait until speed > 5 6 7", "unexpected \"6\" after the value"},
  };
  for (const Case& c : cases) {
    // Cut to 80 characters, as some lines run to tens of thousands.
    SCOPED_TRACE(c.line.substr(0, 80));
    try {
      ScenarioParser::parse("wait 1\n# the next line is wrong\n" + c.line + "\nwait 1\n");
      // Reached only if parse returned without throwing; the failure is recorded and the loop goes
      // on to the next case.
      ADD_FAILURE() << "accepted";
    } catch (const ScenarioError& e) {
      EXPECT_EQ(e.line, 3);
      // Looks for the expected words anywhere in the message, so a case may give just the telling
      // part.
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

}  // namespace
