// Stepping through a list like a playlist, and a list sent whole: what the
// synth gets, where the place in the list goes when the list changes under
// it, and that every sound sent is kept once.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

#include "ListStepper.h"
#include "SessionRig.h"

namespace {

constexpr int kWaitMs = 5000;

struct Rig : SessionRig {
    Rig() : stepper(*session, library), sender(*session) {
        for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta"}) {
            const LibraryResult<Stored> kept =
                library.Keep(SoundNamed(name, ids.size()), Origin::Received(), false);
            EXPECT_TRUE(kept);
            if (kept) ids.push_back(kept->id);
        }
        EXPECT_TRUE(library.AddToList("Set", ids));
    }

    // The sound messages the synth got, in order (notes left out).
    std::vector<Bytes> SoundsSent() const {
        std::vector<Bytes> sounds;
        for (const Bytes& message : synth.Sent())
            if (message.size() == NL3Patch::kMessageLength) sounds.push_back(message);
        return sounds;
    }
    bool NotePlayed() const {
        for (const Bytes& message : synth.Sent())
            if (message.size() == 3 && (message[0] & 0xF0) == 0x90 && message[2] != 0) return true;
        return false;
    }
    std::string Shown() const { return session->Shown().Name(); }
    Bytes AsSent(SoundId id) const {
        const Bytes stored = library.Get(id)->message;
        return MessageBytes(session->AsSent(*Sound::FromMessage(stored.data(), stored.size())));
    }
    std::int64_t Count() const { return library.Count({}).value(); }

    ListStepper stepper;
    ListSend sender;
    std::vector<SoundId> ids;
};

// Each step loads, sends and plays the sound; the synth holds what the
// session says, the library holds it; at both ends the step stops.
TEST(ListStepping, StepsLoadSendAndPlayAndStopAtTheEnds) {
    Rig rig;
    EXPECT_FALSE(rig.stepper.Next().loaded) << "no list chosen yet";
    ASSERT_TRUE(rig.stepper.Choose("Set"));
    EXPECT_FALSE(rig.stepper.Previous().moved) << "before the first sound";

    const std::vector<std::string> names{"Alpha", "Bravo", "Charlie", "Delta"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        rig.synth.Forget();
        const ListStep step = rig.stepper.Next();
        ASSERT_TRUE(step.moved);
        ASSERT_TRUE(step.loaded) << step.loaded.error().message;
        ASSERT_TRUE(step.sent && step.sent->Ok());
        EXPECT_EQ(rig.stepper.Position(), i + 1);
        EXPECT_EQ(rig.Shown().substr(0, names[i].size()), names[i]);
        ASSERT_EQ(rig.SoundsSent().size(), 1u);
        EXPECT_EQ(rig.SoundsSent().back(), MessageBytes(*rig.session->OnSynth().sound));
        EXPECT_NE(rig.session->OnSynth().id, 0) << "what the synth holds is kept";
        EXPECT_TRUE(rig.NotePlayed()) << "a step plays the test note even with Play After Send off";
    }
    EXPECT_EQ(rig.session->UndoStack().text(0), QStringLiteral("Next in List"));

    rig.synth.Forget();
    const ListStep past = rig.stepper.Next();
    EXPECT_FALSE(past.moved);
    EXPECT_TRUE(past.loaded);
    EXPECT_TRUE(rig.synth.Sent().empty()) << "nothing goes out past the end";
    EXPECT_EQ(rig.stepper.Position(), 4u);

    const std::int64_t before = rig.Count();
    for (std::size_t back = 3; back >= 1; --back) {
        ASSERT_TRUE(rig.stepper.Previous().moved);
        EXPECT_EQ(rig.stepper.Position(), back);
    }
    EXPECT_FALSE(rig.stepper.Previous().moved) << "the first sound is the start: no wrap";
    EXPECT_EQ(rig.stepper.Position(), 1u);
    EXPECT_EQ(rig.Count(), before) << "stepping back over sent sounds keeps nothing twice";
}

