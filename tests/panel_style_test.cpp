// The level, channels and waveform in the real window: the function keys and
// the context menu reach every setting, a change is played at once, and the
// window shows a style that is not the default without moving, resizing or
// recolouring anything else.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <algorithm>
#include <map>
#include <optional>

#include "tests/support/panel_fixture.h"

namespace {

using Calls = std::vector<std::string>;

// Strips '&' access-key marks so captions compare as shown text, for submenu and choice names
// alike.
std::string Plain(const QString& text) { return QString(text).remove('&').toStdString(); }

// Like the keyboard fixture, SetUp calls SndEnabled(-1) and drains the tone record so each test
// sees only its own calls.
class StyleTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    panel->SndEnabled(-1);
    tones.Take();
  }
  // Clicks the toggle, waits for the poll to reach 1000 and drains the resulting calls; the comma
  // expression discards Take's result and yields true, so false means only that the wait timed
  // out.
  bool SoundingAt1000() {
    Click(panel->ckOut);
    return WaitFor([&] { return panel->LastFreq == 1000; }) && (tones.Take(), true);
  }

  // The choices of a submenu of ours, by caption, with their marks.
  static std::map<std::string, QAction*> Choices(QMenu* menu, const std::string& submenu) {
    // Only top-level entries carrying a submenu are matched; an absent submenu gives an empty map,
    // and a repeated caption keeps its last action.
    std::map<std::string, QAction*> choices;
    for (QAction* action : menu->actions())
      if (action->menu() != nullptr && Plain(action->text()) == submenu)
        for (QAction* choice : action->menu()->actions()) choices[Plain(choice->text())] = choice;
    return choices;
  }
  // Opens the menu on the toggle and picks a choice, as a click on it would.
  void Choose(const std::string& submenu, const std::string& choice) {
    // Fails the test if the menu does not open or lacks the choice; trigger() runs the action
    // directly, and CloseMenu follows so the next call opens a fresh menu.
    QMenu* menu = RightClick(panel->ckOut);
    ASSERT_NE(menu, nullptr);
    const auto choices = Choices(menu, submenu);
    ASSERT_TRUE(choices.count(choice)) << submenu << " has no " << choice;
    choices.at(choice)->trigger();
    CloseMenu();
  }
  // Lets queued events run after the key so the change reaches the engine and the label before the
  // caller checks.
  void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Key(key, mods);
    Idle(5);
  }
  // An empty string means the style strip is hidden, whatever caption it last held.
  std::string Shown() const { return panel->lStyle.Visible() ? panel->lStyle.Caption() : ""; }
  std::string WindowDescription() const {
    // Reads the description screen readers get for the window, or a marker when no accessibility
    // interface exists.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(panel->form.Widget());
    return face != nullptr ? face->text(QAccessible::Description).toStdString() : "(no interface)";
  }
};

