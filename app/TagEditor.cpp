/*
 * Edits the tags of a whole selection in one dialog. The constructor tallies the labels of the
 * sounds and makes one row per tag, which carries the tag's name and the check state it opened
 * with. AddTyped checks a row or appends one, and Apply compares each row with its opening state
 * to build a list to add and a list to remove, handed to m_write in one call. The dialog closes
 * when that succeeds or nothing changed, and stays open with a message when it fails.
 */
#include "TagEditor.h"

#include <QCompleter>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <utility>

#include "OutcomeText.h"

namespace {

// The tag's name in the library's spelling; the shown text may add a count.
constexpr int kNameRole = Qt::UserRole + 1;
// How the tag stood when the dialog opened.
constexpr int kHeldRole = Qt::UserRole + 2;

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

// Words as the sounds have them, in first-seen order, with how many have
// each; the same word in another case is the same word.
struct Tally {
    // The two members run in parallel: counts[i] belongs to words[i], so they must grow together.
    QStringList words;
    std::vector<std::size_t> counts;
    // Adding "Drum" and then "drum" leaves one word, "Drum", with a count of 2. The count is of
    // calls, so it equals the number of sounds only as long as no sound lists a word twice.
    void Add(const QString& word) {
        for (qsizetype i = 0; i < words.size(); ++i)
            if (words[i].compare(word, Qt::CaseInsensitive) == 0) {
                ++counts[static_cast<std::size_t>(i)];
                return;
            }
        words << word;
        counts.push_back(1);
    }
};

}  // namespace

