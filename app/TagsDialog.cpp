/*
 * Lets the user tick the tags of one sound and choose its category, and writes nothing itself. The
 * constructor fills the list from the known tags and the sound's own, and AddTypedTag ticks a row
 * or appends one. Added and Removed then compare the ticks with m_labels, the labels as they were
 * when the dialog opened, using Had for the match. A row's text is the tag's name itself, so
 * nothing else may be added to it.
 */
#include "TagsDialog.h"

#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "Categories.h"

namespace {

QString Trimmed(const QString& text) { return text.trimmed(); }

}  // namespace

TagsDialog::TagsDialog(const QString& soundName, const SoundLabels& labels, const std::vector<LabelCount>& known,
                       QWidget* parent)
    : QDialog(parent), m_labels(labels) {
    setWindowTitle(QStringLiteral("Tags of %1").arg(soundName));
    m_tags = new QListWidget(this);
    // Between 4 and 10 lines of text high, whatever the number of tags; beyond that the list
    // scrolls.
    m_tags->setMinimumHeight(m_tags->fontMetrics().height() * 4);
    m_tags->setMaximumHeight(m_tags->fontMetrics().height() * 10);
    QStringList names;
    const auto add = [this](const QString& name, bool ticked) {
        auto* item = new QListWidgetItem(name, m_tags);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    };
    for (const LabelCount& label : known) {
        if (label.kind != LabelKind::Tag) continue;
        const QString name = QString::fromStdString(label.name);
        names << name;
        // Had reads m_labels, which the initializer list has already set.
        add(name, Had(name));
    }
    // A tag of the sound the counts did not have (they were read before).
    for (const std::string& tag : labels.tags)
        if (!names.contains(QString::fromStdString(tag), Qt::CaseInsensitive)) {
            // names grows with the list, so the same tag in another case is not listed twice and
            // the completer made below offers this one as well.
            names << QString::fromStdString(tag);
            add(QString::fromStdString(tag), true);
        }

    m_newTag = new QLineEdit(this);
    m_newTag->setPlaceholderText(QStringLiteral("A new tag, then Enter"));
    // The completer takes the names as they are now, so it must come after both loops; a tag typed
    // later is not offered.
    auto* completer = new QCompleter(names, m_newTag);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_newTag->setCompleter(completer);
    auto* addButton = new QPushButton(QStringLiteral("&Add"), this);
    // Keeps Enter from pressing this button instead of OK.
    addButton->setAutoDefault(false);
    connect(addButton, &QPushButton::clicked, this, &TagsDialog::AddTypedTag);
    auto* newRow = new QHBoxLayout;
    newRow->addWidget(m_newTag, 1);
    newRow->addWidget(addButton);

    QStringList features;
    for (const std::string& feature : labels.features) features << QString::fromStdString(feature);
    auto* featureText = new QLabel(features.isEmpty() ? QStringLiteral("none") : features.join(QStringLiteral(", ")), this);
    featureText->setWordWrap(true);
    featureText->setToolTip(QStringLiteral("Read from the sound's values: they change only with the sound"));

    m_category = new QComboBox(this);
    // Editable, so that a category outside kCategories can be shown and typed.
    m_category->setEditable(true);
    // The empty first entry lets the user go back to no category.
    m_category->addItem(QString());
    // A string_view need not end in a null character, so the length is passed along.
    for (const std::string_view category : picture::kCategories)
        m_category->addItem(QString::fromUtf8(category.data(), static_cast<qsizetype>(category.size())));
    m_category->setCurrentText(QString::fromStdString(labels.category));
    m_category->lineEdit()->setPlaceholderText(QStringLiteral("none"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Tags:"), m_tags);
    // The label is made by hand because the row's field is a layout, for which addRow sets no
    // buddy; with the buddy, Alt+N goes to the text box.
    auto* newLabel = new QLabel(QStringLiteral("&New tag:"), this);
    newLabel->setBuddy(m_newTag);
    form->addRow(newLabel, newRow);
    form->addRow(QStringLiteral("Features:"), featureText);
    form->addRow(QStringLiteral("&Category:"), m_category);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    m_newTag->setFocus();
}

void TagsDialog::keyPressEvent(QKeyEvent* event) {
    // Enter adds a tag typed, so that several go in one after another; with
    // nothing typed it is OK.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A line edit passes Enter on to its parent, which is how it arrives here. Returning without
    // the base class keeps QDialog from pressing the default button and closing.
    if (enter && m_newTag->hasFocus() && !Trimmed(m_newTag->text()).isEmpty()) {
        AddTypedTag();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Compares with the sound's tags at opening, not with the ticks, and in any case: a sound with
// "bass" had "Bass".
bool TagsDialog::Had(const QString& tag) const {
    for (const std::string& t : m_labels.tags)
        if (QString::fromStdString(t).compare(tag, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void TagsDialog::AddTypedTag() {
    const QString tag = Trimmed(m_newTag->text());
    if (tag.isEmpty()) return;
    m_newTag->clear();
    for (int i = 0; i < m_tags->count(); ++i)
        if (m_tags->item(i)->text().compare(tag, Qt::CaseInsensitive) == 0) {
            // The row keeps its listed spelling; what was typed only finds it.
            m_tags->item(i)->setCheckState(Qt::Checked);
            m_tags->setCurrentRow(i);
            return;
        }
    auto* item = new QListWidgetItem(tag, m_tags);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Checked);
    m_tags->setCurrentItem(item);
}

// Goes by the difference from the opening state, so a new tag typed and then unticked is in
// neither Added nor Removed.
std::vector<std::string> TagsDialog::Added() const {
    std::vector<std::string> added;
    for (int i = 0; i < m_tags->count(); ++i)
        if (m_tags->item(i)->checkState() == Qt::Checked && !Had(m_tags->item(i)->text()))
            added.push_back(m_tags->item(i)->text().toStdString());
    return added;
}

// The names come from the rows: when the library lists "Bass" and the sound has "bass", unticking
// it gives "Bass".
std::vector<std::string> TagsDialog::Removed() const {
    std::vector<std::string> removed;
    for (int i = 0; i < m_tags->count(); ++i)
        if (m_tags->item(i)->checkState() != Qt::Checked && Had(m_tags->item(i)->text()))
            removed.push_back(m_tags->item(i)->text().toStdString());
    return removed;
}

// Reads the edit text and not the chosen index, so a typed category counts without being in the
// list.
std::string TagsDialog::Category() const { return Trimmed(m_category->currentText()).toStdString(); }
