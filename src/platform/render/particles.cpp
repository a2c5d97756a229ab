/*
 * Simulates sparkle effects as lists of particles that age, fall and are dropped at the end of
 * their life. Creation seeds a generator from the `seed` field, `play` either bursts at once or
 * starts a stream, and `advance_particles` moves each active system by one time step. Bursts and
 * streams both spawn through `emit`, so the same seed and the same calls give the same directions,
 * speeds and spins. Stopping ends only the spawning: `advance` goes on moving what is alive.
 */
#include "platform/render/particles.hpp"

#include "platform/runtime/json_file.hpp"
#include "platform/runtime/math_json.hpp"
#include "platform/runtime/world.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace candy {

template <>
const FieldCodec& field_codec<std::vector<Color>>()
{
    static constexpr FieldCodec kCodec{
        [](void* field, const nlohmann::json& j, const FieldRange&, const Resolve&) {
            // Both checks come before the assignment, so a rejected list leaves the field as it
            // was; 64 colours pass, 65 throw.
            if (!j.is_array())
                throw JsonValueError("expected a list of colours, got " + json_shown(j));
            if (j.size() > 64) throw JsonValueError("more than 64 colours");
            *static_cast<std::vector<Color>*>(field) = j.get<std::vector<Color>>();
        },
        [](const void* field) {
            return nlohmann::json(*static_cast<const std::vector<Color>*>(field));
        }};
    return kCodec;
}
void ParticleSystem::reflect(Reflect<ParticleSystem>& r)
{
    r.field("collection", &ParticleSystem::collection)
        .field("sprite", &ParticleSystem::sprite)
        .field("colors", &ParticleSystem::colors)
        // A burst of a thousand is far past what a phone draws smoothly; a stream keeps
        // `count` alive at once, renewed every `lifetime`.
        .field("count", &ParticleSystem::count, {0, 1000})
        .field("lifetime", &ParticleSystem::lifetime, {0.05, 60})
        .field("speed", &ParticleSystem::speed, {-100, 100})
        .field("size", &ParticleSystem::size, {0, 100})
        .field("gravity", &ParticleSystem::gravity, {-1000, 1000})
        .field("loop", &ParticleSystem::loop)
        .field("play_on_awake", &ParticleSystem::play_on_awake)
        .field("seed", &ParticleSystem::seed)
        .field<int>("sorting_order", &ParticleSystem::sorting_order)
        .op("play", &ParticleSystem::play)
        .op("stop", &ParticleSystem::stop);
}

void ParticleSystem::on_create()
{
    // A negative seed wraps to a large unsigned one: -1 becomes 4294967295, which leaves 1 modulo
    // 2147483647 and is used as it is. Seed 0 leaves 0 and runs like seed 1.
    seed_ = static_cast<std::uint32_t>(seed);
    rng_.seed(seed_ % std::minstd_rand::modulus == 0 ? 1u : seed_);  // 0 is no state for minstd
    // Must follow the seeding, since a burst draws from the generator right here.
    if (play_on_awake) play();
}

float ParticleSystem::unit()
{
    return static_cast<float>(rng_() - std::minstd_rand::min()) /
           static_cast<float>(std::minstd_rand::max() - std::minstd_rand::min());
}

void ParticleSystem::emit(int n)
{
    constexpr float kTau = 6.2831853f;
    Vec3 origin = object().position();
    for (int i = 0; i < n; ++i) {
        Particle p;
        p.position = origin;
        // The draws stand in separate statements, so their order is fixed: angle, speed, spin.
        // Swapping them changes what every seed shows.
        float angle = unit() * kTau;
        // Between half and full speed, so a burst is a cloud rather than a ring.
        float v = speed * (0.5f + 0.5f * unit());
        p.velocity = {stable_cos(angle) * v, stable_sin(angle) * v, 0};
        p.spin = (unit() - 0.5f) * 360.0f;
        // The counter runs on from burst to burst: with 3 colours, a burst of 4 takes 0, 1, 2, 0
        // and the next starts at 1.
        p.color = colors.empty() ? Color{} : colors[emitted_ % colors.size()];
        ++emitted_;
        particles_.push_back(p);
    }
}

void ParticleSystem::play()
{
    playing_ = true;
    emit_clock_ = 0;
    // Particles still alive are kept, so playing again adds to them. A stream emits nothing here;
    // its first particles come from `advance`.
    if (!loop) emit(std::max(count, 0));
}

void ParticleSystem::stop()
{
    playing_ = false;
}

bool ParticleSystem::is_playing() const
{
    return playing_;
}

void ParticleSystem::advance(float dt)
{
    // Keeps the division for the stream's rate finite when the lifetime is zero or less.
    float life = lifetime > 0 ? lifetime : 0.0001f;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position = p.position + p.velocity * dt;
    }
    std::erase_if(particles_, [&](const Particle& p) { return p.age >= life; });
    if (!playing_) return;
    if (loop) {
        // A steady stream: `count` particles over each lifetime, so as many live at once.
        float rate = static_cast<float>(std::max(count, 0)) / life;
        emit_clock_ += dt;
        // With 24 particles over 1 second and steps of 1/60, the product is 0.4, 0.8, then 1.2:
        // the third step emits one. Only the time that one cost is taken off the clock, so the
        // fraction carries over.
        int n = static_cast<int>(std::floor(emit_clock_ * rate));
        if (n > 0) {
            emit(n);
            emit_clock_ -= static_cast<float>(n) / rate;
        }
    } else if (particles_.empty()) {
        playing_ = false;  // the burst has faded
    }
}

nlohmann::json ParticleSystem::dump_state() const
{
    return {{"playing", is_playing()},
            {"particles", particles_.size()},
            {"loop", loop},
            {"enabled", enabled()},
            {"sorting_order", sorting_order}};
}

void advance_particles(World& world, float dt)
{
    const auto& systems = world.components_of(type_info<ParticleSystem>());
    // Index loop: nothing here adds particle systems, but the list is the world's.
    for (std::size_t i = 0; i < systems.size(); ++i) {
        auto* p = static_cast<ParticleSystem*>(systems[i]);
        // A system that is switched off is frozen: its particles neither move nor age until it is
        // active again.
        if (p->active_and_enabled()) p->advance(dt);
    }
}
}  // namespace candy
