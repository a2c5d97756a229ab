// The decoration stage's components, for a header that only points at them.
#pragma once

class DecorationStage;
class DecorationDrag;
class BiteArea;
