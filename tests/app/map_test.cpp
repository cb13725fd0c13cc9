// The library map and the Library window's related lists, offscreen, over a
// real library file and a scripted synth: a point chosen on the map is the
// sound the main window shows (one undo step), the arrows walk, kept sounds
// appear, and "More like this" is the nearest sounds by brute force.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "WindowRig.h"
#include "FakeSynth.h"
#include "Features.h"
#include "LibraryModel.h"
#include "LibrarySounds.h"
#include "LibraryWindow.h"
#include "MapWindow.h"
#include "ModalDriver.h"
#include "NL3Patch.h"
#include "PatchBytes.h"
#include "PelorinDlg.h"
#include "PicturePaint.h"
#include "Process.h"
#include "../library/LibraryTestSupport.h"
#include "SessionSettings.h"
#include "Sound.h"
#include "SoundSet.h"
#include "SoundLibrary.h"
#include "SoundSession.h"
#include "RandomSounds.h"

namespace {

namespace fs = std::filesystem;

Bytes RandomMessage(std::time_t seed, const std::string& name) {
    Sound sound = RandomSound(seed, "24/05/17");
    sound.SetName(name);
    return Build(sound);
}

class MapTest : public WindowFixture {
protected:
    // Random sounds, and two groups that differ only by their names.
    static constexpr int kRandom = 60;

    void SetUp() override {
        LibraryResult<std::unique_ptr<SoundLibrary>> library = SoundLibrary::Open(m_dir / "library.sqlite");
        ASSERT_TRUE(library) << library.error().message;
        std::vector<NewSound> sounds;
        // Seeds apart from the window's, whose draws would otherwise repeat one of them.
        for (int i = 0; i < kRandom; ++i)
            sounds.push_back({RandomMessage(1600000000 + i * 7919, "Random " + std::to_string(i)),
                              Origin::Randomized(1, i, MorphSwitches{}, "24/05/17")});
        for (const char* name : {"Twin A", "Twin B", "Twin C"}) sounds.push_back({RandomMessage(42, name), Origin::Received()});
        for (const char* name : {"Pair A", "Pair B"}) sounds.push_back({RandomMessage(43, name), Origin::Received()});
        const LibraryResult<std::vector<Stored>> stored = (*library)->StoreAll(sounds);
        ASSERT_TRUE(stored) << stored.error().message;
        for (const Stored& s : *stored) ids.push_back(s.id);

        library->reset();
        Start(m_dir / "library.sqlite", false);
        dlg->SetWarner([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }

    MapWindow* OpenMap() {
        dlg->ShowMap();
        MapWindow* map = dlg->MapWin();
        EXPECT_NE(map, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(map));
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->Sounds().IsReady(); }, 10000));
        return map;
    }

    nl3::Values ValuesOf(SoundId id) {
        const LibraryResult<LibrarySound> got = session->Library().Get(id);
        EXPECT_TRUE(got);
        return Sound::FromMessage(got->message.data(), got->message.size())->Values();
    }

    // A sound whose dot no other lies near, so that a click on it can mean
    // no other; and, when asked, one with a sound to walk to that way.
    SoundId Isolated(MapCanvas& canvas, std::optional<picture::Direction> walk = std::nullopt) {
        for (const SoundId id : ids) {
            const QPoint at = *canvas.PixelOf(id);
            if (at.x() < 20 || at.y() < 20 || at.x() > canvas.width() - 20 || at.y() > canvas.height() - 20) continue;
            const bool alone = std::none_of(ids.begin(), ids.end(), [&](SoundId other) {
                return other != id && (*canvas.PixelOf(other) - at).manhattanLength() < 20;
            });
            const std::size_t index = *dlg->Sounds().Sounds().IndexOf(id);
            if (alone && (!walk || picture::Walk(canvas.Map().Points(), index, *walk))) return id;
        }
        ADD_FAILURE() << "every sound has a neighbour close by";
        return ids.front();
    }

    std::vector<SoundId> ids;
    TempDir m_dir;
};

