#pragma once

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "LibraryTypes.h"

class QComboBox;
class QLineEdit;
class QListWidget;

// The tags and the category of one sound: every tag the library has, those
// of the sound ticked; a new tag typed (with completion) is added ticked.
// The sound's features are shown, read from its values: they cannot be
// edited. What changed is read back after exec().
class TagsDialog : public QDialog {
    Q_OBJECT
public:
    TagsDialog(const QString& soundName, const SoundLabels& labels, const std::vector<LabelCount>& known,
               QWidget* parent = nullptr);

    // The tags ticked that the sound did not have, and those it had that
    // are not ticked any more.
    std::vector<std::string> Added() const;
    std::vector<std::string> Removed() const;
    // The category as chosen (trimmed; empty: none).
    std::string Category() const;
    bool CategoryChanged() const { return Category() != m_labels.category; }

    QListWidget* TagList() const { return m_tags; }
    QLineEdit* NewTagBox() const { return m_newTag; }
    QComboBox* CategoryBox() const { return m_category; }

    // Adds the new tag box's text as a ticked tag (an existing one, in any
    // case, is ticked instead).
    void AddTypedTag();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool Had(const QString& tag) const;

    SoundLabels m_labels;
    QListWidget* m_tags = nullptr;
    QLineEdit* m_newTag = nullptr;
    QComboBox* m_category = nullptr;
};
