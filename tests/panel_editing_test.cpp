// Editing the frequency: the change filter, ChkFreq, the step buttons and the
// scroll bar, on the real window.
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>

#include "tests/support/panel_fixture.h"

namespace {

class EditingTest : public PanelTest {
 protected:
  // The box with the focus, holding `text` with the caret at `caret`.
  void EditBox(const char* text, int caret) {
    panel->tFreq.SetText(text);
    panel->tFreq.SetFocus();
    // Focus arrives through the event loop, so the caret is set only once the box holds it.
    ASSERT_TRUE(WaitFor([&] { return panel->tFreq.HasFocus(); }));
    panel->tFreq.SetCaret(caret);
    // Beeps from setting up are discarded, so each case counts only the beeps of its own keys.
    beeps = 0;
  }
};

// One typing case: the start text and caret, the keys, the expected text and caret, the beeps, and
// how often the toggle flips.
struct Typed {
  const char* name;
  const char* text;
  int caret;      // -1: the whole text selected
  const char* keys;
  const char* result;
  int resultCaret;
  int beeps;
  int toggleFlips;
};

TEST_F(EditingTest, TheChangeFilterKeepsDigitsAndTogglesOnSpaceAndO) {
  const Typed cases[] = {
      {"a letter is dropped with a beep", "1000", 4, "x", "1000", 4, 1, 0},
      {"a letter over the selection empties to 0", "1000", -1, "x", "0", 0, 1, 0},
      {"a leading zero is dropped", "100", 0, "0", "100", 1, 0, 0},
      {"no clamping while typing", "", 0, "40000", "40000", 5, 0, 0},
      {"a digit into an empty box", "", 0, "5", "5", 1, 0, 0},
      {"a space flips the toggle", "1000", 4, " ", "1000", 4, 0, 1},
      {"an o inside the number flips it too", "1000", 2, "o", "1000", 3, 0, 1},  // ChkFreq sees 10o00
      {"an o after a low number", "5", 1, "o", "5", 1, 0, 1},
      {"a capital O after 0", "0", 1, "O", "0", 1, 0, 1},
      {"two spaces flip twice", "12", 2, "  ", "12", 2, 0, 2},
  };
  for (const Typed& c : cases) {
    SCOPED_TRACE(c.name);
    EditBox(c.text, c.caret < 0 ? 0 : c.caret);
    // The whole text is selected, so the typed key replaces it.
    if (c.caret < 0) panel->tFreq.Select(0, static_cast<int>(std::string(c.text).size()));
    const int toggle = panel->ckOut.Value();
    Type(c.keys);
    EXPECT_EQ(panel->tFreq.Text(), c.result);
    EXPECT_EQ(panel->tFreq.CaretPosition(), c.resultCaret);
    EXPECT_EQ(beeps, c.beeps);
    // Only the parity of the flips shows: two spaces flip twice and expect the original value.
    EXPECT_EQ(panel->ckOut.Value(), toggle ^ (c.toggleFlips % 2));
  }
}

TEST_F(EditingTest, DeletingEveryDigitLeavesTheBoxEmptyWithoutABeep) {
  EditBox("42", 2);
  // Unlike a letter over a selection, which leaves "0", deleting every digit leaves the box empty.
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(panel->tFreq.Text(), "");
  EXPECT_EQ(beeps, 0);
}

TEST_F(EditingTest, APasteKeepsItsDigitsAndBeepsForTheRest) {
  EditBox("", 0);
  QGuiApplication::clipboard()->setText("12ab");
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(panel->tFreq.Text(), "12");
  EXPECT_EQ(panel->tFreq.CaretPosition(), 2);
  // One beep for each dropped letter, the caret after the two digits kept.
  EXPECT_EQ(beeps, 2);
}

// Text that reaches the box by no key is typing too: while the tone sounds,
// it withdraws output and turns the display red, only its digits get in, and
// Enter brings the number into range and plays it.
TEST_F(EditingTest, TextPutInWithoutAKeyIsTypedText) {
  auto* box = static_cast<QLineEdit*>(panel->tFreq.Widget());
  struct Road {
    const char* name;
    std::function<void()> put;  // puts "5x" into the empty box
  };
  const Road roads[] = {
      {"the box's own menu",
       [&] {
         QMenu* menu = RightClick(panel->tFreq);
         ASSERT_NE(menu, nullptr);
         for (QAction* action : menu->actions())
           if (action->text().remove('&').startsWith("Paste")) action->trigger();
         CloseMenu();
       }},
      {"a drop",
       [&] {
         QMimeData text;
         text.setText("5x");
         const QPointF at(box->width() / 2.0, box->height() / 2.0);
         QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(box, &enter);
         QDropEvent drop(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(box, &drop);
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    EditBox("", 0);
    panel->ckOut.SetValue(1);
    // Output is set up sounding, then the recorded engine calls are cleared, so only the calls the
    // text causes are compared.
    panel->SndEnabled(-1);
    ASSERT_EQ(DisplayBack(), Sounding.displayBack);
    tones.Take();
    QGuiApplication::clipboard()->setText("5x");
    road.put();
    EXPECT_EQ(panel->tFreq.Text(), "5");
    EXPECT_EQ(beeps, 1) << "the letter is dropped with a beep";
    EXPECT_EQ(DisplayBack(), Editing.displayBack);
    EXPECT_EQ(tones.Take(), (std::vector<std::string>{"stop"})) << "nothing plays the text";
    // Lets the poll timer run for 50 ms; it must not play the text still being typed.
    Idle(50);
    EXPECT_TRUE(tones.Take().empty()) << "the poll plays nothing while the text is typed";
    Key(Qt::Key_Return);
    // Enter clamps 5 up to 10, the bottom of the range.
    EXPECT_EQ(panel->tFreq.Text(), "10");
    EXPECT_EQ(DisplayBack(), Sounding.displayBack);
  }
}

TEST_F(EditingTest, AToggleCharacterConfirmsAndSwitchesOutputWithTheEngineCallsInTheirRequiredOrder) {
  panel->SndEnabled(-1);
  EditBox("1000", 2);
  tones.Take();
  Type("o");
  // The key withdraws output; ChkFreq enables it at 10 with the toggle still
  // off; the flip then switches on at what the box holds at that moment, 10.
  // The final text is 1000 again, which the poll then plays.
  EXPECT_EQ(panel->ckOut.Value(), 1);
  EXPECT_EQ(panel->tFreq.Text(), "1000");
  // The last play comes from the poll timer, so the test waits until all six calls are recorded.
  ASSERT_TRUE(WaitFor([&] { return tones.calls.size() >= 6; }));
  EXPECT_EQ(tones.Take(), (std::vector<std::string>{"stop", "stop", "stop", "play 10", "stop", "play 1000"}));
  EXPECT_EQ(panel->PicFreq.BackColour(), Sounding.displayBack);
}

TEST_F(EditingTest, ChkFreqClampsRoundsAndEnablesOutput) {
  const std::pair<const char*, const char*> cases[] = {
      {"5", "10"}, {"", "10"}, {"0", "10"}, {"40000", "32767"}, {"99999", "32767"}, {"440", "440"}};
  for (auto [text, result] : cases) {
    panel->tFreq.SetText(text);
    panel->SndEnabled(0);
    panel->ChkFreq();
    EXPECT_EQ(panel->tFreq.Text(), result) << text;
    EXPECT_EQ(panel->tFreq.CaretPosition(), static_cast<int>(std::string(result).size()));
    EXPECT_TRUE(panel->Timer1.Enabled());
    EXPECT_EQ(panel->PicFreq.BackColour(), Standby.displayBack);
  }
}

TEST_F(EditingTest, StepButtonsWrapToTheOtherEndOfTheRange) {
  struct Step {
    const char* name;
    const char* text;
    bool up;
    int index;
    const char* result;
  };
  // Each button steps by 10 to the power of its index; a result above 32767 wraps to 10, below 10
  // to 32767, and one landing exactly on a bound stays: 22767 + 10000 is 32767, 11 - 1 is 10,
  // 10000 - 10000 is 0 and wraps.
  const Step cases[] = {
      {"a plain step up", "1000", true, 2, "1100"},
      {"one past the top wraps to the bottom", "32767", true, 0, "10"},
      {"far past the top wraps to the bottom", "30000", true, 4, "10"},
      {"exactly onto the top stays", "22767", true, 4, "32767"},
      {"one below the bottom wraps to the top", "10", false, 0, "32767"},
      {"a few below the bottom wraps to the top", "15", false, 1, "32767"},
      {"down to 0 wraps to the top", "10000", false, 4, "32767"},
      {"far below the bottom wraps to the top", "1000", false, 3, "32767"},
      {"exactly onto the bottom stays", "11", false, 0, "10"},
  };
  for (const Step& c : cases) {
    panel->tFreq.SetText(c.text);
    Click(c.up ? *panel->cHzUp[c.index] : *panel->cHzDn[c.index]);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(panel->tFreq.Text(), c.result);
    EXPECT_EQ(std::to_string(panel->hsHz.Value()), c.result);
    int step = 1;  // the button's step: 10 to the power of its index
    for (int i = 0; i < c.index; ++i) step *= 10;
    // The bar's large change takes the step of the last button clicked.
    EXPECT_EQ(panel->hsHz.LargeChange(), step);
    EXPECT_EQ(panel->tFreq.CaretPosition(), 0);
  }
}

TEST_F(EditingTest, AStepToWhatTheScrollBarHoldsStillWritesTheBox) {
  Click(*panel->cHzUp[2]);  // 1100, and the bar holds 1100
  panel->tFreq.SetText("1000");  // typed since
  // The step is computed from the box: 1000 + 100 gives 1100, not 1200 from the bar, and the box
  // must be written even though the bar's value does not change.
  Click(*panel->cHzUp[2]);
  EXPECT_EQ(panel->tFreq.Text(), "1100");
  EXPECT_EQ(panel->hsHz.Value(), 1100);
}

TEST_F(EditingTest, TheScrollBarWritesItsValueAndTheLargeChangeFollowsTheLastStep) {
  panel->hsHz.SetValue(440);
  EXPECT_EQ(panel->tFreq.Text(), "440");
  Click(*panel->cHzUp[3]);
  EXPECT_EQ(panel->hsHz.LargeChange(), 1000);
  // The bar stops at its maximum, and the box shows 32767.
  panel->hsHz.SetValue(99999);  // the bar stops at its end
  EXPECT_EQ(panel->tFreq.Text(), "32767");
}

}  // namespace

namespace {

TEST_F(EditingTest, ScrollBarArrowsStepByOneAndTheTrackByTheLargeChange) {
  panel->hsHz.SetValue(1000);
  QWidget* bar = panel->hsHz.Widget();
  const int middle = bar->height() / 2;
  // 3 pixels from the right edge hits the arrow, adding 1; 25 pixels in hits the track right of
  // the thumb, adding the large change, here 100 (1001 to 1101).
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() - 3, middle));  // right arrow
  EXPECT_EQ(panel->tFreq.Text(), "1001");
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() - 25, middle));  // track, right of the thumb
  EXPECT_EQ(panel->tFreq.Text(), "1101");
  EXPECT_TRUE(panel->hsHz.HasFocus()) << "clicking the bar takes the focus";
}

}  // namespace