TEST_F(MapTest, AClickLoadsTheSoundAsOneUndoStepAndTheMapMarksIt) {
    MapWindow* map = OpenMap();
    MapCanvas& canvas = *map->Canvas();
    ASSERT_EQ(canvas.Map().Points().size(), ids.size());
    const nl3::Values before = session->Shown().Values();
    const int steps = session->UndoStack().count();

    const SoundId id = Isolated(canvas);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, *canvas.PixelOf(id));
    EXPECT_EQ(session->KeptId(), id);
    EXPECT_EQ(dlg->CurrentSound().Values(), ValuesOf(id));
    EXPECT_EQ(canvas.Shown(), dlg->Sounds().Sounds().IndexOf(id));
    EXPECT_EQ(session->UndoStack().count(), steps + 1);
    EXPECT_TRUE(synth.Sent().empty());

    // Edited by hand, the sound is no longer the one on the map.
    session->EditRow(20, session->Shown().Value(20) == 0 ? 1 : 0);
    EXPECT_EQ(canvas.Shown(), std::nullopt);
    session->UndoStack().undo();
    EXPECT_EQ(canvas.Shown(), dlg->Sounds().Sounds().IndexOf(id));

    session->UndoStack().undo();
    EXPECT_EQ(dlg->CurrentSound().Values(), before);
    // The sound before is no kept one of these: nothing is marked.
    EXPECT_EQ(canvas.Shown(), std::nullopt);
}

// The mouse moved with no button down, as the window system sends it.
void Hover(QWidget* widget, QPoint at) {
    QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Zoomed in, points fill the whole map: the legend is beside the map, never
// over it, so the map's bottom left (where it used to be drawn) holds
// nothing but the background and dots.
TEST_F(MapTest, TheLegendNeverCoversThePoints) {
    MapWindow* map = OpenMap();
    ASSERT_NE(map, nullptr);
    MapCanvas* canvas = map->Canvas();
    canvas->setFocus();
    for (int i = 0; i < 12; ++i) QTest::keyClick(canvas, Qt::Key_Plus);
    const QImage painted = canvas->grab().toImage();
    const QRgb background = picture::MapImage({}, picture::SoundSet(), QSize(4, 4)).pixel(1, 1);
    std::vector<QRgb> allowed{background};
    for (int k = 0; k < static_cast<int>(OriginKind::Other); ++k)
        allowed.push_back(picture::OriginColour(static_cast<OriginKind>(k)).rgb());
    int foreign = 0;
    for (int y = painted.height() - 130; y < painted.height(); ++y)
        for (int x = 0; x < std::min(160, painted.width()); ++x)
            if (std::find(allowed.begin(), allowed.end(), painted.pixel(x, y)) == allowed.end()) ++foreign;
    EXPECT_EQ(foreign, 0) << "pixels of something drawn over the map's corner";
}

TEST_F(MapTest, HoveringAPointShowsItsNameAndCard) {
    MapCanvas& canvas = *OpenMap()->Canvas();
    const SoundId id = Isolated(canvas);
    Hover(&canvas, *canvas.PixelOf(id) + QPoint(1, 1));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains(QString::fromStdString(session->Library().Get(id)->row.name)));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("data:image/png")));
    Hover(&canvas, QPoint(2, 2));
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
}

// A sound whose stored bytes are damaged has no place on the map: the map
// places the others and says how many it left out.
TEST_F(MapTest, DamagedSoundsAreLeftOutAndCounted) {
    RawSql((m_dir / "library.sqlite").string(),
           "UPDATE message SET bytes = substr(bytes, 1, 100) WHERE sound_id = " + std::to_string(ids[3]));
    MapWindow* map = OpenMap();
    EXPECT_EQ(dlg->Sounds().Sounds().Size(), ids.size() - 1);
    bool told = false;
    for (const QLabel* label : map->findChildren<QLabel*>()) told |= label->text().contains("1 damaged sound left out");
    EXPECT_TRUE(told);
}

