// What the session shows, sends, keeps and undoes, over a scripted synth and
// a real library file: one table of command sequences.
#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Morph.h"
#include "MorphSession.h"
#include "ParamTable.h"
#include "SessionRig.h"

namespace {

constexpr std::time_t kSomeTime = SessionRig::kSomeTime;
const MorphSwitches kAllMorphs{};


std::string NameOf(const Bytes& message) {
    const std::optional<Sound> sound = Sound::FromMessage(message.data(), message.size());
    return sound ? sound->Name() : "(not a sound)";
}

struct Rig : SessionRig {
    // The library's sounds, newest first, by name.
    std::vector<std::string> Kept() {
        std::vector<std::string> names;
        const LibraryResult<std::vector<SoundRow>> rows = session->Library().List({}, nullptr, 100);
        for (const SoundRow& row : rows.value()) names.push_back(row.name);
        return names;
    }
};

struct Case {
    const char* name;
    bool keepNames;
    std::function<void(Rig&)> run;
    // What the sound shown at the end is called, how many sounds the
    // library holds, and whether the last message sent is the shown sound.
    std::string shownName;
    std::size_t kept;
    bool lastSentIsShown;
};

class SessionRules : public ::testing::TestWithParam<Case> {};

TEST_P(SessionRules, ShownSentAndKeptAgree) {
    const Case& c = GetParam();
    Rig rig;
    rig.settings.SetKeepNamesOnSend(c.keepNames);
    c.run(rig);
    const Sound& shown = rig.session->Shown();
    // Drawn names carry today's date: their end is what the rule decides.
    EXPECT_TRUE(shown.Name().ends_with(c.shownName)) << shown.Name();
    EXPECT_EQ(rig.Kept().size(), c.kept) << ::testing::PrintToString(rig.Kept());
    if (c.lastSentIsShown) {
        ASSERT_FALSE(rig.synth.Sent().empty());
        EXPECT_EQ(rig.synth.Sent().back(), MessageBytes(shown)) << "sent " << NameOf(rig.synth.Sent().back());
    }
}

const Case kCases[] = {
    // One sound: drawn "VAR", sent (and shown, and kept) as "RND".
    {"VarySend", false, [](Rig& r) { EXPECT_TRUE(r.session->VarySend(25, kAllMorphs).Ok()); }, " RND", 1, true},
    // Keep names on Send: the Vary name goes out as it is.
    {"VarySendKeepingNames", true, [](Rig& r) { EXPECT_TRUE(r.session->VarySend(25, kAllMorphs).Ok()); },
     " VAR", 1, true},
    // Randomize & Send keeps one sound too.
    {"RandomizeSend", false, [](Rig& r) { EXPECT_TRUE(r.session->RandomizeSend(kAllMorphs).Ok()); },
     " RND", 1, true},
    // An edit goes out as shown, kept once (as sent), not also as edited.
    {"SendAfterAnEdit", false,
     [](Rig& r) {
         r.session->Randomize(kAllMorphs);
         const int value = r.session->Shown().Value(5) == 3 ? 4 : 3;
         r.session->EditRow(5, value);
         EXPECT_TRUE(r.session->Send().Ok());
         EXPECT_EQ(r.session->Shown().Value(5), value);
     },
     " RND", 2, true},
    // A value outside its row's range goes out at the nearer end, and the
    // shown sound is what went out.
    {"OutOfRangeValueGoesOutAtTheEnd", false,
     [](Rig& r) {
         const int row = 5;
         r.session->EditRow(row, nl3::kRows[row].maxValue + 40);
         EXPECT_TRUE(r.session->Send().Ok());
         EXPECT_EQ(r.session->Shown().Value(row), nl3::kRows[row].maxValue);
     },
     "Init Patch   RND", 1, true},
    // A typed name: the first 12 characters and " RND" go out and are shown.
    {"TypedName", false,
     [](Rig& r) {
         r.session->EditName("A very long name");
         EXPECT_TRUE(r.session->Send().Ok());
     },
     "A very long  RND", 1, true},
    // A sound named on the synth comes back with its name under Keep Names.
    {"ReceivedNameKeptOnSend", true,
     [](Rig& r) {
         r.synth.Answer(SoundNamed("Synth's own name"));
         EXPECT_TRUE(r.session->Receive().result.Ok());
         EXPECT_TRUE(r.session->Send().Ok());
     },
     "Synth's own name", 1, true},
    {"ReceivedNameRndOnSend", false,
     [](Rig& r) {
         r.synth.Answer(SoundNamed("Synth's own name"));
         EXPECT_TRUE(r.session->Receive().result.Ok());
         EXPECT_TRUE(r.session->Send().Ok());
     },
     "Synth's own  RND", 2, true},
    // A send that did not go out changes nothing shown.
    {"FailedSendChangesNothing", false,
     [](Rig& r) {
         r.session->EditName("Typed");
         r.synth.FailSends(MidiFault::PortGone);
         EXPECT_FALSE(r.session->Send().Ok());
     },
     "Typed        RND", 0, false},
};

INSTANTIATE_TEST_SUITE_P(Commands, SessionRules, ::testing::ValuesIn(kCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

// Back and Forward walk the sounds in the order they were first shown;
// Undo moves the place to the sound it brings back, so Back after an Undo
// goes on to older sounds, never to newer ones.
TEST(SessionHistory, BackAfterUndoGoesToOlderSounds) {
    Rig rig;
    SoundSession& s = *rig.session;
    const Bytes start = MessageBytes(s.Shown());
    s.Randomize(kAllMorphs);
    const Bytes a = MessageBytes(s.Shown());
    s.Randomize(kAllMorphs);
    const Bytes b = MessageBytes(s.Shown());
    s.Randomize(kAllMorphs);
    ASSERT_EQ(s.History().size(), 4u);

    s.UndoStack().undo();
    s.UndoStack().undo();
    ASSERT_EQ(MessageBytes(s.Shown()), a);
    EXPECT_EQ(s.HistoryPos(), 2u);
    ASSERT_TRUE(s.Back());
    EXPECT_EQ(MessageBytes(s.Shown()), start);
    ASSERT_TRUE(s.Forward());
    EXPECT_EQ(MessageBytes(s.Shown()), a);
    ASSERT_TRUE(s.Forward());
    EXPECT_EQ(MessageBytes(s.Shown()), b);

    // Undoing a Back returns to the sound before it, and the place with it.
    s.UndoStack().undo();
    EXPECT_EQ(MessageBytes(s.Shown()), a);
    EXPECT_EQ(s.HistoryPos(), 2u);
}

// Sounds sent one after another, then Back twice: the first one.
TEST(SessionHistory, BackStepsThroughSentSounds) {
    Rig rig;
    SoundSession& s = *rig.session;
    std::vector<Bytes> sent;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(s.RandomizeSend(kAllMorphs).Ok());
        sent.push_back(MessageBytes(s.Shown()));
    }
    ASSERT_TRUE(s.Back());
    ASSERT_TRUE(s.Back());
    EXPECT_EQ(MessageBytes(s.Shown()), sent[0]) << s.HistoryPos() << " of " << s.History().size();
}

// The history of a later run holds what the window showed, not what the
// command-line tool kept in the same library meanwhile.
TEST(SessionHistory, TheNextRunStepsBackThroughWhatTheWindowShowed) {
    Rig rig;
    rig.session->Randomize(kAllMorphs);
    const Bytes shown = MessageBytes(rig.session->Shown());
    rig.session->Randomize(kAllMorphs);
    const std::string path = rig.session->Library().Path();
    // The tool keeps a sound of its own.
    ASSERT_TRUE(rig.session->Library().Keep(SoundNamed("From the tool"), Origin::Received(), false));

    LibraryResult<std::unique_ptr<SoundLibrary>> again = SoundLibrary::Open(path);
    ASSERT_TRUE(again) << again.error().message;
    rig.library.Use(std::move(*again));
    ASSERT_GE(rig.session->History().size(), 2u);
    EXPECT_EQ(rig.session->History()[1], shown);
    for (const Bytes& message : rig.session->History()) EXPECT_NE(NameOf(message), "From the tool   ");
}

// The undo stack is bounded by the setting.
TEST(SessionHistory, UndoKeepsAtMostTheSetNumberOfSteps) {
    QSettings().setValue(QStringLiteral("edit/undoLimit"), 5);
    Rig rig;
    // The rig clears the settings: set the limit again and make a session with it.
    QSettings().setValue(QStringLiteral("edit/undoLimit"), 5);
    SoundSession s(static_cast<std::uint32_t>(kSomeTime), *rig.midi, rig.settings, rig.library);
    for (int i = 0; i < 12; ++i) s.Randomize(kAllMorphs);
    EXPECT_EQ(s.UndoStack().count(), 5);
}

// Panic starts the draws anew from the calendar time, as the program's start
// does: the origins of later draws say so.
// Randomize Like: three kept sounds are enough, and the sound drawn like
// them goes out and is kept as learned, with the set, the seed and the draw;
// one or two sounds change nothing and say why.
TEST(SessionOrigins, RandomizeLikeKeepsTheSetItWasDrawnFrom) {
    Rig rig;
    std::vector<SoundId> set;
    for (int i = 0; i < 3; ++i) {
        rig.session->Randomize(kAllMorphs);
        set.push_back(rig.session->KeptId());
    }
    const Sound before = rig.session->Shown();
    const SoundSession::LikeOutcome few = rig.session->RandomizeLike({set[0], set[1]}, 0, kAllMorphs, true);
    ASSERT_FALSE(few.drawn);
    EXPECT_NE(few.drawn.error().message.find("needs at least three sounds"), std::string::npos)
        << few.drawn.error().message;
    EXPECT_EQ(rig.session->Shown(), before);
    EXPECT_TRUE(rig.synth.Sent().empty());

    const SoundSession::LikeOutcome outcome = rig.session->RandomizeLike(set, 0, kAllMorphs, true);
    ASSERT_TRUE(outcome.drawn) << outcome.drawn.error().message;
    ASSERT_TRUE(outcome.sent && outcome.sent->Ok());
    ASSERT_FALSE(rig.synth.Sent().empty());
    const LibrarySound kept = rig.session->Library().Get(rig.session->KeptId()).value();
    EXPECT_EQ(kept.message, rig.synth.Sent().front()) << "kept as it went";
    EXPECT_EQ(kept.row.origin.kind, OriginKind::Learned);
    EXPECT_EQ(kept.row.origin.parents, set);
    EXPECT_EQ(rig.session->UndoStack().undoText(), "Randomize Like & Send");
}

TEST(SessionOrigins, PanicStartsTheDrawsAnew) {
    Rig rig;
    SoundSession& s = *rig.session;
    s.Randomize(kAllMorphs);
    s.Randomize(kAllMorphs);
    EXPECT_EQ(s.Seed(), static_cast<std::uint32_t>(kSomeTime));
    EXPECT_EQ(s.Draws(), 2);
    rig.synth.Ignore();
    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    s.Panic();
    EXPECT_GE(s.Seed(), before);
    EXPECT_EQ(s.Draws(), 0);
    s.Randomize(kAllMorphs);
    EXPECT_EQ(s.ShownOrigin().draw, 1);
    EXPECT_EQ(s.ShownOrigin().seed, static_cast<std::int64_t>(s.Seed()));
}


// A value in the row's range other than the one shown.
std::int32_t Another(const Sound& sound, int row) {
    const nl3::RowDef& def = nl3::kRows[static_cast<std::size_t>(row)];
    return sound.Value(row) == def.minValue ? def.minValue + 1 : def.minValue;
}

// The reference is the sound a command last showed (received, loaded,
// drawn, stepped to); edits, a Send and Undo of an edit leave it.
struct ReferenceCase {
    const char* name;
    std::function<void(Rig&)> run;
    bool referenceIsShown;  // afterwards: the reference is the shown sound
};

class SessionReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(SessionReference, FollowsTheCommandsThatShowASound) {
    Rig rig;
    rig.session->Randomize(kAllMorphs);
    // An edit first: every command below starts from a sound that differs
    // from its reference.
    rig.session->EditRow(7, Another(rig.session->Shown(), 7));
    GetParam().run(rig);
    const bool same = rig.session->Reference() == rig.session->Shown();
    EXPECT_EQ(same, GetParam().referenceIsShown);
    EXPECT_EQ(rig.session->FromReference().rows.empty(), GetParam().referenceIsShown);
}

const ReferenceCase kReferenceCases[] = {
    {"EditKeeps", [](Rig&) {}, false},
    {"Randomize", [](Rig& r) { r.session->Randomize(kAllMorphs); }, true},
    {"Vary", [](Rig& r) { r.session->Vary(20, kAllMorphs); }, true},
    {"Receive",
     [](Rig& r) {
         r.synth.Answer(SoundNamed("From the synth"));
         r.session->Receive();
     },
     true},
    {"SendKeeps", [](Rig& r) { r.session->Send(); }, false},
    {"Load", [](Rig& r) { ASSERT_TRUE(r.session->LoadFromLibrary(r.session->KeptId())); }, true},
    {"Back", [](Rig& r) { ASSERT_TRUE(r.session->Back()); }, true},
    // The edit undone: the drawn sound again, which is its own reference.
    {"UndoOfTheEdit", [](Rig& r) { r.session->UndoStack().undo(); }, true},
    // Redo brings the edit back against the same reference.
    {"RedoOfTheEdit",
     [](Rig& r) {
         r.session->UndoStack().undo();
         r.session->UndoStack().redo();
     },
     false},
    {"SetAsReference", [](Rig& r) { r.session->SetReferenceToShown(); }, true},
};

INSTANTIATE_TEST_SUITE_P(Commands, SessionReference, ::testing::ValuesIn(kReferenceCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

// Ctrl+T puts the reference on the synth, then the shown sound, each as
// Send would name it; a send that fails leaves the synth's side as it was.
TEST(SessionCompare, ToggleSendsReferenceThenShown) {
    Rig rig;
    SoundSession& s = *rig.session;
    s.Randomize(kAllMorphs);
    s.EditRow(7, Another(s.Shown(), 7));
    const Bytes reference = MessageBytes(SoundToSend(s.Reference(), NameOnSend::Rnd));
    const Bytes shown = MessageBytes(SoundToSend(s.Shown(), NameOnSend::Rnd));
    ASSERT_NE(reference, shown);

    rig.synth.Forget();
    SoundSession::CompareResult toggled = s.ToggleCompare();
    EXPECT_TRUE(toggled.sent.Ok());
    EXPECT_EQ(toggled.held, SoundSession::Held::Reference);
    toggled = s.ToggleCompare();
    EXPECT_EQ(toggled.held, SoundSession::Held::Shown);
    EXPECT_EQ(rig.synth.Sent(), (std::vector<Bytes>{reference, shown}));

    rig.synth.FailSends(MidiFault::PortGone);
    toggled = s.ToggleCompare();
    EXPECT_FALSE(toggled.sent.Ok());
    EXPECT_EQ(toggled.held, SoundSession::Held::Shown);
    // Comparing never changes the shown sound or the library.
    EXPECT_EQ(MessageBytes(SoundToSend(s.Shown(), NameOnSend::Rnd)), shown);
}

// Revert Row sets one row back to the reference as an undo step of its
// own; the other edits stay.
TEST(SessionCompare, RevertRowIsOneUndoStep) {
    Rig rig;
    SoundSession& s = *rig.session;
    s.Randomize(kAllMorphs);
    s.EditRow(7, Another(s.Shown(), 7));
    s.EditRow(30, Another(s.Shown(), 30));
    s.EditName("Mine");
    ASSERT_EQ(s.FromReference(), (SoundDifferences{{7, 30}, true}));

    const int steps = s.UndoStack().count();
    s.RevertRow(30);
    EXPECT_EQ(s.FromReference(), (SoundDifferences{{7}, true}));
    s.RevertName();
    EXPECT_EQ(s.FromReference(), (SoundDifferences{{7}, false}));
    EXPECT_EQ(s.UndoStack().count(), steps + 2);
    // A row that does not differ is no step.
    s.RevertRow(31);
    EXPECT_EQ(s.UndoStack().count(), steps + 2);
    s.UndoStack().undo();
    s.UndoStack().undo();
    EXPECT_EQ(s.FromReference(), (SoundDifferences{{7, 30}, true}));
}

// While the slider moves, one message is on the cable at a time and the
// latest position waits for it; the positions in between never go out, and
// the last one always does.
TEST(MorphSessionSends, LatestPositionWinsAndNothingQueues) {
    Rig rig;
    SoundSession& s = *rig.session;
    s.Randomize(kAllMorphs);
    const Sound a = s.Shown();
    s.Randomize(kAllMorphs);
    const Sound b = s.Shown();
    MorphSession morph(s);
    morph.SetA(a, QStringLiteral("a"));
    morph.SetB(b, QStringLiteral("b"));
    const auto sentAt = [&](int t) { return MessageBytes(SoundToSend(*Morph(a, b, t), NameOnSend::Rnd)); };

    rig.synth.Forget();
    QSignalSpy sent(&morph, &MorphSession::sent);
    morph.MoveTo(10);
    ASSERT_EQ(rig.synth.Sent().size(), 1u);
    EXPECT_EQ(rig.synth.Sent().back(), sentAt(10));
    for (const int t : {20, 30, 45, 60}) morph.MoveTo(t);
    EXPECT_EQ(rig.synth.Sent().size(), 1u) << "a position went out while the cable was busy";
    EXPECT_TRUE(morph.Waiting());

    // The cable is free again once the message has crossed it and the synth
    // has had its gap.
    rig.synth.Advance(s.UntilCableFree());
    QTRY_COMPARE_WITH_TIMEOUT(rig.synth.Sent().size(), std::size_t{2}, 2000);
    EXPECT_EQ(rig.synth.Sent().back(), sentAt(60));
    EXPECT_FALSE(morph.Waiting());
    EXPECT_EQ(morph.OnSynth(), 60);
    EXPECT_EQ(sent.size(), 2);

    // The synth holds that position already: no send.
    rig.synth.Advance(s.UntilCableFree());
    morph.MoveTo(60);
    EXPECT_EQ(rig.synth.Sent().size(), 2u);

    // Use: the morph in the main window, one undo step, kept.
    const int steps = s.UndoStack().count();
    ASSERT_TRUE(morph.Use());
    EXPECT_EQ(s.Shown(), *Morph(a, b, 60));
    EXPECT_EQ(s.Shown().Name(), "MORPH 60        ");
    EXPECT_EQ(s.UndoStack().count(), steps + 1);
    EXPECT_EQ(s.Reference(), s.Shown());
    EXPECT_EQ(rig.Kept().front(), "MORPH 60");
}

TEST(MorphSessionSends, AFailedSendIsReportedAndNotHeld) {
    Rig rig;
    SoundSession& s = *rig.session;
    MorphSession morph(s);
    // Nothing to morph between yet: nothing goes out.
    morph.MoveTo(40);
    EXPECT_TRUE(rig.synth.Sent().empty());
    morph.SetA(s.Shown(), QStringLiteral("a"));
    s.Randomize(kAllMorphs);
    morph.SetB(s.Shown(), QStringLiteral("b"));
    rig.synth.FailSends(MidiFault::PortGone);
    QSignalSpy sent(&morph, &MorphSession::sent);
    morph.MoveTo(50);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.front().at(0).toInt(), 50);
    EXPECT_FALSE(sent.front().at(1).value<ExchangeResult>().Ok());
    EXPECT_FALSE(morph.OnSynth());
}

}  // namespace
