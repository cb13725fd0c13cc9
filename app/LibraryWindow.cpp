/*
 * Builds the library window around LibraryModel's table and connects the filters, the tag browser,
 * the commands and the library's signals. Filters go to the model's setters and are followed by a
 * new count; changes in the library come back through Refresh and two short timers that gather
 * bursts of signals into one reading. Removals and label changes are pushed as steps on an undo
 * stack the window borrows, while loading a sound is only announced by a signal. When related
 * sounds are listed, their ids take the place of the query, and filters and sorting are switched
 * off until all sounds are shown again.
 */
#include "LibraryWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QUndoCommand>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>

#include "LibraryModel.h"
#include "LibraryService.h"
#include "LibrarySounds.h"
#include "ListCut.h"
#include "ListsWindow.h"
#include "OutcomeText.h"
#include "RemoveSounds.h"
#include "TagBrowser.h"
#include "TagEditor.h"
#include "TagsDelegate.h"
#include "TableKeys.h"
#include "ToolWindow.h"

namespace {

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

// Zero takes the plural: 0 gives "0 sounds", 1 gives "1 sound". The words must be Latin-1.
QString Plural(std::size_t n, const char* one, const char* many) {
    return n == 1 ? QStringLiteral("1 %1").arg(QLatin1String(one))
                  : QStringLiteral("%1 %2").arg(n).arg(QLatin1String(many));
}

}  // namespace

// A selection wins over the stars. With neither, the result is an empty list and not an error;
// ExportBankTo turns that into a message.
LibraryResult<std::vector<SoundId>> SoundsToExport(const LibraryService& library, std::vector<SoundId> selected) {
    if (!selected.empty()) return selected;
    return library.StarredIds();
}

LibraryResult<std::size_t> ExportBankTo(const LibraryService& library, std::vector<SoundId> selected,
                                        const std::string& path) {
    const LibraryResult<std::vector<SoundId>> ids = SoundsToExport(library, std::move(selected));
    if (!ids) return ids.error();
    // Stops before ExportSyx is called, so an empty export does not touch the file.
    if (ids->empty()) return LibraryError{LibraryFailure::NotFound, "nothing to export: select sounds, or star some"};
    return library.ExportSyx(*ids, path);
}