TEST_F(MapTest, ADoubleClickLoadsSendsAndPlaysWithOneUndoStep) {
    MapWindow* map = OpenMap();
    MapCanvas& canvas = *map->Canvas();
    const int steps = session->UndoStack().count();
    const SoundId id = Isolated(canvas);
    QTest::mouseDClick(&canvas, Qt::LeftButton, {}, *canvas.PixelOf(id));
    // The sound, then the test note (on and off).
    ASSERT_EQ(synth.Sent().size(), 3U);
    const std::optional<Sound> sent = Sound::FromMessage(synth.Sent()[0].data(), synth.Sent()[0].size());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Values(), ValuesOf(id));
    EXPECT_EQ(synth.Sent()[1].front() & 0xF0, 0x90) << "no Note On after the sound";
    EXPECT_EQ(session->UndoStack().count(), steps + 1);
}

TEST_F(MapTest, ArrowKeysWalkToTheNearestSoundThatWayAndLoadIt) {
    MapWindow* map = OpenMap();
    MapCanvas& canvas = *map->Canvas();
    using picture::Direction;
    for (const auto& [direction, key] : {std::tuple{Direction::Right, Qt::Key_Right}, std::tuple{Direction::Up, Qt::Key_Up},
                                         std::tuple{Direction::Left, Qt::Key_Left}, std::tuple{Direction::Down, Qt::Key_Down}}) {
        const SoundId from = Isolated(canvas, direction);
        QTest::mouseClick(&canvas, Qt::LeftButton, {}, *canvas.PixelOf(from));
        ASSERT_EQ(session->KeptId(), from);
        const std::size_t index = *dlg->Sounds().Sounds().IndexOf(from);
        const SoundId to = dlg->Sounds().Sounds().Id(*picture::Walk(canvas.Map().Points(), index, direction));
        QTest::keyClick(&canvas, key);
        EXPECT_EQ(session->KeptId(), to) << "key " << key;
        EXPECT_EQ(dlg->CurrentSound().Values(), ValuesOf(to));
        EXPECT_EQ(canvas.Shown(), dlg->Sounds().Sounds().IndexOf(to));
    }
    // Ctrl+arrows move the map and load nothing.
    const SoundId shown = session->KeptId();
    const picture::MapPoint centre = canvas.View().Centre();
    QTest::keyClick(&canvas, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(session->KeptId(), shown);
    EXPECT_GT(canvas.View().Centre().x, centre.x);
}

TEST_F(MapTest, ASoundKeptWhileTheMapIsOpenAppearsWithoutNewAxes) {
    MapWindow* map = OpenMap();
    MapCanvas& canvas = *map->Canvas();
    const std::size_t basis = canvas.Map().Basis();
    const std::vector<float> axis(canvas.Map().Axes().First().begin(), canvas.Map().Axes().First().end());

    QTest::mouseClick(qobject_cast<QAbstractButton*>(dlg->GetDlgItem(PelorinDlg::IDC_RANDOMIZE)), Qt::LeftButton);
    const SoundId kept = session->KeptId();
    ASSERT_GT(kept, ids.back());
    ASSERT_EQ(canvas.Map().Points().size(), ids.size() + 1);
    EXPECT_TRUE(canvas.PixelOf(kept));
    EXPECT_EQ(canvas.Shown(), dlg->Sounds().Sounds().IndexOf(kept));
    EXPECT_EQ(canvas.Map().Basis(), basis);
    EXPECT_TRUE(std::equal(axis.begin(), axis.end(), canvas.Map().Axes().First().begin()));
}

// A press and a drag as the window system sends them; QTest's mouseMove
// carries no buttons.
void Drag(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, modifiers);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

TEST_F(MapTest, ARubberBandSelectsAndTheSelectionIsStarredAndExported) {
    MapWindow* map = OpenMap();
    MapCanvas& canvas = *map->Canvas();
    const QPoint a = *canvas.PixelOf(ids[3]);
    const QPoint b = *canvas.PixelOf(ids[9]);
    const QRect band = QRect(a, b).normalized().adjusted(-1, -1, 1, 1);
    std::vector<SoundId> inside;
    for (const SoundId id : ids) {
        const picture::MapPoint p = canvas.View().ToPixel(canvas.Map().Points()[*dlg->Sounds().Sounds().IndexOf(id)]);
        if (p.x >= static_cast<float>(band.left()) && p.x <= static_cast<float>(band.right()) &&
            p.y >= static_cast<float>(band.top()) && p.y <= static_cast<float>(band.bottom()))
            inside.push_back(id);
    }
    ASSERT_GE(inside.size(), 2U);

    // From a corner of the band on a dot, Shift makes it a band all the same.
    Drag(&canvas, band.topLeft(), band.bottomRight(), Qt::ShiftModifier);
    EXPECT_EQ(canvas.Selected(), inside);
    EXPECT_EQ(session->KeptId(), 0) << "a drag loads nothing";

    map->StarSelected(true);
    LibraryResult<std::vector<SoundId>> starred = session->Library().StarredIds();
    ASSERT_TRUE(starred);
    std::sort(starred->begin(), starred->end());
    EXPECT_EQ(*starred, inside);
    for (const SoundId id : inside) EXPECT_TRUE(dlg->Sounds().Sounds().Starred(*dlg->Sounds().Sounds().IndexOf(id)));

    const std::string path = (m_dir / "selected.syx").string();
    map->ExportTo(QString::fromStdString(path));
    EXPECT_EQ(fs::file_size(path), inside.size() * 261) << map->MessageText().toStdString();

    // A click on empty space clears the selection.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(canvas.Selected().empty());
}

TEST_F(MapTest, SoundsRemovedInTheLibraryWindowLeaveTheMapAndUndoBringsThemBack) {
    MapWindow* map = OpenMap();
    dlg->ShowLibrary();
    LibraryWindow* window = dlg->LibraryWin();
    window->Table()->selectRow(0);
    ASSERT_EQ(window->SelectedIds().size(), 1U);
    const SoundId removed = window->SelectedIds()[0];
    ASSERT_TRUE(map->Canvas()->PixelOf(removed));

    window->RemoveSelected();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !map->Canvas()->PixelOf(removed); }, 10000));
    EXPECT_EQ(map->Canvas()->Map().Points().size(), ids.size() - 1);
    window->UndoStack()->undo();
    EXPECT_TRUE(QTest::qWaitFor([&] { return map->Canvas()->PixelOf(removed).has_value(); }, 10000));
    EXPECT_EQ(map->Canvas()->Map().Points().size(), ids.size());
}

