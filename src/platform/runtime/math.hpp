// Small vector and transform maths shared by the whole platform layer.
#pragma once

#include <cmath>

namespace candy {

// Sine and cosine that every build agrees on: the C libraries of the native and the web
// toolchains round their float sine differently in the last bit, now and then, which a
// replayed game state shows. Their double results rounded to float agree.
inline float stable_sin(float x)
{
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
inline float stable_cos(float x)
{
    return static_cast<float>(std::cos(static_cast<double>(x)));
}

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2, Vec2) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    friend bool operator==(Vec3, Vec3) = default;
};

// RGBA, each channel 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(Color, Color) = default;
};

// A 3x4 affine transform: rotation/scale in m, translation in t.
struct Affine {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 t;
    friend bool operator==(const Affine&, const Affine&) = default;

    Vec3 apply(Vec3 p) const
    {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + t.x,
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + t.y,
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + t.z};
    }
    Vec3 apply_vector(Vec3 v) const
    {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    friend Affine operator*(const Affine& a, const Affine& b)
    {
        Affine r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        r.t = a.apply(b.t);
        return r;
    }
    Affine inverse() const;
    // Translation * RotY * RotX * RotZ * Scale: z turns first, as a 2D game expects.
    static Affine trs(Vec3 position, Vec3 euler_degrees, Vec3 scale);
};

inline Affine Affine::inverse() const
{
    const auto& a = m;
    float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    Affine r;
    if (std::fabs(det) < 1e-12f) {
        // A zero scale (a panel shrunk away) has no inverse; keep translation only.
        r.t = {-t.x, -t.y, -t.z};
        return r;
    }
    float inv = 1.0f / det;
    r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * inv;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * inv;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * inv;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    Vec3 nt = r.apply_vector(t);
    r.t = {-nt.x, -nt.y, -nt.z};
    return r;
}

inline Affine Affine::trs(Vec3 p, Vec3 e, Vec3 s)
{
    constexpr float kDeg = 3.14159265358979f / 180.0f;
    // Most objects are not turned at all: the products of the unit turns and the scale are the
    // scale alone (plus zero, as they add it), with zeros beside it. A NaN or infinite scale, or
    // an angle of minus zero, takes the whole way, which spreads them as it always did.
    if (e.x == 0 && e.y == 0 && e.z == 0 && !std::signbit(e.x) && !std::signbit(e.y) &&
        !std::signbit(e.z) && std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z)) {
        Affine r;
        r.m[0][0] = s.x + 0.0f;
        r.m[1][1] = s.y + 0.0f;
        r.m[2][2] = s.z + 0.0f;
        r.t = p;
        return r;
    }
    // An object turned about one axis only: an angle of (plus or minus) zero has a cosine of
    // exactly one and a sine of itself, with no call to the library.
    auto cos_of = [](float a) { return a == 0 ? 1.0f : stable_cos(a); };
    auto sin_of = [](float a) { return a == 0 ? a : stable_sin(a); };
    float cx = cos_of(e.x * kDeg), sx = sin_of(e.x * kDeg);
    float cy = cos_of(e.y * kDeg), sy = sin_of(e.y * kDeg);
    float cz = cos_of(e.z * kDeg), sz = sin_of(e.z * kDeg);
    Affine rz, rx, ry, sc;
    rz.m[0][0] = cz;
    rz.m[0][1] = -sz;
    rz.m[1][0] = sz;
    rz.m[1][1] = cz;
    rx.m[1][1] = cx;
    rx.m[1][2] = -sx;
    rx.m[2][1] = sx;
    rx.m[2][2] = cx;
    ry.m[0][0] = cy;
    ry.m[0][2] = sy;
    ry.m[2][0] = -sy;
    ry.m[2][2] = cy;
    sc.m[0][0] = s.x;
    sc.m[1][1] = s.y;
    sc.m[2][2] = s.z;
    Affine r = ry * rx * rz * sc;
    r.t = p;
    return r;
}

}  // namespace candy
