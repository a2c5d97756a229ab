// The kitchen stage's components, for a header that only points at them.
#pragma once

class KitchenStage;
class KitchenDrag;
class PanMixture;
