// What the main window remembers: every sound it shows or sends kept in a
// real library file, the history with Back and Forward (across runs), and
// .syx files in and out. Offscreen, over a scripted synth.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "WindowRig.h"
#include "FakeSynth.h"
#include "ListCut.h"
#include "ModalDriver.h"
#include "NL3Patch.h"
#include "PatchBytes.h"
#include "PelorinDlg.h"
#include "SessionSettings.h"
#include "SoundChooser.h"
#include "SoundSession.h"
#include "RowSlider.h"
#include "SoundFile.h"
#include "SoundLibrary.h"
#include "RandomSounds.h"
#include "TagsDialog.h"

namespace {

namespace fs = std::filesystem;


class Keep : public WindowFixture {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pelorin-keep-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        Open();
    }
    void TearDown() override {
        Stop();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // A window as a start of the program makes it, on the library file.
    void Open() {
        Start(Path("library.sqlite"));
    }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    void Click(int id) { QTest::mouseClick(qobject_cast<QAbstractButton*>(dlg->GetDlgItem(id)), Qt::LeftButton); }

    // What the library holds, newest first: each row's name and origin.
    std::vector<std::string> Kept() {
        std::vector<std::string> rows;
        const LibraryResult<std::vector<SoundRow>> list = session->Library().List({}, nullptr, 100);
        for (const SoundRow& row : list.value())
            rows.push_back(row.name + " / " + OriginKindName(row.origin.kind));
        return rows;
    }

    fs::path m_dir;
};

TEST_F(Keep, EverySoundShownOrSentIsInTheLibrary) {
    Click(PelorinDlg::IDC_RANDOMIZE);
    const Sound randomized = dlg->CurrentSound();
    Sound other = RandomSound(1, "24/05/17");
    other.SetName("From The Synth");  // twelve characters and " RND" on the wire
    synth.Answer(Build(other));
    Click(PelorinDlg::IDC_RECEIVE);

    // An edit is kept once, as it went out.
    RowSlider* slider = dlg->Sliders()[20];
    slider->setValue(slider->value() == 0 ? 1 : 0);
    Click(PelorinDlg::IDC_SEND);
    ASSERT_EQ(synth.Sent().size(), 2u);

    const std::vector<std::string> kept = Kept();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], "From The Syn RND / edited");
    EXPECT_EQ(kept[1], "From The Syn RND / received");
    EXPECT_EQ(kept[2], randomized.Name() + " / randomized");

    // The randomized one says how to make it again.
    const SoundRow first = session->Library().List({}, nullptr, 100).value()[2];
    ASSERT_TRUE(first.origin.seed && first.origin.draw);
    EXPECT_EQ(*first.origin.draw, 1);
    EXPECT_EQ(first.origin.dateText, randomized.Name().substr(0, 8));

    // What went out is the same bytes as what was kept as edited.
    const SoundRow edited = session->Library().List({}, nullptr, 1).value()[0];
    EXPECT_EQ(session->Library().Get(edited.id)->message, synth.Sent()[1]);
    EXPECT_EQ(edited.timesSeen, 1);
}

