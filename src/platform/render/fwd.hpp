// The render module's names, for a header that passes what is drawn on by reference.
#pragma once

namespace candy {

class ArtLibrary;
struct DrawItem;
struct DrawList;
struct PictureFrame;

}  // namespace candy
