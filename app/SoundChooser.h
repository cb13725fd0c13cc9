#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;

// A chooser's title, its button and what its names are, one and many.
struct ChooserWords {
    QString title = QStringLiteral("Open");
    QString accept = QStringLiteral("Open");
    QString one = QStringLiteral("sound");
    QString many = QStringLiteral("sounds");
};

// Picks one sound of a file that holds several: the list of their names with
// a search field above it, for a bank of thousands as for one of two. Typing
// narrows the list to the names that contain the text (any case); Up, Down
// and Enter work from the field; a double click opens too. Other lists of
// names (the library's lists) are picked the same way, in their own words.
class SoundChooser : public QDialog {
    Q_OBJECT
public:
    using Words = ChooserWords;

    SoundChooser(const QString& prompt, const QStringList& names, QWidget* parent = nullptr, Words words = {});

    QLineEdit* Search() const { return m_search; }
    QListWidget* List() const { return m_list; }
    // The chosen sound's place in `names`, or none.
    std::optional<std::size_t> Chosen() const;
    // How many names the search leaves.
    int Shown() const;

    // Runs the dialog: the chosen sound's place, none when cancelled.
    static std::optional<std::size_t> Choose(QWidget* parent, const QString& prompt, const QStringList& names,
                                             Words words = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Filter(const QString& text);

    QLineEdit* m_search;
    QListWidget* m_list;
    QLabel* m_count;
    int m_total;
    Words m_words;
};
