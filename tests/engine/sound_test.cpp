/*
 * Checks a Sound as a value by taking a randomized one from patch to message and back, comparing
 * bytes and names on the way, and by offering it damaged messages and rows past its table.
 */
#include <gtest/gtest.h>

#include "NL3Patch.h"
#include "PatchBytes.h"
#include "Randomize.h"
#include "Sound.h"

namespace {

TEST(Sound, StartsAsInitPatch) {
    const Sound init;
    NL3Patch patch;

    EXPECT_EQ(init, patch.ToSound());
    EXPECT_EQ(init.Name(), "Init Patch      ");
    EXPECT_EQ(MessageBytes(init), Build(patch));
}

TEST(Sound, TravelsBetweenPatchAndMessageUnchanged) {
    Generator generator = Generator::Started(7);
    NL3Patch patch;
    patch.LoadSound(Randomize(Sound(), {{}, {}, "24/05/17"}, generator));
    const Bytes message = Build(patch);

    const std::optional<Sound> received = Sound::FromMessage(message.data(), message.size());
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(MessageBytes(*received), message);
    // The first 9 characters, date and dash, are checked literally; only the rest is taken from
    // the patch.
    EXPECT_EQ(received->Name(), "24/05/17-" + patch.GetName().substr(9));

    // Into another patch and out again: the same message.
    NL3Patch other;
    other.LoadSound(*received);
    EXPECT_EQ(Build(other), message);
    EXPECT_EQ(other.GetName(), patch.GetName());

    // An edit shows in the message, and a copy is independent of it.
    Sound edited = *received;
    edited.SetValue(2, received->Value(2) == 0 ? 1 : 0);
    edited.SetName("Edited");
    EXPECT_NE(edited, *received);
    // SetName fills the first 13 characters, here 6 letters and 7 blanks, and leaves the last
    // three alone.
    EXPECT_EQ(edited.Name(), "Edited       RND");
    EXPECT_NE(MessageBytes(edited), message);
    EXPECT_EQ(MessageBytes(*received), message);
}

TEST(Sound, RefusesWhatIsNotWhole) {
    const Bytes good = MessageBytes(Sound());
    Bytes badChecksum = good;
    // 0x20 leaves the top bit clear, so nothing but the checksum is wrong.
    badChecksum[259] ^= 0x20;
    Bytes eightBit = good;
    // Byte 12 lies in the name, outside the checksum, so only its set top bit can get this message
    // refused.
    eightBit[12] = 0xC1;
    EXPECT_FALSE(Sound::FromMessage(good.data(), 260).has_value());
    EXPECT_FALSE(Sound::FromMessage(nullptr, 261).has_value());
    EXPECT_FALSE(Sound::FromMessage(badChecksum.data(), badChecksum.size()).has_value());
    EXPECT_FALSE(Sound::FromMessage(eightBit.data(), eightBit.size()).has_value());
}

TEST(Sound, RowsOutsideTheTableAreIgnored) {
    Sound sound;
    const Sound before = sound;
    sound.SetValue(-1, 9);
    sound.SetValue(234, 9);
    EXPECT_EQ(sound, before);
    EXPECT_EQ(sound.Value(234), 0);
}

}  // namespace
