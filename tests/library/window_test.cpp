// The Library window on its own, offscreen, over a real library file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalSpy>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "LibraryModel.h"
#include "LibraryService.h"
#include "LibraryPath.h"
#include "LibraryTestSupport.h"
#include "LibraryWindow.h"
#include "PicturePaint.h"
#include "Schema.h"
#include "SoundLibrary.h"

namespace {

// Drives a LibraryWindow with simulated keys, clicks and direct calls, then checks the table
// model, the emitted signals and the library behind it. The fixture opens a library in a temporary
// folder, gives it to the service the window reads through, and keeps a plain pointer so a test
// can change or read data without the window. Tests that need rows call Fill before Show, so the
// window finds them when it opens. Many checks rest on ids counting up from 1 in the order stored,
// which makes "Sound n" id n + 1. The test of the library path uses no window: it compares path
// functions with Qt under changed environment variables and puts the process state back at the
// end.
LibraryTime At(std::int64_t ms) {
    return LibraryTime(std::chrono::milliseconds(ms));
}

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = SoundLibrary::Open(m_folder / "library.sqlite");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so tests can use m_library
        // without a null check.
        ASSERT_TRUE(opened) << opened.error().message;
        Use(std::move(*opened));
    }
    // The window reads through the service; the tests set the scene on the
    // library itself, as another program would.
    void Use(std::unique_ptr<SoundLibrary> library) {
        // The pointer has to be taken before the move, which leaves `library` empty. From then on
        // the service holds the library, and m_library is good only until the service is given
        // another one.
        m_library = library.get();
        m_service.Use(std::move(library));
    }

    // Sounds "Sound 0" ... newest last; every third received, the rest randomized.
    void Fill(int count) {
        // Stored in one call, in vector order, with times one millisecond apart. Newest first is
        // therefore the reverse of the numbering: Fill(12) lists Sound 11 down to Sound 0, and the
        // received ones are 0, 3, 6 and 9.
        std::vector<NewSound> sounds;
        for (int i = 0; i < count; ++i)
            sounds.push_back({SoundNamed("Sound " + std::to_string(i), static_cast<std::size_t>(i)),
                              i % 3 == 0 ? Origin::Received() : Origin::Randomized(1, i, MorphSwitches{}, "24/05/17"),
                              At(1000 + i)});
        // In a helper, ASSERT_TRUE returns only from the helper: the calling test is marked failed
        // but goes on running.
        ASSERT_TRUE(m_library->StoreAll(sounds));
    }

    // Waits for the window to be exposed so that scrolling and clicks at cell positions meet a
    // laid-out table. The check is an EXPECT because ASSERT macros need a function that returns
    // void.
    std::unique_ptr<LibraryWindow> Show() {
        auto window = std::make_unique<LibraryWindow>(m_service, m_undo);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // Covers only the rows the model has loaded so far, so for a long list this is the first part
    // and not the whole library.
    static QStringList Names(const LibraryWindow& window) {
        QStringList names;
        for (int r = 0; r < window.Model()->rowCount(); ++r)
            names << window.Model()->index(r, LibraryModel::NameColumn).data().toString();
        return names;
    }

    // The column matters where a key acts on the current cell, such as Space on a star or F2 on a
    // note.
    static void Select(LibraryWindow& window, int row, int column = LibraryModel::NameColumn) {
        window.Table()->setFocus();
        window.Table()->setCurrentIndex(window.Model()->index(row, column));
    }

    // Members are destroyed in reverse order, so the undo stack and then the service go before the
    // folder that holds the database file. The windows are locals of the tests and are gone before
    // any of these.
    TempDir m_folder;
    LibraryService m_service;
    SoundLibrary* m_library = nullptr;
    QUndoStack m_undo;
};

