/*
 * Shows the library's sound lists beside a table of the chosen list's sounds, which can be
 * reordered, removed, loaded, exported or sent. Edits go to the LibraryService, and the table
 * changes when Refresh reads the library back. A drop or an Alt+arrow move becomes a new order in
 * MovedBefore, which Arrange turns into single moves. The chosen list is shared with the
 * ListStepper, whose position is the bold row, while ListSend reports through its signals.
 * MarkStepped and SelectIds have to follow ListSoundsModel::Show, whose reset clears both the mark
 * and the selection.
 */
#include "ListsWindow.h"

#include <QDataStream>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "ElidedLabel.h"
#include "LibraryService.h"
#include "ListStepper.h"
#include "OutcomeText.h"
#include "SoundSession.h"
#include "TableKeys.h"
#include "ToolWindow.h"

namespace {

// The data is the list's name followed by the ids of the dragged rows, written by mimeData and
// read back in the same order by dropMimeData.
const QString kMime = QStringLiteral("application/x-pelorin-list-sounds");
// An item's text also carries the count, as in "Live (12)", so the bare name is kept under this
// role and lookups by name use it.
constexpr int kNameRole = Qt::UserRole;

QString Text(const std::string& text) { return QString::fromStdString(text); }

QString Plural(std::size_t n, const char* one, const char* many) {
    return n == 1 ? QStringLiteral("1 %1").arg(QLatin1String(one))
                  : QStringLiteral("%1 %2").arg(n).arg(QLatin1String(many));
}

QString Sentence(const std::string& text) { return Text(outcome::Sentence(text)); }

}  // namespace

// Returns the message to show: a request to select sounds, the result, or the library's refusal.
// An empty string means the dialog was cancelled, so there is nothing to report.
QString AddToListAsked(QWidget* parent, LibraryService& library, const std::vector<SoundId>& ids) {
    if (ids.empty()) return QStringLiteral("Select sounds first.");
    QStringList names;
    if (const LibraryResult<std::vector<SoundListInfo>> lists = library.Lists())
        for (const SoundListInfo& list : *lists) names << Text(list.name);
    bool ok = false;
    const QString name =
        QInputDialog::getItem(parent, QStringLiteral("Add to List"),
                              QStringLiteral("Add %1 to the list (choose one, or type a new name):")
                                  .arg(Plural(ids.size(), "sound", "sounds")),
                              names, 0, true, &ok)
            .trimmed();
    if (!ok) return {};
    const LibraryResult<void> added = library.AddToList(name.toStdString(), ids);
    if (!added) return Sentence(added.error().message);
    return QStringLiteral("Added %1 to the list %2").arg(Plural(ids.size(), "sound", "sounds"), name);
}

ListSoundsModel::ListSoundsModel(LibraryService& library, QObject* parent)
    : QAbstractTableModel(parent), m_library(library) {}

// Makes the rows anew for `list`; an empty name gives an empty table and counts as success. When
// the library can't read the list, the rows stay empty, m_problem holds the reason and the result
// is false.
bool ListSoundsModel::Show(const std::string& list) {
    beginResetModel();
    m_list = list;
    m_ids.clear();
    m_rows.clear();
    m_problem.clear();
    m_marked = -1;
    bool ok = true;
    if (!list.empty()) {
        if (LibraryResult<std::vector<SoundId>> ids = m_library.ListSounds(list)) {
            m_ids = std::move(*ids);
        } else {
            m_problem = Sentence(ids.error().message);
            ok = false;
        }
    }
    // A list is as long as a musician arranges by hand: each sound read whole.
    for (const SoundId id : m_ids) {
        // A sound that can't be read still gets its row, for instance "(sound 42)": m_rows must
        // stay in step with m_ids, since the window turns row numbers into ids through Ids().
        Entry entry{id, QStringLiteral("(sound %1)").arg(id), {}};
        if (const LibraryResult<LibrarySound> got = m_library.Get(id)) entry.name = Text(got->row.name);
        if (const LibraryResult<SoundLabels> labels = m_library.Labels(id)) entry.category = Text(labels->category);
        m_rows.push_back(entry);
    }
    endResetModel();
    return ok;
}

