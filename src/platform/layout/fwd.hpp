// The screen layout's names, for a header that passes a frame or a view by reference.
#pragma once

namespace candy {

struct SafeFrame;
struct SafeInsets;
struct ReferenceBox;
struct ScreenView;

}  // namespace candy
