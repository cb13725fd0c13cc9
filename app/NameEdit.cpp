#include "NameEdit.h"

#include <algorithm>

namespace {

bool Printable(QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; }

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