// -1 marks no row. Only the old and the new row are announced, so the view's selection stays as it
// is.
void ListSoundsModel::SetMarked(int row) {
    if (row == m_marked) return;
    const int before = m_marked;
    m_marked = row;
    for (const int r : {before, row})
        if (r >= 0 && r < rowCount()) emit dataChanged(index(r, 0), index(r, ColumnCount - 1), {Qt::FontRole});
}

// Puts the sounds in `ids` as one block before `row`, a row number of the list as it was before
// the move. The block keeps the list's order, whatever the order of `ids`. With 10, 20, 30, 40,
// 50, the ids 20 and 40 and row 4, the sounds that stay are 10, 30, 50; two of them lie before row
// 4, so the result is 10, 30, 20, 40, 50.
std::vector<SoundId> ListSoundsModel::MovedBefore(const std::vector<SoundId>& list, const std::vector<SoundId>& ids,
                                                  int row) {
    const auto moved = [&](SoundId id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    std::vector<SoundId> order;
    std::vector<SoundId> block;
    std::size_t insertAt = 0;
    const auto end = static_cast<std::size_t>(std::clamp(row, 0, static_cast<int>(list.size())));
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (moved(list[i])) {
            block.push_back(list[i]);
            continue;
        }
        // Counts only sounds that stay, as `order` lacks the moved ones and `row` would point too
        // far down in it.
        if (i < end) ++insertAt;
        order.push_back(list[i]);
    }
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(insertAt), block.begin(), block.end());
    return order;
}

// Moving each sound to its place from the front never disturbs the places
// before it: the library's one-sound moves reach any order.
LibraryResult<void> ListSoundsModel::Arrange(const std::vector<SoundId>& order) {
    // A copy that follows the library move by move: m_ids still holds the order of the last Show,
    // and a Refresh during the loop may replace it.
    std::vector<SoundId> now = m_ids;
    for (std::size_t i = 0; i < order.size() && i < now.size(); ++i) {
        if (now[i] == order[i]) continue;
        // The library counts places from 1, the loop from 0. A failure ends the loop, and the
        // moves made before it stay in the library, so the list has to be read back.
        const LibraryResult<void> moved = m_library.MoveInList(m_list, order[i], static_cast<std::int64_t>(i) + 1);
        if (!moved) return moved;
        const auto from = std::find(now.begin() + static_cast<std::ptrdiff_t>(i), now.end(), order[i]);
        if (from == now.end()) break;
        // Repeats the library's move in the copy. To get 30, 10, 20 from 10, 20, 30, sound 30 goes
        // to place 1 and the rotation gives 30, 10, 20, so the other two places already match and
        // need no call.
        std::rotate(now.begin() + static_cast<std::ptrdiff_t>(i), from, from + 1);
    }
    return {};
}

int ListSoundsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ListSoundsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ListSoundsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Entry& entry = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case Place:
                return index.row() + 1;
            case Name:
                return entry.name;
            case Category:
                return entry.category;
            default:
                return {};
        }
    }
    if (role == Qt::FontRole && index.row() == m_marked) {
        QFont font;
        font.setBold(true);
        return font;
    }
    return {};
}

QVariant ListSoundsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case Place:
            return QStringLiteral("#");
        case Name:
            return QStringLiteral("Name");
        case Category:
            return QStringLiteral("Category");
        default:
            return {};
    }
}