// The nearest sounds to `id` the slow way: every distance, sorted, ties by id.
std::vector<SoundId> NearestByBruteForce(const std::vector<std::pair<SoundId, nl3::Values>>& sounds, SoundId id,
                                         std::size_t count) {
    std::vector<std::uint8_t> from(picture::CodeWidth()), code(picture::CodeWidth());
    for (const auto& [i, values] : sounds)
        if (i == id) picture::PackCode(values, from.data());
    std::vector<std::pair<std::uint32_t, SoundId>> all;
    for (const auto& [i, values] : sounds) {
        if (i == id) continue;
        picture::PackCode(values, code.data());
        std::uint32_t d = 0;
        for (std::size_t c = 0; c < code.size(); ++c) d += static_cast<std::uint32_t>((from[c] - code[c]) * (from[c] - code[c]));
        all.emplace_back(d, i);
    }
    std::sort(all.begin(), all.end());
    std::vector<SoundId> nearest;
    for (std::size_t k = 0; k < std::min(count, all.size()); ++k) nearest.push_back(all[k].second);
    return nearest;
}

std::vector<SoundId> Listed(const LibraryWindow& window) {
    std::vector<SoundId> listed;
    for (int r = 0; r < window.Model()->rowCount(); ++r) listed.push_back(window.Model()->Row(r).id);
    return listed;
}

// Waits until the window lists `expected` (the sounds are read on a worker
// thread), and says what it lists otherwise.
void ExpectListed(const LibraryWindow& window, const std::vector<SoundId>& expected) {
    if (!QTest::qWaitFor([&] { return Listed(window) == expected; }, 10000)) {
        EXPECT_EQ(Listed(window), expected);
    }
}