TEST_F(Keep, BackAndForwardStepThroughWhatWasShownAcrossRuns) {
    std::vector<Sound> shown;
    for (int i = 0; i < 3; ++i) {
        Click(PelorinDlg::IDC_RANDOMIZE_SEND);
        shown.push_back(dlg->CurrentSound());
    }
    QWidget* quit = dlg->GetDlgItem(PelorinDlg::IDC_QUIT);
    quit->setFocus();
    QTest::keyClick(quit, Qt::Key_Left, Qt::AltModifier);
    QTest::keyClick(quit, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(MessageBytes(dlg->CurrentSound()), MessageBytes(shown[0]));
    QTest::keyClick(quit, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(MessageBytes(dlg->CurrentSound()), MessageBytes(shown[1]));
    // Shown, not sent; a Send sends what Back brought.
    synth.Forget();
    Click(PelorinDlg::IDC_SEND);
    ASSERT_EQ(synth.Sent().size(), 1u);
    NL3Patch sent;
    ASSERT_TRUE(sent.Decode(synth.Sent()[0].data(), synth.Sent()[0].size(), true));
    EXPECT_EQ(sent.ToSound().Values(), Sound::FromMessage(MessageBytes(shown[1]).data(), 261)->Values());
    // Back is a change of the shown sound like any other: undo takes it back.
    session->UndoStack().undo();
    EXPECT_EQ(MessageBytes(dlg->CurrentSound()), MessageBytes(shown[0]));

    // A new start of the program reaches the sounds of this one.
    Open();
    ASSERT_GE(session->History().size(), 4u);
    dlg->OnBack();
    EXPECT_EQ(MessageBytes(dlg->CurrentSound()), MessageBytes(shown[1]));
    dlg->OnBack();
    EXPECT_EQ(MessageBytes(dlg->CurrentSound()), MessageBytes(shown[2]));
}

TEST_F(Keep, FilesOpenSaveAndExport) {
    const Sound a = RandomSound(5, "24/05/17");
    const Sound b = RandomSound(6, "24/05/18");
    std::string error;
    ASSERT_TRUE(WriteSyxFile(Path("one.syx"), {Build(a)}, error)) << error;
    ASSERT_TRUE(WriteSyxFile(Path("two.syx"), {Build(a), Build(b)}, error)) << error;

    EXPECT_TRUE(dlg->OpenSoundFile(QString::fromStdString(Path("one.syx"))));
    EXPECT_EQ(MessageBytes(dlg->CurrentSound()), Build(a));
    EXPECT_EQ(Kept().front(), a.Name() + " / file");

    // Several sounds: the user finds one by its name and opens it.
    ModalDriver pick({[&](QWidget* modal) {
        auto* chooser = qobject_cast<SoundChooser*>(modal);
        ASSERT_NE(chooser, nullptr);
        ASSERT_EQ(chooser->List()->count(), 2);
        EXPECT_EQ(chooser->List()->item(1)->text(), "2: " + QString::fromStdString(b.Name()));
        QTest::keyClicks(chooser->Search(), QString::fromStdString(b.Name()).trimmed());
        EXPECT_EQ(chooser->Shown(), 1);
        QTest::keyClick(chooser->Search(), Qt::Key_Return);
    }});
    EXPECT_TRUE(dlg->OpenSoundFile(QString::fromStdString(Path("two.syx"))));
    EXPECT_EQ(MessageBytes(dlg->CurrentSound()), Build(b));

    // Saved as it is shown, and read back the same.
    EXPECT_TRUE(dlg->SaveSoundFile(QString::fromStdString(Path("saved.syx"))));
    std::vector<Bytes> saved;
    ASSERT_TRUE(ReadPatchFile(Path("saved.syx"), saved, error)) << error;
    EXPECT_EQ(saved, std::vector<Bytes>{Build(b)});

    // Export Bank: the starred sounds.
    dlg->StarCurrentSound();
    EXPECT_TRUE(dlg->ExportBank(QString::fromStdString(Path("bank.syx"))));
    std::vector<Bytes> bank;
    ASSERT_TRUE(ReadPatchFile(Path("bank.syx"), bank, error)) << error;
    EXPECT_EQ(bank, std::vector<Bytes>{Build(b)});
    EXPECT_TRUE(warnings.empty());
}

TEST_F(Keep, AFileThatIsNotSoundsChangesNothingAndSaysWhy) {
    Bytes damaged = FromHex("F0 33 7F 09 20 04 00 41 F7");
    std::ofstream(Path("short.syx"), std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    std::ofstream(Path("text.syx")) << "not a sound at all\n";
    const Sound before = dlg->CurrentSound();
    const std::size_t undo = static_cast<std::size_t>(session->UndoStack().count());
    for (const std::string file : {"short.syx", "text.syx", "missing.syx"}) {
        warnings.clear();
        EXPECT_FALSE(dlg->OpenSoundFile(QString::fromStdString(Path(file))));
        ASSERT_EQ(warnings.size(), 1u) << file;
        EXPECT_TRUE(warnings[0].contains(QString::fromStdString(file))) << warnings[0].toStdString();
        EXPECT_EQ(dlg->CurrentSound(), before);
        EXPECT_EQ(static_cast<std::size_t>(session->UndoStack().count()), undo);
    }
    EXPECT_TRUE(warnings[0].contains("cannot open") || warnings[0].contains("No such file")) << warnings[0].toStdString();
    EXPECT_TRUE(Kept().empty());
}

// Stray bytes cost no sound: the sounds around them open, the skipped parts
// are named by their offsets.
TEST_F(Keep, OpenTakesTheSoundsAroundStrayBytesAndSaysWhere) {
    Sound a = RandomSound(11, "24/05/17");
    Bytes bytes = FromHex("01 02 03");
    const Bytes sound = Build(a);
    bytes.insert(bytes.end(), sound.begin(), sound.end());
    std::ofstream(Path("stray.syx"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(dlg->OpenSoundFile(QString::fromStdString(Path("stray.syx"))));
    EXPECT_EQ(MessageBytes(dlg->CurrentSound()), sound);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].contains("at byte 0")) << warnings[0].toStdString();
}

// A file of random bytes has thousands of faults: the box names the first
// few and counts the rest, so that it fits the screen with its OK button.
TEST_F(Keep, ManyFaultsAreCutToAListThatFitsTheScreen) {
    Sound a = RandomSound(13, "24/05/17");
    Bytes bytes = Build(a);
    // Each F0 starts a message that the next F0 breaks off: one fault each.
    for (int i = 0; i < 3000; ++i) bytes.insert(bytes.end(), {0xF0, 0x01, 0x02});
    std::ofstream(Path("noisy.syx"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(dlg->OpenSoundFile(QString::fromStdString(Path("noisy.syx"))));
    ASSERT_EQ(warnings.size(), 1u);
    const QStringList lines = warnings[0].split(QLatin1Char('\n'));
    EXPECT_LE(lines.size(), kListCutLines + 3) << warnings[0].toStdString();
    EXPECT_TRUE(lines.back().startsWith(QStringLiteral("\u2026 and "))) << lines.back().toStdString();
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral(" more"))) << lines.back().toStdString();
}

// Reading runs off the window's thread: the event loop keeps running through a
// big file, and a FIFO nobody writes into ends the Open with a message.
TEST_F(Keep, OpenReadsWhileTheWindowKeepsRunning) {
    Sound a = RandomSound(12, "24/05/17");
    Bytes bytes = Build(a);
    bytes.resize(bytes.size() + (32u << 20), 0x00);  // one long run of stray bytes after the sound
    std::ofstream(Path("big.syx"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(1);
    EXPECT_TRUE(dlg->OpenSoundFile(QString::fromStdString(Path("big.syx"))));
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(MessageBytes(dlg->CurrentSound()), Build(a));

    ASSERT_EQ(mkfifo(Path("pipe.syx").c_str(), 0600), 0);
    const Sound before = dlg->CurrentSound();
    warnings.clear();
    EXPECT_FALSE(dlg->OpenSoundFile(QString::fromStdString(Path("pipe.syx"))));
    EXPECT_EQ(dlg->CurrentSound(), before);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].contains("pipe.syx")) << warnings[0].toStdString();
}

// Save Sound As and Export Bank never write over the library's own file.
TEST_F(Keep, SavingOverTheLibraryFileIsRefused) {
    const auto size = fs::file_size(Path("library.sqlite"));
    EXPECT_FALSE(dlg->SaveSoundFile(QString::fromStdString(Path("library.sqlite"))));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(fs::file_size(Path("library.sqlite")), size);
    ASSERT_TRUE(SoundLibrary::Open(Path("library.sqlite")));
}

// Library > Merge Library takes in another library's sounds and says how many;
// Back Up Now says where the backup went.
TEST_F(Keep, MergeAndBackUpThroughTheWindow) {
    Sound a = RandomSound(13, "24/05/17");
    {
        LibraryResult<std::unique_ptr<SoundLibrary>> other = SoundLibrary::Open(Path("other.sqlite"));
        ASSERT_TRUE(other) << other.error().message;
        ASSERT_TRUE((*other)->Store(Build(a), Origin{}));
    }
    EXPECT_TRUE(dlg->MergeLibrary(QString::fromStdString(Path("other.sqlite"))));
    EXPECT_EQ(dlg->StatusText().toStdString(), "Merged 1 sounds: 1 new, 1 sightings added; 0 skipped");
    EXPECT_EQ(Kept(), std::vector<std::string>{a.Name() + " / received"});

    EXPECT_FALSE(dlg->MergeLibrary(QString::fromStdString(Path("missing.sqlite"))));
    EXPECT_EQ(warnings.size(), 1u);

    EXPECT_TRUE(dlg->BackUpLibrary());
    const QString prefix = "Backed up the library to ";
    EXPECT_TRUE(dlg->StatusText().startsWith(prefix)) << dlg->StatusText().toStdString();
    EXPECT_TRUE(fs::exists(dlg->StatusText().mid(prefix.size()).toStdString())) << dlg->StatusText().toStdString();
}

TEST_F(Keep, ASoundFileDroppedOnTheWindowOpens) {
    Sound a = RandomSound(9, "24/05/17");
    std::string error;
    ASSERT_TRUE(WriteSyxFile(Path("dropped.syx"), {Build(a)}, error));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path("dropped.syx")))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg.get(), &drop);
    QTRY_COMPARE_WITH_TIMEOUT(MessageBytes(dlg->CurrentSound()), Build(a), 2000);
}

}  // namespace