// The library and the undo stack are held by reference and must outlive the window. The order of
// the steps matters in places: the table needs its model before its selection can be followed, and
// the two calls at the end need the widgets and actions made before them.
LibraryWindow::LibraryWindow(LibraryService& library, QUndoStack& steps, QWidget* parent)
    : QWidget(parent, Qt::Window), m_library(library), m_undo(steps) {
    setWindowTitle(QStringLiteral("Pelorin Library - ") + Text(library.Path()));
    ToolWindow::Install(this, QStringLiteral("library"), {1000, 540});

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search name or note"));
    m_search->setClearButtonEnabled(true);
    m_starred = new QCheckBox(QStringLiteral("Starred only"), this);
    m_origin = new QComboBox(this);
    // -1 stands for no filter; the other entries carry their OriginKind as a number, and the
    // handler below takes a negative one as "any".
    m_origin->addItem(QStringLiteral("Any origin"), -1);
    for (const auto& [kind, label] :
         {std::pair{OriginKind::Randomized, "Randomized"}, std::pair{OriginKind::Received, "Received"},
          std::pair{OriginKind::File, "Opened from a file"}, std::pair{OriginKind::Edited, "Edited"},
          std::pair{OriginKind::Imported, "Imported"}, std::pair{OriginKind::Evolved, "Evolved"},
          std::pair{OriginKind::Morphed, "Morphed"}, std::pair{OriginKind::Learned, "Learned"}})
        m_origin->addItem(QLatin1String(label), static_cast<int>(kind));

    // Hidden until someone gives it its lists (SetRelatedSource).
    m_show = new QComboBox(this);
    // The entries carry their Related value as data, and ShownRelated reads that, so their order
    // in the box is free.
    m_show->addItem(QStringLiteral("All sounds"), static_cast<int>(Related::None));
    m_show->addItem(QStringLiteral("More like this"), static_cast<int>(Related::MoreLikeThis));
    m_show->addItem(QStringLiteral("Same sound, other name"), static_cast<int>(Related::SameSoundOtherName));
    m_show->setToolTip(QStringLiteral("More like this: the %1 sounds nearest the one the main window shows, "
                                      "nearest first. Same sound, other name: sounds whose values are all equal, "
                                      "side by side.")
                           .arg(LibrarySounds::kMoreLikeThis));
    m_show->hide();

    m_model = new LibraryModel(library, this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // These say how an edit starts; which cells can be edited is decided by the model's flags().
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // The table is one tab stop: Tab goes on to the buttons.
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Set before sortIndicatorChanged is connected below, so it just draws the arrow and does not
    // read the list a second time.
    m_table->horizontalHeader()->setSortIndicator(LibraryModel::TimeColumn, Qt::DescendingOrder);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->setColumnWidth(LibraryModel::TimeColumn, 150);
    m_table->setColumnWidth(LibraryModel::NameColumn, 150);
    m_table->setColumnWidth(LibraryModel::OriginColumn, 170);
    m_table->setColumnWidth(LibraryModel::StarColumn, 50);
    // The card's 96 pixels and 10 more, so the picture and its margin fit.
    m_table->setColumnWidth(LibraryModel::CardColumn, LibraryModel::kCardSize.width() + 10);
    m_table->setColumnWidth(LibraryModel::CategoryColumn, 90);
    m_table->setColumnWidth(LibraryModel::TagsColumn, 180);
    m_table->setItemDelegateForColumn(LibraryModel::TagsColumn, new TagsDelegate(m_table));
    // Columns can be hidden (the header's context menu); the suggestions are
    // made only while theirs is shown.
    m_table->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            &LibraryWindow::ShowColumnMenu);
    m_table->setIconSize(LibraryModel::kCardSize);
    // Lets eventFilter see the keys before the table handles them itself.
    m_table->installEventFilter(this);
    // The model reads the newest sounds first; clicking a header sorts anew.
    connect(m_table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, m_model,
            [this](int section, Qt::SortOrder order) {
                // Cards, tags and categories have no order: the list stays
                // sorted as it was.
                if (!LibraryModel::Sortable(section)) {
                    // The header has already moved its arrow to the clicked column. Putting it
                    // back would emit the same signal and run this handler again, which would read
                    // the list anew for nothing, so signals are blocked meanwhile.
                    const QSignalBlocker blocker(m_table->horizontalHeader());
                    m_table->horizontalHeader()->setSortIndicator(m_sortSection, m_sortOrder);
                    return;
                }
                m_sortSection = section;
                m_sortOrder = order;
                m_model->sort(section, order);
            });

    m_load = new QPushButton(QStringLiteral("Load"), this);
    auto* importButton = new QPushButton(QStringLiteral("Import..."), this);
    m_export = new QPushButton(QStringLiteral("Export..."), this);
    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    m_tags = new QPushButton(QStringLiteral("Tags\u2026"), this);
    m_browser = new TagBrowser(this);
    m_count = new QLabel(this);
    m_message = new QLabel(this);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // On a line of its own, wrapped: beside the buttons a longer message
    // ("More like this" with nothing to list) was cut off.
    m_message->setWordWrap(true);

    auto* filters = new QHBoxLayout;
    filters->addWidget(m_search, 1);
    filters->addWidget(m_starred);
    filters->addWidget(m_origin);
    filters->addWidget(m_show);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_count);
    bottom->addStretch(1);
    bottom->addWidget(m_load);
    bottom->addWidget(importButton);
    bottom->addWidget(m_export);
    bottom->addWidget(m_tags);
    bottom->addWidget(m_remove);
    auto* layout = new QVBoxLayout(this);
    // Import is switched off here for good; the buttons that depend on the selection get the same
    // check in OnSelectionChanged. Export stays available, as it does not change the library.
    if (!library.IsWritable()) {
        auto* banner = new QLabel(QStringLiteral("This library is open read-only: ") + Text(library.Problem()), this);
        banner->setWordWrap(true);
        layout->addWidget(banner);
        importButton->setEnabled(false);
    }
    layout->addLayout(filters);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_browser);
    split->addWidget(m_table);
    // Only the table grows with the window; the browser keeps its width.
    split->setStretchFactor(1, 1);
    split->setSizes({210, 590});
    split->setChildrenCollapsible(false);
    layout->addWidget(split, 1);
    layout->addWidget(m_message);
    layout->addLayout(bottom);

    // Actions of the table's context menu, with the window's shortcuts.
    const auto action = [this](const QString& text, const QKeySequence& key, auto slot) {
        return TableAction(this, m_table, text, key, std::move(slot));
    };
    const auto separator = [this] {
        auto* line = new QAction(this);
        line->setSeparator(true);
        m_table->addAction(line);
    };
    action(QStringLiteral("Load"), QKeySequence(), [this] { Choose(false); });
    action(QStringLiteral("Load and Send"), QKeySequence(), [this] { Choose(true); });
    separator();
    m_tagsAction = action(QStringLiteral("Tags\u2026"), QKeySequence(Qt::CTRL | Qt::Key_G), [this] { EditTags(); });
    // The key works wherever the focus is in the window (the browser, the search).
    addAction(m_tagsAction);
    auto* categories = new QMenu(this);
    for (const std::string_view category : picture::kCategories) {
        const std::string name(category);
        categories->addAction(Text(name), this, [this, name] { SetCategoryOfSelected(name); });
    }
    categories->addSeparator();
    categories->addAction(QStringLiteral("None"), this, [this] { SetCategoryOfSelected({}); });
    categories->addSeparator();
    m_acceptAction = categories->addAction(QStringLiteral("Accept Suggestion"), this, [this] { AcceptSuggestions(); });
    // Checked when the menu opens, because the answer depends on the selection and the guide at
    // that moment. One selected sound with a suggestion is enough: AcceptSuggestions passes over
    // the others.
    connect(categories, &QMenu::aboutToShow, this, [this] {
        const std::vector<SoundId> ids = SelectedIds();
        m_acceptAction->setEnabled(std::any_of(ids.begin(), ids.end(), [this](SoundId id) {
            const int row = m_model->RowOf(id);
            return row >= 0 && m_model->Suggestion(row).has_value();
        }));
    });
    m_categoryAction = new QAction(QStringLiteral("Set Category"), this);
    m_categoryAction->setMenu(categories);
    m_table->addAction(m_categoryAction);
    // An empty answer leaves the message line as it was.
    action(QStringLiteral("Add to List\u2026"), QKeySequence(), [this] {
        if (const QString said = AddToListAsked(this, m_library, SelectedIds()); !said.isEmpty()) ShowMessage(said);
    });
    separator();
    QAction* remove = action(QStringLiteral("Remove"), QKeySequence(), [this] { RemoveSelected(); });
    // The menu is the table's own list of actions in the order they were added, with undo and redo
    // at its end.
    m_table->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The main window's undo: a removal is a step beside its sound's steps.
    QAction* undo = m_undo.createUndoAction(this);
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = m_undo.createRedoAction(this);
    redo->setShortcut(QKeySequence::Redo);
    // Limits the keys to this window and its children, so they do not compete with the same
    // shortcuts in another window.
    for (QAction* a : {undo, redo}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        m_table->addAction(a);
    }

    // The list follows each keystroke, but the count waits until typing pauses for 250 ms.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->SetSearch(text);
        CountLater();
    });
    connect(m_starred, &QCheckBox::toggled, this, [this](bool on) {
        m_model->SetStarredOnly(on);
        Count();
    });
    connect(m_origin, &QComboBox::currentIndexChanged, this, [this] {
        const int kind = m_origin->currentData().toInt();
        m_model->SetOrigin(kind < 0 ? std::nullopt : std::optional<OriginKind>(static_cast<OriginKind>(kind)));
        Count();
    });
    connect(m_show, &QComboBox::currentIndexChanged, this, [this] {
        // A list of related sounds is what it is: the filters and the
        // sorting would only hide or reorder it.
        const bool all = ShownRelated() == Related::None;
        for (QWidget* filter : std::initializer_list<QWidget*>{m_search, m_starred, m_origin, m_browser})
            filter->setEnabled(all);
        m_table->horizontalHeader()->setSortIndicatorShown(all);
        m_table->horizontalHeader()->setSectionsClickable(all);
        if (all) {
            // The model kept its query while it listed ids, so the earlier filters and sorting
            // come back with it.
            m_model->SetIds(std::nullopt);
            ShowMessage({});
            Count();
        } else {
            ListRelated();
        }
    });
    // A double click on the star or the note changes that cell (the edit
    // triggers do it); anywhere else in the row it loads the sound.
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() == LibraryModel::StarColumn || index.column() == LibraryModel::NoteColumn) return;
        Choose(false);
    });
    connect(m_load, &QPushButton::clicked, this, [this] { Choose(false); });
    // Must come after setModel(), which gives the table a new selection model; a connection made
    // earlier would follow the old one.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LibraryWindow::OnSelectionChanged);
    connect(m_model, &LibraryModel::failed, this, &LibraryWindow::ShowMessage);
    // Sounds kept, removed or brought back anywhere (another window, the
    // command-line tool) are listed as they come.
    // A sound seen again moves up the list by its time.
    const auto follow = [this] {
        // A hidden window skips the reading, since showEvent does it when the window appears. The
        // model has connected to the removal signal before this, so its rows are already gone when
        // Refresh collects the selection.
        if (isVisible()) Refresh();
        CountLater();
    };
    for (auto signal : {&LibraryService::soundsAdded, &LibraryService::soundsRemoved})
        connect(&m_library, signal, this, follow);
    connect(&m_library, &LibraryService::soundSeen, this, follow);
    connect(&m_library, &LibraryService::changedElsewhere, this, follow);
    // A reset empties the selection without a selectionChanged signal, so the buttons have to be
    // brought up to date from here as well.
    connect(m_model, &QAbstractItemModel::modelReset, this, &LibraryWindow::OnSelectionChanged);
    connect(m_browser, &TagBrowser::filterChanged, this, [this] {
        m_model->SetLabels(m_browser->Checked());
        Count();
    });
    // Starting a running timer begins its wait again, so a burst of changes costs one reading:
    // signals at 0, 20 and 40 ms lead to a single one at about 90 ms.
    m_labelsTimer.setSingleShot(true);
    m_labelsTimer.setInterval(50);
    connect(&m_labelsTimer, &QTimer::timeout, this, &LibraryWindow::ReadLabels);
    for (auto signal : {&LibraryService::soundsAdded, &LibraryService::soundsRemoved, &LibraryService::soundsChanged})
        connect(&m_library, signal, this, &LibraryWindow::LabelsLater);
    for (auto signal : {&LibraryService::changedElsewhere, &LibraryService::replaced})
        connect(&m_library, signal, this, &LibraryWindow::LabelsLater);
    connect(importButton, &QPushButton::clicked, this, &LibraryWindow::OnImport);
    connect(m_export, &QPushButton::clicked, this, &LibraryWindow::OnExport);
    connect(m_remove, &QPushButton::clicked, remove, &QAction::trigger);
    connect(m_tags, &QPushButton::clicked, m_tagsAction, &QAction::trigger);

    m_countTimer.setSingleShot(true);
    m_countTimer.setInterval(250);
    connect(&m_countTimer, &QTimer::timeout, this, &LibraryWindow::Count);
    // Sets the buttons' first state and the export button's text, which no signal has done so far.
    OnSelectionChanged();
    Count();
}

