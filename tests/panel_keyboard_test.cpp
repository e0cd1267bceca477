// Keyboard and focus: key preview, the window's shortcuts, the box's keys, and
// the clicks that put the focus into the box, on the real window.
#include "tests/support/panel_fixture.h"
#include "tests/support/process_ending.h"

namespace {

// Runs each test on the real window from PanelTest; SetUp calls SndEnabled(-1) and then drains the
// tone record, so every expectation on tones.Take() sees only calls the test itself caused.
class KeyboardTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    panel->SndEnabled(-1);
    tones.Take();
  }
  // Lives for the whole test; the Esc test expects the close to come out of the handlers as a
  // thrown ProcessEnded.
  CatchProcessEnding ending;
  // Focuses a control outside the box and waits, since the focus may land only after events run;
  // typed keys then meet the window-level handling.
  void FocusStepButton() {
    panel->cHzUp[1]->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return panel->cHzUp[1]->HasFocus(); }));
  }
  // Lets whatever the keys set going run its course.
  void Settle() { Idle(20); }
};

TEST_F(KeyboardTest, TheWindowOpensWithTheFocusOnTheToggleAndKeyPreviewOn) {
  EXPECT_TRUE(panel->ckOut.HasFocus());
  EXPECT_TRUE(panel->form.KeyPreview());
}

// Typing from outside the box moves the focus into it, turns key preview off, shows the editing
// background and stops Timer1 until Return confirms the number.
TEST_F(KeyboardTest, DigitsTypedAnywhereStartANewFrequencyAndEnterConfirmsIt) {
  FocusStepButton();
  Type("440");
  Settle();
  EXPECT_TRUE(panel->tFreq.HasFocus());
  EXPECT_FALSE(panel->form.KeyPreview());
  EXPECT_EQ(panel->tFreq.Text(), "440");
  EXPECT_EQ(DisplayBack(), Editing.displayBack);
  EXPECT_FALSE(panel->Timer1.Enabled());
  Key(Qt::Key_Return);
  EXPECT_EQ(panel->tFreq.Text(), "440");
  EXPECT_EQ(DisplayBack(), Standby.displayBack);
  EXPECT_TRUE(panel->Timer1.Enabled());
}

// The typed 5 is below the lowest frequency, so Enter stores 10 with the caret after its two
// digits.
TEST_F(KeyboardTest, EnterWithTheToggleOnRestartsTheToneTwice) {
  panel->ckOut.SetValue(1);
  panel->tFreq.SetFocus();
  Type("5");
  // The poll, running again once Enter has switched it back on, must find
  // nothing to restart, or a tick that comes early would add to the calls.
  panel->LastFreq = 10;
  tones.Take();
  Key(Qt::Key_Enter);
  EXPECT_EQ(panel->tFreq.Text(), "10");
  EXPECT_EQ(panel->tFreq.CaretPosition(), 2);
  EXPECT_EQ(tones.Take(), (std::vector<std::string>{"stop", "play 10", "stop", "play 10"}));
}

TEST_F(KeyboardTest, LeavingTheBoxForAStepButtonConfirmsTheFrequencyFirst) {
  FocusStepButton();
  Type("5");
  Settle();
  Click(*panel->cHzUp[0]);
  EXPECT_EQ(panel->tFreq.Text(), "11");  // ChkFreq made it 10 before the step
  // Key preview comes back once the focus has left the box.
  EXPECT_TRUE(panel->form.KeyPreview());
}

// Keys that reach the window back to back, all of them waiting in the queue
// before the first is handled, as from a fast typist or xdotool.
struct QueuedTyping {
  const char* name;
  bool fromToggle;     // else from a step button
  const char* keys;    // digits, '\b' for Backspace; Return follows
  const char* stored;  // the box after Return
};