TagEditor::TagEditor(const std::vector<SoundLabels>& labels, const std::vector<std::string>& known, Write write,
                     QWidget* parent)
    : QDialog(parent), m_write(std::move(write)) {
    const std::size_t sounds = labels.size();
    // Wide enough for a few features on a line.
    setMinimumWidth(380);
    setWindowTitle(sounds == 1 ? QStringLiteral("Tags of 1 Sound") : QStringLiteral("Tags of %1 Sounds").arg(sounds));

    Tally tags, features;
    for (const SoundLabels& l : labels) {
        for (const std::string& t : l.tags) tags.Add(Text(t));
        for (const std::string& f : l.features) features.Add(Text(f));
    }

    m_list = new QListWidget(this);
    for (qsizetype i = 0; i < tags.words.size(); ++i) {
        const std::size_t count = tags.counts[static_cast<std::size_t>(i)];
        // With 3 sounds of which 2 have "Kick", the row reads "Kick  (2 of 3)" and is
        // half-checked; with all 3 it reads "Kick" and is checked.
        const bool all = count == sounds;
        auto* item = new QListWidgetItem(
            all ? tags.words[i] : QStringLiteral("%1  (%2 of %3)").arg(tags.words[i]).arg(count).arg(sounds), m_list);
        // The bare name is stored apart because the shown text may end in the count, which must
        // not reach the library or the search in AddTyped.
        item->setData(kNameRole, tags.words[i]);
        const Qt::CheckState held = all ? Qt::Checked : Qt::PartiallyChecked;
        item->setData(kHeldRole, static_cast<int>(held));
        // Only a tag some sounds have can go back to "as it is".
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | (all ? Qt::NoItemFlags : Qt::ItemIsUserTristate));
        // The row starts in exactly the state stored as held, so one that is left alone counts as
        // unchanged in Apply.
        item->setCheckState(held);
    }

    m_entry = new QLineEdit(this);
    m_entry->setPlaceholderText(QStringLiteral("Add a tag"));
    QStringList completions;
    for (const std::string& k : known) completions << Text(k);
    auto* completer = new QCompleter(completions, m_entry);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // The typed part may stand anywhere in a tag: "rum" offers "Drum" too.
    completer->setFilterMode(Qt::MatchContains);
    m_entry->setCompleter(completer);
    auto* add = new QPushButton(QStringLiteral("Add"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and this one could then
    // take the Enter meant for Apply.
    add->setAutoDefault(false);
    // Enter adds the typed tag; Enter again, with nothing typed, goes to
    // the dialog, whose default button applies.
    m_entry->installEventFilter(this);
    connect(add, &QPushButton::clicked, this, &TagEditor::AddTyped);

    QStringList featureText;
    for (qsizetype i = 0; i < features.words.size(); ++i) {
        const std::size_t count = features.counts[static_cast<std::size_t>(i)];
        featureText << (count == sounds
                            ? features.words[i]
                            : QStringLiteral("%1 (%2 of %3)").arg(features.words[i]).arg(count).arg(sounds));
    }
    m_features =
        new QLabel(featureText.isEmpty() ? QStringLiteral("None") : featureText.join(QStringLiteral(", ")), this);
    m_features->setWordWrap(true);
    QFont italic = m_features->font();
    italic.setItalic(true);
    m_features->setFont(italic);
    m_features->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_features->setToolTip(QStringLiteral("Read from the sounds' values: they change with the sound, not here"));

    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Takes no room until a write fails; Apply shows it.
    m_message->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_apply = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
    m_apply->setDefault(true);
    // Connected to Apply and not to accept, because the dialog may close only after the write has
    // succeeded.
    connect(buttons, &QDialogButtonBox::accepted, this, &TagEditor::Apply);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(m_entry, 1);
    entryRow->addWidget(add);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Tags (unchecked ones are taken away):"), this));
    layout->addWidget(m_list, 1);
    layout->addLayout(entryRow);
    layout->addWidget(new QLabel(QStringLiteral("Features:"), this));
    layout->addWidget(m_features);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    m_entry->setFocus();
}

bool TagEditor::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the key before the line edit does. Returning true ends it here; otherwise
    // Enter would travel on to the dialog and press the default button. An entry of spaces alone
    // counts as nothing typed.
    if (watched == m_entry && event->type() == QEvent::KeyPress && !m_entry->text().trimmed().isEmpty()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            AddTyped();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString TagEditor::FeaturesText() const {
    return m_features->text();
}

QString TagEditor::MessageText() const {
    return m_message->text();
}

void TagEditor::AddTyped() {
    const QString tag = m_entry->text().trimmed();
    if (tag.isEmpty()) return;
    // Cleared whether the tag is new or listed, so the call at the start of Apply finds nothing
    // left of a tag that was added already.
    m_entry->clear();
    for (int i = 0; i < m_list->count(); ++i)
        if (QListWidgetItem* item = m_list->item(i);
            item->data(kNameRole).toString().compare(tag, Qt::CaseInsensitive) == 0) {
            // The held state is not touched. A half-checked tag typed again therefore becomes an
            // addition for all sounds, while one that all had and that was just unchecked is back
            // where it began.
            item->setCheckState(Qt::Checked);
            m_list->scrollToItem(item);
            return;
        }
    auto* item = new QListWidgetItem(tag, m_list);
    item->setData(kNameRole, tag);
    // Held as unchecked, since no sound has the tag yet: left checked it is an addition, and
    // unchecked again before Apply it writes nothing.
    item->setData(kHeldRole, static_cast<int>(Qt::Unchecked));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    m_list->scrollToItem(item);
}

void TagEditor::Apply() {
    // A tag typed but not yet added is meant too.
    AddTyped();
    std::vector<std::string> add, remove;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        const auto held = static_cast<Qt::CheckState>(item->data(kHeldRole).toInt());
        const std::string name = item->data(kNameRole).toString().toStdString();
        // Only differences are written. Half-checked to checked goes into add, checked or
        // half-checked to unchecked goes into remove, and half-checked left as it was goes into
        // neither.
        if (item->checkState() == held) continue;
        if (item->checkState() == Qt::Checked) add.push_back(name);
        if (item->checkState() == Qt::Unchecked) remove.push_back(name);
    }
    // With nothing to write the dialog closes as if applied, without calling m_write.
    if (add.empty() && remove.empty()) {
        accept();
        return;
    }
    const LibraryResult<void> written = m_write(add, remove);
    if (!written) {
        // The rows and their held states stay as they are, so the user can correct the list and
        // apply again; the next call sends the whole difference anew.
        m_message->setText(Text(outcome::Sentence(written.error().message)));
        m_message->show();
        return;
    }
    accept();
}