Qt::ItemFlags ListSoundsModel::flags(const QModelIndex& index) const {
    // Drops go between rows only: a sound dropped onto another goes before it.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

// The base class offers only copying, while the table is set to internal moves and dropMimeData
// takes nothing but a move.
Qt::DropActions ListSoundsModel::supportedDropActions() const { return Qt::MoveAction; }

QStringList ListSoundsModel::mimeTypes() const { return {kMime}; }

QMimeData* ListSoundsModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<int> rows;
    // The view passes one index for each selected cell, so without this check a row would turn up
    // once per column.
    for (const QModelIndex& index : indexes)
        if (index.isValid() && std::find(rows.begin(), rows.end(), index.row()) == rows.end()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << QString::fromStdString(m_list);
    for (const int row : rows) out << static_cast<qint64>(m_rows[static_cast<std::size_t>(row)].id);
    auto* data = new QMimeData;
    data->setData(kMime, bytes);
    return data;
}

// The library takes the new order and the window reads it back; the view
// is told the drop did not happen, so it removes no rows of its own.
bool ListSoundsModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int /*column*/,
                                   const QModelIndex& parent) {
    if (action != Qt::MoveAction || data == nullptr || !data->hasFormat(kMime)) return false;
    QDataStream in(data->data(kMime));
    QString list;
    in >> list;
    // Only a move within the list shown: a drag from another list's view
    // would carry another order.
    if (list.toStdString() != m_list) return false;
    std::vector<SoundId> ids;
    while (!in.atEnd()) {
        qint64 id = 0;
        in >> id;
        ids.push_back(id);
    }
    // Qt passes row -1 when the drop is not in a gap between rows: on a sound it means that
    // sound's row, on the empty space below it means the end of the list.
    if (row < 0) row = parent.isValid() ? parent.row() : rowCount();
    const LibraryResult<void> arranged = Arrange(MovedBefore(m_ids, ids, row));
    if (!arranged) emit moveFailed(Sentence(arranged.error().message));
    return false;
}

ListsWindow::ListsWindow(SoundSession& session, ListStepper& stepper, ListSend& sender, QWidget* parent)
    : QWidget(parent, Qt::Window), m_library(session.Library()), m_stepper(stepper),
      m_sender(sender) {
    setWindowTitle(QStringLiteral("Pelorin Lists"));

    m_lists = new QListWidget(this);
    auto* make = new QPushButton(QStringLiteral("&New List\u2026"), this);
    make->setEnabled(m_library.IsWritable());
    m_delete = new QPushButton(QStringLiteral("&Delete List\u2026"), this);
    auto* left = new QWidget(this);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(make);
    listButtons->addWidget(m_delete);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_lists, 1);
    leftLayout->addLayout(listButtons);

    m_model = new ListSoundsModel(m_library, this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setDragEnabled(true);
    m_table->setAcceptDrops(true);
    m_table->setDropIndicatorShown(true);
    m_table->setDragDropMode(QAbstractItemView::InternalMove);
    m_table->setDefaultDropAction(Qt::MoveAction);
    // QTableView starts out in overwrite mode, where a drop replaces the cells it lands on; turned
    // off, the indicator shows the gap a sound will go into.
    m_table->setDragDropOverwriteMode(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(ListSoundsModel::Place, QHeaderView::ResizeToContents);
    m_table->setColumnWidth(ListSoundsModel::Name, 170);
    m_table->installEventFilter(this);

    m_export = new QPushButton(QStringLiteral("&Export\u2026"), this);
    m_send = new QPushButton(this);
    auto* right = new QWidget(this);
    auto* soundButtons = new QHBoxLayout;
    soundButtons->addStretch(1);
    soundButtons->addWidget(m_export);
    soundButtons->addWidget(m_send);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_table, 1);
    rightLayout->addLayout(soundButtons);

    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    m_message = new ElidedLabel(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addWidget(m_message);

    // Keys of the sounds' table, also in its context menu.
    const auto action = [this](const QString& text, const QKeySequence& key, auto slot) {
        return TableAction(this, m_table, text, key, std::move(slot));
    };
    action(QStringLiteral("Load"), QKeySequence(), [this] { Choose(false); });
    action(QStringLiteral("Load and Send"), QKeySequence(), [this] { Choose(true); });
    action(QStringLiteral("Move Up"), QKeySequence(Qt::ALT | Qt::Key_Up), [this] { MoveSelected(-1); });
    action(QStringLiteral("Move Down"), QKeySequence(Qt::ALT | Qt::Key_Down), [this] { MoveSelected(+1); });
    action(QStringLiteral("Remove from List"), QKeySequence(), [this] { RemoveSelected(); });
    m_table->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(m_lists, &QListWidget::currentItemChanged, this, [this] { ShowChosen(); });
    connect(make, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("New List"), QStringLiteral("Name of the list:"),
                                                   QLineEdit::Normal, QString(), &ok);
        if (ok) MakeList(name);
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        const QString name = ChosenList();
        if (name.isEmpty()) return;
        const auto answer = QMessageBox::question(
            this, QStringLiteral("Delete List"),
            QStringLiteral("Delete the list %1? Its sounds stay in the library.").arg(name));
        if (answer == QMessageBox::Yes) DeleteChosen();
    });
    connect(m_export, &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export List"), ChosenList() + QStringLiteral(".syx"),
                                                    QStringLiteral("SysEx files (*.syx)"));
        if (path.isEmpty()) return;
        if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".syx");
        ExportTo(path);
    });
    connect(m_send, &QPushButton::clicked, this, &ListsWindow::SendOrStop);
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this] { Choose(false); });
    connect(m_model, &ListSoundsModel::moveFailed, this, [this](const QString& why) {
        ShowMessage(why);
        // Some of the single moves may have been made before the failure, so the table must be
        // read again.
        Refresh();
    });

    connect(&m_library, &LibraryService::listsChanged, this, &ListsWindow::Refresh);
    connect(&m_library, &LibraryService::changedElsewhere, this, &ListsWindow::Refresh);
    connect(&m_library, &LibraryService::replaced, this, &ListsWindow::Refresh);
    connect(&m_library, &LibraryService::soundsRemoved, this, &ListsWindow::Refresh);
    connect(&m_library, &LibraryService::soundsAdded, this, &ListsWindow::Refresh);
    // A category given in the Library window shows here too.
    connect(&m_library, &LibraryService::soundsChanged, this, &ListsWindow::Refresh);
    connect(&m_stepper, &ListStepper::changed, this, &ListsWindow::MarkStepped);
    // m_sending, not the chosen list, is named here: another list can be chosen while the sounds
    // go out.
    connect(&m_sender, &ListSend::progress, this, [this](int sent, int total) {
        ShowMessage(QStringLiteral("Sending the list %1: %2 of %3").arg(m_sending).arg(sent).arg(total));
    });
    connect(&m_sender, &ListSend::finished, this, [this] {
        const BatchResult& result = m_sender.Result();
        if (!result.result.Ok())
            ShowMessage(Sentence(outcome::BatchStopped(result.sent, result.total, result.result)));
        else if (m_sender.Stopped())
            ShowMessage(QStringLiteral("Stopped after %1 of %2").arg(result.sent).arg(result.total));
        else
            ShowMessage(QStringLiteral("Sent %1 of the list %2").arg(Plural(result.sent, "sound", "sounds"), m_sending));
        ShowSendState();
    });

    Refresh();
    // The button was made without a text, and Refresh returns at once while the window is hidden,
    // so its first state comes from here.
    ShowSendState();
    ToolWindow::Install(this, QStringLiteral("lists"), {620, 420});
}

