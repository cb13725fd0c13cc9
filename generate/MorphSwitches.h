#pragma once

// The four morph switches of a random draw: a group whose switch is off is
// held at 0 (Randomize, Vary, Breed), and the library keeps them with a
// sound's origin.
struct MorphSwitches {
    bool wheel = true;
    bool aftertouch = true;
    bool velocity = true;
    bool keyboard = true;

    bool operator==(const MorphSwitches&) const = default;
};
