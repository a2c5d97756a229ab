// The game's ad components, for a header that only points at them.
#pragma once

class AdFacade;
class AdsManager;
class RewardedVideoButton;