QString ListsWindow::MessageText() const { return m_message->text(); }

void ListsWindow::ShowMessage(const QString& text) { m_message->setText(text); }

void ListsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Refresh();
}

// A hidden window reads nothing: showing it reads everything anew.
void ListsWindow::Refresh() {
    if (!isVisible()) return;
    // The window's choice and the stepper's are one, but for Step Through
    // List in the main window, which chose last.
    QString chosen = Text(m_stepper.ListName());
    if (chosen.isEmpty()) chosen = ChosenList();
    // Must be read before Show replaces the ids: the selection is row numbers, and the same rows
    // may hold other sounds afterwards.
    const std::vector<SoundId> selected = SelectedIds();
    {
        // Clearing and refilling would otherwise send currentItemChanged, and ShowChosen would
        // read the table in between and could hand a passing choice to the stepper.
        const QSignalBlocker quiet(m_lists);
        m_lists->clear();
        if (const LibraryResult<std::vector<SoundListInfo>> lists = m_library.Lists()) {
            // An empty window says how a list begins.
            if (lists->empty() && m_message->text().isEmpty())
                ShowMessage(QStringLiteral("No lists yet: New List, or Add to List on sounds selected in the "
                                           "Library window or on the map"));
            for (const SoundListInfo& list : *lists) {
                auto* item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(Text(list.name)).arg(list.count), m_lists);
                item->setData(kNameRole, Text(list.name));
                // If no list has this name any more, no item becomes current, ChosenList() is
                // empty and the table is emptied below.
                if (Text(list.name) == chosen) m_lists->setCurrentItem(item);
            }
        } else if (m_library.IsOpen()) {
            ShowMessage(Sentence(lists.error().message));
        }
    }
    m_model->Show(ChosenList().toStdString());
    if (!m_model->Problem().isEmpty()) ShowMessage(m_model->Problem());
    SelectIds(selected);
    MarkStepped();
    const bool any = !ChosenList().isEmpty();
    m_delete->setEnabled(any && m_library.IsWritable());
    m_export->setEnabled(any && !m_model->Ids().empty());
    ShowSendState();
}