// F5 lowers by 1 dB down to -60 and F6 raises by 1; Shift makes the step 10, so -60 goes to -50,
// -49, -59, then six Shift+F6 presses go -49, -39, -29, -19, -9 and stop at 0.
TEST_F(StyleTest, TheFunctionKeysReachEveryLevelModeAndWaveformWhereverTheFocusIs) {
  // In the frequency box too, which takes every key that types a character.
  panel->tFreq.SetFocus();
  ASSERT_TRUE(WaitFor([&] { return panel->tFreq.HasFocus(); }));
  const std::string text = panel->tFreq.Text();
  for (int db = -1; db >= -60; --db) {
    Press(Qt::Key_F5);
    ASSERT_EQ(panel->Style.levelDb, db);
  }
  Press(Qt::Key_F5);
  EXPECT_EQ(panel->Style.levelDb, -60) << "no level below -60 dB";
  Press(Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_EQ(panel->Style.levelDb, -50);
  Press(Qt::Key_F6);
  EXPECT_EQ(panel->Style.levelDb, -49);
  Press(Qt::Key_F5, Qt::ShiftModifier);
  EXPECT_EQ(panel->Style.levelDb, -59);
  for (int i = 0; i < 6; ++i) Press(Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_EQ(panel->Style.levelDb, 0) << "no level above 0 dB";

  // F7 cycles the channel modes from the default Quadrature, and Shift+F7 goes back one.
  for (const ChannelMode mode : {ChannelMode::InPhase, ChannelMode::LeftOnly, ChannelMode::RightOnly,
                                 ChannelMode::Quadrature}) {
    Press(Qt::Key_F7);
    EXPECT_EQ(panel->Style.channels, mode);
  }
  Press(Qt::Key_F7, Qt::ShiftModifier);
  EXPECT_EQ(panel->Style.channels, ChannelMode::RightOnly);
  // F8 steps the seven waveforms from Sine round to Sine; Shift+F8 goes backwards, Sine to Band to
  // Pink.
  for (const Waveform waveform : {Waveform::Square, Waveform::Triangle, Waveform::Sawtooth, Waveform::White,
                                  Waveform::Pink, Waveform::Band, Waveform::Sine}) {
    Press(Qt::Key_F8);
    EXPECT_EQ(panel->Style.waveform, waveform);
  }
  Press(Qt::Key_F8, Qt::ShiftModifier);
  EXPECT_EQ(panel->Style.waveform, Waveform::Band);
  Press(Qt::Key_F8, Qt::ShiftModifier);
  EXPECT_EQ(panel->Style.waveform, Waveform::Pink);
  Press(Qt::Key_F8);
  EXPECT_EQ(panel->Style.waveform, Waveform::Band);
  Press(Qt::Key_F8);
  EXPECT_EQ(panel->Style.waveform, Waveform::Sine);

  // Nothing of the frequency's editing saw the keys.
  EXPECT_EQ(panel->tFreq.Text(), text);
  EXPECT_EQ(beeps, 0);
  EXPECT_TRUE(panel->Timer1.Enabled()) << "output was not withdrawn as by typing";
  EXPECT_EQ(DisplayBack(), Standby.displayBack);
}

// With output off a change is passed on only as a style call; once sounding, the style call is
// followed by a restart, and the later poll adds nothing.
TEST_F(StyleTest, AChangeWhileSoundingIsPlayedAtOnceAndWhileOffOnlyHandedOn) {
  panel->cHzUp[0]->SetFocus();
  Press(Qt::Key_F8);
  EXPECT_EQ(tones.Take(), (Calls{"style 0 dB quadrature square"}));
  ASSERT_TRUE(SoundingAt1000());
  Press(Qt::Key_F5);
  EXPECT_EQ(tones.Take(), (Calls{"style -1 dB quadrature square", "stop", "play 1000"}));
  Idle(30);
  EXPECT_TRUE(tones.Take().empty()) << "the poll found nothing more to restart";
  // While the frequency is typed, output is withdrawn: the style waits.
  Type("5");
  tones.Take();
  // F7 from Quadrature gives in-phase; typing has withdrawn output, so no restart follows.
  Press(Qt::Key_F7);
  EXPECT_EQ(tones.Take(), (Calls{"style -1 dB in-phase square"}));
}

// The menu holds Level, Channels, Waveform and Sweep… at the top and checks the current choice in
// each; picking sets both the window's style and the engine's.
TEST_F(StyleTest, TheContextMenuListsEverySettingWithTheCurrentOnesCheckedAndSetsThem) {
  QMenu* menu = RightClick(panel->ckOut);
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> submenus;
  for (QAction* action : menu->actions()) submenus.push_back(Plain(action->text()));
  EXPECT_EQ(submenus, (std::vector<std::string>{"Level", "Channels", "Waveform", "Sweep\u2026"}));
  const auto checked = [&](const std::string& submenu) {
    std::vector<std::string> on;
    for (const auto& [caption, action] : Choices(menu, submenu))
      if (action->isChecked()) on.push_back(caption);
    return on;
  };
  EXPECT_EQ(checked("Level"), (std::vector<std::string>{"0 dB"}));
  EXPECT_EQ(checked("Channels"), (std::vector<std::string>{"Quadrature"}));
  EXPECT_EQ(checked("Waveform"), (std::vector<std::string>{"Sine"}));
  EXPECT_EQ(Choices(menu, "Channels").size(), 4u);
  EXPECT_EQ(Choices(menu, "Waveform").size(), 7u);
  CloseMenu();

  struct Pick {
    const char* submenu;
    const char* choice;
    ToneStyle after;
  };
  // Applied in order, each from the last: Quieter by 1 dB takes -20 to -21 and Louder by 1 dB
  // takes it back, while any other choice changes only its own part of the style.
  const Pick picks[] = {
      {"Level", "-20 dB", {-20, ChannelMode::Quadrature, Waveform::Sine}},
      {"Level", "Quieter by 1 dB", {-21, ChannelMode::Quadrature, Waveform::Sine}},
      {"Level", "Louder by 1 dB", {-20, ChannelMode::Quadrature, Waveform::Sine}},
      {"Level", "-60 dB", {-60, ChannelMode::Quadrature, Waveform::Sine}},
      {"Level", "0 dB", {0, ChannelMode::Quadrature, Waveform::Sine}},
      {"Channels", "In phase", {0, ChannelMode::InPhase, Waveform::Sine}},
      {"Channels", "Left only", {0, ChannelMode::LeftOnly, Waveform::Sine}},
      {"Channels", "Right only", {0, ChannelMode::RightOnly, Waveform::Sine}},
      {"Channels", "Quadrature", {0, ChannelMode::Quadrature, Waveform::Sine}},
      {"Waveform", "Square", {0, ChannelMode::Quadrature, Waveform::Square}},
      {"Waveform", "Triangle", {0, ChannelMode::Quadrature, Waveform::Triangle}},
      {"Waveform", "Sawtooth", {0, ChannelMode::Quadrature, Waveform::Sawtooth}},
      {"Waveform", "White noise", {0, ChannelMode::Quadrature, Waveform::White}},
      {"Waveform", "Pink noise", {0, ChannelMode::Quadrature, Waveform::Pink}},
      {"Waveform", "Band noise", {0, ChannelMode::Quadrature, Waveform::Band}},
      {"Waveform", "Sine", {0, ChannelMode::Quadrature, Waveform::Sine}},
  };
  for (const Pick& pick : picks) {
    SCOPED_TRACE(std::string(pick.submenu) + " " + pick.choice);
    Choose(pick.submenu, pick.choice);
    EXPECT_EQ(panel->Style, pick.after);
    // tones.style shows the change reached the engine, not only the window.
    EXPECT_EQ(tones.style, pick.after);
  }

  // A level the list does not hold joins it, checked.
  panel->SetStyle({-17, ChannelMode::Quadrature, Waveform::Sine});
  // Reopened so the level list reflects the style set above.
  menu = RightClick(panel->ckOut);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(checked("Level"), (std::vector<std::string>{"-17 dB"}));
}

// Every part but the box gives the menu with the seven waveforms, whether clicked at a chosen
// point or with at left empty.
TEST_F(StyleTest, TheMenuOpensOnEveryPartOfTheWindowButTheFrequencyBox) {
  // Points that no smaller control covers: the window's margin, the
  // display's corner below the unit, the frame's corner, and controls.
  struct Part {
    const char* name;
    Control* control;
    std::optional<QPoint> at;
  };
  // Corner points are computed from the widgets' current sizes, three pixels in.
  const QWidget* display = panel->PicFreq.Widget();
  const QWidget* frame = panel->fButtons.Widget();
  const Part parts[] = {{"window", &panel->form, QPoint(1, 1)},
                        {"display", &panel->PicFreq, QPoint(display->width() - 3, display->height() - 3)},
                        {"unit", &panel->lHz, std::nullopt},
                        {"frame", &panel->fButtons, QPoint(3, frame->height() - 3)},
                        {"toggle", &panel->ckOut, std::nullopt},
                        {"scroll bar", &panel->hsHz, std::nullopt},
                        {"up 1", panel->cHzUp[0].get(), std::nullopt},
                        {"down 10000", panel->cHzDn[4].get(), std::nullopt}};
  for (const Part& part : parts) {
    QMenu* menu = RightClick(*part.control, part.at);
    ASSERT_NE(menu, nullptr) << part.name;
    EXPECT_EQ(Choices(menu, "Waveform").size(), 7u) << part.name;
    CloseMenu();
  }
  // The box keeps its own editing menu.
  QMenu* menu = RightClick(panel->tFreq);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(Choices(menu, "Waveform").empty());
  bool editing = false;
  // The box's own menu is recognised by any action whose caption starts with Copy.
  for (QAction* action : menu->actions()) editing = editing || Plain(action->text()).starts_with("Copy");
  EXPECT_TRUE(editing) << "the box's menu";
}

// The keyboard's way to the menu: Shift+F10 opens, wherever the focus is,
// the menu a right click there opens (the box's own in the box).
TEST_F(StyleTest, ShiftF10OpensTheMenuOfWhereTheFocusIs) {
  // Each place is focused and waited for before Shift+F10, so the menu belongs to where the focus
  // really is; only the box gives a menu without waveform choices.
  struct Focus {
    const char* name;
    Control* control;
    bool ours;  // our menu, or the box's editing menu
  };
  const Focus places[] = {{"toggle", &panel->ckOut, true},
                          {"scroll bar", &panel->hsHz, true},
                          {"step button", panel->cHzUp[2].get(), true},
                          {"frequency box", &panel->tFreq, false}};
  for (const Focus& place : places) {
    SCOPED_TRACE(place.name);
    place.control->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return place.control->HasFocus(); }));
    Key(Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Choices(menu, "Waveform").size(), place.ours ? 7u : 0u);
    CloseMenu();
  }
}