// With a shown sound the library does not hold, "More like this" says what
// to do, wholly, at the window's first size.
TEST_F(MapTest, MoreLikeThisWithNothingToListSaysSoWhole) {
    dlg->ShowLibrary();
    LibraryWindow* window = dlg->LibraryWin();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->ShowBox()->setCurrentIndex(window->ShowBox()->findText(QStringLiteral("More like this")));
    // The library's sounds are read in the background first.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->MessageText().contains(QStringLiteral("not in the library")); }, 10000))
        << window->MessageText().toStdString();
    const QString message = window->MessageText();
    QLabel* label = nullptr;
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->text() == message) label = l;
    ASSERT_NE(label, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), 2000);
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->contentsRect().width(), 10000),
                                                           Qt::TextWordWrap, message);
    EXPECT_LE(needed.width(), label->contentsRect().width());
    EXPECT_LE(needed.height(), label->contentsRect().height());
}

TEST_F(MapTest, MoreLikeThisListsTheNearestSoundsInOrderAndFollowsTheShownSound) {
    std::vector<std::pair<SoundId, nl3::Values>> sounds;
    for (const SoundId id : ids) sounds.emplace_back(id, ValuesOf(id));
    ASSERT_TRUE(session->LoadFromLibrary(ids[5]));
    dlg->ShowLibrary();
    LibraryWindow* window = dlg->LibraryWin();
    ASSERT_TRUE(window->ShowBox()->isVisible());
    window->ShowBox()->setCurrentIndex(window->ShowBox()->findText(QStringLiteral("More like this")));
    const std::vector<SoundId> nearest = NearestByBruteForce(sounds, ids[5], LibrarySounds::kMoreLikeThis);
    ASSERT_EQ(nearest.size(), LibrarySounds::kMoreLikeThis);
    ExpectListed(*window, nearest);
    EXPECT_FALSE(window->SearchBox()->isEnabled());
    EXPECT_EQ(window->CountText(), QStringLiteral("50 sounds"));

    // The twins are at distance 0 from each other: first, by id.
    ASSERT_TRUE(session->LoadFromLibrary(ids[kRandom + 1]));
    const std::vector<SoundId> twins = NearestByBruteForce(sounds, ids[kRandom + 1], LibrarySounds::kMoreLikeThis);
    ExpectListed(*window, twins);
    EXPECT_EQ(Listed(*window)[0], ids[kRandom]);
    EXPECT_EQ(Listed(*window)[1], ids[kRandom + 2]);

    // All sounds again, with the filters back.
    window->ShowBox()->setCurrentIndex(0);
    EXPECT_TRUE(window->SearchBox()->isEnabled());
    EXPECT_EQ(window->CountText(), QStringLiteral("%1 sounds").arg(ids.size()));
    window->SearchBox()->setText(QStringLiteral("Twin"));
    EXPECT_EQ(window->Model()->rowCount(), 3);
}

TEST_F(MapTest, SameSoundOtherNameListsEachGroupOfEqualValues) {
    dlg->ShowLibrary();
    LibraryWindow* window = dlg->LibraryWin();
    window->ShowBox()->setCurrentIndex(window->ShowBox()->findText(QStringLiteral("Same sound, other name")));
    const std::vector<SoundId> groups(ids.end() - 5, ids.end());
    ExpectListed(*window, groups);
    EXPECT_TRUE(window->Model()->index(0, LibraryModel::NameColumn).data().toString().startsWith(QStringLiteral("Twin A")));
}

}  // namespace