// Each row starts from 1000: a digit starts a new number, a Backspace trims the last digit and an
// emptied box is stored as 10, so "\b\b7" goes 1000, 100, 10, 107 and "5\b" gives 10.
const QueuedTyping kQueuedTyping[] = {
    {"four digits", true, "5094", "5094"},
    {"five digits", false, "13315", "13315"},
    {"a repeated digit", true, "21522", "21522"},
    {"three digits", false, "440", "440"},
    {"the lowest", true, "10", "10"},
    {"the highest", false, "32767", "32767"},
    {"zeros after the first", true, "1000", "1000"},
    {"rising", false, "12345", "12345"},
    {"falling", true, "987", "987"},
    {"two digits", false, "60", "60"},
    {"round", true, "30000", "30000"},
    {"power of two", false, "16384", "16384"},
    {"odd digits", true, "13579", "13579"},
    {"even digits", false, "24680", "24680"},
    {"alternating", true, "31313", "31313"},
    {"same digit", false, "777", "777"},
    {"pairs", true, "1212", "1212"},
    {"a sample rate", false, "11025", "11025"},
    {"another", true, "4410", "4410"},
    {"twenty thousand", false, "20000", "20000"},
    {"a Backspace alone", true, "\b", "100"},
    {"a Backspace then a digit", false, "\b5", "1005"},
    {"two Backspaces then a digit", true, "\b\b7", "107"},
    {"a digit then a Backspace", false, "5\b", "10"},
};