QString ListsWindow::ChosenList() const {
    const QListWidgetItem* item = m_lists->currentItem();
    return item != nullptr ? item->data(kNameRole).toString() : QString();
}

// Making the row current sends currentItemChanged, so ShowChosen fills the table; a row already
// current sends nothing. The result is false when no list has the name, and the choice is then
// unchanged.
bool ListsWindow::ChooseList(const QString& name) {
    for (int i = 0; i < m_lists->count(); ++i) {
        if (m_lists->item(i)->data(kNameRole).toString() == name) {
            m_lists->setCurrentRow(i);
            return true;
        }
    }
    return false;
}

// The list chosen here is the one Next and Previous step through.
void ListsWindow::ShowChosen() {
    const QString name = ChosenList();
    m_model->Show(name.toStdString());
    if (!m_model->Problem().isEmpty()) ShowMessage(m_model->Problem());
    if (!name.isEmpty() && name.toStdString() != m_stepper.ListName()) m_stepper.Choose(name.toStdString());
    MarkStepped();
    m_delete->setEnabled(!name.isEmpty() && m_library.IsWritable());
    m_export->setEnabled(!name.isEmpty() && !m_model->Ids().empty());
    ShowSendState();
}

void ListsWindow::MarkStepped() {
    const bool same = m_stepper.ListName() == m_model->List();
    // Position() counts from 1: position 3 marks row 2, and position 0 gives -1, which marks none.
    // When the stepper is in another list than the one shown, no row is marked.
    m_model->SetMarked(same ? static_cast<int>(m_stepper.Position()) - 1 : -1);
}

bool ListsWindow::MakeList(const QString& name) {
    const QString trimmed = name.trimmed();
    // Adding no sounds is how an empty list is made; a name the library refuses ends here with its
    // message.
    const LibraryResult<void> made = m_library.AddToList(trimmed.toStdString(), {});
    if (!made) {
        ShowMessage(Sentence(made.error().message));
        return false;
    }
    // Refresh comes first, as ChooseList can only find the new name once its item is in the list.
    // That choice then passes to the stepper through ShowChosen.
    Refresh();
    ChooseList(trimmed);
    return true;
}

void ListsWindow::DeleteChosen() {
    // A copy, since the deletion can lead to a Refresh that changes the chosen list before the
    // message is made. The user is asked by the button's handler, not here.
    const QString name = ChosenList();
    if (name.isEmpty()) return;
    const LibraryResult<void> deleted = m_library.DeleteList(name.toStdString());
    ShowMessage(deleted ? QStringLiteral("Deleted the list %1").arg(name) : Sentence(deleted.error().message));
}

std::vector<SoundId> ListsWindow::SelectedIds() const {
    QModelIndexList rows = m_table->selectionModel()->selectedRows();
    // The selection model promises no order. Sorted by row, the ids come in list order, and
    // MoveSelected relies on front() and back() being the outermost ones.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<SoundId> ids;
    for (const QModelIndex& index : rows) ids.push_back(m_model->Ids()[static_cast<std::size_t>(index.row())]);
    return ids;
}