// The place follows the sound stepped to when the list is reordered; when
// that sound leaves the list or the library, the gap it left is the place.
TEST(ListStepping, ThePlaceFollowsTheListWhenItChangesUnderIt) {
    Rig rig;
    ASSERT_TRUE(rig.stepper.Choose("Set"));
    rig.stepper.Next();
    rig.stepper.Next();  // Bravo
    ASSERT_EQ(rig.stepper.Position(), 2u);

    ASSERT_TRUE(rig.library.MoveInList("Set", rig.ids[1], 4));
    EXPECT_EQ(rig.stepper.Position(), 4u) << "Bravo moved to the end";
    EXPECT_FALSE(rig.stepper.Next().moved);
    ASSERT_TRUE(rig.library.MoveInList("Set", rig.ids[1], 2));
    EXPECT_EQ(rig.stepper.Position(), 2u);

    // Taken out of the list: Next goes to the sound that took its place.
    ASSERT_TRUE(rig.library.RemoveFromList("Set", {rig.ids[1]}));
    EXPECT_EQ(rig.stepper.Position(), 0u);
    ASSERT_TRUE(rig.stepper.Next().moved);
    EXPECT_EQ(rig.Shown().substr(0, 7), "Charlie");
    EXPECT_EQ(rig.stepper.Position(), 2u);

    // Removed from the library, then brought back by undo.
    const LibraryResult<std::vector<RemovedSound>> removed = rig.library.Remove({rig.ids[2]});
    ASSERT_TRUE(removed);
    EXPECT_EQ(rig.stepper.Sounds(), (std::vector<SoundId>{rig.ids[0], rig.ids[3]}));
    ASSERT_TRUE(rig.stepper.Next().moved);
    EXPECT_EQ(rig.Shown().substr(0, 5), "Delta");
    ASSERT_TRUE(rig.library.Restore(*removed));
    EXPECT_EQ(rig.stepper.Sounds(), (std::vector<SoundId>{rig.ids[0], rig.ids[2], rig.ids[3]}));
    EXPECT_EQ(rig.stepper.Position(), 3u) << "still on Delta";

    // The list deleted: nothing left to step through.
    QSignalSpy changed(&rig.stepper, &ListStepper::changed);
    ASSERT_TRUE(rig.library.DeleteList("Set"));
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_TRUE(rig.stepper.ListName().empty());
    const ListStep step = rig.stepper.Next();
    EXPECT_FALSE(step.moved);
    EXPECT_FALSE(step.loaded);
}

TEST(ListStepping, AListThatIsNotThereIsNotChosen) {
    Rig rig;
    ASSERT_TRUE(rig.stepper.Choose("Set"));
    EXPECT_FALSE(rig.stepper.Choose("Nope"));
    EXPECT_EQ(rig.stepper.ListName(), "Set");
}

// A list sent whole goes out in its order, the synth holds its last sound,
// and each is kept as it went, once however often the list is sent.
TEST(ListSending, SendsInOrderAndKeepsEachOnce) {
    Rig rig;
    QSignalSpy finished(&rig.sender, &ListSend::finished);
    ASSERT_TRUE(rig.sender.Start(rig.ids));
    EXPECT_FALSE(rig.sender.Start(rig.ids)) << "one send at a time";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, kWaitMs));
    EXPECT_EQ(rig.sender.Result().sent, 4u);
    EXPECT_TRUE(rig.sender.Result().result.Ok());

    std::vector<Bytes> expected;
    for (const SoundId id : rig.ids) expected.push_back(rig.AsSent(id));
    EXPECT_EQ(rig.SoundsSent(), expected);
    EXPECT_FALSE(rig.NotePlayed()) << "a list sent whole is not played";
    const SynthSound& held = rig.session->OnSynth();
    ASSERT_TRUE(held.sound);
    EXPECT_EQ(held.role, SynthRole::List);
    EXPECT_EQ(held.detail, 4);
    EXPECT_EQ(MessageBytes(*held.sound), expected.back());
    EXPECT_NE(held.id, 0);

    const std::int64_t count = rig.Count();
    ASSERT_TRUE(rig.sender.Start(rig.ids));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, kWaitMs));
    EXPECT_EQ(rig.Count(), count) << "a second send keeps nothing new";
}

TEST(ListSending, StopsWhenToldOrWhenASendFails) {
    {
        Rig rig;
        QSignalSpy finished(&rig.sender, &ListSend::finished);
        QObject::connect(&rig.sender, &ListSend::progress, &rig.sender, [&](int sent) {
            if (sent == 2) rig.sender.Stop();
        });
        ASSERT_TRUE(rig.sender.Start(rig.ids));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, kWaitMs));
        EXPECT_TRUE(rig.sender.Stopped());
        EXPECT_EQ(rig.sender.Result().sent, 2u);
        EXPECT_EQ(rig.SoundsSent().size(), 2u);
        EXPECT_EQ(rig.session->OnSynth().detail, 2);
    }
    {
        Rig rig;
        rig.synth.FailFrom(1, MidiFault::PortGone);
        QSignalSpy finished(&rig.sender, &ListSend::finished);
        ASSERT_TRUE(rig.sender.Start(rig.ids));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, kWaitMs));
        EXPECT_FALSE(rig.sender.Stopped());
        EXPECT_EQ(rig.sender.Result().sent, 1u);
        EXPECT_FALSE(rig.sender.Result().result.Ok());
        EXPECT_FALSE(rig.session->OnSynth().sound) << "after a failed send the synth's sound is unknown";
    }
}

}  // namespace
