// What a screen reader hears: the names and descriptions of the real
// window's controls, read through Qt's accessibility interfaces.
#include <QAccessible>
#include <QLabel>

#include "tests/support/panel_fixture.h"

namespace {

// Reads one text role of the control's widget through Qt's accessibility interface; a missing
// interface yields "(no interface)", so the comparison fails with a readable value instead of
// using a null pointer.
QString Spoken(const Control& control, QAccessible::Text what) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control.Widget());
  return face != nullptr ? face->text(what) : QString("(no interface)");
}

using AccessibilityTest = PanelTest;

TEST_F(AccessibilityTest, EveryControlHasANameAndTheStepButtonsSayTheirStep) {
  // One expected reading per control: a trace label, the control, and its exact Name and
  // Description; the scroll bar must have an empty description.
  struct Spoke {
    const char* name;
    const Control* control;
    const char* spokenName;
    const char* description;
  };
  const Spoke rows[] = {
      {"frequency box", &panel->tFreq, "Frequency", "Frequency"},
      {"toggle", &panel->ckOut, "Sound on/off", "ON / OFF"},
      {"scroll bar", &panel->hsHz, "Frequency", ""},
      {"up 1", panel->cHzUp[0].get(), "Up 1 Hz", "+1"},
      {"down 10", panel->cHzDn[1].get(), "Down 10 Hz", "-10"},
      {"up 100", panel->cHzUp[2].get(), "Up 100 Hz", "+100"},
      {"down 1000", panel->cHzDn[3].get(), "Down 1000 Hz", "-1000"},
      {"up 10000", panel->cHzUp[4].get(), "Up 10000 Hz", "+10000"},
  };
  for (const Spoke& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Spoken(*row.control, QAccessible::Name).toStdString(), row.spokenName);
    EXPECT_EQ(Spoken(*row.control, QAccessible::Description).toStdString(), row.description);
  }
  // All five steps in both directions are checked here, including those the table leaves out.
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(Spoken(*panel->cHzUp[i], QAccessible::Name).isEmpty());
    EXPECT_FALSE(Spoken(*panel->cHzDn[i], QAccessible::Name).isEmpty());
  }
}

TEST_F(AccessibilityTest, TheUnitLabelNamesTheFrequencyBox) {
  const auto* label = qobject_cast<const QLabel*>(panel->lHz.Widget());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->buddy(), panel->tFreq.Widget());
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(panel->tFreq.Widget());
  ASSERT_NE(box, nullptr);
  bool labelled = false;
  // Beyond the buddy link, Qt must report the Hz label among the box's Label relations, which is
  // what a screen reader reads.
  for (const auto& [other, relation] : box->relations(QAccessible::Label))
    labelled = labelled || (other->object() == label && (relation & QAccessible::Label));
  EXPECT_TRUE(labelled) << "the box is labelled by the Hz label";
}

}  // namespace
