/*
 * Wraps a QComboBox owned by the parent's widget; each method casts the stored widget back and
 * forwards to Qt.
 */
#include "platform/toolkit/combo_box.h"

#include <QComboBox>

#include "platform/qt_text.h"

ComboBox::ComboBox(Control& parent) : Control(new QComboBox(parent.Widget())) {}

void ComboBox::AddItem(std::string_view caption) { static_cast<QComboBox*>(Widget())->addItem(ToQString(caption)); }
int ComboBox::Index() const { return static_cast<QComboBox*>(Widget())->currentIndex(); }
void ComboBox::SetIndex(int index) { static_cast<QComboBox*>(Widget())->setCurrentIndex(index); }