namespace {

// Colour by a tag, then by category: the colours follow tags and categories
// given while the map is open, and the legend says what they mean.
TEST_F(MapTest, ColoursFollowATagAndTheCategoriesAsTheyChange) {
    ASSERT_TRUE(session->Library().Tag({ids[0], ids[1]}, {"warm"}, {}));
    MapWindow* map = OpenMap();
    ASSERT_NE(map, nullptr);
    MapCanvas* canvas = map->Canvas();
    const auto groupOf = [&](SoundId id) -> int {
        const std::optional<picture::MapColours>& colours = canvas->Colours();
        if (!colours) return -1;
        return colours->group.at(*dlg->Sounds().Sounds().IndexOf(id));
    };
    const auto choose = [&](const QString& entry) {
        QComboBox* box = map->ColourBox();
        ASSERT_TRUE(SelectEntry(box, entry)) << entry.toStdString();
        emit box->activated(box->currentIndex());
    };
    EXPECT_EQ(groupOf(ids[0]), -1) << "by origin at first";
    EXPECT_EQ(map->ColourBox()->currentText(), "Origin");

    choose("Tag: warm");
    EXPECT_EQ(groupOf(ids[0]), 0);
    EXPECT_EQ(groupOf(ids[2]), 1);
    ASSERT_TRUE(session->Library().Tag({ids[2]}, {"WARM"}, {}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return groupOf(ids[2]) == 0; }, 5000));

    choose("Category");
    EXPECT_EQ(canvas->Colours()->names.back(), "none");
    EXPECT_EQ(groupOf(ids[3]), static_cast<int>(canvas->Colours()->names.size()) - 1);
    ASSERT_TRUE(session->Library().SetCategory({ids[3]}, "pad"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return groupOf(ids[3]) == 2; }, 5000)) << "Pad is the third category";

    // A sound kept while the map colours by category gets a colour too.
    const std::size_t placed = dlg->Sounds().Sounds().Size();
    session->Randomize(MorphSwitches{});
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->Sounds().Sounds().Size() == placed + 1; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return canvas->Colours() && canvas->Colours()->group.size() == placed + 1; }, 5000));

    // The entries are read again as the box opens; the choice stays.
    map->ColourBox()->showPopup();
    map->ColourBox()->hidePopup();
    EXPECT_EQ(map->ColourBox()->currentText(), "Category");
    choose("Origin");
    EXPECT_FALSE(canvas->Colours());
}

}  // namespace

namespace {

// Randomize Like from a tag or a list chosen in the menu: the sound is drawn
// like that set, in the order the command-line tool takes it (a tag's sounds
// newest first, a list's in its order), and Randomize Like & Send draws like
// the set chosen last and sends it as it is kept.
TEST_F(MapTest, RandomizeLikeATagOrAList) {
    ASSERT_TRUE(session->Library().Tag({ids[4], ids[1], ids[9]}, {"warm"}, {}));
    ASSERT_TRUE(session->Library().AddToList("Faves", {ids[7], ids[2], ids[5], ids[3]}));
    struct Case {
        PelorinDlg::LikeSet::Kind kind;
        QString entry;
        std::vector<SoundId> set;
    };
    // Kept at once: "newest first" is the order they were stored in, reversed.
    const std::vector<Case> cases{
        {PelorinDlg::LikeSet::Kind::Label, "warm (3)", {ids[9], ids[4], ids[1]}},
        {PelorinDlg::LikeSet::Kind::List, "Faves (4)", {ids[7], ids[2], ids[5], ids[3]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        ModalDriver pick({[&](QWidget* modal) {
            auto* combo = modal->findChild<QComboBox*>();
            ASSERT_TRUE(SelectEntry(combo, c.entry));
            QTest::keyClick(combo, Qt::Key_Return);
        }});
        dlg->ChooseLikeSet(c.kind);
        EXPECT_EQ(pick.Pending(), 0u);
        EXPECT_EQ(session->ShownOrigin().kind, OriginKind::Learned);
        EXPECT_EQ(session->ShownOrigin().parents, c.set);

        const std::size_t before = synth.Sent().size();
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        QTest::keyClick(dlg.get(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(synth.Sent().size(), before + 1);
        const LibrarySound kept = session->Library().Get(session->KeptId()).value();
        EXPECT_EQ(kept.message, synth.Sent().back()) << "kept as it went";
        EXPECT_EQ(kept.row.origin.parents, c.set);
    }
}

}  // namespace
