// The small verbs every stage's controller speaks: sound a clip, stop it, pulse a button,
// burst a sparkle, and leave the stage when the loading bar is full or the back key is held.
#pragma once

#include "platform/runtime/ids.hpp"
#include "platform/runtime/math.hpp"

namespace stage {

// The object's AudioSource plays (or stops) its clip.
void play(candy::GameObject& o);
void stop(candy::GameObject& o);
// The object's ParticleSystem bursts.
void sparkle(candy::GameObject& o);
// Scales the object to `to`; it also ends a pulse running on it.
void scale_to(candy::GameObject& o, candy::Vec3 to);

// How far a pulse swells the thing the child should tap next.
inline constexpr float kPulseSize = 1.2f;
// The pulse that invites the next tap: a ping-pong scale from the object's size to `size`. The
// same request again leaves the running pulse alone; a later scale_to ends it.
void pulse(candy::GameObject& o, float size = kPulseSize);

// The loading bar writes the store's "load" flag once it is full: the stage clears it and
// loads `next`.
void leave_when_loaded(candy::World& world, const char* next);
// Held, not just pressed: the stage asks for `back` in every frame the key is down, until the
// scene has been replaced. A key still held from the press that brought the player here is kept
// from the new scene by the engine.
void leave_on_back(candy::World& world, const char* back);

}  // namespace stage
