#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "LibraryTypes.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The tags of the selected sounds, one or many: each tag the selection has
// is listed, checked when every sound has it and half-checked when only
// some do (left so, nothing changes for them). Unchecking takes a tag away
// from all, checking gives it to all; a typed tag (completed from the tags
// the library has) is added checked. Apply writes all of it at once; when
// the library refuses (a feature typed as a tag), the dialog stays with the
// library's reason. Features are shown, not edited: the values say them.
class TagEditor : public QDialog {
    Q_OBJECT
public:
    // Writes the change; the dialog shows its failure.
    using Write =
        std::function<LibraryResult<void>(const std::vector<std::string>& add, const std::vector<std::string>& remove)>;

    // `labels`: each selected sound's; `known`: every tag of the library.
    TagEditor(const std::vector<SoundLabels>& labels, const std::vector<std::string>& known, Write write,
              QWidget* parent = nullptr);

    QLineEdit* Entry() const { return m_entry; }
    QListWidget* List() const { return m_list; }
    QPushButton* ApplyButton() const { return m_apply; }
    QString FeaturesText() const;
    QString MessageText() const;

    // Lists the typed tag, checked (one listed already in any case is checked).
    void AddTyped();
    // Writes the change and closes, or shows why it could not.
    void Apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* m_list = nullptr;
    QLineEdit* m_entry = nullptr;
    QPushButton* m_apply = nullptr;
    QLabel* m_features = nullptr;
    QLabel* m_message = nullptr;
    Write m_write;
};
