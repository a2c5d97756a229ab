// The game core's names, for a header of a stage that only points at them.
#pragma once

class GameManager;
class SpriteButton;
class FingerDrag;
class ActionEvent;
class Hint;
class HintSource;
struct HintStep;
