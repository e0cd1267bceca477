/*
 * Builds a QDialog over the owner's top-level window with just a title and a close button, sized
 * in twips. Open shows it window-modally without blocking.
 */
#include "platform/toolkit/dialog_box.h"

#include <QDialog>

#include "platform/qt_text.h"

DialogBox::DialogBox(Control& owner, int clientWidth, int clientHeight)
    : Control(new QDialog(owner.Widget()->window(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                         Qt::WindowCloseButtonHint)) {
  Widget()->setFixedSize(TwipsToPixels(clientWidth), TwipsToPixels(clientHeight));
}

void DialogBox::SetCaption(std::string_view caption) { Widget()->setWindowTitle(ToQString(caption)); }

void DialogBox::Open(Control& first) {
  auto* dialog = static_cast<QDialog*>(Widget());
  dialog->open();
  dialog->activateWindow();
  first.SetFocus();
}

// Closes by rejecting, the same way Esc and the close button do.
void DialogBox::Close() { static_cast<QDialog*>(Widget())->reject(); }
bool DialogBox::IsOpen() const { return Widget()->isVisible(); }
