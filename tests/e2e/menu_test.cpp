// The menu bar, its submenus, the prompts and the delete question, walked
// in a terminal emulator.
#include "kelvor_run.h"

namespace e2e {
namespace {

// Two small files and a few helpers serve every test here. The two-argument StartInMenu hides the
// inherited one of that name, so a test that needs other start keys has to call
// KelvorBuildTest::StartInMenu by its qualified name. Keys take effect some time after they are
// sent, so the tests wait for a screen state with ASSERT before they compare details with EXPECT.
class MenuTest : public KelvorBuildTest {
 protected:
  void SetUp() override {
    // The override replaces the base's SetUp, which runs only because it is called here.
    KelvorBuildTest::SetUp();
    MakeFile("A.TXT");
    MakeFile("B.TXT");
  }
  // Starts on A.TXT and B.TXT and goes to the menu bar.
  bool StartInMenu(Session& s) { return KelvorBuildTest::StartInMenu(s, {"A.TXT", "B.TXT"}, {}); }
  // Only the left 40 columns hold the description; the key help stands further right on the same
  // row. Index 0 of the string is screen column 1, so text after the leading blank starts in
  // column 2.
  static std::string Description(const Session& s) { return ScreenView(s).Row(25).substr(0, 40); }
  // Sends key on a menu bar and waits for the prompt with label.
  static bool PromptKey(Session& s, const std::string& key, const std::string& label) {
    // The wait is skipped when the key could not be sent, so that failure does not first run into
    // a timeout.
    return s.SendKey(key) && WaitForPrompt(s, label);
  }
};

// What wine's console passes on as kelvor wrote it runs over both builds.
class MenuPosixTest : public MenuTest {};

INSTANTIATE_TEST_SUITE_P(HeightsAndBuilds, MenuTest, HeightsAndBuilds(), HeightBuildName);
// A suite derived from MenuTest does not inherit its instantiation. Without a line of its own,
// none of the MenuPosixTest cases would run.
INSTANTIATE_TEST_SUITE_P(Heights, MenuPosixTest, HeightsOfPosix(), HeightBuildName);

TEST_P(MenuTest, BarHighlightsTheCurrentWordWithItsDescription) {
  Session s;
  ScreenView v(s);
  ASSERT_TRUE(StartInMenu(s));
  EXPECT_EQ(v.Bar(), kMainBar);
  EXPECT_EQ(Highlighted(s), "Add");
  EXPECT_EQ(Description(s), " Add selected file(s) to archive        ");
  EXPECT_EQ(v.CursorRow(), 24);
  EXPECT_EQ(s.CursorCol(), 2);
  EXPECT_NE(v.Row(25).find("TAB toggles to file window"), std::string::npos);
  // The steps build on each other, each starting from the word the last one left. Five Rights lead
  // from Add to Quit, the sixth wraps to Add and Left wraps back to Quit; the letters then jump
  // straight to their word.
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
    // The cursor goes to the word current next.
    ASSERT_TRUE(MenuKey(s, step.key, kMainBar, step.word)) << step.key;
    EXPECT_EQ(Highlighted(s), step.word) << step.key;
    std::string d = std::string(" ") + step.description;
    // The padding proves that a shorter text wipes out a longer one: " Quit KELVOR" is 12
    // characters, so 28 blanks must follow. A description of more than 39 characters would make
    // the unsigned subtraction wrap around.
    EXPECT_EQ(Description(s), d + std::string(40 - d.size(), ' ')) << step.key;
  }
}

TEST_P(MenuPosixTest, KeysThatSelectNothingRingTheBell) {
  Session s;
  ASSERT_TRUE(StartInMenu(s));
  // Bells are counted over the whole session, so the expected total starts from the present count
  // and rises by one per key.
  int bells = s.Bells();
  // One at a time: whatever a key drew has come before the next key's bell.
  for (const char* key : {"s", "r", "x", "Space", "Up", "Down", "Home", "End", "F1"}) {
    s.SendKey(key);
    ASSERT_TRUE(WaitForBells(s, ++bells)) << key;
  }
  EXPECT_EQ(Highlighted(s), "Add");
  // And after the last one: Right still starts from Add.
  ASSERT_TRUE(MenuKey(s, "Right", kMainBar, "Extract"));
  EXPECT_EQ(Highlighted(s), "Extract");
}

TEST_P(MenuTest, QHighlightsQuitAndEnterEndsTheProgram) {
  Session s;
  ASSERT_TRUE(StartInMenu(s));
  ASSERT_TRUE(MenuKey(s, "q", kMainBar, "Quit"));
  EXPECT_EQ(Highlighted(s), "Quit");
  // The letter only moves the highlight; the program must still be running until ENTER.
  EXPECT_FALSE(s.Exited());
  s.SendKey("Enter");
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(Stdout(), kClosing);
}

TEST_P(MenuTest, SubmenusOpenOnEnterAndEscReturnsWithTheSameWord) {
  struct Case {
    const char* select;
    const char* bar;
    const char* word;
    const char* second;
  } cases[] = {
      {"a", kAddBar, "Add", "Store"},
      {"e", kExtractBar, "Extract", "Xtract"},
      {"c", kCopyBar, "Copy", "Move"},
  };
  Session s;
  ScreenView v(s);
  ASSERT_TRUE(StartInMenu(s));
  for (const Case& c : cases) {
    ASSERT_TRUE(MenuKey(s, c.select, kMainBar, c.word));
    // A submenu's first word is the same as the main menu's word, so only the bar text tells that
    // the submenu has opened.
    ASSERT_TRUE(MenuKey(s, "Enter", c.bar, c.word));
    EXPECT_EQ(v.Bar(), c.bar);
    EXPECT_EQ(Highlighted(s), c.word);
    ASSERT_TRUE(MenuKey(s, "Right", c.bar, c.second));
    ASSERT_TRUE(MenuKey(s, "Right", c.bar, "Return"));
    EXPECT_EQ(Highlighted(s), "Return");
    EXPECT_EQ(Description(s).substr(0, 20), " Return to main menu");
    ASSERT_TRUE(MenuKey(s, "Right", c.bar, c.word));
    EXPECT_EQ(Highlighted(s), c.word) << "Right on Return wraps to the first word";
    ASSERT_TRUE(MenuKey(s, "Left", c.bar, "Return"));
    EXPECT_EQ(Highlighted(s), "Return");
    // Esc is pressed on Return, not on the first word, which shows that the main menu restores its
    // own word whatever was current in the submenu.
    ASSERT_TRUE(MenuKey(s, "Esc", kMainBar, c.word));
    EXPECT_EQ(v.Bar(), kMainBar);
    EXPECT_EQ(Highlighted(s), c.word);
  }
  // ENTER on Return leaves too.
  ASSERT_TRUE(MenuKey(s, "a", kMainBar, "Add"));
  ASSERT_TRUE(MenuKey(s, "Enter", kAddBar, "Add"));
  // On a submenu r selects Return, while on the main bar the same key only rings the bell.
  ASSERT_TRUE(MenuKey(s, "r", kAddBar, "Return"));
  ASSERT_TRUE(MenuKey(s, "Enter", kMainBar, "Add"));
  EXPECT_EQ(Highlighted(s), "Add");
  EXPECT_EQ(v.Bar(), kMainBar);
}

TEST_P(MenuTest, TabGoesToTheFilesAndBackToTheSameMenuAndWord) {
  Session s;
  ScreenView v(s);
  ASSERT_TRUE(StartInMenu(s));
  ASSERT_TRUE(MenuKey(s, "c", kMainBar, "Copy"));
  ASSERT_TRUE(MenuKey(s, "Enter", kCopyBar, "Copy"));
  ASSERT_TRUE(MenuKey(s, "m", kCopyBar, "Move"));
  s.SendKey("Tab");
  ASSERT_TRUE(WaitForGrid(s));
  EXPECT_NE(v.Row(24).find("SPACE selects/deselects file"), std::string::npos);
  EXPECT_EQ(Highlighted(s), "Move") << "the bar keeps its highlight meanwhile";
  EXPECT_EQ(v.Fg(3, 1), 15) << "the window starts on its first cell";
  EXPECT_EQ(v.CursorRow(), 3);
  ASSERT_TRUE(MenuKey(s, "Tab", kCopyBar, "Move"));
  EXPECT_EQ(v.Bar(), kCopyBar);
  EXPECT_EQ(Highlighted(s), "Move");
  EXPECT_EQ(v.Fg(3, 1), PlainFg());
}

TEST_P(MenuPosixTest, PromptsShowTheirLabelAndCursorShapes) {
  struct Case {
    const char* command;
    const char* label;
  } cases[] = {
      {"Add", "Enter archive name:                 "},
      {"Store", "Enter archive name:                 "},
      {"Extract", "Enter directory name:               "},
      {"Xtract", "Enter directory name:               "},
      {"Copy", "Enter directory name:               "},
      {"Move", "Enter directory name:               "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Session s;
    ScreenView v(s);
    ASSERT_TRUE(StartInMenu(s));
    ASSERT_TRUE(OpenCommand(s, c.command));
    ASSERT_TRUE(WaitForPrompt(s, c.label));
    // The 37 columns are a blank and the 36-character label. The label's trailing blanks are
    // compared too, so remains of the menu bar would fail here.
    EXPECT_EQ(v.Row(24).substr(0, 37), std::string(" ") + c.label);
    EXPECT_EQ(v.Row(25).substr(0, 40), std::string(40, ' '));
    EXPECT_NE(v.Row(24).find("ESCAPE aborts entry, ENTER ends entry"), std::string::npos);
    EXPECT_EQ(v.CursorRow(), 25);
    EXPECT_EQ(s.CursorCol(), 2);
    EXPECT_EQ(s.CursorShape(), 2) << "underline while inserting";
    s.SendKey("Ins");
    // Waiting for any change and then checking the value makes a wrong shape fail with its number
    // instead of a timeout.
    ASSERT_TRUE(s.WaitUntil([&] { return s.CursorShape() != 2; }, "another cursor shape"));
    EXPECT_EQ(s.CursorShape(), 1) << "block while overwriting";
    s.SendKey("Ins");
    ASSERT_TRUE(s.WaitUntil([&] { return s.CursorShape() != 1; }, "another cursor shape"));
    EXPECT_EQ(s.CursorShape(), 2);
  }
}

TEST_P(MenuTest, EscAtThePromptReturnsToTheSubmenuAndTypedKeysShow) {
  Session s;
  ScreenView v(s);
  ASSERT_TRUE(StartInMenu(s));
  ASSERT_TRUE(OpenCommand(s, "Store"));
  s.Send("BACK");
  // The field starts in column 2, so four typed letters leave the cursor in column 6.
  ASSERT_TRUE(WaitForCursor(s, 25, 6));
  EXPECT_EQ(v.Row(25).substr(0, 6), " BACK ");
  EXPECT_EQ(s.CursorCol(), 6);
  ASSERT_TRUE(MenuKey(s, "Esc", kAddBar, "Store"));
  EXPECT_EQ(v.Bar(), kAddBar);
  EXPECT_EQ(Highlighted(s), "Store");
  // The prompt opens again with an empty field.
  ASSERT_TRUE(PromptKey(s, "Enter", "Enter archive name:"));
  EXPECT_EQ(v.Row(25).substr(0, 34), std::string(34, ' '));
}

TEST_P(MenuTest, KeysTypedBeforeThePromptAreDropped) {
  Session s;
  ScreenView v(s);
  ASSERT_TRUE(StartInMenu(s));
  ASSERT_TRUE(MenuKey(s, "a", kMainBar, "Add"));
  ASSERT_TRUE(MenuKey(s, "Enter", kAddBar, "Add"));
  s.Send("\rjunk");  // ENTER on Add and keys in the same breath
  ASSERT_TRUE(WaitForPrompt(s, "Enter archive name:"));
  EXPECT_EQ(v.Row(24).substr(0, 20), " Enter archive name:");
  EXPECT_EQ(v.Row(25).substr(0, 34), std::string(34, ' '));
  EXPECT_EQ(s.CursorCol(), 2);
  // A key typed now is the field's first: nothing of the junk came later.
  s.Send("Z");
  // Column 3 is one past the field's first. A leftover character of the junk would push the cursor
  // further right.
  ASSERT_TRUE(WaitForCursor(s, 25, 3));
  EXPECT_EQ(v.Row(25).substr(0, 34), " Z" + std::string(32, ' '));
}

TEST_P(MenuTest, ListAndDelWithNothingMarkedShowTheNotice) {
  for (const char* word : {"l", "d"}) {
    SCOPED_TRACE(word);
    // Comparing the const char* directly would compare addresses, not text.
    const bool del = std::string(word) == "d";
    Session s;
    ScreenView v(s);
    ASSERT_TRUE(StartInMenu(s));
    ASSERT_TRUE(MenuKey(s, word, kMainBar, del ? "Del" : "List"));
    s.SendKey("Enter");
    if (del) {
      // Del asks before it looks at the marks, whereas List goes straight to the notice. Column 26
      // is the N of "(Y/N)".
      ASSERT_TRUE(WaitForCursor(s, 24, 26));
      EXPECT_EQ(v.Row(24).substr(0, 27), " Delete marked files? (Y/N)");
      EXPECT_EQ(v.Fg(24, 26), 15) << "N is the bright default";
      EXPECT_EQ(v.Fg(24, 2), PlainFg());
      EXPECT_EQ(s.CursorCol(), 26);
      EXPECT_NE(v.Row(24).find("\"No\" is default"), std::string::npos);
      s.SendKey("y");
    }
    ASSERT_TRUE(WaitForNotice(s, "No file(s) selected."));
    EXPECT_EQ(v.Row(24).substr(0, 40), " No file(s) selected.                   ");
    EXPECT_EQ(v.Row(25).substr(0, 40), " Press any key to continue              ");
    EXPECT_EQ(v.Fg(24, 2), 15);
    EXPECT_EQ(v.Fg(25, 2), PlainFg());
    // An extended key is one key press.
    ASSERT_TRUE(MenuKey(s, "Up", kMainBar, del ? "Del" : "List"));
    EXPECT_EQ(v.Bar(), kMainBar);
    EXPECT_EQ(Highlighted(s), del ? "Del" : "List");
    EXPECT_NE(v.Row(24).find("ENTER selects command, ESC Quits"), std::string::npos);
  }
}

TEST_P(MenuPosixTest, DelAnsweredNoDeletesNothingAndOtherKeysRing) {
  for (const char* answer : {"n", "N", "Enter", "Esc", "Left", "q"}) {
    SCOPED_TRACE(answer);
    Session s;
    ScreenView v(s);
    // The mark matters: with nothing marked, A.TXT would survive even a wrong yes. It shows in
    // column 15, 14 to the right of the cell's start.
    ASSERT_TRUE(KelvorBuildTest::StartInMenu(s, {"A.TXT", "B.TXT"}, {"Space"}));  // A.TXT marked
    ASSERT_EQ(v.Char(3, 15), U'←');
    ASSERT_TRUE(OpenCommand(s, "Del"));  // on the question's N
    // Counted once the question is up, so that only the answer can add a bell.
    int bells = s.Bells();
    ASSERT_TRUE(MenuKey(s, answer, kMainBar, "Del"));
    bool rings = std::string(answer) == "Left" || std::string(answer) == "q";
    EXPECT_EQ(s.Bells(), bells + (rings ? 1 : 0));
    EXPECT_EQ(v.Bar(), kMainBar);
    EXPECT_EQ(Highlighted(s), "Del");
    EXPECT_EQ(ReadFile(Path("A.TXT")), "x");
  }
}

TEST_P(MenuPosixTest, FewBytesPerKeyInTheBarAndAtThePrompt) {
  Session s;
  ASSERT_TRUE(StartInMenu(s));
  size_t before = s.OutputSize();
  ASSERT_TRUE(MenuKey(s, "Right", kMainBar, "Extract"));
  // The size is read after the wait, since before it the key's output might not have arrived.
  size_t right = s.OutputSize() - before;
  EXPECT_LE(right, 96u) << "Right in the menu bar";
  ASSERT_TRUE(MenuKey(s, "Left", kMainBar, "Add"));
  ASSERT_TRUE(MenuKey(s, "Enter", kAddBar, "Add"));
  ASSERT_TRUE(PromptKey(s, "Enter", "Enter archive name:"));
  before = s.OutputSize();
  s.SendKey("k");
  ASSERT_TRUE(WaitForCursor(s, 25, 3));
  size_t typed = s.OutputSize() - before;
  EXPECT_LE(typed, 16u) << "a typed character";
  // The measured sizes go into the test report, so growth shows before a limit is reached. As the
  // limits use EXPECT, they are recorded even when one is exceeded.
  RecordProperty("bytes_right", static_cast<int>(right));
  RecordProperty("bytes_typed", static_cast<int>(typed));
}

}  // namespace
}  // namespace e2e
