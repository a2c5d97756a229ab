// The audio module's names, for a header that hands the audio service, a device or the sound
// definitions on by reference.
#pragma once

namespace candy {

class Audio;
class AudioSource;
class AudioDevice;

namespace audio {
class SoundBank;
struct Pcm;
}  // namespace audio

}  // namespace candy
