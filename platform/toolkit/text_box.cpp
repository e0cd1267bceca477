#include "platform/toolkit/text_box.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <utility>

#include "platform/toolkit/activity.h"
#include "platform/toolkit/key_codes.h"

class TextBox::Edit : public QLineEdit {
 public:
  explicit Edit(QWidget* parent) : QLineEdit(parent) {}
  void Attach(TextBox& box) {
    owner_ = Owner<TextBox>(box);
    // User edits only; the program's writes raise the handler themselves.
    connect(this, &QLineEdit::textEdited, this,
            [this, untyped = HandlerOf(box, &TextBox::onUntypedEdit), changed = HandlerOf(box, &TextBox::onChange)] {
              if (!inKeyPress_) untyped();
              changed();
            });
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    std::int16_t code = KeyCodeOf(*e);
    if (TextBox* box = owner_.Get(); code != 0 && box != nullptr && box->onKeyPress) {
      box->onKeyPress(code);
      if (code == 0) return;  // swallowed
    }
    // Edits made inside come from the key, whose handler has seen it (or, for
    // keys that type no character, such as Delete, has had no need to).
    const bool outer = std::exchange(inKeyPress_, true);
    QLineEdit::keyPressEvent(e);
    inKeyPress_ = outer;
  }
  // Focus moving to or from another window or a popup is no focus change
  // inside the panel.
  static bool WithinWindow(const QFocusEvent* e) {
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
  }
  void focusInEvent(QFocusEvent* e) override {
    QLineEdit::focusInEvent(e);
    if (TextBox* box = owner_.Get(); WithinWindow(e) && box != nullptr && box->onGotFocus) box->onGotFocus();
  }
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    if (TextBox* box = owner_.Get(); WithinWindow(e) && box != nullptr && box->onLostFocus) box->onLostFocus();
  }

 private:
  Owner<TextBox> owner_;
  bool inKeyPress_ = false;
};

TextBox::TextBox(Control& parent) : Control(new Edit(parent.Widget())) {
  edit_ = static_cast<Edit*>(Widget());
  edit_->Attach(*this);
}

std::string TextBox::Text() const {
  const QString text = edit_->text();
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (QChar c : text) out.push_back(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '\x7f');
  return out;
}

void TextBox::SetText(std::string_view text) {
  const QString next = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  if (next == edit_->text()) return;
  {
    // QLineEdit would move the caret to the end and signal before we could set it.
    const QSignalBlocker quiet(edit_);
    edit_->setText(next);
    edit_->setCursorPosition(0);
  }
  NoteActivity();
  if (onChange) onChange();
}

int TextBox::CaretPosition() const { return edit_->cursorPosition(); }

void TextBox::SetCaret(int position) {
  if (position < 0) return;
  edit_->setCursorPosition(std::min(position, static_cast<int>(edit_->text().size())));
}

void TextBox::Select(int start, int length) { edit_->setSelection(start, length); }

void TextBox::SetMaxLength(int characters) { edit_->setMaxLength(characters); }
void TextBox::SetAlignRight() { edit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter); }
void TextBox::SetBorderless() { edit_->setFrame(false); }
