// The tween module's names, for a header that hands the tween runner or a request on.
#pragma once

namespace candy {

class Tweens;
struct TweenRequest;

}  // namespace candy