namespace {

// Library > Tags of Current Sound: the shown sound, kept first when an edit
// made it new, gets the tags ticked and typed and the category chosen; a
// tag it had and that is unticked goes, and the features are not offered.
TEST_F(Keep, TheShownSoundsTagsAndCategoryFromTheMainWindow) {
    Click(PelorinDlg::IDC_RANDOMIZE);
    const SoundId first = session->KeptId();
    ASSERT_TRUE(session->Library().Tag({first}, {"Warm", "dark"}, {}));
    // An edit by hand: the sound the tags go to is this one, kept now.
    session->EditName("Tagged One");
    ModalDriver edit({[&](QWidget* modal) {
        auto* tags = qobject_cast<TagsDialog*>(modal);
        ASSERT_NE(tags, nullptr);
        // The library's tags, none ticked: the edited sound is not the first.
        ASSERT_EQ(tags->TagList()->count(), 2);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(tags->TagList()->item(i)->checkState(), Qt::Unchecked);
        tags->TagList()->item(1)->setCheckState(Qt::Checked);  // "Warm"
        // Typed in another case: the tag there is ticked, not a second one.
        QTest::keyClicks(tags->NewTagBox(), "  DARK ");
        QTest::keyClick(tags->NewTagBox(), Qt::Key_Return);
        QTest::keyClicks(tags->NewTagBox(), "bright");
        QTest::keyClick(tags->NewTagBox(), Qt::Key_Return);
        EXPECT_EQ(tags->TagList()->count(), 3);
        EXPECT_TRUE(tags->isVisible()) << "Enter with a tag typed adds it and stays";
        tags->CategoryBox()->setCurrentText("Pad");
        tags->accept();
    }});
    dlg->EditShownTags();
    EXPECT_EQ(edit.Pending(), 0u);
    const SoundId edited = session->KeptId();
    ASSERT_NE(edited, first);
    const LibraryResult<SoundLabels> labels = session->Library().Labels(edited);
    ASSERT_TRUE(labels);
    EXPECT_EQ(labels->tags, (std::vector<std::string>{"bright", "dark", "Warm"}));
    EXPECT_EQ(labels->category, "Pad");
    EXPECT_EQ(session->Library().Labels(first)->tags, (std::vector<std::string>{"dark", "Warm"}));

    // Unticked: gone from this sound only; the category taken away.
    ModalDriver untick({[&](QWidget* modal) {
        auto* tags = qobject_cast<TagsDialog*>(modal);
        ASSERT_NE(tags, nullptr);
        for (int i = 0; i < tags->TagList()->count(); ++i)
            if (tags->TagList()->item(i)->text() == "dark") tags->TagList()->item(i)->setCheckState(Qt::Unchecked);
        tags->CategoryBox()->setCurrentText("");
        tags->accept();
    }});
    dlg->EditShownTags();
    EXPECT_EQ(session->Library().Labels(edited)->tags, (std::vector<std::string>{"bright", "Warm"}));
    EXPECT_EQ(session->Library().Labels(edited)->category, "");
    EXPECT_EQ(session->Library().Labels(first)->tags, (std::vector<std::string>{"dark", "Warm"}));
}

}  // namespace