// Every widget's place and colours, to show that a visible style moves and
// repaints nothing else.
std::map<QWidget*, std::pair<QRect, QPalette>> Looks(QWidget* window, QWidget* except) {
  // Records the geometry and palette of the window and every descendant widget except the one
  // passed and any menu, so a comparison catches any move, resize or recolour.
  std::map<QWidget*, std::pair<QRect, QPalette>> looks;
  looks[window] = {window->geometry(), window->palette()};
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w != except && !w->inherits("QMenu")) looks[w] = {w->geometry(), w->palette()};
  return looks;
}

// The strip appears only away from the defaults and names just what differs, level first, then
// waveform, then channels; the description names all three in every row and adds an RMS note for
// the noise waveforms.
TEST_F(StyleTest, AStyleOtherThanTheDefaultIsShownAndReadOutAndMovesNothing) {
  QWidget* window = panel->form.Widget();
  const auto before = Looks(window, panel->lStyle.Widget());
  EXPECT_EQ(Shown(), "") << "nothing shows at the defaults";
  EXPECT_FALSE(panel->lStyle.Visible());
  EXPECT_EQ(WindowDescription(), "Level 0 dB, channels quadrature, waveform sine");

  struct Row {
    ToneStyle style;
    const char* shown;
    const char* spoken;
  };
  const Row rows[] = {
      {{-20, ChannelMode::Quadrature, Waveform::Sine}, "-20 dB", "Level -20 dB, channels quadrature, waveform sine"},
      {{0, ChannelMode::LeftOnly, Waveform::Sine}, "left only", "Level 0 dB, channels left only, waveform sine"},
      {{0, ChannelMode::Quadrature, Waveform::Triangle}, "triangle", "Level 0 dB, channels quadrature, waveform triangle"},
      {{-60, ChannelMode::RightOnly, Waveform::Sawtooth}, "-60 dB, sawtooth, right only",
       "Level -60 dB, channels right only, waveform sawtooth"},
      {{-3, ChannelMode::InPhase, Waveform::Square}, "-3 dB, square, in phase",
       "Level -3 dB, channels in phase, waveform square"},
      {{0, ChannelMode::Quadrature, Waveform::Pink}, "pink noise",
       "Level 0 dB, channels quadrature, waveform pink noise, -13.3 dBFS RMS at 0 dB"},
      {{-60, ChannelMode::RightOnly, Waveform::White}, "-60 dB, white noise, right only",
       "Level -60 dB, channels right only, waveform white noise, -13.9 dBFS RMS at 0 dB"},
      {{-20, ChannelMode::InPhase, Waveform::Band}, "-20 dB, band noise, in phase",
       "Level -20 dB, channels in phase, waveform band noise, -12.2 dBFS RMS at 0 dB"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown);
    panel->SetStyle(row.style);
    Idle(5);
    EXPECT_EQ(Shown(), row.shown);
    EXPECT_EQ(WindowDescription(), row.spoken);
    // The whole caption fits in its strip, which lies above the buttons.
    const QLabel* label = qobject_cast<const QLabel*>(panel->lStyle.Widget());
    ASSERT_NE(label, nullptr);
    // A size hint no wider than the label means the caption is not cut off.
    EXPECT_LE(label->sizeHint().width(), label->width());
    EXPECT_LE(label->geometry().bottom(), panel->cHzUp[4]->Widget()->geometry().top());
    // Showing the strip must leave every other widget where and as it was before the first style.
    EXPECT_EQ(Looks(window, panel->lStyle.Widget()), before);
  }
  // Returning to the default style hides the strip again.
  panel->SetStyle({});
  EXPECT_EQ(Shown(), "");
  EXPECT_FALSE(panel->lStyle.Visible());
}

}  // namespace