TEST_F(KeyboardTest, KeysAlreadyWaitingInTheQueueKeepTheirOrder) {
  for (const QueuedTyping& row : kQueuedTyping) {
    SCOPED_TRACE(row.name);
    if (row.fromToggle) {
      panel->ckOut.SetFocus();
      ASSERT_TRUE(WaitFor([&] { return panel->ckOut.HasFocus(); }));
    } else {
      FocusStepButton();
    }
    panel->tFreq.SetText("1000");
    ASSERT_TRUE(panel->form.KeyPreview());
    const std::string keys = std::string(row.keys) + "\r";
    for (char c : keys) {
      // Any character that is neither a digit nor '\b', here only the appended \r, stays Return.
      Qt::Key key = Qt::Key_Return;
      if (c == '\b') key = Qt::Key_Backspace;
      if (c >= '0' && c <= '9') key = static_cast<Qt::Key>(Qt::Key_0 + (c - '0'));
      const QString text(QChar::fromLatin1(c));
      // Posted rather than sent, press and release both, so a row's events all wait in the queue
      // before Settle lets the first be handled.
      QCoreApplication::postEvent(Window(), new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
      QCoreApplication::postEvent(Window(), new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    }
    Settle();
    EXPECT_EQ(panel->tFreq.Text(), row.stored);
    EXPECT_TRUE(panel->tFreq.HasFocus());
  }
}

// No key event surrounds this call, so the test waits for the 7 to arrive and then checks it
// arrived exactly once.
TEST_F(KeyboardTest, TheWindowsHandlerCalledOutsideAKeyEventStillHandsOnTheDigit) {
  FocusStepButton();
  std::int16_t code = '7';
  panel->Form_KeyPress(code);  // nobody delivers the digit at once: the event loop does
  EXPECT_TRUE(panel->tFreq.HasFocus());
  ASSERT_TRUE(WaitFor([&] { return panel->tFreq.Text() == "7"; })) << panel->tFreq.Text();
  Settle();
  EXPECT_EQ(panel->tFreq.Text(), "7") << "handed on once only";
}

TEST_F(KeyboardTest, BackspaceAnywhereDeletesTheLastDigit) {
  FocusStepButton();
  Key(Qt::Key_Backspace);
  Settle();
  EXPECT_EQ(panel->tFreq.Text(), "100");
  EXPECT_EQ(DisplayBack(), Editing.displayBack);
}

// Both cases of the letter toggle output from a step button; the space goes to the focused scroll
// bar and changes neither output nor the box.
TEST_F(KeyboardTest, TheLetterOSwitchesOutputAndASpaceDoesNothingAtWindowLevel) {
  FocusStepButton();
  Type("o");
  EXPECT_EQ(panel->ckOut.Value(), 1);
  EXPECT_EQ(DisplayBack(), Sounding.displayBack);
  Type("O");
  EXPECT_EQ(panel->ckOut.Value(), 0);
  panel->hsHz.SetFocus();
  Type(" ");
  EXPECT_EQ(panel->ckOut.Value(), 0);
  EXPECT_EQ(panel->tFreq.Text(), "1000");
}

TEST_F(KeyboardTest, AltOTogglesAtOnce) {
  Key(Qt::Key_O, Qt::AltModifier);
  EXPECT_EQ(panel->ckOut.Value(), 1);
  Key(Qt::Key_O, Qt::AltModifier);
  EXPECT_EQ(panel->ckOut.Value(), 0);
}

// Esc in either the window's or the box's handler throws ProcessEnded; code is set to 27 again
// before the second call, whatever the first call left in it.
TEST_F(KeyboardTest, EscClosesTheWindowFromAnywhere) {
  std::int16_t code = 27;
  EXPECT_THROW(panel->Form_KeyPress(code), ProcessEnded);
  code = 27;
  EXPECT_THROW(panel->tFreq_KeyPress(code), ProcessEnded);
  EXPECT_EQ(DisplayBack(), Standby.displayBack) << "nothing after the close ran";
}

// With output on, Ctrl+C in the box stops the tone and shows editing, while Delete edits the text
// yet keeps it sounding and lets the poll play the new value.
TEST_F(KeyboardTest, EveryOtherCharacterKeyInTheBoxWithdrawsOutputButDeleteDoesNot) {
  panel->ckOut.SetValue(1);
  // Waits until the poll has taken 1000, so its calls are not counted with Ctrl+C's.
  ASSERT_TRUE(WaitFor([&] { return panel->LastFreq == 1000; }));
  panel->tFreq.SetFocus();
  panel->tFreq.SetCaret(4);
  tones.Take();
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(DisplayBack(), Editing.displayBack);
  EXPECT_EQ(tones.Take(), (std::vector<std::string>{"stop"}));
  Key(Qt::Key_Return);
  panel->tFreq.SetCaret(0);
  tones.Take();
  Key(Qt::Key_Delete);
  EXPECT_EQ(panel->tFreq.Text(), "0");  // 1000 without its first digit, leading zeros gone
  EXPECT_EQ(DisplayBack(), Sounding.displayBack);
  ASSERT_TRUE(WaitFor([&] { return !tones.calls.empty(); }));
  EXPECT_EQ(tones.Take(), (std::vector<std::string>{"stop", "play 0"}));  // the poll follows at once
}

// The sixth character is refused but the background still turns to editing; a space typed in the
// box does not toggle output.
TEST_F(KeyboardTest, ASixthCharacterIsRefusedButStillShowsEditing) {
  panel->tFreq.SetText("12345");
  panel->tFreq.SetFocus();
  panel->tFreq.SetCaret(5);
  Type("6");
  EXPECT_EQ(panel->tFreq.Text(), "12345");
  EXPECT_EQ(DisplayBack(), Editing.displayBack);
  Type(" ");
  EXPECT_EQ(panel->ckOut.Value(), 0);
}

// The label and the display each take the focus to the box with its text selected, so the typed 7
// replaces 1000; Return confirms before the next target.
TEST_F(KeyboardTest, ClickingTheUnitOrTheDisplayPutsTheFocusInTheBoxWithAllSelected) {
  for (Control* target : {static_cast<Control*>(&panel->lHz), static_cast<Control*>(&panel->PicFreq)}) {
    FocusStepButton();
    QTest::mouseClick(target->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_TRUE(panel->tFreq.HasFocus());
    Type("7");
    EXPECT_EQ(panel->tFreq.Text(), "7");
    Key(Qt::Key_Return);
  }
}

TEST_F(KeyboardTest, LeavingAnEmptyBoxGives10) {
  panel->tFreq.SetFocus();
  Key(Qt::Key_Backspace);  // the whole text is selected on entry
  EXPECT_EQ(panel->tFreq.Text(), "");
  panel->ckOut.SetFocus();
  EXPECT_EQ(panel->tFreq.Text(), "10");
  EXPECT_TRUE(panel->form.KeyPreview());
}

}  // namespace

namespace {

// The focus starts on the toggle, so the first Tab reaches the scroll bar; step buttons follow
// from index 4 down, each up button before its down button, and the toggle ends the cycle.
TEST_F(KeyboardTest, TabVisitsTheControlsInTheDesignedOrder) {
  std::vector<Control*> order{&panel->hsHz, &panel->tFreq};
  for (int i = 4; i >= 0; --i) {
    order.push_back(panel->cHzUp[i].get());
    order.push_back(panel->cHzDn[i].get());
  }
  order.push_back(&panel->ckOut);
  for (Control* next : order) {
    Key(Qt::Key_Tab);
    EXPECT_TRUE(next->HasFocus());
  }
}

}  // namespace
