#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "LibraryTypes.h"

class LibraryService;
class ListSend;
class ListStepper;
class QLabel;
class QListWidget;
class QPushButton;
class QTableView;
class SoundSession;

// Asks which list the sounds go to (one of the library's, or a new name
// typed in) and appends them; what came of it as a sentence for the
// window's message line, empty when the user cancelled. The Library
// window's and the map's "Add to List…".
QString AddToListAsked(QWidget* parent, LibraryService& library, const std::vector<SoundId>& ids);

// The sounds of one list in its order. A drag inside the table drops the
// dragged sounds, in their order, before the row under the mouse; the
// library takes the new order (MoveInList) and the window reads it back.
class ListSoundsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Place, Name, Category, ColumnCount };

    explicit ListSoundsModel(LibraryService& library, QObject* parent = nullptr);

    // Reads the list anew (empty: none); false with Problem() set when it
    // cannot be read.
    bool Show(const std::string& list);
    const std::string& List() const { return m_list; }
    const std::vector<SoundId>& Ids() const { return m_ids; }
    QString Problem() const { return m_problem; }
    // The row drawn in bold: the sound the main window stepped to (-1: none).
    void SetMarked(int row);

    // The list in the order `order` (the same sounds), as few moves as
    // reach it; the result of the first move that fails.
    LibraryResult<void> Arrange(const std::vector<SoundId>& order);
    // The sounds `ids` (in the list's order) moved to before `row`.
    static std::vector<SoundId> MovedBefore(const std::vector<SoundId>& list, const std::vector<SoundId>& ids,
                                            int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    // A move the library refused, in its words.
    void moveFailed(const QString& why);

private:
    struct Entry {
        SoundId id = 0;
        QString name;
        QString category;
    };
    LibraryService& m_library;
    std::string m_list;
    std::vector<SoundId> m_ids;
    std::vector<Entry> m_rows;
    QString m_problem;
    int m_marked = -1;
};

// Library > Lists: the library's lists with their counts on the left, the
// chosen list's sounds in order on the right. The chosen list is the one
// the main window's Next and Previous step through. New List and Delete
// List (which asks first) make and drop lists; a drag, Alt+Up and Alt+Down
// reorder the sounds; Delete takes them out of the list (never out of the
// library). Enter or a double click loads a sound in the main window,
// Ctrl+Enter loads and sends it. Export writes the list as one .syx bank in
// its order; Send List sends it to the synth sound by sound, and Stop ends
// that between two sounds.
class ListsWindow : public QWidget {
    Q_OBJECT
public:
    // Borrows all of them, which must outlive the window.
    ListsWindow(SoundSession& session, ListStepper& stepper, ListSend& sender, QWidget* parent = nullptr);

    QListWidget* ListsView() const { return m_lists; }
    QTableView* Table() const { return m_table; }
    ListSoundsModel* Model() const { return m_model; }
    QPushButton* SendButton() const { return m_send; }
    QString MessageText() const;

    // Chooses the list by name; false when there is none.
    bool ChooseList(const QString& name);
    QString ChosenList() const;
    // A new empty list, chosen.
    bool MakeList(const QString& name);
    // Deletes the chosen list without asking (the button asks first).
    void DeleteChosen();
    // The selected sounds one place up (-1) or down (+1).
    void MoveSelected(int by);
    // Takes the selected sounds out of the list.
    void RemoveSelected();
    void ExportTo(const QString& path);
    // Sends the list, or stops the send under way.
    void SendOrStop();
    std::vector<SoundId> SelectedIds() const;

public slots:
    // Reads the lists and the chosen list's sounds anew.
    void Refresh();

signals:
    void loadSound(qint64 id);
    void loadAndSendSound(qint64 id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowChosen();
    void Choose(bool send);
    void ShowMessage(const QString& text);
    void ShowSendState();
    void MarkStepped();
    void SelectIds(const std::vector<SoundId>& ids);

    LibraryService& m_library;
    ListStepper& m_stepper;
    ListSend& m_sender;
    QListWidget* m_lists = nullptr;
    QTableView* m_table = nullptr;
    ListSoundsModel* m_model = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_send = nullptr;
    QString m_sending;  // the list being sent
};