LibraryWindow::~LibraryWindow() = default;

QString LibraryWindow::MessageText() const {
    return m_message->text();
}
QString LibraryWindow::CountText() const {
    return m_count->text();
}

// The selection, the current row and the scroll position stay: the list is
// read anew under the user's hands whenever the main window keeps a sound.
void LibraryWindow::Refresh() {
    // The shown sound, or the library, may have changed: the list with it.
    if (ShownRelated() != Related::None) {
        ListRelated();
        return;
    }
    // Remembered by id and not by row, because the reset makes the old indexes invalid and a sound
    // may come back in another row.
    const std::vector<SoundId> selected = SelectedIds();
    const QModelIndex current = m_table->currentIndex();
    // 0 stands for "no current sound" and is tested again below.
    const SoundId currentId = current.isValid() ? m_model->Row(current.row()).id : 0;
    const int currentColumn = current.isValid() ? current.column() : 0;
    const int rowsBefore = m_model->rowCount();
    const int scroll = m_table->verticalScrollBar()->value();

    m_model->Reload();
    // Pages as far as the user had read, so the same rows can be found.
    while (m_model->rowCount() < rowsBefore && m_model->canFetchMore({})) m_model->fetchMore({});

    // Collected first and applied in one go, so the selection is not rebuilt row by row. A sound
    // that is no longer among the rows read drops out of it.
    QItemSelection selection;
    for (const SoundId id : selected) {
        const int row = m_model->RowOf(id);
        if (row >= 0) selection.select(m_model->index(row, 0), m_model->index(row, LibraryModel::ColumnCount - 1));
    }
    QItemSelectionModel* model = m_table->selectionModel();
    // NoUpdate moves the current cell without touching the selection, which the next call then
    // sets as a whole.
    if (const int row = currentId != 0 ? m_model->RowOf(currentId) : -1; row >= 0)
        model->setCurrentIndex(m_model->index(row, currentColumn), QItemSelectionModel::NoUpdate);
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    // Comes last, because making a cell current can scroll the table to it.
    m_table->verticalScrollBar()->setValue(scroll);
    Count();
}

void LibraryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimized window is restored;
    // the list was followed all along then and needs no reading.
    if (event->spontaneous()) return;
    Refresh();
    // The counts read the whole library: after the list's first paint.
    LabelsLater();
}

// Swallows a key only when TableKey says it handled it; the others go on to the table, which moves
// the current cell or starts an edit.
bool LibraryWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_table && event->type() == QEvent::KeyPress &&
        TableKey(*static_cast<QKeyEvent*>(event), [this](bool send) { Choose(send); }, [this] { RemoveSelected(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Works on the current row, not on the selection: with five rows selected, the one holding the
// current cell is loaded.
void LibraryWindow::Choose(bool send) {
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid()) return;
    const SoundId id = m_model->Row(current.row()).id;
    if (send)
        emit loadAndSendSound(id);
    else
        emit loadSound(id);
}

// Qt gives the selected rows in no promised order. They are sorted from top to bottom, so an
// export and the other commands take the sounds in the order the list shows.
std::vector<SoundId> LibraryWindow::SelectedIds() const {
    QModelIndexList rows = m_table->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<SoundId> ids;
    for (const QModelIndex& index : rows) ids.push_back(m_model->Row(index.row()).id);
    return ids;
}

void LibraryWindow::RemoveSelected() {
    // Checked here as well as on the button, because the table's key handler calls this directly.
    if (!m_library.IsWritable()) return;
    std::vector<SoundId> ids = SelectedIds();
    if (ids.empty()) return;
    // push() runs the step at once, so the removal happens within this call, and the stack owns
    // the command from then on.
    m_undo.push(new RemoveSoundsCommand(m_library, std::move(ids), [this](const QString& text) { ShowMessage(text); }));
}

// Tells two outcomes apart: an error for the import as a whole gives just a message, while parts
// that were skipped are listed in a box beside the summary.
void LibraryWindow::ImportFiles(const QStringList& paths) {
    std::vector<std::string> files;
    for (const QString& p : paths) files.push_back(p.toStdString());
    const LibraryResult<ImportReport> report = m_library.Import(files);
    if (!report) {
        ShowMessage(Text(report.error().message));
        return;
    }
    // Sounds the library already had count as imported but not as new: 3 stored and 2 seen again
    // from one file read "Imported 5 sounds (3 new) from 1 file".
    const std::size_t sounds = report->stored + report->seenAgain;
    QString summary = QStringLiteral("Imported %1 (%2 new) from %3")
                          .arg(Plural(sounds, "sound", "sounds"))
                          .arg(report->stored)
                          .arg(Plural(report->files, "file", "files"));
    if (report->skipped.empty()) {
        ShowMessage(summary);
        return;
    }
    summary += QStringLiteral("; %1 skipped").arg(report->skipped.size());
    ShowMessage(summary);
    QStringList details;
    for (const ImportSkip& skip : report->skipped) {
        QString line = QFileInfo(Text(skip.path)).fileName();
        // The position is added only where the skip has one; a reason may concern the file as a
        // whole.
        if (skip.offset) line += QStringLiteral(", byte %1").arg(*skip.offset);
        details << line + QStringLiteral(": ") + Text(skip.reason);
    }
    // An earlier report is closed first, so repeated imports do not pile up boxes.
    if (m_report) m_report->close();
    m_report =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Import"),
                        summary + QStringLiteral(". Not everything in the files is a sound:"), QMessageBox::Ok, this);
    m_report->setInformativeText(CutList(details));
    m_report->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, unlike exec(), so the window goes on handling events while the
    // report is up. Closing it deletes it.
    m_report->open();
}

void LibraryWindow::ExportTo(const QString& path) {
    // With nothing selected the ids are empty, and ExportBankTo falls back to the starred sounds,
    // as the button's text says.
    const LibraryResult<std::size_t> written = ExportBankTo(m_library, SelectedIds(), path.toStdString());
    ShowMessage(written ? QStringLiteral("Exported %1 to %2").arg(Plural(*written, "sound", "sounds"), path)
                        : Text(outcome::Sentence(written.error().message)));
}

void LibraryWindow::OnImport() {
    const QStringList paths = QFileDialog::getOpenFileNames(this, QStringLiteral("Import .syx Files"), QString(),
                                                            QStringLiteral("SysEx files (*.syx);;All files (*)"));
    if (!paths.isEmpty()) ImportFiles(paths);
}

void LibraryWindow::OnExport() {
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Sounds"), QString(),
                                                QStringLiteral("SysEx files (*.syx)"));
    if (path.isEmpty()) return;
    // Added only when the name has no suffix: "bank" becomes "bank.syx", while "bank.bin" stays as
    // typed.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".syx");
    ExportTo(path);
}

