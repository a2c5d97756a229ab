// The mould stage's component, for a header that only points at it.
#pragma once

class MouldStage;
