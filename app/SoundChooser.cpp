/*
 * Runs a modal dialog that picks one name from a list and returns its index. Each edit of the
 * search field runs Filter, which hides the rows that don't match, moves the current row if needed
 * and rewrites the count. Rows are hidden and never removed, so a row number in the list remains
 * the index into the caller's names, which Chosen relies on.
 */
#include "SoundChooser.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

SoundChooser::SoundChooser(const QString& prompt, const QStringList& names, QWidget* parent, Words words)
    : QDialog(parent), m_search(new QLineEdit(this)), m_list(new QListWidget(this)), m_count(new QLabel(this)),
      m_total(static_cast<int>(names.size())), m_words(std::move(words)) {
    // The words argument has been moved from by now, so m_words is read from here on.
    setWindowTitle(m_words.title);
    auto* label = new QLabel(prompt, this);
    label->setWordWrap(true);
    m_search->setPlaceholderText(QStringLiteral("Search the names"));
    m_search->setClearButtonEnabled(true);
    m_list->addItems(names);
    m_list->setUniformItemSizes(true);
    m_list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Open)->setText(m_words.accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_search, &QLineEdit::textChanged, this, &SoundChooser::Filter);
    // When a search matches nothing, the current row becomes -1 and the button is disabled; the
    // next match enables it again.
    connect(m_list, &QListWidget::currentRowChanged, this,
            [buttons](int row) { buttons->button(QDialogButtonBox::Open)->setEnabled(row >= 0); });
    // The arrows move in the list while the typing stays in the field.
    m_search->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_count);
    layout->addWidget(buttons);
    resize(420, 480);
    // Empty text is contained in every name, so this hides nothing and fills in the count.
    Filter({});
    m_search->setFocus();
}

std::optional<std::size_t> SoundChooser::Chosen() const {
    const QListWidgetItem* item = m_list->currentItem();
    // If the search leaves just the third name, this returns 2, not 0. Equal names are told apart
    // by their rows.
    if (item == nullptr || item->isHidden()) return std::nullopt;
    return static_cast<std::size_t>(m_list->row(item));
}

int SoundChooser::Shown() const {
    int shown = 0;
    for (int row = 0; row < m_list->count(); ++row) shown += m_list->item(row)->isHidden() ? 0 : 1;
    return shown;
}

// Hides or shows every row first and only then settles the current one, since that choice depends
// on whether the current row is still visible.
void SoundChooser::Filter(const QString& text) {
    QListWidgetItem* first = nullptr;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        const bool match = item->text().contains(text, Qt::CaseInsensitive);
        item->setHidden(!match);
        if (match && first == nullptr) first = item;
    }
    // The current sound stays while it matches; else the first that does.
    if (m_list->currentItem() == nullptr || m_list->currentItem()->isHidden()) m_list->setCurrentItem(first);
    if (first == nullptr) m_list->setCurrentRow(-1);
    const int shown = Shown();
    // The noun follows the total and not the number shown: one match in 128 reads "1 of 128
    // sounds".
    const QString& noun = m_total == 1 ? m_words.one : m_words.many;
    m_count->setText(shown == m_total ? QStringLiteral("%1 %2").arg(m_total).arg(noun)
                                      : QStringLiteral("%1 of %2 %3").arg(shown).arg(m_total).arg(noun));
}

bool SoundChooser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The list handles the key although the field has the focus. Returning true then keeps
            // the field from handling it too; other keys pass through, so typing and editing work
            // as usual.
            QApplication::sendEvent(m_list, key);
            return true;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<std::size_t> SoundChooser::Choose(QWidget* parent, const QString& prompt, const QStringList& names,
                                                Words words) {
    SoundChooser chooser(prompt, names, parent, std::move(words));
    // None can also follow an accepted dialog, when no visible row is current.
    if (chooser.exec() != QDialog::Accepted) return std::nullopt;
    return chooser.Chosen();
}