// Commands that change the library need both a selection and a writable library. Export needs
// neither, so only its text changes, to tell which sounds it would take.
void LibraryWindow::OnSelectionChanged() {
    const bool selected = m_table->selectionModel()->hasSelection();
    m_export->setText(selected ? QStringLiteral("Export Selected...") : QStringLiteral("Export Starred..."));
    m_remove->setEnabled(selected && m_library.IsWritable());
    for (QAction* a : {m_tagsAction, m_categoryAction}) a->setEnabled(selected && m_library.IsWritable());
    // Follows the action, because a click on the button just triggers it.
    m_tags->setEnabled(m_tagsAction->isEnabled());
}

void LibraryWindow::EditTags() {
    if (!m_library.IsWritable()) return;
    const std::vector<SoundId> ids = SelectedIds();
    if (ids.empty()) return;
    // Read from the library and not through the model, whose cache shows an unreadable sound as
    // one without labels. Here such a failure must stop the edit, as the editor would start from
    // wrong tags.
    std::vector<SoundLabels> labels;
    for (const SoundId id : ids) {
        LibraryResult<SoundLabels> l = m_library.Labels(id);
        if (!l) {
            ShowMessage(Text(outcome::Sentence(l.error().message)));
            return;
        }
        labels.push_back(std::move(*l));
    }
    // The tags in use, without features and categories. If they can't be read the editor still
    // opens, with an empty list.
    std::vector<std::string> known;
    if (const LibraryResult<std::vector<LabelCount>> counts = m_library.LabelCounts())
        for (const LabelCount& c : *counts)
            if (c.kind == LabelKind::Tag) known.push_back(c.name);
    if (m_editor) m_editor->close();
    // The step's name in the undo menu: "Tag Sound" for one, "Tag 3 Sounds" for three.
    const QString step =
        ids.size() == 1 ? QStringLiteral("Tag Sound") : QStringLiteral("Tag %1 Sounds").arg(ids.size());
    // The ids are captured by value, because the editor stays open after this method returns. The
    // tags go to the sounds that were selected when it opened, even if the selection changes
    // meanwhile. The result of Label is returned to the editor.
    m_editor = new TagEditor(
        labels, known,
        [this, ids, step](const std::vector<std::string>& add, const std::vector<std::string>& remove) {
            return Label(ids, step, [ids, add, remove](LibraryService& l) { return l.Tag(ids, add, remove); });
        },
        this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
}

void LibraryWindow::SetCategoryOfSelected(const std::string& category) {
    if (!m_library.IsWritable()) return;
    const std::vector<SoundId> ids = SelectedIds();
    if (ids.empty()) return;
    // The whole selection is one undo step, however many sounds it holds.
    const LibraryResult<void> done = Label(ids, QStringLiteral("Set Category"),
                                           [ids, category](LibraryService& l) { return l.SetCategory(ids, category); });
    if (!done) ShowMessage(Text(outcome::Sentence(done.error().message)));
}

void LibraryWindow::AcceptSuggestions() {
    if (!m_library.IsWritable()) return;
    // Grouped because SetCategory gives one category to many sounds. Three sounds with the
    // suggestions A, B and A need two calls, yet all of it is a single undo step.
    std::map<std::string, std::vector<SoundId>> byCategory;
    std::vector<SoundId> ids;
    for (const SoundId id : SelectedIds()) {
        // A sound without a suggestion is passed over, which includes one that already has a
        // category.
        const int row = m_model->RowOf(id);
        const auto suggestion = row >= 0 ? m_model->Suggestion(row) : std::nullopt;
        if (!suggestion) continue;
        byCategory[std::string(suggestion->category)].push_back(id);
        ids.push_back(id);
    }
    if (ids.empty()) return;
    const LibraryResult<void> done =
        Label(ids, QStringLiteral("Accept Suggested Category"), [byCategory](LibraryService& l) -> LibraryResult<void> {
            // The first category that fails ends the change, and its error is returned.
            for (const auto& [category, some] : byCategory)
                if (LibraryResult<void> set = l.SetCategory(some, category); !set) return set;
            return {};
        });
    if (!done) ShowMessage(Text(outcome::Sentence(done.error().message)));
}

// The common path of tag and category changes. If Make fails, its error is returned and the undo
// stack stays as it was. Otherwise release() hands the command to the stack, which owns it and
// runs it on push(). The callback lets the step report a failure in the message line.
LibraryResult<void> LibraryWindow::Label(std::vector<SoundId> ids, const QString& text,
                                         LabelSoundsCommand::Change change) {
    LibraryResult<std::unique_ptr<LabelSoundsCommand>> step = LabelSoundsCommand::Make(
        m_library, std::move(ids), text, std::move(change), [this](const QString& failure) { ShowMessage(failure); });
    if (!step) return step.error();
    m_undo.push(step->release());
    return {};
}

void LibraryWindow::LabelsLater() {
    m_labelsTimer.start();
}

void LibraryWindow::ReadLabels() {
    m_labelsTimer.stop();
    // A hidden window reads them when it is shown again.
    if (!isVisible()) return;
    const LibraryResult<std::vector<LabelCount>> counts = m_library.LabelCounts();
    if (!counts) {
        ShowMessage(Text(outcome::Sentence(counts.error().message)));
        return;
    }
    // Given to the browser before the guide is built, so its counts are current even if that
    // fails.
    m_browser->SetCounts(*counts);
    // Without the column no suggestion is seen, so the categorized sounds are not read at all.
    // Showing the column again calls LabelsLater from ShowColumnMenu, which brings the guide back.
    if (m_table->isColumnHidden(LibraryModel::CategoryColumn)) {
        m_model->SetGuide(nullptr);
        return;
    }
    LibraryResult<picture::CategoryGuide> guide = BuildCategoryGuide(m_library, *counts);
    // On a failure the model keeps the guide it had.
    if (!guide) {
        ShowMessage(Text(outcome::Sentence(guide.error().message)));
        return;
    }
    m_model->SetGuide(std::make_unique<picture::CategoryGuide>(std::move(*guide)));
}

void LibraryWindow::ShowColumnMenu(const QPoint& at) {
    QMenu menu(this);
    for (int column = 0; column < LibraryModel::ColumnCount; ++column) {
        // The name says which sound a row is: it always stays.
        if (column == LibraryModel::NameColumn) continue;
        QAction* a = menu.addAction(m_model->headerData(column, Qt::Horizontal).toString());
        a->setCheckable(true);
        // Set before toggled is connected, so filling the menu does not hide or show a column.
        a->setChecked(!m_table->isColumnHidden(column));
        connect(a, &QAction::toggled, this, [this, column](bool shown) {
            m_table->setColumnHidden(column, !shown);
            if (column == LibraryModel::CategoryColumn) LabelsLater();
        });
    }
    // exec() returns when the menu has closed, so the menu can live on the stack. The position
    // arrives in the coordinates of the header's viewport.
    menu.exec(m_table->horizontalHeader()->viewport()->mapToGlobal(at));
}

void LibraryWindow::ShowMessage(const QString& text) {
    m_message->setText(text);
}

void LibraryWindow::CountLater() {
    m_countTimer.start();
}

// An empty source hides the box again, and ListRelated then does nothing.
void LibraryWindow::SetRelatedSource(RelatedSource source) {
    m_related = std::move(source);
    m_show->setVisible(static_cast<bool>(m_related));
}

LibraryWindow::Related LibraryWindow::ShownRelated() const {
    return static_cast<Related>(m_show->currentData().toInt());
}

void LibraryWindow::ListRelated() {
    const Related related = ShownRelated();
    if (!m_related || related == Related::None) return;
    // Asked for anew on every call, so the list follows what the source finds now; Refresh relies
    // on this when sounds come or go.
    const LibraryResult<std::vector<SoundId>> ids = m_related(related);
    // A failure lists nothing. Passing no value instead would bring back the query's sounds while
    // the box still names a related list.
    m_model->SetIds(ids ? *ids : std::vector<SoundId>{});
    if (!ids)
        ShowMessage(Text(outcome::Sentence(ids.error().message)));
    else if (ids->empty())
        ShowMessage(related == Related::MoreLikeThis ? QStringLiteral("No other sound in the library")
                                                     : QStringLiteral("No two sounds have the same values"));
    else
        ShowMessage({});
    Count();
}

void LibraryWindow::Count() {
    // Cancels a count that is still waiting, as this one already covers it.
    m_countTimer.stop();
    // Ids are read whole in a single page, so the number of rows is the total. For a query the
    // rows are just the pages read so far, and the library has to count.
    if (m_model->Ids()) {
        m_count->setText(Plural(static_cast<std::size_t>(m_model->rowCount()), "sound", "sounds"));
        return;
    }
    const LibraryResult<std::int64_t> n = m_library.Count(m_model->Query());
    // A failed count leaves the label blank, so that no outdated number stays beside the error
    // message.
    m_count->setText(n ? Plural(static_cast<std::size_t>(*n), "sound", "sounds") : QString());
    if (!n) ShowMessage(Text(n.error().message));
}
