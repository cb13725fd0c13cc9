#pragma once

#include <QPointer>
#include <QTimer>
#include <QUndoStack>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "LabelSounds.h"
#include "LibraryTypes.h"
#include "TagEditor.h"

class LibraryService;

class LibraryModel;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QTableView;
class TagBrowser;

// What an export writes: the selected sounds, else the starred ones.
LibraryResult<std::vector<SoundId>> SoundsToExport(const LibraryService& library, std::vector<SoundId> selected);
// Those sounds as one .syx file at `path` (an existing file is replaced: the
// windows' dialogs ask first; the library's own files never are): Export
// Bank and the Library window's Export.
LibraryResult<std::size_t> ExportBankTo(const LibraryService& library, std::vector<SoundId> selected,
                                        const std::string& path);

// The Library window: every kept sound in a table that reads rows as it
// scrolls, with search as you type (name or note), filters for starred
// sounds and for the origin, and sorting by any column. Enter, Load or a
// double click (but on the star or the note, which it edits) asks for the
// sound to be loaded, Ctrl+Enter to be loaded and sent;
// Delete removes the selected sounds (Ctrl+Z brings them back while the
// window lives). The star and the note are changed in place. Import and
// Export read and write .syx files.
//
// Beside the list, every tag, feature and category with its count; checked
// ones filter the list with the search and the other filters. The Tags
// column shows a sound's tags and then its features; the Category column
// the category given, else a suggestion, marked as one. Tags… (Ctrl+G) and
// the context menu's Set Category change the selected sounds, each change
// a step that can be undone.
class LibraryWindow : public QWidget {
    Q_OBJECT
public:
    // The Show box's lists besides every sound: the sounds nearest the
    // shown one, and the sounds that differ only by their name.
    enum class Related { None, MoreLikeThis, SameSoundOtherName };
    // Where those lists come from: their ids in order, or why there are none.
    using RelatedSource = std::function<LibraryResult<std::vector<SoundId>>(Related)>;

    // Borrows the library and the undo stack its removals go on, which must
    // outlive the window.
    LibraryWindow(LibraryService& library, QUndoStack& undo, QWidget* parent = nullptr);
    ~LibraryWindow() override;

    // Keeps every sound in the files and shows what was skipped and why.
    void ImportFiles(const QStringList& paths);
    // Writes the selected sounds, or the starred ones when none is selected,
    // into one .syx file.
    void ExportTo(const QString& path);
    // Removes the selected sounds, as one step that can be undone.
    void RemoveSelected();
    // The selected sounds, in the table's order.
    std::vector<SoundId> SelectedIds() const;
    // Opens the tag editor for the selected sounds.
    void EditTags();
    // Gives the selected sounds a category (empty: none), as one step.
    void SetCategoryOfSelected(const std::string& category);
    // Gives each selected sound without a category the one suggested for it.
    void AcceptSuggestions();
    // Shows the Show box, whose lists come from `source`.
    void SetRelatedSource(RelatedSource source);
    Related ShownRelated() const;

    LibraryModel* Model() const { return m_model; }
    QTableView* Table() const { return m_table; }
    QLineEdit* SearchBox() const { return m_search; }
    QCheckBox* StarredBox() const { return m_starred; }
    QComboBox* OriginBox() const { return m_origin; }
    QComboBox* ShowBox() const { return m_show; }
    TagBrowser* Browser() const { return m_browser; }
    QPushButton* TagsButton() const { return m_tags; }
    // The tag editor while it is open.
    TagEditor* Editor() const { return m_editor; }
    QUndoStack* UndoStack() { return &m_undo; }
    // The last message (an import's result, a failure), and the count.
    QString MessageText() const;
    QString CountText() const;

public slots:
    // Reads the list anew: the main window keeps sounds while this one is open.
    void Refresh();

signals:
    // The sound's id in the library.
    void loadSound(qint64 id);
    void loadAndSendSound(qint64 id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Choose(bool send);
    void OnImport();
    void OnExport();
    void OnSelectionChanged();
    void ShowMessage(const QString& text);
    void CountLater();
    void Count();
    void ListRelated();
    // A change to the sounds' labels as one step on the undo stack.
    LibraryResult<void> Label(std::vector<SoundId> ids, const QString& text, LabelSoundsCommand::Change change);
    // The browser's counts, and the guide of the suggestions when the
    // Category column is shown; a burst of changes reads them once.
    void LabelsLater();
    void ReadLabels();
    void ShowColumnMenu(const QPoint& at);

    LibraryService& m_library;
    LibraryModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLineEdit* m_search = nullptr;
    QCheckBox* m_starred = nullptr;
    QComboBox* m_origin = nullptr;
    QComboBox* m_show = nullptr;
    RelatedSource m_related;
    QLabel* m_count = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_tags = nullptr;
    QAction* m_tagsAction = nullptr;
    QAction* m_categoryAction = nullptr;
    QAction* m_acceptAction = nullptr;
    TagBrowser* m_browser = nullptr;
    QPointer<TagEditor> m_editor;
    QPointer<QMessageBox> m_report;
    QUndoStack& m_undo;
    // The sort the header shows, so that a click on the card column can be
    // taken back.
    int m_sortSection = 0;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    // The count of a search needs a pass over the library: it waits until
    // the typing pauses, so that each keystroke only reads one page.
    QTimer m_countTimer;
    QTimer m_labelsTimer;
};
