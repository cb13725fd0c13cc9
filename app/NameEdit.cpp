#include "NameEdit.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace {

bool Printable(QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; }

// Whether an action of this menu, or of a menu inside it, has the key.
bool MenuHasKey(const QMenu& menu, const QKeySequence& key) {
    for (const QAction* action : menu.actions()) {
        if (action->menu() != nullptr && MenuHasKey(*action->menu(), key)) return true;
        if (action->shortcuts().contains(key)) return true;
    }
    return false;
}

}  // namespace

NameValidator::NameValidator(NameEdit* edit) : m_edit(edit) {}

QValidator::State NameValidator::validate(QString& input, int& pos) const {
    if (m_edit->m_loading) return Acceptable;

    // Every edit replaces one run of the old text: find what it put there.
    const QString& old = m_edit->m_accepted;
    const qsizetype shorter = std::min(old.size(), input.size());
    qsizetype prefix = 0;
    while (prefix < shorter && old[prefix] == input[prefix]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == input[input.size() - 1 - suffix]) ++suffix;
    const QString inserted = input.mid(prefix, input.size() - prefix - suffix);

    if (!std::all_of(inserted.begin(), inserted.end(), Printable)) return Invalid;
    if (inserted.isEmpty() || input.size() <= m_edit->m_limit) return Acceptable;

    // Too long: keep what fits, as a limited edit box does with a paste.
    const qsizetype room = m_edit->m_limit - prefix - suffix;
    if (room <= 0) return Invalid;
    input = input.left(prefix) + inserted.left(room) + input.right(suffix);
    pos = static_cast<int>(prefix + room);
    return Acceptable;
}

NameEdit::NameEdit(QWidget* parent) : QLineEdit(parent), m_validator(this) {
    setValidator(&m_validator);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { m_accepted = text; });
}

void NameEdit::SetLoadedText(const QString& text) {
    m_loading = true;
    setText(text);
    m_loading = false;
    m_accepted = text;
}

// The menu bar of the window the box is in (its own, not a tool window's).
bool NameEdit::IsMenuKey(const QKeyEvent& key) const {
    const QKeySequence pressed(key.keyCombination());
    for (const QMenuBar* bar : window()->findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly))
        for (const QAction* title : bar->actions())
            if (title->menu() != nullptr && MenuHasKey(*title->menu(), pressed)) return true;
    return false;
}

bool NameEdit::event(QEvent* event) {
    // Left unaccepted, the override lets the shortcut fire.
    if (event->type() == QEvent::ShortcutOverride && IsMenuKey(*static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return true;
    }
    return QLineEdit::event(event);
}

void NameEdit::keyPressEvent(QKeyEvent* event) {
    // A menu key whose command is disabled now (Undo with nothing to undo)
    // comes here as a key press: it still must not edit the text.
    if (IsMenuKey(*event)) {
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
