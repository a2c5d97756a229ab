// Particle effects: bursts and streams of sparkles that fly out and fade, seeded so runs repeat.
#pragma once

#include "platform/render/renderers.hpp"
#include "platform/runtime/component.hpp"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace candy {

// Colour lists in scene files (a particle effect's colours): [[r, g, b, a], ...].
template <>
const FieldCodec& field_codec<std::vector<Color>>();

// A burst of sparkles that fly out and fade. Deterministic (seeded) so runs repeat.
class ParticleSystem : public Renderer {
public:
    static constexpr const char* kTypeName = "ParticleSystem";
    static void reflect(Reflect<ParticleSystem>& r);

    std::string collection = "ui";
    std::string sprite = "sparkle";
    std::vector<Color> colors;  // picked in turn; white when empty
    int count = 24;             // particles per burst
    float lifetime = 1.0f;      // seconds
    float speed = 2.0f;         // world units per second
    float size = 1.0f;          // scale of the sprite
    float gravity = 0.0f;
    bool loop = false;  // keep emitting while playing (sugar sprinkling)
    bool play_on_awake = false;
    int seed = 1;  // the same seed, the same sparkles

    void play();
    void stop();  // stops emitting; live particles fade out
    bool is_playing() const;
    void advance(float dt);
    nlohmann::json dump_state() const override;
    void on_create() override;

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
        float spin = 0;
        Color color;
    };
    const std::vector<Particle>& particles() const { return particles_; }

private:
    std::vector<Particle> particles_;
    bool playing_ = false;
    float emit_clock_ = 0;
    std::uint32_t seed_ = 1;
    std::minstd_rand rng_{1};
    std::uint32_t emitted_ = 0;  // picks the colours in turn
    void emit(int n);
    float unit();  // [0, 1], the same on every toolchain (no std distributions)
};

// Frame step 7 (with the tweens): particles move, fade and die.
void advance_particles(World& world, float dt);

}  // namespace candy