void ListsWindow::SelectIds(const std::vector<SoundId>& ids) {
    QItemSelection selection;
    int current = -1;
    const std::vector<SoundId>& list = m_model->Ids();
    for (std::size_t row = 0; row < list.size(); ++row) {
        if (std::find(ids.begin(), ids.end(), list[row]) == ids.end()) continue;
        const int r = static_cast<int>(row);
        selection.select(m_model->index(r, 0), m_model->index(r, ListSoundsModel::ColumnCount - 1));
        if (current < 0) current = r;
    }
    // The current row is set apart from the selection, because Choose works on the current row;
    // NoUpdate leaves the selecting to the call below.
    if (current >= 0)
        m_table->selectionModel()->setCurrentIndex(m_model->index(current, 0), QItemSelectionModel::NoUpdate);
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void ListsWindow::MoveSelected(int by) {
    const std::vector<SoundId> ids = SelectedIds();
    if (ids.empty()) return;
    const std::vector<SoundId>& list = m_model->Ids();
    const auto first = static_cast<int>(std::find(list.begin(), list.end(), ids.front()) - list.begin());
    const auto last = static_cast<int>(std::find(list.begin(), list.end(), ids.back()) - list.begin());
    // The block goes before the row above its first, or after the row below its last.
    const int before = by < 0 ? first - 1 : last + 2;
    // Counted in rows before the move. Of 6 rows, rows 2 and 3 going down give 5, so they land
    // after row 4; with row 5 selected, going down gives 7, past the end, and nothing moves. Row 0
    // going up gives -1 and stops too. A selection with gaps is closed up into one block.
    if (before < 0 || before > static_cast<int>(list.size())) return;
    const LibraryResult<void> arranged = m_model->Arrange(ListSoundsModel::MovedBefore(list, ids, before));
    if (!arranged) ShowMessage(Sentence(arranged.error().message));
    Refresh();
    SelectIds(ids);
}

void ListsWindow::RemoveSelected() {
    const std::vector<SoundId> ids = SelectedIds();
    if (ids.empty() || m_model->List().empty()) return;
    const LibraryResult<void> removed = m_library.RemoveFromList(m_model->List(), ids);
    ShowMessage(removed ? QStringLiteral("Took %1 out of the list; the library keeps them")
                              .arg(Plural(ids.size(), "sound", "sounds"))
                        : Sentence(removed.error().message));
}

void ListsWindow::Choose(bool send) {
    // The current row counts, not the selection, so one sound is loaded even when several are
    // selected.
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid()) return;
    const SoundId id = m_model->Ids()[static_cast<std::size_t>(current.row())];
    if (send)
        emit loadAndSendSound(id);
    else
        emit loadSound(id);
}

void ListsWindow::ExportTo(const QString& path) {
    if (m_model->Ids().empty()) {
        ShowMessage(QStringLiteral("The list holds no sound to export."));
        return;
    }
    // The whole list goes out in its own order, whatever is selected. The message takes its count
    // from the library's answer, not from the list's length.
    const LibraryResult<std::size_t> written = m_library.ExportSyx(m_model->Ids(), path.toStdString());
    ShowMessage(written ? QStringLiteral("Exported %1 to %2").arg(Plural(*written, "sound", "sounds"), path)
                        : Sentence(written.error().message));
}

void ListsWindow::SendOrStop() {
    // One button does both. After Stop, the message that says how many were sent comes with the
    // finished signal.
    if (m_sender.Running()) {
        m_sender.Stop();
        return;
    }
    // Set before Start, so that the name is there for the progress and finished messages from the
    // first sound on.
    m_sending = ChosenList();
    const LibraryResult<void> started = m_sender.Start(m_model->Ids());
    if (!started) {
        ShowMessage(QStringLiteral("Nothing was sent: ") + Text(started.error().message));
        return;
    }
    ShowMessage(QStringLiteral("Sending the list %1\u2026").arg(m_sending));
    ShowSendState();
}

void ListsWindow::ShowSendState() {
    const bool running = m_sender.Running();
    m_send->setText(running ? QStringLiteral("S&top") : QStringLiteral("&Send List"));
    // While sending, the button stays enabled even if the list now shown is empty; otherwise the
    // sending could not be stopped here.
    m_send->setEnabled(running || !m_model->Ids().empty());
}

bool ListsWindow::eventFilter(QObject* watched, QEvent* event) {
    // A key that TableKey takes is answered with true, which keeps it from the table; other keys
    // go on to their usual handling.
    if (watched == m_table && event->type() == QEvent::KeyPress &&
        TableKey(*static_cast<QKeyEvent*>(event), [this](bool send) { Choose(send); }, [this] { RemoveSelected(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}
