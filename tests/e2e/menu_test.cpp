// The menu bar, its submenus, the prompts and the delete question, walked
// in a terminal emulator.
#include "kelvor_run.h"

namespace e2e {
namespace {

class MenuTest : public KelvorTest {
 protected:
  void SetUp() override {
    KelvorTest::SetUp();
    MakeFile("A.TXT");
    MakeFile("B.TXT");
  }
  // Starts on A.TXT and B.TXT and goes to the menu bar.
  void StartInMenu(Session& s) {
    ASSERT_TRUE(StartKelvor(s, {"A.TXT", "B.TXT"}));
    ASSERT_TRUE(s.WaitForText("SPACE selects/deselects file"));
    s.SendKey("Tab");
    ASSERT_TRUE(s.WaitForText("ENTER selects command, ESC Quits"));
    ASSERT_TRUE(s.WaitQuiet(80));
  }
  void Key(Session& s, const char* key) {
    s.SendKey(key);
    ASSERT_TRUE(s.WaitQuiet(80));
  }
  // The highlighted word of the bar (bright white on row 24).
  static std::string Highlighted(const Session& s) {
    std::string word;
    for (int c = 2; c <= 40; c++)
      if (s.Fg(24, c) == 15 && s.Char(24, c) != U' ') word += static_cast<char>(s.Char(24, c));
    return word;
  }
  static std::string Bar(const Session& s) { return s.Row(24).substr(0, 40); }
  static std::string Description(const Session& s) { return s.Row(25).substr(0, 40); }
};

TEST_F(MenuTest, BarHighlightsTheCurrentWordWithItsDescription) {
  Session s;
  StartInMenu(s);
  EXPECT_EQ(Bar(s), " Add  Extract  List  Copy  Del  Quit    ");
  EXPECT_EQ(Highlighted(s), "Add");
  EXPECT_EQ(Description(s), " Add selected file(s) to archive        ");
  EXPECT_EQ(s.CursorRow(), 24);
  EXPECT_EQ(s.CursorCol(), 2);
  EXPECT_NE(s.Row(25).find("TAB toggles to file window"), std::string::npos);
  struct Step {
    const char* key;
    const char* word;
    const char* description;
  } steps[] = {
      {"Right", "Extract", "Extract files from selected archive"},
      {"Right", "List", "List files in selected archive"},
      {"Right", "Copy", "Copy selected file(s)"},
      {"Right", "Del", "Delete selected file(s)"},
      {"Right", "Quit", "Quit KELVOR"},
      {"Right", "Add", "Add selected file(s) to archive"},
      {"Left", "Quit", "Quit KELVOR"},
      {"c", "Copy", "Copy selected file(s)"},
      {"e", "Extract", "Extract files from selected archive"},
  };
  for (const Step& step : steps) {
    Key(s, step.key);
    EXPECT_EQ(Highlighted(s), step.word) << step.key;
    std::string d = std::string(" ") + step.description;
    EXPECT_EQ(Description(s), d + std::string(40 - d.size(), ' ')) << step.key;
  }
}

TEST_F(MenuTest, KeysThatSelectNothingRingTheBell) {
  Session s;
  StartInMenu(s);
  int bells = s.Bells();
  for (const char* key : {"s", "r", "x", "Space", "Up", "Down", "Home", "End", "F1"}) Key(s, key);
  EXPECT_EQ(s.Bells(), bells + 9);
  EXPECT_EQ(Highlighted(s), "Add");
}

TEST_F(MenuTest, QHighlightsQuitAndEnterEndsTheProgram) {
  Session s;
  StartInMenu(s);
  Key(s, "q");
  EXPECT_EQ(Highlighted(s), "Quit");
  EXPECT_FALSE(s.Exited());
  s.SendKey("Enter");
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(Stdout(), kClosing);
}

TEST_F(MenuTest, SubmenusOpenOnEnterAndEscReturnsWithTheSameWord) {
  struct Case {
    const char* select;
    const char* bar;
    const char* word;
  } cases[] = {
      {"a", " Add  Store  Return                     ", "Add"},
      {"e", " Extract  Xtract  Return                ", "Extract"},
      {"c", " Copy  Move  Return                     ", "Copy"},
  };
  Session s;
  StartInMenu(s);
  for (const Case& c : cases) {
    Key(s, c.select);
    Key(s, "Enter");
    EXPECT_EQ(Bar(s), c.bar);
    EXPECT_EQ(Highlighted(s), c.word);
    Key(s, "Right");
    Key(s, "Right");
    EXPECT_EQ(Highlighted(s), "Return");
    EXPECT_EQ(Description(s).substr(0, 20), " Return to main menu");
    Key(s, "Right");
    EXPECT_EQ(Highlighted(s), c.word) << "Right on Return wraps to the first word";
    Key(s, "Left");
    EXPECT_EQ(Highlighted(s), "Return");
    Key(s, "Esc");
    EXPECT_EQ(Bar(s), " Add  Extract  List  Copy  Del  Quit    ");
    EXPECT_EQ(Highlighted(s), c.word);
  }
  // ENTER on Return leaves too.
  Key(s, "a");
  Key(s, "Enter");
  Key(s, "r");
  Key(s, "Enter");
  EXPECT_EQ(Highlighted(s), "Add");
  EXPECT_EQ(Bar(s), " Add  Extract  List  Copy  Del  Quit    ");
}

TEST_F(MenuTest, TabGoesToTheFilesAndBackToTheSameMenuAndWord) {
  Session s;
  StartInMenu(s);
  Key(s, "c");
  Key(s, "Enter");
  Key(s, "m");
  Key(s, "Tab");
  EXPECT_NE(s.Row(24).find("SPACE selects/deselects file"), std::string::npos);
  EXPECT_EQ(Highlighted(s), "Move") << "the bar keeps its highlight meanwhile";
  EXPECT_EQ(s.Fg(3, 1), 15) << "the window starts on its first cell";
  EXPECT_EQ(s.CursorRow(), 3);
  Key(s, "Tab");
  EXPECT_EQ(Bar(s), " Copy  Move  Return                     ");
  EXPECT_EQ(Highlighted(s), "Move");
  EXPECT_EQ(s.Fg(3, 1), 7);
}

TEST_F(MenuTest, PromptsShowTheirLabelAndCursorShapes) {
  struct Case {
    const char* menu;
    const char* word;
    const char* label;
  } cases[] = {
      {"a", "a", "Enter archive name:                 "},
      {"a", "s", "Enter archive name:                 "},
      {"e", "e", "Enter directory name:               "},
      {"e", "x", "Enter directory name:               "},
      {"c", "c", "Enter directory name:               "},
      {"c", "m", "Enter directory name:               "},
  };
  for (const Case& c : cases) {
    Session s;
    StartInMenu(s);
    Key(s, c.menu);
    Key(s, "Enter");
    Key(s, c.word);
    Key(s, "Enter");
    EXPECT_EQ(s.Row(24).substr(0, 37), std::string(" ") + c.label) << c.word;
    EXPECT_EQ(s.Row(25).substr(0, 40), std::string(40, ' '));
    EXPECT_NE(s.Row(24).find("ESCAPE aborts entry, ENTER ends entry"), std::string::npos);
    EXPECT_EQ(s.CursorRow(), 25);
    EXPECT_EQ(s.CursorCol(), 2);
    EXPECT_EQ(s.CursorShape(), 2) << "underline while inserting";
    Key(s, "Ins");
    EXPECT_EQ(s.CursorShape(), 1) << "block while overwriting";
    Key(s, "Ins");
    EXPECT_EQ(s.CursorShape(), 2);
  }
}

TEST_F(MenuTest, EscAtThePromptReturnsToTheSubmenuAndTypedKeysShow) {
  Session s;
  StartInMenu(s);
  Key(s, "a");
  Key(s, "Enter");
  Key(s, "s");
  Key(s, "Enter");
  s.Send("BACK");
  ASSERT_TRUE(s.WaitQuiet(80));
  EXPECT_EQ(s.Row(25).substr(0, 6), " BACK ");
  EXPECT_EQ(s.CursorCol(), 6);
  Key(s, "Esc");
  EXPECT_EQ(Bar(s), " Add  Store  Return                     ");
  EXPECT_EQ(Highlighted(s), "Store");
  // The prompt opens again with an empty field.
  Key(s, "Enter");
  EXPECT_EQ(s.Row(25).substr(0, 34), std::string(34, ' '));
}

TEST_F(MenuTest, KeysTypedBeforeThePromptAreDropped) {
  Session s;
  StartInMenu(s);
  Key(s, "a");
  Key(s, "Enter");
  s.Send("\rjunk");  // ENTER on Add and keys in the same breath
  ASSERT_TRUE(s.WaitQuiet(100));
  EXPECT_EQ(s.Row(24).substr(0, 20), " Enter archive name:");
  EXPECT_EQ(s.Row(25).substr(0, 34), std::string(34, ' '));
  EXPECT_EQ(s.CursorCol(), 2);
}

TEST_F(MenuTest, ListAndDelWithNothingMarkedShowTheNotice) {
  for (const char* word : {"l", "d"}) {
    Session s;
    StartInMenu(s);
    Key(s, word);
    Key(s, "Enter");
    if (std::string(word) == "d") {
      EXPECT_EQ(s.Row(24).substr(0, 27), " Delete marked files? (Y/N)");
      EXPECT_EQ(s.Fg(24, 26), 15) << "N is the bright default";
      EXPECT_EQ(s.Fg(24, 2), 7);
      EXPECT_EQ(s.CursorCol(), 26);
      EXPECT_NE(s.Row(24).find("\"No\" is default"), std::string::npos);
      Key(s, "y");
    }
    EXPECT_EQ(s.Row(24).substr(0, 40), " No file(s) selected.                   ");
    EXPECT_EQ(s.Row(25).substr(0, 40), " Press any key to continue              ");
    EXPECT_EQ(s.Fg(24, 2), 15);
    EXPECT_EQ(s.Fg(25, 2), 7);
    Key(s, "Up");  // an extended key is one key press
    EXPECT_EQ(Bar(s), " Add  Extract  List  Copy  Del  Quit    ");
    EXPECT_EQ(Highlighted(s), std::string(word) == "l" ? "List" : "Del");
    EXPECT_NE(s.Row(24).find("ENTER selects command, ESC Quits"), std::string::npos);
  }
}

TEST_F(MenuTest, DelAnsweredNoDeletesNothingAndOtherKeysRing) {
  for (const char* answer : {"n", "N", "Enter", "Esc", "Left", "q"}) {
    Session s;
    StartInMenu(s);
    Key(s, "Tab");
    Key(s, "Space");  // mark A.TXT
    Key(s, "Tab");
    Key(s, "d");
    Key(s, "Enter");
    int bells = s.Bells();
    Key(s, answer);
    bool rings = std::string(answer) == "Left" || std::string(answer) == "q";
    EXPECT_EQ(s.Bells(), bells + (rings ? 1 : 0)) << answer;
    EXPECT_EQ(Bar(s), " Add  Extract  List  Copy  Del  Quit    ") << answer;
    EXPECT_EQ(Highlighted(s), "Del") << answer;
    EXPECT_EQ(ReadFile(Path("A.TXT")), "x") << answer;
  }
}

TEST_F(MenuTest, FewBytesPerKeyInTheBarAndAtThePrompt) {
  Session s;
  StartInMenu(s);
  size_t before = s.OutputSize();
  Key(s, "Right");
  size_t right = s.OutputSize() - before;
  EXPECT_LE(right, 96u) << "Right in the menu bar";
  Key(s, "Left");
  Key(s, "Enter");
  Key(s, "Enter");  // the archive-name prompt
  before = s.OutputSize();
  Key(s, "k");
  size_t typed = s.OutputSize() - before;
  EXPECT_LE(typed, 16u) << "a typed character";
  RecordProperty("bytes_right", static_cast<int>(right));
  RecordProperty("bytes_typed", static_cast<int>(typed));
}

}  // namespace
}  // namespace e2e
