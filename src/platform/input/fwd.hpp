// The input module's names, for a header that passes a frame's input, a camera or a collider
// by reference.
#pragma once

namespace candy {

class Input;
struct InputState;
struct Touch;
struct RawEvent;
class InputQueue;
class Camera;
class BoxCollider;
struct Ray;
struct RayHit;

}  // namespace candy