// The window shows the newest sounds at once and reads the rest only as the
// list scrolls down.
TEST_F(Window, ReadsRowsAsTheListScrolls) {
    Fill(250);
    auto window = Show();
    LibraryModel& model = *window->Model();
    EXPECT_EQ(model.rowCount(), static_cast<int>(LibraryModel::kPageSize));
    EXPECT_EQ(Names(*window).front(), "Sound 249");
    // The count covers the whole library, though only one page of rows is loaded at this point.
    EXPECT_EQ(window->CountText(), "250 sounds");
    // Each round scrolls to the current end and lets pending events run. The limit of ten rounds
    // stops the loop if scrolling no longer brings in rows, and the row count check after it then
    // fails.
    for (int i = 0; i < 10 && model.rowCount() < 250; ++i) {
        window->Table()->scrollToBottom();
        QApplication::processEvents();
    }
    ASSERT_EQ(model.rowCount(), 250);
    EXPECT_EQ(Names(*window).back(), "Sound 0");
    EXPECT_FALSE(model.canFetchMore({}));
}

TEST_F(Window, SearchFiltersAndSortFollowTheControls) {
    Fill(12);
    // Id 3 is Sound 2; the starred ids 5 and 6 below are Sound 4 and Sound 5.
    ASSERT_TRUE(m_library->SetNote(3, "bright lead"));
    ASSERT_TRUE(m_library->SetStarred(5, true));
    ASSERT_TRUE(m_library->SetStarred(6, true));
    auto window = Show();

    QTest::keyClicks(window->SearchBox(), "sound 1");
    // Read straight after the typing, without a wait, so the filter has to take effect as the text
    // changes. The lower-case text must also match the capital S in the names.
    EXPECT_EQ(Names(*window), (QStringList{"Sound 11", "Sound 10", "Sound 1"}));
    window->SearchBox()->clear();
    QTest::keyClicks(window->SearchBox(), "BRIGHT");
    EXPECT_EQ(Names(*window), QStringList{"Sound 2"}) << "found by its note";
    window->SearchBox()->clear();

    window->StarredBox()->setChecked(true);
    EXPECT_EQ(Names(*window), (QStringList{"Sound 5", "Sound 4"}));
    EXPECT_EQ(window->CountText(), "2 sounds");
    window->StarredBox()->setChecked(false);

    window->OriginBox()->setCurrentIndex(window->OriginBox()->findText("Received"));
    EXPECT_EQ(Names(*window), (QStringList{"Sound 9", "Sound 6", "Sound 3", "Sound 0"}));
    // Entry 0 has to lift the origin filter, as the sorting checks below expect sounds of both
    // origins.
    window->OriginBox()->setCurrentIndex(0);

    // A click on the name header sorts by name, A to Z; another, Z to A.
    QHeaderView* header = window->Table()->horizontalHeader();
    // Five pixels in from the section's left edge and from the top, so the click lands inside the
    // header section wherever the column starts.
    const QPoint nameHeader(header->sectionViewportPosition(LibraryModel::NameColumn) + 5, 5);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeader);
    // Names sort as text, not by number, so Sound 10 and Sound 11 come before Sound 2.
    EXPECT_EQ(Names(*window).mid(0, 4), (QStringList{"Sound 0", "Sound 1", "Sound 10", "Sound 11"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeader);
    EXPECT_EQ(Names(*window).mid(0, 2), (QStringList{"Sound 9", "Sound 8"}));
    // The star header puts the starred first at its first click.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(LibraryModel::StarColumn) + 5, 5));
    EXPECT_EQ(Names(*window).mid(0, 2), (QStringList{"Sound 5", "Sound 4"}));
    // Cards have no order: a click on their header leaves the list as it is.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(LibraryModel::CardColumn) + 5, 5));
    EXPECT_EQ(Names(*window).mid(0, 2), (QStringList{"Sound 5", "Sound 4"}));
    // The sort arrow must stay with the star column too, or the header would show an order the
    // rows do not have.
    EXPECT_EQ(header->sortIndicatorSection(), LibraryModel::StarColumn);
}

// Each row shows its sound's card, as `pelorin-cli card` draws it.
TEST_F(Window, EachRowShowsItsCard) {
    Fill(3);
    auto window = Show();
    for (int r = 0; r < window->Model()->rowCount(); ++r) {
        const SoundId id = window->Model()->Row(r).id;
        const LibraryResult<LibrarySound> sound = m_library->Get(id);
        ASSERT_TRUE(sound);
        // The expected card is built apart from the model: the row's id fetches the stored
        // message, which is decoded to values and drawn at the model's card size.
        const nl3::Values values = Sound::FromMessage(sound->message.data(), sound->message.size())->Values();
        const QPixmap card = window->Model()->index(r, LibraryModel::CardColumn).data(Qt::DecorationRole).value<QPixmap>();
        // QImage treats images of different formats as unequal, and passing through a QPixmap may
        // change the format, so both sides are converted to the same one first.
        EXPECT_EQ(card.toImage().convertToFormat(QImage::Format_RGB32),
                  picture::CardImage(values, LibraryModel::kCardSize).convertToFormat(QImage::Format_RGB32))
            << "row " << r;
    }
    // The loop would also pass if every sound were drawn alike; this makes sure two different
    // sounds give different cards.
    EXPECT_NE(window->Model()->index(0, LibraryModel::CardColumn).data(Qt::DecorationRole).value<QPixmap>().toImage(),
              window->Model()->index(1, LibraryModel::CardColumn).data(Qt::DecorationRole).value<QPixmap>().toImage());
}

TEST_F(Window, EnterLoadsAndControlEnterLoadsAndSends) {
    Fill(3);
    auto window = Show();
    QSignalSpy load(window.get(), &LibraryWindow::loadSound);
    QSignalSpy send(window.get(), &LibraryWindow::loadAndSendSound);
    // Looks the row up at the time of the call and widens the id to the type that toLongLong
    // returns, so the two compare directly.
    const auto idOf = [&](int row) { return static_cast<qint64>(window->Model()->Row(row).id); };

    Select(*window, 1);
    QTest::keyClick(window->Table(), Qt::Key_Return);
    // Fatal, because the next line indexes the recorded signals and must not run on an empty list.
    ASSERT_EQ(load.count(), 1);
    EXPECT_EQ(load.at(0).at(0).toLongLong(), idOf(1));
    EXPECT_EQ(send.count(), 0);

    Select(*window, 0);
    QTest::keyClick(window->Table(), Qt::Key_Enter, Qt::ControlModifier);
    ASSERT_EQ(send.count(), 1);
    EXPECT_EQ(send.at(0).at(0).toLongLong(), idOf(0));
    // Control+Enter emits only the load-and-send signal; the plain load count stays at one.
    EXPECT_EQ(load.count(), 1);

    const QRect cell = window->Table()->visualRect(window->Model()->index(2, LibraryModel::NameColumn));
    // visualRect gives viewport coordinates, so the mouse events go to the viewport and not to the
    // table itself.
    QTest::mouseClick(window->Table()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(window->Table()->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(load.count(), 2);
    EXPECT_EQ(load.at(1).at(0).toLongLong(), idOf(2));

    // A double click on the note or the star edits that cell and loads nothing.
    for (const int column : {LibraryModel::NoteColumn, LibraryModel::StarColumn}) {
        const QRect edit = window->Table()->visualRect(window->Model()->index(1, column));
        QTest::mouseDClick(window->Table()->viewport(), Qt::LeftButton, {}, edit.center());
        EXPECT_EQ(load.count(), 2) << "column " << column;
        // Escape goes to the open editor if one has the focus within the table, otherwise to the
        // table, so no edit is left open for the next column.
        QTest::keyClick(window->Table()->focusWidget() ? window->Table()->focusWidget() : window->Table(), Qt::Key_Escape);
    }

    // The Load button loads the current row.
    Select(*window, 1);
    QPushButton* loadButton = nullptr;
    // The button is found by its exact text. A changed label, or a mnemonic such as "&Load", would
    // leave the pointer null and stop the test at the assertion.
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == "Load") loadButton = b;
    ASSERT_NE(loadButton, nullptr);
    loadButton->click();
    ASSERT_EQ(load.count(), 3);
    EXPECT_EQ(load.at(2).at(0).toLongLong(), idOf(1));
}

// The main window keeps a sound while this one is open (after Ctrl+Enter,
// a star, any store): the list is read anew, and the user's selection,
// current row and scroll position stay where they were.
TEST_F(Window, SelectionAndScrollSurviveARefresh) {
    Fill(300);
    auto window = Show();
    // Kept small so that 300 rows cannot fit and there is a scroll position to lose.
    window->resize(600, 300);
    QTableView* table = window->Table();
    LibraryModel* model = window->Model();
    while (model->canFetchMore({})) model->fetchMore({});
    table->setFocus();
    table->selectRow(122);
    // Adds row 120 without clearing row 122 or moving the current row. The selection thus has a
    // gap at 121, which a refresh must not fill.
    table->selectionModel()->select(model->index(120, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->scrollTo(model->index(122, 0));
    // Remembered as ids and not as rows or indexes, since those are not a lasting way to name a
    // sound when the list is read again.
    const std::vector<SoundId> selected = window->SelectedIds();
    const SoundId current = model->Row(122).id;
    const SoundId next = model->Row(123).id;
    const int scroll = table->verticalScrollBar()->value();
    // Without two selected rows and a real scroll offset, the checks after the refresh would prove
    // nothing.
    ASSERT_EQ(selected.size(), 2u);
    ASSERT_GT(scroll, 0);

    // The refreshed model has to hold rows up to 123 again, not just the start of the list, for
    // the selection, scroll position and next row to match.
    window->Refresh();
    EXPECT_EQ(window->SelectedIds(), selected);
    EXPECT_EQ(table->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(model->Row(table->currentIndex().row()).id, current);
    // Shift+Down goes on from the current row, not from the top.
    QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(model->Row(table->currentIndex().row()).id, next);
}

// The table is one tab stop: Tab goes on to the buttons.
TEST_F(Window, TabLeavesTheTable) {
    Fill(3);
    auto window = Show();
    window->Table()->setFocus();
    Select(*window, 0);
    QTest::keyClick(window->Table(), Qt::Key_Tab);
    // A QTableView by default uses Tab to move between its cells, so this holds only while the
    // window has that turned off.
    EXPECT_NE(QApplication::focusWidget(), window->Table());
    // qobject_cast gives null for a null pointer as well, so this also fails when no widget has
    // the focus.
    EXPECT_NE(qobject_cast<QPushButton*>(QApplication::focusWidget()), nullptr);
}

TEST_F(Window, StarAndNoteChangeInPlace) {
    Fill(2);
    auto window = Show();
    Select(*window, 0, LibraryModel::StarColumn);
    QTest::keyClick(window->Table(), Qt::Key_Space);
    // Row 0 is the newest, Sound 1 with id 2. The star is read from the library, which shows that
    // the key press was stored and not only displayed.
    EXPECT_TRUE(m_library->Get(2)->row.starred);
    QTest::keyClick(window->Table(), Qt::Key_Space);
    EXPECT_FALSE(m_library->Get(2)->row.starred);

    Select(*window, 1, LibraryModel::NoteColumn);
    QTest::keyClick(window->Table(), Qt::Key_F2);
    // Qt places a cell's editor under the table's viewport; searching there keeps other line edits
    // of the window out of the result.
    auto* editor = window->Table()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "warm, for the intro");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the view commits a closed editor's text a moment later
    // Row 1 is Sound 0 with id 1. The note is checked in the library and then in the model, which
    // must agree.
    EXPECT_EQ(m_library->Get(1)->row.note, "warm, for the intro");
    EXPECT_EQ(window->Model()->index(1, LibraryModel::NoteColumn).data().toString(), "warm, for the intro");
}

TEST_F(Window, DeleteRemovesAndUndoBringsBack) {
    Fill(4);
    ASSERT_TRUE(m_library->SetNote(3, "keep me"));
    auto window = Show();
    QTableView* table = window->Table();
    Select(*window, 1);  // Sound 2
    table->selectionModel()->select(window->Model()->index(3, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);  // and Sound 0
    // Ids come in the table's order: row 1 is Sound 2 with id 3, and row 3 is Sound 0 with id 1.
    EXPECT_EQ(window->SelectedIds(), (std::vector<SoundId>{3, 1}));

    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_EQ(Names(*window), (QStringList{"Sound 3", "Sound 1"}));
    EXPECT_EQ(m_library->Count({}).value(), 2);
    EXPECT_EQ(window->CountText(), "2 sounds");

    QTest::keySequence(table, QKeySequence::Undo);
    EXPECT_EQ(Names(*window), (QStringList{"Sound 3", "Sound 2", "Sound 1", "Sound 0"}));
    // Undo has to bring the sound back under its old id and with its note, not store it as a new
    // sound.
    EXPECT_EQ(m_library->Get(3)->row.note, "keep me");

    QTest::keySequence(table, QKeySequence::Redo);
    EXPECT_EQ(m_library->Count({}).value(), 2);
    // Both rows were deleted as a single undo step, and undo and redo move over that step without
    // adding another.
    EXPECT_EQ(window->UndoStack()->count(), 1);
}

TEST_F(Window, ImportReportsSkipsAndExportWritesSyx) {
    const Bytes a = SoundNamed("Imported A", 0), b = SoundNamed("Imported B", 1);
    const std::string file = m_folder / "bank.syx";
    // The stray bytes lie between two whole messages, so the import has to skip them and pick up
    // again at the second.
    WriteBytes(file, a + Bytes{'x', 'y'} + b);
    auto window = Show();

    window->ImportFiles({QString::fromStdString(file)});
    EXPECT_EQ(Names(*window), (QStringList{"Imported B", "Imported A"}));
    EXPECT_EQ(window->MessageText(), "Imported 2 sounds (2 new) from 1 file; 1 skipped");
    // The report has to be open without blocking: ImportFiles must return while the box is still
    // showing, or the test would never get here to close it.
    auto* report = window->findChild<QMessageBox*>();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    EXPECT_EQ(report->informativeText(), "bank.syx, byte 261: 2 bytes outside any SysEx message");
    report->close();

    // The selection, in the table's order; with none, the starred sounds.
    Select(*window, 0);
    window->Table()->selectionModel()->select(window->Model()->index(1, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const std::string out = m_folder / "out.syx";
    window->ExportTo(QString::fromStdString(out));
    // Imported B is listed first, so it is written first, the reverse of the order in the imported
    // file.
    EXPECT_EQ(ReadBytes(out), b + a);
    EXPECT_EQ(window->MessageText(), QString::fromStdString("Exported 2 sounds to " + out));

    window->Table()->clearSelection();
    window->ExportTo(QString::fromStdString(out));
    // The selection is empty and no sound is starred yet, so neither source gives anything to
    // write.
    EXPECT_EQ(window->MessageText(), "Nothing to export: select sounds, or star some");
    ASSERT_TRUE(m_library->SetStarred(1, true));
    // The star was set on the library without a call to Refresh, and the export has to take it
    // into account all the same. The result being exactly `a` also shows that the earlier file is
    // replaced and not appended to.
    window->ExportTo(QString::fromStdString(out));
    EXPECT_EQ(ReadBytes(out), a);
}

// A library from a newer Pelorin: shown, not changed.
TEST_F(Window, ReadOnlyLibraryIsShownNotChanged) {
    Fill(2);
    // Copied before the service lets go of the library, because m_library must not be used again
    // until Use sets it below.
    const std::string path = m_library->Path();
    m_service.Use(nullptr);
    RawSql(path, "PRAGMA user_version = " + std::to_string(kLibraryVersion + 1));  // as a later Pelorin would
    auto opened = SoundLibrary::Open(path);
    ASSERT_TRUE(opened);
    Use(std::move(*opened));
    ASSERT_TRUE(m_library->IsReadOnly());

    auto window = Show();
    EXPECT_EQ(Names(*window).size(), 2);
    EXPECT_FALSE(window->Model()->flags(window->Model()->index(0, LibraryModel::StarColumn)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(window->Model()->flags(window->Model()->index(0, LibraryModel::NoteColumn)) & Qt::ItemIsEditable);
    Select(*window, 0);
    QTest::keyClick(window->Table(), Qt::Key_Delete);
    EXPECT_EQ(Names(*window).size(), 2);
    // The refused delete must not leave an undo step behind either.
    EXPECT_EQ(window->UndoStack()->count(), 0);
    // Both phrases have to be in the same label; two labels with one phrase each do not count.
    bool bannerShown = false;
    for (const QLabel* label : window->findChildren<QLabel*>())
        bannerShown |= label->text().contains("read-only") && label->text().contains("newer Pelorin");
    EXPECT_TRUE(bannerShown);
}

// The command-line tool finds the library where the window's Qt puts its
// application data (app/main.cpp names the application and no organization).
TEST(LibraryPath, MatchesQStandardPaths) {
    const QString appName = QCoreApplication::applicationName();
    const QString orgName = QCoreApplication::organizationName();
    const bool testMode = QStandardPaths::isTestModeEnabled();
    QCoreApplication::setApplicationName(QStringLiteral("Pelorin"));
    QCoreApplication::setOrganizationName(QString());
    QStandardPaths::setTestModeEnabled(false);  // only paths are asked for; nothing is written
    // qgetenv returns a null QByteArray for an unset variable and an empty one for a variable set
    // to nothing. The restore step at the end depends on that difference.
    const QByteArray xdg = qgetenv("XDG_DATA_HOME"), home = qgetenv("HOME"), chosen = qgetenv("PELORIN_LIBRARY");
    // This variable overrides the default path, so it has to be out of the way while the derived
    // paths are compared.
    qunsetenv("PELORIN_LIBRARY");
    struct Case {
        const char* home;
        const char* xdgDataHome;  // null: unset
    };
    // Covers a home with a trailing slash, a data folder of its own, an empty XDG_DATA_HOME and a
    // path with a space. On Linux, Qt treats an empty XDG_DATA_HOME like an unset one, so
    // "/home/ann" gives "/home/ann/.local/share/Pelorin" in both cases.
    for (const Case& c : {Case{"/home/ann", nullptr}, Case{"/home/ann/", nullptr}, Case{"/home/ann", "/data/ann"},
                          Case{"/home/ann", ""}, Case{"/root", "/tmp/xdg data"}}) {
        qputenv("HOME", c.home);
        if (c.xdgDataHome)
            qputenv("XDG_DATA_HOME", c.xdgDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
        const QString qt = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        EXPECT_EQ(AppDataFolder(), qt.toStdString()) << c.home << " " << (c.xdgDataHome ? c.xdgDataHome : "unset");
        EXPECT_EQ(DefaultLibraryPath(), qt.toStdString() + "/library.sqlite");
    }
    qputenv("PELORIN_LIBRARY", "/elsewhere/my.sqlite");
    // The override is the full path of the file and is returned as it stands, with no folder or
    // file name added.
    EXPECT_EQ(DefaultLibraryPath(), "/elsewhere/my.sqlite");

    // The checks above are EXPECTs, so a mismatch still reaches this point and later tests in the
    // process get their environment back.
    const auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
    restore("PELORIN_LIBRARY", chosen);
    QCoreApplication::setApplicationName(appName);
    QCoreApplication::setOrganizationName(orgName);
    QStandardPaths::setTestModeEnabled(testMode);
}

}  // namespace

namespace {

// A stored sound whose bytes are not a sound stands out in the list and says why.
TEST_F(Window, DamagedSoundIsMarked) {
    Fill(2);
    // Only the message bytes of id 2, Sound 1, are replaced, and before the window opens. Its name
    // stays as it was, which is how the loop below recognizes it.
    RawSql(m_folder / "library.sqlite", "UPDATE message SET bytes = x'F0337F0900' WHERE sound_id = 2;");
    auto window = Show();
    const LibraryModel& model = *window->Model();
    ASSERT_EQ(model.rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        const QModelIndex name = model.index(r, LibraryModel::NameColumn);
        const bool damaged = name.data().toString() == "Sound 1";
        // Compared with the flag and not just tested for true, so the intact sound must also be
        // free of the tooltip and of the special text colour.
        EXPECT_EQ(name.data(Qt::ToolTipRole).toString().startsWith("Damaged: "), damaged) << r;
        EXPECT_EQ(name.data(Qt::ForegroundRole).isValid(), damaged) << r;
    }
}

}  // namespace
